#pragma once

// Virtual time with a gate: while the gate is held, a sleep in any thread but the GUI thread
// waits until it is released. It keeps a worker from finishing its turn for as long as a test
// needs, as a slow transaction would, without any real waiting.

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
                while (held)
                    opened.wait(&gateLock);
                --waiting;
            }
        }
        ManualLinkClock::sleepUs(us);
    }

    void hold() { holdWhen(Condition()); }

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
    Condition condition;
    Notice notice;
    int waiting = 0;
};
