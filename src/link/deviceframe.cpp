/*
 * Builds and checks the processor's frames, and gives the payload length of each firmware command.
 * compose sets the length field from the payload, then appends the check and end bytes. decode
 * accepts a frame only when sync, start, length, check and end bytes all match. The two global
 * headers hold the next request and the last accepted answer.
 */
#include "link/deviceframe.h"

#include <cstring>

FrameHeader requestHeader = DeviceFrame::emptyHeader();
FrameHeader responseHeader = {};

quint8 DeviceFrame::checkByte(const quint8 *frame, int payloadLength)
{
    quint8 check = 0;
    // The XOR skips the three sync bytes and the start byte, and stops before the check byte; with
    // an 8-byte payload it covers bytes 4..21.
    for (int i = 4; i < frameHeaderSize + payloadLength; ++i)
        check ^= frame[i];
    return check;
}

QByteArray DeviceFrame::compose(FrameHeader header, const QByteArray &payload)
{
    // Any length the caller put in the header is overwritten, so the field always matches the
    // payload actually appended.
    header.length = quint16(payload.size());
    QByteArray frame(frameHeaderSize + payload.size() + frameTrailerSize, '\0');
    auto *bytes = reinterpret_cast<quint8 *>(frame.data());
    std::memcpy(bytes, &header, frameHeaderSize);
    if (!payload.isEmpty())
        std::memcpy(bytes + frameHeaderSize, payload.constData(), size_t(payload.size()));
    bytes[frameHeaderSize + payload.size()] = checkByte(bytes, payload.size());
    bytes[frameHeaderSize + payload.size() + 1] = frameEndByte;
    return frame;
}

bool DeviceFrame::decode(const QByteArray &frame, FrameHeader *header, QByteArray *payload)
{
    if (frame.size() < frameHeaderSize + frameTrailerSize)
        return false;
    FrameHeader h;
    std::memcpy(&h, frame.constData(), frameHeaderSize);
    if (h.sync[0] != syncByte || h.sync[1] != syncByte || h.sync[2] != syncByte || h.start != frameStartByte)
        return false;
    const int length = h.length;
    // The size must match exactly: with L = 8 only a 24-byte frame passes.
    if (frame.size() != frameHeaderSize + length + frameTrailerSize)
        return false;
    const auto *bytes = reinterpret_cast<const quint8 *>(frame.constData());
    if (bytes[frameHeaderSize + length] != checkByte(bytes, length)
        || bytes[frameHeaderSize + length + 1] != frameEndByte)
        return false;
    if (header)
        *header = h;
    if (payload)
        *payload = frame.mid(frameHeaderSize, length);
    return true;
}

bool isUpgradeCommand(int code)
{
    // Holds because every command letter maps to a nonzero length, while the connect pulse (255)
    // falls to the default 0.
    return upgradePayloadLength(code) > 0;
}

int upgradePayloadLength(int command)
{
    switch (command) {
    case UpgradeRestart:
    case UpgradeDspErase:
        return upgradeEmptyPayload;
    case UpgradePanelStart:
    case UpgradeMcuStart:
        return upgradeStartBytes;
    case UpgradePanelData:
    case UpgradeMcuData:
    case UpgradeDspData:
        return upgradeDataBytes;
    case UpgradePanelCheck:
    case UpgradeFinish:
        return 1;
    default:
        return 0;
    }
}
