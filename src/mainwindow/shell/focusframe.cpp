#include "mainwindow/shell/focusframe.h"

#include "mainwindow/shell/focuswalk.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QVector>

namespace {

constexpr int margin = 2;
const QColor frameColour(QStringLiteral("#8fa6cc"));

// A control the user acts on: a button, combo box, field or slider.
bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const PixmapSlider *>(widget);
}

// The controls of a window near a widget in it, other than the widget, its parts and the panels
// that hold it. The window is walked once for all four sides of a frame, and what the user
// cannot see is left out before anything costlier: a hidden widget with everything in it, another
// window, one away from the frame or with its centre outside the part of its panels shown; whether
// the user sees one is asked only where a side would touch it.
class Neighbours {
public:
    // `frame`: the frame, a child of the window; `reach`: where its sides may lie, in the
    // window's coordinates.
    Neighbours(const QWidget *frame, const QWidget *framed, const QRect &reach)
        : frame(frame), framed(framed), reach(reach)
    {
        const QWidget *window = frame->parentWidget();
        gather(window, QPoint(), window->rect());
    }

    // Another control on `strip` that the user sees, as the keys judge it: one cut off outside
    // the part of a panel the window shows, or under the mixer panel, is not there for the eye,
    // whatever the toolkit calls visible.
    bool touch(const QRect &strip)
    {
        for (Near &other : near) {
            if (!strip.intersects(other.area))
                continue;
            if (other.seen < 0)
                other.seen = isShownInWindow(other.widget) ? 1 : 0;
            if (other.seen)
                return true;
        }
        return false;
    }

private:
    struct Near {
        const QWidget *widget;
        QRect area;
        int seen; // -1 until asked
    };

    // `origin`: where `parent` stands in the window; `shownPart`: what its panels leave in sight.
    void gather(const QWidget *parent, const QPoint &origin, const QRect &shownPart)
    {
        for (const QObject *child : parent->children()) {
            if (!child->isWidgetType())
                continue;
            const auto *other = static_cast<const QWidget *>(child);
            if (other == framed || other == frame || !other->isVisible() || other->isWindow())
                continue;
            const QRect area(origin + other->geometry().topLeft(), other->size());
            if (area.intersects(reach) && shownPart.contains(area.center()) && isControl(other)
                && !other->isAncestorOf(framed))
                near.append({ other, area, -1 });
            if (!other->children().isEmpty())
                gather(other, area.topLeft(), shownPart & area);
        }
    }

    const QWidget *frame;
    const QWidget *framed;
    QRect reach;
    QVector<Near> near;
};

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

// Each side stands a little outside the widget, or, where the user sees another control there
// or the window ends, on the widget's own outer pixels: the outline stays closed whatever stands
// around it, a row of buttons edge to edge or a grid of toggles. The sides come first, each as
// high as the widget, then the top and bottom across them, so that a neighbour beside the widget
// moves that side only.
QRect FocusFrame::frameAround(const QWidget *widget) const
{
    const QRect area(widget->mapTo(parentWidget(), QPoint()), widget->size());
    Neighbours neighbours(this, widget, area.adjusted(-margin, -margin, margin, margin));
    const auto outside = [this, &neighbours](const QRect &strip) {
        const bool free = parentWidget()->rect().contains(strip) && !neighbours.touch(strip);
        return free ? margin : 0;
    };
    const int left = outside(QRect(area.left() - margin, area.top(), margin, area.height()));
    const int right = outside(QRect(area.right() + 1, area.top(), margin, area.height()));
    const int width = area.width() + left + right;
    const int top = outside(QRect(area.left() - left, area.top() - margin, width, margin));
    const int bottom = outside(QRect(area.left() - left, area.bottom() + 1, width, margin));
    return area.adjusted(-left, -top, right, bottom);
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
