// The firmware connection of the main window against the simulated processor and its loader, in
// virtual link time: the road from the firmware dialog through the progress window to "固件更新完成！",
// one "固件更新失败" for a failure anywhere, the reopen after the restart into the loader, arrivals
// held off while the upgrade is prepared, and the end of the desktop session during a transfer.

#include "dialogs/loaddisplaydlg.h"
#include "dialogs/upgradedlg.h"
#include "dialogs/upgradeprocessdlg.h"
#include "mainwindow/connection/deviceconnection.h"
#include "mainwindow/shell/korrin.h"
#include "widgets/theme.h"
#include "gatedlinkclock.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
const QString secondPath = QStringLiteral("sim-2:1.0");
// A transfer that has stopped short: nothing has been written to the processor for this long. A
// sound one on a loaded machine never pauses for more than a fraction of it.
constexpr int stallLimitMs = 10000;
// Far beyond the largest transfer of these tests on a loaded machine.
constexpr int transferLimitMs = 120000;

QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Bytes below 'A', so that no tag occurs by chance and no image ends in the loader's padding.
QByteArray filler(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) % 0x40);
    return bytes;
}

// A large file with all three parts: DSP, a 200-byte MCU part and a 104-byte panel part.
struct FirmwareImages {
    QByteArray file;
    QByteArray dsp;
    QByteArray mcu;
    QByteArray panel;
};

FirmwareImages largeFile()
{
    FirmwareImages images;
    images.dsp = filler(262139, 1);
    images.mcu = filler(200, 2);
    images.panel = filler(104, 3);
    images.file = "DDSP" + images.dsp + filler(5, 4) + "DMCU" + images.mcu + "DPAN" + images.panel;
    return images;
}

QString commandsSent(const SimulatedProcessor &processor)
{
    QString text;
    const auto log = processor.requestLog();
    for (const SimulatedProcessor::LoggedRequest &request : log) {
        if (request.dataClass == ClassSystem && request.direction == DirectionWrite
            && isUpgradeCommand(request.channel))
            text += QChar(request.channel);
    }
    return text;
}

LoadDisplayDlg *overlay()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

// Runs `then` as the progress window is shown, inside its modal loop, before any progress.
class WhenProgressShown : public QObject {
public:
    explicit WhenProgressShown(std::function<void(UpgradeProcessDlg *)> then) : then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *progress = qobject_cast<UpgradeProcessDlg *>(watched))
                then(progress);
        }
        return false;
    }

private:
    std::function<void(UpgradeProcessDlg *)> then;
};

} // namespace

Q_DECLARE_METATYPE(SimulatedProcessor::AnswerFault)

class TestFirmwareConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roadEndToEnd();
    void failureAnywhereEndsWithOneMessage_data();
    void failureAnywhereEndsWithOneMessage();
    void reopenAfterTheRestart_data();
    void reopenAfterTheRestart();
    void arrivalWhileTheUpgradeIsPreparedIsIgnored();
    void deviceGoneBeforeTheConnectionOpens();
    void endOfTheDesktopSession_data();
    void endOfTheDesktopSession();
    void desktopSessionEndIsRefusedWhenTheUserMayBeAsked_data();
    void desktopSessionEndIsRefusedWhenTheUserMayBeAsked();
    void retryAfterAFailedTransfer();

