// The firmware transfer: the frames each image is cut into (known bytes), the order of the
// sequences, and the worker's transactions against the simulated loader in virtual time: the
// connect pulse, the echo of every command within its limit, the restart into the loader with its
// reopen, the progress, and one failure report for anything that goes wrong.

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/firmwaretransfer.h"
#include "link/framequeue.h"
#include "link/hid_usbtool.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "workerlockgate.h"

#include <QMutexLocker>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {

const QString loaderPath = QStringLiteral("sim-1:1.0");
constexpr qint64 secondUs = 1000000;
// Some thirty idle turns of the worker.
constexpr qint64 idleTurnsUs = 100000;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Bytes that never end in the loader's padding value.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0x7F);
    return bytes;
}

int checkOf(const QByteArray &image)
{
    quint8 check = 0x12;
    for (int i = 4; i < image.size(); ++i)
        check ^= quint8(image.at(i));
    return check;
}

// The transfer state as the upgrade dialog leaves it for a file with these parts.
void loadImages(const QByteArray &panel, const QByteArray &dsp, const QByteArray &mcu, int mcuStep,
                int total, bool pulse = true)
{
    QMutexLocker locker(&commLock);
    firmwarePanelImage = panel;
    firmwareDspImage = dsp;
    firmwareMcuImage = mcu;
    panelChecksum = panel.isEmpty() ? 0 : checkOf(panel);
    mcuChecksum = mcu.isEmpty() ? 0 : checkOf(mcu);
    dspFlashAddress = 0;
    panelUpgradeStep = 0;
    dspUpgradeStep = 0;
    mcuUpgradeStep = mcuStep;
    upgradeConnectFirst = pulse;
    upgradeTotalSteps = total;
    clearFrameQueues();
}

struct Frame {
    int command;
    QByteArray bytes;
};

// Every frame the refills queue, as if each were answered at once.
QVector<Frame> drainSequence()
{
    DataCommunication worker;
    FirmwareTransfer transfer(worker);
    QVector<Frame> frames;
    QMutexLocker locker(&commLock);
    for (;;) {
        transfer.refill();
        if (frameQueue.isEmpty())
            return frames;
        while (!frameQueue.isEmpty()) {
            frames.append({ upgradeCommandQueue.first(), frameQueue.first() });
            popFrameQueue();
        }
    }
}

QString commandsOf(const QVector<Frame> &frames)
{
    QString text;
    for (const Frame &frame : frames)
        text += frame.command == UpgradeConnectPulse ? QLatin1Char('P') : QChar(frame.command);
    return text;
}

// The commands queued now, the connect pulse as 'P'.
QString queuedCommands()
{
    QMutexLocker locker(&commLock);
    QString text;
    for (const int command : upgradeCommandQueue)
        text += command == UpgradeConnectPulse ? QLatin1Char('P') : QChar(command);
    return text;
}

QByteArray payloadOf(const QByteArray &frame)
{
    FrameHeader header;
    QByteArray payload;
    return DeviceFrame::decode(frame, &header, &payload) ? payload : QByteArray("broken");
}

// The worker of a firmware connection to the simulated loader, with the main window's part played
// here: a removal while '6' is the command only marks the device closed, the blocking ReOpenUSB
// reopens it, and a failed reopen ends the connection.
class FirmwareLink : public QObject {
public:
    FirmwareLink()
    {
        setLinkClock(&clock);
        setHidBackend(&backend);
        processor = &backend.addProcessor(loaderPath);
        currentDevicePath = loaderPath;
        upgradeDevicePaths = QStringList { loaderPath };
        upgradeDeviceIndex = 0;
        connect(&backend, &HidBackend::deviceRemoved, this, [this](const QString &path) {
            if (path != currentDevicePath || !deviceOpen || !deviceConnected)
                return;
            if (currentUpgradeCommand == UpgradeRestart)
                deviceOpen = false;
            else
                ++unexpectedRemovals;
        }, Qt::QueuedConnection);
    }

    ~FirmwareLink() override
    {
        stop();
        upgradeMode = 0;
        currentUpgradeCommand = 0;
        setHidBackend(nullptr);
        setLinkClock(nullptr);
    }

    // `prepare` runs before the thread starts, so that direct connections it makes see every
    // signal of the thread.
    bool start(const std::function<void(DataCommunication &)> &prepare = {})
    {
        if (!tool.OpenUsbDevice())
            return false;
        worker = std::make_unique<DataCommunication>();
        if (prepare)
            prepare(*worker);
        closed = std::make_unique<QSignalSpy>(worker.get(), &DataCommunication::USB_Closed);
        connect(worker.get(), &DataCommunication::USB_Closed, this, [this] {
            if (closedAtUs < 0)
                closedAtUs = clock.nowUs();
        }, Qt::DirectConnection);
        finished = std::make_unique<QSignalSpy>(worker.get(), &DataCommunication::closeUpDateHex);
        progress = std::make_unique<QSignalSpy>(worker.get(), &DataCommunication::submitPersent);
        texts = std::make_unique<QSignalSpy>(worker.get(), &DataCommunication::showHexProcess);
        connect(worker.get(), &DataCommunication::ReOpenUSB, this, [this] {
            if (stopping)
                return;
            reopenedAtUs.append(clock.nowUs());
            if (!tool.ReOpenUsbDevice()) {
                ++failedReopens;
                worker->StopCommunication();
            }
        }, Qt::BlockingQueuedConnection);
        upgradeMode = 1;
        deviceConnected = true;
        startUs = clock.nowUs();
        worker->start();
        return true;
    }

