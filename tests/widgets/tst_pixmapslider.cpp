/*
 * Checks a slider drawn from pictures by building it from solid-colour groove, fill and handle
 * pictures, rendering it, and finding the handle by its colour; it also sends presses and moves to
 * the slider. initTestCase writes every picture once into a temporary folder. makeVertical and
 * makeHorizontal then set up a fresh slider for each case with pictures, margins and a range.
 * handleTop and handleLeft scan a render for the handle's first edge. The cases cover where the
 * handle sits for a value, presses that step one value toward the pointer, drags that clamp and
 * keep the grab offset, signal counts, focus forwarding, and scales with no usable length.
 */
#include "widgets/pixmapslider.h"

#include "kitpictures.h"

#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Three far-apart solid colours, so colourNear can tell groove, fill and handle apart in a
// rendered image. The handle colour is the one handleTop and handleLeft search for.
const QColor grooveColour(0x20, 0x40, 0x80);
const QColor fillColour(0x20, 0xa0, 0x40);
const QColor handleColour(0xe0, 0x20, 0x20);

// A move with the left button held, delivered straight to the slider.
void dragTo(QWidget *widget, QPoint to) {
    // The event's own button is Qt::NoButton while the held buttons include the left one, as in a
    // real move during a drag. Sent with sendEvent, it reaches the slider at once, without going
    // through QTest's own pointer state.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

// Each private slot is one QtTest function, run in declaration order. A slot ending in _data fills
// the rows that the slot of the same name reads with QFETCH.
class TestPixmapSlider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void vertical_handleFollowsValue_data();
    void vertical_handleFollowsValue();
    void vertical_pressStepsTowardPress_data();
    void vertical_pressStepsTowardPress();
    void vertical_dragClampsAtTheEnds();
    void vertical_dragKeepsGrabOffset();
    void dragNeedsTheHandle();
    void horizontal_geometryAndPress_data();
    void horizontal_geometryAndPress();
    void setSliderValue_limitsAndNotifies_data();
    void setSliderValue_limitsAndNotifies();
    void focusGoesToTarget();
    void degenerateScales_data();
    void degenerateScales();
    void missingGroove();

private:
    // The strip's gain slider: 21 x 91 groove, 13 x 9 handle, margins 5/1/0/4, range 0..600.
    void makeVertical(PixmapSlider &slider);
    void makeHorizontal(PixmapSlider &slider);
    // Each returns the first row (or column) whose pixel is close to the handle colour along the
    // given column (or row), or -1 when the handle is not drawn there.
    static int handleTop(const QImage &image, int column);
    static int handleLeft(const QImage &image, int row);

    // Holds the pictures written by initTestCase for the whole run. It is removed when the test
    // object is destroyed, so the paths in the fields below stay valid until then.
    QTemporaryDir dir;
    QString verticalGroove, verticalFill, horizontalGroove, horizontalFill, smallHandle, wideHandle;
};

void TestPixmapSlider::initTestCase() {
    QVERIFY(dir.isValid());
    // Each picture is one solid colour. The slider takes its size from the groove, as the size
    // checks expect: 21 x 91 and 161 x 16 grooves, 13 x 9 and 11 x 10 handles.
    verticalGroove = writePicture(dir.path(), "SLGAINBack2", QSize(21, 91), grooveColour);
    verticalFill = writePicture(dir.path(), "SLGAINBack", QSize(21, 91), fillColour);
    horizontalGroove = writePicture(dir.path(), "MainVol_Back", QSize(161, 16), grooveColour);
    horizontalFill = writePicture(dir.path(), "MainVol_Back2", QSize(161, 16), fillColour);
    smallHandle = writePicture(dir.path(), "EQ_Thumb", QSize(13, 9), handleColour);
    wideHandle = writePicture(dir.path(), "MainGainSlider", QSize(11, 10), handleColour);
}