private:
    void connectAndReadOut();
    // What the user sees of the transfer: the firmware worker is held in its connect pulse once
    // the processor has had a few of its reports, and the progress window is read meanwhile; the
    // picture is taken as the bar passes 3000, the last text as the window closes.
    void watchTheProgressWindow();
    void lookAtTheConnectPulse();
    // Runs the firmware dialog for the file as the options menu does, up to the firmware
    // connection; `quick` opens it without its second's delay.
    void startUpgrade(const QByteArray &file, bool quick = true);
    // Until the firmware connection has ended. The progress window runs modally under this wait,
    // so a transfer that stops short would hold it off for ever: after stallLimitMs without a
    // report to the processor (or past transferLimitMs) the window is closed and the wait fails.
    bool waitUntilIdle();
    // Nothing more can come from the connection once its worker has left its thread and the
    // window has taken what it posted.
    bool workerLeft();
    DeviceConnection *connection() const { return mainWindow->findChild<DeviceConnection *>(); }
    void shutDown();

    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    std::unique_ptr<UpgradeDlg> dialog;
    std::unique_ptr<QTemporaryDir> folder;
    QTimer quickConnect;

    struct ProgressSeen {
        bool held = false;
        bool modal = false;
        bool grabbed = false;
        QString pulseText;
        QString lastText;
    } seen;
};

void TestFirmwareConnection::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestFirmwareConnection::init()
{
    clock = new GatedLinkClock;
    setLinkClock(clock);
    seen = ProgressSeen();
    backend = new SimulatedHidBackend;
    setHidBackend(backend);
    processor = &backend->addProcessor(processorPath);
    resetDeviceModel();
    currentDevicePath.clear();
    upgradeMode = 0;
    upgradeSession = 0;
    currentUpgradeCommand = 0;
    upgradeDevicePaths.clear();
    language = 2;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
    folder = std::make_unique<QTemporaryDir>();
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
}

void TestFirmwareConnection::shutDown()
{
    runExitPath();
}

void TestFirmwareConnection::cleanup()
{
    clock->setHeldNotice(nullptr);
    clock->release();
    quickConnect.stop();
    quickConnect.disconnect();
    dialog.reset();
    shutDown();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
    backend = nullptr;
    processor = nullptr;
    clock = nullptr;
}