    // Until the transfer has finished or failed.
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return finished->count() > 0 || closed->count() > 0
                                               || failedReopens > 0; }, 60000);
    }

    // Moves virtual time on by `us` and lets the worker take idle turns past it, so that anything
    // it would still do by then (its sleeps pass at once) has been done.
    bool runOn(qint64 us)
    {
        clock.advanceUs(us);
        const qint64 until = clock.nowUs() + idleTurnsUs;
        const bool ran = QTest::qWaitFor([&] { return clock.nowUs() >= until; }, 10000);
        QCoreApplication::processEvents();
        return ran;
    }

    void stop()
    {
        if (!worker)
            return;
        stopping = true;
        worker->StopCommunication();
        tool.CloseUsbDevice();
        // A worker waiting for its reopen is answered, so that it can leave.
        while (!worker->wait(10))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        worker.reset();
    }

    QString commands() const
    {
        QString text;
        const auto log = processor->requestLog();
        for (const SimulatedProcessor::LoggedRequest &request : log) {
            if (request.dataClass == ClassSystem && isUpgradeCommand(request.channel))
                text += QChar(request.channel);
        }
        return text;
    }

    // Notes the virtual time of every sending of a frame with `command`, as the processor takes it.
    void watchSendings(int command)
    {
        // The processor's decoded requests pass here; none of them unplugs it.
        backend.unplugOnRequest(loaderPath, [this, command](const LoggedRequest &request) {
            if (request.dataClass == ClassSystem && request.channel == command) {
                QMutexLocker locker(&sendingsLock);
                sentAtUs.append(clock.nowUs());
            }
            return false;
        });
    }

    QVector<qint64> sendings() const
    {
        QMutexLocker locker(&sendingsLock);
        return sentAtUs;
    }

    QList<int> progressValues() const
    {
        QList<int> values;
        for (const QList<QVariant> &call : *progress)
            values.append(call.at(0).toInt());
        return values;
    }

    ManualLinkClock clock;
    SimulatedHidBackend backend;
    SimulatedProcessor *processor = nullptr;
    HID_UsbTool tool;
    std::unique_ptr<DataCommunication> worker;
    std::unique_ptr<QSignalSpy> closed;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> progress;
    std::unique_ptr<QSignalSpy> texts;
    QVector<qint64> reopenedAtUs;
    // When USB_Closed was first emitted, in the worker thread; -1 before.
    std::atomic<qint64> closedAtUs { -1 };
    qint64 startUs = 0;
    int failedReopens = 0;
    int unexpectedRemovals = 0;
    bool stopping = false;

private:
    mutable QMutex sendingsLock;
    QVector<qint64> sentAtUs;
};

// A file with all three parts, small enough to run often: panel, DSP and MCU frames of several
// sizes, the MCU sequence going on without a restart of its own after the DSP one.
const QString smallFileSequence = QStringLiteral("661223" "6:;;;" "7889");

// Without the connect pulse, whose second of reports the tables need not repeat.
void loadSmallFile()
{
    loadImages(pattern(100, 1), pattern(100, 2), pattern(60, 3), 1, 20, false);
}

// The passes of a firmware worker over the queues, past its own stop test, that a stop of the
// connection can come before.
enum class UpgradePass { PulseEnd, Echo, RestartWithoutEcho };

} // namespace

Q_DECLARE_METATYPE(SimulatedProcessor::AnswerFault)
Q_DECLARE_METATYPE(UpgradePass)

class TestFirmwareTransfer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelOfTenBytesFrameByFrame();
    void dspAndMcuFrameBytes();
    void sequences_data();
    void sequences();
    void nothingFollowsTheFinish_data();
    void nothingFollowsTheFinish();

    void allThreePartsArriveByteForByte();
    void failureAtEachCommand_data();
    void failureAtEachCommand();
    void answerLimits_data();
    void answerLimits();
    void zeroAndUnsolicitedReportsAreNoWrongEcho();
    void wrongCheckBytesAreRefused();
    void restartWithoutAnEcho();
    void reopenFindsAnotherDevice();
    void progressCompletesOnlyWithTheFinish();
    void unknownStatusAnswer_data();
    void unknownStatusAnswer();
    void dspFrameNeverAnsweredProperlyFailsWithinItsLimit_data();
    void dspFrameNeverAnsweredProperlyFailsWithinItsLimit();
    void imagesEndingInPaddingBytesPassTheLoaderCheck();
    void passAfterTheStopLeavesTheNextUpgrade_data();
    void passAfterTheStopLeavesTheNextUpgrade();
};

