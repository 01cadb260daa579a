#pragma once

// The pending request frames, oldest first, with their two companion queues: the progress value
// to report when a request is answered (0 = none), and during a firmware transfer the command
// code of each frame (UpgradeCommand; UpgradeConnectPulse for the connect pulse). Entry i of a
// companion belongs to entry i of frameQueue. In normal operation upgradeCommandQueue stays
// empty, during a firmware transfer frameProgressQueue does.
//
// The queues are read-only to everyone: frames enter and leave only through the functions
// below, which keep the three in step. Callers hold commLock.

#include <QByteArray>
#include <QList>

extern const QList<QByteArray> &frameQueue;
extern const QList<int> &frameProgressQueue;
extern const QList<int> &upgradeCommandQueue;

// A request frame and the progress to report when it is answered.
void queueRequestFrame(const QByteArray &frame, int progress);
// A firmware frame and its command code.
void queueUpgradeFrame(const QByteArray &frame, int command);
// Removes the head of each of the three queues that is not empty.
void popFrameQueue();
// Empties all three.
void clearFrameQueues();
