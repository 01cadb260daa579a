#include "dialogs/advdlg.h"
#include "ui_advdlg.h"

#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/defaultbuttons.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"

#include <QKeyEvent>
#include <QMutexLocker>

namespace {

constexpr int attenuationMax = 100;
constexpr int attenuationOffset = 100;
constexpr int noiseGateMax = 80;
constexpr int noiseGateOffset = 120;

} // namespace

AdvDlg::AdvDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_AdvDlg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    InitControls();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

AdvDlg::~AdvDlg()
{
    // Hidden while still whole: the focused field commits its typed text on the way out, and its
    // change must reach this dialog, not what is left of it in the base destructor.
    hide();
    delete ui;
}

void AdvDlg::InitControls()
{
    NumSpin *attenuation = ui->QSpin_MainSourceDec;
    attenuation->setValueKind(ReversedLevelKind, false);
    attenuation->setValueRange(0, attenuationMax);
    attenuation->setValueStep(1);
    attenuation->setValueOffset(attenuationOffset);
    attenuation->setSuffix(QStringLiteral("%"));

    NumSpin *noise = ui->QSpin_noise;
    noise->setValueKind(LevelDbuKind, false);
    noise->setValueRange(0, noiseGateMax);
    noise->setValueStep(1);
    noise->setValueOffset(noiseGateOffset);
    noise->setSpecialValueText(tr("关闭"));

    int mainSourceDec;
    int noiseGate;
    {
        QMutexLocker locker(&commLock);
        mainSourceDec = workingSystem.mainSourceDec;
        noiseGate = workingSystem.noiseGate;
    }
    // Outside the lock: an out-of-range value asks the user in a box of its own.
    attenuation->setCheckedValue(mainSourceDec);
    noise->setCheckedValue(noiseGate);

    focusList = { attenuation, noise };
    connect(attenuation, &NumSpin::spinValue_Changed, this, &AdvDlg::SLOT_MainSourceDec);
    connect(noise, &NumSpin::spinValue_Changed, this, &AdvDlg::SLOT_InputNoiseFunc);
}

void AdvDlg::SLOT_MainSourceDec(int v)
{
    QMutexLocker locker(&commLock);
    if (v != shownValue(workingSystem.mainSourceDec, 0, attenuationMax))
        workingSystem.mainSourceDec = quint8(v);
}

void AdvDlg::SLOT_InputNoiseFunc(int v)
{
    QMutexLocker locker(&commLock);
    if (v != shownValue(workingSystem.noiseGate, 0, noiseGateMax))
        workingSystem.noiseGate = quint8(v);
}

int AdvDlg::focusedField() const
{
    for (int i = 0; i < focusList.size(); ++i) {
        if (focusList[i]->hasFocus())
            return i;
    }
    return -1;
}

// The field that loses the focus commits its text by itself.
void AdvDlg::focusField(int index)
{
    const int n = int(focusList.size());
    focusList[(index % n + n) % n]->setFocus(Qt::OtherFocusReason);
}

bool AdvDlg::HandleKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return true;
    const int i = focusedField();
    if (i < 0)
        return false;
    NumSpin *field = focusList[i];
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        field->commitEditedText();
        focusField(i + 1);
        return true;
    case Qt::Key_Left:
        focusField(i - 1);
        return true;
    case Qt::Key_Right:
        focusField(i + 1);
        return true;
    case Qt::Key_Up:
        field->stepUpOnce();
        return true;
    case Qt::Key_Down:
        field->stepDownOnce();
        return true;
    default:
        return false;
    }
}

// The dialog's own key handling would close it on Escape, also when the key reaches it past the
// main window.
void AdvDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