void TestFirmwareTransfer::init()
{
    QMutexLocker locker(&commLock);
    resetDeviceModel();
    clearFrameQueues();
    upgradeMode = 1;
}

void TestFirmwareTransfer::cleanup()
{
    upgradeMode = 0;
    deviceConnected = false;
}

void TestFirmwareTransfer::panelOfTenBytesFrameByFrame()
{
    QByteArray panel;
    for (int i = 1; i <= 10; ++i)
        panel.append(char(i));
    loadImages(panel, QByteArray(), QByteArray(), 0, 9, false);
    const QVector<Frame> frames = drainSequence();
    QCOMPARE(commandsOf(frames), QStringLiteral("66123" "9"));
    const QByteArray restart = hex("6B6B6BEEA1010009360000001000000000000000000000000000000000008FAA");
    QCOMPARE(frames[0].bytes, restart);
    QCOMPARE(frames[1].bytes, restart);
    QCOMPARE(frames[2].bytes, hex("6B6B6BEEA10100093100000004000102030498AA"));
    QCOMPARE(frames[3].bytes, hex("6B6B6BEEA101000932000000300005060708090A"
                                  "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                  "A4AA"));
    QCOMPARE(frames[4].bytes, hex("6B6B6BEEA10100093300000001001D86AA"));
    // No MCU part: the finish carries the check byte of none.
    QCOMPARE(frames[5].bytes, hex("6B6B6BEEA10100093900000001000091AA"));
    QMutexLocker locker(&commLock);
    QVERIFY(firmwarePanelImage.isEmpty());
}

void TestFirmwareTransfer::dspAndMcuFrameBytes()
{
    QByteArray dsp(262139, '\0');
    for (int i = 0; i < dsp.size(); ++i)
        dsp[i] = char((i * 7 + 3) & 0xFF);
    const QByteArray mcu = hex("A0A1A2A3");
    loadImages(QByteArray(), dsp, mcu, 1, 5963, false);
    const QVector<Frame> frames = drainSequence();
    QCOMPARE(frames.size(), 2 + 5958 + 3);
    QCOMPARE(frames[1].bytes, hex("6B6B6BEEA10100093A00000010000000000000000000000000000000000083AA"));
    QCOMPARE(frames[2].bytes, hex("6B6B6BEEA10100093B0000003000" "00000000"
                                  "030A11181F262D343B424950575E656C737A81888F969DA4ABB2B9C0C7CED5DCE3EAF1F8FF060D141B222930"
                                  "62AA"));
    QCOMPARE(frames[5959].bytes, hex("6B6B6BEEA10100093B0000003000DCFF0300"
                                     "070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9"
                                     "00000000000000000000000000" "62AA"));
    QCOMPARE(frames[5960].bytes, hex("6B6B6BEEA1010009370000000400A0A1A2A39AAA"));
    QCOMPARE(frames[5961].bytes, hex("6B6B6BEEA1010009380000003000"
                                     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                     "A1AA"));
    QCOMPARE(frames[5962].bytes, hex("6B6B6BEEA10100093900000001001283AA"));
}

void TestFirmwareTransfer::sequences_data()
{
    QTest::addColumn<int>("panelSize");
    QTest::addColumn<int>("dspSize");
    QTest::addColumn<int>("mcuSize");
    QTest::addColumn<int>("mcuStep");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QList<int>>("dataBytes");   // data bytes of each data frame, in order

    QTest::newRow("panel of 104 bytes") << 104 << 0 << 0 << 0 << QStringLiteral("661222" "39")
                                        << QList<int> { 48, 48, 4 };
    QTest::newRow("panel of 52 bytes: one full last frame") << 52 << 0 << 0 << 0 << QStringLiteral("6612" "39")
                                                            << QList<int> { 48 };
    QTest::newRow("panel of 4 bytes") << 4 << 0 << 0 << 0 << QStringLiteral("6612" "39") << QList<int> { 0 };
    QTest::newRow("MCU of 4 bytes") << 0 << 0 << 4 << 0 << QStringLiteral("678" "9") << QList<int> { 0 };
    QTest::newRow("MCU without its own restart") << 0 << 0 << 100 << 1 << QStringLiteral("788" "9")
                                                 << QList<int> { 48, 48 };
    QTest::newRow("DSP of 89 bytes") << 0 << 89 << 0 << 0 << QStringLiteral("6:;;;" "9")
                                     << QList<int> { 44, 44, 1 };
    QTest::newRow("DSP of 88 bytes") << 0 << 88 << 0 << 0 << QStringLiteral("6:;;" "9") << QList<int> { 44, 44 };
    QTest::newRow("all three") << 100 << 100 << 60 << 1 << smallFileSequence
                               << QList<int> { 48, 48, 44, 44, 12, 48, 8 };
}

void TestFirmwareTransfer::sequences()
{
    QFETCH(int, panelSize);
    QFETCH(int, dspSize);
    QFETCH(int, mcuSize);
    QFETCH(int, mcuStep);
    QFETCH(QString, commands);
    QFETCH(QList<int>, dataBytes);

    const QByteArray panel = pattern(panelSize, 1);
    const QByteArray dsp = pattern(dspSize, 2);
    const QByteArray mcu = pattern(mcuSize, 3);
    loadImages(panel, dsp, mcu, mcuStep, 20);
    const QVector<Frame> frames = drainSequence();
    QCOMPARE(frames.first().command, int(UpgradeConnectPulse));
    QCOMPARE(commandsOf(frames).mid(1), commands);

    // What the frames carry, put together again, is each image followed by its padding.
    QByteArray panelSent, dspSent, mcuSent;
    QList<int> counts;
    quint32 nextAddress = 0;
    for (const Frame &frame : frames) {
        const QByteArray payload = payloadOf(frame.bytes);
        switch (frame.command) {
        case UpgradePanelStart:
            panelSent += payload;
            break;
        case UpgradeMcuStart:
            mcuSent += payload;
            break;
        case UpgradePanelData:
        case UpgradeMcuData: {
            const QByteArray image = frame.command == UpgradePanelData ? panel : mcu;
            QByteArray &sent = frame.command == UpgradePanelData ? panelSent : mcuSent;
            const int data = qMin(48, image.size() - sent.size());
            counts.append(data);
            QCOMPARE(payload.size(), 48);
            QCOMPARE(payload.mid(data), QByteArray(48 - data, char(0xFF)));
            sent += payload.left(data);
            break;
        }
        case UpgradeDspData: {
            const quint32 address = quint8(payload[0]) | quint8(payload[1]) << 8 | quint8(payload[2]) << 16
                                    | quint32(quint8(payload[3])) << 24;
            QCOMPARE(address, nextAddress);
            nextAddress += 44;
            const int data = qMin(44, dsp.size() - dspSent.size());
            counts.append(data);
            QCOMPARE(payload.size(), 48);
            QCOMPARE(payload.mid(4 + data), QByteArray(44 - data, '\0'));
            dspSent += payload.mid(4, data);
            break;
        }
        case UpgradePanelCheck:
            QCOMPARE(payload, QByteArray(1, char(checkOf(panel))));
            break;
        case UpgradeFinish:
            QCOMPARE(payload, QByteArray(1, char(mcu.isEmpty() ? 0 : checkOf(mcu))));
            break;
        default:
            QCOMPARE(payload, QByteArray(frame.command == UpgradeConnectPulse ? 48 : 16, '\0'));
            break;
        }
    }
    QCOMPARE(counts, dataBytes);
    QCOMPARE(panelSent, panel);
    QCOMPARE(dspSent, dsp);
    QCOMPARE(mcuSent, mcu);
}

void TestFirmwareTransfer::nothingFollowsTheFinish_data()
{
    QTest::addColumn<int>("panelSize");
    QTest::addColumn<int>("dspSize");
    QTest::addColumn<int>("mcuStep");
    QTest::newRow("panel only") << 30 << 0 << 0;
    QTest::newRow("panel only, MCU step preset") << 30 << 0 << 1;
    QTest::newRow("DSP only") << 0 << 50 << 1;
}

// Once the finish has been queued the transfer is over: no MCU sequence of an empty image after it.
void TestFirmwareTransfer::nothingFollowsTheFinish()
{
    QFETCH(int, panelSize);
    QFETCH(int, dspSize);
    QFETCH(int, mcuStep);
    loadImages(pattern(panelSize, 1), pattern(dspSize, 2), QByteArray(), mcuStep, 9, false);
    const QString commands = commandsOf(drainSequence());
    QVERIFY2(commands.endsWith(QLatin1Char('9')), qPrintable(commands));
    QCOMPARE(commands.count(QLatin1Char('9')), 1);
    QVERIFY(!commands.contains(QLatin1Char('7')));
    QVERIFY(!commands.contains(QLatin1Char('8')));
    QCOMPARE(commands.count(QLatin1Char('6')), panelSize > 0 ? 2 : 1);
}

void TestFirmwareTransfer::allThreePartsArriveByteForByte()
{
    FirmwareLink link;
    const QByteArray panel = pattern(104, 1);
    const QByteArray dsp = pattern(262139, 2);
    const QByteArray mcu = pattern(200, 3);
    loadImages(panel, dsp, mcu, 1, 5975);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());
    QCOMPARE(link.closed->count(), 0);
    QCOMPARE(link.finished->count(), 1);

    // The connect pulse is swallowed; the first frame follows it after a second.
    QVERIFY(link.processor->connectPulseReports() >= 900);
    QVERIFY(link.texts->count() >= 900);
    QCOMPARE(link.texts->first().at(0).toString(), QStringLiteral("连接Usb"));
    const QString commands = link.commands();
    QCOMPARE(commands, QStringLiteral("6612223" "6:") + QString(5958, QLatin1Char(';'))
                           + QStringLiteral("7" "88888" "9"));

    QCOMPARE(link.processor->receivedPanel(), panel + QByteArray(44, char(0xFF)));
    QCOMPARE(link.processor->receivedMcu(), mcu + QByteArray(44, char(0xFF)));
    const QByteArray flash = link.processor->receivedDsp();
    QCOMPARE(flash.size(), 262152);
    QCOMPARE(flash.left(262139), dsp);
    QCOMPARE(flash.mid(262139), QByteArray(13, '\0'));
    const QVector<quint32> addresses = link.processor->dspAddresses();
    QCOMPARE(addresses.size(), 5958);
    for (int i = 0; i < addresses.size(); ++i)
        QCOMPARE(addresses[i], quint32(44 * i));
    QCOMPARE(link.processor->refusedChecks(), 0);
    QVERIFY(!link.processor->inLoader());

    // Three restarts, each reopened after the six seconds the processor is given.
    QCOMPARE(link.reopenedAtUs.size(), 3);
    QCOMPARE(link.failedReopens, 0);
    QCOMPARE(link.unexpectedRemovals, 0);
    QVERIFY(link.reopenedAtUs[0] - link.startUs >= 7 * secondUs);
    QVERIFY(link.reopenedAtUs[1] - link.reopenedAtUs[0] >= 6 * secondUs);
    QCOMPARE(link.backend.openCount(loaderPath), 4);
    QVERIFY(link.texts->contains(QVariantList { QStringLiteral("擦除中...") }));

    // Every answer counts once; the total comes with the finish.
    const QList<int> values = link.progressValues();
    QCOMPARE(values.size(), commands.size() + 1);
    for (int i = 0; i + 1 < values.size(); ++i)
        QCOMPARE(values[i], qMin(i + 1, 5974));
    QCOMPARE(values.last(), 5975);

    // Nothing is sent after the finish, however long the worker is left to run.
    QVERIFY(link.runOn(5 * secondUs));
    QCOMPARE(link.commands(), commands);
    QCOMPARE(link.processor->rejectedFrames(), 0);
}

void TestFirmwareTransfer::failureAtEachCommand_data()
{
    using Fault = SimulatedProcessor::AnswerFault;
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("skip");
    QTest::addColumn<Fault>("fault");

    const struct {
        char command;
        int skip;
    } places[] = { { '6', 0 }, { '6', 1 }, { '1', 0 }, { '2', 1 }, { '3', 0 }, { '6', 2 }, { ':', 0 },
                   { ';', 2 }, { '7', 0 }, { '8', 0 }, { '9', 0 } };
    const struct {
        Fault fault;
        const char *name;
    } faults[] = { { Fault::Refuse, "refused" }, { Fault::Silent, "no echo" },
                   { Fault::WrongEcho, "wrong echo" }, { Fault::CorruptCheck, "broken echo" } };
    for (const auto &place : places) {
        for (const auto &fault : faults) {
            QTest::addRow("'%c' #%d, %s", place.command, place.skip + 1, fault.name)
                << int(place.command) << place.skip << fault.fault;
        }
    }
}

// One failure report, no frame after the failing one, no reopen after a failed restart, and no
// word of success.
void TestFirmwareTransfer::failureAtEachCommand()
{
    QFETCH(int, command);
    QFETCH(int, skip);
    QFETCH(SimulatedProcessor::AnswerFault, fault);

    FirmwareLink link;
    loadSmallFile();
    link.processor->injectFirmwareFault(command, fault, skip);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());
    QCOMPARE(link.closed->count(), 1);
    QCOMPARE(link.finished->count(), 0);

    int failing = -1;
    for (int seen = 0; seen <= skip; ++seen)
        failing = smallFileSequence.indexOf(QChar(command), failing + 1);
    QCOMPARE(link.commands(), smallFileSequence.left(failing + 1));
    const int restartsBefore = smallFileSequence.left(failing).count(QLatin1Char('6'));
    QCOMPARE(link.reopenedAtUs.size(), restartsBefore);

    QVERIFY(link.runOn(20 * secondUs));
    QCOMPARE(link.closed->count(), 1);
    QCOMPARE(link.commands(), smallFileSequence.left(failing + 1));
    QCOMPARE(link.reopenedAtUs.size(), restartsBefore);
    QVERIFY(!link.progressValues().contains(20));
}

