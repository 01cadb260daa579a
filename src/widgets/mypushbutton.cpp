/*
 * Picture button whose look comes from up to six pictures and four text colours, chosen by hover,
 * selection and enabled state. setStatePixmaps fixes the button to the normal picture's size and
 * scales the rest to it. paintEvent lets the style draw the flat base without text, then adds the
 * state's picture and label.
 */
#include "widgets/mypushbutton.h"

#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>

myPushButton::myPushButton(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton{background:transparent;}"));
    // Every window draws from its own loaded pictures; decoded copies in the toolkit's cache
    // would only hold memory.
    QPixmapCache::setCacheLimit(1);
}

void myPushButton::setStatePixmaps(const QString &normal, const QString &hover,
                                   const QString &selected, const QString &selectedHover,
                                   const QString &disabled, const QString &disabledSelected)
{
    // Loaded first because loadMatching scales every other picture to this one's size.
    normalPixmap = scaledPixmap(normal);
    hoverPixmap = loadMatching(hover);
    selectedPixmap = loadMatching(selected);
    disabledPixmap = loadMatching(disabled);
    disabledSelectedPixmap = loadMatching(disabledSelected);
    // An empty selected-hover path reuses the selected picture; a missing disabled-selected
    // picture falls back to the disabled one.
    selectedHoverPixmap = selectedHover.isEmpty() ? selectedPixmap : loadMatching(selectedHover);
    if (disabledSelectedPixmap.isNull() && !disabledPixmap.isNull())
        disabledSelectedPixmap = disabledPixmap;
    setFixedSize(normalPixmap.size());
    update();
}

QPixmap myPushButton::loadMatching(const QString &path) const
{
    if (path.isEmpty())
        return QPixmap();
    const QPixmap pixmap(path);
    if (pixmap.isNull())
        return pixmap;
    // KeepAspectRatio fits the picture inside the normal size, so a picture of another shape comes
    // out smaller in one direction.
    return pixmap.scaled(normalPixmap.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void myPushButton::setTextColors(const QColor &normal, const QColor &hover, const QColor &selected,
                                 const QColor &selectedHover)
{
    normalColor = normal;
    hoverColor = hover;
    selectedColor = selected;
    selectedHoverColor = selectedHover.isValid() ? selectedHover : hover;
    update();
}

void myPushButton::setButtonTexts(const QString &text, const QString &selectedText)
{
    buttonText = text;
    this->selectedText = selectedText.isEmpty() ? text : selectedText;
    update();
}

void myPushButton::setTextTopOffset(int n)
{
    textTopOffset = n;
    update();
}

void myPushButton::setSelectState(bool selected, bool notify)
{
    if (this->selected != selected) {
        this->selected = selected;
        update();
    }
    // notify emits mouseEntered whether or not the state changed.
    if (notify)
        emit mouseEntered();
}

bool myPushButton::selectState() const
{
    return selected;
}

void myPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click handler may close the window that owns the button.
    QPointer<myPushButton> alive(this);
    // The base handler emits clicked(), whose slot may delete this button; the guard keeps the
    // dead object from being used afterwards.
    QPushButton::mouseReleaseEvent(event);
    if (alive && event->button() == Qt::RightButton)
        emit rightButtonClicked(mapToGlobal(event->localPos().toPoint()));
}

void myPushButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The plain widget handling takes the second click as a press, so a double click still clicks.
    QPointer<myPushButton> alive(this);
    QPushButton::mouseDoubleClickEvent(event);
    if (alive && event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void myPushButton::enterEvent(QEvent *event)
{
    if (isEnabled()) {
        hovered = true;
        update();
    }
    QPushButton::enterEvent(event);
    // Emitted even for a disabled button, which stays unhovered.
    emit mouseEntered();
}

void myPushButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QPushButton::leaveEvent(event);
    emit mouseLeaved();
}

void myPushButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A button disabled under the mouse gets no leave; it must not come back hovered.
    if (event->type() == QEvent::EnabledChange) {
        hovered = isEnabled() && underMouse();
        update();
    }
}

void myPushButton::paintBase()
{
    // The toolkit's own drawing without its text: the text is drawn below, in the state's colour.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
}

void myPushButton::paintEvent(QPaintEvent *)
{
    paintBase();

    QPainter painter(this);
    // The text area runs from twice the offset to the bottom, so centred text moves down by the
    // offset: with height 40 and offset 3 it spans 6 to 40, centred at 23 instead of 20.
    textRect = QRect(QPoint(0, 2 * textTopOffset), QPoint(width(), height()));
    // With neither a normal nor a disabled picture, the button only fills its text area and draws
    // no label.
    if (normalPixmap.isNull() && disabledPixmap.isNull()) {
        painter.fillRect(textRect, palette().window());
        return;
    }

    const QSize size = normalPixmap.isNull() ? disabledPixmap.size() : normalPixmap.size();
    // Centres the picture: a 100 by 40 button with an 80 by 30 picture draws it at (10, 5).
    pixmapPos = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    // The disabled picture goes down first; the branches below then add the label, in
    // disabledColor when the button is not selected.
    if (!isEnabled() && !disabledPixmap.isNull())
        painter.drawPixmap(pixmapPos, selected ? disabledSelectedPixmap : disabledPixmap);

    QFont font;
    font.setPixelSize(int(fontPixelSize * uiScaleFactor));
    painter.setFont(font);

    // Without texts of its own the button draws the toolkit's text, read at every paint so that a
    // retranslated form text shows.
    const bool ownTexts = !buttonText.isEmpty();
    const QString label = ownTexts ? buttonText : text();
    const QString selectedLabel = ownTexts ? selectedText : text();

    // Hover and selection pick picture, colour and text. The plain state draws its picture only
    // while enabled, so a disabled button keeps its disabled picture.
    if (!hovered && !selected) {
        if (isEnabled())
            painter.drawPixmap(pixmapPos, normalPixmap);
        drawLabel(painter, isEnabled() ? normalColor : disabledColor, label);
    } else if (hovered && !selected) {
        painter.drawPixmap(pixmapPos, hoverPixmap);
        drawLabel(painter, hoverColor, label);
    } else if (!hovered) {
        painter.drawPixmap(pixmapPos, selectedPixmap);
        drawLabel(painter, selectedColor, selectedLabel);
    } else {
        painter.drawPixmap(pixmapPos, selectedHoverPixmap);
        drawLabel(painter, selectedHoverColor, selectedLabel);
    }
}

void myPushButton::drawLabel(QPainter &painter, const QColor &color, const QString &label) const
{
    if (label.isEmpty())
        return;
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignCenter, label);
}
