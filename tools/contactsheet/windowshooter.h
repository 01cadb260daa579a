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
    using Preparer = std::function<void(QWidget *)>;

    // The window the finder returns is prepared once it shows (an item under the pointer, a
    // focused field), grabbed `settleMs` later and handed to the closer (none leaves it open).
    // Returns false when it did not show after three tries.
    bool shoot(const QString &name, const Opener &open, const Finder &find,
               const Closer &close = rejectWindow, const Preparer &prepare = nullptr,
               int settleMs = 250);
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
    // Every open menu and list, sub-menus and the menus they belong to.
    static void closePopups(QWidget *);

    const QList<QPair<QString, QImage>> &shots() const { return taken; }
    void clear() { taken.clear(); }

private:
    QList<QPair<QString, QImage>> taken;
};