void TestPixmapSlider::makeVertical(PixmapSlider &slider) {
    slider.setGroovePixmaps(verticalGroove, verticalFill);
    slider.setHandlePixmaps(smallHandle, smallHandle);
    // The tests read these as left, top, right, bottom: the handle starts at column 5, the track's
    // top row is 1, and 4 rows are kept free below.
    slider.setMargins(5, 1, 0, 4);
    slider.setRange(0, 600);
}

// The master-volume slider: 161 x 16 groove, 11 x 10 handle, margins 5/3/6/0, range 0..66.
void TestPixmapSlider::makeHorizontal(PixmapSlider &slider) {
    slider.setGroovePixmaps(horizontalGroove, horizontalFill);
    slider.setHandlePixmaps(wideHandle, wideHandle);
    slider.setMargins(5, 3, 6, 0);
    slider.setRange(0, 66);
}

int TestPixmapSlider::handleTop(const QImage &image, int column) {
    // Scanning from the top makes the first handle-coloured pixel the handle's top edge. A column
    // that never meets the handle gives -1, which no expected value matches.
    for (int y = 0; y < image.height(); ++y) {
        if (colourNear(image.pixel(column, y), handleColour))
            return y;
    }
    return -1;
}

int TestPixmapSlider::handleLeft(const QImage &image, int row) {
    for (int x = 0; x < image.width(); ++x) {
        if (colourNear(image.pixel(x, row), handleColour))
            return x;
    }
    return -1;
}

void TestPixmapSlider::vertical_handleFollowsValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("top");
    // Usable track 91 - 1 - 4 - 9 = 77 pixels; the maximum is at the top.
    QTest::newRow("middle") << 300 << 40;
    QTest::newRow("maximum") << 600 << 1;
    QTest::newRow("minimum") << 0 << 78;
    QTest::newRow("near top") << 592 << 2;
}

void TestPixmapSlider::vertical_handleFollowsValue() {
    QFETCH(int, value);
    QFETCH(int, top);
    PixmapSlider slider;
    makeVertical(slider);
    QCOMPARE(slider.size(), QSize(21, 91));
    QVERIFY(slider.isVertical());
    QCOMPARE(QPixmapCache::cacheLimit(), 1);

    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);
    // With false as the second argument no valueChanged is emitted, as the spy confirms; the
    // slider only moves.
    slider.setSliderValue(value, false);
    QCOMPARE(changed.count(), 0);

    const QImage look = renderWidget(slider);
    keepLook(look, QStringLiteral("pixmapslider-vertical-%1").arg(value));
    // Column 11 lies inside the handle (columns 5..17) and inside the groove, so the first
    // handle-coloured row is the handle's top.
    QCOMPARE(handleTop(look, 11), top);
    // Handle 13 wide from the left margin.
    QVERIFY(!colourNear(look.pixel(4, top + 4), handleColour));
    QVERIFY(colourNear(look.pixel(5, top + 4), handleColour));
    QVERIFY(colourNear(look.pixel(17, top + 4), handleColour));
    // The fill covers the maximum side, above the handle centre; the groove shows below.
    const int centre = top + 4;
    if (centre > 1)
        QVERIFY(colourNear(look.pixel(1, centre - 1), fillColour));
    // Column 1 is left of the handle's column 5, so it shows only groove or fill. The fill must
    // stop at the handle's centre row, and row 90 at the bottom always shows groove.
    QVERIFY(colourNear(look.pixel(1, centre), grooveColour));
    QVERIFY(colourNear(look.pixel(1, 90), grooveColour));
}

void TestPixmapSlider::vertical_pressStepsTowardPress_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("changes");
    // Value 300: handle rows 40..48, centre 44.
    QTest::newRow("above the handle") << 10 << 301 << 1;
    QTest::newRow("just above") << 39 << 301 << 1;
    QTest::newRow("below the handle") << 70 << 299 << 1;
    QTest::newRow("below the track") << 90 << 299 << 1;
    // Any row within the handle, including its edge rows 40 and 48, takes no step and emits
    // nothing.
    QTest::newRow("handle centre") << 44 << 300 << 0;
    QTest::newRow("handle top row") << 40 << 300 << 0;
    QTest::newRow("handle bottom row") << 48 << 300 << 0;
}

