/*
 * Simulates the processor's side of the HID link, keeping its scene, presets, system block,
 * request log and firmware-loader buffers. receiveReport gathers written reports into one request
 * frame and passes it to handleFrame. handleFrame decodes and logs the frame, then sends firmware
 * commands to handleFirmwareFrame and everything else to answerRead or answerWrite, which read or
 * change the stored images. The answer frame is then altered by any injected fault and cut into
 * reports by layIntoReports. Every public method takes the one mutex, and the private helpers
 * expect it to be held already.
 */
#include "simulator/simulatedprocessor.h"

#include "link/hidbackend.h"
#include "model/devicemodel.h"
#include "model/tables.h"

#include <cstring>

namespace {

// Longest request frame the processor takes: a whole output channel.
constexpr int maxRequestFrame = frameHeaderSize + int(sizeof(OutputChannelRecord)) + frameTrailerSize;
// The DSP flash of the loader: the DSP part and the padding of its last frame.
constexpr qint64 maxDspFlash = 0x40000 + dspDataBytes;

// True only when every two-byte pair equals the fixed pulse pair; an odd last byte is not checked,
// and empty data counts as a pulse.
bool isConnectPulse(const QByteArray &data)
{
    for (int i = 0; i + 1 < data.size(); i += 2) {
        if (quint8(data.at(i)) != 0x43 || quint8(data.at(i + 1)) != 0x11)
            return false;
    }
    return true;
}

void setName(PresetImage &image, const char *name)
{
    std::memset(image.name, 0, sizeof image.name);
    // The name is cut to 13 bytes and the rest of the field stays zero from the memset, so a
    // shorter name is always zero-terminated.
    std::memcpy(image.name, name, qMin(std::strlen(name), std::size_t(13)));
}

// One type per output channel, indexed by channel number; factoryScene builds each channel's
// crossover and mix from it, and factorySystem copies the same table into channelTypes, so the two
// agree after a reset.
constexpr quint8 factoryChannelTypes[outputChannelCount] = { 6, 12, 15, 18, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 23 };

PresetImage factoryScene()
{
    PresetImage image;
    // Zeroing first leaves every field and padding byte that the tables and helpers below do not
    // set at zero.
    std::memset(&image, 0, sizeof image);
    fillFromTable(image.input, defaultMusicChannel);
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        OutputChannelRecord &channel = image.outputs[ch];
        // Table defaults first, then the crossover and mix for the channel's type, in that order.
        fillFromTable(channel, defaultOutputChannel);
        applyDefaultCrossover(channel, factoryChannelTypes[ch]);
        applyDefaultMix(channel, factoryChannelTypes[ch]);
    }
    setName(image, "Factory");
    return image;
}

SystemBlock factorySystem()
{
    SystemBlock block;
    std::memset(&block, 0, sizeof block);
    block.inputSource = SourceHighLevel;
    // Sets every byte of masterVolume to 60.
    std::memset(block.masterVolume, 60, sizeof block.masterVolume);
    block.reserved8 = 60;
    block.noiseGate = 55;
    block.masterOn = 1;
    std::memcpy(block.channelTypes, factoryChannelTypes, sizeof factoryChannelTypes);
    block.bootSource = SourceHighLevel;
    block.mixerSource = SourceOff;
    block.mixDelayOpen = 2;
    return block;
}

QByteArray bytesOf(const void *data, int size)
{
    return QByteArray(static_cast<const char *>(data), size);
}

} // namespace

SimulatedProcessor::SimulatedProcessor()
{
    // resetToFactory runs first, so each preset starts as a copy of the factory scene and then
    // gets its own name, from "Preset 1" upwards.
    resetToFactory();
    for (int g = 0; g < userPresetCount; ++g) {
        presets[g] = workingScene;
        const QByteArray name = "Preset " + QByteArray::number(g + 1);
        setName(presets[g], name.constData());
    }
    idText = QByteArray(expectedDeviceId);
}

// Leaves the presets, identification, log, faults and loader state alone; clearing statusOverride
// makes status reads follow the system block again.
void SimulatedProcessor::resetToFactory()
{
    QMutexLocker locker(&lock);
    workingScene = factoryScene();
    systemBlock = factorySystem();
    statusOverride.clear();
}

