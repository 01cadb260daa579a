/*
 * Builds outgoing device frames and decides what is sent next. BuildFrame assembles header,
 * payload and trailer for requestHeader. In upgrade mode, firmware frames draw their data from the
 * front of the firmware images. Write frames copy from the mirrors or the working image, and other
 * frames carry zero payloads. LoadFrame and NextReport then cut a frame into HID reports.
 * CheckDirtyData serves pending request flags first; otherwise it compares working records with
 * their device mirrors, copies one change into the mirror and emits one send signal, falling back
 * to a status poll. Write payloads are read from the mirrors, so the mirror update made before
 * each emit is exactly what the frame carries.
 */
#include "link/bufdataproce.h"

#include "link/deviceframe.h"
#include "link/hidbackend.h"
#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"

#include "model/devicemodel.h"

#include <cstring>

namespace {

constexpr int maxGroup = userPresetCount;
constexpr int nameBytesSent = 15;

// Group 0 reads the device mirror, not the working image, because change detection has already
// copied the change to be sent there. An out-of-range group yields nullptr, which makes BuildFrame
// return an empty frame.
const PresetImage *imageOfGroup(int group)
{
    if (group == 0)
        return &deviceMirror;
    if (group >= 1 && group <= maxGroup)
        return &userPresets[group - 1];
    return nullptr;
}

// Copies `length` bytes of a channel record, the whole record when `length` is its size and
// otherwise from record `record` on; false when that would leave the record.
bool copyChannelBytes(quint8 *payload, int length, const quint8 *channel, int channelSize, int record,
                      int recordCount)
{
    // A length equal to the channel size selects the whole record, whatever the record index.
    if (length == channelSize) {
        std::memcpy(payload, channel, size_t(length));
        return true;
    }
    if (record < 0 || record >= recordCount)
        return false;
    // For example, with record size R, record 3 is sent from byte 3R. It is refused if 3R + length
    // passes the end of the channel.
    const int offset = record * recordSize;
    if (offset + length > channelSize)
        return false;
    std::memcpy(payload, channel + offset, size_t(length));
    return true;
}

bool fillWritePayload(const FrameHeader &header, quint8 *payload, int length)
{
    // The payload arrives zeroed from BuildFrame, so any case that copies nothing sends zeros.
    const int group = header.group;
    const int channel = header.channel;
    switch (header.dataClass) {
    case ClassOutputChannel: {
        const PresetImage *image = imageOfGroup(group);
        if (!image || channel >= outputChannelCount)
            return false;
        return copyChannelBytes(payload, length, recordBytes(image->outputs[channel]),
                                int(sizeof(OutputChannelRecord)), header.record, outputRecordCount);
    }
    case ClassInputChannel: {
        const PresetImage *image = imageOfGroup(group);
        if (!image || channel >= outputChannelCount)
            return false;
        return copyChannelBytes(payload, length, recordBytes(image->input),
                                int(sizeof(MusicChannelRecord)), header.record, inputRecordCount);
    }
    case ClassSystem: {
        if (channel == SystemSceneName) {
            // The working scene's name comes from the working image: it is the one value a
            // window sets for sending, and it has no mirror.
            const PresetImage *image = group == 0 ? &workingImage : imageOfGroup(group);
            if (!image)
                return false;
            // The processor keeps 15 bytes and a terminating 0, whatever the field holds; the
            // payload is zero to begin with.
            std::memcpy(payload, image->name, size_t(qMin(length, nameBytesSent)));
            return true;
        }
        // A system id with no offset still builds a frame, with a zero payload.
        const int offset = systemRecordOffset(channel);
        if (offset >= 0)
            std::memcpy(payload, recordBytes(systemMirror) + offset, size_t(qMin(length, recordSize)));
        return true;
    }
    // Other classes are sent with zero payloads and never refuse the frame.
    default:
        return true;
    }
}

// Moves up to `room` bytes from the front of `image` into `out` (at most `lastLength` in the last
// slice) and fills the rest of the room with `padding`.
void takeImageBytes(QByteArray &image, quint8 *out, int room, bool lastSlice, int lastLength, quint8 padding)
{
    // For example, with room 56 and a 20-byte image, 20 bytes are taken and 36 padding bytes
    // follow. If this is the last slice with lastLength 10, only 10 are taken and the other 10
    // stay in the image.
    int count = qMin(room, image.size());
    if (lastSlice)
        count = qMin(count, qMax(0, lastLength));
    std::memcpy(out, image.constData(), size_t(count));
    image.remove(0, count);
    std::memset(out + count, padding, size_t(room - count));
}

void putLittleEndian32(quint8 *out, quint32 value)
{
    // Low byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out[i] = quint8(value >> (8 * i));
}

// A firmware frame takes its data from the front of its image, so the image shrinks as it is sent.
void fillFirmwarePayload(int command, quint8 *payload, int length, bool lastSlice, int lastLength)
{
    switch (command) {
    case UpgradePanelStart:
        // Start frames take at most upgradeStartBytes, are never a last slice and pad with zeros.
        takeImageBytes(firmwarePanelImage, payload, qMin(length, upgradeStartBytes), false, 0, 0);
        break;
    case UpgradePanelData:
        takeImageBytes(firmwarePanelImage, payload, length, lastSlice, lastLength, upgradeDataPadding);
        break;
    case UpgradePanelCheck:
        // Only the checksum's low byte is sent.
        payload[0] = quint8(panelChecksum);
        break;
    case UpgradeDspData:
        // A payload too short for the address is left all zero, and no image bytes are consumed.
        if (length < dspAddressBytes)
            break;
        putLittleEndian32(payload, dspFlashAddress);
        takeImageBytes(firmwareDspImage, payload + dspAddressBytes, length - dspAddressBytes, lastSlice,
                       lastLength, dspDataPadding);
        break;
    case UpgradeMcuStart:
        takeImageBytes(firmwareMcuImage, payload, qMin(length, upgradeStartBytes), false, 0, 0);
        break;
    case UpgradeMcuData:
        takeImageBytes(firmwareMcuImage, payload, length, lastSlice, lastLength, upgradeDataPadding);
        break;
    case UpgradeFinish:
        payload[0] = quint8(mcuChecksum);
        break;
    default:
        // '6' and ':' carry zeros.
        break;
    }
}

bool isFirmwareFrame(const FrameHeader &header)
{
    // Outside upgrade mode, upgrade command ids are built like any other system frame.
    return upgradeMode && header.dataClass == ClassSystem && isUpgradeCommand(header.channel);
}

} // namespace

