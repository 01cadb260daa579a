#pragma once

// The frames of one connection, counted as the processor writes and answers them, and the
// connection's own full read-out, which writes the model as its answers come.
//
// The queue lets frames go only when they are answered, and in order, so a frame is known by its
// place: the n-th frame queued in a connection has been answered once n frames have been. The
// scene jobs learn from here which of their frames went out and came back. The read-out begins
// when every frame queued before it has been answered; only then does the model hold what the
// read-out is to put back. Every call with commLock held.

#include "link/readoutsnapshot.h"

#include <optional>

class ConnectionWork {
public:
    // The frames queued at places [from, to) of frameQueue, counted from its head, are the
    // read-out.
    void addReadOut(int from, int to);
    // The number in this connection of the frame at `place` of frameQueue.
    qint64 frameAt(int place) const { return answeredFrames + place + 1; }

    // The head frame's reports are about to be written: from now on it may reach the processor.
    void headFrameGoingOut();
    // A write of the head frame failed: it never reached the processor whole.
    void headFrameNotSent();
    // The processor refused the head frame: it stays, and the connection ends by its time limit.
    void headFrameRefused();
    // The head frame has been answered and has left the queue.
    void frameAnswered();
    // A full read-out of this connection has ended: the model holds the processor's scene and the
    // names of its presets.
    bool readOutEnded() const { return readOutDone; }

    // The connection has ended: a read-out under way is undone; true when the model was put back.
    bool undo();

private:
    void beginDueReadOut();

    qint64 readOutFirst = 0;
    qint64 readOutLast = 0;
    // The model as the read-out began, until its last frame has been answered.
    std::optional<ReadOutSnapshot> modelBefore;
    qint64 answeredFrames = 0;
    bool readOutDone = false;
};