SimulatedProcessor::Reaction SimulatedProcessor::receiveReport(const quint8 *report)
{
    QMutexLocker locker(&lock);
    Reaction reaction;
    // Byte 0 of a report is the report ID, so the data starts one byte in.
    const auto *chunk = reinterpret_cast<const char *>(report + 1);
    int from = 0;
    if (incoming.isEmpty()) {
        // A request starts at the first data byte of a report; anything else is line noise.
        const QByteArray data(chunk, hidReportDataSize);
        // The start marker may be found anywhere in the data; bytes before it are dropped, so a
        // marker at offset 10 appends hidReportDataSize − 10 bytes. Once a frame is pending, later
        // reports are appended whole without searching.
        from = data.indexOf(QByteArray("\x6B\x6B\x6B\xEE", 4));
        if (from < 0) {
            if (isConnectPulse(data))
                ++pulseReports;
            return reaction;
        }
    }
    incoming.append(chunk + from, hidReportDataSize - from);
    ++incomingReports;

    // The length field can only be read once the whole header is in.
    if (incoming.size() < frameHeaderSize)
        return reaction;
    FrameHeader header;
    std::memcpy(&header, incoming.constData(), frameHeaderSize);
    // Example: a header with length 0 needs frameHeaderSize + frameTrailerSize bytes in all.
    const int total = frameHeaderSize + header.length + frameTrailerSize;
    // Checking the length before waiting for more data keeps an impossible length from making the
    // processor wait for reports that never complete the frame.
    if (total > maxRequestFrame) {
        ++rejected;
        dropIncoming();
        return reaction;
    }
    if (incoming.size() < total)
        return reaction;
    // The rest of the last report is padding.
    const QByteArray frame = incoming.left(total);
    // The pending data is dropped before handling, so the next report must carry a fresh start
    // marker.
    dropIncoming();
    return handleFrame(frame);
}

SimulatedProcessor::Reaction SimulatedProcessor::handleFrame(const QByteArray &frame)
{
    FrameHeader header;
    QByteArray payload;
    // A frame that fails decoding is counted and gets no reports at all.
    if (!DeviceFrame::decode(frame, &header, &payload)) {
        ++rejected;
        return {};
    }
    LoggedRequest entry;
    entry.direction = header.direction;
    entry.group = header.group;
    entry.dataClass = header.dataClass;
    entry.channel = header.channel;
    entry.record = header.record;
    entry.payload = payload;
    // Every decoded frame is logged, firmware frames included, before any fault is applied.
    log.append(entry);

    // Firmware commands go to the loader path before the faultFrom trigger is consulted, so that
    // trigger never sees or fires on them.
    if (header.dataClass == ClassSystem && header.direction == DirectionWrite && isUpgradeCommand(header.channel))
        return handleFirmwareFrame(header, payload);

    // On its first match the trigger is dropped, and its kind becomes a standing fault with no
    // count (faultAnswers −1), replacing any counted fault; the matching request is already
    // affected.
    if (faultFrom && faultFrom(entry)) {
        faultFrom = nullptr;
        fault = faultFromKind;
        faultAnswers = -1;
    }
    const AnswerFault now = takeFault();
    if (now == AnswerFault::Silent)
        return {};

    FrameHeader answerHeader = header;
    QByteArray answerPayload;
    // Refuse and Acknowledge skip answerRead and answerWrite, so a write is not applied and a
    // preset read does not recall the channel.
    if (now == AnswerFault::Refuse) {
        answerHeader.direction = StatusRefused;
    } else if (now == AnswerFault::Acknowledge) {
        answerHeader.direction = StatusAcknowledged;
    } else if (header.direction == DirectionRead) {
        const std::optional<QByteArray> data = answerRead(header);
        // A read that answerRead turns down becomes a refusal with an empty payload.
        answerHeader.direction = data ? StatusData : StatusRefused;
        answerPayload = data.value_or(QByteArray());
    } else if (header.direction == DirectionWrite) {
        answerHeader.direction = answerWrite(header, payload) ? StatusAcknowledged : StatusRefused;
    } else {
        answerHeader.direction = StatusRefused;
    }

    // The faults from here on alter a normally built answer, so a write has already been applied
    // when they strike.
    if (now == AnswerFault::ChannelOutOfRange)
        answerHeader.channel = channelOutOfRange;
    if (now == AnswerFault::OversizedLength)
        answerPayload = QByteArray(oversizedLength, '\0');
    // Payloads already shorter than shortPayloadLength are left as they are.
    if (now == AnswerFault::ShortPayload)
        answerPayload = answerPayload.left(shortPayloadLength);
    if (now == AnswerFault::UnknownStatus)
        answerHeader.direction = unknownStatus;
    if (now == AnswerFault::UnknownClass) {
        answerHeader.direction = StatusData;
        answerHeader.dataClass = unknownClass;
    }
    if (now == AnswerFault::OtherSystemId) {
        answerHeader.direction = StatusData;
        answerHeader.dataClass = ClassSystem;
        answerHeader.channel = otherSystemId;
    }
    if (now == AnswerFault::PaddedPayload)
        answerPayload += QByteArray(paddingLength, paddingByte);

    // These faults treat the byte before the last as the check byte; XOR with 0xFF changes every
    // bit, so the corrupted value always differs from the correct one.
    QByteArray answer = DeviceFrame::compose(answerHeader, answerPayload);
    QByteArray stream;
    if (now == AnswerFault::FourthSyncByte) {
        stream = QByteArray(1, char(syncByte)) + answer;
    } else if (now == AnswerFault::CorruptCheck) {
        answer[answer.size() - 2] = char(answer.at(answer.size() - 2) ^ 0xFF);
        stream = answer;
    } else if (now == AnswerFault::CorruptThenCorrect) {
        QByteArray broken = answer;
        broken[broken.size() - 2] = char(broken.at(broken.size() - 2) ^ 0xFF);
        stream = broken + answer;
    } else {
        stream = answer;
    }
    Reaction reaction;
    // The answer goes through the zero reports and offset set by setZeroReportsBeforeAnswer and
    // setAnswerOffset.
    reaction.reports = layIntoReports(stream);
    return reaction;
}

