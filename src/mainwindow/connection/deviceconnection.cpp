#include "mainwindow/connection/deviceconnection.h"

#include "dialogs/loaddisplaydlg.h"
#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/hidbackend.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "widgets/qmsgbox.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int notFoundBoxMs = 2000;
constexpr int disconnectedBoxMs = 2200;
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

} // namespace

DeviceConnection::DeviceConnection(QWidget *window)
    : QObject(window), window(window), usbTool(this),
      localChangeTimer(new QTimer(this))
{
    localChangeTimer->setObjectName(QStringLiteral("localChangeTimer"));
    connect(localChangeTimer, &QTimer::timeout, this, [] { localChangePending = 0; });
    localChangeTimer->setSingleShot(true);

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
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    const auto forward = [this](auto signal, auto announce) {
        connect(worker, signal, this, [this, announce] {
            if (!isStaleWorker(sender()))
                (this->*announce)();
        });
    };
    forward(&DataCommunication::USB_Closed, &DeviceConnection::workerClosed);
    forward(&DataCommunication::reDataOver, &DeviceConnection::readOutFinished);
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
}

void DeviceConnection::endSession(bool showDisconnected)
{
    // Everything is closed and cleared before any box opens: a box runs its own event loop, and
    // a failure reported meanwhile must find the connection already ended.
    emit sessionEnding();
    stopCommunication();
    const bool firmwareFailed = upgradeMode != 0;
    if (firmwareFailed) {
        upgradeMode = 0;
        upgradeSession = 0;
        currentUpgradeCommand = 0;
    }
    usbTool.CloseUsbDevice();
    loadingOverlay->hide();
    emit sessionEnded();

    if (firmwareFailed)
        showMsgBox(connectionText("固件更新失败"), MsgBoxKind::UpgradeFailed, MsgBoxButtons::OkOnly, 0);
    else if (showDisconnected)
        showMsgBox(connectionText("USB连接已断开！"), MsgBoxKind::UsbDisconnected,
                   MsgBoxButtons::OkOnly, disconnectedBoxMs);
}

void DeviceConnection::shutDown()
{
    if (shutDownDone)
        return;
    shutDownDone = true;
    pendingOpen = nullptr;
    if (worker && worker->isRunning()) {
        worker->StopCommunication();
        if (!worker->wait(workerStopWaitMs)) {
            // Closing the device ends the worker's wait on it.
            usbTool.CloseUsbDevice();
            worker->wait(workerCloseWaitMs);
        }
    }
    usbTool.CloseUsbDevice();
    usbTool.UnlockUsbPath();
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
    if (path != currentDevicePath || !deviceOpen || !deviceConnected)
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
