/*
 * Keeps the pending frames and both companion lists in private lists, published only as const
 * references, so that the functions below are the only writers and entry i of every list stays
 * together.
 */
#include "link/framequeue.h"

namespace {

QList<QByteArray> frames;
QList<int> progressValues;
QList<int> upgradeCommands;

} // namespace

const QList<QByteArray> &frameQueue = frames;
const QList<int> &frameProgressQueue = progressValues;
const QList<int> &upgradeCommandQueue = upgradeCommands;

void queueRequestFrame(const QByteArray &frame, int progress)
{
    frames.append(frame);
    progressValues.append(progress);
}

void queueUpgradeFrame(const QByteArray &frame, int command)
{
    frames.append(frame);
    upgradeCommands.append(command);
}

void popFrameQueue()
{
    // Each list is checked on its own, because one companion is always empty.
    if (!frames.isEmpty())
        frames.removeFirst();
    if (!progressValues.isEmpty())
        progressValues.removeFirst();
    if (!upgradeCommands.isEmpty())
        upgradeCommands.removeFirst();
}

void clearFrameQueues()
{
    frames.clear();
    progressValues.clear();
    upgradeCommands.clear();
}
