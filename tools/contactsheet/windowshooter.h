#pragma once

// Takes pictures of the program's windows while the program runs its own event loops: a window is
// opened from the event loop (so that a modal one may run its exec), grabbed once it has been
// visible for a moment, and closed again, after which the caller goes on.

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

class WindowShooter {
public:
    using Opener = std::function<void()>;
    using Finder = std::function<QWidget *()>;
    using Closer = std::function<void(QWidget *)>;

    // The window the finder returns is grabbed `settleMs` after it showed, then handed to the
    // closer (none leaves it open). Returns false when it did not show within ten seconds.
    bool shoot(const QString &name, const Opener &open, const Finder &find,
               const Closer &close = rejectWindow, int settleMs = 250);
    // Grabs a window that is already shown.
    void grab(const QString &name, QWidget *window);

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);
    static void settle(int ms);

    // Finders and closers most shots need.
    static QWidget *visibleTopLevel(const char *className);
    static QWidget *activePopup();
    static QWidget *activeModal();
    static void rejectWindow(QWidget *window);
    static void closeWindow(QWidget *window);

    const QList<QPair<QString, QImage>> &shots() const { return taken; }
    void clear() { taken.clear(); }

private:
    QList<QPair<QString, QImage>> taken;
};
