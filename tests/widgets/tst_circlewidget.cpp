/*
 * Checks the ripple marker's animation and painting. Frames come from its frame timer under a
 * virtual timeline, or from nextAnimationFrame called by hand. The tests then read the radius and
 * opacity it reports, or the pixels it renders. The timer's 60 ms interval is checked in
 * animationStartsAndStops, and the frame tests build on it.
 */
#include "widgets/circlewidget.h"

#include "kitpictures.h"
#include "virtualtimeline.h"

#include <QtTest>

class TestCirclewidget : public QObject {
    Q_OBJECT

private slots:
    void rippleFrames();
    void rippleIsDrawnAtItsRadius();
    void animationStartsAndStops();
    void hiddenMarkerStopsItself();
    void dotAndNumber();
};

// 40 pixels wide: the ripple grows from 6 to 20, fading over its last seven pixels, then starts
// again at 5.
void TestCirclewidget::rippleFrames() {
    Circlewidget marker;
    marker.setGeometry(0, 0, 40, 40);
    marker.setAnimating(true);
    // Each 60 ms advance is one tick of the frame timer. The 17 ticks give 17 frames: the
    // fifteenth reaches radius 20 at opacity 0, and the sixteenth wraps back to 5.
    VirtualTimeline timeline{marker.frameTimer()};
    QList<QPair<int, int>> frames;
    for (int i = 0; i < 17; ++i) {
        timeline.advance(60);
        frames.append({marker.currentRippleRadius(), marker.currentRippleOpacity()});
    }
    const QList<QPair<int, int>> expected{
        {6, 7}, {7, 7}, {8, 7}, {9, 7}, {10, 7}, {11, 7}, {12, 7}, {13, 7}, {14, 6},
        {15, 5}, {16, 4}, {17, 3}, {18, 2}, {19, 1}, {20, 0}, {5, 7}, {6, 7}};
    QCOMPARE(frames, expected);
    QCOMPARE(timeline.now(), qint64(17 * 60));
}

void TestCirclewidget::rippleIsDrawnAtItsRadius() {
    Circlewidget marker;
    marker.setGeometry(0, 0, 40, 40);
    // Nine frames stepped by hand, without the timer, take the radius from its start of 5 to 14,
    // where the opacity is 6.
    for (int i = 0; i < 9; ++i)
        marker.nextAnimationFrame();
    QCOMPARE(marker.currentRippleRadius(), 14);
    const QImage look = renderWidget(marker);
    keepLook(look, QStringLiteral("circlewidget-ripple"));
    // Inside the ripple ring but outside the dot: the fill colour at 60 %.
    const QRgb ring = look.pixel(20 + 11, 20);
    // 153 is 60 % of 255. The pixel at x 31 lies 11 pixels from the centre, inside the radius-14
    // ring.
    QVERIFY(qAbs(qAlpha(ring) - 153) <= 3);
    // 15 pixels right and 16 pixels up both lie beyond radius 14, so nothing is painted there.
    QVERIFY(qAlpha(look.pixel(20 + 15, 20)) == 0);
    QVERIFY(qAlpha(look.pixel(20, 20 - 16)) == 0);
}

void TestCirclewidget::animationStartsAndStops() {
    Circlewidget marker;
    marker.setGeometry(0, 0, 40, 40);
    marker.setAnimating(true);
    QVERIFY(marker.frameTimer()->isActive());
    QCOMPARE(marker.frameTimer()->interval(), 60);
    marker.setAnimating(false);
    QVERIFY(!marker.frameTimer()->isActive());
}

void TestCirclewidget::hiddenMarkerStopsItself() {
    QWidget graph;
    auto *marker = new Circlewidget(&graph);
    // With an empty geometry, one frame tick is enough for the marker to stop its own timer.
    marker->setGeometry(QRect());
    marker->setAnimating(true);
    VirtualTimeline timeline{marker->frameTimer()};
    timeline.advance(60);
    QVERIFY(!marker->frameTimer()->isActive());

    marker->setGeometry(100, 20, 40, 40);
    marker->setAnimating(true);
    timeline.sync();
    // Given a size and restarted, the timer must survive ten frame ticks.
    timeline.advance(600);
    QVERIFY(marker->frameTimer()->isActive());
}

void TestCirclewidget::dotAndNumber() {
    Circlewidget marker;
    marker.setGeometry(0, 0, 40, 40);
    marker.setFillColor(QColor(QStringLiteral("#26e617")));
    QImage look = renderWidget(marker);
    QVERIFY(colourNear(look.pixel(20, 20), QColor(QStringLiteral("#26e617"))));
    // Seven pixels left of centre is still inside the dot.
    QVERIFY(colourNear(look.pixel(13, 20), QColor(QStringLiteral("#26e617"))));

    marker.setText(QStringLiteral("8"));
    look = renderWidget(marker);
    keepLook(look, QStringLiteral("circlewidget-number"));
    bool textSeen = false;
    // The digit is searched for in the 14-pixel square around the centre. The tolerance of 30 lets
    // antialiased glyph pixels count.
    for (int y = 13; y < 27; ++y) {
        for (int x = 13; x < 27; ++x)
            textSeen |= colourNear(look.pixel(x, y), QColor(QStringLiteral("#031a17")), 30);
    }
    QVERIFY(textSeen);
}

QTEST_MAIN(TestCirclewidget)
#include "tst_circlewidget.moc"
