#include "mainwindow/connection/deviceconnection.h"

#include "dialogs/loaddisplaydlg.h"
#include "dialogs/upgradeprocessdlg.h"
#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/hidbackend.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "widgets/qmsgbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QSessionManager>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int notFoundBoxMs = 2000;
constexpr int firmwareConnectDelayMs = 1000;
constexpr unsigned long workerPollMs = 10;
constexpr int disconnectedBoxMs = 2200;
constexpr int sessionEndRefusedBoxMs = 2200;
constexpr int overlayFadeInMs = 300;
constexpr int localChangeMs = 1000;
// How long the way out waits for the worker's transaction under way, then again once the device
// is closed under it.
constexpr unsigned long workerStopWaitMs = 2000;
constexpr unsigned long workerCloseWaitMs = 1000;

// Entries of statusValues that no answer has filled since they were last adopted. The link
// stores only the bytes an answer carries, so without this mark a short answer would leave the
// previous answer's entries looking like fresh ones.
constexpr int statusNotCarried = -1;

constexpr int statusInputSource = 0;
constexpr int statusFirstVolume = 2;
constexpr int statusMasterOn = 14;
constexpr int statusMixerSource = 17;
constexpr int sourceCount = 6;
constexpr int maxMasterVolume = 66;

bool isInputSource(int value)
{
    return value >= 0 && value < sourceCount;
}

bool isMixerSource(int value)
{
    return isInputSource(value) || value == SourceOff;
}

bool isMasterVolume(int value)
{
    return value >= 0 && value <= maxMasterVolume;
}

bool isMasterOn(int value)
{
    return value == 0 || value == 1;
}

// Caller holds commLock.
void markStatusConsumed()
{
    std::fill(std::begin(statusValues), std::end(statusValues), statusNotCarried);
}

QString connectionText(const char *text)
{
    return QCoreApplication::translate("Korrin", text);
}

QString identityText(const HidDeviceId &id)
{
    return QStringLiteral("%1:%2 rev %3")
        .arg(id.vendorId, 4, 16, QLatin1Char('0'))
        .arg(id.productId, 4, 16, QLatin1Char('0'))
        .arg(id.releaseNumber, 4, 16, QLatin1Char('0'));
}

} // namespace

DeviceConnection::DeviceConnection(QWidget *window)
    : QObject(window), window(window), usbTool(this),
      localChangeTimer(new QTimer(this)),
      firmwareConnectTimer(new QTimer(this))
{
    localChangeTimer->setObjectName(QStringLiteral("localChangeTimer"));
    connect(localChangeTimer, &QTimer::timeout, this, [] { localChangePending = 0; });
    localChangeTimer->setSingleShot(true);
    firmwareConnectTimer->setObjectName(QStringLiteral("firmwareConnectTimer"));
    firmwareConnectTimer->setSingleShot(true);
    connect(firmwareConnectTimer, &QTimer::timeout, this, &DeviceConnection::openFirmwareConnection);

#ifndef QT_NO_SESSIONMANAGER
    // The one way out that the modal progress window cannot hold back.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            sessionEndRefused = false;
            if (!upgradeMode || !deviceConnected)
                return;
            // Each question may wait until the session manager lets this program talk to the user.
            const bool mayAsk = manager.allowsInteraction();
            const bool mayTell = mayAsk || manager.allowsErrorInteraction();
            if (answerSessionEnd(mayAsk, mayTell))
                manager.cancel();
            if (mayTell)
                manager.release();
        });
    }
#endif

    // Queued, so that a notice is handled from the event loop and never inside the code that
    // reported it.
    HidBackend &backend = hidBackend();
    connect(&backend, &HidBackend::deviceArrived, this, &DeviceConnection::onDeviceArrived,
            Qt::QueuedConnection);
    connect(&backend, &HidBackend::deviceRemoved, this, &DeviceConnection::onDeviceRemoved,
            Qt::QueuedConnection);
}

