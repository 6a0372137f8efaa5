// Start-up: identity, command line, the sound service and the main window.
#include "audioserver.h"
#include "commandline.h"
#include "desktopnotifier.h"
#include "platformchoice.h"
#include "quitsignals.h"
#include "riglink.h"
#include "screens.h"
#include "sessionend.h"
#include "settingsmanager.h"
#include "singleclock.h"
#include "sounddevices.h"
#include "translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPromise>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The program's description under the help's usage line: project()'s, in the user's language.
constexpr const char *description
    = QT_TRANSLATE_NOOP("CommandLine", "Desktop clock with an interval alert");
static_assert(std::string_view(description) == TAVREL_DESCRIPTION,
    "the description in the catalogues is project()'s");

QString translatedDescription()
{
    return QCoreApplication::translate("CommandLine", description);
}

// The application icon's images in the sizes desktops show, made from the packaged image. A
// window system keeps a copy of every size of the icon with each window (on X11, _NET_WM_ICON), so
// the 1024-pixel image alone would add 4 MB to every window the clock opens, each alert included.
// Works on images only, so it can run beside the GUI thread.
QList<QImage> windowIconImages(const QString &path)
{
    const QImage image(path);
    if (image.isNull())
        return {};
    const QImage largest = image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QList<QImage> images { largest };
    for (const int size : { 128, 64, 48, 32, 24, 16 })
        images.append(largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return images;
}

QIcon iconOf(const QList<QImage> &images)
{
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

// Runs `work` once the main window has shown its first frame, so that nothing it does comes
// before that frame (or at once where no window was created).
void afterFirstFrame(
    const QQmlApplicationEngine &engine, QObject *context, std::function<void()> work)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(work),
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
    }
    work();
}

// Gives the windows the application icon, decoded and scaled (tens of milliseconds for the large
// packaged image) on a pooled thread. The images come back through a watcher that `context` owns:
// gone with it, the icon is not set.
void setWindowIcon(QObject *context)
{
    auto promise = std::make_shared<QPromise<QList<QImage>>>();
    auto *watcher = new QFutureWatcher<QList<QImage>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher]() {
        if (watcher->future().resultCount() > 0)
            QGuiApplication::setWindowIcon(iconOf(watcher->result()));
        watcher->deleteLater();
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise]() {
        promise->start();
        promise->addResult(windowIconImages(QStringLiteral(":/qt/qml/ovrin/lumetra/Tavrel.png")));
        promise->finish();
    });
}

// On Qt 6.4.2, with a screen reader (any AT-SPI client) connected, destroying a window whose
// drop-down list or file dialog has been open crashes the program (see SettingsWindow.qml). The
// windows the main window opened are therefore left to the end of the process rather than
// destroyed with the engine; every setting they keep was written when the application was about
// to quit (sessionend).
void leaveWindowsToProcessEnd(const QQmlApplicationEngine &engine)
{
    for (QObject *object : engine.rootObjects()) {
        const QList<QQuickWindow *> windows = object->findChildren<QQuickWindow *>();
        for (QQuickWindow *window : windows) {
            QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
            // QObject's parent, not QWindow's.
            static_cast<QObject *>(window)->setParent(nullptr);
        }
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

// The clock's windows change a few small areas once a second. Qt Quick's software renderer
// repaints just those areas and needs no graphics driver, where the hardware renderer draws every
// frame whole and keeps a driver loaded (on machines without a GPU, a software rasteriser with a
// thread per core). Whoever sets QT_QUICK_BACKEND (rhi: the hardware renderer) or
// QSG_RHI_BACKEND still decides.
void chooseRenderer()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        || qEnvironmentVariableIsSet("QMLSCENE_DEVICE")
        || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// Qt 6.5 and later play sounds through FFmpeg, which at start looks for hardware video decoders
// and encoders (libvdpau complaining on the console where it finds no driver) and logs what it
// found. The clock only plays sound files: no hardware is looked for, and the backend's start-up
// information stays out of the log. Whoever sets the device lists or logging rules still decides.
void quietMediaBackend()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    for (const char *variable :
        { "QT_FFMPEG_DECODING_HW_DEVICE_TYPES", "QT_FFMPEG_ENCODING_HW_DEVICE_TYPES" }) {
        if (!qEnvironmentVariableIsSet(variable))
            qputenv(variable, QByteArray(""));
    }
    // Qt 6.11's player also prints FFmpeg's description of every file it opens (its media data
    // holder's information, "Input #0, wav, from ..."), through FFmpeg's own log on the console.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.multimedia.ffmpeg.info=false\n"
                       "qt.multimedia.ffmpeg.mediadataholder.info=false"));
