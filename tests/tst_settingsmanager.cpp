// The sound service: stored values, write rules, the player's source and the settings file's place.
#include "settingsmanager.h"
#include "soundplayer.h"
#include "wavsound.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMediaPlayer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <functional>
#include <memory>

#include <QLocalServer>

#include <sys/stat.h>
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
    void wavFileTextNamesAFile_data();
    void wavFileTextNamesAFile();
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void fileReplacedByPipeIsNotOpened();
    void onlyLocalSoundFilesPlay_data();
    void onlyLocalSoundFilesPlay();
    void unreadSettingsAreSaid();
    void outputLatencyIsMeasuredSilently();
    void soundDuringMeasurementIsHeard_data();
    void soundDuringMeasurementIsHeard();
    void requestDuringAMeasurementRunComesFirst_data();
    void requestDuringAMeasurementRunComesFirst();
    void requestsInABurstCollapse_data();
    void requestsInABurstCollapse();
    void requestsDuringALoadAreCarriedOut();
    void oversizedSoundFileIsRefused();
    void wavSoundTakesPcmWavOnly_data();
    void wavSoundTakesPcmWavOnly();
    void wavSoundConverts_data();
    void wavSoundConverts();
    void onlyOtherFormatsNeedTheMediaFramework();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Selvane.ini")); }
    void writeIni(const QByteArray &text) const;
    QByteArray readIni() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// The player works on a thread of its own: this waits until it has taken up every request made so
// far (creating it if need be) and gives what it then reports.
const SoundStatus *settled(SettingsManager &manager, int timeoutMs = 10000)
{
    manager.preparePlayer();
    // A timeout is only logged and the status is returned all the same, so it is the caller's
    // comparison that then fails, on whatever the player last reported.
    if (!QTest::qWaitFor([&manager]() { return manager.playback()->isSettled(); }, timeoutMs))
        qWarning("the player did not take up its requests within %d s", timeoutMs / 1000);
    return manager.playback();
}

// Holds the thread until the returned function is called: from then on, what is asked of the
// player waits for the thread, as it does while the player is busy.
std::function<void()> holdThread(QThread *thread)
{
    // Both semaphores start at zero: busy tells the caller that the thread has arrived, release
    // lets the thread go on. They are shared because the lambda and the returned function both
    // outlive this call.
    auto busy = std::make_shared<QSemaphore>();
    auto release = std::make_shared<QSemaphore>();
    auto *blocker = new QObject;
    // A queued call runs on the thread its receiver lives on, so this otherwise idle object
    // carries the lambda there. It has no parent, without which moveToThread would refuse to move
    // it.
    blocker->moveToThread(thread);
    QMetaObject::invokeMethod(
        blocker,
        [busy, release, blocker]() {
            busy->release();
            release->acquire();
            delete blocker;
        },
        Qt::QueuedConnection);
    // Returns once the thread sits inside the lambda; without this wait, requests made next could
    // still be carried out before the hold begins. The thread must be running its event loop, or
    // the wait never ends.
    busy->acquire();
    // The caller has to call this, or the thread stays blocked.
    return [release]() { release->release(); };
}

// Far above any real output's latency: a figure this large is a measuring fault.
constexpr int latencyUpperBoundMs = 2000;

// The test sink starts a sound after some milliseconds, never seconds late. Where the player's
// position runs ahead of what is heard (Qt 6.5 and later) the figure is taken that much shorter,
// so a quick output gives 0 there: only without that lead must it be above 0.
bool measuredLatencyIsPlausible(int latencyMs)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const int least = 0;
#else
    const int least = 1;
#endif
    return latencyMs >= least && latencyMs < latencyUpperBoundMs;
}

// These are the sounds of types 0, 1 and 2, in this order; type 3 is the user's own file.
const QUrl bellUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/bell.wav"));
const QUrl chimeUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/chime.wav"));
const QUrl pingUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/ping.wav"));

void TestSettingsManager::init()
{
    // The assignment also destroys the directory of the test before, with the files in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsManager::writeIni(const QByteArray &text) const
{
    QFile file(iniPath());
    // A failure here returns from this helper alone; the calling test is marked as failed but runs
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text reaches the disk when file is closed at the end of this method, so a manager built
    // afterwards reads all of it.
    file.write(text);
}

QByteArray TestSettingsManager::readIni() const
{
    QFile file(iniPath());
    // A missing file reads as empty, which makes a contains() check on it fail as it should.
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
    // Asking for the settled player makes it load its sound, so the check for the file below
    // covers the loading too and not just the getters.
    QCOMPARE(settled(manager)->source(), bellUrl);
    QVERIFY2(!QFile::exists(iniPath()), "reading must not create the settings file");
}

void TestSettingsManager::storedValuesAreLoaded()
{
    // The stored file text is read although type 2 does not use it: it comes back from loadWavFile
    // while the source is the packaged ping.
    writeIni("[Sound]\nVolume=35\nType=2\nWavFile=file:///tmp/my.wav\n");
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(manager.volume(), 35);
    QCOMPARE(manager.soundType(), 2);
    QCOMPARE(manager.loadWavFile(), QStringLiteral("file:///tmp/my.wav"));
    QCOMPARE(settled(manager)->source(), pingUrl);
}

void TestSettingsManager::nonNumbersReadAsZero_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("type");
    QTest::newRow("volume abc") << QByteArray("[Sound]\nVolume=abc\nType=1\n") << 0 << 1;
    QTest::newRow("type abc") << QByteArray("[Sound]\nVolume=20\nType=abc\n") << 20 << 0;
    QTest::newRow("empty values") << QByteArray("[Sound]\nVolume=\nType=\n") << 0 << 0;
    // A number that names no sound reads as the default sound, as a non-number does.
    QTest::newRow("type 99") << QByteArray("[Sound]\nVolume=20\nType=99\n") << 20 << 0;
    QTest::newRow("type -1") << QByteArray("[Sound]\nType=-1\n") << 100 << 0;
    QTest::newRow("type 7, past the last tone") << QByteArray("[Sound]\nType=7\n") << 100 << 0;
    // The tones after Custom's 3.
    QTest::newRow("type 4, the low tone") << QByteArray("[Sound]\nType=4\n") << 100 << 4;
    QTest::newRow("type 5, the middle tone") << QByteArray("[Sound]\nType=5\n") << 100 << 5;
    QTest::newRow("type 6, the high tone") << QByteArray("[Sound]\nType=6\n") << 100 << 6;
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
    const QUrl sources[] = { bellUrl, chimeUrl, pingUrl, QUrl(),
        QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/tone500.wav")),
        QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/tone1000.wav")),
        QUrl(QStringLiteral("qrc:/qt/qml/ovrin/lumetra/sounds/tone2000.wav")) };
    QCOMPARE(settled(manager)->source(), sources[type]);
    // Each packaged sound is in the resources.
    QVERIFY(QFile::exists(QLatin1Char(':') + sources[type].path()));
}

