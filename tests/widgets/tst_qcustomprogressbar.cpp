/*
 * Checks a circular progress widget that draws a front picture over a back picture as a clockwise
 * pie, starting at 12 o'clock and covering the share value / maximum. initTestCase writes solid
 * back and front pictures under a temporary folder and points the shared themeRootPath at it.
 * cleanupTestCase restores the old root, so only these cases read the test pictures.
 * frontInQuadrants probes one point per quadrant. A VirtualTimeline is given the widget's clear
 * timer, so the tests step its time instead of waiting.
 */
#include "widgets/qcustomprogressbar.h"

#include "model/devicemodel.h"

#include "kitpictures.h"
#include "tsfiletranslator.h"
#include "virtualtimeline.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Distinct colours, so each probe reads as front, back or neither.
const QColor backColour(0x20, 0x30, 0x90);
const QColor frontColour(0xd0, 0x40, 0x20);

} // namespace

class TestQCustomProgressbar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pieCoversItsShare_data();
    void pieCoversItsShare();
    void fullCircleClearsAfter50ms();
    void zeroMaximumDrawsNoPie();
    void nonSquareDrawsInTopLeftSquare();
    void captionIsTranslated();

private:
    // Probes in the four quadrants of the pie, clear of the caption.
    static QList<bool> frontInQuadrants(const QImage &image, int side);

    QTemporaryDir dir;
    QString savedRoot;
};

void TestQCustomProgressbar::initTestCase() {
    QVERIFY(dir.isValid());
    writePicture(dir.path(), "Processbar/progress_back", QSize(260, 260), backColour);
    writePicture(dir.path(), "Processbar/progress_front", QSize(260, 260), frontColour);
    savedRoot = themeRootPath;
    themeRootPath = dir.path() + QLatin1Char('/');
}

void TestQCustomProgressbar::cleanupTestCase() {
    themeRootPath = savedRoot;
}

QList<bool> TestQCustomProgressbar::frontInQuadrants(const QImage &image, int side) {
    // For a side of 260, near is 70 and far is 190. That keeps the probes clear of the caption in
    // the middle but well inside the circle: (70, 70) is 85 pixels from the centre at 130.
    const int near = side * 27 / 100;
    const int far = side - near;
    QList<bool> front;
    // Upper right, lower right, lower left, upper left: the order a clockwise pie fills them.
    for (QPoint p : {QPoint(far, near), QPoint(far, far), QPoint(near, far), QPoint(near, near)}) {
        const QRgb pixel = image.pixel(p);
        // A pixel that matches neither picture adds nothing, so the list comes out shorter and
        // fails the comparison instead of passing by chance.
        if (colourNear(pixel, frontColour))
            front.append(true);
        else if (colourNear(pixel, backColour))
            front.append(false);
        else
            qWarning() << "neither picture at" << p << QColor(pixel).name();
    }
    return front;
}

void TestQCustomProgressbar::pieCoversItsShare_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<bool>>("quadrants");
    QTest::newRow("empty") << 100 << 0 << QList<bool>{false, false, false, false};
    QTest::newRow("a quarter, 12 to 3 o'clock") << 100 << 25 << QList<bool>{true, false, false, false};
    QTest::newRow("a half") << 100 << 50 << QList<bool>{true, true, false, false};
    // 12 of 16 is three quarters, as 75 of 100 would be.
    QTest::newRow("three quarters of 16") << 16 << 12 << QList<bool>{true, true, true, false};
}

void TestQCustomProgressbar::pieCoversItsShare() {
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(QList<bool>, quadrants);
    QCustomProgressbar pie;
    pie.resize(260, 260);
    pie.setMaxRange(maximum);
    pie.setPersent(value);
    const QImage look = renderWidget(pie);
    keepLook(look, QStringLiteral("progress-%1-of-%2").arg(value).arg(maximum));
    QCOMPARE(frontInQuadrants(look, 260), quadrants);
    // The quarter ends on the 3 o'clock line: just above it is front, just below it back.
    if (value * 4 == maximum) {
        QVERIFY(colourNear(look.pixel(250, 126), frontColour));
        QVERIFY(colourNear(look.pixel(250, 134), backColour));
        QVERIFY(colourNear(look.pixel(134, 10), frontColour));
        QVERIFY(colourNear(look.pixel(126, 10), backColour));
    }
}

void TestQCustomProgressbar::fullCircleClearsAfter50ms() {
    QCustomProgressbar pie;
    pie.resize(260, 260);
    VirtualTimeline timeline{pie.clearTimer()};
    pie.setPersent(100);
    timeline.sync();
    QCOMPARE(frontInQuadrants(renderWidget(pie), 260), (QList<bool>{true, true, true, true}));
    // At 49 ms the full value still shows; the 50th millisecond resets it to 0 and the pie
    // empties.
    timeline.advance(49);
    QCOMPARE(pie.persent(), 100);
    timeline.advance(1);
    QCOMPARE(pie.persent(), 0);
    QCOMPARE(frontInQuadrants(renderWidget(pie), 260), (QList<bool>{false, false, false, false}));

    // Below the maximum nothing is cleared.
    pie.setPersent(99);
    timeline.sync();
    timeline.advance(500);
    QCOMPARE(pie.persent(), 99);
}

void TestQCustomProgressbar::zeroMaximumDrawsNoPie() {
    QCustomProgressbar pie;
    pie.resize(260, 260);
    pie.setMaxRange(0);
    // A maximum of 0 gives no share at all, so any value leaves only the back picture.
    pie.setPersent(7);
    QCOMPARE(frontInQuadrants(renderWidget(pie), 260), (QList<bool>{false, false, false, false}));
}

void TestQCustomProgressbar::nonSquareDrawsInTopLeftSquare() {
    QCustomProgressbar pie;
    pie.resize(300, 200);
    pie.setPersent(100);
    const QImage look = renderWidget(pie);
    // In a 300 x 200 widget the pie fills the 200 x 200 square at the top left, so the probes are
    // scaled to side 200. x 250 lies outside that square and stays fully transparent.
    QCOMPARE(frontInQuadrants(look, 200), (QList<bool>{true, true, true, true}));
    QCOMPARE(qAlpha(look.pixel(250, 100)), 0);
}

void TestQCustomProgressbar::captionIsTranslated() {
    TsFileTranslator english;
    QVERIFY(english.loadTs(QStringLiteral(TARSEL_TRANSLATION_SOURCE)));
    // The translation file must carry "Data processing" for the caption's source text.
    QCOMPARE(english.translate("QCustomProgressbar", "数据处理中"), QStringLiteral("Data processing"));

    // The caption is drawn in #DDDDDD inside the pie.
    QCustomProgressbar pie;
    pie.resize(260, 260);
    const QImage look = renderWidget(pie);
    bool captionSeen = false;
    for (int y = 100; y < 160; ++y) {
        for (int x = 40; x < 220; ++x)
            captionSeen |= colourNear(look.pixel(x, y), QColor(QStringLiteral("#DDDDDD")), 20);
    }
    QVERIFY(captionSeen);
}

QTEST_MAIN(TestQCustomProgressbar)
#include "tst_qcustomprogressbar.moc"