void TestFirmwareConnection::connectAndReadOut()
{
    QTimer fadeFinisher;
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [] {
        const auto fades = overlay()->findChildren<QPropertyAnimation *>();
        for (QPropertyAnimation *fade : fades)
            fade->setCurrentTime(fade->duration());
    });
    fadeFinisher.start();
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QTRY_VERIFY(!mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"))->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

void TestFirmwareConnection::startUpgrade(const QByteArray &file, bool quick)
{
    const QString path = folder->filePath(QStringLiteral("firmware.bin"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    lastFirmwareFile = path;

    if (quick) {
        // The second between the progress window and the connection, cut short.
        auto *delay = connection()->findChild<QTimer *>(QStringLiteral("firmwareConnectTimer"));
        QVERIFY(delay);
        quickConnect.setInterval(1);
        connect(&quickConnect, &QTimer::timeout, delay, [delay] {
            if (delay->isActive() && delay->interval() > 0)
                delay->start(0);
        });
        quickConnect.start();
    }

    dialog = std::make_unique<UpgradeDlg>();
    // As the options menu does: queued, the dialog closed a second later, and the progress
    // window run by the main window.
    connect(dialog.get(), &UpgradeDlg::openProcess, mainWindow.get(), [this] {
        QPointer<UpgradeDlg> shown = dialog.get();
        QTimer::singleShot(1000, [shown] {
            if (shown)
                shown->close();
        });
        mainWindowInstance->showUpgradeProgress();
    }, Qt::QueuedConnection);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QButton_Upgrade")), Qt::LeftButton);
}

bool TestFirmwareConnection::waitUntilIdle()
{
    bool overdue = false;
    int progress = -1;
    QElapsedTimer total;
    QElapsedTimer still;
    total.start();
    still.start();
    QTimer guard;
    guard.setInterval(100);
    connect(&guard, &QTimer::timeout, [&] {
        const int now = backend->writeCount(processorPath);
        if (now != progress) {
            progress = now;
            still.restart();
        }
        if (still.elapsed() < stallLimitMs && total.elapsed() < transferLimitMs)
            return;
        overdue = true;
        guard.stop();
        if (UpgradeProcessDlg *window = connection()->upgradeProgress())
            window->close();
    });
    guard.start();
    const bool idle = QTest::qWaitFor([this, &overdue] {
        return overdue || (!deviceConnected && !connection()->upgradeProgress() && upgradeSession == 0);
    }, transferLimitMs + stallLimitMs);
    if (!idle || overdue)
        qWarning("still connected %d, progress window %p, session %d, mode %d, command %d",
                 int(deviceConnected), static_cast<void *>(connection()->upgradeProgress()),
                 upgradeSession.load(), upgradeMode.load(), currentUpgradeCommand.load());
    return idle && !overdue;
}

bool TestFirmwareConnection::workerLeft()
{
    const QPointer<DataCommunication> worker = mainWindow->currentWorker();
    if (!QTest::qWaitFor([&worker] { return !worker || worker->isFinished(); }, 10000))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

void TestFirmwareConnection::watchTheProgressWindow()
{
    clock->holdWhen([this] {
        return currentUpgradeCommand == UpgradeConnectPulse && processor->connectPulseReports() >= 3;
    });
    // Posted from the held worker: everything it posted before, its texts included, has been
    // shown by the time this runs.
    clock->setHeldNotice([this] {
        QMetaObject::invokeMethod(mainWindow.get(), [this] { lookAtTheConnectPulse(); }, Qt::QueuedConnection);
    });
}

void TestFirmwareConnection::lookAtTheConnectPulse()
{
    UpgradeProcessDlg *progress = connection()->upgradeProgress();
    if (!seen.held && progress) {
        seen.held = true;
        seen.modal = QApplication::activeModalWidget() == progress;
        auto *label = progress->findChild<QLabel *>(QStringLiteral("Qlabel_Upgrade_Text"));
        seen.pulseText = label->text();
        auto *bar = progress->findChild<QProgressBar *>(QStringLiteral("QUpgrade_Bar"));
        connect(bar, &QProgressBar::valueChanged, this, [this, progress, bar](int value) {
            if (seen.grabbed || bar->maximum() == 0 || value <= 3000)
                return;
            seen.grabbed = true;
            QPixmap picture = mainWindow->grab();
            QPainter painter(&picture);
            painter.drawPixmap(progress->geometry().topLeft() - mainWindow->geometry().topLeft(), progress->grab());
            painter.end();
            picture.save(outputPath(QStringLiteral("firmware-transfer.png")));
        });
        connect(progress, &QDialog::finished, this, [this, label] { seen.lastText = label->text(); });
    }
    clock->setHeldNotice(nullptr);
    clock->release();
}

void TestFirmwareConnection::roadEndToEnd()
{
    connectAndReadOut();
    const FirmwareImages images = largeFile();

    watchTheProgressWindow();
    BoxRecorder recorder;
    startUpgrade(images.file, false);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新完成！"));
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("固件更新成功"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 0);

    // Byte for byte, with the frames and paddings of each part.
    QCOMPARE(commandsSent(*processor), QStringLiteral("6612223" "6:") + QString(5958, QLatin1Char(';'))
                                           + QStringLiteral("7" "88888" "9"));
    QCOMPARE(processor->receivedPanel(), images.panel + QByteArray(44, char(0xFF)));
    QCOMPARE(processor->receivedMcu(), images.mcu + QByteArray(44, char(0xFF)));
    QCOMPARE(processor->receivedDsp(), images.dsp + QByteArray(13, '\0'));
    QVERIFY(processor->connectPulseReports() >= 900);
    QCOMPARE(processor->rejectedFrames(), 0);
    QCOMPARE(backend->openCount(processorPath), 2 + 3);

    QVERIFY(seen.held);
    QVERIFY(seen.modal);
    QCOMPARE(seen.pulseText, QStringLiteral("固件升级中，当前进度：连接Usb"));
    QVERIFY(seen.grabbed);
    QCOMPARE(seen.lastText, QStringLiteral("固件升级中，当前进度：100.00%"));
    QCOMPARE(upgradeMode.load(), 0);
    QVERIFY(!backend->isOpen(processorPath));
    QTRY_VERIFY(!dialog->isVisible());

    // And the editor connects as before.
    connectAndReadOut();
    QVERIFY(deviceConnected);
    QCOMPARE(recorder.boxes.size(), 1);
}

void TestFirmwareConnection::failureAnywhereEndsWithOneMessage_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("skip");
    QTest::addColumn<SimulatedProcessor::AnswerFault>("fault");
    using Fault = SimulatedProcessor::AnswerFault;
    QTest::newRow("'6', refused") << int('6') << 0 << Fault::Refuse;
    QTest::newRow("'6' of the DSP part, no echo") << int('6') << 2 << Fault::Silent;
    QTest::newRow("'1', wrong echo") << int('1') << 0 << Fault::WrongEcho;
    QTest::newRow("'2', broken echo") << int('2') << 1 << Fault::CorruptCheck;
    QTest::newRow("'3', refused") << int('3') << 0 << Fault::Refuse;
    QTest::newRow("':', no echo") << int(':') << 0 << Fault::Silent;
    QTest::newRow("';', refused") << int(';') << 10 << Fault::Refuse;
    QTest::newRow("'7', wrong echo") << int('7') << 0 << Fault::WrongEcho;
    QTest::newRow("'8', no echo") << int('8') << 3 << Fault::Silent;
    QTest::newRow("'9', refused") << int('9') << 0 << Fault::Refuse;
}

void TestFirmwareConnection::failureAnywhereEndsWithOneMessage()
{
    QFETCH(int, command);
    QFETCH(int, skip);
    QFETCH(SimulatedProcessor::AnswerFault, fault);
    processor->injectFirmwareFault(command, fault, skip);
    BoxRecorder recorder;
    startUpgrade(largeFile().file);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新失败"));
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("固件更新失败"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 0);
    QVERIFY(commandsSent(*processor).endsWith(QChar(command)));
    QCOMPARE(upgradeMode.load(), 0);
    QCOMPARE(currentUpgradeCommand.load(), 0);
    QVERIFY(!backend->isOpen(processorPath));

    // Nothing more is sent and nothing more is said.
    const QString sent = commandsSent(*processor);
    clock->advanceUs(20000000);
    QVERIFY(workerLeft());
    QCOMPARE(commandsSent(*processor), sent);
    QCOMPARE(recorder.boxes.size(), 1);
}

void TestFirmwareConnection::reopenAfterTheRestart_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("release");
    QTest::addColumn<QString>("text");
    QTest::newRow("the loader's own release number") << 0x0483 << 0x5750 << 0x0100 << QStringLiteral("固件更新完成！");
    QTest::newRow("another device on the port") << 0x046D << 0xC31C << 0x0110
                                               << QStringLiteral("固件更新失败\n找到的设备：046d:c31c rev 0110");
}

void TestFirmwareConnection::reopenAfterTheRestart()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(int, release);
    QFETCH(QString, text);
    backend->setLoaderIdentity(processorPath, HidDeviceId { quint16(vendor), quint16(product), quint16(release) });
    BoxRecorder recorder;
    // A small file: an MCU part and a panel part.
    startUpgrade("DMCU" + filler(96, 1) + "DPAN" + filler(60, 2));
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, text);
    if (text.startsWith(QStringLiteral("固件更新失败")))
        QCOMPARE(commandsSent(*processor), QStringLiteral("6"));
}

