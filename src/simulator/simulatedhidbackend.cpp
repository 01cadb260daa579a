/*
 * Simulates the HID transport for tests: each Device is a path with an identity, an optional
 * SimulatedProcessor and the faults asked of it, and each Handle is one open of a device with a
 * queue of answer reports, each due at a time on the backend's clock. A write hands the report to
 * the processor and queues its answers with ready times; a read returns the front report once its
 * time has come, otherwise it waits on `changed` until the next report is due or the deadline
 * passes. One mutex, `lock`, guards every device and handle, and removal and arrival notices are
 * emitted only after it is released. Leaving the bus bumps the device's generation, which kills
 * every handle opened before; a restart into the loader sets returnAtUs, and enumerate and open
 * bring the device back once that time has passed.
 */
#include "simulator/simulatedhidbackend.h"

#include "link/deviceframe.h"
#include "link/hidrawnode.h"
#include "link/linkclock.h"
#include "link/transportstate.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

struct SimulatedHidBackend::Device {
    QString path;
    HidDeviceId id;
    std::unique_ptr<SimulatedProcessor> processor;     // null for a foreign device
    bool present = true;
    // Bumped by every unplug: a handle opened before it is dead.
    int generation = 0;
    // Each of these counts down by one per failed read or write, or per stalled write, until zero.
    int failingWrites = 0;
    int failingReads = 0;
    int stalledWrites = 0;
    qint64 stallUs = 0;
    qint64 latencyUs = 0;
    // Counters for the test accessors: opens counts successful opens and writes counts reports
    // that passed every fault.
    int opens = 0;
    int writes = 0;
    // The handle last opened on the device; after an unplug it may still name a dead handle, which
    // open tells apart by generation.
    HidHandle openHandle = invalidHidHandle;
    // A restart into the loader: away from the bus until then (the backend's clock); -1 none.
    qint64 returnAtUs = -1;
    qint64 restartUs = 2000000;
    std::optional<HidDeviceId> loaderId;
    std::function<bool(const LoggedRequest &)> unplugWhen;
    std::function<bool(const LoggedRequest &)> unplugOnWrite;
    // Left by unplugOnWriteOf: the removal notice goes out once the failed write has returned.
    bool removalNoticeDue = false;
    // The request-report count at which unplugInRequest cuts the device off; 0 means not armed.
    int unplugInRequestAt = 0;
};

struct SimulatedHidBackend::Handle {
    // Fixed at open, along with the device's generation; a later unplug makes the two differ, and
    // every write and read then fails.
    Device *device = nullptr;
    int generation = 0;
    struct Pending {
        qint64 readyUs;
        QByteArray report;
        bool restartAfter = false;  // the device leaves the bus once this report has been read
    };
    // Kept in non-decreasing readyUs order, because write never queues a report earlier than the
    // last one.
    std::deque<Pending> input;
    // Set by wake and consumed by exactly one read, which returns Woken.
    bool wakePending = false;
    bool closing = false;
    // Threads inside read's wait or stallWrite's sleep; close does not return while this is above
    // zero.
    int readers = 0;
};

SimulatedHidBackend::SimulatedHidBackend(LinkClock *clock, QObject *parent)
    : HidBackend(parent)
    , fixedClock(clock)
{
}

SimulatedHidBackend::~SimulatedHidBackend()
{
    // The keys are copied first because close removes each handle from `handles`.
    const QList<HidHandle> open = handles.keys();
    for (HidHandle handle : open)
        close(handle);
}

LinkClock &SimulatedHidBackend::clock() const
{
    return fixedClock ? *fixedClock : linkClock();
}

SimulatedHidBackend::Device *SimulatedHidBackend::findDevice(const QString &path) const
{
    for (const std::unique_ptr<Device> &device : devices) {
        if (device->path == path)
            return device.get();
    }
    return nullptr;
}

SimulatedHidBackend::Device &SimulatedHidBackend::deviceFor(const QString &path)
{
    Device *device = findDevice(path);
    Q_ASSERT_X(device, "SimulatedHidBackend", "no simulated device at this path");
    return *device;
}

SimulatedHidBackend::Handle *SimulatedHidBackend::findHandle(HidHandle handle) const
{
    // The raw pointer is only good while `lock` is held, because close can drop the table's
    // shared_ptr.
    return handles.value(handle).get();
}

