// The sound service: stored values, write rules, the player's source and the settings file's place.
#include "settingsmanager.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestSettingsManager : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void defaultsWithoutFile();
    void storedValuesAreLoaded();
    void nonNumbersReadAsZero_data();
    void nonNumbersReadAsZero();
    void setVolumeWritesAndSignalsOnce();
    void setSoundTypeRules();
    void customTypeWithoutFileKeepsPreviousSound();
    void saveWavFileRules();
    void fourSlashUrlNamesTheSameFile();
    void otherGroupsAreKept();
    void iniFileLocation_data();
    void iniFileLocation();
    void playSoundRestartsFromTheBeginning();
    void outputLatencyIsMeasuredSilently();
    void soundDuringMeasurementIsHeard_data();
    void soundDuringMeasurementIsHeard();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Selvane.ini")); }
    void writeIni(const QByteArray &text) const;
    QByteArray readIni() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Far above any real output's latency: a figure this large is a measuring fault.
constexpr int latencyUpperBoundMs = 2000;

const QUrl bellUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/bell.wav"));
const QUrl chimeUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/chime.wav"));
const QUrl pingUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/ping.wav"));

void TestSettingsManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsManager::writeIni(const QByteArray &text) const
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray TestSettingsManager::readIni() const
{
    QFile file(iniPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TestSettingsManager::defaultsWithoutFile()
{
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(manager.volume(), 100);
    QCOMPARE(manager.soundType(), 0);
    QCOMPARE(manager.loadWavFile(), QString());
    QCOMPARE(manager.iniFilePath(), iniPath());
    QCOMPARE(manager.player()->source(), bellUrl);
    QVERIFY2(!QFile::exists(iniPath()), "reading must not create the settings file");
}

void TestSettingsManager::storedValuesAreLoaded()
{
    writeIni("[Sound]\nVolume=35\nType=2\nWavFile=file:///tmp/my.wav\n");
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(manager.volume(), 35);
    QCOMPARE(manager.soundType(), 2);
    QCOMPARE(manager.loadWavFile(), QStringLiteral("file:///tmp/my.wav"));
    QCOMPARE(manager.player()->source(), pingUrl);
}

void TestSettingsManager::nonNumbersReadAsZero_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("type");
    QTest::newRow("volume abc") << QByteArray("[Sound]\nVolume=abc\nType=1\n") << 0 << 1;
    QTest::newRow("type abc") << QByteArray("[Sound]\nVolume=20\nType=abc\n") << 20 << 0;
    QTest::newRow("empty values") << QByteArray("[Sound]\nVolume=\nType=\n") << 0 << 0;
}

void TestSettingsManager::nonNumbersReadAsZero()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, volume);
    QFETCH(int, type);
    writeIni(ini);
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(manager.volume(), volume);
    QCOMPARE(manager.soundType(), type);
}

void TestSettingsManager::setVolumeWritesAndSignalsOnce()
{
    SettingsManager manager(iniPath(), nullptr);
    QSignalSpy spy(&manager, &SettingsManager::volumeChanged);

    manager.setVolume(100);
    QCOMPARE(spy.count(), 0);
    QVERIFY2(!QFile::exists(iniPath()), "an unchanged volume must not be written");

    manager.setVolume(42);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager.volume(), 42);
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("Sound/Volume").toInt(), 42);
    QVERIFY(readIni().contains("Volume=42"));

    manager.setVolume(42);
    QCOMPARE(spy.count(), 1);
}

void TestSettingsManager::setSoundTypeRules()
{
    SettingsManager manager(iniPath(), nullptr);
    QSignalSpy spy(&manager, &SettingsManager::soundTypeChanged);

    manager.setSoundType(1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager.player()->source(), chimeUrl);
    QVERIFY(readIni().contains("Type=1"));

    // The same packaged sound again does nothing, not even a write.
    QFile::remove(iniPath());
    manager.setSoundType(1);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!QFile::exists(iniPath()));

    // Custom again always re-runs, so a newly saved file becomes the source.
    manager.saveWavFile(QStringLiteral("file:///tmp/first.wav"));
    manager.setSoundType(3);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(manager.player()->source(), QUrl::fromLocalFile("/tmp/first.wav"));
    manager.saveWavFile(QStringLiteral("file:///tmp/second.wav"));
    QCOMPARE(manager.player()->source(), QUrl::fromLocalFile("/tmp/first.wav"));
    QFile::remove(iniPath());
    manager.setSoundType(3);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(manager.player()->source(), QUrl::fromLocalFile("/tmp/second.wav"));
    QVERIFY(readIni().contains("Type=3"));

    // Out of range: stored, and the player keeps its source.
    manager.setSoundType(7);
    QCOMPARE(manager.soundType(), 7);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(manager.player()->source(), QUrl::fromLocalFile("/tmp/second.wav"));
}

