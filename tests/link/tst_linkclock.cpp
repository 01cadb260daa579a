// Virtual time: what sleeps and waits do to the manual clock, and the steady clock's waits.

#include "link/manuallinkclock.h"
#include "link/steadylinkclock.h"

#include <QMutex>
#include <QWaitCondition>
#include <QtTest>

class TestLinkClock : public QObject {
    Q_OBJECT

private slots:
    void manualClockMovesOnlyWhenAsked();
    void installedClockIsTheLinksClock();
    void steadyClockWaitEndsAtItsDeadline();
};

void TestLinkClock::manualClockMovesOnlyWhenAsked()
{
    // Starts at 1000 µs. sleepMs(5) adds 5000 µs, giving 6000.
    ManualLinkClock clock(1000);
    QCOMPARE(clock.nowUs(), qint64(1000));
    clock.sleepMs(5);
    QCOMPARE(clock.nowUs(), qint64(6000));

    QMutex mutex;
    QWaitCondition condition;
    QMutexLocker locker(&mutex);
    // The manual clock does not block. Waiting jumps the time to the deadline, 5006000, and
    // reports a time-out as false.
    QVERIFY(!clock.waitUntil(condition, mutex, 5006000));
    QCOMPARE(clock.nowUs(), qint64(5006000));
    // A deadline in the past leaves the time alone.
    QVERIFY(!clock.waitUntil(condition, mutex, 10));
    QCOMPARE(clock.nowUs(), qint64(5006000));
    // 5000 µs from the sleep plus 5,000,000 µs from the wait make 5,005,000; the past deadline
    // added nothing.
    QCOMPARE(clock.sleptUs(), qint64(5005000));

    clock.advanceMs(2);
    QCOMPARE(clock.nowMs(), qint64(5008));
    // A negative sleep leaves the time unchanged.
    clock.sleepUs(-4);
    QCOMPARE(clock.nowMs(), qint64(5008));
}

void TestLinkClock::installedClockIsTheLinksClock()
{
    ManualLinkClock clock(42);
    setLinkClock(&clock);
    QCOMPARE(linkClock().nowUs(), qint64(42));
    linkClock().sleepUs(8);
    QCOMPARE(clock.nowUs(), qint64(50));
    // Installing null gives back a default clock, not this one.
    setLinkClock(nullptr);
    QVERIFY(&linkClock() != &clock);
}

void TestLinkClock::steadyClockWaitEndsAtItsDeadline()
{
    SteadyLinkClock clock;
    QMutex mutex;
    QWaitCondition condition;
    QMutexLocker locker(&mutex);
    const qint64 start = clock.nowUs();
    // The steady clock waits in real time, at least 20 ms. A deadline that has already passed
    // returns false.
    QVERIFY(!clock.waitUntil(condition, mutex, start + 20000));
    QVERIFY(clock.nowUs() - start >= 20000);
    QVERIFY(!clock.waitUntil(condition, mutex, start));
}

QTEST_GUILESS_MAIN(TestLinkClock)
#include "tst_linkclock.moc"
