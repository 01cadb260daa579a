// Latency from an edit of one record in workingImage to the simulated processor (1 ms per report)
// having received its frame, on an otherwise idle connection: no window, only the worker and its
// change detection. Median and 95th percentile over a few hundred edits. Goal: median under 15 ms.

#include "simulatedlink.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int edits = 300;
constexpr double goalMedianMs = 15.0;
constexpr int editedChannel = 6;

using Clock = std::chrono::steady_clock;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SimulatedLink link;
    if (!link.open())
        return 1;
    DataCommunication &worker = link.create();
    QSignalSpy done(&worker, &DataCommunication::reDataOver);
    link.start();
    if (!done.wait(10000))
        return 1;

    std::vector<double> latenciesMs;
    std::atomic<bool> failed { false };
    // The edits come from a thread of their own, so that the GUI thread only runs its event loop,
    // as it does in the program while the user turns a knob.
    std::thread editor([&] {
        QRandomGenerator random(7);
        for (int i = 0; i < edits; ++i) {
            // Edits land anywhere in the worker's cycle of polls and pauses.
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(12000)));
            const quint16 gain = quint16(100 + i % 400);
            const Clock::time_point start = Clock::now();
            {
                QMutexLocker lock(&commLock);
                workingImage.outputs[editedChannel].gain = gain;
            }
            while (link.processor->scene().outputs[editedChannel].gain != gain) {
                if (Clock::now() - start > std::chrono::seconds(5)) {
                    failed = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    editor.join();
    if (failed)
        return 1;

    const double median = percentile(latenciesMs, 0.5);
    std::printf("edit to frame: median %.2f ms, 95th percentile %.2f ms over %d edits; goal median < %.0f ms: %s\n",
                median, percentile(latenciesMs, 0.95), edits, goalMedianMs, median < goalMedianMs ? "met" : "NOT met");
    return 0;
}