#endif
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0) && defined(Q_OS_LINUX)
    // Qt 6.10 and later play through PipeWire where it runs: at start they try to connect to it,
    // and where none runs they log "Failed to connect to pipewire instance" on every start before
    // they take the PulseAudio output. Where no PipeWire socket is found, the PulseAudio output is
    // asked for at once; where one is, Qt still chooses.
    if (!qEnvironmentVariableIsSet("QT_AUDIO_BACKEND") && !AudioServer::pipeWireMayAnswer())
        qputenv("QT_AUDIO_BACKEND", QByteArray("pulseaudio"));
#endif
}

#ifndef Q_OS_WIN
// The font database is filled when a font is first used: fontconfig reads its configuration and
// caches, and every installed face is listed, some 5 ms that would fall into the creation of the
// main window. Filled on a pooled thread while the window's types load (the GUI thread only waits
// for them), the database is ready when the window's labels ask for their fonts. It is shared by
// all threads and locked while it is filled. (Started before the engine is made, the filling slowed
// the making of the engine down by more than it saved.)
void fillFontDatabase()
{
    QThreadPool::globalInstance()->start([]() { QFontDatabase::families(); });
}
#endif

#ifdef Q_OS_WIN
// The typeface the windows are laid out in, the sans face of Linux desktops, shipped in the fonts
// folder beside the executable: Windows has none of that name, and a face chosen in its place
// (under Wine a serif one) gives other widths and heights. Without the folder Windows' own stays.
void useShippedTypeface()
{
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    QString family;
    for (const QString &file : fonts.entryList({ QStringLiteral("*.ttf") }, QDir::Files)) {
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFont(fonts.filePath(file)));
        if (family.isEmpty() && !families.isEmpty())
            family = families.constFirst();
    }
    if (family.isEmpty())
        return;
    QFont font = QGuiApplication::font();
    font.setFamilies({ family });
    QGuiApplication::setFont(font);
}
#endif

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tavrel.invalid"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
}

// The arguments as the program was given them, before an application object has read them.
QStringList givenArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help, the version and a command line the parser refuses are answered by a core application,
// which needs no window system: they answer where no display can be opened (a terminal over SSH,
// a build machine), where a GUI application would end the process for want of one. Returns the
// exit code when answered.
std::optional<int> answerWithoutWindow(int argc, char **argv)
{
    if (CommandLine::runsWith(givenArguments(argc, argv)))
        return std::nullopt;
    QCoreApplication app(argc, argv);
    installTranslations(&app, CommandLine::localeIn(QCoreApplication::arguments()));
    CommandLine line(translatedDescription());
    return line.answer(withoutGuiApplicationOptions(QCoreApplication::arguments()));
}

} // namespace

