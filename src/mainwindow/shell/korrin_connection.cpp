// The main window's connection control: when a connection to the processor exists, the worker of
// each connection and its wiring, the end of a connection with its message, hot-plug, and the
// adoption of the processor's status into the model.

#include "mainwindow/shell/korrin.h"
#include "ui_korrin.h"

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "model/devicemodel.h"
#include "link/hidbackend.h"
#include "dialogs/inputsourcedlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mixinputdlg.h"
#include "widgets/qmsgbox.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"

#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int notFoundBoxMs = 2000;
constexpr int disconnectedBoxMs = 2200;
constexpr int overlayFadeInMs = 300;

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

} // namespace

void Korrin::setupConnectionControl()
{
    localChangeTimer->setObjectName(QStringLiteral("localChangeTimer"));
    // Queued, so that a notice is handled from the event loop and never inside the code that
    // reported it.
    HidBackend &backend = hidBackend();
    connect(&backend, &HidBackend::deviceArrived, this, &Korrin::onDeviceArrived,
            Qt::QueuedConnection);
    connect(&backend, &HidBackend::deviceRemoved, this, &Korrin::onDeviceRemoved,
            Qt::QueuedConnection);
}

void Korrin::on_QBtn_LinkUSB_clicked()
{
    // The button is selected exactly while a connection runs.
    SLOT_LinkUSB_Func(!ui->QBtn_LinkUSB->selectState());
}

void Korrin::SLOT_LinkUSB_Func(bool mFlag)
{
    if (mFlag)
        tryConnect(false);
    else
        SLOT_USB_UnLink(true);
}

void Korrin::SLOT_AutoConnectUSB()
{
    tryConnect(true);
}

