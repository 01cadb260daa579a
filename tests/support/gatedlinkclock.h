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

class GatedLinkClock : public ManualLinkClock {
public:
    void sleepUs(qint64 us) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            QMutexLocker locker(&gateLock);
            ++waiting;
            while (held)
                opened.wait(&gateLock);
            --waiting;
        }
        ManualLinkClock::sleepUs(us);
    }

    void hold()
    {
        QMutexLocker locker(&gateLock);
        held = true;
    }

    void release()
    {
        QMutexLocker locker(&gateLock);
        held = false;
        opened.wakeAll();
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
    int waiting = 0;
};