// A device that arrives while the upgrade is prepared (the connection ended, the firmware connection
// not yet open) is left alone.
void TestFirmwareConnection::arrivalWhileTheUpgradeIsPreparedIsIgnored()
{
    backend->addProcessor(secondPath);
    backend->unplug(secondPath);
    connectAndReadOut();
    BoxRecorder recorder;
    auto *delay = connection()->findChild<QTimer *>(QStringLiteral("firmwareConnectTimer"));
    bool arrivedInTime = false;
    QTimer plugIn;
    plugIn.setInterval(1);
    connect(&plugIn, &QTimer::timeout, [&] {
        if (!delay->isActive())
            return;
        plugIn.stop();
        arrivedInTime = !deviceConnected;
        backend->plug(secondPath);
    });
    plugIn.start();
    startUpgrade("DMCU" + filler(96, 1), false);
    QVERIFY(waitUntilIdle());
    QVERIFY(arrivedInTime);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新完成！"));
    QCOMPARE(backend->openCount(secondPath), 0);
    QCOMPARE(upgradeDevicePaths, QStringList { processorPath });
}

void TestFirmwareConnection::deviceGoneBeforeTheConnectionOpens()
{
    BoxRecorder recorder;
    auto *delay = connection()->findChild<QTimer *>(QStringLiteral("firmwareConnectTimer"));
    QTimer pull;
    pull.setInterval(1);
    connect(&pull, &QTimer::timeout, [&] {
        if (!delay->isActive())
            return;
        pull.stop();
        backend->unplug(processorPath);
    });
    pull.start();
    startUpgrade("DMCU" + filler(96, 1), false);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新失败"));
    QCOMPARE(commandsSent(*processor), QString());
    QVERIFY(!connection()->upgradeProgress());
}

