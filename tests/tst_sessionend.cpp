// Pending changes of the settings elements are written at once when the run or the session ends.
#include "sessionend.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

class TestSessionEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void changesAreWrittenAtOnce_data();
    void changesAreWrittenAtOnce();
    void laterChangesAreStillWritten();
    void aboutToQuitWritesTheEnginesWindows();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Selvane.ini")); }
    QByteArray document() const;
    QVariant stored(const QString &key) const
    {
        return QSettings(iniPath(), QSettings::IniFormat).value(key);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// A window-like tree: settings of the root, and of a child created in it as the settings window
// is created in the main window.
QByteArray TestSessionEnd::document() const
{
    // The settings element the clock uses on this Qt: QtCore's from Qt 6.5, Qt.labs.settings's on
    // Qt 6.4.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const QByteArray import = "import QtCore\n";
    const QByteArray file = "location: \"" + QUrl::fromLocalFile(iniPath()).toEncoded() + "\"\n";
#else
    const QByteArray import = "import Qt.labs.settings\n";
    const QByteArray file = "fileName: \"" + iniPath().toUtf8() + "\"\n";
#endif
    return "import QtQuick\n" + import
        + "Item {\n"
          "    id: root\n"
          "    property int timerMinutes: 10\n"
          "    property bool timerActive: false\n"
          "    property alias child: child\n"
          "    Settings {\n"
          "        "
        + file
        + "        category: \"MainWindow\"\n"
          "        property alias timerMinutes: root.timerMinutes\n"
          "        property alias timerActive: root.timerActive\n"
          "    }\n"
          "    Item {\n"
          "        id: child\n"
          "        property string buttonColor: \"#808080\"\n"
          "        Settings {\n"
          "            "
        + file
        + "            category: \"Buttons\"\n"
          "            property alias buttonColor: child.buttonColor\n"
          "        }\n"
          "    }\n"
          "}\n";
}

void TestSessionEnd::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSessionEnd::changesAreWrittenAtOnce_data()
{
    QTest::addColumn<QString>("object"); // "root" or "child"
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");

    QTest::newRow("main window") << "root" << QByteArray("timerActive") << QVariant(true)
                                 << "MainWindow/timerActive";
    QTest::newRow("window created in it")
        << "child" << QByteArray("buttonColor") << QVariant(QStringLiteral("#00ff00"))
        << "Buttons/buttonColor";
}

// No event loop runs between the change and the check, so the element's own timer cannot have
// written it: only writePendingSettings can.
void TestSessionEnd::changesAreWrittenAtOnce()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(document(), QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QObject *target
        = object == QLatin1String("root") ? root.get() : root->property("child").value<QObject *>();
    QVERIFY(target);

    QVERIFY(target->setProperty(property, value));
    QVERIFY(!stored(key).isValid());

    writePendingSettings({ nullptr, root.get() });
    QCOMPARE(stored(key).toString(), value.toString());
}

// After an early write the element goes on writing what changes next.
void TestSessionEnd::laterChangesAreStillWritten()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(document(), QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));

    root->setProperty("timerMinutes", 5);
    writePendingSettings({ root.get() });
    QCOMPARE(stored(QStringLiteral("MainWindow/timerMinutes")).toInt(), 5);

    root->setProperty("timerMinutes", 20);
    QTRY_COMPARE_WITH_TIMEOUT(stored(QStringLiteral("MainWindow/timerMinutes")).toInt(), 20, 20000);
}

// Qt emits aboutToQuit when the event loop ends and, on Windows, at WM_ENDSESSION, after which the
// process is ended without its objects being destroyed.
void TestSessionEnd::aboutToQuitWritesTheEnginesWindows()
{
    QQmlApplicationEngine engine;
    writeSettingsAtSessionEnd(qobject_cast<QGuiApplication *>(qApp), &engine);
    engine.loadData(document());
    QCOMPARE(engine.rootObjects().size(), 1);
    QObject *root = engine.rootObjects().constFirst();
    QObject *child = root->property("child").value<QObject *>();
    QVERIFY(child);

    root->setProperty("timerMinutes", 30);
    child->setProperty("buttonColor", QStringLiteral("#ff0000"));
    QVERIFY(!QFile::exists(iniPath()));

    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    QCOMPARE(stored(QStringLiteral("MainWindow/timerMinutes")).toInt(), 30);
    QCOMPARE(stored(QStringLiteral("Buttons/buttonColor")).toString(), QStringLiteral("#ff0000"));
}

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
