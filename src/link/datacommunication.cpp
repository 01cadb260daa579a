#include "link/datacommunication.h"

#include "link/bufdataproce.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/hidbackend.h"
#include "link/linkclock.h"
#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "link/workerpass.h"

#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <cstring>
#include <utility>

namespace {

constexpr qint64 usPerMs = 1000;
// The processor answers well within these; past them the connection counts as lost.
constexpr int reportWaitMs = 5000;
constexpr qint64 answerLimitUs = 5000 * usPerMs;
constexpr qint64 writeLimitUs = 5000 * usPerMs;
constexpr qint64 transactionPauseUs = 5 * usPerMs;
constexpr qint64 zeroReportPauseUs = 10 * usPerMs;
// Short enough that a new connection is served at once, long enough to leave the core idle.
constexpr qint64 idleWaitUs = 3 * usPerMs;
// Longer than any single wait of a transaction, so that a sound worker always ends within it.
constexpr int destroyWaitMs = 7000;

// Offsets into the assembly, which starts at frame byte 3 (the start byte).
constexpr int statusIndex = 1;
constexpr int groupIndex = 3;
constexpr int classIndex = 4;
constexpr int channelIndex = 5;
constexpr int recordIndex = 6;
constexpr int lengthIndex = 9;
constexpr int headerBytes = 13;         // start byte to the end of the length field
constexpr int payloadIndex = 11;

constexpr int identificationLength = 11;
constexpr int nameBytesAnswered = 13;   // the processor's names carry 13 bytes of text
constexpr int nameBytesCleared = 15;    // ... followed by zeros up to byte 14
constexpr int customNameField = 14;
constexpr int workingGroup = 0;

const int systemRecordIds[] = { SystemSourceVolume, SystemGateMaster, SystemChannelTypesLow,
                                SystemChannelTypesHigh, SystemCurrentPreset, SystemMixer };

bool allZero(const quint8 *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

bool isIdentificationRequest(const QByteArray &frame)
{
    if (frame.size() < frameHeaderSize)
        return false;
    FrameHeader header;
    std::memcpy(&header, frame.constData(), frameHeaderSize);
    return header.direction == DirectionRead && header.dataClass == ClassSystem
           && header.channel == SystemIdentification;
}

bool isUserPresetGroup(int group)
{
    return group >= 1 && group <= userPresetCount;
}

int writeLength(int dataClass, int channelOrId, bool whole)
{
    switch (dataClass) {
    case ClassOutputChannel:
        return whole ? int(sizeof(OutputChannelRecord)) : recordSize;
    case ClassInputChannel:
        return whole ? int(sizeof(MusicChannelRecord)) : recordSize;
    case ClassSystem:
        return channelOrId == SystemSceneName ? sceneNameSize : recordSize;
    default:
        return recordSize;
    }
}

// Byte values that do not fit the frame's byte fields would be cut silently into another
// channel, record or group.
bool fitsFrame(int dataClass, int channelOrId, int record, int group)
{
    auto isByte = [](int v) { return v >= 0 && v <= 0xFF; };
    return isByte(dataClass) && isByte(channelOrId) && isByte(record) && isByte(group);
}

} // namespace

DataCommunication::DataCommunication(QObject *parent)
    : QThread(parent)
    , bufProc(new BufDataProce)
{
    // Queued in every case: the slots take commLock, which the change detection holds while it
    // emits, whichever thread runs it.
    const auto queued = Qt::QueuedConnection;
    connect(bufProc, &BufDataProce::sendSYSData, this, &DataCommunication::SendSYSID, queued);
    connect(bufProc, &BufDataProce::delPGGroup, this, &DataCommunication::DelPGGroupID, queued);
    connect(bufProc, &BufDataProce::sendMusicData, this, &DataCommunication::SendMusicDataID, queued);
    connect(bufProc, &BufDataProce::sendOutputData, this, &DataCommunication::SendOutDataID, queued);
    connect(bufProc, &BufDataProce::sendPresetFile, this, &DataCommunication::DownPresetFile, queued);
    connect(bufProc, &BufDataProce::getAllUserProgrom, this, &DataCommunication::GetAllUserProgroms, queued);
    connect(bufProc, &BufDataProce::setDownMCUPreset, this, &DataCommunication::DownMCUPreset, queued);
    connect(bufProc, &BufDataProce::setUpMCUPreset, this, &DataCommunication::UpMCUPreset, queued);
}

DataCommunication::~DataCommunication()
{
    stopped = true;
    requestInterruption();
    quit();
    WaitForThread();
    delete bufProc;
}

void DataCommunication::WaitForThread()
{
    if (wait(QDeadlineTimer(0)))
        return;
    // A read blocked on a silent device returns at once instead of after its time-out.
    const HidHandle handle = hidReadHandle.load();
    if (handle != invalidHidHandle)
        hidBackend().wake(handle);

    // Real time, not the link clock: moving a virtual clock here would run the worker's own
    // limits out under it.
    if (wait(QDeadlineTimer(destroyWaitMs)))
        return;
    // Every wait of the loop is bounded, so only a device call that never returns gets here;
    // ending the thread is better than a program that cannot quit.
    qWarning("The communication thread did not stop; ending it.");
    terminate();
    wait();
}

void DataCommunication::StopCommunication()
{
    {
        // Under the lock, so that an answer checked after this belongs to no request of the
        // next connection, whose requests may follow at once.
        QMutexLocker lock(&commLock);
        if (!stopped.exchange(true))
            undoUnfinishedWork();
        clearFrameQueues();
    }
    requestInterruption();
}

void DataCommunication::undoUnfinishedWork()
{
    connectionReadOutEnded = false;
    // A job runs only once the read-out has ended, so at most one of the two has work to undo.
    const bool readOutCut = work.undo();
    cutJob = sceneJobs().cut();
    readOutUndone = readOutCut || (cutJob && cutJob->modelPutBack);
}

void DataCommunication::takeAnsweredFrame()
{
    popFrameQueue();
    work.frameAnswered();
    if (work.readOutEnded())
        connectionReadOutEnded = true;
}

void DataCommunication::reportClosed()
{
    // A stopped connection has been ended by the main window already.
    if (stopped)
        return;
    if (!closeReported.exchange(true))
        emit USB_Closed();
}

// --- Thread loop ------------------------------------------------------------------------------

void DataCommunication::run()
{
    while (!isInterruptionRequested()) {
        if (deviceConnected.load() && !stopped.load()) {
            // After USB_Closed the connection is over: the main window stops the worker, and a
            // failing device is not asked again meanwhile.
            if (!closeReported.load()) {
                if (upgradeMode.load())
                    firmware.RunUpgradeTransaction();
                else
                    RunNormalTransaction();
                continue;
            }
        }
        linkClock().sleepUs(idleWaitUs);
    }
}

void DataCommunication::RunNormalTransaction()
{
    LinkClock &clock = linkClock();
    transactionStart = clock.nowUs();
    refusedThisTransaction = false;
    if (WriteRequestFrame())
        ReadAnswer();
    clock.sleepUs(transactionPauseUs);
}

bool DataCommunication::WriteRequestFrame()
{
    const HidHandle handle = hidWriteHandle.load();
    if (handle == invalidHidHandle || !deviceOpen.load())
        return false;
    {
        WorkerPass pass(stopped);
        if (!pass.live())
            return false;
        if (frameQueue.isEmpty()) {
            // Until the processor has been identified and read, the mirrors do not hold what it
            // holds, and a difference found now would overwrite its settings with ours.
            if (identified) {
                // Whatever a job queued has left the queue: it is over, whatever happened to it.
                sceneJobs().linkIdle();
                bufProc->CheckDirtyData();
            }
            return false;
        }
        bufProc->LoadFrame(frameQueue.first());
        // From its first report on, the frame may reach the processor, and whatever ends the
        // connection meanwhile (a stop, an unplug) may come before this thread hears how the
        // write went: until it is known not to have gone out, it counts as possibly taken.
        work.headFrameGoingOut();
    }

    HidBackend &backend = hidBackend();
    LinkClock &clock = linkClock();
    while (bufProc->NextReport()) {
        const qint64 writeStart = clock.nowUs();
        const bool written = backend.write(handle, writeReport);
        if (!deviceOpen.load()) {
            // Closed under the write: by the main window's own disconnect (already stopped) or
            // by something the main window has not yet heard of.
            if (!stopped.load())
                reportClosed();
            return false;
        }
        if (!written) {
            // The processor takes a frame only whole: one whose write failed was never sent.
            notSent();
            return false;
        }
        // A write that does not complete within the limit counts as failed, like a read.
        if (clock.nowUs() - writeStart > writeLimitUs) {
            reportClosed();
            return false;
        }
    }
    return true;
}

void DataCommunication::notSent()
{
    {
        WorkerPass pass(stopped);
        if (pass.live())
            work.headFrameNotSent();
    }
    reportClosed();
}

void DataCommunication::ReadAnswer()
{
    std::memset(readReport, 0, sizeof readReport);
    const HidHandle handle = hidReadHandle.load();
    if (handle == invalidHidHandle)
        return;
    ResetAssembler();

    HidBackend &backend = hidBackend();
    LinkClock &clock = linkClock();
    for (;;) {
        const HidReadStatus status = backend.read(handle, readReport, reportWaitMs);
        if (!deviceOpen.load())
            return;
        switch (status) {
        case HidReadStatus::Report:
            if (allZero(readReport, hidReportSize))
                clock.sleepUs(zeroReportPauseUs);
            if (!refusedThisTransaction) {
                std::memcpy(chunk, readReport + 1, chunkSize);
                const Answer answer = AssembleChunk(chunk);
                if (answer == Answer::Accepted)
                    return;
                if (answer == Answer::Refused)
                    refusedThisTransaction = true;
            }
            break;
        case HidReadStatus::TimedOut:
            backend.drain(handle);
            reportClosed();
            return;
        case HidReadStatus::Woken:
            if (stopped.load() || isInterruptionRequested())
                return;
            break;
        case HidReadStatus::Failed:
            reportClosed();
            return;
        }
        if (clock.nowUs() - transactionStart > answerLimitUs) {
            reportClosed();
            return;
        }
    }
}

// --- Assembler and checker --------------------------------------------------------------------

void DataCommunication::ResetAssembler()
{
    inFrame = false;
    syncCount = 0;
    assembled = 0;
    expected = 0;
}

DataCommunication::Answer DataCommunication::AssembleChunk(const quint8 *data)
{
    int at = 0;
    while (at < chunkSize) {
        if (!inFrame) {
            for (; at < chunkSize; ++at) {
                const quint8 byte = data[at];
                if (byte == frameStartByte && syncCount == 3) {
                    inFrame = true;
                    syncCount = 0;
                    break;
                }
                syncCount = byte == syncByte ? syncCount + 1 : 0;
            }
            if (!inFrame)
                return Answer::Pending;
        }

        const int before = assembled;
        const int count = chunkSize - at;
        const int taken = qMin(count, assemblySize - assembled);
        std::memcpy(assembly + assembled, data + at, size_t(taken));
        assembled += taken;
        if (expected == 0 && assembled >= headerBytes)
            expected = (assembly[lengthIndex] | assembly[lengthIndex + 1] << 8) + headerBytes;
        if (expected > 0 && assembled >= expected) {
            const int frameEnd = at + expected - before;
            const Answer answer = CheckAnswer();
            if (answer != Answer::Pending)
                return answer;
            // A broken frame may be followed by a good one in the same report.
            at = frameEnd;
            continue;
        }
        if (expected > assemblySize || taken < count)
            ResetAssembler();
        return Answer::Pending;
    }
    return Answer::Pending;
}

bool DataCommunication::AnswerFits() const
{
    if (assembly[statusIndex] != StatusData)
        return true;
    const int length = expected - headerBytes;
    const int group = assembly[groupIndex];
    const int channel = assembly[channelIndex];
    switch (assembly[classIndex]) {
    case ClassOutputChannel:
        return group <= userPresetCount && channel < outputChannelCount
               && length <= int(sizeof(OutputChannelRecord));
    case ClassInputChannel:
        return group <= userPresetCount && length <= int(sizeof(MusicChannelRecord));
    case ClassSystem:
        // Every system answer takes the bytes its record holds and leaves the rest.
        return group <= userPresetCount;
    default:
        return true;
    }
}

DataCommunication::Answer DataCommunication::CheckAnswer()
{
    WorkerPass pass(stopped);
    // StopCommunication has emptied the queues while the answer was on its way: it answers a
    // request that no longer exists, and ends the read without touching the model.
    if (!pass.live()) {
        ResetAssembler();
        return Answer::Accepted;
    }
    const int checkIndex = expected - 2;
    quint8 check = 0;
    for (int i = 1; i < checkIndex; ++i)
        check ^= assembly[i];
    if (assembly[expected - 1] != frameEndByte || assembly[checkIndex] != check || !AnswerFits()) {
        ResetAssembler();
        return Answer::Pending;
    }

    responseHeader.direction = assembly[statusIndex];
    responseHeader.group = assembly[groupIndex];
    responseHeader.dataClass = assembly[classIndex];
    responseHeader.channel = assembly[channelIndex];
    responseHeader.record = assembly[recordIndex];
    responseHeader.length = quint16(expected - headerBytes);
    readIndex = payloadIndex;

    // An answer that no request of the queue asked for.
    if (frameQueue.isEmpty()) {
        ResetAssembler();
        return Answer::Accepted;
    }
    if (!frameProgressQueue.isEmpty() && frameProgressQueue.first() > 0)
        emit submitPersent(frameProgressQueue.first());
    if (AnswersIdentificationAmiss()) {
        // Only a matching identification queues the read-out; after any other answer the queue
        // would stay empty and the connection would wait for ever.
        RejectIdentification();
        takeAnsweredFrame();
        ResetAssembler();
        return Answer::Accepted;
    }

    Answer result = Answer::Accepted;
    switch (responseHeader.direction) {
    case StatusData:
        switch (responseHeader.dataClass) {
        case ClassOutputChannel:
            ParseOutputChannel();
            takeAnsweredFrame();
            break;
        case ClassSystem:
            ParseSystem();
            takeAnsweredFrame();
            break;
        case ClassInputChannel:
            ParseInputChannel();
            takeAnsweredFrame();
            break;
        default:
            // Resending the request would get the same answer for ever.
            result = Answer::Refused;
            break;
        }
        break;
    case StatusAcknowledged:
        takeAnsweredFrame();
        break;
    default:
        // Refused, or a status the processor never sends: the request stays at the head and the
        // transaction's time limit ends the connection.
        result = Answer::Refused;
        break;
    }
    // The processor took nothing of it, whatever went out.
    if (result == Answer::Refused)
        work.headFrameRefused();
    ResetAssembler();
    return result;
}

bool DataCommunication::AnswersIdentificationAmiss() const
{
    const int status = responseHeader.direction;
    // A refusal keeps the request and ends the connection by the transaction's time limit.
    if (status != StatusData && status != StatusAcknowledged)
        return false;
    if (!isIdentificationRequest(frameQueue.first()))
        return false;
    return status != StatusData || responseHeader.dataClass != ClassSystem
           || responseHeader.channel != SystemIdentification;
}

void DataCommunication::RejectIdentification()
{
    deviceIdText.clear();
    reportClosed();
}

// --- Parsers (commLock held) ------------------------------------------------------------------

void DataCommunication::ParseOutputChannel()
{
    const int channel = responseHeader.channel;
    const int group = responseHeader.group;
    const int length = qMin(int(responseHeader.length), int(sizeof(OutputChannelRecord)));
    const quint8 *payload = assembly + readIndex;
    if (responseHeader.record == WholeChannel && isUserPresetGroup(group)) {
        std::memcpy(recordBytes(userPresets[group - 1].outputs[channel]), payload, size_t(length));
        if (channel == outputChannelCount - 1 && group == userPresetCount)
            emit readOutAllData();
        return;
    }
    // The working scene, also when a device preset is recalled by record.
    std::memcpy(recordBytes(workingImage.outputs[channel]), payload, size_t(length));
    deviceMirror.outputs[channel] = workingImage.outputs[channel];
    if (channel == outputChannelCount - 1) {
        ++finishedReadOuts;
        emit reDataOver();
    }
}

void DataCommunication::ParseInputChannel()
{
    const int group = responseHeader.group;
    const int length = qMin(int(responseHeader.length), int(sizeof(MusicChannelRecord)));
    const bool toPreset = responseHeader.record == WholeChannel && isUserPresetGroup(group);
    MusicChannelRecord &target = toPreset ? userPresets[group - 1].input : workingImage.input;
    std::memcpy(recordBytes(target), assembly + readIndex, size_t(length));
}

void DataCommunication::ParseSystem()
{
    const int id = responseHeader.channel;
    const int group = responseHeader.group;
    const int length = responseHeader.length;
    const quint8 *payload = assembly + readIndex;
    switch (id) {
    case SystemSceneName: {
        PresetImage &image = isUserPresetGroup(group) ? userPresets[group - 1] : workingImage;
        const int taken = qMin(length, nameBytesAnswered);
        std::memcpy(image.name, payload, size_t(taken));
        std::memset(image.name + taken, 0, size_t(nameBytesCleared - taken));
        break;
    }
    case SystemSourceVolume:
    case SystemGateMaster:
    case SystemChannelTypesLow:
    case SystemChannelTypesHigh:
    case SystemCurrentPreset:
    case SystemMixer: {
        const int offset = systemRecordOffset(id);
        if (offset < 0)
            break;
        std::memcpy(recordBytes(workingSystem) + offset, payload, size_t(qMin(length, recordSize)));
        // The last system record of the read-out: the block is now what the processor holds.
        if (id == SystemMixer)
            systemMirror = workingSystem;
        break;
    }
    case SystemStatus:
        for (int i = 0; i < qMin(length, statusValueCount); ++i)
            statusValues[i] = payload[i];
        emit reLampDataOver();
        break;
    case SystemIdentification:
        ParseIdentification(payload, length);
        break;
    default:
        break;
    }
}

void DataCommunication::ParseIdentification(const quint8 *payload, int length)
{
    QByteArray text;
    for (int i = 0; i < qMin(length, identificationLength) && payload[i] != 0; ++i)
        text.append(char(payload[i]));
    deviceIdText = QString::fromLatin1(text);
    if (text.size() >= expectedDeviceIdCompared
        && std::memcmp(text.constData(), expectedDeviceId, expectedDeviceIdCompared) == 0) {
        identified = true;
        queueReadOut();
        emit showProcessBar();
        return;
    }
    RejectIdentification();
}

// --- Requests (commLock held) -----------------------------------------------------------------

void DataCommunication::fillRequestHeader(quint8 direction, int dataClass, int channelOrId, int record, int group,
                                          int length)
{
    requestHeader.direction = direction;
    requestHeader.address = deviceAddress;
    requestHeader.group = quint8(group);
    requestHeader.dataClass = quint8(dataClass);
    requestHeader.channel = quint8(channelOrId);
    requestHeader.record = quint8(record);
    requestHeader.reserved[0] = 0;
    requestHeader.reserved[1] = 0;
    requestHeader.length = quint16(length);
}

void DataCommunication::SendWriteRequest(int dataClass, int channelOrId, int record, int group, bool whole,
                                         int progress)
{
    if (!fitsFrame(dataClass, channelOrId, record, group))
        return;
    fillRequestHeader(DirectionWrite, dataClass, channelOrId, record, group, writeLength(dataClass, channelOrId, whole));
    const QByteArray frame = bufProc->BuildFrame(false, 0);
    if (!frame.isEmpty())
        queueRequestFrame(frame, progress);
}

void DataCommunication::SendReadRequest(int dataClass, int channelOrId, int record, int group, int progress)
{
    if (!fitsFrame(dataClass, channelOrId, record, group))
        return;
    fillRequestHeader(DirectionRead, dataClass, channelOrId, record, group, recordSize);
    queueRequestFrame(bufProc->BuildFrame(false, 0), progress);
}

void DataCommunication::SendOutputEnable(bool on)
{
    ++requestCount;
    systemMirror.masterOn = on ? 1 : 0;
    SendWriteRequest(ClassSystem, SystemGateMaster, 0, 0, false, requestCount);
}

void DataCommunication::queueReadOutFrames()
{
    requestCount = 0;
    for (int id : systemRecordIds)
        SendReadRequest(ClassSystem, id, 0, workingGroup, nextProgress());
    for (int group = 0; group <= userPresetCount; ++group)
        SendReadRequest(ClassSystem, SystemSceneName, 0, group, nextProgress());
    for (int channel = 0; channel < outputChannelCount; ++channel)
        SendReadRequest(ClassOutputChannel, channel, WholeChannel, workingGroup, nextProgress());
}

void DataCommunication::queueReadOut()
{
    const int from = frameQueue.size();
    queueReadOutFrames();
    work.addReadOut(from, frameQueue.size());
}

void DataCommunication::queueUnmute()
{
    // Back to the user's own master mute, not simply on: a muted device stays silent.
    SendOutputEnable(workingSystem.masterOn != 0);
}

bool DataCommunication::consumePresetEdited()
{
    if (!presetEdited)
        return false;
    presetEdited = 0;
    workingSystem.currentPreset = 0;
    writeFixedName(workingImage.name, customNameField, QString::fromLatin1(customPresetName));
    queueSceneRename();
    return true;
}

void DataCommunication::queueSceneRename(bool counted)
{
    SendWriteRequest(ClassSystem, SystemSceneName, 0, workingGroup, false, counted ? nextProgress() : 0);
    queueCurrentPreset(counted);
}

void DataCommunication::queueCurrentPreset(bool counted)
{
    if (systemMirror.currentPreset == workingSystem.currentPreset)
        return;
    // The processor takes the current-preset record one byte per write; the rest of the record
    // is left to the change detection.
    systemMirror.currentPreset = workingSystem.currentPreset;
    SendWriteRequest(ClassSystem, SystemCurrentPreset, 0, workingGroup, false, counted ? nextProgress() : 0);
}

void DataCommunication::noteJobFrames(SceneJobs::Kind kind, int from)
{
    sceneJobs().queued(kind, work.frameAt(from), work.frameAt(frameQueue.size() - 1));
}

void DataCommunication::queueRecordWrite(int dataClass, int channel, int record)
{
    // The scene's new name and number go out before the edit that makes them true: a cut between
    // the two leaves at worst an unedited scene named "Custom", never an edited one under the
    // name of the preset it no longer is.
    consumePresetEdited();
    SendWriteRequest(dataClass, channel, record, workingGroup, false, 0);
}

// --- Commands (GUI thread) --------------------------------------------------------------------

void DataCommunication::StartHandshake()
{
    QMutexLocker lock(&commLock);
    clearFrameQueues();
    // Every request is asked of a connection and ends with it, so one that is up now belongs to
    // none: served here, it would change the processor unasked.
    sceneJobs().clear();
    SendReadRequest(ClassSystem, SystemIdentification, 0, workingGroup, 0);
}

void DataCommunication::ReadAllDeviceData()
{
    QMutexLocker lock(&commLock);
    queueReadOut();
}

void DataCommunication::CheckPresetEdited()
{
    bool renamed;
    {
        QMutexLocker lock(&commLock);
        renamed = consumePresetEdited();
    }
    if (renamed)
        emit updateEffName();
}

// The slots below are reached from the change detection through queued signals, which may still
// arrive after StopCommunication: a stopped worker queues nothing more, so that the emptied queue
// stays empty for the next connection.

void DataCommunication::SendSYSID(int mID)
{
    if (stopped.load())
        return;
    {
        QMutexLocker lock(&commLock);
        if (mID == SystemStatus) {
            bufProc->statusPollQueued();
            SendReadRequest(ClassSystem, SystemStatus, 0, workingGroup, 0);
            return;
        }
        const int from = frameQueue.size();
        SendWriteRequest(ClassSystem, mID, 0, workingGroup, false, 0);
        if (mID != SystemFactoryReset)
            return;
        // The reset changes everything the windows show: they are to show what the processor
        // holds then, read out as after connecting.
        queueReadOutFrames();
        noteJobFrames(SceneJobs::Kind::FactoryReset, from);
    }
    emit showProcessBar();
}

void DataCommunication::SendOutDataID(int nChannelID, int nDataID)
{
    if (stopped.load())
        return;
    bool renamed;
    {
        QMutexLocker lock(&commLock);
        renamed = presetEdited != 0;
        queueRecordWrite(ClassOutputChannel, nChannelID, nDataID);
    }
    if (renamed)
        emit updateEffName();
}

void DataCommunication::SendMusicDataID(int nChannelID, int nDataID)
{
    if (stopped.load())
        return;
    bool renamed;
    {
        QMutexLocker lock(&commLock);
        renamed = presetEdited != 0;
        queueRecordWrite(ClassInputChannel, nChannelID, nDataID);
    }
    if (renamed)
        emit updateEffName();
}

void DataCommunication::DownPresetFile()
{
    if (stopped.load())
        return;
    {
        QMutexLocker lock(&commLock);
        requestCount = 0;
        const int from = frameQueue.size();
        SendOutputEnable(false);
        if (sendSceneRequest) {
            sendSceneRequest = 0;
            for (int channel = 0; channel < outputChannelCount; ++channel)
                SendWriteRequest(ClassOutputChannel, channel, 0, workingGroup, true, nextProgress());
        }
        if (sendWholeDeviceRequest) {
            sendWholeDeviceRequest = 0;
            for (int id : systemRecordIds)
                SendWriteRequest(ClassSystem, id, 0, workingGroup, false, nextProgress());
            for (int channel = 0; channel < outputChannelCount; ++channel)
                SendWriteRequest(ClassOutputChannel, channel, 0, workingGroup, true, nextProgress());
            for (int group = 1; group <= userPresetCount; ++group) {
                SendWriteRequest(ClassSystem, SystemSceneName, 0, group, false, nextProgress());
                for (int channel = 0; channel < outputChannelCount; ++channel)
                    SendWriteRequest(ClassOutputChannel, channel, 0, group, true, nextProgress());
            }
        }
        // The name a file or the cleared data gave the scene goes with it, before the outputs
        // come back.
        if (sceneJobs().renamesScene())
            queueSceneRename(true);
        queueUnmute();
        noteJobFrames(SceneJobs::Kind::SceneFile, from);
    }
    emit sendDownPresetFile(true);
}

void DataCommunication::GetAllUserProgroms()
{
    if (stopped.load())
        return;
    {
        QMutexLocker lock(&commLock);
        requestCount = 0;
        const int from = frameQueue.size();
        for (int group = 1; group <= userPresetCount; ++group) {
            for (int channel = 0; channel < outputChannelCount; ++channel)
                SendReadRequest(ClassOutputChannel, channel, WholeChannel, group, nextProgress());
        }
        noteJobFrames(SceneJobs::Kind::PresetsRead, from);
    }
    emit sendDownPresetFile(false);
}

void DataCommunication::DownMCUPreset()
{
    if (stopped.load())
        return;
    {
        QMutexLocker lock(&commLock);
        const SceneJobs &jobs = sceneJobs();
        const int group = jobs.isUnderWay(SceneJobs::Kind::PresetStore) ? jobs.preset() : selectedDevicePreset;
        requestCount = 0;
        const int from = frameQueue.size();
        SendWriteRequest(ClassSystem, SystemSceneName, 0, group, false, nextProgress());
        SendWriteRequest(ClassSystem, SystemSceneName, 0, workingGroup, false, nextProgress());
        for (int channel = 0; channel < outputChannelCount; ++channel)
            SendWriteRequest(ClassOutputChannel, channel, 0, group, true, nextProgress());
        // Last: the scene is that preset once the processor holds all of it.
        queueCurrentPreset(true);
        noteJobFrames(SceneJobs::Kind::PresetStore, from);
    }
    emit showProcessBar();
    emit updateEffName();
}

void DataCommunication::UpMCUPreset()
{
    if (stopped.load())
        return;
    {
        QMutexLocker lock(&commLock);
        const SceneJobs &jobs = sceneJobs();
        const int group = jobs.isUnderWay(SceneJobs::Kind::PresetRecall) ? jobs.preset() : selectedDevicePreset;
        requestCount = 0;
        const int from = frameQueue.size();
        if (group != 0)
            SendOutputEnable(false);
        // By record, not whole-channel: the answers become the working scene's channels.
        for (int channel = 0; channel < outputChannelCount; ++channel)
            SendReadRequest(ClassOutputChannel, channel, 0, group, nextProgress());
        if (group != 0) {
            queueSceneRename(true);
            queueUnmute();
        }
        noteJobFrames(SceneJobs::Kind::PresetRecall, from);
    }
    emit showProcessBar();
    emit updateEffName();
}

void DataCommunication::DelPGGroupID(int mPGID)
{
    if (stopped.load())
        return;
    bool renamed = false;
    {
        QMutexLocker lock(&commLock);
        SceneJobs &jobs = sceneJobs();
        const bool ofJob = jobs.isUnderWay(SceneJobs::Kind::PresetDelete) && jobs.preset() == mPGID;
        const int from = frameQueue.size();
        SendWriteRequest(ClassSystem, SystemSceneName, 0, mPGID, false, 0);
        if (mPGID == workingSystem.currentPreset) {
            const SceneIdentity before = sceneIdentity();
            presetEdited = 1;
            renamed = consumePresetEdited();
            // What the queuing changes is the job's too, and goes back with it.
            if (ofJob)
                jobs.renamedScene(before);
        }
        if (ofJob)
            noteJobFrames(SceneJobs::Kind::PresetDelete, from);
    }
    if (renamed)
        emit updateEffName();
}
