/*
 * Shows the about box with the software version and the version text the processor reported, which
 * is copied under commLock. The hidden title band is replaced by dragging: a press in the top 24
 * pixels starts a drag, moves follow it, and a release ends it.
 */
#include "dialogs/aboutdlg.h"
#include "ui_aboutdlg.h"
#include "widgets/topbanddrag.h"

#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/theme.h"

#include <QMouseEvent>
#include <QMutexLocker>

namespace {

constexpr int dragBandHeight = 24;
// Left margin of the grid layout, used only when language is 2.
constexpr int chineseIndent = 20;

} // namespace

AboutDlg::AboutDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_AboutDlg),
      dragging(false)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    initLabels();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

AboutDlg::~AboutDlg()
{
    delete ui;
}

void AboutDlg::initLabels()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    if (language == 2)
        ui->gridLayout->setContentsMargins(chineseIndent, 0, 0, 0);
    ui->QLabel_About_softwareVersion->setText(QString::fromLatin1(softwareVersion));
    QString deviceVersion;
    {
        // The text is copied under the lock so it is never read while it is being written.
        QMutexLocker locker(&commLock);
        deviceVersion = deviceIdText;
    }
    ui->QLabel_About_DrivceVersion->setText(deviceVersion);
}

void AboutDlg::mousePressEvent(QMouseEvent *event)
{
    startTopBandDrag(this, event, dragBandHeight, dragging, dragOffset);
}

void AboutDlg::mouseReleaseEvent(QMouseEvent *)
{
    // With the flag cleared, later moves without a new press leave the window where it is.
    dragging = false;
}

void AboutDlg::mouseMoveEvent(QMouseEvent *event)
{
    followTopBandDrag(this, event, dragging, dragOffset);
}
