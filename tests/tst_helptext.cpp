// The command-line help: readable without columns of a fixed-width font, long paths apart.
#include "helptext.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

// Checks the layout of the text that helpText builds from a program path, a description and a list
// of options. layout runs once for each row of layout_data, splits the text into lines and looks
// at the usage line, the options and the program's folder in turn.
class TestHelpText : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
};

void TestHelpText::layout_data()
{
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("short path") << QStringLiteral("/usr/bin/Tavrel") << QStringLiteral("Tavrel");
    // Spaces, non-ASCII letters and ten nested folders make a path that wrapping, shortening or
    // re-encoding would visibly change.
    QString longFolder = QStringLiteral("/tmp/Uhr ü 時計");
    for (int i = 1; i <= 10; ++i)
        longFolder += QStringLiteral("/Ordner mit sehr langem Namen %1").arg(i);
    QTest::newRow("path of 330 characters")
        << longFolder + QStringLiteral("/Tavrel.exe") << QStringLiteral("Tavrel.exe");
    QTest::newRow("folder with spaces")
        << QStringLiteral("/media/USB Stick/Tavrel 1.0/Tavrel.exe") << QStringLiteral("Tavrel.exe");
}

void TestHelpText::layout()
{
    QFETCH(QString, programPath);
    QFETCH(QString, fileName);

    const QCommandLineOption locale(QStringLiteral("locale"),
        QStringLiteral("Locale to be used in the user interface"), QStringLiteral("locale"));
    const QCommandLineOption help(
        { QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Displays help on commandline options."));
    QCommandLineOption hidden(QStringLiteral("debug-only"), QStringLiteral("Not for users"));
    // Passed along with the visible options, so that its absence from the text shows the flag is
    // honoured.
    hidden.setFlags(QCommandLineOption::HiddenFromHelp);
    const QString text = helpText(programPath,
        QStringLiteral("Desktop clock with an interval alert"), { locale, help, hidden });
    const QStringList lines = text.split(QLatin1Char('\n'));

    // value() gives an empty string past the end, so a text that is too short fails the comparison
    // instead of crashing.
    QCOMPARE(lines.value(0), QStringLiteral("Usage: %1 [options]").arg(fileName));
    QCOMPARE(lines.value(1), QStringLiteral("Desktop clock with an interval alert"));
    // Each option's names alone on a line, its description on the next, indented further.
    const int localeLine = lines.indexOf(QStringLiteral("  --locale <locale>"));
    // indexOf gives -1 for a missing line; above 1 also means below the usage line and the
    // description.
    QVERIFY2(localeLine > 1, qPrintable(text));
    QCOMPARE(lines.value(localeLine + 1),
        QStringLiteral("      Locale to be used in the user interface"));
    const int helpLine = lines.indexOf(QStringLiteral("  -?, -h, --help"));
    QVERIFY2(helpLine > 1, qPrintable(text));
    QCOMPARE(
        lines.value(helpLine + 1), QStringLiteral("      Displays help on commandline options."));
    QVERIFY2(!text.contains(QStringLiteral("debug-only")), "a hidden option is not shown");
    // Nothing is lined up with runs of spaces after the indentation.
    for (const QString &line : lines)
        QVERIFY2(!line.trimmed().contains(QStringLiteral("  ")), qPrintable(line));
    // The folder is on a line of its own, whole, and nowhere else.
    const QString folder = QDir::toNativeSeparators(QFileInfo(programPath).absolutePath());
    // filter keeps lines that contain the folder anywhere, so for /usr/bin a usage line with the
    // full path would make two.
    QCOMPARE(lines.filter(folder).size(), 1);
    QCOMPARE(lines.filter(folder).constFirst(), QStringLiteral("  ") + folder);
    QVERIFY(text.endsWith(QLatin1Char('\n')));
}

// No application object is created here, so helpText has to work without one.
QTEST_APPLESS_MAIN(TestHelpText)
#include "tst_helptext.moc"
