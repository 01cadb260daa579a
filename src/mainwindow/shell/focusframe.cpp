#include "mainwindow/shell/focusframe.h"

#include "widgets/numspin.h"

#include <QApplication>
#include <QColor>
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
    const QRect area(widget->mapTo(parentWidget(), QPoint()), widget->size());
    setGeometry(area.adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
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
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