void TestFirmwareConnection::endOfTheDesktopSession_data()
{
    QTest::addColumn<bool>("mayTellUser");
    QTest::newRow("the session lets the user be told") << true;
    QTest::newRow("it does not") << false;
}

// The session's end closes every window, the modal progress window too: the transfer stops after
// the frame under way, and the user is told that the firmware is incomplete.
void TestFirmwareConnection::endOfTheDesktopSession()
{
    QFETCH(bool, mayTellUser);
    BoxRecorder recorder;
    int sentAtTheEnd = -1;
    bool ended = false;
    WhenProgressShown shown([&](UpgradeProcessDlg *progress) {
        auto *bar = progress->findChild<QProgressBar *>();
        connect(bar, &QProgressBar::valueChanged, progress, [&](int value) {
            // Well into the DSP part as the window shows it, the processor's return from its last
            // restart included. Once: the box of the stop runs the progress the worker sent
            // before it.
            if (ended || value < 200)
                return;
            ended = true;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                "^The firmware update was stopped by the end of the desktop session after \\d+ answered frames")));
            connection()->stopFirmwareForSessionEnd(mayTellUser);
            sentAtTheEnd = commandsSent(*processor).size();
        });
    });
    startUpgrade(largeFile().file);
    QVERIFY(waitUntilIdle());
    QVERIFY(sentAtTheEnd > 0);
    if (mayTellUser) {
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].text,
                 QStringLiteral("固件更新失败\n桌面会话结束，固件更新已中止，处理器固件不完整。"));
    }
    clock->advanceUs(20000000);
    QVERIFY(workerLeft());
    // Nothing went out after the stop, and only whole frames before it.
    QCOMPARE(commandsSent(*processor).size(), sentAtTheEnd);
    QCOMPARE(processor->rejectedFrames(), 0);
    QCOMPARE(recorder.boxes.size(), mayTellUser ? 1 : 0);
    QCOMPARE(upgradeMode.load(), 0);
}

void TestFirmwareConnection::desktopSessionEndIsRefusedWhenTheUserMayBeAsked_data()
{
    QTest::addColumn<bool>("mayAsk");
    QTest::addColumn<bool>("mayTell");
    QTest::newRow("the user may be asked: refused") << true << true;
    QTest::newRow("only told: the transfer stops") << false << true;
    QTest::newRow("neither: it stops in silence") << false << false;
}

