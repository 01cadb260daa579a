#include "mainwindow/eq/spreadwork.h"

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

void spreadWork(int count, const std::function<void(int)> &work)
{
    std::atomic<int> next{ 0 };
    auto takeItems = [&] {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    const int helpers = std::min(count - 1, pool->maxThreadCount());
    QSemaphore finished;
    int started = 0;
    // Only threads that are free now: waiting for a busy pool would keep the window waiting.
    while (started < helpers && pool->tryStart([&] {
        takeItems();
        finished.release();
    })) {
        ++started;
    }
    takeItems();
    finished.acquire(started);
}