void DeviceConnection::setLoadingOverlay(LoadDisplayDlg *overlay)
{
    loadingOverlay = overlay;
    loadingOverlay->setCoveredWindow(window);
}

DataCommunication *DeviceConnection::currentWorker() const
{
    return worker;
}

void DeviceConnection::connectToDevice(bool silent)
{
    if (deviceConnected || pendingOpen)
        return;
    whenPreviousWorkerLeft([this, silent] {
        if (deviceConnected)
            return;
        if (usbTool.AutoOpenUsb()) {
            startSession();
            return;
        }
        if (!silent)
            showMsgBox(connectionText("未找到设备！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly,
                       notFoundBoxMs);
    });
}

// A stopped worker finishes the transaction it is in; it must have left the device handle and the
// frame queues before the next connection opens them. The window stays responsive meanwhile: the
// open waits for the worker's end in the event loop, not in a blocking wait.
void DeviceConnection::whenPreviousWorkerLeft(std::function<void()> open)
{
    if (!worker || worker->isFinished() || !worker->isRunning()) {
        open();
        return;
    }
    pendingOpen = std::move(open);
    worker->StopCommunication();
    connect(worker, &QThread::finished, this, &DeviceConnection::previousWorkerLeft,
            Qt::QueuedConnection);
    // The thread may have ended between the test above and the connection.
    if (worker->isFinished())
        QMetaObject::invokeMethod(this, &DeviceConnection::previousWorkerLeft, Qt::QueuedConnection);
}

void DeviceConnection::previousWorkerLeft()
{
    if (!pendingOpen || (worker && worker->isRunning()))
        return;
    const std::function<void()> open = std::move(pendingOpen);
    pendingOpen = nullptr;
    if (!shutDownDone)
        open();
}

void DeviceConnection::startSession()
{
    deviceConnected = true;
    suppressDataErrorBox = 0;
    emit sessionStarting();
    {
        QMutexLocker locker(&commLock);
        markStatusConsumed();
    }

    worker = new DataCommunication;
    readOutsTold = 0;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    const auto forward = [this](auto signal, auto announce) {
        connect(worker, signal, this, [this, announce] {
            if (!isStaleWorker(sender()))
                (this->*announce)();
        });
    };
    forward(&DataCommunication::USB_Closed, &DeviceConnection::workerClosed);
    connect(worker, &DataCommunication::reDataOver, this, [this] {
        if (!isStaleWorker(sender()))
            tellFinishedReadOuts();
    });
    forward(&DataCommunication::reLampDataOver, &DeviceConnection::statusAnswered);
    forward(&DataCommunication::readOutAllData, &DeviceConnection::wholeDeviceRead);
    forward(&DataCommunication::updateEffName, &DeviceConnection::sceneNameChanged);
    connect(worker, &DataCommunication::showProcessBar, this, [this] {
        if (!isStaleWorker(sender()))
            runLoadingOverlay();
    }, Qt::QueuedConnection);
    connect(worker, &DataCommunication::submitPersent, loadingOverlay,
            &LoadDisplayDlg::setPersent, Qt::QueuedConnection);
    connect(worker, &DataCommunication::sendDownPresetFile, this, [this](bool refresh) {
        if (!isStaleWorker(sender()))
            emit presetFileSent(refresh);
    }, Qt::QueuedConnection);

    // The identification is queued before the thread runs: until the device has identified
    // itself as the processor, not even a status poll or a pending edit may reach it.
    worker->StartHandshake();
    worker->start(QThread::InheritPriority);
    loadingOverlay->setMaxRange(worker->GetRequestCount());
}

// Each read-out that has ended is told once, by its own news or by the end of the connection,
// whichever comes first.
void DeviceConnection::tellFinishedReadOuts()
{
    if (!worker || readOutsTold >= worker->FinishedReadOuts())
        return;
    readOutsTold = worker->FinishedReadOuts();
    emit readOutFinished();
}

void DeviceConnection::stopCommunication()
{
    if (worker && worker->isRunning())
        worker->StopCommunication();
}

// Such signals always arrive before the old worker's own deletion, so the sender is still alive
// to be compared.
bool DeviceConnection::isStaleWorker(const QObject *sender) const
{
    auto *from = qobject_cast<const DataCommunication *>(sender);
    return from && from != worker;
}

void DeviceConnection::disconnectDevice(bool showDisconnected)
{
    if (deviceConnected)
        endSession(showDisconnected);
    if (showDisconnected)
        closeUpgradeProgress();
}

void DeviceConnection::endSession(bool showDisconnected)
{
    // Everything is closed and cleared before any box opens: a box runs its own event loop, and
    // a failure reported meanwhile must find the connection already ended.
    const SessionEnd ended = closeSession();
    if (ended.firmware) {
        showFirmwareFailure();
    } else if (const QString cut = ended.cutJob ? cutJobText(*ended.cutJob) : QString(); !cut.isEmpty()) {
        // Whatever ended the connection, the user is to know what the processor holds of the job
        // it cut off.
        showMsgBox(cut, MsgBoxKind::Error, MsgBoxButtons::OkOnly, 0);
    } else if (showDisconnected) {
        showMsgBox(connectionText("USB连接已断开！"), MsgBoxKind::UsbDisconnected,
                   MsgBoxButtons::OkOnly, disconnectedBoxMs);
    }
}

QString DeviceConnection::cutJobText(const SceneJobs::Cut &cut)
{
    using Kind = SceneJobs::Kind;
    switch (cut.kind) {
    case Kind::PresetRecall:
        // Not taken, the recall was put back and the processor still holds what is shown.
        if (!cut.taken)
            return QString();
        return connectionText("第%1组预置场景调用未完成，处理器中的场景不完整，与显示的不同！").arg(cut.preset);
    case Kind::PresetStore:
        return (cut.taken ? connectionText("第%1组预置场景存储未完成，处理器中的该预置不完整！")
                          : connectionText("第%1组预置场景存储未完成，处理器中的该预置未改变！"))
            .arg(cut.preset);
    case Kind::PresetDelete:
        return (cut.taken ? connectionText("第%1组预置场景删除未完成，处理器可能只完成了其中一部分！")
                          : connectionText("第%1组预置场景删除未完成，处理器中的该预置未改变！"))
            .arg(cut.preset);
    // The model keeps what the user opened or cleared; the processor holds none or part of it.
    case Kind::SceneFile:
        return cut.taken ? connectionText("场景文件未发送完成，处理器中的场景不完整！")
                         : connectionText("场景文件未发送，处理器中的场景未改变！");
    case Kind::DeviceFile:
        return cut.taken ? connectionText("整机场景未发送完成，处理器中的场景和预置不完整！")
                         : connectionText("整机场景未发送，处理器未改变！");
    case Kind::ClearData:
        return cut.taken ? connectionText("清除数据未发送完成，处理器中的场景不完整！")
                         : connectionText("清除数据未发送，处理器中的场景未改变！");
    case Kind::FactoryReset:
        // Sent and never answered, the reset may have been carried out: the model is put back to
        // what it was, and the processor's own comes with the next read-out. Answered, the model
        // holds the defaults too; never sent, it is put back to what the processor still holds.
        if (cut.taken && !cut.resetAnswered)
            return connectionText("恢复出厂设置未完成，处理器可能已恢复出厂设置！");
        break;
    case Kind::PresetsRead:
        // The model is what the processor holds, the presets as read. The file menu tells of a
        // save that got no presets.
        break;
    }
    return QString();
}

DeviceConnection::SessionEnd DeviceConnection::closeSession()
{
    emit sessionEnding();
    stopCommunication();
    SessionEnd ended;
    ended.firmware = upgradeMode != 0;
    if (ended.firmware) {
        upgradeMode = 0;
        upgradeSession = 0;
        currentUpgradeCommand = 0;
    }
    const bool readOutCut = worker && worker->ReadOutUndone();
    if (worker)
        ended.cutJob = worker->CutSceneJob();
    usbTool.CloseUsbDevice();
    loadingOverlay->hide();
    if (readOutCut)
        emit readOutUndone();
    // A read-out that ended just before the stop has its news still on the way, and news that
    // comes after a next connection has begun is dropped as an old worker's.
    tellFinishedReadOuts();
    emit sessionEnded();
    return ended;
}

void DeviceConnection::shutDown()
{
    if (shutDownDone)
        return;
    shutDownDone = true;
    pendingOpen = nullptr;
    firmwareConnectTimer->stop();
    if (worker && worker->isRunning()) {
        if (upgradeMode && deviceConnected)
            qWarning("The firmware update was stopped by the end of the program after %d answered "
                     "frames; the processor's firmware is incomplete.", firmwareAnswered);
        worker->StopCommunication();
        if (!waitForWorker(workerStopWaitMs)) {
            // Closing the device ends the worker's wait on it.
            usbTool.CloseUsbDevice();
            waitForWorker(workerCloseWaitMs);
        }
    }
    usbTool.CloseUsbDevice();
    usbTool.UnlockUsbPath();
}

bool DeviceConnection::waitForWorker(unsigned long ms)
{
    const QDeadlineTimer deadline(qint64(ms), Qt::PreciseTimer);
    for (;;) {
        if (worker->wait(qMin(workerPollMs, static_cast<unsigned long>(deadline.remainingTime()))))
            return true;
        // The worker may be waiting for the window to reopen the device after a restart into the
        // loader; answered here, it finds itself stopped and leaves.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired())
            return worker->isFinished();
    }
}

void DeviceConnection::runLoadingOverlay()
{
    // Shown without a running connection, the overlay would wait for progress that never comes.
    if (!deviceConnected || !worker)
        return;
    loadingOverlay->setMaxRange(worker->GetRequestCount());
    loadingOverlay->setOverlayGeometry(window->geometry());
    auto *fadeIn = new QPropertyAnimation(loadingOverlay, "windowOpacity", loadingOverlay);
    fadeIn->setDuration(overlayFadeInMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    // A transfer that starts while the overlay's loop still runs (a reconnect from inside a box
    // opened by that loop) shows in the running loop: the dialog cannot run a second one.
    if (overlayRunning) {
        loadingOverlay->show();
        return;
    }
    // Returns when the overlay hides itself after the last step, or when the connection ends.
    overlayRunning = true;
    loadingOverlay->exec();
    overlayRunning = false;
}

void DeviceConnection::startLocalChangeTimer()
{
    localChangePending = 1;
    localChangeTimer->start(localChangeMs);
}

DeviceConnection::StatusChanges DeviceConnection::adoptStatus()
{
    StatusChanges changes;
    if (!deviceConnected)
        return changes;
    QMutexLocker locker(&commLock);
    int status[statusValueCount];
    std::copy(std::begin(statusValues), std::end(statusValues), status);
    // Consumed even while a local change holds them off: an answer from that second may
    // predate the change and must not be taken for a later one.
    markStatusConsumed();
    if (localChangePending)
        return changes;

    const int source = status[statusInputSource];
    if (isInputSource(source) && workingSystem.inputSource != source) {
        workingSystem.inputSource = quint8(source);
        systemMirror.inputSource = quint8(source);
        changes.inputSource = true;
    }
    const int mixer = status[statusMixerSource];
    if (isMixerSource(mixer) && workingSystem.mixerSource != mixer) {
        workingSystem.mixerSource = quint8(mixer);
        systemMirror.mixerSource = quint8(mixer);
        changes.mixerSource = true;
    }
    // The volumes and the mute go into the working block only; the change detection then
    // writes them back, so the mirror holds only what has been sent.
    for (int i = 0; i < sourceCount; ++i) {
        const int volume = status[statusFirstVolume + i];
        if (isMasterVolume(volume) && workingSystem.masterVolume[i] != volume) {
            workingSystem.masterVolume[i] = quint8(volume);
            changes.masterVolume = true;
        }
    }
    const int on = status[statusMasterOn];
    if (isMasterOn(on) && workingSystem.masterOn != on) {
        workingSystem.masterOn = quint8(on);
        changes.masterVolume = true;
    }
    return changes;
}

// --- Firmware connection ------------------------------------------------------------------------

bool DeviceConnection::ignoreWorker(const QObject *sender) const
{
    return shutDownDone || isStaleWorker(sender);
}

UpgradeProcessDlg *DeviceConnection::upgradeProgress() const
{
    return upgradeProgressDialog;
}

void DeviceConnection::showUpgradeProgress()
{
    if (upgradeProgressDialog || shutDownDone)
        return;
    firmwareConnectTimer->start(firmwareConnectDelayMs);
    auto *dialog = new UpgradeProcessDlg;
    upgradeProgressDialog = dialog;
    dialog->exec();
    // Closed before the connection opened: none opens, and arrivals are no longer held off.
    if (firmwareConnectTimer->isActive()) {
        firmwareConnectTimer->stop();
        if (!upgradeMode)
            upgradeSession = 0;
    }
    upgradeProgressDialog = nullptr;
    dialog->deleteLater();
}

void DeviceConnection::openFirmwareConnection()
{
    if (deviceConnected || pendingOpen || shutDownDone) {
        failFirmwareConnection();
        return;
    }
    whenPreviousWorkerLeft([this] { startFirmwareSession(); });
}

void DeviceConnection::startFirmwareSession()
{
    if (deviceConnected || upgradeDeviceIndex < 0 || upgradeDeviceIndex >= upgradeDevicePaths.size()) {
        failFirmwareConnection();
        return;
    }
    const QString path = upgradeDevicePaths.at(upgradeDeviceIndex);
    if (!usbTool.IsPathUsable(path)) {
        failFirmwareConnection();
        return;
    }
    currentDevicePath = path;
    // A processor that a failed transfer left in its loader is upgraded again as it is.
    if (!usbTool.OpenUpgradeDevice()) {
        failFirmwareConnection();
        return;
    }
    upgradeMode = 1;
    upgradeSession = 1;
    deviceConnected = true;
    firmwareAnswered = 0;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }

    worker = new DataCommunication;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &DataCommunication::USB_Closed, this, [this] {
        if (!ignoreWorker(sender()))
            emit workerClosed();
    });
    connect(worker, &DataCommunication::submitPersent, this, [this](int answered) {
        if (!ignoreWorker(sender()))
            showFirmwareProgress(answered);
    });
    connect(worker, &DataCommunication::showHexProcess, this, [this](const QString &text) {
        if (!ignoreWorker(sender()))
            showFirmwareText(text);
    });
    // The worker waits until the device has been reopened, or given up.
    connect(worker, &DataCommunication::ReOpenUSB, this, &DeviceConnection::reopenAfterLoaderRestart,
            Qt::BlockingQueuedConnection);
    connect(worker, &DataCommunication::closeUpDateHex, this, [this] {
        if (!ignoreWorker(sender()))
            finishFirmwareTransfer();
    });
    worker->start(QThread::InheritPriority);
}