QByteArray BufDataProce::BuildFrame(bool lastSlice, int lastLength)
{
    const int length = requestHeader.length;
    // The frame is header, payload, check byte and end byte, all zero-initialised, so unfilled
    // payload bytes are 0.
    QByteArray frame(frameHeaderSize + length + frameTrailerSize, '\0');
    auto *bytes = reinterpret_cast<quint8 *>(frame.data());
    std::memcpy(bytes, &requestHeader, frameHeaderSize);
    if (isFirmwareFrame(requestHeader)) {
        if (length > 0)
            fillFirmwarePayload(requestHeader.channel, bytes + frameHeaderSize, length, lastSlice, lastLength);
    } else if (requestHeader.direction == DirectionWrite
               && !fillWritePayload(requestHeader, bytes + frameHeaderSize, length)) {
        // An empty frame means the header named a group, channel or record that has no data.
        return QByteArray();
    }
    // The check byte is computed after the payload is complete, because it is derived from the
    // frame's bytes.
    bytes[frameHeaderSize + length] = DeviceFrame::checkByte(bytes, length);
    bytes[frameHeaderSize + length + 1] = frameEndByte;
    return frame;
}

void BufDataProce::LoadFrame(const QByteArray &frame)
{
    sendBuffer = frame;
    // Restarts the slicing for NextReport. The previous frame's unsent bytes are dropped.
    sendPosition = 0;
}

bool BufDataProce::NextReport()
{
    if (sendPosition >= sendBuffer.size())
        return false;
    // Byte 0 of the report stays 0 and the frame data start at byte 1. Zeroing also pads the last
    // report.
    std::memset(writeReport, 0, sizeof writeReport);
    const int count = qMin(hidReportDataSize, sendBuffer.size() - sendPosition);
    std::memcpy(writeReport + 1, sendBuffer.constData() + sendPosition, size_t(count));
    // The position advances by a full report even on a short last slice. For example, a 100-byte
    // frame with 64 data bytes per report gives two reports, the second with 36 bytes and 28
    // zeros; the position then reaches 128 and the next call returns false.
    sendPosition += hidReportDataSize;
    return true;
}

// --- Change detection ----------------------------------------------------------------------

namespace {

// Copies every byte of a record that differs; true when one did.
bool copyDifferingBytes(quint8 *mirror, const quint8 *working, int count)
{
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (mirror[i] != working[i]) {
            mirror[i] = working[i];
            any = true;
        }
    }
    return any;
}

// Copies the first byte of a record that differs, alone; true when there was one.
bool copyFirstDifferingByte(quint8 *mirror, const quint8 *working, int count)
{
    for (int i = 0; i < count; ++i) {
        if (mirror[i] != working[i]) {
            mirror[i] = working[i];
            return true;
        }
    }
    return false;
}

