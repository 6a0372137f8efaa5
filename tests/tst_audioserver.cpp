// The player's own check of the sound server: a server that answers, one that refuses, and one
// that takes the connection and never answers (as a stopped server does); and where a PipeWire
// server may be found.
#include "audioserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestAudioServer : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void pipeWireMayAnswer_data();
    void pipeWireMayAnswer();
};

void TestAudioServer::answers_data()
{
    QTest::addColumn<QString>("server"); // "running", "missing" or "silent"
    QTest::addColumn<bool>("expected");

    QTest::newRow("the test command's server") << QStringLiteral("running") << true;
    QTest::newRow("no server at the address") << QStringLiteral("missing") << false;
    QTest::newRow("a server that does not answer") << QStringLiteral("silent") << false;
}

void TestAudioServer::answers()
{
    QFETCH(QString, server);
    QFETCH(bool, expected);

    const QByteArray running = qgetenv("PULSE_SERVER");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("native"));
    // Listening without ever reading: connections are accepted by the system and left unanswered.
    QLocalServer silent;
    if (server == QLatin1String("running")) {
        if (running.isEmpty())
            QSKIP("no PULSE_SERVER: run it from scripts/test.sh");
    } else {
        if (server == QLatin1String("silent"))
            QVERIFY(silent.listen(socket));
        qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
    }

    constexpr int timeoutMs = 500;
    QElapsedTimer took;
    took.start();
    const bool answered = AudioServer::answers(timeoutMs);
    const qint64 tookMs = took.elapsed();
    if (running.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", running);

    QCOMPARE(answered, expected);
    // Bounded by its time-out, with room for a busy machine: what matters is that it never waits
    // on a server that does not answer.
    QVERIFY2(tookMs < 10 * timeoutMs, qPrintable(QStringLiteral("took %1 ms").arg(tookMs)));
}

void TestAudioServer::pipeWireMayAnswer_data()
{
    // The runtime folders, each "none" (unset), "empty" (a folder without the socket) or
    // "socket" (a folder where a server listens on pipewire-0), and PIPEWIRE_REMOTE.
    QTest::addColumn<QString>("pipeWireRuntime");
    QTest::addColumn<QString>("xdgRuntime");
    QTest::addColumn<QString>("userProfile");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("expected");

    const QString none = QStringLiteral("none");
    const QString empty = QStringLiteral("empty");
    const QString socket = QStringLiteral("socket");
    QTest::newRow("no runtime folder") << none << none << none << false << false;
    QTest::newRow("a user's session without PipeWire") << none << empty << none << false << false;
    QTest::newRow("a user's session with PipeWire") << none << socket << none << false << true;
    QTest::newRow("PipeWire's own folder comes first") << empty << socket << none << false << false;
    QTest::newRow("PipeWire's own folder with the socket")
        << socket << empty << none << false << true;
    QTest::newRow("the profile folder where nothing else is set")
        << none << none << socket << false << true;
    QTest::newRow("a named remote") << none << empty << none << true << true;
}

void TestAudioServer::pipeWireMayAnswer()
{
    QFETCH(QString, pipeWireRuntime);
    QFETCH(QString, xdgRuntime);
    QFETCH(QString, userProfile);
    QFETCH(bool, remote);
    QFETCH(bool, expected);

    const char *variables[]
        = { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE", "PIPEWIRE_REMOTE" };
    QList<QByteArray> kept;
    for (const char *variable : variables)
        kept.append(qgetenv(variable));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<std::unique_ptr<QLocalServer>> servers;
    const QString kinds[] = { pipeWireRuntime, xdgRuntime, userProfile };
    for (int i = 0; i < 3; ++i) {
        if (kinds[i] == QLatin1String("none")) {
            qunsetenv(variables[i]);
            continue;
        }
        const QString folder = dir.filePath(QString::number(i));
        QVERIFY(QDir().mkpath(folder));
        if (kinds[i] == QLatin1String("socket")) {
            servers.push_back(std::make_unique<QLocalServer>());
            QVERIFY(servers.back()->listen(folder + QStringLiteral("/pipewire-0")));
        }
        qputenv(variables[i], QFile::encodeName(folder));
    }
    if (remote)
        qputenv("PIPEWIRE_REMOTE", QByteArray("pipewire-1"));
    else
        qunsetenv("PIPEWIRE_REMOTE");

    const bool found = AudioServer::pipeWireMayAnswer();
    for (int i = 0; i < 4; ++i) {
        if (kept[i].isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], kept[i]);
    }
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(TestAudioServer)
#include "tst_audioserver.moc"