void TestPixmapSlider::vertical_pressStepsTowardPress() {
    QFETCH(int, y);
    QFETCH(int, expected);
    QFETCH(int, changes);
    PixmapSlider slider;
    makeVertical(slider);
    slider.setSliderValue(300, false);
    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);
    QSignalSpy clicked(&slider, &PixmapSlider::sliderClicked);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(11, y));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(11, y));
    QCOMPARE(slider.sliderValue(), expected);
    QCOMPARE(changed.count(), changes);
    if (changes)
        QCOMPARE(changed.at(0).at(0).toInt(), expected);
    // sliderClicked fires once for the left press, whether or not the value moved.
    QCOMPARE(clicked.count(), 1);

    // A right press is no step.
    QTest::mousePress(&slider, Qt::RightButton, {}, QPoint(11, 10));
    QCOMPARE(slider.sliderValue(), expected);
    // The right press emits no sliderClicked either, so the count stays at the one left press.
    QCOMPARE(clicked.count(), 1);
}

void TestPixmapSlider::vertical_dragClampsAtTheEnds() {
    PixmapSlider slider;
    makeVertical(slider);
    slider.setSliderValue(300, false);
    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);

    // Pressing on the handle's centre (row 44 at value 300) starts a drag. Moves far outside the
    // widget clamp to the ends instead of stepping.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(11, 44));
    dragTo(&slider, QPoint(11, -60));
    QCOMPARE(slider.sliderValue(), 600);
    QCOMPARE(handleTop(renderWidget(slider), 11), 1);
    dragTo(&slider, QPoint(11, 300));
    QCOMPARE(slider.sliderValue(), 0);
    QCOMPARE(handleTop(renderWidget(slider), 11), 78);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(11, 300));
    // Exactly two changes are expected: one per clamped end, and none for the press on the handle.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toInt(), 600);
    QCOMPARE(changed.at(1).at(0).toInt(), 0);

    // After the release the pointer no longer drags.
    dragTo(&slider, QPoint(11, 10));
    // dragTo still reports the left button as held, so the slider must end the drag on the release
    // event itself rather than read the buttons of each move.
    QCOMPARE(slider.sliderValue(), 0);
    QCOMPARE(changed.count(), 2);
}

void TestPixmapSlider::vertical_dragKeepsGrabOffset() {
    PixmapSlider slider;
    makeVertical(slider);
    slider.setSliderValue(300, false);
    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);

    // Grabbed two pixels above the centre: the handle keeps that distance to the pointer.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(11, 42));
    // A move to the press point itself keeps the handle where it is and emits nothing.
    dragTo(&slider, QPoint(11, 42));
    QCOMPARE(changed.count(), 0);
    dragTo(&slider, QPoint(11, 32));
    // Centre row 34: 600 - trunc(29 / 77 * 600) = 375.
    QCOMPARE(slider.sliderValue(), 375);
    // The handle's top is the centre less 4: 34 - 4 = 30.
    QCOMPARE(handleTop(renderWidget(slider), 11), 30);
}

void TestPixmapSlider::dragNeedsTheHandle() {
    PixmapSlider slider;
    makeVertical(slider);
    slider.setSliderValue(300, false);
    // Row 10 is above the handle, so the press steps to 301 and starts no drag, and the move after
    // it is ignored.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(11, 10));
    QCOMPARE(slider.sliderValue(), 301);
    dragTo(&slider, QPoint(11, 5));
    QCOMPARE(slider.sliderValue(), 301);
}

void TestPixmapSlider::horizontal_geometryAndPress_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("afterRightPress");
    QTest::addColumn<int>("afterLeftPress");
    QTest::addColumn<int>("changes");
    // Usable track 161 - 5 - 6 - 11 = 139 pixels; minimum on the left. At the minimum a press
    // left of the handle lands on the handle's own place and takes no step.
    QTest::newRow("minimum") << 0 << 5 << 1 << 0 << 1;
    QTest::newRow("middle") << 33 << 75 << 34 << 32 << 2;
    // At the maximum, the press right of the handle keeps 66 yet still counts as a change, so two
    // changes are expected, as in the middle row.
    QTest::newRow("maximum") << 66 << 144 << 66 << 65 << 2;
}