void TestSettingsManager::setVolumeWritesAndSignalsOnce()
{
    SettingsManager manager(iniPath(), nullptr);
    QSignalSpy spy(&manager, &SettingsManager::volumeChanged);

    // 100 is the default without a file, so this call changes nothing.
    manager.setVolume(100);
    QCOMPARE(spy.count(), 0);
    QVERIFY2(!QFile::exists(iniPath()), "an unchanged volume must not be written");

    manager.setVolume(42);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager.volume(), 42);
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("Sound/Volume").toInt(), 42);
    // QSettings objects on one file share their unwritten values within a process, so the
    // comparison above could pass before anything is saved. The raw bytes prove that the value is
    // on disk.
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
    QCOMPARE(settled(manager)->source(), chimeUrl);
    QVERIFY(readIni().contains("Type=1"));

    // The same packaged sound again does nothing, not even a write.
    QFile::remove(iniPath());
    // The file was removed just before, so a write of any kind would bring it back and show.
    manager.setSoundType(1);
    QCOMPARE(spy.count(), 1);
    QVERIFY(!QFile::exists(iniPath()));

    // Custom again always re-runs, so a newly saved file becomes the source.
    manager.saveWavFile(QStringLiteral("file:///tmp/first.wav"));
    manager.setSoundType(3);
    QCOMPARE(spy.count(), 2);
    // Neither sound file has to exist: the source is the address handed to the player, whether or
    // not it can load it.
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile("/tmp/first.wav"));
    manager.saveWavFile(QStringLiteral("file:///tmp/second.wav"));
    // Saving a file does not switch the sound; first.wav stays the source until the type is set
    // again.
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile("/tmp/first.wav"));
    QFile::remove(iniPath());
    manager.setSoundType(3);
    // The signal comes although the type was 3 already, and Type=3 is written again into the file
    // that was removed above.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile("/tmp/second.wav"));
    QVERIFY(readIni().contains("Type=3"));

    // Out of range: stored, and the player keeps its source.
    manager.setSoundType(7);
    // The setter keeps a number that names no sound, unlike loading, where a stored 4 or 99 reads
    // as 0.
    QCOMPARE(manager.soundType(), 7);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile("/tmp/second.wav"));
}

void TestSettingsManager::customTypeWithoutFileKeepsPreviousSound()
{
    writeIni("[Sound]\nType=2\n");
    SettingsManager manager(iniPath(), nullptr);
    manager.setSoundType(3);
    QCOMPARE(manager.soundType(), 3);
    // Type and source part here: the manager reports 3 while the player keeps the ping it had, as
    // there is no file to replace it with.
    QCOMPARE(settled(manager)->source(), pingUrl);
}

void TestSettingsManager::saveWavFileRules()
{
    SettingsManager manager(iniPath(), nullptr);
    QSignalSpy spy(&manager, &SettingsManager::soundTypeChanged);

    // Without a settings file the stored text is empty, so saving an empty text is no change.
    manager.saveWavFile(QString());
    QVERIFY2(!QFile::exists(iniPath()), "the stored text again must not be written");

    manager.saveWavFile(QStringLiteral("file:///tmp/A.wav"));
    QCOMPARE(manager.loadWavFile(), QStringLiteral("file:///tmp/A.wav"));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("Sound/WavFile").toString(),
        QStringLiteral("file:///tmp/A.wav"));
    // The type is still 0, so the new file neither becomes the source nor raises soundTypeChanged.
    QCOMPARE(settled(manager)->source(), bellUrl);
    QCOMPARE(spy.count(), 0);

    // The comparison is case-sensitive.
    manager.saveWavFile(QStringLiteral("file:///tmp/a.wav"));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value("Sound/WavFile").toString(),
        QStringLiteral("file:///tmp/a.wav"));
}

void TestSettingsManager::fourSlashUrlNamesTheSameFile()
{
    // Taken literally, this URL has the path //tmp/sounds/my.wav, which would not equal the
    // expected source; the extra slash has to go.
    writeIni("[Sound]\nType=3\nWavFile=file:////tmp/sounds/my.wav\n");
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile("/tmp/sounds/my.wav"));
}

void TestSettingsManager::otherGroupsAreKept()
{
    // The first two groups stand for settings that others keep in the same file. The three setters
    // below write to the Sound group and must leave the rest as it was.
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
    // layout: the program directory's file ("file" with Volume=40, or none), "ro-file" (mode
    // 444), "ro-dir" (mode 555), "no-dir" (the directory cannot exist), "user-file" (a per-user
    // file with Volume=70 exists), "no-user-dir" (no per-user file can be made).
    QTest::addColumn<QStringList>("layout");
    // besideExecutable tells which of the two paths is chosen. The volume tells whose values are
    // read: 40 from the program directory's file, 70 from the per-user file, 100 from neither.
    QTest::addColumn<bool>("besideExecutable");
    QTest::addColumn<int>("volume");
    QTest::newRow("writable program directory") << QStringList() << true << 100;
    QTest::newRow("existing writable file") << QStringList { "file" } << true << 40;
    QTest::newRow("program directory cannot exist") << QStringList { "no-dir" } << false << 100;
    QTest::newRow("read-only program directory") << QStringList { "ro-dir" } << false << 100;
    // The per-user path is chosen, yet the volume is 40 and not 100: a new per-user file starts
    // with the values of the file it stands in for.
    QTest::newRow("read-only file: its values carry over")
        << QStringList { "file", "ro-file" } << false << 40;
    // The file itself could be written, but QSettings by default saves by putting a new file in
    // its place, which needs a writable directory.
    QTest::newRow("writable file in a read-only directory: its values carry over")
        << QStringList { "file", "ro-dir" } << false << 40;
    QTest::newRow("read-only file, per-user file exists: used as it is")
        << QStringList { "file", "ro-file", "user-file" } << false << 70;
    // The last resort: with no other place to go, the read-only file is chosen so that its values
    // at least count, though changes cannot be kept.
    QTest::newRow("read-only file, no per-user place: still read")
        << QStringList { "file", "ro-file", "no-user-dir" } << true << 40;
}