// Copies a record whole when any of its bytes differs; true when it did.
bool copyRecordIfDifferent(quint8 *mirror, const quint8 *working)
{
    if (std::memcmp(mirror, working, recordSize) == 0)
        return false;
    std::memcpy(mirror, working, recordSize);
    return true;
}

quint8 *recordOf(OutputChannelRecord &channel, int record)
{
    return recordBytes(channel) + record * recordSize;
}

quint8 *recordOf(MusicChannelRecord &channel, int record)
{
    return recordBytes(channel) + record * recordSize;
}

constexpr int inputRecord10 = 10;
constexpr int inputRecord11 = 11;
constexpr int inputRecord12 = 12;
constexpr int inputRecord13 = 13;
constexpr int outputSettings = 31;
constexpr int outputCrossover = 32;
constexpr int outputMixLow = 33;
constexpr int outputMixHigh = 34;
constexpr int outputMixTail = 35;
constexpr int outputLock = 36;

} // namespace

void BufDataProce::CheckDirtyData()
{
    // Pending requests go before any record edit.
    if (serveRequestFlags())
        return;
    // While a scene job waits for its frames, edits are held back and only status polls go out.
    // Otherwise the checks run in this order and stop at the first record that sent something, so
    // each call emits at most one edit.
    if (!sceneJobs().awaitsItsFrames()
        && (checkSystemRecords() || checkInputChannel() || checkOutputBands() || checkOutputSettings()))
        return;
    requestStatusPoll();
}

bool BufDataProce::serveRequestFlags()
{
    // Any presetRequest returns true, so change detection never runs while it is set.
    if (presetRequest) {
        SceneJobs &jobs = sceneJobs();
        // A file send goes first and clears presetRequest. A store or recall asked for at the same
        // time waits for a later call.
        if (sendSceneRequest || sendWholeDeviceRequest) {
            presetRequest = 0;
            jobs.served(SceneJobs::Kind::SceneFile);
            emit sendPresetFile();
            return true;
        }
        // Store and recall can both be served in one call, store first, followed by a status poll.
        if (storeDevicePresetRequest) {
            storeDevicePresetRequest = 0;
            presetRequest = 0;
            jobs.served(SceneJobs::Kind::PresetStore);
            emit setDownMCUPreset();
        }
        if (recallDevicePresetRequest) {
            recallDevicePresetRequest = 0;
            presetRequest = 0;
            jobs.served(SceneJobs::Kind::PresetRecall);
            emit setUpMCUPreset();
        }
        // A presetRequest standing alone holds every edit back (while a file is being opened)
        // and keeps only the status coming.
        requestStatusPoll();
        return true;
    }
    // After the preset flags, the remaining requests are served one per call, in this order: read
    // presets, factory reset, delete, name.
    if (readUserPresetsRequest) {
        readUserPresetsRequest = 0;
        sceneJobs().served(SceneJobs::Kind::PresetsRead);
        emit getAllUserProgrom();
        return true;
    }
    if (factoryResetRequest) {
        factoryResetRequest = 0;
        sceneJobs().served(SceneJobs::Kind::FactoryReset);
        emit sendSYSData(SystemFactoryReset);
        return true;
    }
    if (deletePresetRequest != 0) {
        // The preset the user asked to delete, as its job holds it.
        SceneJobs &jobs = sceneJobs();
        // The job's preset is read before the job is marked served.
        const bool ofJob = jobs.isUnderWay(SceneJobs::Kind::PresetDelete);
        emit delPGGroup(ofJob ? jobs.preset() : deletePresetRequest);
        deletePresetRequest = 0;
        jobs.served(SceneJobs::Kind::PresetDelete);
        return true;
    }
    if (sendNameRequest) {
        sendNameRequest = 0;
        emit sendSYSData(SystemSceneName);
        return true;
    }
    return false;
}

bool BufDataProce::checkSystemRecords()
{
    // Because payloads are built from systemMirror, copying here before the emit is what makes the
    // frame carry the new values.
    quint8 *mirror = recordBytes(systemMirror);
    const quint8 *working = recordBytes(workingSystem);
    for (int id : { int(SystemSourceVolume), int(SystemGateMaster), int(SystemChannelTypesLow),
                    int(SystemChannelTypesHigh) }) {
        const int offset = systemRecordOffset(id);
        if (copyDifferingBytes(mirror + offset, working + offset, recordSize)) {
            emit sendSYSData(id);
            return true;
        }
    }
    // The processor takes the current-preset record one byte per write.
    const int presetOffset = systemRecordOffset(SystemCurrentPreset);
    // Only one differing byte is copied into the mirror, so the frame differs from the previous
    // state in that byte alone. The rest follow on later calls, one per call.
    if (copyFirstDifferingByte(mirror + presetOffset, working + presetOffset, recordSize)) {
        emit sendSYSData(SystemCurrentPreset);
        return true;
    }
    const int mixerOffset = systemRecordOffset(SystemMixer);
    if (copyDifferingBytes(mirror + mixerOffset, working + mixerOffset, recordSize)) {
        emit sendSYSData(SystemMixer);
        return true;
    }
    return false;
}