void DeviceConnection::failFirmwareConnection()
{
    upgradeSession = 0;
    showMsgBox(connectionText("固件更新失败"), MsgBoxKind::UpgradeFailed, MsgBoxButtons::OkOnly, 0);
    closeUpgradeProgress();
}

void DeviceConnection::showFirmwareFailure()
{
    QString text = connectionText("固件更新失败");
    if (!firmwareFailureDetail.isEmpty())
        text += QLatin1Char('\n') + firmwareFailureDetail;
    firmwareFailureDetail.clear();
    showMsgBox(text, MsgBoxKind::UpgradeFailed, MsgBoxButtons::OkOnly, 0);
}

void DeviceConnection::reopenAfterLoaderRestart()
{
    if (!upgradeMode || !deviceConnected || ignoreWorker(sender()))
        return;
    if (usbTool.ReOpenUsbDevice())
        return;
    const std::optional<HidDeviceId> found = usbTool.reopenFoundIdentity();
    firmwareFailureDetail = found ? connectionText("找到的设备：%1").arg(identityText(*found))
                                  : connectionText("未找到设备！");
    disconnectDevice(true);
}

void DeviceConnection::finishFirmwareTransfer()
{
    if (!upgradeMode)
        return;
    upgradeMode = 0;
    upgradeSession = 0;
    currentUpgradeCommand = 0;
    disconnectDevice(false);
    showMsgBox(connectionText("固件更新完成！"), MsgBoxKind::UpgradeSucceeded, MsgBoxButtons::OkOnly, 0);
    closeUpgradeProgress();
}