void Korrin::tryConnect(bool silent)
{
    if (deviceConnected)
        return;
    waitForPreviousWorker();
    if (usbTool.AutoOpenUsb()) {
        startSession();
        return;
    }
    if (!silent)
        showMsgBox(tr("未找到设备！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, notFoundBoxMs);
}

void Korrin::startSession()
{
    deviceConnected = true;
    suppressDataErrorBox = 0;
    ui->QB_File_Menu->setDeviceActionsEnabled(true);
    ui->QBtn_LinkUSB->setSelectState(true, true);
    {
        QMutexLocker locker(&commLock);
        markStatusConsumed();
    }

    worker = new DataCommunication;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &DataCommunication::USB_Closed, this,
            QOverload<>::of(&Korrin::SLOT_USB_UnLink));
    connect(worker, &DataCommunication::reDataOver, this, &Korrin::SLOT_ReDataOver);
    connect(worker, &DataCommunication::reLampDataOver, this, &Korrin::SLOT_ReLampDataOver);
    connect(worker, &DataCommunication::readOutAllData, ui->QB_File_Menu,
            &PresetFileBtn::SaveAllPresetFile);
    connect(worker, &DataCommunication::updateEffName, this, &Korrin::SLOT_Show_CurEffName);
    connect(worker, &DataCommunication::showProcessBar, this, &Korrin::SLOT_showProcessBar,
            Qt::QueuedConnection);
    connect(worker, &DataCommunication::submitPersent, loadingOverlay,
            &LoadDisplayDlg::setPersent, Qt::QueuedConnection);
    connect(worker, &DataCommunication::sendDownPresetFile, this, &Korrin::SLOT_PresetFile_Func,
            Qt::QueuedConnection);

    // The identification is queued before the thread runs: until the device has identified
    // itself as the processor, not even a status poll or a pending edit may reach it.
    worker->StartHandshake();
    worker->start(QThread::InheritPriority);
    loadingOverlay->setMaxRange(worker->GetRequestCount());
}

void Korrin::stopCommunication()
{
    if (worker && worker->isRunning())
        worker->StopCommunication();
}

// A worker that has been stopped may still deliver signals it sent just before; they must not
// act on the connection that followed it. Such signals always arrive before the old worker's own
// deletion, so the sender is still alive to be compared.
bool Korrin::fromCurrentWorker() const
{
    auto *from = qobject_cast<DataCommunication *>(sender());
    return !from || from == worker;
}

void Korrin::SLOT_USB_UnLink()
{
    if (!fromCurrentWorker())
        return;
    SLOT_USB_UnLink(true);
}

void Korrin::SLOT_USB_UnLink(bool mShowDlg)
{
    if (deviceConnected)
        endConnection(mShowDlg);
}

void Korrin::endConnection(bool showDisconnected)
{
    // Everything is closed and cleared before any box opens: a box runs its own event loop, and
    // a failure reported meanwhile must find the connection already ended.
    ui->QBtn_LinkUSB->setSelectState(false, true);
    ui->QB_File_Menu->setDeviceActionsEnabled(false);
    stopCommunication();
    const bool firmwareFailed = upgradeMode != 0;
    if (firmwareFailed) {
        upgradeMode = 0;
        upgradeSession = 0;
        currentUpgradeCommand = 0;
    }
    usbTool.CloseUsbDevice();
    ui->QLabel_CurEffName->clear();
    loadingOverlay->hide();
    update();

    if (firmwareFailed)
        showMsgBox(tr("固件更新失败"), MsgBoxKind::UpgradeFailed, MsgBoxButtons::OkOnly, 0);
    else if (showDisconnected)
        showMsgBox(tr("USB连接已断开！"), MsgBoxKind::UsbDisconnected, MsgBoxButtons::OkOnly,
                   disconnectedBoxMs);
}

void Korrin::SLOT_showProcessBar()
{
    // Shown without a running connection, the overlay would wait for progress that never comes.
    if (!fromCurrentWorker() || !deviceConnected || !worker)
        return;
    loadingOverlay->setMaxRange(worker->GetRequestCount());
    loadingOverlay->setOverlayGeometry(geometry());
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

void Korrin::SLOT_PresetFile_Func(bool mFlag)
{
    if (!fromCurrentWorker())
        return;
    SLOT_showProcessBar();
    if (mFlag)
        refreshFromModel(false);
}

void Korrin::SLOT_ReDataOver()
{
    if (!fromCurrentWorker())
        return;
    // A fresh read-out starts without links and delay groups.
    unhighlightLinkGroup(currentOutputChannel);
    clearLinkGroups();
    refreshFromModel(false);
    if (deviceConnected)
        SLOT_Show_CurEffName();
}

void Korrin::SLOT_ReLampDataOver()
{
    if (!fromCurrentWorker() || !deviceConnected)
        return;
    int status[statusValueCount];
    bool sourceChanged = false;
    bool mixerChanged = false;
    bool volumeChanged = false;
    {
        QMutexLocker locker(&commLock);
        std::copy(std::begin(statusValues), std::end(statusValues), status);
        // Consumed even while a local change holds them off: an answer from that second may
        // predate the change and must not be taken for a later one.
        markStatusConsumed();
        if (localChangePending)
            return;

        const int source = status[statusInputSource];
        if (isInputSource(source) && workingSystem.inputSource != source) {
            workingSystem.inputSource = quint8(source);
            systemMirror.inputSource = quint8(source);
            sourceChanged = true;
        }
        const int mixer = status[statusMixerSource];
        if (isMixerSource(mixer) && workingSystem.mixerSource != mixer) {
            workingSystem.mixerSource = quint8(mixer);
            systemMirror.mixerSource = quint8(mixer);
            mixerChanged = true;
        }
        // The volumes and the mute go into the working block only; the change detection then
        // writes them back, so the mirror holds only what has been sent.
        for (int i = 0; i < sourceCount; ++i) {
            const int volume = status[statusFirstVolume + i];
            if (isMasterVolume(volume) && workingSystem.masterVolume[i] != volume) {
                workingSystem.masterVolume[i] = quint8(volume);
                volumeChanged = true;
            }
        }
        const int on = status[statusMasterOn];
        if (isMasterOn(on) && workingSystem.masterOn != on) {
            workingSystem.masterOn = quint8(on);
            volumeChanged = true;
        }
    }

    if (sourceChanged) {
        masterVolumePanel->RefreshFromModel();
        inputSourcePanel->RefreshFromModel();
        mixerPanel->InitMixData();
    }
    if (mixerChanged)
        inputSourcePanel->RefreshFromModel();
    if (volumeChanged)
        masterVolumePanel->RefreshFromModel();
}

void Korrin::onDeviceArrived(const QString &path)
{
    if (deviceConnected || upgradeSession)
        return;
    waitForPreviousWorker();
    // The transport opens only a device with the processor's identity; the handshake then
    // checks what it says it is.
    if (usbTool.OpenUsbPath(path))
        startSession();
}

void Korrin::onDeviceRemoved(const QString &path)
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
    SLOT_USB_UnLink(true);
    upgradeMode = 0;
}

// The firmware connection, its progress window and its reopen come with the upgrade dialogs.
void Korrin::showUpgradeProgress()
{
}

void Korrin::OpenUpdateHex_Usb_Connect()
{
}

void Korrin::SLOT_UpData_ReOpenUSB()
{
}

void Korrin::SLOT_Close_UpdateHex_Func()
{
}

void Korrin::SLOT_SetHexPersent(int)
{
}

void Korrin::SLOT_SetHexProcess(QString)
{
}
