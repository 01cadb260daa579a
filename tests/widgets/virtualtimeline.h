#pragma once

#include <QMetaObject>
#include <QTimer>
#include <QVector>

#include <initializer_list>
#include <limits>

// Runs a widget's timers in virtual time: advance() fires their timeouts in due order without
// waiting. Call sync() after every real event that may start or stop one of the timers.
class VirtualTimeline {
public:
    VirtualTimeline(std::initializer_list<QTimer *> timers) {
        for (QTimer *timer : timers)
            entries.append({timer, false, 0});
        sync();
    }

    qint64 now() const { return clock; }

    void sync() {
        for (Entry &entry : entries) {
            if (!entry.timer->isActive()) {
                entry.tracked = false;
            } else if (!entry.tracked) {
                entry.tracked = true;
                entry.due = clock + entry.timer->interval();
            }
        }
    }

    // For a timer started again while it was running.
    void restarted(QTimer *timer) {
        for (Entry &entry : entries) {
            if (entry.timer == timer && timer->isActive()) {
                entry.tracked = true;
                entry.due = clock + timer->interval();
            }
        }
    }

    void advance(qint64 ms) {
        const qint64 end = clock + ms;
        for (;;) {
            sync();
            Entry *next = nullptr;
            for (Entry &entry : entries) {
                if (entry.tracked && entry.due <= end && (!next || entry.due < next->due))
                    next = &entry;
            }
            if (!next)
                break;
            clock = next->due;
            QTimer *timer = next->timer;
            if (timer->isSingleShot()) {
                timer->stop();
                next->tracked = false;
            } else {
                next->due += qMax(timer->interval(), 1);
            }
            QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        }
        clock = end;
    }

private:
    struct Entry {
        QTimer *timer;
        bool tracked;
        qint64 due;
    };
    QVector<Entry> entries;
    qint64 clock = 0;
};
