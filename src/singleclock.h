// One clock per settings file: two would alert twice and overwrite each other's settings.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// The clock of a settings file holds a lock named after the file's path and listens on a local
// socket of the same name, both in the user's runtime directory; a later start finds the lock
// taken, asks the running clock to show its window and ends.
class SingleClock : public QObject
{
    Q_OBJECT

public:
    explicit SingleClock(const QString &iniFilePath, QObject *parent = nullptr);

    // True when this is the only clock of the file (or no lock can be made at all, in which case
    // it runs unguarded); false when another clock runs, which has been asked to show itself.
    bool claim();

signals:
    // Another start asked this clock to show its window.
    void raiseRequested();

private:
    void askRunningClockToRaise() const;

    QString m_name;
    QString m_dir;
    QLockFile m_lock;
    QLocalServer m_server;
};