void TestFirmwareTransfer::answerLimits_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("limitSeconds");
    const struct {
        char command;
        int seconds;
    } limits[] = { { '6', 8 }, { '1', 12 }, { '2', 5 }, { '3', 3 }, { ':', 40 },
                   { ';', 10 }, { '7', 12 }, { '8', 5 }, { '9', 3 } };
    for (const auto &limit : limits)
        QTest::addRow("'%c'", limit.command) << int(limit.command) << limit.seconds;
}

// An echo just within its command's limit is taken, one just past it fails the transfer.
void TestFirmwareTransfer::answerLimits()
{
    QFETCH(int, command);
    QFETCH(int, limitSeconds);
    QCOMPARE(FirmwareTransfer::answerLimitSeconds(command), limitSeconds);
    for (const qint64 delayUs : { limitSeconds * secondUs - secondUs / 2, limitSeconds * secondUs + secondUs / 2 }) {
        const bool inTime = delayUs < limitSeconds * secondUs;
        FirmwareLink link;
        loadSmallFile();
        link.processor->setFirmwareAnswerDelayUs(command, delayUs);
        QVERIFY(link.start());
        QVERIFY(link.waitForEnd());
        QCOMPARE(link.finished->count(), inTime ? 1 : 0);
        QCOMPARE(link.closed->count(), inTime ? 0 : 1);
        if (inTime)
            QCOMPARE(link.commands(), smallFileSequence);
    }
}

