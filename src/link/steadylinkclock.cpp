/*
 * Supplies real time from the monotonic clock in microseconds, plain sleeps and condition waits
 * bounded by an absolute deadline, and a process-wide clock that is whatever setLinkClock last
 * installed or, by default, the steady one.
 */
#include "link/steadylinkclock.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <chrono>
#include <thread>

qint64 SteadyLinkClock::nowUs() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SteadyLinkClock::sleepUs(qint64 us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

bool SteadyLinkClock::waitUntil(QWaitCondition &condition, QMutex &mutex, qint64 deadlineUs)
{
    const qint64 remainingUs = deadlineUs - nowUs();
    // A deadline already reached answers false at once, the same answer as a timed-out wait; 1500
    // µs left becomes a 2 ms wait.
    if (remainingUs <= 0)
        return false;
    // Round up, so that a wait never ends just before its deadline and spins.
    return condition.wait(&mutex, QDeadlineTimer((remainingUs + 999) / 1000, Qt::PreciseTimer));
}

namespace {

SteadyLinkClock steadyClock;
std::atomic<LinkClock *> installedClock { nullptr };

} // namespace

LinkClock &linkClock()
{
    LinkClock *clock = installedClock.load();
    // Null, the starting value, falls back to the steady clock, so setLinkClock(nullptr) restores
    // real time.
    return clock ? *clock : steadyClock;
}

void setLinkClock(LinkClock *clock)
{
    installedClock.store(clock);
}
