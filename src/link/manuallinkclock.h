#pragma once

#include "link/linkclock.h"

#include <atomic>

// Virtual time for tests. It stands still until a thread sleeps or waits: a sleep moves it on by
// the sleep's length, and a wait that is not already over moves it to the wait's deadline and
// times out at once. A test can also move it on by hand. Nothing ever waits in real time, so a
// five-second time-out costs nothing, and the order of events in one thread is exact.
class ManualLinkClock : public LinkClock {
public:
    explicit ManualLinkClock(qint64 startUs = 0);

    qint64 nowUs() const override;
    void sleepUs(qint64 us) override;
    bool waitUntil(QWaitCondition &condition, QMutex &mutex, qint64 deadlineUs) override;

    void advanceUs(qint64 us);
    void advanceMs(qint64 ms) { advanceUs(ms * 1000); }
    // Total virtual time spent in sleeps and waits, for tests that check what a step cost.
    qint64 sleptUs() const;

private:
    void moveTo(qint64 us);

    std::atomic<qint64> now;
    std::atomic<qint64> slept { 0 };
};
