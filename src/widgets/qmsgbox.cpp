/*
 * Builds and runs the program's message box. showMsgBox creates one without a parent, runs it
 * modally and turns the outcome into an int. The constructor sets up the form, and initBox picks
 * the title, icon and button texts from kind and buttonMode, shows the text as plain text and may
 * start a self-closing timer. The constructor then scales the window by uiScaleFactor. Each button
 * slot records resultCode before it ends the dialog. A press in the top 24 px band lets the user
 * drag the box.
 */
#include "widgets/qmsgbox.h"
#include "ui_qmsgbox.h"
#include "widgets/topbanddrag.h"

#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/theme.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>

int showMsgBox(const QString &text, int kind, int buttons, int autoCloseMs)
{
    QMsgBox box(nullptr, text, kind, buttons, autoCloseMs);
    const int accepted = box.exec() == QDialog::Accepted ? 1 : 0;
    // Only ClearDefaultCancel reads resultCode. Clicking 清空 sets resultCode to 1 and closes, so
    // exec returns Rejected and the accepted flag alone would be 0.
    return buttons == MsgBoxButtons::ClearDefaultCancel ? box.resultCode : accepted;
}

QMsgBox::QMsgBox(QWidget *parent, const QString &text, int kind, int buttons, int autoCloseMs)
    : QDialog(parent),
      ui(new Ui::QMsgBox),
      buttonMode(buttons),
      autoCloseMs(autoCloseMs),
      kind(kind),
      text(text)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    initBox();
    clearDefaultButtons(this);
    // This runs once, after the form is complete; a second call would multiply every size and
    // position again.
    scaleWindowGeometry(this, uiScaleFactor);
}

QMsgBox::~QMsgBox()
{
    delete ui;
}

void QMsgBox::initBox()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    applyKind();
    applyButtons();
    // Messages carry file and scene names from outside; markup in them is shown, not applied.
    ui->QMSG_content->setTextFormat(Qt::PlainText);
    ui->QMSG_content->setText(text);
    if (autoCloseMs > 0) {
        autoCloseTimer = new QTimer(this);
        autoCloseTimer->setObjectName(QStringLiteral("autoCloseTimer"));
        autoCloseTimer->setSingleShot(true);
        autoCloseTimer->setInterval(autoCloseMs);
        // A close through QDialog ends exec with Rejected, and resultCode keeps its initial 0, so
        // showMsgBox returns 0 in every mode.
        connect(autoCloseTimer, &QTimer::timeout, this, &QWidget::close);
        autoCloseTimer->start();
    }
    ui->QB_next->setShortcut(QKeySequence(Qt::Key_Enter));
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WindowShortcut);
    // Return confirms only where there is a confirming button; where it is hidden the key
    // does nothing, as keypad Enter does through the hidden button's own shortcut.
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (!ui->QB_next->isHidden())
            on_QB_next_clicked();
    });
}

void QMsgBox::applyKind()
{
    QString title;
    QString icon;
    // Warning itself has no case and comes through default.
    switch (kind) {
    case MsgBoxKind::Information:
        title = tr("提示");
        icon = QStringLiteral("MsgBox/Info_ico");
        break;
    case MsgBoxKind::Error:
        title = tr("错误");
        icon = QStringLiteral("MsgBox/Error_ico");
        break;
    case MsgBoxKind::UpgradeFailed:
        title = tr("固件更新失败");
        icon = QStringLiteral("MsgBox/Upgrade_fail");
        break;
    case MsgBoxKind::UpgradeSucceeded:
        title = tr("固件更新成功");
        icon = QStringLiteral("MsgBox/Upgrade_success");
        break;
    case MsgBoxKind::UsbDisconnected:
        title = tr("USB连接已断开");
        icon = QStringLiteral("MsgBox/CloseUSB");
        break;
    default:
        title = tr("警告");
        icon = QStringLiteral("MsgBox/Warn_ico");
        break;
    }
    ui->QWidget_Title_Label->setText(title);
    setWindowTitle(title);
    ui->QMsg_ICON->setPixmap(scaledPixmap(themeRootPath + icon));
}

void QMsgBox::applyButtons()
{
    switch (buttonMode) {
    case MsgBoxButtons::OkOnly:
        ui->QB_skip->hide();
        ui->QB_cancel->hide();
        ui->QB_next->setText(tr("确定"));
        break;
    case MsgBoxButtons::OkCancel:
        ui->QB_skip->hide();
        ui->QB_cancel->setText(tr("取消"));
        ui->QB_next->setText(tr("确定"));
        break;
    case MsgBoxButtons::IgnoreOkCancel:
        ui->QB_skip->setText(tr("忽略"));
        ui->QB_cancel->setText(tr("取消"));
        ui->QB_next->setText(tr("确定"));
        break;
    case MsgBoxButtons::YesNo:
        ui->QB_skip->hide();
        ui->QB_cancel->setText(tr("否"));
        ui->QB_next->setText(tr("是"));
        break;
    // Here the roles are swapped. Skip reads 清空 (result 1), cancel reads 默认 (result 2), and next,
    // the accepting button, reads 取消 (result 0).
    case MsgBoxButtons::ClearDefaultCancel:
        ui->QB_skip->setText(tr("清空"));
        ui->QB_cancel->setText(tr("默认"));
        ui->QB_next->setText(tr("取消"));
        break;
    // Only skip remains, and it closes without accepting, so showMsgBox returns 0.
    case MsgBoxButtons::ExitOnly:
        ui->QB_skip->setText(tr("退出"));
        ui->QB_cancel->hide();
        ui->QB_next->hide();
        break;
    default:
        // The form's own buttons, as they are.
        break;
    }
}

void QMsgBox::on_QB_CloseDlg_clicked()
{
    close();
}

void QMsgBox::on_QB_skip_clicked()
{
    // close() rejects the dialog; the 1 reaches the caller only through resultCode.
    resultCode = 1;
    close();
}

void QMsgBox::on_QB_next_clicked()
{
    resultCode = 0;
    // accept() makes exec return Accepted, which showMsgBox reports as 1 outside
    // ClearDefaultCancel.
    accept();
}

void QMsgBox::on_QB_cancel_clicked()
{
    resultCode = 2;
    reject();
}

void QMsgBox::mousePressEvent(QMouseEvent *event)
{
    // A left press at most 24 px from the top starts a drag; a press anywhere lower is ignored.
    startTopBandDrag(this, event, 24, dragging, dragOffset);
}

void QMsgBox::mouseReleaseEvent(QMouseEvent *)
{
    // A release of any button ends the drag.
    dragging = false;
}

void QMsgBox::mouseMoveEvent(QMouseEvent *event)
{
    followTopBandDrag(this, event, dragging, dragOffset);
}
