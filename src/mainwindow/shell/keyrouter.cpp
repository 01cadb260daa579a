#include "mainwindow/shell/keyrouter.h"

#include "delay/newdelaydlg.h"
#include "dialogs/advdlg.h"
#include "dialogs/encrypwd_dlg.h"
#include "dialogs/mixinputdlg.h"
#include "dialogs/savedlg.h"
#include "mainwindow/shell/focusframe.h"
#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/qmsgbox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QWheelEvent>

namespace {

bool isConfirmKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isDialogKey(int key)
{
    return isConfirmKey(key) || key == Qt::Key_Escape;
}

// The windows whose shortcuts bind Return and keypad Enter to their confirming button.
bool confirmsByKey(const QWidget *window)
{
    return qobject_cast<const QMsgBox *>(window) || qobject_cast<const SaveDlg *>(window)
           || qobject_cast<const EncryPwd_Dlg *>(window);
}

// A file dialog, the toolkit's standard message box, a menu or a combo box's list.
bool isToolkitWindow(const QWidget *window)
{
    return window->windowType() == Qt::Popup || qobject_cast<const QFileDialog *>(window)
           || qobject_cast<const QMessageBox *>(window);
}

// A button, menu button or toggle, or a combo box: a key presses, opens, toggles or changes it.
bool actsOnKeys(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget);
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

} // namespace

KeyRouter::KeyRouter(const MainWindow &mainWindow)
    : main(mainWindow), mainFrame(new FocusFrame(mainWindow.window)), movingByTab(false)
{
}

bool KeyRouter::route(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key reaches the platform window first and the focused widget next; the widget's
        // window tells whose key it is.
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        return isRepeatOnButton(target, key) || frameUnseenFocus(target, key)
               || handleKeyPress(target->window(), key);
    }
    case QEvent::KeyRelease:
        noteKeyRelease(static_cast<QKeyEvent *>(event));
        return false;
    case QEvent::ShortcutOverride: {
        // Taken from the confirming shortcuts, the key comes here as a key press.
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target || !framedButtonFor(target->window(), static_cast<QKeyEvent *>(event)))
            return false;
        event->accept();
        return true;
    }
    case QEvent::Wheel:
        return wheelStepFocused(static_cast<QWheelEvent *>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        followFocus(watched, static_cast<QFocusEvent *>(event));
        return false;
    case QEvent::Show:
        // The window system showing a window again (restored from the task bar) opens nothing.
        if (!event->spontaneous())
            keepNoFocusUnseen(watched);
        return false;
    default:
        return false;
    }
}

// A held Space is one press on every button, toggle and combo box, as a held mouse button is one
// click: the repeats that come while it is down press, toggle or open nothing, in every window and
// whatever the button's class, and the next press acts again. A button of the toolkit clicks when
// Space comes up; let through, an unmarked repeat would set it down again for its release to click.
bool KeyRouter::isRepeatOnButton(const QWidget *target, const QKeyEvent *event) const
{
    const int key = event->key();
    return (key == Qt::Key_Space || key == Qt::Key_Select) && actsOnKeys(target) && repeatsHeldKey(event);
}

// X repeats a held key as a release and a press of one key code and time stamp. The toolkit marks
// the pair repeated only when it finds the press already queued behind the release, which on a
// busy machine it often does not; no hand lets a key up and presses it again within the same
// millisecond. A key without the window system's code came from no keyboard.
bool KeyRouter::repeatsHeldKey(const QKeyEvent *event) const
{
    return event->isAutoRepeat()
           || (event->nativeScanCode() != 0 && event->nativeScanCode() == releasedKeyCode
               && event->timestamp() == releasedAt);
}

void KeyRouter::noteKeyRelease(const QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    releasedKeyCode = event->nativeScanCode();
    releasedAt = event->timestamp();
}

bool KeyRouter::isReachable(const QWidget *field)
{
    return field->isEnabled() && isShownInWindow(field);
}

// Only a focused field can be stepped, so the others are left out before the costlier test.
template <typename Field>
QList<Field *> KeyRouter::reachableFields(const QList<Field *> &fields)
{
    QList<Field *> reachable;
    for (Field *field : fields) {
        if (field->hasFocus() && isReachable(field))
            reachable.append(field);
    }
    return reachable;
}