void DeviceConnection::showFirmwareProgress(int answered)
{
    firmwareAnswered = answered;
    if (upgradeProgressDialog)
        upgradeProgressDialog->setHexPersent(answered);
}

void DeviceConnection::showFirmwareText(const QString &text)
{
    if (upgradeProgressDialog)
        upgradeProgressDialog->setHexProcess(text);
}

void DeviceConnection::closeUpgradeProgress()
{
    if (upgradeProgressDialog)
        upgradeProgressDialog->close();
}

bool DeviceConnection::answerSessionEnd(bool mayAsk, bool mayTell)
{
    sessionEndRefused = false;
    if (!upgradeMode || !deviceConnected)
        return false;
    if (!mayAsk) {
        stopFirmwareForSessionEnd(mayTell);
        return false;
    }
    // The progress window keeps going behind the box: the transfer's signals reach it from the
    // box's own event loop.
    sessionEndRefused = true;
    showMsgBox(connectionText("固件更新中，已拒绝注销或关机，请等待更新完成！"), MsgBoxKind::Warning,
               MsgBoxButtons::OkOnly, sessionEndRefusedBoxMs);
    return true;
}

bool DeviceConnection::holdsSessionOpen() const
{
    return sessionEndRefused && upgradeMode && deviceConnected;
}