SimulatedProcessor &SimulatedHidBackend::addProcessor(const QString &path, const HidDeviceId &id)
{
    QMutexLocker locker(&lock);
    auto device = std::make_unique<Device>();
    device->path = path;
    device->id = id;
    device->processor = std::make_unique<SimulatedProcessor>();
    SimulatedProcessor &result = *device->processor;
    // The returned reference stays valid as `devices` grows, since each Device lives behind its
    // own unique_ptr.
    devices.push_back(std::move(device));
    return result;
}

SimulatedProcessor &SimulatedHidBackend::addProcessor(const QString &path)
{
    return addProcessor(path, processorDeviceId());
}

void SimulatedHidBackend::addForeignDevice(const QString &path, const HidDeviceId &id)
{
    QMutexLocker locker(&lock);
    auto device = std::make_unique<Device>();
    device->path = path;
    device->id = id;
    devices.push_back(std::move(device));
}

SimulatedProcessor *SimulatedHidBackend::processor(const QString &path)
{
    QMutexLocker locker(&lock);
    Device *device = findDevice(path);
    return device ? device->processor.get() : nullptr;
}

void SimulatedHidBackend::unplug(const QString &path)
{
    {
        QMutexLocker locker(&lock);
        Device &device = deviceFor(path);
        // Already off the bus, so no second removal notice goes out; clearing returnAtUs cancels a
        // pending return from a restart.
        if (!device.present) {
            // Pulled while away for its restart: it stays away.
            device.returnAtUs = -1;
            return;
        }
        leaveBus(device);
    }
    // Outside the lock: a receiver in this thread may call straight back into the backend.
    emit deviceRemoved(path);
}

void SimulatedHidBackend::plug(const QString &path)
{
    bool removed = false;
    {
        QMutexLocker locker(&lock);
        Device &device = deviceFor(path);
        if (device.present)
            return;
        device.present = true;
        device.returnAtUs = -1;
        // A removal still owed from unplugOnWriteOf is sent before the arrival, so listeners see
        // the removal first.
        removed = std::exchange(device.removalNoticeDue, false);
    }
    if (removed)
        emit deviceRemoved(path);
    emit deviceArrived(path);
}

void SimulatedHidBackend::unplugOnRequest(const QString &path,
                                          std::function<bool(const LoggedRequest &)> when)
{
    QMutexLocker locker(&lock);
    deviceFor(path).unplugWhen = std::move(when);
}

void SimulatedHidBackend::unplugOnWriteOf(const QString &path, std::function<bool(const LoggedRequest &)> when)
{
    QMutexLocker locker(&lock);
    deviceFor(path).unplugOnWrite = std::move(when);
}

void SimulatedHidBackend::unplugInRequest(const QString &path, int reports)
{
    QMutexLocker locker(&lock);
    // Cleared by unplugsNow once it fires.
    deviceFor(path).unplugInRequestAt = reports;
}

void SimulatedHidBackend::failWrites(const QString &path, int count)
{
    QMutexLocker locker(&lock);
    deviceFor(path).failingWrites = count;
}

void SimulatedHidBackend::failReads(const QString &path, int count)
{
    QMutexLocker locker(&lock);
    deviceFor(path).failingReads = count;
    // A reader already waiting sees the failure at once instead of at its time-out.
    changed.wakeAll();
}

void SimulatedHidBackend::stallWrites(const QString &path, qint64 us, int count)
{
    QMutexLocker locker(&lock);
    Device &device = deviceFor(path);
    device.stalledWrites = count;
    device.stallUs = qMax<qint64>(0, us);
}

void SimulatedHidBackend::setReportLatencyUs(const QString &path, qint64 us)
{
    QMutexLocker locker(&lock);
    deviceFor(path).latencyUs = qMax<qint64>(0, us);
}

void SimulatedHidBackend::setLoaderRestart(const QString &path, qint64 us)
{
    QMutexLocker locker(&lock);
    // Stored as given: a negative value means the device never returns.
    deviceFor(path).restartUs = us;
}

void SimulatedHidBackend::setLoaderIdentity(const QString &path, const HidDeviceId &loaderId)
{
    QMutexLocker locker(&lock);
    deviceFor(path).loaderId = loaderId;
}

