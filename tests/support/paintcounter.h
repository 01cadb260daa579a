#pragma once

// Counts the paint events that reach the widgets it is installed on as an event filter.

#include <QEvent>
#include <QObject>

class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