// --- Firmware loader --------------------------------------------------------------------------

SimulatedProcessor::Reaction SimulatedProcessor::handleFirmwareFrame(const FrameHeader &header,
                                                                     const QByteArray &payload)
{
    const int command = header.channel;
    // A per-command fault takes precedence; only without one is a counted answer fault consumed,
    // so a general fault can also strike a firmware frame.
    AnswerFault now = takeFirmwareFault(command);
    if (now == AnswerFault::None)
        now = takeFault();
    Reaction reaction;
    // The delay is set before the Silent check, so a silent frame still delays the (empty)
    // reaction.
    reaction.delayUs = firmwareDelays.value(command, 0);
    if (now == AnswerFault::Silent)
        return reaction;
    // LeaveBus enters the loader without applying the frame or sending an echo.
    if (now == AnswerFault::LeaveBus) {
        loader = true;
        dropIncoming();
        reaction.restart = true;
        return reaction;
    }

    // applyFirmwareFrame runs before the Refuse test, so under Refuse the frame still changes the
    // loader's buffers while 'R' is sent.
    const bool accepted = applyFirmwareFrame(command, payload) && now != AnswerFault::Refuse;
    FrameHeader echo = header;
    echo.direction = accepted ? StatusAcknowledged : StatusRefused;
    // Taken, but answered with a status the link does not know.
    if (now == AnswerFault::UnknownStatus)
        echo.direction = unknownStatus;
    // The echo names the check command, or the data command when the frame itself was the check.
    if (now == AnswerFault::WrongEcho)
        echo.channel = quint8(command == UpgradePanelCheck ? UpgradePanelData : UpgradePanelCheck);
    QByteArray answer = DeviceFrame::compose(echo, QByteArray());
    if (now == AnswerFault::CorruptCheck)
        answer[answer.size() - 2] = char(answer.at(answer.size() - 2) ^ 0xFF);
    // The status frame uses derivedStatus and ignores statusOverride, and its reports come before
    // the echo.
    if (now == AnswerFault::Unsolicited) {
        FrameHeader status = DeviceFrame::emptyHeader();
        status.direction = StatusData;
        status.address = deviceAddress;
        status.dataClass = ClassSystem;
        status.channel = SystemStatus;
        reaction.reports = layIntoReports(DeviceFrame::compose(status, derivedStatus()));
    }
    reaction.reports += layIntoReports(answer);
    // A refused restart stays in the current mode; an accepted one enters the loader and drops any
    // pending request.
    if (accepted && command == UpgradeRestart) {
        loader = true;
        dropIncoming();
        reaction.restart = true;
    }
    return reaction;
}