void TestFirmwareTransfer::zeroAndUnsolicitedReportsAreNoWrongEcho()
{
    FirmwareLink link;
    loadSmallFile();
    link.processor->setZeroReportsBeforeAnswer(2);
    for (const char command : { '6', '2', ';', '9' })
        link.processor->injectFirmwareFault(command, SimulatedProcessor::AnswerFault::Unsolicited);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());
    QCOMPARE(link.closed->count(), 0);
    QCOMPARE(link.finished->count(), 1);
    QCOMPARE(link.commands(), smallFileSequence);
}

void TestFirmwareTransfer::wrongCheckBytesAreRefused()
{
    for (const bool panel : { true, false }) {
        FirmwareLink link;
        loadSmallFile();
        {
            QMutexLocker locker(&commLock);
            (panel ? panelChecksum : mcuChecksum) ^= 0x40;
        }
        QVERIFY(link.start());
        QVERIFY(link.waitForEnd());
        QCOMPARE(link.closed->count(), 1);
        QCOMPARE(link.finished->count(), 0);
        QCOMPARE(link.processor->refusedChecks(), 1);
        QVERIFY(link.commands().endsWith(QLatin1Char(panel ? '3' : '9')));
    }
}

// The processor may leave the bus before its echo of '6' has been read: that is the restart asked
// for, and the transfer goes on with the loader.
void TestFirmwareTransfer::restartWithoutAnEcho()
{
    FirmwareLink link;
    loadSmallFile();
    link.processor->injectFirmwareFault(UpgradeRestart, SimulatedProcessor::AnswerFault::LeaveBus, 1);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());
    QCOMPARE(link.closed->count(), 0);
    QCOMPARE(link.finished->count(), 1);
    QCOMPARE(link.commands(), smallFileSequence);
    QCOMPARE(link.reopenedAtUs.size(), 3);
}

