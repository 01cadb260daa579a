#pragma once

// The main window's loading overlay as a test finds it, and a timer that runs its fades to their
// end at once, also from inside the overlay's modal loop, so that no transfer waits for them.

#include "dialogs/loaddisplaydlg.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QTimer>

inline LoadDisplayDlg *loadingOverlay()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

inline void finishOverlayFades()
{
    if (LoadDisplayDlg *shown = loadingOverlay()) {
        const auto fades = shown->findChildren<QPropertyAnimation *>();
        for (QPropertyAnimation *fade : fades)
            fade->setCurrentTime(fade->duration());
    }
}

class OverlayFadeFinisher {
public:
    OverlayFadeFinisher()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [] { finishOverlayFades(); });
    }

    void start() { timer.start(); }
    void stop() { timer.stop(); }

private:
    QTimer timer;
};
