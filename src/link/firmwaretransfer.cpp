#include "link/firmwaretransfer.h"

#include "link/bufdataproce.h"
#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "link/workerpass.h"

#include "model/devicemodel.h"

#include <cstring>

namespace {

constexpr qint64 usPerMs = 1000;
constexpr qint64 usPerSecond = 1000 * usPerMs;
constexpr qint64 connectPulseUs = 1 * usPerSecond;
// The processor leaves the bus after '6' and comes back as its loader within this time.
constexpr qint64 loaderRestartUs = 6 * usPerSecond;
constexpr qint64 emptyQueuePauseUs = 50 * usPerMs;
constexpr qint64 zeroReportPauseUs = 10 * usPerMs;
constexpr qint64 idleWaitUs = 3 * usPerMs;
constexpr int readWaitMs = 1000;
// A HID report goes out at most once per USB frame. A HID layer that completes a write at once
// would otherwise flood the device with the pulse (and, in virtual time, never let the second
// pass).
constexpr qint64 usbFrameUs = 1 * usPerMs;

constexpr quint8 pulseFirst = 0x43;     // 'C'
constexpr quint8 pulseSecond = 0x11;

bool allZero(const quint8 *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Frame byte offsets of an answer that starts at the first data byte of its report.
constexpr int statusByte = 4;
constexpr int groupByte = 6;
constexpr int classByte = 7;
constexpr int commandByte = 8;
constexpr int recordByte = 9;
constexpr int lengthByte = 12;

} // namespace

int FirmwareTransfer::answerLimitSeconds(int command)
{
    switch (command) {
    case UpgradeRestart:
        return 8;
    case UpgradePanelStart:
    case UpgradeMcuStart:
        return 12;
    case UpgradePanelCheck:
    case UpgradeFinish:
        return 3;
    case UpgradeDspErase:
        return 40;
    case UpgradeDspData:
        return 10;
    case UpgradePanelData:
    case UpgradeMcuData:
    default:
        return 5;
    }
}

bool FirmwareTransfer::stopping() const
{
    return worker.stopped.load() || worker.isInterruptionRequested();
}

void FirmwareTransfer::RunUpgradeTransaction()
{
    transactionStart = resentSince >= 0 ? resentSince : linkClock().nowUs();
    worker.transactionStart = transactionStart;
    if (WriteUpgradeFrame())
        ReadUpgradeAnswer();
}

// --- Write step -----------------------------------------------------------------------------

bool FirmwareTransfer::WriteUpgradeFrame()
{
    LinkClock &clock = linkClock();
    const HidHandle handle = hidWriteHandle.load();
    if (handle == invalidHidHandle || !deviceOpen.load()) {
        clock.sleepUs(idleWaitUs);
        return false;
    }

    int command;
    QByteArray frame;
    {
        WorkerPass pass(worker.stopped);
        if (!pass.live())
            return false;
        refill();
        if (frameQueue.isEmpty()) {
            // Everything has been sent; the main window ends the connection.
            pass.unlock();
            clock.sleepUs(emptyQueuePauseUs);
            return false;
        }
        if (upgradeCommandQueue.isEmpty()) {
            // Not a firmware frame; it has no place in this connection.
            popFrameQueue();
            return false;
        }
        command = upgradeCommandQueue.first();
        worker.currentCommand = command;
        currentUpgradeCommand = command;
        frame = frameQueue.first();
    }

    if (command == UpgradeConnectPulse) {
        sendConnectPulse(handle);
        return false;
    }
    if (resentSince >= 0 && clock.nowUs() - resentSince >= answerLimitSeconds(command) * usPerSecond) {
        // The frame's time has gone while it was answered amiss: sent again, it would only be late.
        worker.reportClosed();
        return false;
    }
    worker.bufProc->LoadFrame(frame);
    if (!worker.bufProc->NextReport())
        return false;
    // A failed write shows as a missing echo, within the command's answer limit.
    hidBackend().write(handle, writeReport);
    // A processor that left the bus at once still took its restart; the read step goes on with it.
    return deviceOpen.load() || command == UpgradeRestart;
}

void FirmwareTransfer::sendConnectPulse(HidHandle handle)
{
    std::memset(writeReport, 0, sizeof writeReport);
    for (int i = 1; i + 1 < hidReportSize; i += 2) {
        writeReport[i] = pulseFirst;
        writeReport[i + 1] = pulseSecond;
    }
    LinkClock &clock = linkClock();
    HidBackend &backend = hidBackend();
    const QString text = DataCommunication::tr("连接Usb");
    for (;;) {
        const qint64 writeStart = clock.nowUs();
        // Nothing answers the pulse, and a write it loses does no harm.
        backend.write(handle, writeReport);
        const qint64 took = clock.nowUs() - writeStart;
        if (took < usbFrameUs)
            clock.sleepUs(usbFrameUs - took);
        emit worker.showHexProcess(text);
        if (!deviceOpen.load() || stopping())
            return;
        if (clock.nowUs() - transactionStart > connectPulseUs) {
            WorkerPass pass(worker.stopped);
            if (!pass.live())
                return;
            if (!upgradeCommandQueue.isEmpty() && upgradeCommandQueue.first() == UpgradeConnectPulse)
                popFrameQueue();
            return;
        }
    }
}

// --- Read step ------------------------------------------------------------------------------

void FirmwareTransfer::ReadUpgradeAnswer()
{
    const int command = worker.currentCommand;
    if (command == UpgradeDspErase)
        emit worker.showHexProcess(DataCommunication::tr("擦除中..."));

    const HidHandle handle = hidReadHandle.load();
    if (handle == invalidHidHandle || !deviceOpen.load()) {
        if (command == UpgradeRestart)
            restartWithoutEcho();
        return;
    }

    LinkClock &clock = linkClock();
    HidBackend &backend = hidBackend();
    const qint64 deadline = transactionStart + answerLimitSeconds(command) * usPerSecond;
    for (;;) {
        const qint64 left = deadline - clock.nowUs();
        if (left <= 0) {
            // No echo within the limit: the transfer has failed, the restart included; a
            // processor that never echoed '6' is not reopened.
            worker.reportClosed();
            return;
        }
        const int waitMs = int(qMin<qint64>(readWaitMs, (left + usPerMs - 1) / usPerMs));
        std::memset(readReport, 0, sizeof readReport);
        const HidReadStatus status = backend.read(handle, readReport, waitMs);
        if (stopping())
            return;
        switch (status) {
        case HidReadStatus::Report:
            switch (checkEcho(readReport)) {
            case Echo::Good:
                if (command == UpgradeRestart)
                    restartIntoLoader();
                return;
            case Echo::Bad:
                worker.reportClosed();
                return;
            case Echo::Again:
                if (resentSince < 0)
                    resentSince = transactionStart;
                return;
            case Echo::Ignored:
                break;
            }
            break;
        case HidReadStatus::TimedOut:
        case HidReadStatus::Woken:
            break;
        case HidReadStatus::Failed:
            // After '6' the device leaving under the read is the restart itself.
            if (command == UpgradeRestart)
                restartWithoutEcho();
            else
                worker.reportClosed();
            return;
        }
        if (!deviceOpen.load()) {
            // The main window has closed the device: the connection is over, unless this is the
            // restart that '6' asked for.
            if (command == UpgradeRestart)
                restartWithoutEcho();
            return;
        }
    }
}

FirmwareTransfer::Echo FirmwareTransfer::checkEcho(const quint8 *report)
{
    if (allZero(report, hidReportSize)) {
        linkClock().sleepUs(zeroReportPauseUs);
        return Echo::Ignored;
    }
    // An echo always fits one report and starts at its first data byte, so that its byte 8 is the
    // command it answers.
    const quint8 *frame = report + 1;
    const bool framed = frame[0] == syncByte && frame[1] == syncByte && frame[2] == syncByte
                        && frame[3] == frameStartByte;
    if (!framed || frame[classByte] != ClassSystem || !isUpgradeCommand(frame[commandByte]))
        return Echo::Ignored;
    if (frame[commandByte] != worker.currentCommand)
        return Echo::Bad;
    const int length = frame[lengthByte] | frame[lengthByte + 1] << 8;
    if (frameHeaderSize + length + frameTrailerSize > hidReportDataSize)
        return Echo::Bad;
    if (frame[frameHeaderSize + length] != DeviceFrame::checkByte(frame, length)
        || frame[frameHeaderSize + length + 1] != frameEndByte)
        return Echo::Bad;

    WorkerPass pass(worker.stopped);
    if (!pass.live() || upgradeCommandQueue.isEmpty())
        return Echo::Ignored;
    responseHeader.direction = frame[statusByte];
    responseHeader.group = frame[groupByte];
    responseHeader.dataClass = frame[classByte];
    responseHeader.channel = frame[commandByte];
    responseHeader.record = frame[recordByte];
    responseHeader.length = quint16(length);
    const quint8 status = frame[statusByte];
    if (status == StatusAcknowledged || status == StatusData) {
        acceptHead();
        return Echo::Good;
    }
    // Any other status leaves the frame to be sent again, but only a DSP data frame can go twice:
    // it carries its flash address, and a second copy lands where the first did. The other frames
    // have no address: a panel or MCU data frame taken twice would shift the rest of its image,
    // a restart, start or erase would be done again, and what the odd status meant is unknown.
    if (status != StatusRefused && frame[commandByte] == UpgradeDspData)
        return Echo::Again;
    return Echo::Bad;
}

// commLock held.
void FirmwareTransfer::acceptHead()
{
    resentSince = -1;
    const bool finish = upgradeCommandQueue.first() == UpgradeFinish;
    const int count = ++worker.requestCount;
    // Only the finish command's echo completes the progress, whatever the count before it: the
    // progress window closes itself when it shows the total.
    emit worker.submitPersent(qMin(count, qMax(0, upgradeTotalSteps - 1)));
    if (finish) {
        emit worker.submitPersent(upgradeTotalSteps);
        emit worker.closeUpDateHex();
    }
    popFrameQueue();
}

void FirmwareTransfer::restartIntoLoader()
{
    linkClock().sleepUs(loaderRestartUs);
    if (stopping())
        return;
    emit worker.ReOpenUSB();
}

// The processor left the bus before its echo of '6' was read: that is the restart the command asks
// for, so the frame counts as answered and the device is reopened as after an echo.
void FirmwareTransfer::restartWithoutEcho()
{
    if (stopping())
        return;
    {
        WorkerPass pass(worker.stopped);
        if (!pass.live() || upgradeCommandQueue.isEmpty() || upgradeCommandQueue.first() != UpgradeRestart)
            return;
        acceptHead();
    }
    restartIntoLoader();
}

// --- Refill sequences (commLock held) -------------------------------------------------------

void FirmwareTransfer::refill()
{
    if (!frameQueue.isEmpty())
        return;
    if (upgradeConnectFirst) {
        upgradeConnectFirst = false;
        QueueConnectPulse();
        return;
    }
    // Each sequence empties its image in the call that queues its last frames, so an empty image
    // is a sent one.
    if (!firmwarePanelImage.isEmpty())
        QueuePanelUpgrade();
    else if (!firmwareDspImage.isEmpty())
        QueueDspUpgrade();
    else if (!firmwareMcuImage.isEmpty())
        QueueMcuUpgrade();
}

void FirmwareTransfer::queueFrame(int command, bool lastSlice, int lastLength)
{
    worker.fillRequestHeader(DirectionWrite, ClassSystem, command, 0, 0, upgradePayloadLength(command));
    queueUpgradeFrame(worker.bufProc->BuildFrame(lastSlice, lastLength), command);
}

void FirmwareTransfer::QueueConnectPulse()
{
    // A placeholder: the pulse is written as reports of its own and never as this frame.
    worker.fillRequestHeader(DirectionWrite, ClassSystem, UpgradeConnectPulse, 0, 0, upgradeDataBytes);
    queueUpgradeFrame(worker.bufProc->BuildFrame(false, 0), UpgradeConnectPulse);
}

void FirmwareTransfer::QueuePanelUpgrade()
{
    if (panelUpgradeStep == 0) {
        queueFrame(UpgradeRestart);
        queueFrame(UpgradeRestart);
        queueFrame(UpgradePanelStart);
        panelUpgradeStep = 3;
    }
    if (panelUpgradeStep != 3)
        return;
    const int left = firmwarePanelImage.size();
    if (left > upgradeDataBytes) {
        queueFrame(UpgradePanelData);
        return;
    }
    queueFrame(UpgradePanelData, true, left);
    queueFrame(UpgradePanelCheck);
    if (firmwareDspImage.isEmpty() && firmwareMcuImage.isEmpty())
        queueFrame(UpgradeFinish);
    panelUpgradeStep = 6;
}

void FirmwareTransfer::QueueDspUpgrade()
{
    if (dspUpgradeStep == 0) {
        queueFrame(UpgradeRestart);
        queueFrame(UpgradeDspErase);
        dspUpgradeStep = 1;
    }
    if (dspUpgradeStep != 1)
        return;
    const int left = firmwareDspImage.size();
    if (left > dspDataBytes) {
        queueFrame(UpgradeDspData);
        dspFlashAddress += dspDataBytes;
        return;
    }
    if (left == 0)
        return;
    queueFrame(UpgradeDspData, true, left);
    if (!firmwareMcuImage.isEmpty()) {
        dspUpgradeStep = 3;
        return;
    }
    queueFrame(UpgradeFinish);
    dspUpgradeStep = 4;
}

void FirmwareTransfer::QueueMcuUpgrade()
{
    if (mcuUpgradeStep == 0) {
        queueFrame(UpgradeRestart);
        mcuUpgradeStep = 1;
    }
    if (mcuUpgradeStep == 1) {
        queueFrame(UpgradeMcuStart);
        mcuUpgradeStep = 2;
    }
    if (mcuUpgradeStep != 2)
        return;
    const int left = firmwareMcuImage.size();
    if (left > upgradeDataBytes) {
        queueFrame(UpgradeMcuData);
        return;
    }
    queueFrame(UpgradeMcuData, true, left);
    queueFrame(UpgradeFinish);
    mcuUpgradeStep = 4;
}
