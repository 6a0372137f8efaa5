// Start-up: identity, command line, the sound service and the main window.
#include "settingsmanager.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLocale>
#include <QLockFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <memory>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
int quitSignalFds[2] = { -1, -1 };

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(quitSignalFds[0], &byte, 1);
}

// SIGTERM (a logout), SIGINT and SIGHUP end the event loop like closing the window does, so the
// windows are destroyed in order and their settings elements write what they still hold. The
// handler only wakes the event loop through a socket pair.
void quitOnSignals(QCoreApplication *app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalFds) != 0)
        return;
    ::fcntl(quitSignalFds[0], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(quitSignalFds[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [notifier]() {
        char byte;
        [[maybe_unused]] const auto read = ::read(quitSignalFds[1], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}
#else
void quitOnSignals(QCoreApplication *) { }
#endif

// One clock runs per settings file: two would alert twice and overwrite each other's settings.
// The clock of a file holds a lock named after the file's path and listens on a local socket of
// the same name; a later start finds the lock taken, asks the running clock to show its window
// and ends.
QString instanceName(const QString &iniFilePath)
{
    const QFileInfo file(iniFilePath);
    const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path
        = (dir.isEmpty() ? file.absolutePath() : dir) + QLatin1Char('/') + file.fileName();
    return QStringLiteral("Tavrel-")
        + QString::fromLatin1(
            QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(20));
}

// Asks the running clock to show its window, waiting a few seconds for it to listen when it is
// still starting.
void raiseRunningClock(const QString &name)
{
    for (int attempt = 0; attempt < 25; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(200)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(100);
    }
}

void raiseWindows(const QQmlApplicationEngine &engine)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QWindow *>(object)) {
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->requestActivate();
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    quitOnSignals(&app);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/ovrin/lumetra/Tavrel.png")));
    QGuiApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tavrel.invalid"));
    QGuiApplication::setApplicationName(QStringLiteral("Tavrel"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));

    QCommandLineParser parser;
    const QCommandLineOption localeOption(QStringLiteral("locale"),
        QStringLiteral("Locale to be used in the user interface"), QStringLiteral("locale"));
    parser.addOption(localeOption);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    if (parser.isSet(localeOption)) {
        const QLocale locale(parser.value(localeOption));
        qInfo() << "Setting locale to" << locale.name();
        QLocale::setDefault(locale);
    }

    const QString iniFilePath = SettingsManager::defaultIniFilePath();
    const QString name = instanceName(iniFilePath);
    QLockFile lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
    // A lock whose clock has gone (a crash, a kill) is taken over, however recent.
    lock.setStaleLockTime(0);
    if (!lock.tryLock() && lock.error() == QLockFile::LockFailedError) {
        raiseRunningClock(name);
        return 0;
    }
    // Where no lock can be made at all the clock runs without one.
    QLocalServer server;
    if (lock.isLocked()) {
        QLocalServer::removeServer(name); // the socket of a clock that crashed
        server.listen(name);
    }

    // Declared before the engine so that it outlives it: the engine's bindings read it until the
    // engine is gone.
    std::unique_ptr<SettingsManager> settingsManager;
    QQmlApplicationEngine engine;
    settingsManager = std::make_unique<SettingsManager>(iniFilePath, nullptr);
    QObject::connect(&server, &QLocalServer::newConnection, &engine, [&server, &engine]() {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        raiseWindows(engine);
    });
    engine.rootContext()->setContextProperty(
        QStringLiteral("SettingsManager"), settingsManager.get());
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        []() { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine.loadFromModule("ovrin.lumetra", "Main");
#else
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/Main.qml")));
#endif
    return app.exec();
}
