#pragma once

// The dialogs drawn without a title bar of their own are moved by a press in their top band, as a
// title bar would move them. The dialog keeps the drag's state; these two steps are the same for
// all of them.

class QMouseEvent;
class QPoint;
class QWidget;

// A left press at a rounded local y of at most `bandHeight` starts a drag: true when it did.
bool startTopBandDrag(QWidget *window, QMouseEvent *event, int bandHeight, bool &dragging,
                      QPoint &dragOffset);
// While dragging with a button held, the window follows the pointer.
void followTopBandDrag(QWidget *window, QMouseEvent *event, bool dragging, const QPoint &dragOffset);
