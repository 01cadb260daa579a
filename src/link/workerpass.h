#pragma once

// commLock as the worker thread takes it for a pass over what it shares with the GUI thread: the
// queues, the model, the mirrors and the request flags. The stop of a connection takes the same
// lock, so a worker that was on its way to the lock as the connection was stopped finds out here,
// and its pass must then leave everything as the stop left it: it neither serves, nor parses, nor
// queues, nor raises anything more.
//
//     WorkerPass pass(stopped);
//     if (!pass.live())
//         return;

#include <QMutexLocker>

#include <atomic>

class WorkerPass {
public:
    explicit WorkerPass(const std::atomic<bool> &stopped);

    // The connection was not stopped before the lock was taken.
    bool live() const { return connectionLive; }
    // Lets the lock go before the pass ends, for a wait that must not hold it.
    void unlock() { locker.unlock(); }

    // A test seam: runs in the worker thread at every pass, after the worker's own stop test and
    // before it takes the lock, so that a test can stop the connection under a worker that is on
    // its way to the lock. Null, the default, runs nothing; it may be set at any time.
    using BeforeLockHook = void (*)();
    static void setBeforeLockHook(BeforeLockHook hook);

private:
    QMutexLocker locker;
    bool connectionLive;
};
