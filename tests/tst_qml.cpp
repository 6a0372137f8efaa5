// Runs the QML tests with the clock's module and a sound service of their own.
#include "desktopnotifier.h"
#include "riglink.h"
#include "screens.h"
#include "settingsmanager.h"
#include "sounddevices.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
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

    // The first visible item so named in any of the program's windows, also in windows that Qt
    // makes of its own (a popup shown in a window of its own); null if there is none.
    Q_INVOKABLE QQuickItem *findShownItem(const QString &objectName) const
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quickWindow = qobject_cast<QQuickWindow *>(window);
            if (!quickWindow || !quickWindow->isVisible())
                continue;
            if (QQuickItem *item = findShown(quickWindow->contentItem(), objectName))
                return item;
        }
        return nullptr;
    }

private:
    static QQuickItem *findShown(QQuickItem *item, const QString &objectName)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == objectName)
            return item;
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (QQuickItem *found = findShown(child, objectName))
                return found;
        }
        return nullptr;
    }
};

// The settings file as the tests read and edit it, apart from the clock's own settings elements.
class IniFile : public QObject
{
    Q_OBJECT

public:
    IniFile(const QString &path, QObject *parent)
        : QObject(parent)
        , m_path(path)
    { }

    Q_INVOKABLE QVariant value(const QString &key, const QVariant &defaultValue) const
    {
        return QSettings(m_path, QSettings::IniFormat).value(key, defaultValue);
    }

    Q_INVOKABLE void setValue(const QString &key, const QVariant &value)
    {
        QSettings settings(m_path, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

private:
    QString m_path;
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
        const QString iniPath = dir->filePath(QStringLiteral("Selvane.ini"));
        auto *settings = new SettingsManager(iniPath, engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("SettingsManager"), settings);
        engine->rootContext()->setContextProperty(QStringLiteral("Focus"), new Focus(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("IniFile"), new IniFile(iniPath, engine));
        engine->rootContext()->setContextProperty(QStringLiteral("Screens"), new Screens(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("SoundDevices"), new SoundDevices(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("DesktopNotifier"), new DesktopNotifier(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("Rig"), new RigLink(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(lumetra, Setup)

#include "tst_qml.moc"
