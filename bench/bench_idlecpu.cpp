// CPU time of a connected, idle editor (the worker polling the status of the simulated
// processor, 1 ms per report) over 5 s, as a share of one core. Goal: under 2 %.
// For scale it also prints what a bare thread costs here that only sleeps 5 ms at a time, the
// pause every transaction ends with: on a virtual machine each wake-up is expensive.

#include "simulatedlink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

constexpr int measuredMs = 5000;
constexpr double goalPercent = 2.0;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double bareSleepLoopPercent()
{
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::thread sleeper([start] {
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    sleeper.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * (processCpuSeconds() - cpuBefore) / wall;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double bare = bareSleepLoopPercent();
    SimulatedLink link;
    if (!link.open())
        return 1;
    DataCommunication &worker = link.create();
    QSignalSpy done(&worker, &DataCommunication::reDataOver);
    QSignalSpy polls(&worker, &DataCommunication::reLampDataOver);
    link.start();
    if (!done.wait(10000))
        return 1;

    const int pollsBefore = polls.count();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(measuredMs, &app, &QCoreApplication::quit);
    app.exec();
    const double share = 100.0 * (processCpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
    std::printf("idle connection: %.2f %% of one core over %lld ms (%d status polls answered); goal < %.1f %%: %s"
                " (a bare 5 ms sleep loop costs %.2f %% here)\n",
                share, static_cast<long long>(wall.elapsed()), polls.count() - pollsBefore, goalPercent,
                share < goalPercent ? "met" : "NOT met", bare);
    return 0;
}