int main(int argc, char *argv[])
{
    setIdentity();
    if (const std::optional<int> answered = answerWithoutWindow(argc, argv))
        return *answered;
    choosePlatform(argc, argv);
    chooseRenderer();
    quietMediaBackend();
    QGuiApplication app(argc, argv);
#ifdef Q_OS_WIN
    useShippedTypeface();
#endif
    quitOnTerminationSignals(&app);

    installTranslations(&app, CommandLine::localeIn(QCoreApplication::arguments()));
    CommandLine commandLine(translatedDescription());
    if (const std::optional<int> answered = commandLine.answer(QCoreApplication::arguments()))
        return *answered;

    if (const std::optional<QString> localeName = commandLine.locale()) {
        const QLocale locale(*localeName);
        qInfo() << "Setting locale to" << locale.name();
        QLocale::setDefault(locale);
    }

    const QString iniFilePath = SettingsManager::defaultIniFilePath();
    auto singleClock = std::make_unique<SingleClock>(iniFilePath);
    if (!singleClock->claim())
        return 0;

    // Declared before the engine so that it outlives it: the engine's bindings read it until the
    // engine is gone.
    std::unique_ptr<SettingsManager> settingsManager;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    const QUrl mainUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/Main.qml"));
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // Qt 6.4 finds the module's types in the resources only with their folder as an import path.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
#endif
    // The main window's types are compiled and loaded on the engine's loader thread while the
    // sound service and the objects the window reads are made; loading the window below then
    // finds them loaded, or waits for what is left.
    auto mainTypes = std::make_unique<QQmlComponent>(engine.get());
    mainTypes->loadUrl(mainUrl, QQmlComponent::Asynchronous);
#ifndef Q_OS_WIN
    fillFontDatabase();
#endif
    settingsManager = std::make_unique<SettingsManager>(iniFilePath, nullptr);
    QObject::connect(singleClock.get(), &SingleClock::raiseRequested, engine.get(),
        [&engine]() { raiseWindows(*engine); });
    engine->rootContext()->setContextProperty(
        QStringLiteral("SettingsManager"), settingsManager.get());
    engine->rootContext()->setContextProperty(QStringLiteral("Screens"), new Screens(engine.get()));
    engine->rootContext()->setContextProperty(
        QStringLiteral("SoundDevices"), new SoundDevices(engine.get()));
    engine->rootContext()->setContextProperty(
        QStringLiteral("DesktopNotifier"), new DesktopNotifier(engine.get()));
    engine->rootContext()->setContextProperty(QStringLiteral("Rig"), new RigLink(engine.get()));
    writeSettingsAtSessionEnd(&app, engine.get());
    // The main window says so when this clock could not rule out another of its file.
    engine->setInitialProperties(
        { { QStringLiteral("unguarded"), QVariant(singleClock->unguarded()) } });
    QObject::connect(
        engine.get(), &QQmlApplicationEngine::objectCreationFailed, &app,
        []() { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine->loadFromModule("ovrin.lumetra", "Main");
#else
    engine->load(mainUrl);
#endif
    mainTypes.reset();
    // Nothing but the main window comes before its first frame: the window icon comes after it,
    // and so does the sound service's player (the media framework and the audio server are not
    // waited for), which a moment later, so as not to compete with what follows, measures how
    // long its sound takes to start.
    afterFirstFrame(*engine, settingsManager.get(), [settings = settingsManager.get()]() {
        setWindowIcon(settings);
        settings->preparePlayer();
        QTimer::singleShot(500, settings, &SettingsManager::measureOutputLatency);
    });
    const int exitCode = app.exec();
    leaveWindowsToProcessEnd(*engine);

    // The windows' settings are written as the engine goes. A player still waiting for an audio
    // server that does not answer is not waited for: once the lock is released, the process ends
    // without running the media framework's own teardown under that waiting thread.
    engine.reset();
    if (!settingsManager->endSound(300)) {
        singleClock.reset();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
#ifdef Q_OS_WIN
    // Ending through ExitProcess runs every DLL's own teardown after the other threads are gone;
    // under Wine 8 the process now and then stayed in it, without a window, until it was
    // killed. Everything the clock keeps is written by now and the lock is released:
    // the process ends at once, as it does after the end of the Windows session.
    settingsManager.reset();
    singleClock.reset();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
#endif
    return exitCode;
}
