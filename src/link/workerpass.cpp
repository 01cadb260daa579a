/*
 * The constructor runs the optional test hook, then locks commLock, then reads stopped.
 */
#include "link/workerpass.h"

#include "model/devicemodel.h"

namespace {

std::atomic<WorkerPass::BeforeLockHook> beforeLockHook { nullptr };

QMutex *lockAfterHook()
{
    if (const WorkerPass::BeforeLockHook hook = beforeLockHook.load())
        hook();
    return &commLock;
}

} // namespace

WorkerPass::WorkerPass(const std::atomic<bool> &stopped)
    : locker(lockAfterHook())
    , connectionLive(!stopped.load())
{
}

void WorkerPass::setBeforeLockHook(BeforeLockHook hook)
{
    beforeLockHook = hook;
}
