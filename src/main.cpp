// Start-up: identity, command line, the sound service and the main window.
#include "desktopnotifier.h"
#include "platformchoice.h"
#include "quitsignals.h"
#include "screens.h"
#include "sessionend.h"
#include "settingsmanager.h"
#include "singleclock.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QLoggingCategory>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <future>
#include <memory>

namespace {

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

// Once the main window has shown its first frame, and a moment later so as not to compete with
// what follows it, the sound service measures how long its sound takes to start.
void measureLatencyAfterFirstFrame(const QQmlApplicationEngine &engine, SettingsManager *settings)
{
    for (QObject *object : engine.rootObjects()) {
        if (auto *window = qobject_cast<QQuickWindow *>(object)) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, settings,
                [settings]() {
                    QTimer::singleShot(500, settings, &SettingsManager::measureOutputLatency);
                },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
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
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia.ffmpeg.info=false"));
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    choosePlatform(argc, argv);
    chooseRenderer();
    quietMediaBackend();
    QGuiApplication app(argc, argv);
    quitOnTerminationSignals(&app);
    QGuiApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tavrel.invalid"));
    QGuiApplication::setApplicationName(QStringLiteral("Tavrel"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(TAVREL_DESCRIPTION));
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

    // Decoding and scaling the icon takes about as long as the sound service takes to start: it
    // goes on beside it, and the icon is in place before the main window is created.
    std::future<QList<QImage>> iconImages = std::async(
        std::launch::async, windowIconImages, QStringLiteral(":/qt/qml/ovrin/lumetra/Tavrel.png"));
    const QString iniFilePath = SettingsManager::defaultIniFilePath();
    SingleClock singleClock(iniFilePath);
    if (!singleClock.claim())
        return 0;

    // Declared before the engine so that it outlives it: the engine's bindings read it until the
    // engine is gone.
    std::unique_ptr<SettingsManager> settingsManager;
    QQmlApplicationEngine engine;
    settingsManager = std::make_unique<SettingsManager>(iniFilePath, nullptr);
    QObject::connect(
        &singleClock, &SingleClock::raiseRequested, &engine, [&engine]() { raiseWindows(engine); });
    engine.rootContext()->setContextProperty(
        QStringLiteral("SettingsManager"), settingsManager.get());
    engine.rootContext()->setContextProperty(QStringLiteral("Screens"), new Screens(&engine));
    engine.rootContext()->setContextProperty(
        QStringLiteral("DesktopNotifier"), new DesktopNotifier(&engine));
    QGuiApplication::setWindowIcon(iconOf(iconImages.get()));
    writeSettingsAtSessionEnd(&app, &engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        []() { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    engine.loadFromModule("ovrin.lumetra", "Main");
#else
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/Main.qml")));
#endif
    measureLatencyAfterFirstFrame(engine, settingsManager.get());
    return app.exec();
}