void SimulatedHidBackend::leaveBus(Device &device)
{
    device.present = false;
    // Every handle opened before this keeps the old generation, so write and read refuse it from
    // now on.
    ++device.generation;
    if (device.processor)
        device.processor->loseUnfinishedRequest();
    // Wakes blocked readers so they find the device gone and return Failed.
    changed.wakeAll();
}

bool SimulatedHidBackend::beginsPickedRequest(const Device &device, const quint8 *report)
{
    // Report ID, three sync bytes and the start byte, then the header's fields.
    const quint8 *frame = report + 1;
    // Without a predicate nothing is parsed; a report that does not open with the sync bytes and
    // start byte is treated as a continuation, not a request start.
    if (!device.unplugOnWrite || frame[0] != syncByte || frame[1] != syncByte || frame[2] != syncByte
        || frame[3] != frameStartByte)
        return false;
    LoggedRequest request;
    // Byte 5 of the frame is skipped; only the header fields a predicate can test are filled, and
    // the payload stays empty.
    request.direction = frame[4];
    request.group = frame[6];
    request.dataClass = frame[7];
    request.channel = frame[8];
    request.record = frame[9];
    return device.unplugOnWrite(request);
}

bool SimulatedHidBackend::unplugsNow(Device &device, int loggedBefore)
{
    if (device.unplugInRequestAt > 0
        && device.processor->unfinishedRequestReports() == device.unplugInRequestAt) {
        device.unplugInRequestAt = 0;
        return true;
    }
    if (!device.unplugWhen)
        return false;
    const RequestLog log = device.processor->requestLog();
    // Comparing with the size noted before this write means only a request decoded by this very
    // write can trigger; size() counts dropped entries too, so the comparison holds even after the
    // log drops some.
    if (log.size() > loggedBefore && device.unplugWhen(log.last())) {
        device.unplugWhen = nullptr;
        return true;
    }
    return false;
}

void SimulatedHidBackend::leaveForRestart(Device &device)
{
    leaveBus(device);
    // For example, restartUs 2000000 at a clock of 5000000 gives returnAtUs 7000000; a negative
    // restartUs keeps -1, so the device never returns.
    device.returnAtUs = device.restartUs < 0 ? -1 : clock().nowUs() + device.restartUs;
    if (device.loaderId)
        device.id = *device.loaderId;
}

QStringList SimulatedHidBackend::takeReturnedDevices()
{
    QStringList returned;
    const qint64 nowUs = clock().nowUs();
    for (const std::unique_ptr<Device> &device : devices) {
        // Runs with `lock` held; only devices away for a restart that has a finite return time
        // come back.
        if (!device->present && device->returnAtUs >= 0 && nowUs >= device->returnAtUs) {
            device->present = true;
            device->returnAtUs = -1;
            returned.append(device->path);
        }
    }
    return returned;
}

void SimulatedHidBackend::sendNotices(const QStringList &removed, const QStringList &arrived)
{
    for (const QString &path : removed)
        emit deviceRemoved(path);
    for (const QString &path : arrived)
        emit deviceArrived(path);
}

bool SimulatedHidBackend::isOpen(const QString &path) const
{
    QMutexLocker locker(&lock);
    const Device *device = findDevice(path);
    return device && device->openHandle != invalidHidHandle;
}

int SimulatedHidBackend::openCount(const QString &path) const
{
    QMutexLocker locker(&lock);
    const Device *device = findDevice(path);
    return device ? device->opens : 0;
}

int SimulatedHidBackend::writeCount(const QString &path) const
{
    QMutexLocker locker(&lock);
    const Device *device = findDevice(path);
    return device ? device->writes : 0;
}

QVector<HidDeviceInfo> SimulatedHidBackend::enumerate()
{
    QStringList arrived;
    QMutexLocker locker(&lock);
    // Returned devices are marked present before the listing, so they appear in this same result.
    arrived = takeReturnedDevices();
    QVector<HidDeviceInfo> result;
    for (const std::unique_ptr<Device> &device : devices) {
        if (device->present)
            result.append({ device->path, device->id });
    }
    // Ordered by comparePaths, the same order the hidraw backend's node paths are compared in.
    std::stable_sort(result.begin(), result.end(), [](const HidDeviceInfo &a, const HidDeviceInfo &b) {
        return HidrawNode::comparePaths(a.path, b.path) < 0;
    });
    locker.unlock();
    // Arrival notices go out with the lock released, as a receiver may call back into the backend.
    sendNotices({}, arrived);
    return result;
}

