#include "dialogs/upgradeprocessdlg.h"
#include "ui_upgradeprocessdlg.h"

#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "widgets/compositor.h"
#include "widgets/defaultbuttons.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"
#include "widgets/topbanddrag.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QStyleOption>

namespace {

// The window drags by everything above its text.
constexpr int dragBandHeight = 149;
constexpr int refusalMs = 2000;
// Until the third answer the bar shows that something is going on rather than how far.
constexpr int busyAnswers = 2;

} // namespace

UpgradeProcessDlg::UpgradeProcessDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_UpgradeProcessDlg)
{
    ui->setupUi(this);
    initControls();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

UpgradeProcessDlg::~UpgradeProcessDlg()
{
    delete ui;
}

void UpgradeProcessDlg::initControls()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // Without a compositor a translucent window comes out black where it paints nothing; the
    // sheet's background then fills it as an opaque window.
    if (translucentWindowsShown())
        setAttribute(Qt::WA_TranslucentBackground);
    ui->QUpgrade_Bar->setRange(0, 0);
    {
        QMutexLocker locker(&commLock);
        totalSteps = upgradeTotalSteps;
    }
    percentFactor = 100.0 / qMax(1, totalSteps);
}

void UpgradeProcessDlg::setHexPersent(int n)
{
    if (ui->QUpgrade_Bar->value() == busyAnswers)
        ui->QUpgrade_Bar->setMaximum(totalSteps);
    if (n > 1)
        ui->QUpgrade_Bar->setValue(n);
    setHexProcess(QString::number(n * percentFactor, 'f', 2) + QLatin1Char('%'));
    if (n == totalSteps)
        close();
}

void UpgradeProcessDlg::setHexProcess(const QString &text)
{
    ui->Qlabel_Upgrade_Text->setText(tr("固件升级中，当前进度：%1").arg(text));
}

bool UpgradeProcessDlg::refuseClose()
{
    if (!upgradeSession)
        return false;
    showMsgBox(tr("固件更新中，禁止关闭进度窗口···"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, refusalMs);
    return true;
}

void UpgradeProcessDlg::on_QB_CloseDlg_clicked()
{
    if (!refuseClose())
        close();
}

// The window system's close (a key, the task bar) is the user's too. The program's own closes
// (the total reached, the connection ended, the end of the desktop session) always pass.
void UpgradeProcessDlg::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous() && refuseClose()) {
        event->ignore();
        return;
    }
    // The dialog's close handling ends in reject(); that one is the program's own.
    closing = true;
    QDialog::closeEvent(event);
    closing = false;
}

// Escape rejects the dialog without a close event; it is the user's, as the close button is.
void UpgradeProcessDlg::reject()
{
    if (!closing && refuseClose())
        return;
    QDialog::reject();
}

void UpgradeProcessDlg::paintEvent(QPaintEvent *)
{
    // The style sheet's background and border; the translucent window has no other.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void UpgradeProcessDlg::mousePressEvent(QMouseEvent *event)
{
    startTopBandDrag(this, event, dragBandHeight, dragging, dragOffset);
}

void UpgradeProcessDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void UpgradeProcessDlg::mouseMoveEvent(QMouseEvent *event)
{
    followTopBandDrag(this, event, dragging, dragOffset);
}
