// Runs the QML tests with the clock's module and a sound service of their own.
#include "screens.h"
#include "settingsmanager.h"
#include "sounddevices.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

// Which window receives keys. QML's Window.active is no help there: a window counts as active
// also while another in its transient-parent chain has the focus.
class Focus : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE bool hasKeyboard(QObject *window) const
    {
        return window && QGuiApplication::focusWindow() == window;
    }
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Each test file gets a fresh settings file, so no test sees another's stored values.
        auto *dir = new QTemporaryDir;
        connect(engine, &QObject::destroyed, [dir]() { delete dir; });
        auto *settings = new SettingsManager(dir->filePath(QStringLiteral("Selvane.ini")), engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("SettingsManager"), settings);
        engine->rootContext()->setContextProperty(QStringLiteral("Focus"), new Focus(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("Screens"), new Screens(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("SoundDevices"), new SoundDevices(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(lumetra, Setup)

#include "tst_qml.moc"
