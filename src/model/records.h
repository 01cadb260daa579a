#pragma once

// The records of the processor, laid out byte for byte as it stores and transmits them. A channel
// is a run of 8-byte records; a record's ID on the wire is its byte offset divided by 8.
// Multi-byte fields are little-endian, which is the byte order of every host we build for.

#include <QtGlobal>

#include <cstddef>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "device records are little-endian");

#pragma pack(push, 1)

struct EqBandRecord {
    quint16 frequency;  // centre frequency in Hz, 20..20000
    quint16 gain;       // 600 = 0 dB, 0.1 dB per unit
    quint16 qIndex;     // index into qTable
    quint8 reserved;
    quint8 bandType;    // 3: draw the band at the frequency of defaultImage
};

struct OutputChannelRecord {
    EqBandRecord bands[31];     // records 0..30
    // record 31
    quint8 on;
    quint8 polarityInverted;
    quint16 gain;               // 0..600, 600 = 0 dB, 0 = off
    quint16 delay;              // 0..960 steps of 1/48 ms
    quint8 geqMode;             // 1 graphic, 0 parametric
    quint8 linkGroup;
    // record 32
    quint16 hpfFrequency;
    quint8 hpfType;             // 0 Linkwitz-Riley, 1 Butterworth, 2 Bessel
    quint8 hpfSlope;            // 0..7 = 6..48 dB/oct, 8 = off
    quint16 lpfFrequency;
    quint8 lpfType;
    quint8 lpfSlope;
    // records 33..35
    quint8 mixLevels[18];
    quint16 bassPhase;          // 20..200, shown as (raw - 20) x 2 degrees
    quint16 reserved284;
    quint8 reserved286[2];
    // record 36
    quint8 reserved288;
    quint8 lockMarker;          // '!' while the data are password-locked
    quint8 password[6];         // channel 0 only
};

// The input channel of a scene. No window edits it; it is carried between the processor, the files
// and the mirrors, so only the field widths matter.
struct MusicChannelRecord {
    EqBandRecord bands[10];     // records 0..9
    // record 10
    quint8 record10Byte0;
    quint8 record10Byte1;
    quint16 record10Word2;
    quint16 record10Word4;
    quint8 record10Byte6;
    quint8 linkGroup;
    // record 11
    quint16 highFrequency;
    quint8 record11Byte2;
    quint8 record11Byte3;
    quint16 lowFrequency;
    quint8 record11Byte6;
    quint8 record11Byte7;
    // record 12
    quint8 record12Byte0;
    quint8 record12Byte1;
    quint16 record12Word2;
    quint16 record12Word4;
    quint16 record12Word6;
    // record 13
    quint8 record13[8];
};

struct PresetImage {
    quint8 name[16];            // GBK, at most 13 bytes of text, zero-padded
    quint8 reserved[280];       // never sent, read or stored in files
    MusicChannelRecord input;
    OutputChannelRecord outputs[16];
};

// The system records with IDs 2, 5, 6, 7, 52 and 8, in this order.
struct SystemBlock {
    // system ID 2
    quint8 inputSource;
    quint8 reserved1;
    quint8 masterVolume[6];     // per InputSource, raw 0..66 = -60..+6 dB, 0 = off
    // system ID 5
    quint16 reserved8;
    quint8 reserved10;
    quint8 noiseGate;           // 0..80, shown raw - 120 dBu, 0 = off
    quint8 reserved12[2];
    quint8 masterOn;
    quint8 reserved15;
    // system IDs 6 and 7
    quint8 channelTypes[16];
    // system ID 52
    quint8 currentPreset;       // 1..6, 0 = none ("Custom")
    quint8 reserved33[7];
    // system ID 8
    quint8 bootSource;
    quint8 reserved41[3];
    quint8 mixerSource;         // 255 = off
    quint8 mixerStart;
    quint8 mainSourceDec;
    quint8 mixDelayOpen;
};

#pragma pack(pop)

static_assert(sizeof(EqBandRecord) == 8, "band record");
static_assert(offsetof(EqBandRecord, bandType) == 7, "band record");
static_assert(sizeof(OutputChannelRecord) == 296, "output channel record");
static_assert(offsetof(OutputChannelRecord, on) == 248, "output record 31");
static_assert(offsetof(OutputChannelRecord, linkGroup) == 255, "output record 31");
static_assert(offsetof(OutputChannelRecord, hpfFrequency) == 256, "output record 32");
static_assert(offsetof(OutputChannelRecord, lpfSlope) == 263, "output record 32");
static_assert(offsetof(OutputChannelRecord, mixLevels) == 264, "output records 33..35");
static_assert(offsetof(OutputChannelRecord, bassPhase) == 282, "output record 35");
static_assert(offsetof(OutputChannelRecord, lockMarker) == 289, "output record 36");
static_assert(offsetof(OutputChannelRecord, password) == 290, "output record 36");
static_assert(sizeof(MusicChannelRecord) == 112, "input channel record");
static_assert(offsetof(MusicChannelRecord, linkGroup) == 87, "input record 10");
static_assert(offsetof(MusicChannelRecord, highFrequency) == 88, "input record 11");
static_assert(offsetof(MusicChannelRecord, record12Byte0) == 96, "input record 12");
static_assert(offsetof(MusicChannelRecord, record13) == 104, "input record 13");
static_assert(sizeof(PresetImage) == 5144, "scene image");
static_assert(offsetof(PresetImage, input) == 296, "scene image");
static_assert(offsetof(PresetImage, outputs) == 408, "scene image");
static_assert(sizeof(SystemBlock) == 48, "system block");
static_assert(offsetof(SystemBlock, masterVolume) == 2, "system record 2");
static_assert(offsetof(SystemBlock, noiseGate) == 11, "system record 5");
static_assert(offsetof(SystemBlock, masterOn) == 14, "system record 5");
static_assert(offsetof(SystemBlock, channelTypes) == 16, "system records 6, 7");
static_assert(offsetof(SystemBlock, currentPreset) == 32, "system record 52");
static_assert(offsetof(SystemBlock, bootSource) == 40, "system record 8");
static_assert(offsetof(SystemBlock, mixerSource) == 44, "system record 8");

// Record geometry, for code that addresses records by ID.
constexpr int recordSize = 8;
constexpr int outputRecordCount = 37;       // IDs 0..36
constexpr int inputRecordCount = 14;        // IDs 0..13
constexpr int outputChannelCount = 16;
constexpr int outputBandCount = 31;
constexpr int inputBandCount = 10;
constexpr int userPresetCount = 6;
constexpr int sceneNameSize = 16;

// Byte offsets of the system records inside SystemBlock, by system ID.
constexpr int systemRecordOffset(int systemId)
{
    switch (systemId) {
    case 2: return 0;
    case 5: return 8;
    case 6: return 16;
    case 7: return 24;
    case 52: return 32;
    case 8: return 40;
    default: return -1;
    }
}

enum InputSource : quint8 {
    SourceOptical = 0,
    SourceHighLevel = 1,
    SourceBluetooth = 2,
    SourceLowLevel = 3,
    SourceCoaxial = 4,
    SourcePlayer = 5,
    SourceOff = 255     // the mixer source only
};

constexpr int channelTypeCount = 32;    // ChannelType codes 0..31, 0 = none

// Raw access to a record's bytes, for the link, the change detection and the files.
template <typename T>
inline quint8 *recordBytes(T &record)
{
    return reinterpret_cast<quint8 *>(&record);
}

template <typename T>
inline const quint8 *recordBytes(const T &record)
{
    return reinterpret_cast<const quint8 *>(&record);
}
