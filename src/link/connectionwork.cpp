/*
 * Counts answered frames to number queue places, reports the head frame's number to the scene
 * jobs, and snapshots the model once a read-out's first frame reaches the head, restoring that
 * snapshot on undo.
 */
#include "link/connectionwork.h"

#include "link/scenejobs.h"

void ConnectionWork::addReadOut(int from, int to)
{
    if (to <= from)
        return;
    readOutFirst = frameAt(from);
    readOutLast = frameAt(to - 1);
    modelBefore.reset();
    beginDueReadOut();
}

void ConnectionWork::beginDueReadOut()
{
    // The snapshot waits until the read-out's first frame heads the queue: with 2 answered and
    // readOutFirst 3, it is taken now; with readOutFirst 5, after two more answers.
    if (readOutLast == 0 || modelBefore || readOutFirst > answeredFrames + 1)
        return;
    modelBefore = ReadOutSnapshot::take();
}

void ConnectionWork::headFrameGoingOut()
{
    sceneJobs().frameGoingOut(answeredFrames + 1);
}

void ConnectionWork::headFrameNotSent()
{
    sceneJobs().frameNotTaken(answeredFrames + 1);
}

void ConnectionWork::headFrameRefused()
{
    sceneJobs().frameNotTaken(answeredFrames + 1);
}

void ConnectionWork::frameAnswered()
{
    ++answeredFrames;
    sceneJobs().frameAnswered(answeredFrames);
    if (readOutLast != 0 && answeredFrames >= readOutLast) {
        // Finished: the model is the processor's.
        readOutDone = true;
        readOutFirst = readOutLast = 0;
        modelBefore.reset();
        return;
    }
    beginDueReadOut();
}

bool ConnectionWork::undo()
{
    const bool putBack = modelBefore.has_value();
    if (putBack)
        modelBefore->restore();
    modelBefore.reset();
    readOutFirst = readOutLast = 0;
    return putBack;
}
