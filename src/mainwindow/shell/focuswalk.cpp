#include "mainwindow/shell/focuswalk.h"

#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QWheelEvent>
#include <QWidget>

namespace {

template <typename Field>
Field *focusedEntry(const QList<Field *> &fields)
{
    for (Field *field : fields) {
        if (field->hasFocus())
            return field;
    }
    return nullptr;
}

// The widget that takes the focus for `widget`: the end of its focus-proxy chain.
QWidget *focusReceiver(QWidget *widget)
{
    while (widget->focusProxy())
        widget = widget->focusProxy();
    return widget;
}

// The toolkit's own test for a Tab stop, with the one rule added: the stop must be shown.
bool isShownTabStop(QWidget *candidate, QWidget *window, QWidget *from, bool forward)
{
    if (candidate->isWindow() || candidate->window() != window)
        return false;
    QWidget *receiver = focusReceiver(candidate);
    if ((receiver->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || receiver == from)
        return false;
    // A compound widget is entered through its proxy from one side only, or Tab would circle
    // between the widget and its part.
    if (receiver != candidate
        && (forward ? receiver->isAncestorOf(candidate) : candidate->isAncestorOf(receiver)))
        return false;
    return candidate->isVisibleTo(window) && candidate->isEnabled() && isShownInWindow(receiver);
}

} // namespace

bool isShownInWindow(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    QWidget *window = widget->window();
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    if (!window->rect().contains(centre))
        return false;
    const QWidget *top = window->childAt(centre);
    return top == widget || (top && widget->isAncestorOf(top));
}

QWidget *nextShownTabStop(QWidget *window, bool forward)
{
    QWidget *from = window->focusWidget() ? window->focusWidget() : window;
    for (QWidget *candidate = forward ? from->nextInFocusChain() : from->previousInFocusChain();
         candidate && candidate != from;
         candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        if (isShownTabStop(candidate, window, from, forward))
            return candidate;
    }
    return nullptr;
}

QWidget *openingFocus(QWidget *window)
{
    if (QWidget *given = window->focusWidget())
        return given;
    for (QWidget *candidate = window->nextInFocusChain(); candidate && candidate != window;
         candidate = candidate->nextInFocusChain()) {
        if (candidate->window() == window && !candidate->focusProxy()
            && (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && candidate->isVisibleTo(window) && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

bool showsItsOwnFocus(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

bool wheelStepFocusedSpin(const QList<NumSpin *> &spins, QWheelEvent *event)
{
    NumSpin *spin = focusedEntry(spins);
    const int turn = event->angleDelta().y();
    if (!spin || turn == 0)
        return false;
    turn > 0 ? spin->stepUpOnce() : spin->stepDownOnce();
    return true;
}

bool wheelStepFocusedSlider(const QList<PixmapSlider *> &sliders, QWheelEvent *event)
{
    PixmapSlider *slider = focusedEntry(sliders);
    const int turn = event->angleDelta().y();
    if (!slider || turn == 0)
        return false;
    turn > 0 ? slider->stepUp() : slider->stepDown();
    return true;
}

int FocusWalk::next(int from, Move move) const
{
    switch (move) {
    case Move::Return:
        return from == count - 1 ? 0 : from + 1;
    case Move::Left:
        return left(from);
    case Move::Right:
        return right(from);
    }
    return from;
}

int FocusWalk::left(int from) const
{
    if (from == 0)
        return count - 1;
    if (rowWalk && from > start && from < start + bandFields) {
        // From band 1's Q and gain back to band 31's frequency and Q: the row above.
        if (from == start + 1)
            return start + 90;
        if (from == start + 2)
            return start + 91;
        return from - 3;
    }
    return from - 1;
}

int FocusWalk::right(int from) const
{
    if (from == count - 1)
        return 0;
    if (rowWalk && from >= start && from < start + bandFields - 1) {
        // From band 31's frequency and Q on to band 1's Q and gain: the row below.
        if (from == start + 90)
            return start + 1;
        if (from == start + 91)
            return start + 2;
        return from + 3;
    }
    return from + 1;
}
