/*
 * Draws a slider from pictures: a groove, a fill picture shown from the track's start up to the
 * handle centre, and a handle picture that takes its active form after a press until the slider
 * loses focus. Values map to handle-centre positions along the usable track through
 * positionOfValue and valueAtPosition. A vertical slider mirrors the value so that the maximum
 * sits at the top. A press off the handle moves the value one step toward the press, while
 * dragging the handle sets the value from the pointer. The groove picture fixes the widget's size,
 * the track and the orientation.
 */
#include "widgets/pixmapslider.h"

#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>
#include <cstdlib>

PixmapSlider::PixmapSlider(QWidget *parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // The pictures are few and loaded once per widget; the toolkit's cache would only hold
    // decoded copies of them.
    QPixmapCache::setCacheLimit(1);
}

void PixmapSlider::setGroovePixmaps(const QString &groove, const QString &fill) {
    groovePixmap = scaledPixmap(groove);
    fillPixmap = QPixmap();
    const QPixmap loadedFill(fill);
    if (!loadedFill.isNull() && !groovePixmap.isNull()) {
        // The fill is scaled into the groove's size, keeping its aspect, so that it lines up with
        // the groove from the top-left. With no fill picture or no groove picture, the fill stays
        // empty and is never drawn.
        fillPixmap = loadedFill.scaled(groovePixmap.size(), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    }
    trackRect = QRect(0, 0, groovePixmap.width(), groovePixmap.height());
    setFixedSize(groovePixmap.size());
    // A square groove counts as vertical.
    vertical = groovePixmap.width() <= groovePixmap.height();
    update();
}

void PixmapSlider::setHandlePixmaps(const QString &handle, const QString &activeHandle) {
    handlePixmap = scaledPixmap(handle);
    activeHandlePixmap = QPixmap();
    const QPixmap loadedActive(activeHandle);
    if (!loadedActive.isNull() && !handlePixmap.isNull()) {
        activeHandlePixmap = loadedActive.scaled(handlePixmap.size(), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
    }
    handleHeight = handlePixmap.height();
    handleWidth = handlePixmap.width();
    update();
}

void PixmapSlider::setMargins(int left, int top, int right, int bottom) {
    // Margins are given in unscaled pixels and multiplied by the UI scale factor.
    marginLeft = float(left) * uiScaleFactor;
    marginTop = float(top) * uiScaleFactor;
    marginRight = float(right) * uiScaleFactor;
    marginBottom = float(bottom) * uiScaleFactor;
    update();
}

void PixmapSlider::setRange(int min, int max) {
    minimum = min;
    maximum = max;
}

void PixmapSlider::setSliderValue(int v, bool notify) {
    // Clamps into the range. Only a call with notify emits valueChanged, but a repaint follows
    // either way.
    v = qMin(v, maximum);
    v = qMax(v, minimum);
    value = v;
    if (notify)
        emit valueChanged(value);
    update();
}

void PixmapSlider::stepUp() {
    setSliderValue(qMin(value + step, maximum), true);
}

void PixmapSlider::stepDown() {
    setSliderValue(qMax(value - step, minimum), true);
}

void PixmapSlider::setFocusTarget(QWidget *target, bool enable) {
    focusTarget = target;
    focusTargetEnabled = enable;
}

int PixmapSlider::halfHandle() const {
    return (vertical ? handleHeight : handleWidth) / 2;
}

// This is the distance the handle centre can travel: the track less both margins and one handle
// length. For example, a 220-pixel wide track with no margins and a 20-pixel handle gives 200.
double PixmapSlider::usableLength() const {
    if (vertical)
        return double(trackRect.height()) - marginTop - marginBottom - handleHeight;
    return double(trackRect.width()) - marginLeft - marginRight - handleWidth;
}

// An empty range or a track shorter than the handle has no scale: every value sits at the
// start of the track and every position reads as the minimum.
int PixmapSlider::positionOfValue(int v) const {
    const int range = maximum - minimum;
    const double length = usableLength();
    // With range 0..100, a length of 200, no margins and a 20-pixel handle, value 50 lies 100
    // pixels along, and its centre is at 100 + 10 = 110.
    const double along = (range > 0 && length > 0) ? length * (v - minimum) / range : 0.0;
    const int h2 = halfHandle();
    if (vertical)
        return int(std::trunc(marginTop + h2 + std::round(along)));
    return int(std::round(marginLeft + along + h2));
}

// This is the inverse of positionOfValue. Position 110 in that example gives round((110 - 10) /
// 200 * 100) = 50. The result is not clamped; the mouse handlers pass positions already limited to
// the track.
int PixmapSlider::valueAtPosition(int p) const {
    const int range = maximum - minimum;
    const double length = usableLength();
    if (range <= 0 || length <= 0)
        return minimum;
    const int h2 = halfHandle();
    if (vertical)
        return int(std::trunc(minimum + std::round(p - marginTop - h2) / length * range));
    return int(std::round(minimum + (p - marginLeft - h2) / length * range));
}

int PixmapSlider::handleCentre() const {
    // Positions grow downward, so a vertical handle is placed for the mirrored value max + min -
    // value. With range 0..100, value 80 is drawn where 20 would be, near the top.
    return vertical ? positionOfValue(maximum + minimum - value) : positionOfValue(value);
}

int PixmapSlider::limitedTrackPosition(int p) const {
    const int h2 = halfHandle();
    // The limits are the handle-centre positions at the track's two ends.
    const double low = (vertical ? marginTop : marginLeft) + h2;
    const double high = vertical ? trackRect.height() - marginBottom - h2
                                 : trackRect.width() - marginRight - h2;
    if (p < low)
        return int(std::trunc(low));
    if (p > high)
        return int(std::trunc(high));
    return p;
}

void PixmapSlider::updateRects() {
    const int c = handleCentre();
    const int h2 = halfHandle();
    if (vertical) {
        // The fill covers the span from the track's start to the handle centre: the top part of a
        // vertical slider, or the left part of a horizontal one.
        fillRect = QRect(0, 0, trackRect.width(), c);
        handleRect = QRect(int(marginLeft), c - h2, handleWidth, handleHeight);
    } else {
        fillRect = QRect(0, 0, c, trackRect.height());
        handleRect = QRect(c - h2, int(marginTop), handleWidth, handleHeight);
    }
}

void PixmapSlider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed = true;
    // The value may have changed since the last paint; test against where the handle is now.
    updateRects();
    const QPoint p = event->pos();
    grabbed = handleRect.contains(p);

    const int c = handleCentre();
    const int along = vertical ? p.y() : p.x();
    const int d = along - c;
    // A press within half a handle of the centre keeps that distance as the grab offset, so that
    // dragging does not make the handle jump to the pointer.
    grabOffset = std::abs(d) <= halfHandle() ? d : 0;

    const int q = limitedTrackPosition(along - grabOffset);
    if (q != c) {
        const int at = valueAtPosition(q);
        // A press off the handle moves the value one step toward the press, not to it. On a
        // vertical slider, a smaller unmirrored value lies above the handle and means up.
        const bool up = vertical ? at < maximum + minimum - value : at >= value;
        setSliderValue(up ? value + step : value - step, true);
    }
    active = true;

    // With a focus target enabled, the focus goes to that widget instead of the slider.
    if (focusTargetEnabled && focusTarget) {
        if (!focusTarget->hasFocus())
            focusTarget->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::MouseFocusReason);
    }
    emit sliderClicked();
    QWidget::mousePressEvent(event);
}

