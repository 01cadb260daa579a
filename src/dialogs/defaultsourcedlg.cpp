#include "dialogs/defaultsourcedlg.h"
#include "ui_defaultsourcedlg.h"
#include "widgets/topbanddrag.h"

#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/theme.h"

#include <QMouseEvent>
#include <QMutexLocker>

namespace {

constexpr int dragBandHeight = 24;
constexpr int itemCount = 5;
constexpr int bootSourceTable[] = { SourceHighLevel, SourceLowLevel, SourceOptical, SourceCoaxial,
                                    SourcePlayer };
// By source code 0..5; Bluetooth (2) has no item and shows the first one.
constexpr int indexOfCode[] = { 2, 0, 0, 1, 3, 4 };
constexpr int codeCount = 6;

} // namespace

DefaultSourceDlg::DefaultSourceDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_DefaultSourceDlg),
      dragging(false)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    ui->QCombo_DefSource->setStatePixmaps(themePublicPath + QLatin1String("InputSource_Normal"),
                                          themePublicPath + QLatin1String("InputSource_Focus"));
    int stored;
    {
        QMutexLocker locker(&commLock);
        stored = workingSystem.bootSource;
    }
    // The box is connected already: an item that maps back to the stored code changes nothing,
    // and a code without an item of its own shows the first item without being replaced.
    ui->QCombo_DefSource->setCurrentIndex(indexOfBootSource(stored));
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

DefaultSourceDlg::~DefaultSourceDlg()
{
    delete ui;
}

int DefaultSourceDlg::bootSourceOfIndex(int index)
{
    return index >= 0 && index < itemCount ? bootSourceTable[index] : SourceOptical;
}

int DefaultSourceDlg::indexOfBootSource(int code)
{
    return code >= 0 && code < codeCount ? indexOfCode[code] : 0;
}

// The status answer does not carry the power-on source, so no local-change hold is needed.
void DefaultSourceDlg::on_QCombo_DefSource_currentIndexChanged(int index)
{
    const int code = bootSourceOfIndex(index);
    QMutexLocker locker(&commLock);
    if (workingSystem.bootSource != code)
        workingSystem.bootSource = quint8(code);
}

void DefaultSourceDlg::on_QB_CloseDlg_clicked()
{
    close();
}

void DefaultSourceDlg::mousePressEvent(QMouseEvent *event)
{
    startTopBandDrag(this, event, dragBandHeight, dragging, dragOffset);
}

void DefaultSourceDlg::mouseMoveEvent(QMouseEvent *event)
{
    followTopBandDrag(this, event, dragging, dragOffset);
}

void DefaultSourceDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}
