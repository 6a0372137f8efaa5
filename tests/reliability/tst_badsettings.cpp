// Bad settings files: the sound service and the main window start from every one of them, show the
// clock, take the default wherever a value is unusable (0 where a non-number gives 0), and what
// the user changes afterwards is kept.
#include "riglink.h"
#include "screens.h"
#include "settingsmanager.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The main window's stored properties and their defaults.
const QVariantMap mainDefaults {
    { QStringLiteral("x"), 600 },
    { QStringLiteral("y"), 400 },
    { QStringLiteral("width"), 400 },
    { QStringLiteral("height"), 360 },
    { QStringLiteral("timerActive"), false },
    { QStringLiteral("visualActive"), true },
    { QStringLiteral("audioActive"), true },
    { QStringLiteral("use24HourClock"), false },
    { QStringLiteral("useUtcTime"), false },
    { QStringLiteral("timerMinutes"), 0 },
    { QStringLiteral("autoCloseEnabled"), true },
    { QStringLiteral("alertMode"), QStringLiteral("OnTheHour") },
    { QStringLiteral("showBothTimes"), false },
    { QStringLiteral("alertwindowPosX"), 200 },
    { QStringLiteral("alertwindowPosY"), 200 },
    { QStringLiteral("alertwindowHighX"), 400 },
    { QStringLiteral("alertwindowVertY"), 300 },
};

// The bytes follow from the seed alone, so a row that fails with them fails again with the same
// file on the next run.
QByteArray garbage(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Values run from 0 to 255, so NUL bytes, line ends and brackets can turn up among them.
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// A real group first, then a group of junk keys, up to about this size.
QByteArray hugeFile(int size)
{
    // Volume 40 and timerMinutes 15 both differ from the defaults 100 and 0, so a test can tell a
    // file that was read from one that was passed over.
    QByteArray text = "[Sound]\nVolume=40\n[MainWindow]\ntimerMinutes=15\n[Junk]\n";
    // A junk line is 105 bytes plus the digits of its number, 110 for key12345. Stopping 120 short
    // of the size lets the last line fit, so the text does not outgrow a size larger than its
    // opening groups.
    for (int i = 0; text.size() < size - 120; ++i)
        text += "key" + QByteArray::number(i) + "=" + QByteArray(100, 'x') + "\n";
    return text;
}

} // namespace

// Qt Test runs the private slots: each _data slot fills the table for the test of the same name,
// which then runs once per row. The tests write a settings file, or something that cannot be one,
// into a fresh directory and hand its path to checkStarted(), which compares the service and the
// main window with the expected values. They then change settings and look at what became of them.
class TestBadSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void startsWithDefaults_data();
    void startsWithDefaults();
    void unusablePlaces_data();
    void unusablePlaces();
    void oversizedFileIsLeftAlone();

private:
    // Loads the main window over the file at path; its root object, or null.
    QObject *loadMain(QQmlApplicationEngine &engine, SettingsManager &settings);
    void checkStarted(const QString &path, int volume, int soundType, const QVariantMap &expected);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBadSettings::init()
{
    // Runs before every test and every row, so no row sees a file left by another. Assigning the
    // new directory destroys the old QTemporaryDir, which removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The engine does not own the settings object it is given, so that must outlive it. Callers
// declare the settings first and the engine second, which destroys them in the right order.
QObject *TestBadSettings::loadMain(QQmlApplicationEngine &engine, SettingsManager &settings)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The context properties have to be in place before load(), since the window's bindings look
    // these names up while it is being created.
    engine.rootContext()->setContextProperty(QStringLiteral("SettingsManager"), &settings);
    engine.rootContext()->setContextProperty(QStringLiteral("Screens"), new Screens(&engine));
    engine.rootContext()->setContextProperty(QStringLiteral("Rig"), new RigLink(&engine));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/Main.qml")));
    return engine.rootObjects().isEmpty() ? nullptr : engine.rootObjects().constFirst();
}

