#include "mainwindow/eq/spreadwork.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace {

// What the threads share. A helper may start only after every item has run and the caller has
// returned; it then finds nothing left to take, so it holds the state but never touches the work.
struct Spread {
    struct Phase {
        std::atomic<int> next{ 0 };
        std::atomic<int> count{ -1 };       // -1: not known yet
        const std::function<void(int)> *work = nullptr;
        QSemaphore done;
    };
    Phase phases[2];
    int phaseCount = 1;
};

void takeItems(Spread::Phase &phase, int count)
{
    int ran = 0;
    for (int i = phase.next++; i < count; i = phase.next++) {
        (*phase.work)(i);
        ++ran;
    }
    if (ran > 0)
        phase.done.release(ran);
}

// A helper waits for the second phase as long as the first may still take: it ends within
// moments, and a helper that went to sleep would have to be woken again.
void help(Spread &spread)
{
    takeItems(spread.phases[0], spread.phases[0].count.load());
    if (spread.phaseCount < 2)
        return;
    Spread::Phase &second = spread.phases[1];
    int count;
    while ((count = second.count.load()) < 0)
        QThread::yieldCurrentThread();
    takeItems(second, count);
}

// Helpers, a few: each one woken costs this thread a system call, and a thread woken late finds
// the work done. An item waits for no helper, only for the items.
void startHelpers(const std::shared_ptr<Spread> &spread, int count, int helpersAtMost)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int helpers = std::min({ count - 1, pool->maxThreadCount(), helpersAtMost });
    for (int started = 0; started < helpers && pool->tryStart([spread] { help(*spread); });)
        ++started;
}

} // namespace

void spreadWork(int count, const std::function<void(int)> &work)
{
    if (count <= 0)
        return;
    auto spread = std::make_shared<Spread>();
    spread->phases[0].count = count;
    spread->phases[0].work = &work;
    startHelpers(spread, count, 3);
    takeItems(spread->phases[0], count);
    spread->phases[0].done.acquire(count);
}

void spreadWorkInTwo(int firstCount, const std::function<void(int)> &first,
                     const std::function<int()> &between, const std::function<void(int)> &second)
{
    if (firstCount <= 0) {
        spreadWork(between(), second);
        return;
    }
    auto spread = std::make_shared<Spread>();
    spread->phaseCount = 2;
    spread->phases[0].count = firstCount;
    spread->phases[0].work = &first;
    spread->phases[1].work = &second;
    // The second phase is the long one; three helpers serve a step of the current channel best,
    // more the many curves of a read-out.
    startHelpers(spread, std::numeric_limits<int>::max(), std::max(3, firstCount / 2));
    takeItems(spread->phases[0], firstCount);
    spread->phases[0].done.acquire(firstCount);
    const int secondCount = std::max(between(), 0);
    spread->phases[1].count = secondCount;
    takeItems(spread->phases[1], secondCount);
    if (secondCount > 0)
        spread->phases[1].done.acquire(secondCount);
}
