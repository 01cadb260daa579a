// Fuzzes the firmware file's cutting into the images the transfer sends, and checks what it
// promises for any bytes: a refused file gives no image, an accepted one gives images that lie
// within the file behind their tags, overlap neither each other nor another part's tag, carry
// what their start frames take, and check bytes and a total that belong to them.
#include "dialogs/firmwarefile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Files larger than this hold a DSP part. Its image of dspSize bytes follows the 4-byte tag and
// fills bytes 4 to 0x3FFFE, and a large file's MCU image starts at 0x40008.
constexpr int largeFileAbove = 0x40003;
constexpr int dspSize = 262139;
constexpr int startBytes = 4;

[[noreturn]] void failure(const char *what)
{
    std::fprintf(stderr, "firmware file parser: %s\n", what);
    std::abort();
}

void require(bool condition, const char *what)
{
    if (!condition)
        failure(what);
}

// XOR of every byte after the start frame, seeded with 0x12: an image of exactly four bytes gives
// 0x12, and one more byte of 0x01 turns it into 0x13.
int checkOf(const QByteArray &image)
{
    quint8 check = 0x12;
    for (int i = startBytes; i < image.size(); ++i)
        check ^= quint8(image.at(i));
    return check;
}

// Any first byte but 'W' counts as the D family, so a file starting with 'X' is searched for
// "DMCU".
QByteArray tag(const QByteArray &data, const char *part)
{
    return QByteArray(data.at(0) == 'W' ? "W" : "D") + part;
}

void checkAccepted(const FirmwareFile &file, const QByteArray &data)
{
    const int size = data.size();
    const bool large = size > largeFileAbove;
    require(file.panelPresent || file.mcuPresent || file.dspPresent, "a file without parts was accepted");
    require(file.family == (data.at(0) == 'W' ? FirmwareFile::Family::W : FirmwareFile::Family::D), "family");
    require(file.dspPresent == (large && data.contains(tag(data, "DSP"))), "DSP part");
    require(file.mcuPresent == data.contains(tag(data, "MCU")), "MCU part");
    const int panelTag = data.indexOf(tag(data, "PAN"));
    require(file.panelPresent == (panelTag >= 0), "panel part");

    // The DSP image is exactly the dspSize bytes after the leading tag, cut short when the file
    // ends sooner.
    require(file.dspImage == (file.dspPresent ? data.mid(4, dspSize) : QByteArray()), "DSP image");
    if (file.panelPresent) {
        // The panel image runs from just past its 4-byte tag to the file's end. When a DSP image
        // is present, the panel tag must start at 0x3FFFF or later.
        require(file.panelImage == data.mid(panelTag + 4), "panel image");
        require(file.panelImage.size() >= startBytes, "a panel image shorter than its start frame");
        require(!file.dspPresent || panelTag > 4 + dspSize - 1, "the panel tag overlaps the DSP image");
        require(file.panelChecksum == checkOf(file.panelImage), "panel check byte");
    } else {
        require(file.panelImage.isEmpty() && file.panelChecksum == 0, "an absent panel sent");
    }
    if (file.mcuPresent) {
        const int start = large ? 0x40008 : 4;
        // The MCU image ends where the panel tag begins, or at the file's end when there is no
        // panel.
        const int end = file.panelPresent ? panelTag : size;
        require(file.mcuImage == data.mid(start, end - start), "MCU image");
        require(file.mcuImage.size() >= startBytes, "an MCU image shorter than its start frame");
        require(file.mcuChecksum == checkOf(file.mcuImage), "MCU check byte");
    } else {
        require(file.mcuImage.isEmpty() && file.mcuChecksum == 0, "an absent MCU sent");
    }
    require(file.totalSteps >= (file.panelPresent ? 9 : 6), "a total below the fixed steps");
    // Example: a small file with both MCU and panel parts starts the MCU sequence at step 1, and
    // one with only an MCU part starts it at step 0.
    require(file.mcuStartStep == ((file.dspPresent || (!large && file.mcuPresent && file.panelPresent)) ? 1 : 0),
            "the MCU sequence's start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), int(size));
    const FirmwareFile file = FirmwareFile::ParseFirmwareFile(data);
    // A refusal of any kind must leave every image empty and every part absent; only accepted
    // files reach the full check.
    if (file.refusal != FirmwareFile::Refusal::None) {
        require(file.panelImage.isEmpty() && file.dspImage.isEmpty() && file.mcuImage.isEmpty(),
                "a refused file gave an image");
        require(!file.panelPresent && !file.dspPresent && !file.mcuPresent, "a refused file has a part");
        return 0;
    }
    checkAccepted(file, data);
    return 0;
}
