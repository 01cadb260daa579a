#include "mainwindow/shell/focuswalk.h"

#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"

#include <QWheelEvent>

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

} // namespace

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
