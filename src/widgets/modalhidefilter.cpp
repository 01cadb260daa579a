/*
 * Filters every application event without consuming any. WindowUnblocked takes the modality off
 * modal windows that Qt counts as hidden but the window system still exposes, keeping the old
 * value, and each such window's Hide gives it back.
 */
#include "widgets/modalhidefilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

ModalHideFilter::ModalHideFilter(QObject *parent)
    : QObject(parent)
{
}

void ModalHideFilter::install()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Only a direct child of the application counts as an installed filter.
    if (app && !app->findChild<ModalHideFilter *>(QString(), Qt::FindDirectChildrenOnly))
        app->installEventFilter(new ModalHideFilter(app));
}

bool ModalHideFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowUnblocked:
        releaseHidingWindows();
        break;
    case QEvent::Hide:
        if (!held.isEmpty())
            restore(watched);
        break;
    default:
        break;
    }
    return false;
}

// A window in the middle of its hide is hidden for Qt and still shown by the window system; a
// window hidden earlier has lost its exposure since.
void ModalHideFilter::releaseHidingWindows()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (!window->isModal() || window->isVisible() || !window->isExposed())
            continue;
        // Each window Qt unblocked gets its own WindowUnblocked, so without this check a later
        // pass would store NonModal as the modality to restore.
        const bool known = std::any_of(held.cbegin(), held.cend(),
                                       [window](const Held &h) { return h.window == window; });
        if (known)
            continue;
        held.append({ window, window->modality() });
        window->setModality(Qt::NonModal);
    }
}

void ModalHideFilter::restore(QObject *window)
{
    // Walks backwards so removeAt skips no entry; entries whose window was destroyed are dropped
    // on the way.
    for (int i = held.size() - 1; i >= 0; --i) {
        if (!held[i].window) {
            held.removeAt(i);
        } else if (held[i].window == window) {
            held[i].window->setModality(held[i].modality);
            held.removeAt(i);
        }
    }
}
