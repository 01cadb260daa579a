#include "widgets/menulinefilter.h"

#include <QAction>
#include <QEvent>
#include <QMargins>
#include <QMenu>
#include <QWidgetAction>

namespace {

bool endsWithDrawnItem(const QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        const QAction *action = *it;
        if (!action->isVisible())
            continue;
        const auto *widgetAction = qobject_cast<const QWidgetAction *>(action);
        return !action->isSeparator() && !(widgetAction && widgetAction->defaultWidget());
    }
    return false;
}

} // namespace

MenuLineFilter::MenuLineFilter(QObject *parent) : QObject(parent)
{
}

void MenuLineFilter::fitBottomMargin(QMenu *menu)
{
    // Read back as set: a safe area (none on a menu) would otherwise hide a negative margin.
    menu->setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    QMargins margins = menu->contentsMargins();
    // A margin a window chose for its menu is left as it is.
    if (margins.bottom() != 0 && margins.bottom() != -1)
        return;
    margins.setBottom(endsWithDrawnItem(menu) ? -1 : 0);
    menu->setContentsMargins(margins);
}

bool MenuLineFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
        // The menu's action list already holds the change when these events arrive.
        if (auto *menu = qobject_cast<QMenu *>(watched))
            fitBottomMargin(menu);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