// A failed check returns from this function only. The calling test is marked as failed but carries
// on with its next statement.
void TestBadSettings::checkStarted(
    const QString &path, int volume, int soundType, const QVariantMap &expected)
{
    SettingsManager settings(path, nullptr);
    // Compared before the window exists, so these are the values the service itself made of the
    // file.
    QCOMPARE(settings.volume(), volume);
    QCOMPARE(settings.soundType(), soundType);

    QQmlApplicationEngine engine;
    QObject *root = loadMain(engine, settings);
    QVERIFY2(root, "the main window did not load");
    // The first tick has put the clock's time in place of the placeholder.
    QVERIFY(root->property("time").toString() != QLatin1String("12:59:59"));
    QVERIFY(!root->property("date").toString().isEmpty());
    // The walk goes over the defaults, with `expected` overriding single entries: given only
    // timerMinutes 15, the other properties must still hold their defaults. A key in `expected`
    // that mainDefaults lacks is not compared here; timerStart is such a key and is handled below.
    for (auto it = mainDefaults.cbegin(); it != mainDefaults.cend(); ++it) {
        const QVariant want = expected.value(it.key(), it.value());
        QVERIFY2(root->property(qPrintable(it.key())) == want,
            qPrintable(QStringLiteral("%1 is %2, not %3")
                           .arg(it.key(), root->property(qPrintable(it.key())).toString(),
                               want.toString())));
    }
    // Where the file holds no start of the count that can be used, the count starts now.
    const QString start = root->property("timerStart").toString();
    // timerStart has no entry in mainDefaults because its default is the moment of the start, not
    // a fixed value.
    if (expected.contains(QStringLiteral("timerStart"))) {
        QCOMPARE(start, expected.value(QStringLiteral("timerStart")).toString());
    } else {
        const QDateTime started = QDateTime::fromString(start, Qt::ISODateWithMs);
        QVERIFY2(started.isValid(), qPrintable(start));
        // Two minutes either way leave room for a slow load, yet rule out a start taken from some
        // other date.
        QVERIFY2(qAbs(started.secsTo(QDateTime::currentDateTimeUtc())) < 120, qPrintable(start));
    }
}