void TestPixmapSlider::horizontal_geometryAndPress() {
    QFETCH(int, value);
    QFETCH(int, left);
    QFETCH(int, afterRightPress);
    QFETCH(int, afterLeftPress);
    QFETCH(int, changes);
    PixmapSlider slider;
    makeHorizontal(slider);
    QVERIFY(!slider.isVertical());
    QCOMPARE(slider.size(), QSize(161, 16));
    slider.setSliderValue(value, false);

    const QImage look = renderWidget(slider);
    keepLook(look, QStringLiteral("pixmapslider-horizontal-%1").arg(value));
    // Row 8 crosses the handle, which spans rows 3..12 under the top margin of 3 and its height of
    // 10. Row 2 above it must not be handle-coloured.
    QCOMPARE(handleLeft(look, 8), left);
    QVERIFY(!colourNear(look.pixel(left + 5, 2), handleColour));
    QVERIFY(colourNear(look.pixel(left + 5, 3), handleColour));
    // Fill shows at the left edge and groove at the right, so here the fill lies on the minimum
    // side, whereas the vertical slider puts it on the maximum side.
    QVERIFY(colourNear(look.pixel(0, 1), fillColour));
    QVERIFY(colourNear(look.pixel(160, 1), grooveColour));

    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);
    // A click five pixels into the handle takes no step. A click 20 pixels to the right lies past
    // the handle's 11-pixel width and steps up.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(left + 5, 8));
    QCOMPARE(slider.sliderValue(), value);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(left + 20, 8));
    QCOMPARE(slider.sliderValue(), afterRightPress);
    // The value is reset silently before the left press, so each press starts from the same place.
    slider.setSliderValue(value, false);
    // qMax keeps the press inside the widget; at the minimum it turns 5 - 10 into 0.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(qMax(left - 10, 0), 8));
    QCOMPARE(slider.sliderValue(), afterLeftPress);
    QCOMPARE(changed.count(), changes);

    slider.setSliderValue(value, false);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(left + 5, 8));
    // A drag grabbed on the handle clamps at both ends: x 400 lies past the widget and gives 66
    // with the handle's left edge at 144, while x -40 gives 0 with the left edge at 5.
    dragTo(&slider, QPoint(400, 8));
    QCOMPARE(slider.sliderValue(), 66);
    QCOMPARE(handleLeft(renderWidget(slider), 8), 144);
    dragTo(&slider, QPoint(-40, 8));
    QCOMPARE(slider.sliderValue(), 0);
    QCOMPARE(handleLeft(renderWidget(slider), 8), 5);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-40, 8));
}

void TestPixmapSlider::setSliderValue_limitsAndNotifies_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    // Each action must emit valueChanged exactly once, even when clamping or an unchanged value
    // leaves the slider where it was, and the signal carries the final value.
    QTest::newRow("above the range") << 300 << "set 900" << 600;
    QTest::newRow("below the range") << 300 << "set -5" << 0;
    QTest::newRow("unchanged value") << 300 << "set 300" << 300;
    QTest::newRow("step up at maximum") << 600 << "up" << 600;
    QTest::newRow("step down at minimum") << 0 << "down" << 0;
    QTest::newRow("step up") << 10 << "up" << 11;
    QTest::newRow("step down") << 10 << "down" << 9;
}

void TestPixmapSlider::setSliderValue_limitsAndNotifies() {
    QFETCH(int, start);
    QFETCH(QString, action);
    QFETCH(int, expected);
    PixmapSlider slider;
    makeVertical(slider);
    slider.setSliderValue(start, false);
    QSignalSpy changed(&slider, &PixmapSlider::valueChanged);
    if (action == "up")
        slider.stepUp();
    else if (action == "down")
        slider.stepDown();
    else
        slider.setSliderValue(action.mid(4).toInt(), true);
    QCOMPARE(slider.sliderValue(), expected);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), expected);
}