HidHandle SimulatedHidBackend::open(const QString &path, const HidDeviceId &required)
{
    QMutexLocker locker(&lock);
    const QStringList arrived = takeReturnedDevices();
    if (!arrived.isEmpty()) {
        locker.unlock();
        sendNotices({}, arrived);
        // State may have changed while unlocked, so the device is looked up only after relocking.
        locker.relock();
    }
    Device *device = findDevice(path);
    // As the hidraw backend: present, the required identity, and not open elsewhere.
    if (!device || !device->present || device->id != required)
        return invalidHidHandle;
    // A handle from before an unplug belongs to a node that is gone: like hidraw, the new node opens
    // while the old file is still open.
    if (device->openHandle != invalidHidHandle) {
        const auto old = handles.constFind(device->openHandle);
        // A live handle of the current generation blocks a second open; a stale one does not.
        if (old != handles.constEnd() && (*old)->generation == device->generation)
            return invalidHidHandle;
    }
    auto handle = std::make_shared<Handle>();
    handle->device = device;
    handle->generation = device->generation;
    // Handle numbers only grow, so a closed number is never handed out again.
    const HidHandle number = nextHandle++;
    handles.insert(number, handle);
    device->openHandle = number;
    ++device->opens;
    return number;
}

void SimulatedHidBackend::close(HidHandle number)
{
    QMutexLocker locker(&lock);
    // The local shared_ptr keeps the Handle alive for readers or a stalled writer still using it.
    const std::shared_ptr<Handle> handle = handles.take(number);
    if (!handle)
        return;
    handle->closing = true;
    // Closing a stale handle after a reopen must not clear the newer handle's slot.
    if (handle->device->openHandle == number)
        handle->device->openHandle = invalidHidHandle;
    changed.wakeAll();
    // A reader that was waiting still holds the handle; it leaves on the wake above. The wait is
    // in real time whatever the clock: the reader runs, it does not sleep.
    while (handle->readers > 0)
        changed.wait(&lock);
    Device &device = *handle->device;
    // The late removal notice from unplugOnWriteOf is sent by the first close after it, once only.
    if (!std::exchange(device.removalNoticeDue, false))
        return;
    const QString path = device.path;
    locker.unlock();
    emit deviceRemoved(path);
}

bool SimulatedHidBackend::write(HidHandle number, const quint8 *report)
{
    QMutexLocker locker(&lock);
    // Shared: a stalled write keeps the handle while a close takes it out of the table.
    const std::shared_ptr<Handle> handle = handles.value(number);
    if (!handle)
        return false;
    Device &device = *handle->device;
    if (!device.present || handle->generation != device.generation)
        return false;
    if (device.failingWrites > 0) {
        // A failed write is neither counted nor passed to the processor.
        --device.failingWrites;
        return false;
    }
    if (device.stalledWrites > 0 && !stallWrite(locker, *handle))
        return false;
    // Tested after the stall, so a stalled write can still be the one that unplugs the device.
    if (beginsPickedRequest(device, report)) {
        device.unplugOnWrite = nullptr;
        leaveBus(device);
        device.removalNoticeDue = true;
        return false;
    }
    ++device.writes;
    // A foreign device takes the report and never answers.
    if (!device.processor)
        return true;
    // The log size is only needed when unplugOnRequest is armed.
    const int loggedBefore = device.unplugWhen ? device.processor->requestLog().size() : 0;
    const SimulatedProcessor::Reaction reaction = device.processor->receiveReport(report);
    if (unplugsNow(device, loggedBefore)) {
        // The request has been taken by the processor, but its answers are dropped, not queued.
        leaveBus(device);
        const QString path = device.path;
        locker.unlock();
        emit deviceRemoved(path);
        return true;
    }
    // For example, now 1000, delayUs 500, latency 200 and two answers give ready times 1700 and
    // 1900; taking the later of this and the queue's last time keeps the queue in order.
    qint64 readyUs = clock().nowUs() + reaction.delayUs;
    if (!handle->input.empty())
        readyUs = qMax(readyUs, handle->input.back().readyUs);
    for (const QByteArray &answer : reaction.reports) {
        readyUs += device.latencyUs;
        handle->input.push_back({ readyUs, answer });
    }
    if (reaction.restart) {
        // With no answer to wait for, the device leaves at once; otherwise it leaves once the last
        // answer has been read.
        if (reaction.reports.isEmpty()) {
            leaveForRestart(device);
            const QString path = device.path;
            locker.unlock();
            sendNotices({ path }, {});
            return true;
        }
        handle->input.back().restartAfter = true;
    }
    if (!reaction.reports.isEmpty())
        changed.wakeAll();
    return true;
}