namespace {

// The check byte covers 0x12 and every image byte from index 4 on, without the padding of the
// last data frame. The loader cannot tell that padding from image bytes of the same value, so it
// takes a check byte that matches with any number of the last frame's trailing 0xFF bytes left
// out. An image may then end in 0xFF bytes as any other.
bool loaderCheckMatches(const QByteArray &received, quint8 check)
{
    quint8 whole = 0x12;
    for (int i = upgradeStartBytes; i < received.size(); ++i)
        whole ^= quint8(received.at(i));
    // Example with bytes 0x01, 0xFF from upgradeStartBytes on: whole is 0x12 ^ 0x01 ^ 0xFF = 0xEC,
    // and 0x13 is also taken, since it is 0xEC ^ 0xFF.
    if (check == whole)
        return true;
    const bool endsInPadding = received.size() > upgradeStartBytes
                               && quint8(received.at(received.size() - 1)) == upgradeDataPadding;
    // Leaving out an odd number of 0xFF bytes turns every bit of the XOR over.
    return endsInPadding && check == quint8(whole ^ upgradeDataPadding);
}

} // namespace

bool SimulatedProcessor::applyFirmwareFrame(int command, const QByteArray &payload)
{
    // A restart is taken both by the application and by the loader.
    if (command == UpgradeRestart)
        return true;
    // The application firmware knows nothing of the loader's commands.
    if (!loader)
        return false;
    switch (command) {
    case UpgradePanelStart:
        // A start frame replaces the buffer and data frames append to it; a check frame only
        // compares and leaves the buffer as it is.
        panelBytes = payload;
        return true;
    case UpgradePanelData:
        panelBytes += payload;
        return true;
    case UpgradePanelCheck:
        // An empty check payload counts as a wrong check byte.
        if (payload.isEmpty() || !loaderCheckMatches(panelBytes, quint8(payload.at(0)))) {
            ++refusedCheckBytes;
            return false;
        }
        return true;
    case UpgradeDspErase:
        // The erase clears the flash image and the address list and unlocks DSP data frames until
        // the finish command.
        erased = true;
        dspFlash.clear();
        dspFrameAddresses.clear();
        return true;
    case UpgradeDspData: {
        // DSP data is refused before an erase in this loader session, or when the payload is
        // shorter than its address field.
        if (!erased || payload.size() < dspAddressBytes)
            return false;
        quint32 address = 0;
        // The address is little-endian: payload bytes 0x00, 0x01 at the start give address 0x100.
        for (int i = 0; i < dspAddressBytes; ++i)
            address |= quint32(quint8(payload.at(i))) << (8 * i);
        const QByteArray data = payload.mid(dspAddressBytes);
        const qint64 end = qint64(address) + data.size();
        if (end > maxDspFlash)
            return false;
        // A frame that starts past the current end fills the gap with 0xFF, as erased flash;
        // overlapping frames overwrite earlier bytes.
        if (dspFlash.size() < end)
            dspFlash.append(QByteArray(int(end - dspFlash.size()), char(0xFF)));
        dspFlash.replace(int(address), data.size(), data);
        // The address is recorded only for accepted frames.
        dspFrameAddresses.append(address);
        return true;
    }
    case UpgradeMcuStart:
        mcuBytes = payload;
        return true;
    case UpgradeMcuData:
        mcuBytes += payload;
        return true;
    case UpgradeFinish:
        // Without an MCU image there is nothing for the finish check to cover.
        if (!mcuBytes.isEmpty()
            && (payload.isEmpty() || !loaderCheckMatches(mcuBytes, quint8(payload.at(0))))) {
            ++refusedCheckBytes;
            return false;
        }
        // Finishing leaves the received buffers in place so they can still be read, but a new DSP
        // write needs a new erase.
        loader = false;
        erased = false;
        return true;
    default:
        return false;
    }
}

