#pragma once

// Virtual time with a gate: while the gate is held, a sleep in any thread but the GUI thread
// waits until it is released (and, when asked, a wait for a report too). It keeps a worker from
// finishing its turn for as long as a test needs, as a slow transaction would, without any real
// waiting.

#include "link/manuallinkclock.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class GatedLinkClock : public ManualLinkClock {
public:
    using Condition = std::function<bool()>;
    using Notice = std::function<void()>;

    void sleepUs(qint64 us) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            QMutexLocker locker(&gateLock);
            if (held && (!condition || condition())) {
                ++waiting;
                if (notice)
                    notice();
                const int round = rounds;
                while (held && round == rounds)
                    opened.wait(&gateLock);
                --waiting;
            }
        }
        ManualLinkClock::sleepUs(us);
    }

    // A wait for a report in any thread but the GUI thread also stops at the gate, before its
    // deadline comes: a device that has gone silent holds the worker in its read, as a real one
    // does for five seconds, while the window goes on. Released, the wait runs out at once.
    bool waitUntil(QWaitCondition &condition, QMutex &mutex, qint64 deadlineUs) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            // The caller's lock is let go meanwhile, as a real wait lets it go.
            mutex.unlock();
            {
                QMutexLocker locker(&gateLock);
                if (waitsHeld) {
                    ++waiting;
                    while (waitsHeld)
                        opened.wait(&gateLock);
                    --waiting;
                }
            }
            mutex.lock();
        }
        return ManualLinkClock::waitUntil(condition, mutex, deadlineUs);
    }

    void hold() { holdWhen(Condition()); }

    // Lets the threads that wait at the gate now go on, and holds from then on only the sleeps
    // that begin while `stop` is true.
    void holdNextWhen(Condition stop)
    {
        QMutexLocker locker(&gateLock);
        held = true;
        condition = std::move(stop);
        ++rounds;
        opened.wakeAll();
    }

    // Holds the waits from now on, not the sleeps; release opens both.
    void holdWaits()
    {
        QMutexLocker locker(&gateLock);
        waitsHeld = true;
    }

    // Holds only the sleeps that begin while `stop` is true; the others pass. `stop` runs in the
    // sleeping thread, with the gate's lock held, so it only reads.
    void holdWhen(Condition stop)
    {
        QMutexLocker locker(&gateLock);
        held = true;
        condition = std::move(stop);
    }

    void release()
    {
        QMutexLocker locker(&gateLock);
        held = false;
        waitsHeld = false;
        condition = Condition();
        opened.wakeAll();
    }

    // Runs in each thread that stops at the gate, as it stops; a test posts from there to the GUI
    // thread, which then has everything the thread posted before it.
    void setHeldNotice(Notice onHeld)
    {
        QMutexLocker locker(&gateLock);
        notice = std::move(onHeld);
    }

    // How many threads are waiting at the gate now.
    int waitingThreads() const
    {
        QMutexLocker locker(&gateLock);
        return waiting;
    }

private:
    mutable QMutex gateLock;
    QWaitCondition opened;
    bool held = false;
    bool waitsHeld = false;
    int rounds = 0;
    Condition condition;
    Notice notice;
    int waiting = 0;
};
