/*
 * Draws a fixed-size dot with optional centred text over a translucent ripple, both centred in the
 * widget. setAnimating drives a 60 ms timer whose frames grow, fade and restart the ripple, while
 * setText only shows at the next repaint.
 */
#include "widgets/circlewidget.h"

#include "model/devicemodel.h"

#include <QPainter>
#include <QTimer>

Circlewidget::Circlewidget(QWidget *parent) : QWidget(parent), animationTimer(new QTimer(this)) {
    connect(animationTimer, &QTimer::timeout, this, &Circlewidget::nextAnimationFrame);
}

void Circlewidget::setAnimating(bool on) {
    if (on)
        animationTimer->start(60);
    else
        animationTimer->stop();
}

void Circlewidget::setText(const QString &newText) {
    text = newText;
}

void Circlewidget::setFillColor(const QColor &color) {
    fillColor = color;
    update();
}

void Circlewidget::nextAnimationFrame() {
    const int half = width() / 2;
    int reach;
    // With width 40 (half 20), frames entered at radius 5 to 12 keep opacity 7, those at 13 to 19
    // lower it by one each down to 0, and the frame at 20 restarts at radius 5 with opacity 7.
    if (rippleRadius < half) {
        reach = rippleRadius + 7;
        ++rippleRadius;
    } else {
        rippleRadius = 5;
        reach = 11;
    }
    // Full strength until the ripple comes within seven pixels of the edge, then fade out.
    if (half > reach)
        rippleOpacity = 7;
    else
        --rippleOpacity;
    update();
    // The graph parks a hidden marker at an empty geometry; nothing to animate there.
    if (geometry() == QRect())
        animationTimer->stop();
}

void Circlewidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2, height() / 2);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(fillColor, Qt::SolidPattern));
    // Opacity 7 paints the ripple at 0.7; the dot below is drawn fully opaque.
    painter.setOpacity(rippleOpacity * 0.1);
    painter.drawEllipse(QRect(-rippleRadius, -rippleRadius, 2 * rippleRadius, 2 * rippleRadius));

    const int corner = int(-8 * uiScaleFactor);
    const int side = int(16 * uiScaleFactor);
    const QRect dot(corner, corner, side, side);
    painter.setOpacity(1.0);
    painter.setPen(fillColor);
    painter.drawEllipse(dot);

    if (!text.isEmpty()) {
        painter.setPen(textColor);
        painter.drawText(dot, Qt::AlignCenter, text);
    }
}
