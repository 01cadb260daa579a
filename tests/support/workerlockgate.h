#pragma once

// Holds the communication worker on its way to commLock, past its own stop test and before the
// lock, as a worker is held whose pass comes just as the GUI thread takes the lock to stop the
// connection. Installed as the worker's hook while it lives; armed, it holds the next pass once.
//
//     WorkerLockGate gate;
//     gate.arm();
//     QTRY_VERIFY(gate.isHeld());
//     ... stop the connection ...
//     gate.release();

#include "link/workerpass.h"

#include <condition_variable>
#include <mutex>

class WorkerLockGate {
public:
    WorkerLockGate()
    {
        current() = this;
        WorkerPass::setBeforeLockHook(&WorkerLockGate::pass);
    }

    ~WorkerLockGate()
    {
        release();
        WorkerPass::setBeforeLockHook(nullptr);
        current() = nullptr;
    }

    void arm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = true;
        held = false;
        open = false;
    }

    bool isHeld()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        armed = false;
        open = true;
        changed.notify_all();
    }

private:
    static WorkerLockGate *&current()
    {
        static WorkerLockGate *gate = nullptr;
        return gate;
    }

    // In the worker thread.
    static void pass()
    {
        WorkerLockGate *gate = current();
        if (!gate)
            return;
        std::unique_lock<std::mutex> lock(gate->mutex);
        if (!gate->armed)
            return;
        gate->armed = false;
        gate->held = true;
        gate->changed.wait(lock, [gate] { return gate->open; });
        gate->held = false;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool held = false;
    bool open = false;
};
