#include "dialogs/mixinputdlg.h"
#include "ui_mixinputdlg.h"

#include "dialogs/mixcontrol.h"
#include "widgets/numspin.h"

#include <QKeyEvent>

namespace {

constexpr int leftColumnX = 35;
constexpr int rightColumnX = 660;
constexpr int firstRowY = 14;
constexpr int rowPitch = 46;
constexpr int rowWidth = 584;
constexpr int rowHeight = 40;

bool isDialogKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

} // namespace

MixInputDlg::MixInputDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_MixInputDlg),
      rows{}
{
    ui->setupUi(this);
    // A child panel of the main window: the hints, but no window type of its own.
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->label_MixerName->hide();
    BuildRows();
}

MixInputDlg::~MixInputDlg()
{
    delete ui;
}

void MixInputDlg::BuildRows()
{
    for (int i = 0; i < rowCount; ++i) {
        MixControl *row = new MixControl(this);
        row->SetInputIndex(i);
        row->setGeometry(i % 2 == 0 ? leftColumnX : rightColumnX, firstRowY + rowPitch * (i / 2),
                         rowWidth, rowHeight);
        row->show();
        rows[i] = row;
    }
    InitMixData();
    RebuildFocusList();
}

void MixInputDlg::InitMixData()
{
    for (MixControl *row : rows)
        row->ReloadMixValue();
}

void MixInputDlg::RefreshAvailability()
{
    for (MixControl *row : rows)
        row->UpdateAvailability();
    RebuildFocusList();
}

void MixInputDlg::RetranslateTexts()
{
    ui->retranslateUi(this);
    for (MixControl *row : rows)
        row->RetranslateTexts();
}

QList<NumSpin *> MixInputDlg::enabledFields() const
{
    QList<NumSpin *> fields;
    for (MixControl *row : rows) {
        if (row->valueField()->isEnabled())
            fields.append(row->valueField());
    }
    return fields;
}

void MixInputDlg::RebuildFocusList()
{
    focusList = enabledFields();
}

void MixInputDlg::focusField(int index)
{
    focusList[index]->setFocus(Qt::OtherFocusReason);
}

bool MixInputDlg::HandleKeyPress(QKeyEvent *event)
{
    RebuildFocusList();
    const int key = event->key();
    const int n = focusList.size();
    int i = 0;
    while (i < n && !focusList[i]->hasFocus())
        ++i;
    // Return, Enter and Escape stop here even without a focused field: behind the panel they
    // would reach a dialog's own handling and could close it.
    if (i == n)
        return isDialogKey(key);

    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusList[i]->commitEditedText();
        focusField((i + 1) % n);
        return true;
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Left:
        focusField(i == 0 ? n - 1 : i - 1);
        return true;
    case Qt::Key_Right:
        focusField((i + 1) % n);
        return true;
    case Qt::Key_Up:
        focusList[i]->stepUpOnce();
        return true;
    case Qt::Key_Down:
        focusList[i]->stepDownOnce();
        return true;
    default:
        return false;
    }
}

// Keys the main window's filter has not taken come here from the focused row; as a QDialog the
// panel would otherwise hide itself on Escape.
void MixInputDlg::keyPressEvent(QKeyEvent *event)
{
    if (HandleKeyPress(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MixInputDlg::refreshFromModel()
{
    InitMixData();
}

void MixInputDlg::retranslate()
{
    RetranslateTexts();
}

QList<NumSpin *> MixInputDlg::focusFields(bool) const
{
    return enabledFields();
}
