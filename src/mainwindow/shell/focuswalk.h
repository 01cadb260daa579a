#pragma once

// Where the arrow keys and Return move the keyboard focus in the main window's list of value
// fields. In a parametric EQ the band block (31 columns of frequency, Q and gain) is walked as
// three rows, one field kind a row, so that Left and Right move to the same field of the
// neighbouring band; everywhere else, and in a graphic EQ, a move goes to the neighbouring entry.
// Both ends wrap.

#include <QApplication>
#include <QList>
#include <QWidget>

class NumSpin;
class PixmapSlider;
class QWheelEvent;
class QWidget;

// Whether the user sees `widget` in its window: it is visible and its centre is not hidden by a
// cover, a panel shown over it or the edge of a parent that shows only part of its form.
bool isShownInWindow(const QWidget *widget);

// The widget that Tab (forward) or Backtab gives the focus to in `window`, as the toolkit picks it
// but passing over every widget that is not shown; null when there is none.
QWidget *nextShownTabStop(QWidget *window, bool forward);

// The widget that holds the focus of `window` as it opens: the one given it before, else the one
// the toolkit gives it when the window becomes active (the first Tab stop); null when none.
QWidget *openingFocus(QWidget *window);

// A text or value field: the caret, the selection or the field's colour shows that it has the
// focus, and the keys it takes type into it. (A combo box's line edit hands its focus to the box.)
bool showsItsOwnFocus(const QWidget *widget);

// The field of a kind that has the keyboard focus among the descendants of `within`, as a list of
// none or one: the toolkit's focus widget or the field it is the focus proxy of (a value field's
// line edit). Looking there costs nothing; finding every field of the window first would walk
// all its objects at every wheel notch.
template <typename Field>
QList<Field *> focusedFieldIn(const QObject *within)
{
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        auto *field = qobject_cast<Field *>(widget);
        if (!field)
            continue;
        if (!field->hasFocus())
            break;
        for (const QObject *up = field->parent(); up; up = up->parent()) {
            if (up == within)
                return { field };
        }
        break;
    }
    return {};
}

// One wheel event steps the focused entry once, up when the wheel turns away from the user;
// false when no entry has the focus or the event has no vertical turn.
bool wheelStepFocusedSpin(const QList<NumSpin *> &spins, QWheelEvent *event);
bool wheelStepFocusedSlider(const QList<PixmapSlider *> &sliders, QWheelEvent *event);

class FocusWalk {
public:
    enum class Move { Return, Left, Right };

    // count: entries in the list; bandBlockStart: the first band field; rowWalk: the band block
    // holds three fields a band (parametric EQ).
    FocusWalk(int count, int bandBlockStart, bool rowWalk)
        : count(count), start(bandBlockStart), rowWalk(rowWalk)
    {
    }

    // The entry that takes the focus from entry `from`.
    int next(int from, Move move) const;

    static constexpr int bandFields = 93;

private:
    int left(int from) const;
    int right(int from) const;

    int count;
    int start;
    bool rowWalk;
};