// Every window of the editor frames the widget that Tab gave the focus to; its frame is made
// the first time it is needed and goes with the window.
void KeyRouter::followFocus(QObject *watched, QFocusEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->isWindow() || isToolkitWindow(widget->window()))
        return;
    Qt::FocusReason reason = event->reason();
    // The toolkit gives the Tab reason also to the widget that takes over the focus from one
    // disabled or hidden, which the user never tabbed to.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !movingByTab)
        reason = Qt::OtherFocusReason;
    FocusFrame *frame = frameOf(widget->window(), event->gotFocus() && movingByTab);
    if (!frame)
        return;
    if (event->gotFocus())
        frame->followFocusIn(widget, reason);
    else
        frame->followFocusOut(widget, reason);
}

// A window of the editor opens with the focus in a field, which shows it, or on the window itself:
// a button, menu button, toggle or combo box holding it unframed would take Space from a user who
// never saw it chosen, and the first Tab would pass over it to the second stop. Shown before it is
// activated, the window keeps the focus given here when the toolkit hands it out.
void KeyRouter::keepNoFocusUnseen(QObject *watched)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window || !window->isWindow() || isToolkitWindow(window))
        return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return;
    QWidget *focus = openingFocus(window);
    if (!focus || focus == window || showsItsOwnFocus(focus))
        return;
    window->setFocus(Qt::OtherFocusReason);
}

// A click, or a closed box giving the focus back, can leave it on a button, toggle or combo box
// that no frame shows. A key for that control then only shows the frame: it presses, opens or
// toggles nothing the user has not seen chosen, and the next key acts on what the frame shows.
// Tab and Backtab move on as ever; Return, Enter and Escape keep what each window binds them to.
bool KeyRouter::frameUnseenFocus(QWidget *target, const QKeyEvent *event)
{
    if (!target->hasFocus() || !actsOnKeys(target) || isToolkitWindow(target->window()))
        return false;
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || isDialogKey(key) || isModifierKey(key))
        return false;
    QWidget *window = target->window();
    FocusFrame *frame = frameOf(window, false);
    if (frame && frame->framedWidget() == target)
        return false;
    frameOf(window, true)->followFocusIn(target, Qt::TabFocusReason);
    return true;
}

// Where the user has tabbed to a button, Return and keypad Enter press the button the frame shows,
// not the confirming one: "取消" framed must never store or delete.
QPushButton *KeyRouter::framedButtonFor(QWidget *window, const QKeyEvent *event)
{
    if (!isConfirmKey(event->key()) || !confirmsByKey(window))
        return nullptr;
    FocusFrame *frame = frameOf(window, false);
    return frame ? qobject_cast<QPushButton *>(frame->framedWidget()) : nullptr;
}

FocusFrame *KeyRouter::frameOf(QWidget *window, bool create)
{
    if (window == main.window)
        return mainFrame;
    auto *frame = window->findChild<FocusFrame *>(QString(), Qt::FindDirectChildrenOnly);
    if (!frame && create)
        frame = new FocusFrame(window);
    return frame;
}

// The window's own focus child, also while a dialog is in front: it gets the focus back when the
// window is active again.
void KeyRouter::releaseCoveredFocus()
{
    QWidget *focused = main.window->focusWidget();
    if (focused && !isShownInWindow(focused))
        focused->clearFocus();
}

// The window in front takes the key: a modal dialog before the mixer panel behind it. No window
// of the editor closes on Escape or presses a button on Return or Enter: the main window and its
// panels, the delay and advanced dialogs (after their own walks), the loading overlay and every
// other dialog keep them from the toolkit. The message box and the name and password dialogs keep
// their Return and keypad Enter, which are shortcuts and so matched before the key press arrives
// here, unless a framed button takes them; the message box keeps its Escape, which declines. The
// toolkit's own windows answer every key as the toolkit makes them.
bool KeyRouter::handleKeyPress(QWidget *front, QKeyEvent *event)
{
    if (isToolkitWindow(front))
        return false;
    if (front == main.window)
        return handleMainWindowKey(event);
    if (moveTabFocus(front, event))
        return true;
    if (QPushButton *framed = framedButtonFor(front, event)) {
        framed->click();
        return true;
    }
    if (qobject_cast<QMsgBox *>(front))
        return false;
    const int key = event->key();
    if (main.delayDialog && front == main.delayDialog)
        return main.delayDialog->KeyNavigate(event) || isDialogKey(key);
    if (main.advancedDialog && front == main.advancedDialog)
        return main.advancedDialog->HandleKeyPress(event) || isDialogKey(key);
    return isDialogKey(key);
}

