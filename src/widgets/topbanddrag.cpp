/*
 * Implements the two steps of a drag. A left press stores the pointer's offset from the window's
 * position, and each later move places the window at the pointer minus that offset.
 */
#include "widgets/topbanddrag.h"

#include <QMouseEvent>
#include <QWidget>

bool startTopBandDrag(QWidget *window, QMouseEvent *event, int bandHeight, bool &dragging,
                      QPoint &dragOffset)
{
    // With a band of 24, a press at y 24.4 rounds to 24 and starts a drag, while a press at y 24.6
    // rounds to 25 and does not.
    if (event->button() != Qt::LeftButton || qRound(event->localPos().y()) > bandHeight)
        return false;
    dragging = true;
    dragOffset = event->screenPos().toPoint() - window->pos();
    event->accept();
    return true;
}

void followTopBandDrag(QWidget *window, QMouseEvent *event, bool dragging, const QPoint &dragOffset)
{
    if (!dragging || event->buttons() == Qt::NoButton)
        return;
    window->move(event->screenPos().toPoint() - dragOffset);
    event->accept();
}