bool SimulatedHidBackend::stallWrite(QMutexLocker &locker, Handle &handle)
{
    Device &device = *handle.device;
    // The stall is taken from the count before sleeping, so concurrent writes each take their own.
    --device.stalledWrites;
    const qint64 us = device.stallUs;
    // Counted with the readers, so that a close waits until the writer has left the device.
    ++handle.readers;
    // The lock is released for the sleep so readers, closes and other writes can run meanwhile.
    locker.unlock();
    clock().sleepUs(us);
    locker.relock();
    --handle.readers;
    // Wakes the close that is waiting for readers to reach zero.
    if (handle.closing)
        changed.wakeAll();
    return !handle.closing;
}

HidReadStatus SimulatedHidBackend::read(HidHandle number, quint8 *report, int timeoutMs)
{
    // Zeroed first so that every return other than Report leaves an all-zero buffer.
    std::memset(report, 0, hidReportSize);
    QMutexLocker locker(&lock);
    const std::shared_ptr<Handle> handle = handles.value(number);
    if (!handle)
        return HidReadStatus::Failed;
    LinkClock &time = clock();
    // A negative timeout counts as 0: one look at the queue, then TimedOut.
    const qint64 deadlineUs = time.nowUs() + qint64(qMax(0, timeoutMs)) * 1000;
    for (;;) {
        // Close and wake are checked before the device, so they win over a device that is gone.
        if (handle->closing)
            return HidReadStatus::Woken;
        if (handle->wakePending) {
            handle->wakePending = false;
            return HidReadStatus::Woken;
        }
        Device &device = *handle->device;
        if (!device.present || handle->generation != device.generation)
            return HidReadStatus::Failed;
        if (device.failingReads > 0) {
            --device.failingReads;
            return HidReadStatus::Failed;
        }
        const qint64 nowUs = time.nowUs();
        if (!handle->input.empty() && handle->input.front().readyUs <= nowUs) {
            std::memcpy(report, handle->input.front().report.constData(), hidReportSize);
            const bool restart = handle->input.front().restartAfter;
            handle->input.pop_front();
            // The rest of the queue is discarded, since the device leaves for its restart right
            // after this report.
            if (restart) {
                handle->input.clear();
                leaveForRestart(device);
                const QString path = device.path;
                locker.unlock();
                sendNotices({ path }, {});
            }
            return HidReadStatus::Report;
        }
        if (nowUs >= deadlineUs)
            return HidReadStatus::TimedOut;
        // Sleeps until the earlier of the deadline and the front report's ready time; a write that
        // queues an earlier report wakes it through `changed`.
        const qint64 nextUs = handle->input.empty() ? deadlineUs : qMin(deadlineUs, handle->input.front().readyUs);
        ++handle->readers;
        time.waitUntil(changed, lock, nextUs);
        --handle->readers;
        // Passes the wake on to a close waiting for readers to reach zero.
        if (handle->closing)
            changed.wakeAll();
    }
}

void SimulatedHidBackend::drain(HidHandle number)
{
    QMutexLocker locker(&lock);
    Handle *handle = findHandle(number);
    if (!handle)
        return;
    const qint64 nowUs = clock().nowUs();
    // Only reports already due are dropped; answers still in flight stay queued.
    while (!handle->input.empty() && handle->input.front().readyUs <= nowUs)
        handle->input.pop_front();
}

void SimulatedHidBackend::wake(HidHandle number)
{
    QMutexLocker locker(&lock);
    if (Handle *handle = findHandle(number)) {
        handle->wakePending = true;
        // wakeAll because the reader waits on the shared condition together with other handles.
        changed.wakeAll();
    }
}

bool SimulatedHidBackend::startMonitor()
{
    // Notices go out whenever a device is plugged or unplugged.
    return true;
}