bool BufDataProce::checkInputChannel()
{
    MusicChannelRecord &mirror = deviceMirror.input;
    MusicChannelRecord &working = workingImage.input;
    // Band records come first and mark the preset as edited. Records 10 and 13 below do not mark
    // it.
    for (int band = 0; band < inputBandCount; ++band) {
        if (copyRecordIfDifferent(recordOf(mirror, band), recordOf(working, band))) {
            presetEdited = 1;
            emit sendMusicData(0, band);
            return true;
        }
    }
    // Records 10..13 are addressed by fixed index after the bands.
    if (copyRecordIfDifferent(recordOf(mirror, inputRecord10), recordOf(working, inputRecord10))) {
        emit sendMusicData(0, inputRecord10);
        return true;
    }
    for (int record : { inputRecord11, inputRecord12 }) {
        if (copyRecordIfDifferent(recordOf(mirror, record), recordOf(working, record))) {
            presetEdited = 1;
            emit sendMusicData(0, record);
            return true;
        }
    }
    // Record 13 is sent one changed byte at a time, like the current-preset record.
    if (copyFirstDifferingByte(recordOf(mirror, inputRecord13), recordOf(working, inputRecord13), recordSize)) {
        emit sendMusicData(0, inputRecord13);
        return true;
    }
    return false;
}

bool BufDataProce::checkOutputBands()
{
    // Every band of every output channel is checked before any channel's settings.
    for (int channel = 0; channel < outputChannelCount; ++channel) {
        OutputChannelRecord &mirror = deviceMirror.outputs[channel];
        OutputChannelRecord &working = workingImage.outputs[channel];
        for (int band = 0; band < outputBandCount; ++band) {
            if (copyRecordIfDifferent(recordOf(mirror, band), recordOf(working, band))) {
                presetEdited = 1;
                emit sendOutputData(channel, band);
                return true;
            }
        }
    }
    return false;
}

bool BufDataProce::checkOutputSettings()
{
    for (int channel = 0; channel < outputChannelCount; ++channel) {
        if (checkOutputChannelSettings(channel))
            return true;
    }
    return false;
}

bool BufDataProce::checkOutputChannelSettings(int channel)
{
    OutputChannelRecord &mirror = deviceMirror.outputs[channel];
    OutputChannelRecord &working = workingImage.outputs[channel];
    // The settings record and the lock record below are sent without marking the preset as edited.
    if (copyRecordIfDifferent(recordOf(mirror, outputSettings), recordOf(working, outputSettings))) {
        emit sendOutputData(channel, outputSettings);
        return true;
    }
    if (copyRecordIfDifferent(recordOf(mirror, outputCrossover), recordOf(working, outputCrossover))) {
        presetEdited = 1;
        emit sendOutputData(channel, outputCrossover);
        return true;
    }
    // Mix levels 0..7 and 8..15 alternate, one byte per write.
    quint8 *mixMirror = recordOf(mirror, outputMixLow);
    const quint8 *mixWorking = recordOf(working, outputMixLow);
    for (int i = 0; i < recordSize; ++i) {
        // The two mix records are adjacent, so offset recordSize + i is byte i of the high record.
        // For example, if low byte 2 and high byte 0 both differ, i = 0 finds the high byte first
        // and sends the high record.
        for (int half : { 0, recordSize }) {
            const int at = half + i;
            if (mixMirror[at] != mixWorking[at]) {
                mixMirror[at] = mixWorking[at];
                presetEdited = 1;
                emit sendOutputData(channel, half == 0 ? outputMixLow : outputMixHigh);
                return true;
            }
        }
    }
    // The mix tail is sent whole, with all its differing bytes copied at once.
    if (copyDifferingBytes(recordOf(mirror, outputMixTail), recordOf(working, outputMixTail), recordSize)) {
        presetEdited = 1;
        emit sendOutputData(channel, outputMixTail);
        return true;
    }
    if (copyDifferingBytes(recordOf(mirror, outputLock), recordOf(working, outputLock), recordSize)) {
        emit sendOutputData(channel, outputLock);
        return true;
    }
    return false;
}

void BufDataProce::requestStatusPoll()
{
    // The GUI thread may be slow to queue a poll; polls asked for meanwhile would pile up in
    // front of the next edit.
    if (statusPollWaiting)
        return;
    // The flag stays set after the signal, so later calls drop their polls until it is cleared.
    statusPollWaiting = true;
    emit sendSYSData(SystemStatus);
}
