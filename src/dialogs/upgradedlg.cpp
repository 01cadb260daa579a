#include "dialogs/upgradedlg.h"
#include "ui_upgradedlg.h"

#include "dialogs/firmwarefile.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/mainwindowseam.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSettings>

namespace {

constexpr int dragBandHeight = 24;
constexpr int messageMs = 2200;

} // namespace

UpgradeDlg::UpgradeDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_UpgradeDlg)
{
    ui->setupUi(this);
    // File names on this system are UTF-8, and every GBK text of the model names its codec, so
    // the locale codec stays as it is.
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    InitControls();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
    // However the dialog ends, arrivals are no longer held off for a firmware connection that
    // will not come.
    connect(this, &QDialog::finished, this, &UpgradeDlg::releaseSession);
}

UpgradeDlg::~UpgradeDlg()
{
    releaseSession();
    delete ui;
}

void UpgradeDlg::InitControls()
{
    ui->m_EHexFile->setText(lastFirmwareFile);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
}

void UpgradeDlg::on_m_bBrowse_clicked()
{
    if (!dirExists(lastFirmwareDir))
        lastFirmwareDir = QStringLiteral("/");
    chosenPath = QFileDialog::getOpenFileName(this, tr("请选择固件文件"), lastFirmwareDir,
                                              QStringLiteral("files(*.bin);;All files (*.*)"));
    if (chosenPath.isEmpty()) {
        if (lastFirmwareFile.isEmpty())
            showMsgBox(tr("请选择固件文件"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    lastFirmwareFile = chosenPath;
    lastFirmwareDir = QFileInfo(chosenPath).absolutePath();
    ui->m_EHexFile->setText(chosenPath);
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppPcFile));
    settings.setValue(QString::fromLatin1(settingsKeyHexName), lastFirmwareFile);
    settings.setValue(QString::fromLatin1(settingsKeyHexPath), lastFirmwareDir);
}

void UpgradeDlg::on_QButton_Upgrade_clicked()
{
    if (ui->m_EHexFile->text().isEmpty()) {
        showMsgBox(tr("请选择固件文件"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    // The file first: one that cannot be sent leaves the running connection alone.
    if (!ParseFirmwareFile())
        return;
    // Held from before the connection ends, so that a device arriving meanwhile does not start a
    // normal connection that would then stand in the firmware's way.
    sessionClaimed = true;
    upgradeSession = 1;
    upgradeDevicePaths.clear();
    if (mainWindowInstance)
        mainWindowInstance->SLOT_USB_UnLink(false);
    offerDevices();
}

void UpgradeDlg::offerDevices()
{
    // A processor still in its loader after a failed transfer is offered too, for the retry.
    usbTool.FindUpgradeDevices();
    upgradeDevicePaths.append(foundDevicePaths);
    if (upgradeDevicePaths.isEmpty()) {
        releaseSession();
        showMsgBox(tr("没有连接可以打开！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    if (upgradeDevicePaths.size() == 1) {
        upgradeDeviceIndex = 0;
        announceReady();
        return;
    }
    // From now on a press of the button opens this menu.
    auto *menu = new QMenu(this);
    for (int i = 0; i < upgradeDevicePaths.size(); ++i) {
        QAction *action = menu->addAction(QStringLiteral("USB%1").arg(i + 1));
        action->setData(i);
    }
    connect(menu, &QMenu::triggered, this, &UpgradeDlg::On_Select_USB);
    ui->QButton_Upgrade->setMenu(menu);
}

void UpgradeDlg::On_Select_USB(QAction *mAct)
{
    if (ready)
        return;
    upgradeDeviceIndex = mAct->data().toInt();
    // Read again: the file may have changed while the menu waited.
    if (!ParseFirmwareFile()) {
        releaseSession();
        return;
    }
    announceReady();
}

void UpgradeDlg::announceReady()
{
    ready = true;
    emit openProcess();
}

void UpgradeDlg::releaseSession()
{
    if (sessionClaimed && !ready)
        upgradeSession = 0;
    sessionClaimed = false;
}

bool UpgradeDlg::ParseFirmwareFile()
{
    QByteArray bytes;
    switch (FirmwareFile::ReadFirmwareBytes(ui->m_EHexFile->text(), &bytes)) {
    case FirmwareFile::FileState::Missing:
        showMsgBox(tr("文件不存在！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return false;
    case FirmwareFile::FileState::NotReadable:
        lastFirmwareFile.clear();
        showMsgBox(tr("更新固件错误!"), MsgBoxKind::Error, MsgBoxButtons::OkOnly, messageMs);
        return false;
    case FirmwareFile::FileState::Read:
        break;
    }
    const FirmwareFile parsed = FirmwareFile::ParseFirmwareFile(bytes);
    switch (parsed.refusal) {
    case FirmwareFile::Refusal::TooShort:
        lastFirmwareFile.clear();
        showMsgBox(tr("更新固件错误!"), MsgBoxKind::Error, MsgBoxButtons::OkOnly, messageMs);
        return false;
    case FirmwareFile::Refusal::NoPart:
    case FirmwareFile::Refusal::PartsDoNotFit:
        showMsgBox(tr("更新固件错误!"), MsgBoxKind::Error, MsgBoxButtons::OkOnly, messageMs);
        return false;
    case FirmwareFile::Refusal::None:
        break;
    }
    QMutexLocker locker(&commLock);
    parsed.applyToTransfer();
    return true;
}

void UpgradeDlg::on_QB_CloseDlg_clicked()
{
    close();
}

void UpgradeDlg::on_QButton_Cancle_clicked()
{
    close();
}

void UpgradeDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || qRound(event->localPos().y()) > dragBandHeight)
        return;
    dragging = true;
    dragOffset = event->screenPos().toPoint() - pos();
    event->accept();
}

void UpgradeDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void UpgradeDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging || event->buttons() == Qt::NoButton)
        return;
    move(event->screenPos().toPoint() - dragOffset);
    event->accept();
}
