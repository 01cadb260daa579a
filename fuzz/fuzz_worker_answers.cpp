// Fuzzes the communication worker's reading of the processor's answers: the assembler that finds
// frames in the reports, the checker and the parsers that put their payloads into the model, and
// the firmware transfer's echo check. The first input byte chooses how the connection starts (the
// handshake, the read-out queued at once, a firmware transfer); the rest are the reports the
// processor sends, 64 bytes each. The worker runs its own thread loop against them in virtual
// time until they run out or it has nothing more to ask.
#include "answerfuzzbackend.h"
#include "answerfuzzclock.h"

#include "link/datacommunication.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"

#include <QByteArray>
#include <QMutexLocker>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

AnswerFuzzClock *fuzzClock;
AnswerFuzzBackend *fuzzBackend;

[[noreturn]] void failure(const char *what)
{
    std::fprintf(stderr, "worker answers: %s\n", what);
    std::abort();
}

constexpr quint8 marker = 0xA5;
constexpr int identificationField = 11;

// The bytes of a scene image that no answer may reach: the name's last byte, which the name
// answers leave as it is, and the reserved part after it.
quint8 *untouchable(PresetImage &image)
{
    return image.name + sceneNameSize - 1;
}
constexpr int untouchableSize = 1 + int(sizeof(PresetImage::reserved));

template<typename Act>
void forEachImage(Act act)
{
    act(workingImage);
    act(deviceMirror);
    for (PresetImage &preset : userPresets)
        act(preset);
}

bool untouchedByAnswers()
{
    bool untouched = true;
    forEachImage([&untouched](PresetImage &image) {
        const quint8 *bytes = untouchable(image);
        for (int i = 0; i < untouchableSize; ++i)
            untouched = untouched && bytes[i] == marker;
    });
    return untouched;
}

void startFresh()
{
    resetDeviceModel();
    // Marked, so that any write there shows, zeros included.
    forEachImage([](PresetImage &image) { std::memset(untouchable(image), marker, untouchableSize); });
    QMutexLocker locker(&commLock);
    clearFrameQueues();
    upgradeMode = 0;
    currentUpgradeCommand = 0;
    deviceIdText.clear();
}

// A firmware of every part, small enough that its transfer fits a few hundred reports.
void loadFirmware()
{
    QMutexLocker locker(&commLock);
    firmwarePanelImage = QByteArray(100, '\x21');
    firmwareDspImage = QByteArray(90, '\x22');
    firmwareMcuImage = QByteArray(60, '\x23');
    panelChecksum = 0x12;
    mcuChecksum = 0x12;
    dspFlashAddress = 0;
    panelUpgradeStep = 0;
    dspUpgradeStep = 0;
    mcuUpgradeStep = 0;
    upgradeConnectFirst = true;
    upgradeTotalSteps = 20;
    upgradeMode = 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzClock = new AnswerFuzzClock;
    fuzzBackend = new AnswerFuzzBackend(*fuzzClock);
    setLinkClock(fuzzClock);
    setHidBackend(fuzzBackend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    startFresh();
    fuzzClock->restart();
    fuzzBackend->load(QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1)));
    hidReadHandle = AnswerFuzzBackend::handle;
    hidWriteHandle = AnswerFuzzBackend::handle;
    deviceOpen = true;
    deviceConnected = true;

    auto *worker = new DataCommunication;
    switch (data[0] % 3) {
    case 0:
        worker->StartHandshake();
        break;
    case 1:
        worker->ReadAllDeviceData();
        break;
    default:
        loadFirmware();
        break;
    }
    worker->start();
    if (!fuzzClock->waitUntilDone())
        failure("the worker neither read on nor came to rest");
    deviceOpen = false;
    fuzzClock->release();
    worker->StopCommunication();
    delete worker;
    deviceConnected = false;
    hidReadHandle = invalidHidHandle;
    hidWriteHandle = invalidHidHandle;

    QMutexLocker locker(&commLock);
    if (!untouchedByAnswers())
        failure("an answer wrote outside the records of a scene");
    if (deviceIdText.size() > identificationField)
        failure("the identification is longer than its field");
    return 0;
}