void DeviceConnection::stopFirmwareForSessionEnd(bool mayTellUser)
{
    if (!upgradeMode || !deviceConnected)
        return;
    // Every firmware frame is one report, so stopping before the next one leaves no frame cut.
    qWarning("The firmware update was stopped by the end of the desktop session after %d answered "
             "frames; the processor's firmware is incomplete.", firmwareAnswered);
    closeSession();
    closeUpgradeProgress();
    if (!mayTellUser)
        return;
    firmwareFailureDetail = connectionText("桌面会话结束，固件更新已中止，处理器固件不完整。");
    showFirmwareFailure();
}

void DeviceConnection::onDeviceArrived(const QString &path)
{
    if (deviceConnected || upgradeSession || pendingOpen)
        return;
    // The transport opens only a device with the processor's identity; the handshake then
    // checks what it says it is.
    whenPreviousWorkerLeft([this, path] {
        if (!deviceConnected && !upgradeSession && usbTool.OpenUsbPath(path))
            startSession();
    });
}

void DeviceConnection::onDeviceRemoved(const QString &path)
{
    if (path != currentDevicePath)
        return;
    if (!deviceConnected) {
        // The worker found the device gone first and ended the connection; its path goes now, as
        // it would have gone had the notice come first.
        currentDevicePath.clear();
        return;
    }
    if (!deviceOpen)
        return;
    // Only a firmware connection expects the device to leave: while it restarts into its loader,
    // and during the connect pulse.
    if (upgradeMode) {
        const int command = currentUpgradeCommand;
        if (command == UpgradeRestart) {
            deviceOpen = false;
            return;
        }
        if (command == UpgradeConnectPulse)
            return;
    }
    // Forgotten before the box opens, so that a device arriving meanwhile keeps its own path.
    currentDevicePath.clear();
    disconnectDevice(true);
    upgradeMode = 0;
}
