// Start-up: identity, command line, the sound service and the main window.
#include "settingsmanager.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

#include <memory>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/ovrin/lumetra/Tavrel.png")));
    QGuiApplication::setOrganizationName(QStringLiteral("Tavrel"));
    QGuiApplication::setOrganizationDomain(QStringLiteral("tavrel.invalid"));
    QGuiApplication::setApplicationName(QStringLiteral("Tavrel"));

    QCommandLineParser parser;
    const QCommandLineOption localeOption(QStringLiteral("locale"),
        QStringLiteral("Locale to be used in the user interface"), QStringLiteral("locale"));
    parser.addOption(localeOption);
    parser.addHelpOption();
    parser.process(app);

    if (parser.isSet(localeOption)) {
        const QLocale locale(parser.value(localeOption));
        qInfo() << "Setting locale to" << locale.name();
        QLocale::setDefault(locale);
    }

    // Declared before the engine so that it outlives it: the engine's bindings read it until the
    // engine is gone.
    std::unique_ptr<SettingsManager> settingsManager;
    QQmlApplicationEngine engine;
    settingsManager = std::make_unique<SettingsManager>();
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