void TestBadSettings::startsWithDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("soundType");
    // What differs from the defaults. The service reads a non-number as 0 and a number that names
    // no sound as the default sound; the main window's number properties keep their defaults
    // instead, its switches read any value other than true or false as their defaults, and an
    // alert window too small to show its texts opens at the default size.
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("empty") << QByteArray() << 100 << 0 << QVariantMap();
    QTest::newRow("binary garbage") << garbage(4096, 1) << 100 << 0 << QVariantMap();
    // The length is passed because the text holds NUL bytes, and a plain C string would end at the
    // first. timerActive is expected to stay false: its group's header line begins with a NUL, not
    // with the bracket.
    QTest::newRow("garbage with NUL bytes and a group")
        << QByteArray("[Sound]\nVolume=\0\0\0\xff\n\0[MainWindow]\0\ntimerActive=true\n", 51) << 0
        << 0 << QVariantMap();
    // 900 * 1024 is 921600 bytes, below the 1 MB from which a file is left alone.
    QTest::newRow("900 kB, still read")
        << hugeFile(900 * 1024) << 40 << 0
        << QVariantMap { { QStringLiteral("timerMinutes"), 15 } };
    // One bad value must not spoil its neighbours: Volume=30 is taken although WavFile beside it
    // is broken. The first timerActive belongs to a group of another name, so it stays false.
    QTest::newRow("invalid UTF-8")
        << QByteArray("[Sound]\nVolume=30\nWavFile=file:///tmp/\xff\xfe\xc3.wav\n"
                      "[Main\xffWindow]\ntimerActive=true\n[MainWindow]\nuse24HourClock=\xc0\xaf\n"
                      "timerMinutes=\xe2\x82\n")
        << 30 << 0 << QVariantMap();
    // Volume falls to 0 rather than 100, while alertwindowPosX keeps its 200. timerMinutes cannot
    // show the difference, as its default is 0 as well.
    QTest::newRow("non-numbers read as 0")
        << QByteArray("[Sound]\nVolume=abc\nType=xyz\n[MainWindow]\ntimerMinutes=abc\n"
                      "mainWindowHeight=abc\n[AlertWindow]\nalertwindowPosX=abc\n")
        << 0 << 0 << QVariantMap();
    // The doubled backslashes put the escape sequences themselves into the file. Three values are
    // still usable: the quoted "15" is a number, and TRUE and False count as switches whatever
    // their case.
    QTest::newRow("wrong types") << QByteArray(
        "[Sound]\nVolume=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x5junk)\nType=1.5e300\n"
        "[MainWindow]\ntimerActive=maybe\nvisualActive=@Rect(1 2 3 4)\n"
        "use24HourClock=1\ntimerMinutes=\"15\"\nmainWindowWidth=@Size(3 4)\n"
        "mainWindowX=1e99\nuseUtcTime=TRUE\naudioActive=False\n")
        << 0 << 0
        << QVariantMap { { QStringLiteral("timerMinutes"), 15 },
               { QStringLiteral("useUtcTime"), true }, { QStringLiteral("audioActive"), false } };
    // visualActive, audioActive and autoCloseEnabled default to true, so no, 0 and off would show
    // here if they were read as false.
    QTest::newRow("switches neither true nor false")
        << QByteArray("[MainWindow]\ntimerActive=maybe\nvisualActive=no\naudioActive=0\n"
                      "use24HourClock=yes\nuseUtcTime=\nautoCloseEnabled=off\n")
        << 100 << 0 << QVariantMap();
    // The usable timerActive is taken from among the bad values. No timerStart is expected, so
    // "yesterday" must give way to the present time.
    QTest::newRow("count settings that name nothing")
        << QByteArray("[MainWindow]\nalertMode=Sometimes\nshowBothTimes=perhaps\n"
                      "timerStart=yesterday\ntimerActive=true\n")
        << 100 << 0 << QVariantMap { { QStringLiteral("timerActive"), true } };
    // A bare number is neither an index into the alert modes nor a start time in milliseconds: the
    // mode stays OnTheHour and the count starts now.
    QTest::newRow("count settings of the wrong kind")
        << QByteArray("[MainWindow]\nalertMode=1\nshowBothTimes=1\ntimerStart=1766052197000\n")
        << 100 << 0 << QVariantMap();
    // The start is compared as text, so it must come back in the same form, with its milliseconds
    // and the Z.
    QTest::newRow("count settings read back")
        << QByteArray("[MainWindow]\nalertMode=FromStart\nshowBothTimes=true\n"
                      "timerStart=2026-12-18T10:23:17.000Z\ntimerActive=true\n")
        << 100 << 0
        << QVariantMap { { QStringLiteral("alertMode"), QStringLiteral("FromStart") },
               { QStringLiteral("showBothTimes"), true },
               { QStringLiteral("timerStart"), QStringLiteral("2026-12-18T10:23:17.000Z") },
               { QStringLiteral("timerActive"), true } };
    QTest::newRow("sound type naming no sound")
        << QByteArray("[Sound]\nType=99\n") << 100 << 0 << QVariantMap();
    QTest::newRow("alert too small for its texts")
        << QByteArray("[AlertWindow]\nalertwindowHighX=0\nalertwindowVertY=-10\n") << 100 << 0
        << QVariantMap();
    // The height of 500 would do by itself, but width and height are replaced together: the alert
    // opens at 400 by 300.
    QTest::newRow("alert too narrow for its texts")
        << QByteArray("[AlertWindow]\nalertwindowHighX=60\nalertwindowVertY=500\n") << 100 << 0
        << QVariantMap();
    QTest::newRow("small alert that shows its texts")
        << QByteArray("[AlertWindow]\nalertwindowHighX=250\nalertwindowVertY=80\n") << 100 << 0
        << QVariantMap { { QStringLiteral("alertwindowHighX"), 250 },
               { QStringLiteral("alertwindowVertY"), 80 } };
    // Groups of the same name are merged and the later value of a key wins: Volume is 20, not 10,
    // while timerMinutes from the first group and timerActive from the second both count.
    QTest::newRow("duplicate groups")
        << QByteArray("[Sound]\nVolume=10\n[MainWindow]\ntimerMinutes=5\n[Sound]\nVolume=20\n"
                      "Type=2\n[MainWindow]\ntimerActive=true\n")
        << 20 << 2
        << QVariantMap { { QStringLiteral("timerMinutes"), 5 },
               { QStringLiteral("timerActive"), true } };
}

