// Work spread over the pooled threads in two phases: every item of each phase runs once, the
// second phase only after the whole first, and all of it before the call returns, also when the
// helpers are woken late or not at all.

#include "mainwindow/eq/spreadwork.h"

#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <vector>

class TestSpreadWork : public QObject {
    Q_OBJECT

private slots:
    void eachItemOncePhaseByPhase_data();
    void eachItemOncePhaseByPhase();
};

void TestSpreadWork::eachItemOncePhaseByPhase_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("threads");
    QTest::newRow("nothing") << 0 << 0 << 8;
    QTest::newRow("second phase only") << 0 << 5 << 8;
    QTest::newRow("one layer, its strips") << 1 << 16 << 8;
    QTest::newRow("a read-out's curves and strips") << 17 << 272 << 8;
    QTest::newRow("first phase only") << 3 << 0 << 8;
    QTest::newRow("no pooled thread") << 17 << 272 << 0;
}

void TestSpreadWork::eachItemOncePhaseByPhase()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, threads);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int poolSize = pool->maxThreadCount();
    pool->setMaxThreadCount(threads);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::atomic<int>> firstRuns(static_cast<size_t>(first));
        std::vector<std::atomic<int>> secondRuns(static_cast<size_t>(second));
        bool firstDoneBeforeSecond = true;
        std::atomic<bool> secondStarted{ false };
        spreadWorkInTwo(
            first, [&](int i) { firstRuns[size_t(i)]++; },
            [&] {
                for (const std::atomic<int> &runs : firstRuns)
                    firstDoneBeforeSecond = firstDoneBeforeSecond && runs == 1;
                return second;
            },
            [&](int i) {
                secondStarted = true;
                secondRuns[size_t(i)]++;
            });
        QVERIFY(firstDoneBeforeSecond);
        for (const std::atomic<int> &runs : firstRuns)
            QCOMPARE(runs.load(), 1);
        for (const std::atomic<int> &runs : secondRuns)
            QCOMPARE(runs.load(), 1);
        QCOMPARE(secondStarted.load(), second > 0);
    }
    pool->setMaxThreadCount(poolSize);
    QVERIFY(pool->waitForDone(10000));
}

QTEST_GUILESS_MAIN(TestSpreadWork)
#include "tst_spreadwork.moc"