void TestPixmapSlider::focusGoesToTarget() {
    QWidget window;
    // The slider takes the window as its parent, so the window deletes it. The two plain widgets
    // accept focus only by click and sit to the right of it.
    auto *slider = new PixmapSlider(&window);
    makeVertical(*slider);
    auto *field = new QWidget(&window);
    field->setFocusPolicy(Qt::ClickFocus);
    field->move(40, 0);
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::ClickFocus);
    other->move(80, 0);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes only take effect once the window is active, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(11, 10));
    QVERIFY(slider->hasFocus());

    // With an enabled target, a click on the slider passes the focus on to field instead of
    // keeping it.
    slider->setFocusTarget(field, true);
    other->setFocus();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(11, 10));
    QVERIFY(field->hasFocus());

    // A disabled target leaves the focus to the slider.
    slider->setFocusTarget(field, false);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(11, 10));
    QVERIFY(slider->hasFocus());
}

void TestPixmapSlider::degenerateScales_data() {
    QTest::addColumn<QSize>("groove");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // The rows give an empty range, a reversed one, a track of 12 - 1 - 4 = 7 rows against a 9-row
    // handle, and a track of 14 - 1 - 4 = 9 rows, which leaves the handle no room to move.
    QTest::newRow("empty range") << QSize(21, 91) << 5 << 5;
    QTest::newRow("reversed range") << QSize(21, 91) << 10 << 4;
    QTest::newRow("track shorter than the handle") << QSize(21, 12) << 0 << 600;
    QTest::newRow("track as long as the handle") << QSize(21, 14) << 0 << 600;
}

void TestPixmapSlider::degenerateScales() {
    QFETCH(QSize, groove);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    const QString path = writePicture(dir.path(), QStringLiteral("groove_%1x%2")
                                          .arg(groove.width()).arg(groove.height()),
                                      groove, grooveColour);
    PixmapSlider slider;
    // An empty fill path leaves only the groove picture.
    slider.setGroovePixmaps(path, QString());
    slider.setHandlePixmaps(smallHandle, smallHandle);
    slider.setMargins(5, 1, 0, 4);
    slider.setRange(minimum, maximum);
    // In the two range rows, minimum + 3 lies past the upper end (8 against 5, 13 against 10).
    slider.setSliderValue(minimum + 3, false);
    // low and high put the bounds in order, so the check holds for the reversed range whichever
    // way the slider stores it.
    const int low = qMin(minimum, maximum);
    const int high = qMax(minimum, maximum);

    // Each pass presses at a row, drags 40 rows up and then down, and releases, trying the top,
    // the handle's area and the last row. However the press lands, the value must stay within the
    // bounds.
    for (int y : {0, 3, 6, groove.height() - 1}) {
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(11, y));
        dragTo(&slider, QPoint(11, y - 40));
        dragTo(&slider, QPoint(11, y + 40));
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(11, y + 40));
        QVERIFY(slider.sliderValue() >= low);
        QVERIFY(slider.sliderValue() <= high);
    }
    // Without a scale the handle rests at the start of the track, inside the widget.
    QCOMPARE(handleTop(renderWidget(slider), 11), 1);
}

void TestPixmapSlider::missingGroove() {
    PixmapSlider slider;
    // Neither file exists, and the handle's second path is empty.
    slider.setGroovePixmaps(dir.path() + QStringLiteral("/nothing"), dir.path() + "/none");
    slider.setHandlePixmaps(dir.path() + QStringLiteral("/nothing"), QString());
    // Without pictures the slider has no size and is still reported as vertical.
    QCOMPARE(slider.size(), QSize(0, 0));
    QVERIFY(slider.isVertical());
}

QTEST_MAIN(TestPixmapSlider)
#include "tst_pixmapslider.moc"
