// Memory of a connection that stays idle for one hour against the simulated processor, in virtual
// time: the worker polls the status every few milliseconds and the processor logs each request.
// The resident memory the process gains from the end of the read-out to the end of the hour is
// the figure. Goal: bounded, under 4 MB however long the hour (an unbounded log grew by about
// 20 MB an hour in real time).

#include "simulatedlink.h"

#include "link/linkclock.h"
#include "link/manuallinkclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 hourUs = 3600LL * 1000 * 1000;
constexpr double goalMegabytes = 4.0;

double residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0.0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ManualLinkClock clock;
    setLinkClock(&clock);
    int requests = 0;
    int kept = 0;
    double grown = 0.0;
    QElapsedTimer wall;
    {
        SimulatedLink link;
        if (!link.open())
            return 1;
        DataCommunication &worker = link.create();
        QSignalSpy done(&worker, &DataCommunication::reDataOver);
        link.start();
        if (!QTest::qWaitFor([&] { return done.count() > 0; }, 10000))
            return 1;

        const double before = residentMegabytes();
        const qint64 startUs = clock.nowUs();
        wall.start();
        // The event loop, not a wait that sleeps between its looks: the worker's polls are queued
        // by the GUI thread, and a sleeping GUI thread would let virtual time run on without them.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (clock.nowUs() - startUs >= hourUs)
                app.quit();
        });
        watch.start(1);
        app.exec();
        grown = residentMegabytes() - before;
        const RequestLog log = link.processor->requestLog();
        requests = log.size();
        kept = log.size() - log.firstKept();
    }
    setLinkClock(nullptr);
    std::printf("one virtual hour of an idle connection (%.1f s real): %d requests, %d kept in the "
                "simulator's log, resident memory %+.2f MB; goal: under %.1f MB: %s\n",
                double(wall.elapsed()) / 1000.0, requests, kept, grown, goalMegabytes,
                grown < goalMegabytes ? "met" : "NOT met");
    return 0;
}