void TestSettingsManager::iniFileLocation()
{
    QFETCH(QStringList, layout);
    QFETCH(bool, besideExecutable);
    QFETCH(int, volume);

    const bool permissions = layout.contains("ro-file") || layout.contains("ro-dir");
    if (permissions && geteuid() == 0)
        QSKIP("permissions do not bind root; the run as another user covers this");

    QString appDir = m_dir->filePath("bin");
    QDir().mkpath(appDir);
    const QByteArray programIni = "[Sound]\nVolume=40\n\n[MainWindow]\ntimerMinutes=15\n";
    if (layout.contains("file")) {
        QFile file(appDir + "/Selvane.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(programIni);
    }
    // A regular file stands where the parent directory would be, so bin cannot be made below it,
    // not even by root. The same trick blocks the per-user directory further down.
    if (layout.contains("no-dir")) {
        QFile blocker(m_dir->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        appDir = blocker.fileName() + "/bin";
    }
    // Not created here unless the row has a user file, so the other rows begin with no per-user
    // directory at all.
    QString userDir = m_dir->filePath("config/Tavrel/Tavrel");
    if (layout.contains("user-file")) {
        QDir().mkpath(userDir);
        QFile file(userDir + "/Selvane.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Sound]\nVolume=70\n");
    }
    if (layout.contains("no-user-dir")) {
        QFile blocker(m_dir->filePath("config-blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        userDir = blocker.fileName() + "/Tavrel";
    }
    // Permissions are taken away last, once the files exist, since a read-only directory would
    // accept no new ones.
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (layout.contains("ro-file"))
        QVERIFY(QFile::setPermissions(appDir + "/Selvane.ini", readOnly));
    // The owner's execute bit stays, because without it the file inside could not be reached even
    // for reading.
    if (layout.contains("ro-dir"))
        QVERIFY(QFile::setPermissions(appDir, readOnly | QFile::ExeOwner));

    const QString chosen = SettingsManager::chooseIniFilePath(appDir, userDir);
    // The question can be asked of a file that does not exist yet: the row with an empty program
    // directory expects true.
    QCOMPARE(SettingsManager::canReplaceSettingsFile(appDir + "/Selvane.ini"),
        !permissions && !layout.contains("no-dir"));
    QCOMPARE(chosen, besideExecutable ? appDir + "/Selvane.ini" : userDir + "/Selvane.ini");
    QCOMPARE(SettingsManager(chosen, nullptr).volume(), volume);
    if (!besideExecutable) {
        // The per-user file takes changes and keeps the other groups it started with.
        SettingsManager manager(chosen, nullptr);
        manager.setVolume(55);
        QCOMPARE(SettingsManager(chosen, nullptr).volume(), 55);
        // Timer minutes of 15 can only have come from the program directory's file. A per-user
        // file that was there before is used as it is and has no such entry, hence the exception.
        if (layout.contains("file") && !layout.contains("user-file"))
            QCOMPARE(QSettings(chosen, QSettings::IniFormat).value("MainWindow/timerMinutes"), 15);
    }
    if (layout.contains("file")) {
        QFile file(appDir + "/Selvane.ini");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Taking the values over must leave the program directory's file the same to the byte.
        if (!besideExecutable || permissions)
            QCOMPARE(file.readAll(), programIni);
    }
    // Nothing of the probe is left behind.
    QCOMPARE(QDir(appDir).entryList(QDir::Files | QDir::Hidden),
        layout.contains("file") ? QStringList { "Selvane.ini" } : QStringList());
    // Gives write permission back so that the temporary directory can be deleted with its
    // contents.
    QFile::setPermissions(
        m_dir->filePath("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSettingsManager::playSoundRestartsFromTheBeginning()
{
    SettingsManager manager(iniPath(), nullptr);
    const SoundStatus *player = manager.playback();
    manager.playSound();
    // Playing past 600 ms first makes the next wait meaningful: a position under 400 afterwards
    // must come from a restart, not from the first start still getting going.
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 600, 5000);
    QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    manager.playSound();
    QTRY_VERIFY_WITH_TIMEOUT(
        player->playbackState() == QMediaPlayer::PlayingState && player->position() < 400, 2000);
    // plays() counts starts, so restarting a sound that is playing counts as a second one.
    QCOMPARE(player->plays(), 2);
    manager.stopSound();
    QCOMPARE(settled(manager)->playbackState(), QMediaPlayer::StoppedState);
}

void TestSettingsManager::wavFileTextNamesAFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain path with # and spaces") << "/home/me/bell #2.wav"
                                                  << "/home/me/bell #2.wav";
    QTest::newRow("plain path with %") << "/home/me/pct%41.wav"
                                       << "/home/me/pct%41.wav";
    QTest::newRow("plain path with ? and ;") << "/tmp/a?b;c.wav"
                                             << "/tmp/a?b;c.wav";
    QTest::newRow("file URL as the dialog writes it") << "file:///home/me/bell %232.wav"
                                                      << "/home/me/bell #2.wav";
    QTest::newRow("fully encoded file URL") << "file:///home/me/bell%20%232.wav"
                                            << "/home/me/bell #2.wav";
    QTest::newRow("file URL with an encoded %") << "file:///home/me/pct%2541.wav"
                                                << "/home/me/pct%41.wav";
    QTest::newRow("four slashes") << "file:////home/me/my.wav"
                                  << "/home/me/my.wav";
    QTest::newRow("upper-case scheme") << "FILE:///home/me/my.wav"
                                       << "/home/me/my.wav";
    QTest::newRow("this computer named") << "file://localhost/home/me/my.wav"
                                         << "/home/me/my.wav";
    QTest::newRow("this computer named in capitals") << "file://LocalHost/home/me/my.wav"
                                                     << "/home/me/my.wav";
#ifdef Q_OS_WIN
    QTest::newRow("Windows path") << "C:/sounds/my.wav"
                                  << "C:/sounds/my.wav";
    QTest::newRow("Windows file URL") << "file:///C:/sounds/my.wav"
                                      << "C:/sounds/my.wav";
#endif
}

void TestSettingsManager::wavFileTextNamesAFile()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    // The conversion is checked by itself first, then by way of a stored setting and the player.
    QCOMPARE(SettingsManager::wavFileUrl(text), QUrl::fromLocalFile(path));
    // Written through QSettings, unlike the plain text of writeIni, since a character such as ;
    // needs the quoting of the ini format. Each temporary object saves when it is destroyed at the
    // end of its statement, before the manager reads the file.
    QSettings(iniPath(), QSettings::IniFormat).setValue("Sound/WavFile", text);
    QSettings(iniPath(), QSettings::IniFormat).setValue("Sound/Type", 3);
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(manager.loadWavFile(), text);
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile(path));
}

void TestSettingsManager::onlyRegularFilesAreOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opened");
    QTest::newRow("regular file") << "regular" << true;
    QTest::newRow("link to a regular file") << "link-regular" << true;
    // A missing file counts as opened: its address goes to the player, which can find nothing
    // there to wait for.
    QTest::newRow("missing file") << "missing" << true;
    QTest::newRow("named pipe") << "fifo" << false;
    // Links are followed, so what counts is the kind of the target, not that of the link.
    QTest::newRow("link to a named pipe") << "link-fifo" << false;
    QTest::newRow("directory") << "dir" << false;
    QTest::newRow("device") << "device" << false;
    QTest::newRow("socket") << "socket" << false;
}

void TestSettingsManager::onlyRegularFilesAreOpened()
{
    QFETCH(QString, kind);
    QFETCH(bool, opened);

    const QString regular = m_dir->filePath("bell.wav");
    QVERIFY(QFile::copy(":/qt/qml/ovrin/lumetra/sounds/bell.wav", regular));
    const QString fifo = m_dir->filePath("pipe.wav");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Declared outside the branches because the server removes its socket when it is destroyed;
    // the socket has to last for the whole test.
    QLocalServer server;
    QString path;
    if (kind == "regular")
        path = regular;
    else if (kind == "link-regular" || kind == "link-fifo") {
        path = m_dir->filePath("link.wav");
        QVERIFY(QFile::link(kind == "link-fifo" ? fifo : regular, path));
    } else if (kind == "missing")
        path = m_dir->filePath("missing.wav");
    else if (kind == "fifo")
        path = fifo;
    else if (kind == "dir") {
        path = m_dir->filePath("sounds.wav");
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "device")
        path = "/dev/zero";
    else if (kind == "socket") {
        path = m_dir->filePath("socket.wav");
        server.setSocketOptions(QLocalServer::UserAccessOption);
        // The name is an absolute path, so the socket appears at exactly that place.
        QVERIFY(server.listen(path));
    }

    // Loaded at start and chosen again: a pipe would block the thread in open().
    writeIni("[Sound]\nType=3\nWavFile=" + QUrl::fromLocalFile(path).toEncoded() + "\n");
    SettingsManager manager(iniPath(), nullptr);
    // A refused file leaves the source empty. The same is asked after each of three ways to the
    // player: loading at start, choosing the type again and playing.
    QCOMPARE(settled(manager)->source(), opened ? QUrl::fromLocalFile(path) : QUrl());
    manager.setSoundType(3);
    QCOMPARE(settled(manager)->source(), opened ? QUrl::fromLocalFile(path) : QUrl());
    manager.playSound();
    QCOMPARE(settled(manager)->source(), opened ? QUrl::fromLocalFile(path) : QUrl());
    // Covers both the file and the link to it. The missing file matches neither branch, so its
    // playback state is left unchecked.
    if (kind.endsWith("regular"))
        QTRY_COMPARE_WITH_TIMEOUT(
            manager.playback()->playbackState(), QMediaPlayer::PlayingState, 10000);
    else if (!opened)
        QCOMPARE(manager.playback()->playbackState(), QMediaPlayer::StoppedState);
    manager.stopSound();
}

void TestSettingsManager::fileReplacedByPipeIsNotOpened()
{
    const QString path = m_dir->filePath("my sound #1.wav");
    QVERIFY(QFile::copy(":/qt/qml/ovrin/lumetra/sounds/chime.wav", path));
    // Stored as a plain path, so the # in the name is not taken for a fragment.
    writeIni("[Sound]\nType=3\nWavFile=" + path.toUtf8() + "\n");
    SettingsManager manager(iniPath(), nullptr);
    // The first play shows that the file works, so the empty source later is due to the swap
    // alone.
    manager.playSound();
    QTRY_COMPARE_WITH_TIMEOUT(
        manager.playback()->playbackState(), QMediaPlayer::PlayingState, 10000);
    manager.stopSound();

    // Replaced while the clock runs: the next play must not open it, and must not hang.
    QVERIFY(QFile::remove(path));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // No setter runs after the swap, so the kind of the file has to be looked at again by the play
    // itself.
    manager.playSound();
    QCOMPARE(settled(manager)->source(), QUrl());
    QCOMPARE(manager.playback()->playbackState(), QMediaPlayer::StoppedState);

    // A regular file again plays again.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(":/qt/qml/ovrin/lumetra/sounds/chime.wav", path));
    manager.playSound();
    // The source comes back without the type being chosen again, as the earlier refusal does not
    // stick.
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(
        manager.playback()->playbackState(), QMediaPlayer::PlayingState, 10000);
    manager.stopSound();
}

void TestSettingsManager::onlyLocalSoundFilesPlay_data()
{
    // %1 is a loopback port where this test listens (TCP) or would bind (UDP).
    QTest::addColumn<QString>("text");
    QTest::newRow("http") << "http://127.0.0.1:%1/tone.wav";
    QTest::newRow("https") << "https://127.0.0.1:%1/tone.wav";
    QTest::newRow("rtsp") << "rtsp://127.0.0.1:%1/tone";
    QTest::newRow("udp") << "udp://127.0.0.1:%1";
    QTest::newRow("smb") << "smb://127.0.0.1:%1/share/tone.wav";
#ifndef Q_OS_WIN
    QTest::newRow("file on another computer") << "file://127.0.0.1:%1/tmp/tone.wav";
#endif
}

// A custom sound that is not a file on this computer never reaches the media framework: nothing
// is fetched, connected to or listened on; the player stays silent and the user is told why.
void TestSettingsManager::onlyLocalSoundFilesPlay()
{
    QFETCH(QString, text);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString source = text.arg(server.serverPort());
    QSettings(iniPath(), QSettings::IniFormat).setValue("Sound/WavFile", source);
    QSettings(iniPath(), QSettings::IniFormat).setValue("Sound/Type", 3);
    SettingsManager manager(iniPath(), nullptr);
    QVERIFY2(manager.soundFileProblem().contains(source), qPrintable(manager.soundFileProblem()));
    manager.playSound();
    QCOMPARE(settled(manager)->source(), QUrl());
    // A player given the address would have connected within milliseconds; give it a second.
    QTest::qWait(1000);
    QCOMPARE(settled(manager)->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY2(!server.hasPendingConnections(), "the player connected to the address");
    QUdpSocket udp;
    QVERIFY2(udp.bind(QHostAddress::LocalHost, server.serverPort()),
        "something in the clock listens on the sound's port");

    // A packaged sound plays again, and the problem is gone.
    QSignalSpy problemChanged(&manager, &SettingsManager::soundFileProblemChanged);
    manager.setSoundType(int(SettingsManager::SoundType::Chime));
    QCOMPARE(problemChanged.count(), 1);
    QCOMPARE(manager.soundFileProblem(), QString());
    manager.playSound();
    QTRY_COMPARE_WITH_TIMEOUT(
        manager.playback()->playbackState(), QMediaPlayer::PlayingState, 10000);
    manager.stopSound();
}

// A settings file the clock does not read (far larger than any it writes) is said to the user,
// with what the clock does instead.
void TestSettingsManager::unreadSettingsAreSaid()
{
    const QString appDir = m_dir->filePath("bin");
    QVERIFY(QDir().mkpath(appDir));
    const QString beside = appDir + "/Selvane.ini";
    const QString perUser = m_dir->filePath("config/Selvane.ini");
    QCOMPARE(SettingsManager::unreadFileNote(appDir, perUser), QString());
    {
        QFile file(beside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Sound]\nVolume=30\n");
        file.write(QByteArray(2 * 1024 * 1024, '#'));
    }
    QCOMPARE(SettingsManager::chooseIniFilePath(appDir, m_dir->filePath("config")), perUser);
    const QString note = SettingsManager::unreadFileNote(appDir, perUser);
    QVERIFY2(note.contains(QDir::toNativeSeparators(beside))
            && note.contains(QDir::toNativeSeparators(perUser)),
        qPrintable(note));

    // Given the large file itself, the clock reads nothing and starts with its defaults.
    SettingsManager manager(beside, nullptr);
    QCOMPARE(manager.volume(), 100);
    QVERIFY2(manager.readProblem().contains(QDir::toNativeSeparators(beside))
            && manager.readProblem().contains("default"),
        qPrintable(manager.readProblem()));
    QCOMPARE(SettingsManager(iniPath(), nullptr).readProblem(), QString());
}

void TestSettingsManager::outputLatencyIsMeasuredSilently()
{
    SettingsManager manager(iniPath(), nullptr);
    const SoundStatus *player = manager.playback();
    QList<bool> mutes;
    connect(player, &SoundStatus::changed, this, [&]() {
        if (mutes.isEmpty() || mutes.last() != player->isMuted())
            mutes.append(player->isMuted());
    });
    QCOMPARE(manager.outputLatency(), 0);
    manager.measureOutputLatency();
    // The measurement is over once the player is unmuted again; its figure may stay 0 (see
    // measuredLatencyIsPlausible), so its change signal is not what is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(mutes, QList<bool>({ false, true, false }), 20000);
    qInfo("output latency %d ms", manager.outputLatency());
    QVERIFY(measuredLatencyIsPlausible(manager.outputLatency()));
    QCOMPARE(settled(manager)->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(!player->isMuted());
    QCOMPARE(player->source(), bellUrl);
    QVERIFY(player->plays() >= 5);

    // Another sound is measured anew once chosen; the figure never grows on the same output.
    const int first = manager.outputLatency();
    mutes.clear();
    manager.setSoundType(int(SettingsManager::SoundType::Ping));
    QTRY_COMPARE_WITH_TIMEOUT(mutes, QList<bool>({ false, true, false }), 20000);
    QCOMPARE(settled(manager)->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(manager.outputLatency() <= first);
    QCOMPARE(player->source(), pingUrl);
    QVERIFY(measuredLatencyIsPlausible(manager.outputLatency()));
}

void TestSettingsManager::soundDuringMeasurementIsHeard_data()
{
    QTest::addColumn<QString>("order");
    QTest::newRow("measured, then played") << "measure";
    QTest::newRow("measured, stopped, then played") << "measure, stop";
    // The player may still be loading the sound when the measurement is due (Qt 6.8's FFmpeg
    // player holds the play until then).
    QTest::newRow("played, then measured") << "play first";
}

// A sound asked for while the latency is being measured, or just before, plays unmuted; the
// measurement waits until that sound is over and then completes.
void TestSettingsManager::soundDuringMeasurementIsHeard()
{
    QFETCH(QString, order);
    SettingsManager manager(iniPath(), nullptr);
    const SoundStatus *player = manager.playback();
    if (order == "play first") {
        manager.playSound();
        settled(manager);
        manager.measureOutputLatency();
        QVERIFY(!settled(manager)->isMuted());
    } else {
        manager.measureOutputLatency();
        QVERIFY(settled(manager)->isMuted());
        if (order == "measure, stop") {
            manager.stopSound();
            QVERIFY(!settled(manager)->isMuted());
            QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
        }
        manager.playSound();
    }
    QVERIFY(!settled(manager)->isMuted());
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 300, 5000);
    // What the player reports of this start, until it ends; the measurement may start its own
    // (muted) plays at once after it, which count as further starts.
    const int thisStart = player->plays();
    // (Qt 6.8's player reports itself stopped a moment before it reports the end of the sound.)
    bool mutedMeanwhile = false;
    bool ended = false;
    connect(player, &SoundStatus::changed, this, [&]() {
        if (ended || player->plays() != thisStart)
            return;
        mutedMeanwhile |= player->isMuted();
        ended = player->mediaStatus() == QMediaPlayer::EndOfMedia;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ended || player->plays() != thisStart, 10000);
    QVERIFY2(ended, "another start came before the sound had played to its end");
    QVERIFY(!mutedMeanwhile);
    // The measurement, broken off by the sound, then completes: its muted plays come and go, and
    // the player ends unmuted. Were five of its plays over before the sound was asked for (this
    // thread held up meanwhile by a busy machine), it had ended already; that a request during a
    // run is not kept waiting for the measurement is shown deterministically below.
    const int measuredBefore = thisStart - 1;
    if (order == "play first" || measuredBefore < 5)
        QTRY_VERIFY_WITH_TIMEOUT(player->plays() >= thisStart + 5, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player->isMuted(), 20000);
    QVERIFY(measuredLatencyIsPlausible(manager.outputLatency()));
}

void TestSettingsManager::requestDuringAMeasurementRunComesFirst_data()
{
    QTest::addColumn<bool>("play");
    QTest::newRow("a play") << true;
    QTest::newRow("a stop") << false;
}

// A play or a stop asked while a muted run of the measurement has not yet been seen to start is
// carried out as soon as that run is over, not after the measurement's last run; the measurement
// is then taken up again and completes. The player lives on this thread here, so the request is
// made at a known point: as soon as the first run is reported.
void TestSettingsManager::requestDuringAMeasurementRunComesFirst()
{
    QFETCH(bool, play);
    quint64 asked = 0;
    int playsWhenAsked = -1;
    int playsWhenDone = -1;
    SoundPlayer::Status last;
    // Made after what it reports to, so that it is gone first: it reports as it shuts down.
    SoundPlayer sound;
    sound.setSource(bellUrl);
    connect(&sound, &SoundPlayer::statusChanged, this, [&](const SoundPlayer::Status &status) {
        last = status;
        if (asked == 0 && status.muted && status.plays >= 1) {
            playsWhenAsked = status.plays;
            asked = play ? sound.play(SoundPlayer::Clock::now()) : sound.stop();
        } else if (asked != 0 && playsWhenDone < 0 && status.served >= asked) {
            playsWhenDone = status.plays;
        }
    });
    sound.measureLatency();
    QTRY_VERIFY_WITH_TIMEOUT(playsWhenDone >= 0, 10000);
    // At most the run under way, and one that began before the request was looked at, come first;
    // a play adds its own start.
    const int allowed = playsWhenAsked + 1 + (play ? 1 : 0);
    QVERIFY2(playsWhenDone <= allowed,
        qPrintable(QStringLiteral("carried out after %1 starts, asked after %2")
                       .arg(playsWhenDone)
                       .arg(playsWhenAsked)));
    QVERIFY(!last.muted);
    QTRY_VERIFY_WITH_TIMEOUT(last.plays >= playsWhenDone + 5, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !last.muted && last.playbackState == QMediaPlayer::StoppedState, 20000);
}

void TestSettingsManager::requestsInABurstCollapse_data()
{
    QTest::addColumn<bool>("stopLast");
    QTest::newRow("plays") << false;
    QTest::newRow("plays, then a stop") << true;
}

// A burst of requests, as from a button clicked again and again, returns at once and costs the
// player one start, not one each: the requests that reach the player while it is busy (here its
// thread is held, as a slow load or a busy machine holds it) are merged, and the last one wins.
void TestSettingsManager::requestsInABurstCollapse()
{
    QFETCH(bool, stopLast);
    SettingsManager manager(iniPath(), nullptr);
    const SoundStatus *player = settled(manager);
    // Loading the sound counts as no start, so the numbers compared below are those of the burst
    // alone.
    QCOMPARE(player->plays(), 0);

    const auto release = holdThread(manager.soundThread());
    // This loop makes 200 plays and 67 stops, at i = 0, 3 and so on up to 198. The play after the
    // loop is the 201st, and the type is changed just before it.
    for (int i = 0; i < 200; ++i) {
        manager.playSound();
        if (i % 3 == 0)
            manager.stopSound();
    }
    manager.setSoundType(int(SettingsManager::SoundType::Chime));
    manager.playSound();
    if (stopLast)
        manager.stopSound();
    release();

    // The type set in the middle of the burst has to survive the merging, although it was followed
    // by further requests.
    QVERIFY(settled(manager)->source() == chimeUrl);
    qInfo("%d starts for 201 plays", player->plays());
    QVERIFY2(player->plays() <= 1, "requests were carried out one by one");
    if (stopLast) {
        // With the stop last, the merged outcome is silence, and not even one start takes place.
        QCOMPARE(player->plays(), 0);
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
    } else {
        QCOMPARE(player->plays(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0, 30000);
    }
}

// What is asked while the player loads a sound (a second click just after the first) is carried
// out once the load is done: the last sound asked for plays, every time.
void TestSettingsManager::requestsDuringALoadAreCarriedOut()
{
    SettingsManager manager(iniPath(), nullptr);
    const SoundStatus *player = settled(manager);
    for (int round = 0; round < 10; ++round) {
        // Even rounds change from bell to chime between the two plays, odd rounds ask for the bell
        // twice.
        const bool chime = round % 2 == 0;
        manager.setSoundType(int(SettingsManager::SoundType::Bell));
        QVERIFY(settled(manager)->source() == bellUrl);
        // Waits out the load of the bell, so that the round begins with an idle player.
        QTRY_VERIFY_WITH_TIMEOUT(player->mediaStatus() != QMediaPlayer::LoadingMedia, 10000);
        // The idle player starts the first sound and, before it has loaded, is asked for the
        // second.
        manager.playSound();
        // The first play is already on its way when the hold begins; what follows has to wait
        // until release.
        const auto release = holdThread(manager.soundThread());
        if (chime)
            manager.setSoundType(int(SettingsManager::SoundType::Chime));
        manager.playSound();
        release();
        QVERIFY(settled(manager)->source() == (chime ? chimeUrl : bellUrl));
        // Both plays of a round count as starts: 2 after round 0, 4 after round 1. A lower figure
        // would mean that a request made during the load was lost.
        QCOMPARE(player->plays(), 2 * round + 2);
        QTRY_VERIFY2_WITH_TIMEOUT(player->position() > 0,
            qPrintable(QStringLiteral(
                "round %1: the second sound did not play (media status %2, error %3)")
                           .arg(round)
                           .arg(int(player->mediaStatus()))
                           .arg(int(player->error()))),
            10000);
        QVERIFY(player->mediaStatus() != QMediaPlayer::InvalidMedia);
        manager.stopSound();
        QCOMPARE(settled(manager)->playbackState(), QMediaPlayer::StoppedState);
    }
}

// A "sound" far larger than any alert sound is not given to the player; it is logged once.
void TestSettingsManager::oversizedSoundFileIsRefused()
{
    const QString big = m_dir->filePath("big.wav");
    const QString small = m_dir->filePath("small.wav");
    QVERIFY(QFile::copy(":/qt/qml/ovrin/lumetra/sounds/ping.wav", small));
    QVERIFY(QFile::copy(":/qt/qml/ovrin/lumetra/sounds/ping.wav", big));
    QFile file(big);
    // One byte over the limit; the content at the front is still a good ping, so the size is the
    // one reason to refuse it.
    QVERIFY(file.resize(SoundPlayer::maxSoundFileBytes + 1));
    writeIni("[Sound]\nType=3\nWavFile=" + QUrl::fromLocalFile(big).toEncoded() + "\n");
    // Has to come before the manager that causes the message. It takes in one matching warning and
    // fails the test if none appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("big\\.wav.*not played"));
    SettingsManager manager(iniPath(), nullptr);
    QCOMPARE(settled(manager)->source(), QUrl());
    manager.playSound();
    manager.playSound();
    QCOMPARE(settled(manager)->source(), QUrl());
    QCOMPARE(manager.playback()->plays(), 0);
    QCOMPARE(manager.playback()->playbackState(), QMediaPlayer::StoppedState);

    // One of the largest allowed still plays.
    QVERIFY(file.resize(SoundPlayer::maxSoundFileBytes));
    manager.playSound();
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile(big));
    QCOMPARE(manager.playback()->plays(), 1);
    manager.saveWavFile(small);
    manager.setSoundType(3);
    manager.playSound();
    // Qt 6.8's FFmpeg player takes its time over 50 MB that are mostly not sound, and loads the
    // next source only once it is done with them.
    QCOMPARE(settled(manager, 60000)->source(), QUrl::fromLocalFile(small));
    QTRY_COMPARE_WITH_TIMEOUT(
        manager.playback()->playbackState(), QMediaPlayer::PlayingState, 10000);
}

// The WAV files the audio output plays itself (on Windows), and what it leaves to the player.
void TestSettingsManager::wavSoundTakesPcmWavOnly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("taken");
    QFile bell(QStringLiteral(":/qt/qml/ovrin/lumetra/sounds/bell.wav"));
    QVERIFY(bell.open(QIODevice::ReadOnly));
    const QByteArray wav = bell.readAll();
    // Gives a copy of the bell with some bytes overwritten at an offset; the length stays the
    // same, so a row differs from a good file in one field.
    const auto changed = [&wav](int offset, const QByteArray &bytes) {
        QByteArray result = wav;
        result.replace(offset, bytes.size(), bytes);
        return result;
    };
    // A chunk of 5 bytes (padded to 6) between the header and the format chunk.
    QByteArray listFirst = wav;
    // The length is given because the text holds zero bytes: 4 for the name, 4 for the size, 5 of
    // content and 1 of padding make 14. A reader that skips just the 5 bytes would miss the format
    // chunk by one.
    listFirst.insert(12, QByteArray("LIST\x05\0\0\0abcde\0", 14));
    QTest::newRow("packaged bell") << wav << true;
    QTest::newRow("another chunk before the format") << listFirst << true;
    // With the format chunk at byte 12, its format tag lies at 20, its channel count at 22 and its
    // bits per sample at 34. The values are little-endian, so the bytes 18 and 00 in hex mean 24.
    QTest::newRow("IEEE float samples") << changed(20, QByteArray("\x03\0", 2)) << false;
    QTest::newRow("24-bit samples") << changed(34, QByteArray("\x18\0", 2)) << false;
    QTest::newRow("no channels") << changed(22, QByteArray("\0\0", 2)) << false;
    QTest::newRow("header only") << wav.left(20) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("this is not a sound\n") << false;
    QTest::newRow("RIFF but not WAVE") << changed(8, "AVI ") << false;
    // The first 36 bytes are the 12-byte header and the complete format chunk of 8 + 16, so the
    // format is valid and just the samples are absent.
    QTest::newRow("no data chunk") << wav.left(36) << false;
    // The size in the data chunk still promises the full sound. A file that breaks off early is
    // taken nevertheless.
    QTest::newRow("data chunk larger than the file") << wav.left(4096) << true;
}

void TestSettingsManager::wavSoundTakesPcmWavOnly()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, taken);
    const QString path = m_dir->filePath(QStringLiteral("sound.wav"));
    {
        // The inner block closes the file, so all the content is on disk before WavSound reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QUrl url = QUrl::fromLocalFile(path);
    QCOMPARE(WavSound::isPcmWav(url), taken);
    WavSound sound;
    QCOMPARE(sound.setSource(url), taken);
    QCOMPARE(sound.hasSource(), taken);
    // A source it does not take drops the one it had.
    QVERIFY(sound.setSource(bellUrl));
    QCOMPARE(sound.setSource(url), taken);
    QCOMPARE(sound.hasSource(), taken);
    // An address that is neither a local file nor a packaged resource is not taken.
    QVERIFY(!WavSound::isPcmWav(QUrl(QStringLiteral("https://example.invalid/bell.wav"))));
}

namespace {

QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

} // namespace

// The samples as the output mixes them: sample format, channels and rate.
void TestSettingsManager::wavSoundConverts_data()
{
    QTest::addColumn<QByteArray>("samples");
    QTest::addColumn<QAudioFormat>("from");
    QTest::addColumn<QAudioFormat>("to");
    QTest::addColumn<QByteArray>("converted");
    // Both helpers lay the numbers out as raw bytes in the machine's own byte order, the form in
    // which audio samples are passed around.
    const auto int16 = [](std::initializer_list<qint16> values) {
        QByteArray bytes;
        for (const qint16 value : values)
            bytes.append(reinterpret_cast<const char *>(&value), sizeof(value));
        return bytes;
    };
    const auto floats = [](std::initializer_list<float> values) {
        QByteArray bytes;
        for (const float value : values)
            bytes.append(reinterpret_cast<const char *>(&value), sizeof(value));
        return bytes;
    };
    QTest::newRow("the same format: as it is")
        << int16({ 1, 2, 3, 4 }) << audioFormat(44100, 2, QAudioFormat::Int16)
        << audioFormat(44100, 2, QAudioFormat::Int16) << int16({ 1, 2, 3, 4 });
    // 16-bit samples are divided by 32768, so 16384 gives 0.5 and -32768 gives -1.0. The single
    // channel is repeated in both output channels.
    QTest::newRow("mono 16-bit to stereo float")
        << int16({ 16384, -32768 }) << audioFormat(44100, 1, QAudioFormat::Int16)
        << audioFormat(44100, 2, QAudioFormat::Float) << floats({ 0.5f, 0.5f, -1.0f, -1.0f });
    // Of each pair the second value is dropped; averaging the two would give 0.25 in place of 0.5.
    QTest::newRow("stereo to mono keeps the first channel")
        << int16({ 16384, 0, -16384, 0 }) << audioFormat(8000, 2, QAudioFormat::Int16)
        << audioFormat(8000, 1, QAudioFormat::Float) << floats({ 0.5f, -0.5f });
    // The new samples lie halfway between their neighbours, such as 0.25 between 0 and 0.5. The
    // last one has no successor, so -0.5 is repeated to fill the eighth place.
    QTest::newRow("twice the rate: every other sample between two")
        << int16({ 0, 16384, 0, -16384 }) << audioFormat(8000, 1, QAudioFormat::Int16)
        << audioFormat(16000, 1, QAudioFormat::Float)
        << floats({ 0.0f, 0.25f, 0.5f, 0.25f, 0.0f, -0.25f, -0.5f, -0.5f });
    // In this direction the factor is 32767: 0.5 gives 16383.5, rounded to 16384. Values beyond 1
    // are cut off first, so -3.0 ends at -32767 and not at -32768.
    QTest::newRow("float to 16-bit, clipped")
        << floats({ 0.5f, 2.0f, -3.0f }) << audioFormat(8000, 1, QAudioFormat::Float)
        << audioFormat(8000, 1, QAudioFormat::Int16) << int16({ 16384, 32767, -32767 });
}

void TestSettingsManager::wavSoundConverts()
{
    QFETCH(QByteArray, samples);
    QFETCH(QAudioFormat, from);
    QFETCH(QAudioFormat, to);
    QFETCH(QByteArray, converted);
    // Compared as hex text so that a mismatch prints readable bytes. The match has to be exact,
    // which works for the float rows because their values have exact binary forms.
    QCOMPARE(WavSound::convert(samples, from, to).toHex(' '), converted.toHex(' '));
}

namespace {

// The libraries of the media framework (GStreamer, FFmpeg) mapped into this process.
QStringList mediaFrameworkLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return { QStringLiteral("(no /proc/self/maps)") };
    static const QRegularExpression library(
        QStringLiteral("/(libgst[^/ ]*|libav(codec|format|util)[^/ ]*|[^/ ]*mediaplugin[^/ ]*)$"),
        QRegularExpression::MultilineOption);
    QStringList found;
    for (auto match = library.globalMatch(QString::fromUtf8(maps.readAll())); match.hasNext();) {
        const QString name = match.next().captured(1);
        if (!found.contains(name))
            found.append(name);
    }
    return found;
}

} // namespace

// A WAV sound plays through the audio output without the media framework in the process (Qt 6.4);
// a sound in another format (here a WAV of float samples, which the audio output does not take)
// still plays, through the media player. The packaged sound comes first: once loaded, the
// framework stays.
void TestSettingsManager::onlyOtherFormatsNeedTheMediaFramework()
{
    // From Qt 6.5 the audio output itself comes from Qt's media plugin (FFmpeg's), so the framework
    // is in every process that plays a sound; where the media player plays the WAVs as well (Qt 6.4
    // on Linux, see soundplayer.h), it is loaded for them. Only the path of each kind of file is
    // shown there.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    const bool frameworkFree = !wavThroughMediaPlayer;
#else
    const bool frameworkFree = false;
#endif
    if (frameworkFree)
        QCOMPARE(mediaFrameworkLibraries(), QStringList());
    {
        SettingsManager manager(iniPath(), nullptr);
        manager.playSound();
        QTRY_VERIFY_WITH_TIMEOUT(manager.playback()->position() > 0, 10000);
        QCOMPARE(manager.playback()->source(), bellUrl);
        if (frameworkFree)
            QCOMPARE(mediaFrameworkLibraries(), QStringList());
        manager.stopSound();
    }
    QFile bell(QStringLiteral(":/qt/qml/ovrin/lumetra/sounds/bell.wav"));
    QVERIFY(bell.open(QIODevice::ReadOnly));
    QByteArray floats = bell.readAll();
    floats.replace(20, 2, QByteArray("\x03\0", 2)); // format tag: IEEE float
    const QString path = m_dir->filePath(QStringLiteral("float.wav"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(floats);
    }
    QVERIFY(!WavSound::isPcmWav(QUrl::fromLocalFile(path)));
    writeIni("[Sound]\nType=3\nWavFile=" + QUrl::fromLocalFile(path).toEncoded() + "\n");
    SettingsManager manager(iniPath(), nullptr);
    manager.playSound();
    QCOMPARE(settled(manager)->source(), QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(
        manager.playback()->playbackState(), QMediaPlayer::PlayingState, 10000);
    QVERIFY(!mediaFrameworkLibraries().isEmpty());
    manager.stopSound();
}

// Runs on a QCoreApplication, so these tests need no window system.
QTEST_GUILESS_MAIN(TestSettingsManager)

#include "tst_settingsmanager.moc"