// Entries are searched in the order they were added. A frame decrements the skip of every matching
// entry it passes before the first one that fires, and only that one is removed. Example: entries
// for one command with skip 1 and skip 0 — the first frame lowers the first entry to 0 and fires
// the second; the next frame fires the first.
SimulatedProcessor::AnswerFault SimulatedProcessor::takeFirmwareFault(int command)
{
    for (int i = 0; i < firmwareFaults.size(); ++i) {
        FirmwareFault &entry = firmwareFaults[i];
        if (entry.command != command)
            continue;
        if (entry.skip > 0) {
            --entry.skip;
            continue;
        }
        const AnswerFault fault = entry.fault;
        firmwareFaults.remove(i);
        return fault;
    }
    return AnswerFault::None;
}

void SimulatedProcessor::injectFirmwareFault(int command, AnswerFault fault, int skip)
{
    QMutexLocker locker(&lock);
    // A negative skip counts as 0.
    firmwareFaults.append({ command, fault, qMax(0, skip) });
}

void SimulatedProcessor::setFirmwareAnswerDelayUs(int command, qint64 us)
{
    QMutexLocker locker(&lock);
    // A negative delay counts as 0; the delay stays until replaced and is never consumed.
    firmwareDelays.insert(command, qMax<qint64>(0, us));
}

bool SimulatedProcessor::inLoader() const
{
    QMutexLocker locker(&lock);
    return loader;
}

QByteArray SimulatedProcessor::receivedPanel() const
{
    QMutexLocker locker(&lock);
    return panelBytes;
}

QByteArray SimulatedProcessor::receivedMcu() const
{
    QMutexLocker locker(&lock);
    return mcuBytes;
}

QByteArray SimulatedProcessor::receivedDsp() const
{
    QMutexLocker locker(&lock);
    return dspFlash;
}

QVector<quint32> SimulatedProcessor::dspAddresses() const
{
    QMutexLocker locker(&lock);
    return dspFrameAddresses;
}

int SimulatedProcessor::connectPulseReports() const
{
    QMutexLocker locker(&lock);
    return pulseReports;
}

int SimulatedProcessor::refusedChecks() const
{
    QMutexLocker locker(&lock);
    return refusedCheckBytes;
}

// Group 0 is the working scene and groups 1..userPresetCount the presets; any other group gives
// null, which makes reads and writes of channels and scene names fail.
PresetImage *SimulatedProcessor::imageOfGroup(int group)
{
    if (group == 0)
        return &workingScene;
    if (group >= 1 && group <= userPresetCount)
        return &presets[group - 1];
    return nullptr;
}

std::optional<QByteArray> SimulatedProcessor::answerRead(const FrameHeader &request)
{
    PresetImage *image = imageOfGroup(request.group);
    switch (request.dataClass) {
    case ClassOutputChannel: {
        if (!image || request.channel >= outputChannelCount)
            return std::nullopt;
        // A read of a preset's channel by record (not WholeChannel) recalls it: the channel
        // becomes the working scene's, and the answer carries it whole either way.
        if (request.group != 0 && request.record != WholeChannel)
            workingScene.outputs[request.channel] = image->outputs[request.channel];
        return bytesOf(&image->outputs[request.channel], int(sizeof(OutputChannelRecord)));
    }
    // Input channel reads never recall a preset.
    case ClassInputChannel:
        if (!image)
            return std::nullopt;
        return bytesOf(&image->input, int(sizeof(MusicChannelRecord)));
    case ClassSystem: {
        const int id = request.channel;
        if (id == SystemSceneName)
            return image ? std::optional<QByteArray>(bytesOf(image->name, sceneNameSize)) : std::nullopt;
        if (id == SystemStatus)
            return statusOverride.isEmpty() ? derivedStatus() : statusOverride;
        // The identification is padded with zeros or cut to sceneNameSize bytes.
        if (id == SystemIdentification)
            return idText.leftJustified(sceneNameSize, '\0', true);
        const int offset = systemRecordOffset(id);
        if (offset >= 0)
            return bytesOf(recordBytes(systemBlock) + offset, recordSize);
        // An unknown system ID is answered with a zero record rather than refused.
        return QByteArray(recordSize, '\0');
    }
    default:
        return std::nullopt;
    }
}

