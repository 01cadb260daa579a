#include "dialogs/firmwarefile.h"

#include "link/upgradestate.h"
#include "model/devicemodel.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 largeFileAbove = 0x40003;
constexpr int minimumSize = 10;
constexpr int tagSize = 4;
constexpr int dspStart = 4;
constexpr int dspEnd = 0x3FFFE;                 // the last DSP byte
constexpr int dspSize = dspEnd - dspStart + 1;  // 262139
constexpr int largeMcuStart = 0x40008;
constexpr int smallMcuStart = 4;
// The first four bytes of the MCU and panel images travel in the start command ('7', '1').
constexpr int startBytes = 4;
constexpr quint8 checkSeed = 0x12;
constexpr int bytesPerStep = 48;
constexpr int dspSteps = 5957;
constexpr qint64 dspStepBase = 0x3FFFF;
constexpr int stepsWithPanel = 9;
constexpr int stepsWithoutPanel = 6;

int checkByte(const QByteArray &image)
{
    quint8 check = checkSeed;
    for (int i = startBytes; i < image.size(); ++i)
        check ^= quint8(image.at(i));
    return check;
}

bool isSmallRegularFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_size <= FirmwareFile::largestFileSize;
}

} // namespace

FirmwareFile::FileState FirmwareFile::ReadFirmwareBytes(const QString &path, QByteArray *data)
{
    data->clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::NotReadable;
    // Looked at before it is opened: opening a device node may already act on its device.
    if (!isSmallRegularFile(info))
        return FileState::NotReadable;
    // Non-blocking, so that a FIFO put in the file's place since cannot hold the window; the
    // descriptor's own look then decides.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileState::NotReadable;
    QFile file;
    if (::fstat(fd, &info) != 0 || !isSmallRegularFile(info)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileState::NotReadable;
    }
    // One byte beyond the limit tells a file that has grown since.
    *data = file.read(largestFileSize + 1);
    if (file.error() != QFileDevice::NoError || data->size() > largestFileSize) {
        data->clear();
        return FileState::NotReadable;
    }
    return FileState::Read;
}

QByteArray FirmwareFile::tag(const char *part) const
{
    return QByteArray(family == Family::W ? "W" : "D") + part;
}

int FirmwareFile::FindPanelTag(const QByteArray &data)
{
    family = !data.isEmpty() && data.at(0) == 'W' ? Family::W : Family::D;
    return data.indexOf(tag("PAN"));
}

bool FirmwareFile::HasDspTag(const QByteArray &data) const
{
    return data.contains(tag("DSP"));
}

bool FirmwareFile::HasMcuTag(const QByteArray &data) const
{
    return data.contains(tag("MCU"));
}

// Every image must carry what its frames take ('1' and '7' send its first four bytes), and no
// cut may start before the part ahead of it has ended.
bool FirmwareFile::fits(qint64 size, qint64 panelTag) const
{
    const bool large = size > largeFileAbove;
    if (panelPresent) {
        if (size - (panelTag + tagSize) < startBytes)
            return false;
        if (large && dspPresent && panelTag <= dspEnd)
            return false;
    }
    if (mcuPresent) {
        const qint64 end = panelPresent ? panelTag : size;
        const qint64 start = large ? largeMcuStart : smallMcuStart;
        if (end - start < startBytes)
            return false;
    }
    return true;
}

FirmwareFile FirmwareFile::ParseFirmwareFile(const QByteArray &data)
{
    FirmwareFile file;
    const qint64 size = data.size();
    if (size < minimumSize) {
        file.refusal = Refusal::TooShort;
        return file;
    }
    const int panelTag = file.FindPanelTag(data);
    const bool large = size > largeFileAbove;
    file.panelPresent = panelTag >= 0;
    file.mcuPresent = file.HasMcuTag(data);
    file.dspPresent = large && file.HasDspTag(data);
    if (!file.panelPresent && !file.mcuPresent && !file.dspPresent) {
        file.refusal = Refusal::NoPart;
        return file;
    }
    if (!file.fits(size, panelTag)) {
        file.refusal = Refusal::PartsDoNotFit;
        file.panelPresent = file.mcuPresent = file.dspPresent = false;
        return file;
    }

    const qint64 end = file.panelPresent ? panelTag : size;
    if (file.dspPresent) {
        file.dspImage = data.mid(dspStart, dspSize);
        file.mcuStartStep = 1;
    }
    if (file.mcuPresent) {
        const int start = large ? largeMcuStart : smallMcuStart;
        file.mcuImage = data.mid(start, int(end - start));
        file.mcuChecksum = checkByte(file.mcuImage);
    }
    if (file.panelPresent) {
        file.panelImage = data.mid(panelTag + tagSize);
        file.panelChecksum = checkByte(file.panelImage);
        if (!large && file.mcuPresent)
            file.mcuStartStep = 1;
    }

    // The progress total as the processor's tools count it. Differences are kept from going below
    // zero: a large file of 262148..262152 bytes with only its DSP part would wrap round.
    qint64 n;
    if (!large) {
        n = size / bytesPerStep;
    } else if (file.mcuPresent || file.panelPresent) {
        const qint64 v = size - 5;
        n = file.dspPresent ? qMax<qint64>(0, v - dspStepBase) / bytesPerStep + dspSteps : v / bytesPerStep;
    } else {
        n = qMax<qint64>(0, size - 10 - dspStepBase) / bytesPerStep + dspSteps;
    }
    file.totalSteps = int(n + (file.panelPresent ? stepsWithPanel : stepsWithoutPanel));
    return file;
}

void FirmwareFile::applyToTransfer() const
{
    firmwarePanelImage = panelImage;
    firmwareDspImage = dspImage;
    firmwareMcuImage = mcuImage;
    ::panelChecksum = panelChecksum;
    ::mcuChecksum = mcuChecksum;
    dspFlashAddress = 0;
    panelUpgradeStep = 0;
    dspUpgradeStep = 0;
    mcuUpgradeStep = mcuStartStep;
    upgradeConnectFirst = true;
    upgradeTotalSteps = totalSteps;
}