void TestFirmwareTransfer::reopenFindsAnotherDevice()
{
    struct Case {
        HidDeviceId loader;
        qint64 awayUs;
        bool reopened;
    };
    const Case cases[] = {
        { HidDeviceId { 0x0483, 0x5750, 0x0100 }, 2 * secondUs, true },     // its own release number
        { HidDeviceId { 0x046D, 0xC31C, 0x0110 }, 2 * secondUs, false },    // another device
        { HidDeviceId { 0x0483, 0x5750, 0x0200 }, 7 * secondUs, false },    // not back in time
    };
    for (const Case &c : cases) {
        FirmwareLink link;
        loadSmallFile();
        link.backend.setLoaderIdentity(loaderPath, c.loader);
        link.backend.setLoaderRestart(loaderPath, c.awayUs);
        QVERIFY(link.start());
        QVERIFY(link.waitForEnd());
        QCOMPARE(link.finished->count(), c.reopened ? 1 : 0);
        QCOMPARE(link.failedReopens, c.reopened ? 0 : 1);
        if (!c.reopened) {
            // Nothing was written to what answered in its place.
            QCOMPARE(link.commands(), QStringLiteral("6"));
            if (c.awayUs < 6 * secondUs) {
                QVERIFY(link.tool.reopenFoundIdentity().has_value());
                QCOMPARE(*link.tool.reopenFoundIdentity(), c.loader);
            } else {
                QVERIFY(!link.tool.reopenFoundIdentity().has_value());
            }
        }
    }
}

void TestFirmwareTransfer::progressCompletesOnlyWithTheFinish()
{
    FirmwareLink link;
    loadImages(pattern(100, 1), pattern(100, 2), pattern(60, 3), 1, 6);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());
    const QList<int> values = link.progressValues();
    QCOMPARE(values.size(), smallFileSequence.size() + 1);
    QCOMPARE(values.mid(0, 5), (QList<int> { 1, 2, 3, 4, 5 }));
    QCOMPARE(values.count(6), 1);
    QCOMPARE(values.last(), 6);
}

