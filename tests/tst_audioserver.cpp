// The player's own check of the sound server: a server that answers, one that refuses, and one
// that takes the connection and never answers (as a stopped server does).
#include "audioserver.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

class TestAudioServer : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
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

QTEST_GUILESS_MAIN(TestAudioServer)
#include "tst_audioserver.moc"