bool SimulatedProcessor::answerWrite(const FrameHeader &request, const QByteArray &payload)
{
    PresetImage *image = imageOfGroup(request.group);
    const int length = payload.size();
    switch (request.dataClass) {
    case ClassOutputChannel: {
        if (!image || request.channel >= outputChannelCount)
            return false;
        quint8 *channel = recordBytes(image->outputs[request.channel]);
        // Either the whole channel or one record of recordSize bytes is accepted; record 2 lands
        // at byte 2 × recordSize. Writes to a preset do not touch the working scene.
        if (length == int(sizeof(OutputChannelRecord)))
            std::memcpy(channel, payload.constData(), size_t(length));
        else if (length == recordSize && request.record < outputRecordCount)
            std::memcpy(channel + request.record * recordSize, payload.constData(), recordSize);
        else
            return false;
        return true;
    }
    case ClassInputChannel: {
        if (!image)
            return false;
        quint8 *channel = recordBytes(image->input);
        if (length == int(sizeof(MusicChannelRecord)))
            std::memcpy(channel, payload.constData(), size_t(length));
        else if (length == recordSize && request.record < inputRecordCount)
            std::memcpy(channel + request.record * recordSize, payload.constData(), recordSize);
        else
            return false;
        return true;
    }
    case ClassSystem: {
        const int id = request.channel;
        if (id == SystemSceneName) {
            if (!image || length != sceneNameSize)
                return false;
            std::memcpy(image->name, payload.constData(), sceneNameSize);
            return true;
        }
        // Status and identification are read-only over the link; they change only through
        // setStatusPayload and setIdentification.
        if (id == SystemStatus || id == SystemIdentification)
            return false;
        // Like resetToFactory, but the presets stay as they are.
        if (id == SystemFactoryReset) {
            workingScene = factoryScene();
            systemBlock = factorySystem();
            statusOverride.clear();
            return true;
        }
        const int offset = systemRecordOffset(id);
        if (offset >= 0) {
            if (length != recordSize)
                return false;
            std::memcpy(recordBytes(systemBlock) + offset, payload.constData(), recordSize);
        }
        // A write to an unknown system ID is acknowledged without changing anything.
        return true;
    }
    default:
        return false;
    }
}

// Byte 0 holds the input source, bytes 2..7 the first six master volumes, byte 14 masterOn and
// byte 17 mixerSource; every other byte is zero. This needs statusValueCount to be at least 18.
QByteArray SimulatedProcessor::derivedStatus() const
{
    QByteArray status(statusValueCount, '\0');
    status[0] = char(systemBlock.inputSource);
    for (int i = 0; i < 6; ++i)
        status[2 + i] = char(systemBlock.masterVolume[i]);
    status[14] = char(systemBlock.masterOn);
    status[17] = char(systemBlock.mixerSource);
    return status;
}

SimulatedProcessor::AnswerFault SimulatedProcessor::takeFault()
{
    // A count of zero means no fault even if a kind is still stored.
    if (fault == AnswerFault::None || faultAnswers == 0)
        return AnswerFault::None;
    const AnswerFault current = fault;
    // A negative count never runs down. Example: injectFault(k, 2) affects two answers, and the
    // third gets None.
    if (faultAnswers > 0 && --faultAnswers == 0)
        fault = AnswerFault::None;
    return current;
}

QVector<QByteArray> SimulatedProcessor::layIntoReports(const QByteArray &bytes) const
{
    QVector<QByteArray> reports;
    // The zero reports come before the answer, also for firmware echoes.
    for (int i = 0; i < zeroReports; ++i)
        reports.append(QByteArray(hidReportSize, '\0'));
    // The offset bytes push the answer into the first report; an offset of hidReportDataSize − 2
    // leaves only two answer bytes in it.
    const QByteArray stream = QByteArray(answerOffset, '\0') + bytes;
    for (int at = 0; at < stream.size(); at += hidReportDataSize) {
        QByteArray report(hidReportSize, '\0');
        // The last report is zero-padded past the end of the stream.
        const int count = qMin(hidReportDataSize, stream.size() - at);
        std::memcpy(report.data() + 1, stream.constData() + at, size_t(count));
        reports.append(report);
    }
    return reports;
}