void TestSettingsManager::customTypeWithoutFileKeepsPreviousSound()
{
    writeIni("[Sound]\nType=2\n");
    SettingsManager manager(iniPath(), nullptr);
    manager.setSoundType(3);
    QCOMPARE(manager.soundType(), 3);
    QCOMPARE(manager.player()->source(), pingUrl);
}

void TestSettingsManager::saveWavFileRules()
{
    SettingsManager manager(iniPath(), nullptr);
    QSignalSpy spy(&manager, &SettingsManager::soundTypeChanged);

    manager.saveWavFile(QString());
    QVERIFY2(!QFile::exists(iniPath()), "the stored text again must not be written");

    manager.saveWavFile(QStringLiteral("file:///tmp/A.wav"));
    QCOMPARE(manager.loadWavFile(), QStringLiteral("file:///tmp/A.wav"));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("Sound/WavFile").toString(),
        QStringLiteral("file:///tmp/A.wav"));
    QCOMPARE(manager.player()->source(), bellUrl);
    QCOMPARE(spy.count(), 0);

    // The comparison is case-sensitive.
    manager.saveWavFile(QStringLiteral("file:///tmp/a.wav"));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("Sound/WavFile").toString(),
        QStringLiteral("file:///tmp/a.wav"));
}

void TestSettingsManager::fourSlashUrlNamesTheSameFile()
{
    writeIni("[Sound]\nType=3\nWavFile=file:////tmp/sounds/my.wav\n");
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(manager.player()->source(), QUrl::fromLocalFile("/tmp/sounds/my.wav"));
}

void TestSettingsManager::otherGroupsAreKept()
{
    writeIni("[MainWindow]\ntimerMinutes=15\nuse24HourClock=true\n\n"
             "[Buttons]\ntoggleVisualactivateState=true\n\n[Sound]\nVolume=80\n");
    SettingsManager manager(iniPath(), nullptr);
    manager.setVolume(10);
    manager.setSoundType(2);
    manager.saveWavFile(QStringLiteral("file:///tmp/x.wav"));

    const QSettings settings(iniPath(), QSettings::IniFormat);
    QCOMPARE(settings.value("MainWindow/timerMinutes").toInt(), 15);
    QCOMPARE(settings.value("MainWindow/use24HourClock").toBool(), true);
    QCOMPARE(settings.value("Buttons/toggleVisualactivateState").toBool(), true);
    QCOMPARE(settings.value("Sound/Volume").toInt(), 10);
    QCOMPARE(settings.value("Sound/Type").toInt(), 2);
}

void TestSettingsManager::iniFileLocation_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("besideExecutable");
    QTest::newRow("writable program directory") << "writable-dir" << true;
    QTest::newRow("existing writable file") << "writable-file" << true;
    QTest::newRow("program directory cannot exist") << "not-a-dir" << false;
    QTest::newRow("read-only program directory") << "read-only-dir" << false;
    QTest::newRow("read-only file in writable directory") << "read-only-file" << false;
}

