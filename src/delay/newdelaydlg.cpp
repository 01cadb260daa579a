/*
 * Lays out sixteen SingleDelayForm rows, one per output channel in channel order, in two lines of
 * eight, and gathers their delay fields into one list for key navigation. LoadPass keeps a nesting
 * depth, and showLoadedDelay uses it to let only the first out-of-range delay of the outermost
 * pass show the field's question. refuseWhileLocked is asked by rows before every edit; after the
 * first refusal the flag stays set for the dialog's life. Mouse handlers move the frameless window
 * when dragged by its top band.
 */
#include "delay/newdelaydlg.h"
#include "ui_newdelaydlg.h"
#include "widgets/topbanddrag.h"

#include "delay/singledelayform.h"
#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

constexpr int dragBandHeight = 24;
// Row x = int(column * rowPitch) + firstRowX, so column 7 lands at int(968.8) + 20 = 988.
constexpr double rowPitch = 138.4;
constexpr int firstRowX = 20;
constexpr int upperRowY = 30;
constexpr int lowerRowY = 281;
constexpr int rowsPerLine = 8;
constexpr int rowWidth = 130;
constexpr int rowHeight = 210;
// The same answer as the main window's delay button gives while the data are locked.
constexpr int lockedAnswerMs = 2200;

} // namespace

// Only the outermost pass, the one that raises the depth from 0, clears the asked flag; a null
// dialog makes the pass do nothing, so rows outside a dialog still work.
NewDelayDlg::LoadPass::LoadPass(NewDelayDlg *dialog) : dialog(dialog)
{
    if (dialog && dialog->loadDepth++ == 0)
        dialog->dataErrorAsked = false;
}

NewDelayDlg::LoadPass::~LoadPass()
{
    if (dialog)
        --dialog->loadDepth;
}

NewDelayDlg::NewDelayDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_NewDelayDlg),
      rows{},
      dragging(false),
      loadDepth(0),
      dataErrorAsked(false),
      refused(false)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    InitRows();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

NewDelayDlg::~NewDelayDlg()
{
    // Hidden while still whole, so that the focused field's last commit finds the dialog intact.
    hide();
    delete ui;
}

void NewDelayDlg::InitRows()
{
    // Building the rows is one load: one question at most for all their fields.
    LoadPass pass(this);
    // Rows 0 to 7 go on the upper line and 8 to 15 on the lower one, each showing channel r.
    for (int r = 0; r < rowCount; ++r) {
        auto *form = new SingleDelayForm(this);
        rows[r] = form;
        const int column = r % rowsPerLine;
        const int x = int(column * rowPitch) + firstRowX;
        form->setGeometry(x, r < rowsPerLine ? upperRowY : lowerRowY, rowWidth, rowHeight);
        form->SetChannel(r);
        form->show();
    }
    // Fields are listed row by row, three per row in delayFields() order, so row r holds indexes
    // 3r to 3r + 2.
    delayFields.clear();
    for (SingleDelayForm *form : rows)
        delayFields += form->delayFields();
}

SingleDelayForm *NewDelayDlg::row(int r) const
{
    // Indexes outside 0..15 give null, which callers check before using a row.
    return r >= 0 && r < rowCount ? rows[r] : nullptr;
}

void NewDelayDlg::refreshRows()
{
    LoadPass pass(this);
    const int current = currentOutputChannel;
    // The current channel's button is selected before the rows update, and UpdateRow clears every
    // other row's button.
    if (SingleDelayForm *form = row(current))
        form->channelButton()->setSelectState(true, false);
    // Row 15 ends the pass with the group highlight.
    for (SingleDelayForm *form : rows)
        form->UpdateRow();
}

void NewDelayDlg::showLoadedDelay(NumSpin *field, int raw)
{
    // Outside any pass each out-of-range value goes through the field normally. Inside a pass the
    // first one marks the pass as asked and goes through normally too.
    const bool outOfRange = raw < field->minimum() || raw > field->maximum();
    if (!outOfRange || loadDepth == 0 || !dataErrorAsked) {
        if (outOfRange && loadDepth > 0)
            dataErrorAsked = true;
        field->setCheckedValue(raw);
        return;
    }
    // Later out-of-range values of the same pass are shown with suppressDataErrorBox set to 1 for
    // this one call, and its earlier value is put back after.
    const quint8 answer = suppressDataErrorBox;
    suppressDataErrorBox = 1;
    field->setCheckedValue(raw);
    suppressDataErrorBox = answer;
}

bool NewDelayDlg::refuseWhileLocked()
{
    // Once refused, every later edit is refused without another box, even if the lock has gone.
    if (refused)
        return true;
    if (!dataLocked)
        return false;
    refused = true;
    showMsgBox(tr("数据已加密"), MsgBoxKind::Information, MsgBoxButtons::OkOnly,
               lockedAnswerMs);
    // The box is shown before the dialog is rejected, so the user sees why it closed.
    reject();
    return true;
}

void NewDelayDlg::on_QB_CloseDlg_clicked()
{
    accept();
}

void NewDelayDlg::on_QBtn_Reset_Link_clicked()
{
    const QString question = tr("是否重置延时联调设置？");
    // Any answer but a true one from the box leaves the groups as they are.
    if (!showMsgBox(question, MsgBoxKind::Information, MsgBoxButtons::OkCancel, 0))
        return;
    // One pass around all sixteen redisplays, so they raise at most one question together.
    LoadPass pass(this);
    for (int r = 0; r < rowCount; ++r) {
        delayGroups[r] = 0;
        rows[r]->UpdateRow();
    }
}

bool NewDelayDlg::KeyNavigate(QKeyEvent *event)
{
    const int key = event->key();
    // With sixteen rows n is 48; Left from field 0 moves to (0 + 47) % 48 = 47, the last row's
    // centimetre field, and Right from 47 wraps to 0.
    const int n = int(delayFields.size());
    int focused = -1;
    for (int i = 0; i < n; ++i) {
        if (delayFields[i]->hasFocus()) {
            focused = i;
            break;
        }
    }
    if (focused >= 0) {
        NumSpin *field = delayFields[focused];
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter commits the typed text before the focus moves on.
            field->commitEditedText();
            moveFocusTo((focused + 1) % n);
            return true;
        case Qt::Key_Right:
            moveFocusTo((focused + 1) % n);
            return true;
        case Qt::Key_Left:
            moveFocusTo((focused + n - 1) % n);
            return true;
        case Qt::Key_Up:
            // Up and Down step the focused field once instead of moving the focus.
            field->stepUpOnce();
            return true;
        case Qt::Key_Down:
            field->stepDownOnce();
            return true;
        default:
            break;
        }
    }
    // Escape must not close the dialog, nor Return and Enter press one of its buttons.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

void NewDelayDlg::moveFocusTo(int index)
{
    // The field that loses the focus commits its own text.
    delayFields[index]->setFocus(Qt::OtherFocusReason);
}

void NewDelayDlg::mousePressEvent(QMouseEvent *event)
{
    // startTopBandDrag gets the band height and may set dragging and dragOffset, which the move
    // handler then follows.
    startTopBandDrag(this, event, dragBandHeight, dragging, dragOffset);
}

void NewDelayDlg::mouseReleaseEvent(QMouseEvent *)
{
    // Any release ends a drag, wherever it started.
    dragging = false;
}

void NewDelayDlg::mouseMoveEvent(QMouseEvent *event)
{
    followTopBandDrag(this, event, dragging, dragOffset);
}