void TestFirmwareTransfer::unknownStatusAnswer_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("skip");
    QTest::addColumn<bool>("sentAgain");
    QTest::addColumn<qint64>("dspEchoUs");     // how long every DSP data echo takes
    const struct {
        char command;
        int skip;
    } places[] = { { '6', 0 }, { '1', 0 }, { '2', 1 }, { '3', 0 }, { ':', 0 }, { ';', 0 }, { ';', 2 },
                   { '7', 0 }, { '8', 1 }, { '9', 0 } };
    for (const auto &place : places) {
        QTest::addRow("'%c' #%d", place.command, place.skip + 1)
            << int(place.command) << place.skip << (place.command == UpgradeDspData) << qint64(0);
    }
    // The resent frame is echoed eight seconds after its first sending, within its limit; the
    // frame after it is echoed twelve seconds after that first sending, within a limit of its own.
    QTest::newRow("';' #2, every DSP echo after 4 s") << int(UpgradeDspData) << 1 << true << 4 * secondUs;
}

// An echo with a status the processor never sends (neither 'Q', 'S' nor 'R'), after the processor
// took the frame: a DSP data frame goes again, its address puts the second copy where the first
// went; any other frame ends the transfer, since taken twice it would shift or redo the image.
void TestFirmwareTransfer::unknownStatusAnswer()
{
    QFETCH(int, command);
    QFETCH(int, skip);
    QFETCH(bool, sentAgain);
    QFETCH(qint64, dspEchoUs);

    FirmwareLink link;
    const QByteArray dsp = pattern(100, 2);
    loadImages(pattern(100, 1), dsp, pattern(60, 3), 1, 20, false);
    link.processor->injectFirmwareFault(command, SimulatedProcessor::AnswerFault::UnknownStatus, skip);
    link.processor->setFirmwareAnswerDelayUs(UpgradeDspData, dspEchoUs);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());

    int failing = -1;
    for (int seen = 0; seen <= skip; ++seen)
        failing = smallFileSequence.indexOf(QChar(command), failing + 1);
    if (sentAgain) {
        QCOMPARE(link.closed->count(), 0);
        QCOMPARE(link.finished->count(), 1);
        QCOMPARE(link.commands(), smallFileSequence.left(failing + 1) + smallFileSequence.mid(failing));
        QCOMPARE(link.processor->receivedDsp().left(dsp.size()), dsp);
        QVector<quint32> addresses = link.processor->dspAddresses();
        QCOMPARE(addresses.size(), 4);
        QCOMPARE(addresses[skip], addresses[skip + 1]);
        // The answer that did not count is not counted in the progress either.
        QCOMPARE(link.progressValues().last(), 20);
        QCOMPARE(link.progressValues().size(), smallFileSequence.size() + 1);
    } else {
        QCOMPARE(link.closed->count(), 1);
        QCOMPARE(link.finished->count(), 0);
        QCOMPARE(link.commands(), smallFileSequence.left(failing + 1));
        QVERIFY(link.runOn(20 * secondUs));
        QCOMPARE(link.commands(), smallFileSequence.left(failing + 1));
    }
}

void TestFirmwareTransfer::dspFrameNeverAnsweredProperlyFailsWithinItsLimit_data()
{
    QTest::addColumn<qint64>("echoUs");
    QTest::addColumn<int>("sendings");
    QTest::newRow("echoed after 1 s") << secondUs << 10;
    QTest::newRow("echoed after 6 s") << 6 * secondUs << 2;
    QTest::newRow("echoed after 9.5 s") << 9 * secondUs + secondUs / 2 << 2;
}

// A DSP data frame that is answered with an unknown status again and again still fails the transfer
// once its answer limit, counted from its first sending, has passed: ten seconds after it, however
// long each echo takes.
void TestFirmwareTransfer::dspFrameNeverAnsweredProperlyFailsWithinItsLimit()
{
    QFETCH(qint64, echoUs);
    QFETCH(int, sendings);
    FirmwareLink link;
    loadSmallFile();
    link.processor->setFirmwareAnswerDelayUs(UpgradeDspData, echoUs);
    link.watchSendings(UpgradeDspData);
    // Each fault waits for one DSP data frame before it; together they answer the second frame and
    // every sending of it after.
    using Fault = SimulatedProcessor::AnswerFault;
    for (int i = 0; i < 30; ++i)
        link.processor->injectFirmwareFault(UpgradeDspData, Fault::UnknownStatus, 1);
    QVERIFY(link.start());
    QVERIFY(link.waitForEnd());
    QCOMPARE(link.closed->count(), 1);
    QCOMPARE(link.finished->count(), 0);
    // The sequence up to the second DSP data frame, then that frame only: sent again and again for
    // its ten seconds.
    const int second = smallFileSequence.indexOf(QLatin1Char(';')) + 1;
    const QString commands = link.commands();
    QCOMPARE(commands.left(second), smallFileSequence.left(second));
    QCOMPARE(commands.mid(second), QString(sendings, QLatin1Char(';')));
    const QVector<qint64> sent = link.sendings();
    QCOMPARE(sent.size(), 1 + sendings);
    const qint64 failedAfterUs = link.closedAtUs - sent[1];
    QVERIFY2(failedAfterUs >= 10 * secondUs && failedAfterUs < 10 * secondUs + secondUs / 10,
             qPrintable(QStringLiteral("failed %1 ms after the first sending").arg(failedAfterUs / 1000)));
}

