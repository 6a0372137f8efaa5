// The window-system platform the clock asks for, by the environment it starts in.
#include "platformchoice.h"

#include <QTest>

// Checks the choice of window-system platform in two layers. The first hands hand-built
// PlatformEnvironment values to the free function preferredPlatform and compares its answer. The
// second lets currentPlatformEnvironment read the process environment and a made-up command line,
// then passes what it found to the same function. An empty answer states no preference and leaves
// the choice to Qt. The second layer changes process-wide variables, so it puts DISPLAY back
// before it compares anything.
class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void preferredPlatform_data();
    void preferredPlatform();
    void reachableXServer_data();
    void reachableXServer();
};

void TestPlatformChoice::preferredPlatform_data()
{
    // The first five columns mirror the fields of PlatformEnvironment and the sixth is the answer;
    // a row must stream its values in this order.
    QTest::addColumn<QByteArray>("qpaPlatform");
    QTest::addColumn<bool>("platformArgument");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<bool>("xServerReachable");
    QTest::addColumn<QByteArray>("expected");

    // Qt tries a semicolon-separated list in turn, so wayland is the fallback should xcb fail to
    // start.
    const QByteArray xFirst("xcb;wayland");
    // GNOME, KDE Plasma and others with XWayland running (or started on demand).
    QTest::newRow("wayland display and X server")
        << QByteArray() << false << QByteArray("wayland-0") << QByteArray("wayland") << true
        << xFirst;
    // One sign of Wayland is enough: here the session type alone decides, in the next row the
    // display name alone.
    QTest::newRow("session type only")
        << QByteArray() << false << QByteArray() << QByteArray("wayland") << true << xFirst;
    QTest::newRow("wayland display, no session type")
        << QByteArray() << false << QByteArray("wayland-1") << QByteArray("tty") << true << xFirst;
    // A Wayland desktop without XWayland: Qt's own choice, native Wayland.
    QTest::newRow("no X server") << QByteArray() << false << QByteArray("wayland-0")
                                 << QByteArray("wayland") << false << QByteArray();
    // The user's word stands.
    QTest::newRow("QT_QPA_PLATFORM=wayland")
        << QByteArray("wayland") << false << QByteArray("wayland-0") << QByteArray("wayland")
        << true << QByteArray();
    QTest::newRow("QT_QPA_PLATFORM=xcb") << QByteArray("xcb") << false << QByteArray("wayland-0")
                                         << QByteArray("wayland") << true << QByteArray();
    QTest::newRow("-platform") << QByteArray() << true << QByteArray("wayland-0")
                               << QByteArray("wayland") << true << QByteArray();
    // An X11 session (or no desktop at all) is left as it is.
    QTest::newRow("X11 session") << QByteArray() << false << QByteArray() << QByteArray("x11")
                                 << true << QByteArray();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray() << QByteArray() << false
                             << QByteArray();
}

void TestPlatformChoice::preferredPlatform()
{
    QFETCH(QByteArray, qpaPlatform);
    QFETCH(bool, platformArgument);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, sessionType);
    QFETCH(bool, xServerReachable);
    QFETCH(QByteArray, expected);

    PlatformEnvironment environment;
    environment.qpaPlatform = qpaPlatform;
    environment.platformArgument = platformArgument;
    environment.waylandDisplay = waylandDisplay;
    environment.sessionType = sessionType;
    environment.xServerReachable = xServerReachable;
    // The leading :: is needed, since the plain name would find this test method, which takes no
    // argument.
    QCOMPARE(::preferredPlatform(environment), expected);
}

// Whether the X server that DISPLAY names is found, against the test's own X server.
void TestPlatformChoice::reachableXServer_data()
{
    const QByteArray display = qgetenv("DISPLAY");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("the test's X server") << display << QByteArrayList() << true;
    // With DISPLAY at ":99", this row asks for ":99.0" and the next for "unix:99"; both must lead
    // to the same server.
    QTest::newRow("with a screen number") << display + ".0" << QByteArrayList() << true;
    QTest::newRow("unix: form") << "unix" + display << QByteArrayList() << true;
    QTest::newRow("no such server") << QByteArray(":4093") << QByteArrayList() << false;
    QTest::newRow("no DISPLAY") << QByteArray() << QByteArrayList() << false;
    // The server is running here, yet the result is false: once the command line names a platform,
    // whichever it is, no X server is reported.
    QTest::newRow("-platform given")
        << display << QByteArrayList { "-platform", "wayland" } << false;
    QTest::newRow("--platform given") << display << QByteArrayList { "--platform", "xcb" } << false;
}

void TestPlatformChoice::reachableXServer()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, reachable);
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        QSKIP("needs the X server the test command starts");
    const QByteArray savedDisplay = qgetenv("DISPLAY");

    qputenv("DISPLAY", display);
    // A Wayland display in every row, and no QT_QPA_PLATFORM from outside, leave the X server and
    // the arguments to decide the answer.
    qputenv("WAYLAND_DISPLAY", "wayland-tavrel-test");
    qunsetenv("QT_QPA_PLATFORM");
    QByteArrayList argumentList { "Tavrel" };
    argumentList += arguments;
    // The pointers lead into the byte arrays of argumentList, which must stay unchanged until the
    // call is over.
    std::vector<char *> argv;
    for (QByteArray &argument : argumentList)
        argv.push_back(argument.data());
    const PlatformEnvironment environment
        = currentPlatformEnvironment(int(argv.size()), argv.data());
    // Restored ahead of the comparisons because a failing QCOMPARE returns at once and would leave
    // the changed variables to the next row.
    qputenv("DISPLAY", savedDisplay);
    qunsetenv("WAYLAND_DISPLAY");

    QCOMPARE(environment.xServerReachable, reachable);
    QCOMPARE(environment.platformArgument, !arguments.isEmpty());
    QCOMPARE(::preferredPlatform(environment).isEmpty(), !reachable);
}

QTEST_GUILESS_MAIN(TestPlatformChoice)

#include "tst_platformchoice.moc"