PresetImage SimulatedProcessor::scene() const
{
    QMutexLocker locker(&lock);
    return workingScene;
}

void SimulatedProcessor::setScene(const PresetImage &image)
{
    QMutexLocker locker(&lock);
    workingScene = image;
}

PresetImage SimulatedProcessor::preset(int group) const
{
    QMutexLocker locker(&lock);
    Q_ASSERT(group >= 1 && group <= userPresetCount);
    // In builds without assertions, an out-of-range group is clamped to the nearest preset.
    return presets[qBound(1, group, userPresetCount) - 1];
}

void SimulatedProcessor::setPreset(int group, const PresetImage &image)
{
    QMutexLocker locker(&lock);
    // Out-of-range groups are ignored.
    if (group >= 1 && group <= userPresetCount)
        presets[group - 1] = image;
}

SystemBlock SimulatedProcessor::system() const
{
    QMutexLocker locker(&lock);
    return systemBlock;
}

void SimulatedProcessor::setSystem(const SystemBlock &block)
{
    QMutexLocker locker(&lock);
    systemBlock = block;
}

QByteArray SimulatedProcessor::statusPayload() const
{
    QMutexLocker locker(&lock);
    return statusOverride.isEmpty() ? derivedStatus() : statusOverride;
}

void SimulatedProcessor::setStatusPayload(const QByteArray &payload)
{
    QMutexLocker locker(&lock);
    statusOverride = payload;
}

QByteArray SimulatedProcessor::identification() const
{
    QMutexLocker locker(&lock);
    return idText;
}

void SimulatedProcessor::setIdentification(const QByteArray &text)
{
    QMutexLocker locker(&lock);
    // Only this setter cuts the text; the constructor's text is cut when it is read by answerRead.
    idText = text.left(sceneNameSize);
}

RequestLog SimulatedProcessor::requestLog() const
{
    QMutexLocker locker(&lock);
    return log;
}

void SimulatedProcessor::clearLog()
{
    QMutexLocker locker(&lock);
    log.clear();
    // The rejected-frame count is reset together with the log.
    rejected = 0;
}

void SimulatedProcessor::loseUnfinishedRequest()
{
    QMutexLocker locker(&lock);
    dropIncoming();
}

int SimulatedProcessor::unfinishedRequestReports() const
{
    QMutexLocker locker(&lock);
    return incomingReports;
}

void SimulatedProcessor::dropIncoming()
{
    incoming.clear();
    incomingReports = 0;
}

int SimulatedProcessor::rejectedFrames() const
{
    QMutexLocker locker(&lock);
    return rejected;
}

void SimulatedProcessor::injectFault(AnswerFault kind, int answers)
{
    QMutexLocker locker(&lock);
    // A count of 0 clears the fault whatever kind is passed.
    fault = answers == 0 ? AnswerFault::None : kind;
    faultAnswers = answers;
}

// Replaces any earlier trigger; a counted fault keeps running until the trigger fires.
void SimulatedProcessor::injectFaultFrom(std::function<bool(const LoggedRequest &)> when, AnswerFault kind)
{
    QMutexLocker locker(&lock);
    faultFrom = std::move(when);
    faultFromKind = kind;
}

void SimulatedProcessor::clearFaults()
{
    // injectFault takes the lock itself, so the trigger is cleared under a second lock;
    // per-command firmware faults and delays are left alone.
    injectFault(AnswerFault::None, 0);
    QMutexLocker locker(&lock);
    faultFrom = nullptr;
}

void SimulatedProcessor::setAnswerOffset(int bytes)
{
    QMutexLocker locker(&lock);
    // The offset is clamped so that every answer begins inside its first report.
    answerOffset = qBound(0, bytes, hidReportDataSize - 1);
}

void SimulatedProcessor::setZeroReportsBeforeAnswer(int count)
{
    QMutexLocker locker(&lock);
    // A negative count counts as 0.
    zeroReports = qMax(0, count);
}