void TestSettingsManager::iniFileLocation()
{
    QFETCH(QString, layout);
    QFETCH(bool, besideExecutable);

    const bool readOnlyCase = layout.startsWith("read-only");
    if (readOnlyCase && geteuid() == 0)
        QSKIP("permissions do not bind root; the end-to-end test covers this as another user");

    QString appDir = m_dir->filePath("bin");
    QDir().mkpath(appDir);
    if (layout == "writable-file") {
        QFile file(appDir + "/Selvane.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (layout == "not-a-dir") {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        appDir = blocker.fileName() + "/bin";
    } else if (layout == "read-only-dir") {
        QFile::setPermissions(appDir, QFile::ReadOwner | QFile::ExeOwner);
    } else if (layout == "read-only-file") {
        QFile file(appDir + "/Selvane.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        file.setPermissions(QFile::ReadOwner);
    }

    const QString userDir = m_dir->filePath("config/Tavrel/Tavrel");
    const QString chosen = SettingsManager::chooseIniFilePath(appDir, userDir);
    QFile::setPermissions(
        m_dir->filePath("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(chosen, besideExecutable ? appDir + "/Selvane.ini" : userDir + "/Selvane.ini");
    if (!besideExecutable) {
        // The per-user place really takes the settings.
        SettingsManager manager(chosen, nullptr);
        manager.setVolume(55);
        QCOMPARE(SettingsManager(chosen, nullptr).volume(), 55);
    }
}

void TestSettingsManager::playSoundRestartsFromTheBeginning()
{
    SettingsManager manager(iniPath(), nullptr);
    QMediaPlayer *player = manager.player();
    manager.playSound();
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 600, 5000);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    manager.playSound();
    QTRY_VERIFY_WITH_TIMEOUT(
        player->playbackState() == QMediaPlayer::PlayingState && player->position() < 400, 2000);
    manager.stopSound();
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
}

void TestSettingsManager::outputLatencyIsMeasuredSilently()
{
    SettingsManager manager(iniPath(), nullptr);
    QMediaPlayer *player = manager.player();
    QCOMPARE(manager.outputLatency(), 0);
    QSignalSpy changed(&manager, &SettingsManager::outputLatencyChanged);
    manager.measureOutputLatency();
    QVERIFY(player->audioOutput()->isMuted());
    // Waiting in an event loop of its own: the measurement needs the thread free, as it is in the
    // clock, where QTRY_ would sleep between its checks.
    QVERIFY(changed.wait(20000));
    // The test sink starts a sound after some milliseconds, never at once and never seconds late.
    qInfo("output latency %d ms", manager.outputLatency());
    QVERIFY(manager.outputLatency() > 0);
    QVERIFY(manager.outputLatency() < latencyUpperBoundMs);
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(!player->audioOutput()->isMuted());
    QCOMPARE(player->source(), bellUrl);

    // Another sound is measured anew once chosen; the figure never grows on the same output.
    const int first = manager.outputLatency();
    QSignalSpy mutedChanges(player->audioOutput(), &QAudioOutput::mutedChanged);
    manager.setSoundType(int(SettingsManager::SoundType::Ping));
    while (mutedChanges.count() < 2 && mutedChanges.wait(20000)) { }
    QCOMPARE(mutedChanges.count(), 2);
    QVERIFY(!player->audioOutput()->isMuted());
    QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(manager.outputLatency() <= first);
    QCOMPARE(player->source(), pingUrl);
    QVERIFY(manager.outputLatency() > 0);
}

void TestSettingsManager::soundDuringMeasurementIsHeard_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("played") << false;
    QTest::newRow("stopped, then played") << true;
}

// A sound asked for while the latency is being measured plays unmuted; the measurement waits until
// that sound is over and then completes.
void TestSettingsManager::soundDuringMeasurementIsHeard()
{
    QFETCH(bool, stopFirst);
    SettingsManager manager(iniPath(), nullptr);
    QMediaPlayer *player = manager.player();
    manager.measureOutputLatency();
    QVERIFY(player->audioOutput()->isMuted());
    if (stopFirst) {
        manager.stopSound();
        QVERIFY(!player->audioOutput()->isMuted());
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    }
    manager.playSound();
    QVERIFY(!player->audioOutput()->isMuted());
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 300, 5000);
    QSignalSpy muted(player->audioOutput(), &QAudioOutput::mutedChanged);
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::StoppedState, 10000);
    QCOMPARE(muted.count(), 0);
    QCOMPARE(player->mediaStatus(), QMediaPlayer::EndOfMedia);
    QTRY_VERIFY_WITH_TIMEOUT(manager.outputLatency() > 0, 20000);
    QVERIFY(!player->audioOutput()->isMuted());
}

QTEST_GUILESS_MAIN(TestSettingsManager)

#include "tst_settingsmanager.moc"
