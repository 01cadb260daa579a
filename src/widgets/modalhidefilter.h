#pragma once

// Qt 5.15's X11 layer, when it hides a modal window, walks the window stack under the pointer
// from the root down (with unchecked coordinate translations) to send the window found there an
// enter event. Under a reparenting window manager the walk races the manager, which destroys the
// hidden window's frame as soon as the window is unmapped: when the walk reaches that frame it is
// gone, and Qt reports "XCB error: 3 (BadWindow) ... TranslateCoords". Every modal window that is
// closed under the pointer can do it: a box closed by its button or by itself, the loading
// overlay at the end of a transfer.
//
// This filter, installed on the application, takes the modality off a modal window for the
// window system's part of its hide only. Qt ends the window's modal blocking first and tells the
// windows it blocked that they are unblocked; at that moment the window is hidden for Qt but not
// yet for the window system, and it is made non-modal, so the window system hides a plain window.
// The window's own hide event gives the modality back. The window that comes under the pointer
// still gets the window system's own enter event.

#include <QObject>
#include <QPointer>
#include <QVector>

class QWindow;

class ModalHideFilter : public QObject {
    Q_OBJECT

public:
    explicit ModalHideFilter(QObject *parent = nullptr);

    // Installs one filter on the application; further calls change nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held {
        QPointer<QWindow> window;
        Qt::WindowModality modality;
    };

    void releaseHidingWindows();
    void restore(QObject *window);

    QVector<Held> held;
};
