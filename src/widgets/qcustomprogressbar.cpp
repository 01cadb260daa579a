/*
 * Draws a round progress pie. setPersent stores the value and repaints; a value equal to the
 * maximum also starts a 50 ms single-shot timer, and its timeout runs ResetPersent, which sets the
 * value back to 0. paintEvent derives the sweep from value and maximum, then draws the back
 * picture and a front-picture pie in the largest top-left square.
 */
#include "widgets/qcustomprogressbar.h"

#include "model/devicemodel.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>

QCustomProgressbar::QCustomProgressbar(QWidget *parent)
    : QWidget(parent), resetTimer(new QTimer(this)) {
    resetTimer->setSingleShot(true);
    resetTimer->setInterval(50);
    connect(resetTimer, &QTimer::timeout, this, &QCustomProgressbar::ResetPersent);
}

// The full circle stays up briefly before the pie empties for the next transfer.
void QCustomProgressbar::setPersent(int v) {
    value = v;
    // Only an exact match starts the timer, so a value past the maximum stays on show.
    if (v == maximum)
        resetTimer->start();
    update();
}

void QCustomProgressbar::setMaxRange(int m) {
    maximum = m;
}

void QCustomProgressbar::ResetPersent() {
    value = 0;
    update();
}

void QCustomProgressbar::paintEvent(QPaintEvent *) {
    // A maximum of 0 has no share to show: an empty pie rather than a division by zero.
    angle = maximum != 0 ? value * 360 / maximum : 0;
    const int side = qMin(width(), height());
    const QRect square(0, 0, side, side);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The pictures are loaded from the theme on every paint, and a missing picture is simply not
    // drawn.
    const QPixmap back(themeRootPath + QStringLiteral("Processbar/progress_back.png"));
    if (!back.isNull())
        painter.drawPixmap(square, back, square);

    const QPixmap front(themeRootPath + QStringLiteral("Processbar/progress_front.png"));
    if (!front.isNull()) {
        painter.setBrush(QBrush(front));
        // Qt counts angles in sixteenths of a degree. With an angle of 90 the pie spans 0° to 90°,
        // three o'clock to twelve o'clock, so it grows clockwise from the top.
        painter.drawPie(square, (90 - angle) * 16, angle * 16);
    }

    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(QColor(QStringLiteral("#DDDDDD")));
    painter.drawText(QRect(20, 20, side - 40, side - 40), Qt::AlignCenter, tr("数据处理中"));
}
