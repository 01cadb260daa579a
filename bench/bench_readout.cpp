// Wall time of a connection's full read-out (the identification and 29 requests) against the
// simulated processor answering after 1 ms per report, compared with its floor: the answer
// reports times 1 ms plus the 5 ms pause of every transaction. Goal: at most 1.10 x the floor.

#include "simulatedlink.h"

#include "link/deviceframe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <cstdio>

namespace {

constexpr int runs = 7;
constexpr double goal = 1.10;
constexpr qint64 transactionPauseUs = 5000;

int answerReports(const SimulatedProcessor::LoggedRequest &request)
{
    int payload = recordSize;
    if (request.dataClass == ClassOutputChannel)
        payload = int(sizeof(OutputChannelRecord));
    else if (request.dataClass == ClassSystem
             && (request.channel == SystemSceneName || request.channel == SystemIdentification))
        payload = sceneNameSize;
    const int frame = frameHeaderSize + payload + frameTrailerSize;
    return (frame + hidReportDataSize - 1) / hidReportDataSize;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<double> ratios;
    double floorMs = 0;
    for (int run = 0; run < runs; ++run) {
        SimulatedLink link;
        if (!link.open())
            return 1;
        DataCommunication &worker = link.create();
        QSignalSpy done(&worker, &DataCommunication::reDataOver);
        QElapsedTimer timer;
        timer.start();
        link.start();
        if (!done.wait(10000))
            return 1;
        const double wallMs = double(timer.nsecsElapsed()) / 1e6;

        const RequestLog log = link.processor->requestLog();
        int reports = 0;
        for (int i = 0; i < 30 && i < log.size(); ++i)
            reports += answerReports(log[i]);
        floorMs = (double(reports) * SimulatedLink::reportLatencyUs + 30.0 * transactionPauseUs) / 1000.0;
        ratios.push_back(wallMs / floorMs);
    }
    const double median = percentile(ratios, 0.5);
    std::printf("read-out: floor %.1f ms (answer reports x 1 ms + 30 x 5 ms), wall/floor median %.3f "
                "over %d runs (best %.3f, worst %.3f); goal <= %.2f: %s\n",
                floorMs, median, runs, percentile(ratios, 0.0), percentile(ratios, 1.0), goal,
                median <= goal ? "met" : "NOT met");
    return 0;
}