bool KeyRouter::handleMainWindowKey(QKeyEvent *event)
{
    if (moveTabFocus(main.window, event))
        return true;
    if (handleNavigationKey(event, main.focusList))
        return true;

    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const QList<PixmapSlider *> sliders = reachableFields(focusedFieldIn<PixmapSlider>(main.window));
        if (!sliders.isEmpty()) {
            key == Qt::Key_Up ? sliders.first()->stepUp() : sliders.first()->stepDown();
            return true;
        }
    }
    // Neither this window nor the mixer panel closes on Escape, and Return presses no default
    // button, also where the panel declines the key.
    if (main.mixerPanel->isVisible() && !dataLocked)
        return main.mixerPanel->HandleKeyPress(event) || isDialogKey(key);
    return isDialogKey(key);
}

// Tab and Backtab as the toolkit moves them, past everything the user does not see: under the
// lock cover and the mixer panel, and a mixer row greyed out for the chosen source. Only these
// moves show the focus frame.
bool KeyRouter::moveTabFocus(QWidget *window, QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const int key = event->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        return false;
    const bool forward = key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QScopedValueRollback<bool> byTab(movingByTab, true);
    if (QWidget *next = nextShownTabStop(window, forward)) {
        next->setFocus(reason);
    } else if (QWidget *only = window->focusWidget(); only && only->hasFocus()) {
        // The one stop of the window keeps the focus, and Tab shows where it is.
        frameOf(window, true)->followFocusIn(only, reason);
    }
    return true;
}

bool KeyRouter::handleNavigationKey(QKeyEvent *event, const QList<NumSpin *> &list)
{
    int at = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i]->hasFocus()) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    NumSpin *field = list[at];
    const int key = event->key();
    const bool navigation = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Left
                            || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!navigation)
        return false;
    // A field that a cover came over keeps no step and no commit of an unseen value.
    if (!isReachable(field))
        return true;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        field->commitEditedText();
        moveFocusAlong(list, at, FocusWalk::Move::Return);
        return true;
    case Qt::Key_Left:
        field->commitEditedText();
        moveFocusAlong(list, at, FocusWalk::Move::Left);
        return true;
    case Qt::Key_Right:
        field->commitEditedText();
        moveFocusAlong(list, at, FocusWalk::Move::Right);
        return true;
    case Qt::Key_Up:
        field->stepUpOnce();
        return true;
    default:
        field->stepDownOnce();
        return true;
    }
}

// Every move of the walk visits each entry once before it comes back, so passing over the
// entries out of reach ends at the latest on the field it started from.
void KeyRouter::moveFocusAlong(const QList<NumSpin *> &list, int from, FocusWalk::Move move)
{
    // The band block's rows hold in the parametric layout.
    const FocusWalk walk(int(list.size()), main.bandBlockStart, !main.geqMode);
    int to = walk.next(from, move);
    while (to != from && !isReachable(list[to]))
        to = walk.next(to, move);
    list[to]->setFocus(Qt::OtherFocusReason);
}

bool KeyRouter::wheelStepFocused(QWheelEvent *event)
{
    if (wheelStepFocusedSpin(reachableFields(focusedFieldIn<NumSpin>(main.window)), event))
        return true;
    if (wheelStepFocusedSlider(reachableFields(focusedFieldIn<PixmapSlider>(main.window)), event))
        return true;
    if (NewDelayDlg *delay = main.delayDialog) {
        if (wheelStepFocusedSpin(focusedFieldIn<NumSpin>(delay), event))
            return true;
        if (wheelStepFocusedSlider(focusedFieldIn<PixmapSlider>(delay), event))
            return true;
    }
    if (AdvDlg *advanced = main.advancedDialog)
        return wheelStepFocusedSpin(focusedFieldIn<NumSpin>(advanced), event);
    return false;
}

// As a QDialog the main window would hide on Escape (ending the program past its exit path) and
// press a default button on Return.
bool KeyRouter::mainWindowKey(QKeyEvent *event)
{
    if (!isDialogKey(event->key()))
        return false;
    event->accept();
    return true;
}
