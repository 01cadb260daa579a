#pragma once

// A frame around the widget that Tab gave the keyboard focus to in a window of the editor. The theme
// draws no focus rectangle and the picture buttons, combo boxes and radio buttons show none of
// their own, so without it the focus would be nowhere to be seen; the value fields show theirs.
// The frame lies over the window and lets every click through. It stands a little outside the
// widget, but never on another control: where two stand edge to edge (the top bar's buttons, the
// curve selector's) the side between them stays open.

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
    QRect frameAround(const QWidget *widget);
    bool touchesAnotherControl(const QRect &strip, const QWidget *widget) const;

    QPointer<QWidget> framed;
    // The sides left undrawn, where another control stands within the margin.
    Qt::Edges openSides;
};
