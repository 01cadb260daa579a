#pragma once

#include "link/linkclock.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

// Virtual time for the answer fuzzer, which also tells when one input is over: when the reports
// have run out, or when the worker has slept many times in a row without reading or writing a
// report, so that it has nothing more to ask. A worker at rest then waits in its sleep until the
// fuzzer lets it go on to its end.
class AnswerFuzzClock : public LinkClock {
public:
    qint64 nowUs() const override { return now.load(); }

    void sleepUs(qint64 us) override
    {
        advanceUs(us);
        QMutexLocker locker(&mutex);
        if (released || ++quietSleeps < restingSleeps)
            return;
        done = true;
        changed.wakeAll();
        while (!released)
            changed.wait(&mutex);
    }

    bool waitUntil(QWaitCondition &, QMutex &, qint64 deadlineUs) override
    {
        qint64 current = now.load();
        while (deadlineUs > current && !now.compare_exchange_weak(current, deadlineUs)) {
        }
        return false;
    }

    void advanceUs(qint64 us)
    {
        if (us > 0)
            now.fetch_add(us);
    }

    void noteActivity()
    {
        QMutexLocker locker(&mutex);
        quietSleeps = 0;
    }

    void noteExhausted()
    {
        QMutexLocker locker(&mutex);
        done = true;
        changed.wakeAll();
    }

    // False when neither happened within a real-time bound: the worker is stuck.
    bool waitUntilDone()
    {
        QDeadlineTimer limit(20000);
        QMutexLocker locker(&mutex);
        while (!done) {
            if (!changed.wait(&mutex, limit))
                return false;
        }
        return true;
    }

    void release()
    {
        QMutexLocker locker(&mutex);
        released = true;
        changed.wakeAll();
    }

    void restart()
    {
        QMutexLocker locker(&mutex);
        done = false;
        released = false;
        quietSleeps = 0;
        now = 0;
    }

private:
    // Far more than the pauses between two reports of a transaction.
    static constexpr int restingSleeps = 200;

    std::atomic<qint64> now { 0 };
    QMutex mutex;
    QWaitCondition changed;
    int quietSleeps = 0;
    bool done = false;
    bool released = false;
};