void PixmapSlider::mouseMoveEvent(QMouseEvent *event) {
    if (grabbed) {
        const int along = vertical ? event->pos().y() : event->pos().x();
        const int q = limitedTrackPosition(along - grabOffset);
        // The value changes only when the limited position differs from the current handle centre.
        // Vertical positions are mirrored back into a value.
        if (q != handleCentre()) {
            const int at = valueAtPosition(q);
            setSliderValue(vertical ? maximum + minimum - at : at, true);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void PixmapSlider::mouseReleaseEvent(QMouseEvent *event) {
    pressed = false;
    grabbed = false;
    QWidget::mouseReleaseEvent(event);
}

void PixmapSlider::focusOutEvent(QFocusEvent *) {
    // Losing focus returns the handle to its normal picture.
    active = false;
    update();
}

void PixmapSlider::paintEvent(QPaintEvent *) {
    updateRects();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!groovePixmap.isNull())
        painter.drawPixmap(trackRect.topLeft(), groovePixmap);
    if (!fillPixmap.isNull() && !fillRect.isEmpty())
        painter.drawPixmap(fillRect.topLeft(), fillPixmap, fillRect);
    const QPixmap &handle = active ? activeHandlePixmap : handlePixmap;
    if (!handle.isNull())
        painter.drawPixmap(handleRect, handle);
}
