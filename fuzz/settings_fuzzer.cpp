// libFuzzer harness: the sound service built from arbitrary settings-file bytes, every key the
// windows keep read back as they read it, and a change written into the same file.
#include "settingsmanager.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// The application, the folder and the run counter are set up once and shared by every input; each
// input then gets its own file, which is written, loaded, changed and removed within one call.
QCoreApplication *application = nullptr;
QTemporaryDir *directory = nullptr;
int runs = 0;

const char *const intKeys[] = { "MainWindow/mainWindowX", "MainWindow/mainWindowY",
    "MainWindow/mainWindowWidth", "MainWindow/mainWindowHeight", "MainWindow/timerMinutes",
    "AlertWindow/alertwindowPosX", "AlertWindow/alertwindowPosY", "AlertWindow/alertwindowHighX",
    "AlertWindow/alertwindowVertY" };
const char *const boolKeys[]
    = { "MainWindow/timerActive", "MainWindow/visualActive", "MainWindow/audioActive",
          "MainWindow/use24HourClock", "MainWindow/useUtcTime", "MainWindow/autoCloseEnabled",
          "Buttons/toggleVisualactivateState", "Buttons/manualSwitchButtonState" };
const char *const colorKeys[] = { "Buttons/toggleVisualactivateColor",
    "Buttons/clockformatButtonColor", "Buttons/manualSwitchButtonColor" };

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // QCoreApplication keeps a reference to argc, so it gets the caller's own variable; a local
    // copy would be gone after the return.
    application = new QCoreApplication(*argc, *argv);
    directory = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new name each run: the settings facility caches files by name and modification time.
    const QString path = directory->filePath(QStringLiteral("Selvane-%1.ini").arg(runs++));
    {
        // The inner block closes the file, and so flushes the bytes, before anything reads them.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    {
        // This block ends before the removal below, because a QSettings object still holding
        // changes writes them when destroyed and could recreate the file.
        SettingsManager settings(path, nullptr);
        {
            const QSettings stored(path, QSettings::IniFormat);
            for (const char *key : intKeys)
                (void)stored.value(QLatin1String(key)).toInt();
            for (const char *key : boolKeys)
                (void)stored.value(QLatin1String(key)).toBool();
            for (const char *key : colorKeys)
                (void)stored.value(QLatin1String(key)).value<QColor>();
            // Also reaches keys that only the input names, which the fixed lists miss.
            for (const QString &key : stored.allKeys())
                (void)stored.value(key).toString();
        }
        // Each new value differs from the current one: volume 42 becomes 43, any other becomes 42.
        settings.setVolume(settings.volume() == 42 ? 43 : 42);
        settings.saveWavFile(settings.loadWavFile() + QStringLiteral("x"));
        settings.setSoundType(settings.soundType() == 1 ? 2 : 1);
        QSettings window(path, QSettings::IniFormat);
        window.setValue(QStringLiteral("MainWindow/timerMinutes"), 15);
        // Forces the write while the service is still alive on the same file.
        window.sync();
    }
    QFile::remove(path);
    return 0;
}
