// The transfer of a large firmware file (a 262139-byte DSP part, a 104-byte panel part and a
// 200-byte MCU part) to the simulated loader answering each report after 1 ms, compared with its
// floor: the answered frames times 1 ms, plus the one-second connect pulse and the six seconds
// after each of the three restarts into the loader. The pulse and the waits pass in virtual time
// (they would otherwise be nineteen seconds of waiting); the reports take their real 1 ms.
// Goal: at most 1.05 x the floor.

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/hid_usbtool.h"
#include "link/steadylinkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QEventLoop>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

constexpr int runs = 3;
constexpr double goal = 1.05;
constexpr qint64 reportLatencyUs = 1000;
constexpr qint64 pulseUs = 1000000;
constexpr qint64 restartWaitUs = 6000000;
const QString path = QStringLiteral("bench-1:1.0");

// Real time, except that sleeps pass at once and move the clock on by their length.
class SleeplessClock : public SteadyLinkClock {
public:
    qint64 nowUs() const override { return SteadyLinkClock::nowUs() + slept.load(); }
    void sleepUs(qint64 us) override
    {
        if (us > 0)
            slept.fetch_add(us);
    }
    bool waitUntil(QWaitCondition &condition, QMutex &mutex, qint64 deadlineUs) override
    {
        const qint64 remainingUs = deadlineUs - nowUs();
        if (remainingUs <= 0)
            return false;
        QDeadlineTimer deadline(Qt::PreciseTimer);
        deadline.setPreciseRemainingTime(0, remainingUs * 1000, Qt::PreciseTimer);
        return condition.wait(&mutex, deadline);
    }

private:
    std::atomic<qint64> slept { 0 };
};

QByteArray filler(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) % 0x40);
    return bytes;
}

int checkOf(const QByteArray &image)
{
    quint8 check = 0x12;
    for (int i = 4; i < image.size(); ++i)
        check ^= quint8(image.at(i));
    return check;
}

void loadLargeFile()
{
    QMutexLocker locker(&commLock);
    firmwareDspImage = filler(262139, 1);
    firmwareMcuImage = filler(200, 2);
    firmwarePanelImage = filler(104, 3);
    panelChecksum = checkOf(firmwarePanelImage);
    mcuChecksum = checkOf(firmwareMcuImage);
    dspFlashAddress = 0;
    panelUpgradeStep = 0;
    dspUpgradeStep = 0;
    mcuUpgradeStep = 1;
    upgradeConnectFirst = true;
    upgradeTotalSteps = 5975;
    clearFrameQueues();
}

// One transfer; returns its time on the clock and the frames answered, or -1.
double transferMs(SleeplessClock &clock, int *answered)
{
    SimulatedHidBackend backend;
    setHidBackend(&backend);
    SimulatedProcessor &processor = backend.addProcessor(path);
    backend.setReportLatencyUs(path, reportLatencyUs);
    HID_UsbTool tool;
    currentDevicePath = path;
    upgradeDevicePaths = QStringList { path };
    upgradeDeviceIndex = 0;
    loadLargeFile();
    if (!tool.OpenUsbDevice())
        return -1;

    // The main window's part: the restart's removal only closes, and the reopen comes on request.
    QObject window;
    QObject::connect(&backend, &HidBackend::deviceRemoved, &window, [](const QString &removed) {
        if (removed == currentDevicePath && currentUpgradeCommand == UpgradeRestart)
            deviceOpen = false;
    }, Qt::QueuedConnection);
    DataCommunication worker;
    QObject::connect(&worker, &DataCommunication::ReOpenUSB, &window, [&tool] { tool.ReOpenUsbDevice(); },
                     Qt::BlockingQueuedConnection);
    QEventLoop loop;
    std::atomic<qint64> endUs { 0 };
    std::atomic<bool> failed { false };
    // Timed in the worker's thread, as the finish is answered.
    QObject::connect(&worker, &DataCommunication::closeUpDateHex, &window, [&] { endUs = clock.nowUs(); },
                     Qt::DirectConnection);
    QObject::connect(&worker, &DataCommunication::USB_Closed, &window, [&] { failed = true; }, Qt::DirectConnection);
    QObject::connect(&worker, &DataCommunication::USB_Closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(&worker, &DataCommunication::closeUpDateHex, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    upgradeMode = 1;
    deviceConnected = true;
    const qint64 startUs = clock.nowUs();
    worker.start();
    loop.exec();

    worker.StopCommunication();
    tool.CloseUsbDevice();
    worker.wait();
    upgradeMode = 0;
    setHidBackend(nullptr);
    if (failed)
        return -1;
    *answered = 0;
    for (const SimulatedProcessor::LoggedRequest &request : processor.requestLog()) {
        if (request.dataClass == ClassSystem && isUpgradeCommand(request.channel))
            ++*answered;
    }
    return double(endUs - startUs) / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    resetDeviceModel();
    SleeplessClock clock;
    setLinkClock(&clock);
    std::vector<double> ratios;
    double floorMs = 0;
    int frames = 0;
    for (int run = 0; run < runs; ++run) {
        const double ms = transferMs(clock, &frames);
        if (ms < 0) {
            std::printf("firmware transfer: failed\n");
            return 1;
        }
        floorMs = (double(frames) * reportLatencyUs + pulseUs + 3.0 * restartWaitUs) / 1000.0;
        ratios.push_back(ms / floorMs);
    }
    setLinkClock(nullptr);
    const double result = median(ratios);
    std::printf("firmware transfer: %d frames, floor %.0f ms (frames x 1 ms + 1 s pulse + 3 x 6 s), "
                "time/floor median %.3f over %d runs (best %.3f, worst %.3f); goal <= %.2f: %s\n",
                frames, floorMs, result, runs, *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), goal, result <= goal ? "met" : "NOT met");
    return 0;
}
