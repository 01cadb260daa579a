#include "bufdataproce.h"

#include "deviceframe.h"
#include "hidbackend.h"
#include "transportstate.h"

#include "model/devicemodel.h"

#include <cstring>

namespace {

constexpr int maxGroup = userPresetCount;
constexpr int nameBytesSent = 15;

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
    if (length == channelSize) {
        std::memcpy(payload, channel, size_t(length));
        return true;
    }
    if (record < 0 || record >= recordCount)
        return false;
    const int offset = record * recordSize;
    if (offset + length > channelSize)
        return false;
    std::memcpy(payload, channel + offset, size_t(length));
    return true;
}

bool fillWritePayload(const FrameHeader &header, quint8 *payload, int length)
{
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
        const int offset = systemRecordOffset(channel);
        if (offset >= 0)
            std::memcpy(payload, recordBytes(systemMirror) + offset, size_t(qMin(length, recordSize)));
        return true;
    }
    default:
        return true;
    }
}

} // namespace

QByteArray BufDataProce::BuildFrame(bool lastSlice, int lastLength)
{
    // Only firmware frames cut their payload by these.
    Q_UNUSED(lastSlice)
    Q_UNUSED(lastLength)

    const int length = requestHeader.length;
    QByteArray frame(frameHeaderSize + length + frameTrailerSize, '\0');
    auto *bytes = reinterpret_cast<quint8 *>(frame.data());
    std::memcpy(bytes, &requestHeader, frameHeaderSize);
    if (requestHeader.direction == DirectionWrite
        && !fillWritePayload(requestHeader, bytes + frameHeaderSize, length))
        return QByteArray();
    bytes[frameHeaderSize + length] = DeviceFrame::checkByte(bytes, length);
    bytes[frameHeaderSize + length + 1] = frameEndByte;
    return frame;
}

void BufDataProce::LoadFrame(const QByteArray &frame)
{
    sendBuffer = frame;
    sendPosition = 0;
}

bool BufDataProce::NextReport()
{
    if (sendPosition >= sendBuffer.size())
        return false;
    std::memset(writeReport, 0, sizeof writeReport);
    const int count = qMin(hidReportDataSize, sendBuffer.size() - sendPosition);
    std::memcpy(writeReport + 1, sendBuffer.constData() + sendPosition, size_t(count));
    sendPosition += hidReportDataSize;
    return true;
}
