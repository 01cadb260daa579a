#pragma once

// A known point of a connection to the simulated processor, for a test that has seen the state it
// waited for and now proves that nothing else follows: the worker has sent everything the model
// asks for and has found nothing more to send.
//
// A count of status polls proves nothing: a poll can be answered while a request that the change
// detection found is still on its way to the GUI thread, which builds its frame. So the worker is
// held at its next sleep and the GUI thread takes everything the worker posted before it; then
// the worker goes on. The change detection asks for a status poll when it finds nothing to send,
// or together with a request it serves, which then comes first. A round is quiet when the queue
// at the gate held only polls and the first poll after them came with no other request; a round
// that meets a request is run again.

#include "gatedlinkclock.h"

#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "model/devicemodel.h"
#include "simulator/simulatedprocessor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTest>

#include <algorithm>
#include <cstring>

inline bool isStatusPoll(const SimulatedProcessor::LoggedRequest &request)
{
    return request.direction == DirectionRead && request.dataClass == ClassSystem
           && request.channel == SystemStatus;
}

inline int statusPolls(const SimulatedProcessor &processor)
{
    const auto log = processor.requestLog();
    return int(std::count_if(log.begin(), log.end(), isStatusPoll));
}

namespace linkidle {

inline bool isStatusPollFrame(const QByteArray &frame)
{
    if (frame.size() < frameHeaderSize)
        return false;
    FrameHeader header;
    std::memcpy(&header, frame.constData(), frameHeaderSize);
    return header.direction == DirectionRead && header.dataClass == ClassSystem
           && header.channel == SystemStatus;
}

// The frames queued now, and whether each of them is a status poll. The caller holds no lock.
inline int queuedFrames(bool *onlyPolls)
{
    QMutexLocker lock(&commLock);
    *onlyPolls = std::all_of(frameQueue.begin(), frameQueue.end(), isStatusPollFrame);
    return frameQueue.size();
}

} // namespace linkidle

// Runs the connection to the known point; false when it is not reached within `timeoutMs` (a
// worker that never sleeps, or one that keeps sending).
inline bool runLinkUntilIdle(GatedLinkClock &clock, const SimulatedProcessor &processor, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        clock.hold();
        const bool stopped = QTest::qWaitFor([&clock] { return clock.waitingThreads() > 0; },
                                             int(qMax<qint64>(1, deadline.remainingTime())));
        if (!stopped) {
            clock.release();
            return false;
        }
        // What the worker emitted before the gate: the frames it asked for are queued now.
        QCoreApplication::sendPostedEvents();
        bool onlyPolls = false;
        const int queued = linkidle::queuedFrames(&onlyPolls);
        const int from = processor.requestLog().size();
        clock.release();

        // A frame under way at the gate is logged and still queued: counting it twice only waits
        // for one request more.
        int pollAt = -1;
        const bool polled = QTest::qWaitFor([&] {
            const auto log = processor.requestLog();
            for (int i = from + queued; i < log.size(); ++i) {
                if (isStatusPoll(log[i])) {
                    pollAt = i;
                    return true;
                }
            }
            return false;
        }, int(qMax<qint64>(1, deadline.remainingTime())));
        if (!polled)
            return false;
        const auto log = processor.requestLog();
        if (onlyPolls && std::all_of(log.begin() + from, log.begin() + pollAt + 1, isStatusPoll))
            return true;
    }
    return false;
}