void TestBadSettings::startsWithDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, volume);
    QFETCH(int, soundType);
    QFETCH(QVariantMap, expected);

    const QString path = m_dir->filePath(QStringLiteral("Selvane.ini"));
    {
        // The block closes the file, which flushes it, before the settings are read from it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    checkStarted(path, volume, soundType, expected);

    // What the user sets afterwards is in the file and reads back.
    {
        // The writing object is destroyed before the next one reads, so the changes must be stored
        // by then. No row expects 55 or 1, so neither can be left over from the original content.
        SettingsManager settings(path, nullptr);
        settings.setVolume(55);
        settings.setSoundType(1);
    }
    const SettingsManager reread(path, nullptr);
    QCOMPARE(reread.volume(), 55);
    QCOMPARE(reread.soundType(), 1);
}

void TestBadSettings::unusablePlaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a directory") << QStringLiteral("directory");
    QTest::newRow("a symbolic link to itself") << QStringLiteral("loop");
    QTest::newRow("no read permission") << QStringLiteral("unreadable");
    QTest::newRow("under a regular file") << QStringLiteral("notdir");
}

// A settings file that cannot be opened at all: defaults, and the values set hold for the run.
void TestBadSettings::unusablePlaces()
{
    QFETCH(QString, kind);
    QString path = m_dir->filePath(QStringLiteral("Selvane.ini"));
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Selvane.ini")));
    } else if (kind == QLatin1String("loop")) {
        // Following the link leads back to the link, so opening it fails for every user, root
        // included.
        QVERIFY(QFile::link(path, path));
    } else if (kind == QLatin1String("unreadable")) {
        // Root could read the file in spite of its permissions and would get 30 and 5 where the
        // defaults are expected.
        if (::geteuid() == 0)
            QSKIP(
                "permissions do not bind root (the symbolic-link loop covers an unreadable file)");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Sound]\nVolume=30\n[MainWindow]\ntimerMinutes=5\n");
        file.close();
        QVERIFY(file.setPermissions({}));
    } else {
        // Opening creates an empty regular file, and a path that goes on below it cannot be opened
        // or created.
        QFile file(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = file.fileName() + QStringLiteral("/Selvane.ini");
    }
    checkStarted(path, 100, 0, QVariantMap());

    // The values are read back from the same object, since nothing at this path could hand them to
    // another.
    SettingsManager settings(path, nullptr);
    settings.setVolume(35);
    settings.setSoundType(2);
    QCOMPARE(settings.volume(), 35);
    QCOMPARE(settings.soundType(), 2);
}

// A file over 1 MB is no file the clock wrote: the main window starts with the defaults, what the
// user sets holds for the run, and the file is never rewritten.
void TestBadSettings::oversizedFileIsLeftAlone()
{
    const QString path = m_dir->filePath(QStringLiteral("Selvane.ini"));
    const QByteArray content = hugeFile(10 * 1024 * 1024);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    // Each call covers one message and must come before it; the test fails if the message does not
    // appear. The second settings object below warns anew, hence the second pair.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is larger than"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Changes cannot be saved"));
    checkStarted(path, 100, 0, QVariantMap());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is larger than"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Changes cannot be saved"));
    SettingsManager settings(path, nullptr);
    QQmlApplicationEngine engine;
    QObject *root = loadMain(engine, settings);
    QVERIFY(root);
    // The new values differ both from the defaults and from the 15 and 40 in the file, so neither
    // source can pass for them.
    root->setProperty("timerActive", true);
    root->setProperty("timerMinutes", 5);
    settings.setVolume(35);
    // qWait() keeps the event loop running, so a delayed write would really happen before the file
    // is compared.
    QTest::qWait(700); // longer than any settings element waits before it writes
    QCOMPARE(root->property("timerActive"), QVariant(true));
    QCOMPARE(root->property("timerMinutes"), QVariant(5));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(file.readAll() == content, "the oversized file was rewritten");
}

// The window needs a QGuiApplication, which must exist before any engine is made. The exit code is
// qExec()'s count of failures, 0 when all tests pass.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    TestBadSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_badsettings.moc"
