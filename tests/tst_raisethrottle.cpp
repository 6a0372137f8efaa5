// The rule by which requests to show the running clock's window become raises.
#include "raisethrottle.h"

#include <QList>
#include <QTest>

class TestRaiseThrottle : public QObject
{
    Q_OBJECT

private slots:
    void raises_data();
    void raises();
    void flood();
    void owedRaise();
};

namespace {

constexpr qint64 Interval = 300;

// The raises a stream of requests gives, driven as the clock's server drives the rule: an owed
// raise is taken when it is due, before a request that comes at that instant or later.
QList<qint64> raisesOf(const QList<qint64> &requests)
{
    RaiseThrottle throttle(Interval);
    QList<qint64> raises;
    for (const qint64 at : requests) {
        const qint64 due = throttle.dueAt();
        if (due >= 0 && due <= at && throttle.take(due))
            raises.append(due);
        if (throttle.request(at))
            raises.append(at);
    }
    const qint64 due = throttle.dueAt();
    if (due >= 0 && throttle.take(due))
        raises.append(due);
    return raises;
}

} // namespace

void TestRaiseThrottle::raises_data()
{
    QTest::addColumn<QList<qint64>>("requests");
    QTest::addColumn<QList<qint64>>("raises");

    QTest::newRow("one") << QList<qint64> { 5000 } << QList<qint64> { 5000 };
    QTest::newRow("the first at the clock's start") << QList<qint64> { 0 } << QList<qint64> { 0 };
    QTest::newRow("apart") << QList<qint64> { 1000, 2000 } << QList<qint64> { 1000, 2000 };
    QTest::newRow("one interval apart")
        << QList<qint64> { 1000, 1300 } << QList<qint64> { 1000, 1300 };
    QTest::newRow("close: the second at the interval's end")
        << QList<qint64> { 1000, 1100 } << QList<qint64> { 1000, 1300 };
    QTest::newRow("three close: one raise for the last two")
        << QList<qint64> { 1000, 1100, 1299 } << QList<qint64> { 1000, 1300 };
    QTest::newRow("one at the owed raise's instant joins it")
        << QList<qint64> { 1000, 1100, 1300 } << QList<qint64> { 1000, 1300, 1600 };
    QTest::newRow("after a pause, at once again")
        << QList<qint64> { 1000, 1100, 5000 } << QList<qint64> { 1000, 1300, 5000 };
}

void TestRaiseThrottle::raises()
{
    QFETCH(QList<qint64>, requests);
    QFETCH(QList<qint64>, raises);
    QCOMPARE(raisesOf(requests), raises);
}

// A request every millisecond for ten seconds: raises one interval apart, no more and no less, the
// last one answering the last request.
void TestRaiseThrottle::flood()
{
    QList<qint64> requests;
    for (qint64 at = 2000; at < 12000; ++at)
        requests.append(at);
    const QList<qint64> raises = raisesOf(requests);
    QCOMPARE(raises.constFirst(), requests.constFirst());
    for (qsizetype i = 1; i < raises.size(); ++i)
        QCOMPARE(raises.at(i) - raises.at(i - 1), Interval);
    QVERIFY(raises.constLast() >= requests.constLast());
    QVERIFY(raises.constLast() - requests.constLast() <= Interval);
}

// An owed raise is not taken before it is due, and is taken once.
void TestRaiseThrottle::owedRaise()
{
    RaiseThrottle throttle(Interval);
    QCOMPARE(throttle.dueAt(), -1);
    QVERIFY(!throttle.take(10000));
    QVERIFY(throttle.request(1000));
    QCOMPARE(throttle.dueAt(), -1);
    QVERIFY(!throttle.request(1050));
    QCOMPARE(throttle.dueAt(), 1300);
    QVERIFY(!throttle.take(1299));
    QVERIFY(throttle.take(1310));
    QCOMPARE(throttle.dueAt(), -1);
    QVERIFY(!throttle.take(1400));
    // Counted from the owed raise, which came a little late.
    QVERIFY(!throttle.request(1500));
    QCOMPARE(throttle.dueAt(), 1610);
}

QTEST_MAIN(TestRaiseThrottle)
#include "tst_raisethrottle.moc"
