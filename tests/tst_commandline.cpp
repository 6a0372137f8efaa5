// The command line read before the GUI application is made: what runs the clock and what is
// answered without a window, Qt's own options among the clock's.
#include "commandline.h"

#include <QTest>

// Checks two functions on plain argument lists: CommandLine::runsWith, which tells whether the
// clock starts, and withoutGuiApplicationOptions, which returns the list with Qt's own options
// taken out. Qt Test calls each _data function before the test of the same name and then runs that
// test once per row, so column names and types must match the QFETCH lines. Rows for runsWith
// leave out the program's name, while those for guiApplicationOptions begin with it.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void runsWith_data();
    void runsWith();
    void guiApplicationOptions_data();
    void guiApplicationOptions();
};

void TestCommandLine::runsWith_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("runs");

    QTest::newRow("nothing") << QStringList() << true;
    QTest::newRow("locale") << QStringList { "--locale", "de_DE" } << true;
    QTest::newRow("locale=") << QStringList { "--locale=de_DE" } << true;
    QTest::newRow("Qt's platform") << QStringList { "-platform", "xcb", "--locale", "de" } << true;
    QTest::newRow("Qt's options with values and alone") << QStringList { "-qwindowgeometry",
        "400x300+10+10", "-reverse", "-platform=offscreen", "-qmljsdebugger=port:1234", "-display",
        ":3" } << true;
    QTest::newRow("help") << QStringList { "--help" } << false;
    QTest::newRow("-h") << QStringList { "-h" } << false;
    QTest::newRow("-?") << QStringList { "-?" } << false;
    QTest::newRow("version") << QStringList { "--version" } << false;
    // Qt's option takes only "wayland" as its value, so -v still counts as the clock's and is
    // answered without running it.
    QTest::newRow("-v after Qt's platform")
        << QStringList { "-platform", "wayland", "-v" } << false;
    QTest::newRow("unknown option") << QStringList { "--bogus" } << false;
    QTest::newRow("unknown short options") << QStringList { "-xyz" } << false;
    QTest::newRow("locale without value") << QStringList { "--locale" } << false;
    QTest::newRow("unknown after Qt's option")
        << QStringList { "-platform", "offscreen", "--bogus" } << false;
    // The value of Qt's option is taken with it, whatever it looks like.
    QTest::newRow("Qt's option with a value like an option")
        << QStringList { "-qwindowtitle", "--help" } << true;
}

void TestCommandLine::runsWith()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, runs);

    // The first argument stands for the program, so even the empty row passes a list of one.
    arguments.prepend(QStringLiteral("/usr/bin/Tavrel"));
    QCOMPARE(CommandLine::runsWith(arguments), runs);
}

void TestCommandLine::guiApplicationOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("none") << QStringList { "Tavrel", "--locale", "de" }
                          << QStringList { "Tavrel", "--locale", "de" };
    QTest::newRow("platform and geometry")
        << QStringList { "Tavrel", "-platform", "xcb", "--locale", "de", "-geometry", "1x1" }
        << QStringList { "Tavrel", "--locale", "de" };
    // A value joined by = is part of the same argument, so nothing more is taken and -v stays.
    QTest::newRow("with =") << QStringList { "Tavrel", "-session=abc", "-platform=wayland", "-v" }
                            << QStringList { "Tavrel", "-v" };
    // These options have no value: taking the next argument with -nograb would lose -h.
    QTest::newRow("alone") << QStringList { "Tavrel", "-reverse", "-nograb", "-h" }
                           << QStringList { "Tavrel", "-h" };
    // Position decides here: the first "-platform" stays as the program's name, and the second
    // goes together with "xcb".
    QTest::newRow("the program's name is kept")
        << QStringList { "-platform", "-platform", "xcb" } << QStringList { "-platform" };
    QTest::newRow("after --") << QStringList { "Tavrel", "--", "-platform", "xcb" }
                              << QStringList { "Tavrel", "--", "-platform", "xcb" };
    // With no argument left to take as the value, the option alone is dropped.
    QTest::newRow("value missing at the end")
        << QStringList { "Tavrel", "-platform" } << QStringList { "Tavrel" };
}

void TestCommandLine::guiApplicationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);

    QCOMPARE(withoutGuiApplicationOptions(arguments), kept);
}

// No application object is made, so both functions must work without one.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
