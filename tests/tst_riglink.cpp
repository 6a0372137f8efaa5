// The rig link against a real rigctld (Hamlib's dummy rig) and a local server of the test's own.
#include "riglink.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <memory>
#include <utility>

namespace {
// A port of 127.0.0.1 that nothing listens on now.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A rig of the test's own on 127.0.0.1: answers each question with `answer` after `delayMs`
// (at once for 0, never for -1), and counts the questions.
class StandInRig
{
public:
    StandInRig(const QByteArray &answer, int delayMs)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(
            &m_server, &QTcpServer::newConnection, &m_server, [this, answer, delayMs]() {
                QTcpSocket *socket = m_server.nextPendingConnection();
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket, [this, socket, answer, delayMs]() {
                        m_questions += int(socket->readAll().count('\n'));
                        if (delayMs == 0)
                            socket->write(answer);
                        else if (delayMs > 0)
                            QTimer::singleShot(
                                delayMs, socket, [socket, answer]() { socket->write(answer); });
                    });
            });
    }
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int questions() const { return m_questions; }

private:
    QTcpServer m_server;
    int m_questions = 0;
};

// A rigctld with the dummy rig on 127.0.0.1, with PTT (the rig's own) or without, killed however
// the test ends.
class Rigctld
{
public:
    Rigctld(quint16 port, bool withPtt)
        : m_port(port)
    {
        QStringList arguments { QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"),
            QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(port) };
        if (withPtt)
            arguments << QStringLiteral("-P") << QStringLiteral("RIG");
        m_process.start(QStringLiteral("rigctld"), arguments);
    }
    ~Rigctld()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Whether it runs and answers: a rigctld takes connections before it has opened its rig, and
    // until then gives no answer to a command.
    bool listening()
    {
        if (!m_process.waitForStarted())
            return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200)) {
                socket.write("f\n");
                if (socket.waitForReadyRead(200) && socket.canReadLine())
                    return true;
            }
            QTest::qWait(50);
        }
        return false;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    quint16 m_port;
    QProcess m_process;
};

// Keys (1) or unkeys (0) the dummy rig through rigctl, as another program on the station does.
bool setPtt(quint16 port, int state)
{
    return QProcess::execute(QStringLiteral("rigctl"),
               { QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"),
                   QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("T"),
                   QString::number(state) })
        == 0;
}

QString addressOf(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}
} // namespace

class TestRigLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("rigctld")).isEmpty())
            QFAIL("rigctld is missing (Debian's libhamlib-utils; scripts/install-deps.sh --test)");
    }

    void parseAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("the default") << "localhost:4532" << true << "localhost" << 4532;
        QTest::newRow("no port") << "shack-pc" << true << "shack-pc" << 4532;
        QTest::newRow("no host") << ":4575" << true << "localhost" << 4575;
        QTest::newRow("spaces around") << " 192.168.1.20:4533 " << true << "192.168.1.20" << 4533;
        QTest::newRow("IPv6 with port") << "[::1]:4533" << true << "::1" << 4533;
        QTest::newRow("IPv6 without port") << "[::1]" << true << "::1" << 4532;
        QTest::newRow("port 0") << "localhost:0" << false << "" << 0;
        QTest::newRow("port too large") << "localhost:65536" << false << "" << 0;
        QTest::newRow("port no number") << "localhost:rig" << false << "" << 0;
        QTest::newRow("IPv6 unclosed") << "[::1:4533" << false << "" << 0;
    }
    void parseAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, ok);
        QString parsedHost;
        quint16 parsedPort = 0;
        QCOMPARE(RigLink::parseAddress(address, &parsedHost, &parsedPort), ok);
        if (!ok)
            return;
        QFETCH(QString, host);
        QFETCH(int, port);
        QCOMPARE(parsedHost, host);
        QCOMPARE(int(parsedPort), port);
    }

    // The transmitter keyed and unkeyed through rigctld is followed; the rig killed, stopped and
    // back is said and followed again.
    void followsRealRig()
    {
        const quint16 port = freePort();
        auto rig = std::make_unique<Rigctld>(port, true);
        QVERIFY(rig->listening());
        RigLink link;
        link.setAddress(addressOf(port));
        link.setEnabled(true);
        QTRY_COMPARE(link.link(), QStringLiteral("answering"));
        QCOMPARE(link.keyed(), false);
        QVERIFY(setPtt(port, 1));
        QTRY_COMPARE(link.keyed(), true);
        QVERIFY(setPtt(port, 0));
        QTRY_COMPARE(link.keyed(), false);

        // Stopped, not killed: its connection stays open and no answer comes.
        QVERIFY(setPtt(port, 1));
        QTRY_COMPARE(link.keyed(), true);
        rig->signal(SIGSTOP);
        QTRY_COMPARE(link.link(), QStringLiteral("notAnswering"));
        QCOMPARE(link.keyed(), false);
        rig->signal(SIGCONT);
        QTRY_COMPARE_WITH_TIMEOUT(link.link(), QStringLiteral("answering"), 10000);
        QTRY_COMPARE(link.keyed(), true);

        rig->kill();
        QTRY_COMPARE(link.link(), QStringLiteral("notAnswering"));
        QCOMPARE(link.keyed(), false);
        rig = std::make_unique<Rigctld>(port, true);
        QVERIFY(rig->listening());
        QTRY_COMPARE_WITH_TIMEOUT(link.link(), QStringLiteral("answering"), 10000);
        QCOMPARE(link.keyed(), false);

        // Stopped while the link goes: the clock does not wait for the rig to end.
        rig->signal(SIGSTOP);
    }

    // A rig that cannot tell its PTT state says so, also after Hamlib's later answers of 0.
    void rigWithoutPtt()
    {
        // In Hamlib 4.5 and 4.6 the dummy rig has no PTT state unless rigctld takes it from the rig
        // (-P RIG); 4.7's dummy always has one (oddAnswers shows rigctld's answer for a rig
        // without). Told by the version rigctld gives, not by asking a trial rigctld: such a
        // trial's first answer could be late on a busy machine, and it is what is tested below.
        QProcess version;
        version.start(QStringLiteral("rigctld"), { QStringLiteral("--version") });
        QVERIFY(version.waitForFinished(10000));
        const QRegularExpressionMatch hamlib
            = QRegularExpression(QStringLiteral("Hamlib (\\d+)\\.(\\d+)"))
                  .match(QString::fromLatin1(version.readAllStandardOutput()));
        QVERIFY2(hamlib.hasMatch(), "rigctld --version names no Hamlib version");
        if (std::make_pair(hamlib.captured(1).toInt(), hamlib.captured(2).toInt())
            >= std::make_pair(4, 7))
            QSKIP("this Hamlib's dummy rig tells its PTT state without -P RIG");
        const quint16 port = freePort();
        Rigctld rig(port, false);
        QVERIFY(rig.listening());
        RigLink link;
        link.setAddress(addressOf(port));
        link.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(link.link(), QStringLiteral("noPtt"), 15000);
        QTest::qWait(3 * RigPoller::pollMs);
        QCOMPARE(link.link(), QStringLiteral("noPtt"));
    }

    void noRig()
    {
        RigLink link;
        link.setAddress(addressOf(freePort()));
        link.setEnabled(true);
        QTRY_COMPARE(link.link(), QStringLiteral("notAnswering"));
        link.setAddress(QStringLiteral("localhost:port"));
        QCOMPARE(link.link(), QStringLiteral("notAnswering"));
    }

    // A server of the test's own answers each "t" with `answer` after `delayMs` (-1: never).
    void oddAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("keyed");
        QTest::newRow("keyed") << QByteArray("1\n") << 0 << "answering" << true;
        QTest::newRow("unkeyed, with CR LF") << QByteArray("0\r\n") << 0 << "answering" << false;
        QTest::newRow("feature not available") << QByteArray("RPRT -11\n") << 0 << "noPtt" << false;
        QTest::newRow("not implemented") << QByteArray("RPRT -4\n") << 0 << "noPtt" << false;
        QTest::newRow("the rig does not answer rigctld")
            << QByteArray("RPRT -5\n") << 0 << "notAnswering" << false;
        QTest::newRow("garbage") << QByteArray("frequency: 14074000\n") << 0 << "notAnswering"
                                 << false;
        QTest::newRow("a line without end") << QByteArray(200, 'x') << 0 << "notAnswering" << false;
        QTest::newRow("binary") << QByteArray("\x00\xff\x01\n", 4) << 0 << "notAnswering" << false;
        QTest::newRow("slow") << QByteArray("1\n") << 2 * RigPoller::answerTimeoutMs
                              << "notAnswering" << false;
        QTest::newRow("silent") << QByteArray() << -1 << "notAnswering" << false;
    }
    void oddAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, delayMs);
        QFETCH(QString, link);
        QFETCH(bool, keyed);
        StandInRig rig(answer, delayMs);
        QVERIFY(rig.listening());
        RigLink rigLink;
        QSignalSpy changes(&rigLink, &RigLink::linkChanged);
        rigLink.setAddress(addressOf(rig.port()));
        rigLink.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(rigLink.link(), link, 3 * RigPoller::answerTimeoutMs);
        QCOMPARE(rigLink.keyed(), keyed);
        QVERIFY(rig.questions() >= 1);
        // It keeps asking (after a failure, on a new connection), and while the answer stays the
        // same the link says nothing more.
        const int asked = rig.questions();
        const int changed = int(changes.count());
        QTRY_VERIFY_WITH_TIMEOUT(rig.questions() > asked + 1, 6 * RigPoller::answerTimeoutMs);
        QCOMPARE(rigLink.link(), link);
        QCOMPARE(int(changes.count()), changed);
    }

    // The poller reports a change once, not each answer: the GUI thread is not woken while the
    // rig's word stays the same, answered or failing.
    void reportsOnlyChanges_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("link");
        QTest::newRow("unkeyed") << QByteArray("0\n") << int(RigPoller::Link::Answering);
        QTest::newRow("garbage") << QByteArray("?\n") << int(RigPoller::Link::NotAnswering);
    }
    void reportsOnlyChanges()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, link);
        StandInRig rig(answer, 0);
        QVERIFY(rig.listening());
        RigPoller poller;
        QSignalSpy reports(&poller, &RigPoller::reported);
        poller.start(QStringLiteral("127.0.0.1"), rig.port(), 7);
        QTRY_COMPARE(reports.count(), 1);
        QCOMPARE(reports.at(0).at(0).toInt(), 7);
        QCOMPARE(int(reports.at(0).at(1).value<RigPoller::Link>()), link);
        const int asked = rig.questions();
        QTRY_VERIFY_WITH_TIMEOUT(rig.questions() > asked + 2, 8 * RigPoller::answerTimeoutMs);
        QCOMPARE(reports.count(), 1);
        poller.stop();
    }

    // No connection is made while the link is not enabled, and enabling then disabling closes it.
    void noConnectionWhileDisabled()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        QTcpSocket *open = nullptr;
        connect(&server, &QTcpServer::newConnection, &server, [&]() {
            ++connections;
            open = server.nextPendingConnection();
        });
        RigLink link;
        link.setAddress(addressOf(server.serverPort()));
        QTest::qWait(3 * RigPoller::pollMs);
        QCOMPARE(connections, 0);
        link.setEnabled(true);
        QTRY_COMPARE(connections, 1);
        QVERIFY(open);
        QSignalSpy closed(open, &QTcpSocket::disconnected);
        link.setEnabled(false);
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(link.link(), QStringLiteral("waiting"));
        QTest::qWait(3 * RigPoller::retryMs);
        QCOMPARE(connections, 1);
    }
};

QTEST_GUILESS_MAIN(TestRigLink)

#include "tst_riglink.moc"
