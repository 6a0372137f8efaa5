// Settings that cannot be saved are told, and a settings file far larger than any real one is left
// alone: the check of where a save can land, and the sound service over an oversized file.
#include "settingsmanager.h"
#include "settingswriter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestSettingsWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void saveProblem_data();
    void saveProblem();
    void oversizedFileIsNeitherReadNorWritten();
    void oversizedFileBesideExecutableSendsSettingsToUser();
    void problemIsToldAndClears();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void writeFile(const QString &filePath, const QByteArray &content) const;
    QByteArray readFile(const QString &filePath) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// One line larger than the limit, behind a real group.
const QByteArray oversized = QByteArray("[Sound]\nVolume=40\n[MainWindow]\ntimerMinutes=15\njunk=")
    + QByteArray(SettingsWriter::maximumFileSize, 'x') + "\n";

void TestSettingsWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsWriter::writeFile(const QString &filePath, const QByteArray &content) const
{
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray TestSettingsWriter::readFile(const QString &filePath) const
{
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSettingsWriter::saveProblem_data()
{
    // kind of place; a piece of the reason given, empty where saving works
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file yet") << "none" << "";
    QTest::newRow("a small file") << "file" << "";
    QTest::newRow("a link to a file") << "link" << "";
    QTest::newRow("a folder to be made") << "new-folder" << "";
    QTest::newRow("a link into a missing folder") << "dangling" << "whose folder does not exist";
    QTest::newRow("under a regular file") << "notdir" << "folder cannot be made";
    QTest::newRow("a directory") << "directory" << "not a file";
    QTest::newRow("larger than 1 MB") << "oversized" << "larger than 1 MB";
    QTest::newRow("a read-only file") << "read-only" << "cannot be written";
}

void TestSettingsWriter::saveProblem()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString ini = path("Selvane.ini");
    if (kind == "file") {
        writeFile(ini, "[Sound]\nVolume=40\n");
    } else if (kind == "link") {
        writeFile(path("elsewhere.ini"), "[Sound]\nVolume=40\n");
        QVERIFY(QFile::link(path("elsewhere.ini"), ini));
    } else if (kind == "new-folder") {
        ini = path("config/Tavrel/Selvane.ini");
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(path("unplugged/Selvane.ini"), ini));
    } else if (kind == "notdir") {
        writeFile(path("file"), "");
        ini = path("file/Selvane.ini");
    } else if (kind == "directory") {
        QVERIFY(QDir().mkpath(ini));
    } else if (kind == "oversized") {
        writeFile(ini, oversized);
    } else if (kind == "read-only") {
        if (::geteuid() == 0)
            QSKIP("permissions do not bind root");
        writeFile(ini, "[Sound]\nVolume=40\n");
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner));
    }
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden);
    const QString problem = SettingsWriter::saveProblem(ini);
    if (reason.isEmpty())
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    else
        QVERIFY2(problem.contains(reason), qPrintable(problem));
    // The check leaves nothing behind but a folder saving would make.
    QStringList after = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden);
    after.removeAll("config");
    QCOMPARE(after, before);
}

// The service takes the defaults, writes nothing, and the settings elements are given a path where
// nothing can be read or written.
void TestSettingsWriter::oversizedFileIsNeitherReadNorWritten()
{
    const QString ini = path("Selvane.ini");
    writeFile(ini, oversized);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is larger than"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Changes cannot be saved"));
    SettingsManager manager(ini, nullptr);
    QCOMPARE(manager.volume(), 100);
    QVERIFY(manager.saveProblem().contains(QDir::toNativeSeparators(ini)));
    QVERIFY(manager.iniFilePath() != ini);
    QCOMPARE(QSettings(manager.iniFilePath(), QSettings::IniFormat).childGroups(), QStringList());
    manager.setVolume(55);
    manager.setSoundType(2);
    QCOMPARE(manager.volume(), 55);
    QCOMPARE(readFile(ini), oversized);
    {
        QSettings settings(manager.iniFilePath(), QSettings::IniFormat);
        settings.setValue("MainWindow/timerActive", true);
    }
    QCOMPARE(readFile(ini), oversized);
}

void TestSettingsWriter::oversizedFileBesideExecutableSendsSettingsToUser()
{
    const QString appDir = path("bin");
    QVERIFY(QDir().mkpath(appDir));
    writeFile(appDir + "/Selvane.ini", oversized);
    const QString userDir = path("config/Tavrel/Tavrel");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is larger than"));
    const QString chosen = SettingsManager::chooseIniFilePath(appDir, userDir);
    QCOMPARE(chosen, userDir + "/Selvane.ini");
    QVERIFY2(!QFile::exists(chosen), "the oversized file was copied");
    SettingsManager manager(chosen, nullptr);
    QCOMPARE(manager.saveProblem(), QString());
    manager.setVolume(55);
    QCOMPARE(SettingsManager(chosen, nullptr).volume(), 55);
    QCOMPARE(readFile(appDir + "/Selvane.ini"), oversized);
}

// A file that cannot be saved is told once it is seen after a write, and the line goes when it can
// be saved again.
void TestSettingsWriter::problemIsToldAndClears()
{
    const QString ini = path("Selvane.ini");
    SettingsManager manager(ini, nullptr);
    QCOMPARE(manager.saveProblem(), QString());
    QSignalSpy changes(&manager, &SettingsManager::saveProblemChanged);
    // The file becomes a link into a folder that is not there (a drive unplugged).
    QVERIFY(QFile::link(path("gone/Selvane.ini"), ini));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Changes cannot be saved"));
    manager.setVolume(55);
    QCOMPARE(changes.count(), 1);
    QVERIFY(manager.saveProblem().contains("whose folder does not exist"));
    QVERIFY(QDir().mkpath(path("gone")));
    manager.setVolume(60);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(manager.saveProblem(), QString());
    QCOMPARE(QSettings(path("gone/Selvane.ini"), QSettings::IniFormat).value("Sound/Volume"), 60);
}

QTEST_GUILESS_MAIN(TestSettingsWriter)

#include "tst_settingswriter.moc"
