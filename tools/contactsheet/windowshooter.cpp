/*
 * Takes pictures of the program's windows without blocking its own event loops. A repeating timer
 * polls the finder from whatever loop is running, and the opener is posted so that a modal exec
 * can start while the caller spins the loop. Pictures collect in taken in call order until clear
 * is called. shoot waits for the closed window to go before it returns, so shots follow one
 * another.
 */
#include "windowshooter.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

bool WindowShooter::shoot(const QString &name, const Opener &open, const Finder &find,
                          const Closer &close, const Preparer &prepare, int settleMs)
{
    // done, visibleFor and poll live on this frame and the lambda captures them by reference; poll
    // is stopped before shoot returns.
    bool done = false;
    QElapsedTimer visibleFor;
    QTimer poll;
    poll.setInterval(25);
    // The poll runs inside whatever event loop is current, the window's own exec included.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *window = find();
        // A window that hides again resets the clock, so settleMs counts from its latest showing
        // and prepare runs again when it shows next.
        if (!window || !window->isVisible()) {
            visibleFor.invalidate();
            return;
        }
        if (!visibleFor.isValid()) {
            visibleFor.start();
            if (prepare)
                prepare(window);
        }
        if (visibleFor.elapsed() < settleMs)
            return;
        poll.stop();
        taken.append({name, window->grab().toImage()});
        done = true;
        if (close)
            close(window);
    });
    poll.start();
    // Now and then a menu under Xvfb closes again at once; it is opened once more then.
    bool shown = false;
    // Up to three tries of 4000 ms each; the zero timer runs open from the event loop, so a modal
    // exec it starts runs nested inside waitFor while the poll keeps firing.
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        QTimer::singleShot(0, open);
        shown = waitFor([&] { return done; }, 4000);
    }
    poll.stop();
    if (!shown)
        std::fprintf(stderr, "contact sheet: %s did not show\n", qPrintable(name));
    // Let a closed window finish its exec and go before the next shot.
    settle(100);
    return shown;
}

void WindowShooter::grab(const QString &name, QWidget *window)
{
    settle(150);
    taken.append({name, window->grab().toImage()});
}

bool WindowShooter::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Deferred deletions are sent by hand, because processEvents called in a loop like this
        // leaves deleteLater objects waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void WindowShooter::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QWidget *WindowShooter::visibleTopLevel(const char *className)
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->inherits(className))
            return window;
    }
    return nullptr;
}

QWidget *WindowShooter::activePopup()
{
    return QApplication::activePopupWidget();
}

QWidget *WindowShooter::activeModal()
{
    return QApplication::activeModalWidget();
}

void WindowShooter::rejectWindow(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

void WindowShooter::closeWindow(QWidget *window)
{
    window->close();
}

void WindowShooter::closePopups(QWidget *)
{
    // activePopupWidget returns the topmost popup, so each round closes the latest sub-menu before
    // its parent; eight rounds bound the loop if a popup stays open.
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}
