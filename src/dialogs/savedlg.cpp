#include "dialogs/savedlg.h"
#include "ui_savedlg.h"
#include "widgets/topbanddrag.h"

#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include <QKeySequence>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QShortcut>
#include <QSignalBlocker>

namespace {

constexpr int nameTextBytes = 13;
constexpr int messageMs = 2200;
constexpr int dragBandHeight = 24;

// The end of the character that starts at `at`: a surrogate pair is one character.
int nextCharacterEnd(const QString &text, int at)
{
    if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return at + 2;
    return at + 1;
}

// The longest start of `text` whose GBK form has at most `bytes` bytes, cut between characters,
// so that no two-byte character is split.
QString limitToGbkBytes(const QString &text, int bytes)
{
    if (toGbk(text).size() <= bytes)
        return text;
    int kept = 0;
    while (kept < text.size()) {
        const int end = nextCharacterEnd(text, kept);
        if (toGbk(text.left(end)).size() > bytes)
            break;
        kept = end;
    }
    return text.left(kept);
}

} // namespace

SaveDlg::SaveDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_SaveDlg),
      dragging(false)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    ui->QB_next->setShortcut(QKeySequence(Qt::Key_Enter));
    auto *returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WindowShortcut);
    connect(returnKey, &QShortcut::activated, this, &SaveDlg::on_QB_next_clicked);
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

SaveDlg::~SaveDlg()
{
    delete ui;
}

void SaveDlg::SetPresetNumber(int number)
{
    const QString label = tr("序号:") + QString::number(number);
    ui->QLabel_Name->setText(label);
    setWindowTitle(label);
    if (number >= 1 && number <= userPresetCount) {
        QMutexLocker locker(&commLock);
        limitedText = stringFromFixedBytes(userPresets[number - 1].name, sceneNameSize);
    }
    // Shown before the limit is connected, so that a longer name from the processor shows whole.
    ui->QEdit_Name->setText(limitedText);
    connect(ui->QEdit_Name, &QLineEdit::textChanged, this, &SaveDlg::SLOT_CheckEditLimit,
            Qt::UniqueConnection);
    // The dialog opens on the name, all of it selected, so that what the user types replaces the
    // stored name.
    ui->QEdit_Name->setFocus(Qt::OtherFocusReason);
    ui->QEdit_Name->selectAll();
}

void SaveDlg::SLOT_CheckEditLimit(QString text)
{
    limitedText = limitToGbkBytes(text, nameTextBytes);
    if (limitedText == text)
        return;
    // Rewritten only when it was cut, and the caret stays where the user was typing.
    QLineEdit *edit = ui->QEdit_Name;
    const int caret = qMin(edit->cursorPosition(), int(limitedText.size()));
    const QSignalBlocker blocker(edit);
    edit->setText(limitedText);
    edit->setCursorPosition(caret);
}

void SaveDlg::on_QB_next_clicked()
{
    enteredName = ui->QEdit_Name->text().trimmed();
    if (enteredName.isEmpty()) {
        showMsgBox(tr("名称不能为空！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    bool written;
    {
        QMutexLocker locker(&commLock);
        written = writeFixedName(presetNameEntry, int(sizeof presetNameEntry), enteredName);
    }
    if (!written) {
        showMsgBox(tr("字符长度错误！"), MsgBoxKind::Error, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    accept();
}

void SaveDlg::on_QB_skip_clicked()
{
    reject();
}

void SaveDlg::mousePressEvent(QMouseEvent *event)
{
    startTopBandDrag(this, event, dragBandHeight, dragging, dragOffset);
}

void SaveDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
}

void SaveDlg::mouseMoveEvent(QMouseEvent *event)
{
    followTopBandDrag(this, event, dragging, dragOffset);
}
