// Settings written at once, and told when they cannot be: the settings elements' changes reach the
// file a moment after they are made, and each write is followed by a check that it could land.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QTimer;

class SettingsWriter : public QObject
{
    Q_OBJECT

public:
    // A settings file larger than this is no settings file the clock wrote: it is left alone.
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    // Watches the settings file at this path; `problem` is checked at once.
    explicit SettingsWriter(const QString &iniFilePath, QObject *parent = nullptr);

    // Writes a settings element's changes shortly after each one (within flushDelayMs) instead of
    // the half second the element itself waits, so a change survives however the run ends next.
    void watch(QObject *settingsElement);

    // Empty while the file can be saved; otherwise why it cannot, for the user.
    QString problem() const { return m_problem; }
    // Looks again at whether the file can be saved, after the writer or anyone else wrote it.
    void checkFile();

    // Why a settings file at this path cannot be saved (its folder missing, a dangling link, not a
    // file, too large, read-only, no room on the disk for a new copy), or empty when it can. Tries
    // what saving does: a new file beside it as large as the file is, then replaced.
    static QString saveProblem(const QString &iniFilePath);

    // Writes at once the changes a settings element (of Qt.labs.settings, or of QtCore from Qt 6.5)
    // still holds; an element writes a change only a moment after it is made.
    static void writeNow(QObject *settingsElement);
    static bool isSettingsElement(const QObject *object);

    static constexpr int flushDelayMs = 20;

signals:
    void problemChanged();

private slots:
    void schedule();

private:
    void flush();

    QString m_iniFilePath;
    QString m_problem;
    QTimer *m_flushTimer = nullptr;
    std::vector<QPointer<QObject>> m_pending;
};
