#include "mainwindow/shell/focusframe.h"

#include "widgets/numspin.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QPainter>
#include <QPen>

namespace {

constexpr int margin = 2;
const QColor frameColour(QStringLiteral("#8fa6cc"));

} // namespace

FocusFrame::FocusFrame(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

// A field shows its focus by its selected text and colour; a click shows where the focus went.
bool FocusFrame::showsOwnFocus(const QWidget *widget)
{
    return qobject_cast<const NumSpin *>(widget) != nullptr;
}

void FocusFrame::followFocusIn(QWidget *widget, Qt::FocusReason reason)
{
    // The window coming back to the front, or a closed popup, hands the focus back where it was.
    const bool handedBack = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (widget == framed && handedBack)
        return;
    const bool byKey = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (!byKey || showsOwnFocus(widget)) {
        framed = nullptr;
        hide();
        return;
    }
    framed = widget;
    setGeometry(frameAround(widget));
    raise();
    show();
    update();
}

// The sides first, each as high as the widget, then the top and bottom across the sides drawn,
// so that a neighbour beside the widget opens that side only. A widget closed in on every side
// is framed on its own outer pixels instead.
QRect FocusFrame::frameAround(const QWidget *widget)
{
    const QRect area(widget->mapTo(parentWidget(), QPoint()), widget->size());
    openSides = {};
    const auto outside = [this, widget](const QRect &strip, Qt::Edge side) {
        if (!touchesAnotherControl(strip, widget))
            return margin;
        openSides |= side;
        return 0;
    };
    const int left = outside(QRect(area.left() - margin, area.top(), margin, area.height()), Qt::LeftEdge);
    const int right = outside(QRect(area.right() + 1, area.top(), margin, area.height()), Qt::RightEdge);
    const int width = area.width() + left + right;
    const int top = outside(QRect(area.left() - left, area.top() - margin, width, margin), Qt::TopEdge);
    const int bottom = outside(QRect(area.left() - left, area.bottom() + 1, width, margin), Qt::BottomEdge);
    if (openSides == (Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge))
        openSides = {};
    return area.adjusted(-left, -top, right, bottom);
}

// Another button, combo box or value field of the window shown on `strip`.
bool FocusFrame::touchesAnotherControl(const QRect &strip, const QWidget *widget) const
{
    const QList<QWidget *> children = parentWidget()->findChildren<QWidget *>();
    for (const QWidget *other : children) {
        if (other == widget || other == this || !other->isVisible() || other->isAncestorOf(widget)
            || widget->isAncestorOf(other))
            continue;
        if (!qobject_cast<const QAbstractButton *>(other) && !qobject_cast<const QComboBox *>(other)
            && !qobject_cast<const QAbstractSpinBox *>(other))
            continue;
        if (strip.intersects(QRect(other->mapTo(parentWidget(), QPoint()), other->size())))
            return true;
    }
    return false;
}

void FocusFrame::followFocusOut(QWidget *widget, Qt::FocusReason reason)
{
    if (widget != framed || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // A combo box's list, once open, takes the focus into itself a second time, without the popup
    // reason; the focus comes back to the box when the list closes.
    if (QApplication::activePopupWidget())
        return;
    framed = nullptr;
    hide();
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(frameColour, 1));
    painter.setBrush(Qt::NoBrush);
    const QRect ring = rect().adjusted(0, 0, -1, -1);
    if (!openSides) {
        painter.drawRect(ring);
        return;
    }
    if (!(openSides & Qt::TopEdge))
        painter.drawLine(ring.topLeft(), ring.topRight());
    if (!(openSides & Qt::BottomEdge))
        painter.drawLine(ring.bottomLeft(), ring.bottomRight());
    if (!(openSides & Qt::LeftEdge))
        painter.drawLine(ring.topLeft(), ring.bottomLeft());
    if (!(openSides & Qt::RightEdge))
        painter.drawLine(ring.topRight(), ring.bottomRight());
}
