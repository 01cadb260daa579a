#pragma once

// The frame every exchange with the processor is made of, requests and answers alike:
//   sync x3, start, direction or status, address, group, class, channel or ID, record,
//   two reserved zero bytes, u16 payload length L, L payload bytes, check byte, end byte.
// The check byte is the XOR of bytes 4 .. 13 + L.

#include <QByteArray>
#include <QtGlobal>

constexpr quint8 syncByte = 0x6B;
constexpr quint8 frameStartByte = 0xEE;
constexpr quint8 frameEndByte = 0xAA;
constexpr quint8 deviceAddress = 1;
constexpr int frameHeaderSize = 14;
constexpr int frameTrailerSize = 2;     // check and end byte

enum FrameDirection : quint8 {
    DirectionWrite = 0xA1,
    DirectionRead = 0xA2
};

enum FrameStatus : quint8 {
    StatusData = 'S',           // data follows
    StatusAcknowledged = 'Q',
    StatusRefused = 'R'
};

enum DataClass : quint8 {
    ClassInputChannel = 3,
    ClassOutputChannel = 4,
    ClassSystem = 9             // system records and firmware commands
};

enum SystemId : quint8 {
    SystemSceneName = 0,        // 16-byte name
    SystemSourceVolume = 2,     // the six system records of SystemBlock, in its order:
    SystemGateMaster = 5,       //   2, 5, 6, 7, 52, 8
    SystemChannelTypesLow = 6,
    SystemChannelTypesHigh = 7,
    SystemCurrentPreset = 52,
    SystemMixer = 8,
    SystemStatus = 3,           // read only
    SystemIdentification = 4,   // read only
    SystemFactoryReset = 96     // write of eight zero bytes
};

// Record byte of a read of a whole channel.
constexpr quint8 WholeChannel = 0x77;

// Byte 8 of a firmware frame, and the code of the connect pulse in the command queue.
enum UpgradeCommand : int {
    UpgradePanelStart = '1',
    UpgradePanelData = '2',
    UpgradePanelCheck = '3',
    UpgradeRestart = '6',       // restart into the loader
    UpgradeMcuStart = '7',
    UpgradeMcuData = '8',
    UpgradeFinish = '9',
    UpgradeDspErase = ':',
    UpgradeDspData = ';',
    UpgradeConnectPulse = 255
};

// The firmware frames' payloads: '1' and '7' carry the first bytes of their image, '2' and '8' the
// next data bytes (the last frame padded with 0xFF), ';' a flash address and the next DSP bytes
// (the last frame padded with 0).
constexpr int upgradeStartBytes = 4;
constexpr int upgradeDataBytes = 48;
constexpr int dspAddressBytes = 4;
constexpr int dspDataBytes = upgradeDataBytes - dspAddressBytes;
constexpr int upgradeEmptyPayload = 16;         // '6' and ':': zero bytes
constexpr quint8 upgradeDataPadding = 0xFF;
constexpr quint8 dspDataPadding = 0x00;

// A command letter of a firmware frame (the connect pulse is none).
bool isUpgradeCommand(int code);
// The payload length of a firmware frame; 0 for a code that is no command letter.
int upgradePayloadLength(int command);

#pragma pack(push, 1)
struct FrameHeader {
    quint8 sync[3];
    quint8 start;
    quint8 direction;           // FrameDirection of a request, FrameStatus of an answer
    quint8 address;
    quint8 group;               // 0 the working scene, 1..6 user preset 1..6
    quint8 dataClass;
    quint8 channel;             // channel number, SystemId or UpgradeCommand
    quint8 record;              // record ID, WholeChannel, or 0 under ClassSystem
    quint8 reserved[2];
    quint16 length;             // little-endian, as the host's own order
};
#pragma pack(pop)

static_assert(sizeof(FrameHeader) == frameHeaderSize, "frame header");

// Header of the next request; the sync and start bytes are set once and never change.
extern FrameHeader requestHeader;
// Header fields of the last accepted answer (the address is not copied).
extern FrameHeader responseHeader;

class DeviceFrame {
public:
    // XOR of bytes 4 .. 13 + payloadLength of `frame`.
    static quint8 checkByte(const quint8 *frame, int payloadLength);

    // A complete frame of `header` (sync and start bytes included as given) with `payload`; the
    // length field is set from the payload.
    static QByteArray compose(FrameHeader header, const QByteArray &payload);

    // Splits a complete frame; false unless sync, start, length, check and end byte are right.
    static bool decode(const QByteArray &frame, FrameHeader *header, QByteArray *payload);

    // A header with the sync and start bytes in place and every other byte zero.
    static constexpr FrameHeader emptyHeader()
    {
        return FrameHeader { { syncByte, syncByte, syncByte }, frameStartByte, 0, 0, 0, 0, 0, 0, { 0, 0 }, 0 };
    }
};
