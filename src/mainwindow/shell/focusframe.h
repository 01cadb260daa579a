#pragma once

// A frame around the widget that Tab gave the keyboard focus to in a window of the editor. The theme
// draws no focus rectangle and the picture buttons, combo boxes and radio buttons show none of
// their own, so without it the focus would be nowhere to be seen; the value fields show theirs.
// The frame lies over the window and lets every click through. It is always a closed outline:
// a little outside the widget, or, on a side where the user sees another control close by (the
// top bar's buttons edge to edge, the curve selector's grid of toggles), on the widget's own
// edge, so that it never lies on the neighbour.

#include <QPointer>
#include <QWidget>

class FocusFrame : public QWidget {
    Q_OBJECT

public:
    explicit FocusFrame(QWidget *window);

    // `widget` of the frame's window took the focus for `reason`.
    void followFocusIn(QWidget *widget, Qt::FocusReason reason);
    void followFocusOut(QWidget *widget, Qt::FocusReason reason);
    // What the frame is on, or null while it shows nothing.
    QWidget *framedWidget() const { return framed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static bool showsOwnFocus(const QWidget *widget);
    QRect frameAround(const QWidget *widget) const;

    QPointer<QWidget> framed;
};
