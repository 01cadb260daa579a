#include "link/manuallinkclock.h"

#include <QThread>

#include <chrono>
#include <thread>

ManualLinkClock::ManualLinkClock(qint64 startUs)
    : now(startUs)
{
}

qint64 ManualLinkClock::nowUs() const
{
    return now.load();
}

void ManualLinkClock::sleepUs(qint64 us)
{
    if (us <= 0)
        return;
    now.fetch_add(us);
    slept.fetch_add(us);
    // Another thread that runs in virtual time gets its turn, as it would in a real sleep; the
    // short real pause keeps an idle loop in virtual time from spinning a core.
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

bool ManualLinkClock::waitUntil(QWaitCondition &, QMutex &, qint64 deadlineUs)
{
    moveTo(deadlineUs);
    return false;
}

void ManualLinkClock::advanceUs(qint64 us)
{
    if (us > 0)
        now.fetch_add(us);
}

qint64 ManualLinkClock::sleptUs() const
{
    return slept.load();
}

void ManualLinkClock::moveTo(qint64 us)
{
    qint64 current = now.load();
    while (us > current) {
        if (now.compare_exchange_weak(current, us)) {
            slept.fetch_add(us - current);
            break;
        }
    }
    QThread::yieldCurrentThread();
}