// The end of the desktop session arrives while the transfer runs, the worker held meanwhile: where
// the session lets the user be asked, the end is refused with a word and the transfer goes on to
// its end; only where it cannot be refused does the transfer stop.
void TestFirmwareConnection::desktopSessionEndIsRefusedWhenTheUserMayBeAsked()
{
    QFETCH(bool, mayAsk);
    QFETCH(bool, mayTell);
    auto *gated = new GatedLinkClock;
    setLinkClock(gated);
    delete clock;
    clock = gated;

    BoxRecorder recorder;
    bool answered = false;
    bool refused = false;
    bool heldOpen = false;
    QString sentAtTheEnd;
    QPointer<DataCommunication> worker;
    // Right after the firmware connection has opened, in its connect pulse.
    auto *delay = connection()->findChild<QTimer *>(QStringLiteral("firmwareConnectTimer"));
    connect(delay, &QTimer::timeout, this, [&] {
        if (answered || !upgradeMode || !deviceConnected)
            return;
        answered = true;
        worker = connection()->currentWorker();
        gated->hold();
        if (!mayAsk)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                "^The firmware update was stopped by the end of the desktop session")));
        refused = connection()->answerSessionEnd(mayAsk, mayTell);
        heldOpen = connection()->holdsSessionOpen();
        sentAtTheEnd = commandsSent(*processor);
        gated->release();
    });
    startUpgrade("DMCU" + filler(96, 1) + "DPAN" + filler(60, 2));
    QVERIFY(waitUntilIdle());
    QVERIFY(answered);
    QCOMPARE(refused, mayAsk);
    QCOMPARE(heldOpen, mayAsk);
    QCOMPARE(upgradeMode.load(), 0);
    if (mayAsk) {
        QTRY_COMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新中，已拒绝注销或关机，请等待更新完成！"));
        QCOMPARE(recorder.boxes[0].title, QStringLiteral("警告"));
        QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
        QCOMPARE(recorder.boxes[1].text, QStringLiteral("固件更新完成！"));
        QCOMPARE(commandsSent(*processor), QStringLiteral("661223" "7889"));
        QVERIFY(!processor->inLoader());
    } else {
        QTRY_COMPARE(recorder.boxes.size(), mayTell ? 1 : 0);
        if (mayTell)
            QCOMPARE(recorder.boxes[0].text,
                     QStringLiteral("固件更新失败\n桌面会话结束，固件更新已中止，处理器固件不完整。"));
        // Nothing went out once the worker was let go, up to the end of its thread.
        QTRY_VERIFY(!worker || worker->isFinished());
        QCOMPARE(commandsSent(*processor), sentAtTheEnd);
    }
    QVERIFY(!connection()->holdsSessionOpen());
}

// A transfer that failed after the restart leaves the processor in its loader, with the loader's
// release number: the firmware dialog finds it there, and the retry goes through.
void TestFirmwareConnection::retryAfterAFailedTransfer()
{
    const HidDeviceId loader { 0x0483, 0x5750, 0x0100 };
    backend->setLoaderIdentity(processorPath, loader);
    processor->injectFirmwareFault(UpgradePanelData, SimulatedProcessor::AnswerFault::Silent, 1);
    const QByteArray file = "DMCU" + filler(96, 1) + "DPAN" + filler(60, 2);
    BoxRecorder recorder;
    startUpgrade(file);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新失败"));
    QVERIFY(processor->inLoader());
    const QVector<HidDeviceInfo> present = backend->enumerate();
    QCOMPARE(present.size(), 1);
    QCOMPARE(present[0].id, loader);

    startUpgrade(file);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(recorder.boxes.size(), 2);
    QCOMPARE(recorder.boxes[1].text, QStringLiteral("固件更新完成！"));
    QCOMPARE(commandsSent(*processor), QStringLiteral("66122") + QStringLiteral("661223" "7889"));
    QVERIFY(!processor->inLoader());
    QCOMPARE(processor->refusedChecks(), 0);
}

QTEST_MAIN(TestFirmwareConnection)
#include "tst_firmwareconnection.moc"
