#pragma once

// The firmware file and its cutting into the images the transfer sends. A file belongs to family
// W when its first byte is 'W', else to family D; each family names its three parts by 4-byte
// tags ("WDSP", "WMCU", "WPAN" and "DDSP", "DMCU", "DPAN"), and a part is present when its tag
// occurs anywhere in the file. The parts sit at fixed places:
//
//   large file (more than 0x40003 bytes): DSP 4 .. 0x3FFFE, MCU 0x40008 .. the panel tag - 1,
//                                         panel from 4 bytes after its tag to the end
//   small file:                           MCU 4 .. the panel tag - 1, panel as above, no DSP
//
// (without a panel tag the MCU part runs to the end). Parsing is a function of the bytes alone.

#include <QByteArray>
#include <QString>

class FirmwareFile {
public:
    enum class Family { W, D };

    // What reading the file at a path gave.
    enum class FileState {
        Read,
        Missing,
        NotReadable         // cannot be opened, or is no regular file, or is too large
    };

    // A large file is the DSP part's 0x40004 bytes followed by its MCU and panel parts laid out
    // as in a small file, and a small file ends at 0x40003 bytes: no file to send is larger.
    static constexpr qint64 largestFileSize = 0x40004 + 0x40003;

    // Reads the whole file at `path` into `data`, but only a regular file of at most
    // largestFileSize bytes. The path is typed or remembered, so it may name a device node, a
    // FIFO or a folder; those are refused before anything is read from them, and a FIFO is never
    // waited on.
    static FileState ReadFirmwareBytes(const QString &path, QByteArray *data);

    enum class Refusal {
        None,
        TooShort,           // 9 bytes or fewer
        NoPart,             // none of the family's tags
        PartsDoNotFit       // a part that is cut short or overlaps another
    };

    // Cuts `data` into its images, check bytes, progress total and MCU sequence start.
    static FirmwareFile ParseFirmwareFile(const QByteArray &data);

    // Takes the family from the first byte and returns the offset of the first panel tag, or -1.
    int FindPanelTag(const QByteArray &data);
    bool HasDspTag(const QByteArray &data) const;
    bool HasMcuTag(const QByteArray &data) const;

    // Puts the images and everything the transfer needs into the transfer state, its sequences at
    // their start and the connect pulse due first. The caller holds commLock.
    void applyToTransfer() const;

    Refusal refusal = Refusal::None;
    Family family = Family::D;
    QByteArray panelImage;
    QByteArray dspImage;
    QByteArray mcuImage;
    bool panelPresent = false;
    bool dspPresent = false;
    bool mcuPresent = false;
    // 0 for an absent part: a check byte is never left over from another file.
    int panelChecksum = 0;
    int mcuChecksum = 0;
    int totalSteps = 0;
    // 1 when the MCU image goes without a restart of its own ('7' first).
    int mcuStartStep = 0;

private:
    QByteArray tag(const char *part) const;
    bool fits(qint64 size, qint64 panelTag) const;
};