// Images whose last bytes have the value of the padding go through as any other and pass the
// loader's check.
void TestFirmwareTransfer::imagesEndingInPaddingBytesPassTheLoaderCheck()
{
    for (const int trailing : { 1, 2, 3, 47 }) {
        FirmwareLink link;
        const QByteArray panel = pattern(60, 1) + QByteArray(trailing, char(0xFF));
        const QByteArray mcu = pattern(101, 3) + QByteArray(trailing, char(0xFF));
        loadImages(panel, pattern(100, 2), mcu, 1, 20, false);
        QVERIFY(link.start());
        QVERIFY(link.waitForEnd());
        QCOMPARE(link.processor->refusedChecks(), 0);
        QCOMPARE(link.closed->count(), 0);
        QCOMPARE(link.finished->count(), 1);
        QVERIFY(link.processor->receivedPanel().startsWith(panel));
        QVERIFY(link.processor->receivedMcu().startsWith(mcu));
    }
}

void TestFirmwareTransfer::passAfterTheStopLeavesTheNextUpgrade_data()
{
    QTest::addColumn<UpgradePass>("pass");
    // The next connection's queue begins with its connect pulse, or with the restart after it.
    QTest::addColumn<bool>("nextPulseFirst");
    QTest::newRow("end of the connect pulse") << UpgradePass::PulseEnd << true;
    QTest::newRow("echo of the panel start") << UpgradePass::Echo << true;
    QTest::newRow("restart that left without its echo") << UpgradePass::RestartWithoutEcho << false;
}

// The worker is on its way to commLock, at the end of its connect pulse, with a good echo, or
// with a restart whose echo never came, when the connection is stopped and the next firmware
// connection queues its first frames. Let go, the old worker takes none of them off the queue,
// counts no answer, sends nothing and has nothing reopened.
void TestFirmwareTransfer::passAfterTheStopLeavesTheNextUpgrade()
{
    QFETCH(UpgradePass, pass);
    QFETCH(bool, nextPulseFirst);
    std::atomic<bool> armed { false };
    FirmwareLink link;
    // Gone before the link: a check that fails while the worker is held lets it go, so that the
    // link can stop it.
    WorkerLockGate gate;
    const auto disarm = qScopeGuard([&armed] { armed = true; });
    loadImages(pattern(100, 1), QByteArray(), QByteArray(), 0, 9, pass == UpgradePass::PulseEnd);

    // Armed from the worker thread at a point from which its next pass is the one looked at: no
    // pass comes between two reports of the pulse, nor between a frame's sending and its answer.
    const auto armOnce = [&gate, &armed] {
        if (!armed.exchange(true))
            gate.arm();
    };
    std::function<void(DataCommunication &)> prepare;
    if (pass == UpgradePass::PulseEnd) {
        prepare = [armOnce](DataCommunication &worker) {
            QObject::connect(&worker, &DataCommunication::showHexProcess, &worker, armOnce, Qt::DirectConnection);
        };
    } else {
        const int command = pass == UpgradePass::Echo ? UpgradePanelStart : UpgradeRestart;
        if (pass == UpgradePass::RestartWithoutEcho)
            link.processor->injectFirmwareFault(UpgradeRestart, SimulatedProcessor::AnswerFault::LeaveBus);
        link.backend.unplugOnRequest(loaderPath, [armOnce, command](const LoggedRequest &request) {
            if (request.dataClass == ClassSystem && request.channel == command)
                armOnce();
            return false;
        });
    }
    QVERIFY(link.start(prepare));
    QTRY_VERIFY_WITH_TIMEOUT(gate.isHeld(), 30000);

    const int answersCounted = link.progress->count();
    const int reopens = link.reopenedAtUs.size();
    const int logged = link.processor->requestLog().size();
    link.worker->StopCommunication();
    DataCommunication next;
    loadImages(pattern(100, 1), QByteArray(), QByteArray(), 0, 9, nextPulseFirst);
    {
        QMutexLocker locker(&commLock);
        FirmwareTransfer(next).refill();
    }
    const QString queued = queuedCommands();
    QCOMPARE(queued, nextPulseFirst ? QStringLiteral("P") : QStringLiteral("6612"));
    gate.release();
    // A reopen it asked for would be answered here, and counted.
    QVERIFY(QTest::qWaitFor([&link] { return link.worker->isFinished(); }, 10000));
    QCoreApplication::processEvents();

    QCOMPARE(queuedCommands(), queued);
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(frameQueue.size(), queued.size());
    }
    QCOMPARE(link.progress->count(), answersCounted);
    QCOMPARE(link.reopenedAtUs.size(), reopens);
    QCOMPARE(link.processor->requestLog().size(), logged);
    QCOMPARE(link.closed->count(), 0);
    QCOMPARE(link.finished->count(), 0);
}

QTEST_MAIN(TestFirmwareTransfer)
#include "tst_firmwaretransfer.moc"
