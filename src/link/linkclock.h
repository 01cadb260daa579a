#pragma once

// The link's notion of time. The worker and the simulated processor ask the current clock for
// "now" and for every sleep and time-limited wait, so that tests can replace it with a virtual
// clock and run five-second time-outs without waiting five seconds.

#include <QtGlobal>

class QMutex;
class QWaitCondition;

class LinkClock {
public:
    virtual ~LinkClock() = default;

    // Monotonic time in microseconds; only differences mean anything.
    virtual qint64 nowUs() const = 0;
    virtual void sleepUs(qint64 us) = 0;

    // Waits on `condition`, whose `mutex` the caller holds, until it is woken or until this clock
    // reaches `deadlineUs`. Returns false on time-out. Spurious returns are allowed: callers check
    // their own state again afterwards.
    virtual bool waitUntil(QWaitCondition &condition, QMutex &mutex, qint64 deadlineUs) = 0;

    qint64 nowMs() const { return nowUs() / 1000; }
    void sleepMs(qint64 ms) { sleepUs(ms * 1000); }
};

// The clock the link uses: a steady clock unless a test installed another. Passing nullptr
// restores the steady clock. The installed clock is not owned and must outlive its use.
LinkClock &linkClock();
void setLinkClock(LinkClock *clock);
