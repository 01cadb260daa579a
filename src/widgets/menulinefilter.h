#pragma once

// The theme draws a line under every menu item and wants none under the last one, above the
// menu's own bottom border. Style sheets match no "last item" in a menu, so this filter lets every
// menu end one pixel higher whenever its last item is a drawn one: that item's line then falls on
// the bottom border, which has the same colour. Menus whose last entry is a widget of its own
// (the link button's rows) keep their full height, so the border stays below that widget.

#include <QObject>

class QMenu;

class MenuLineFilter : public QObject {
    Q_OBJECT

public:
    explicit MenuLineFilter(QObject *parent = nullptr);

    // Sets the bottom margin of one menu from its actions as they are now.
    static void fitBottomMargin(QMenu *menu);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
