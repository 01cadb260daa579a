/*
 * Tests CDovStatic against the global device model it reads: workingImage, defaultImage,
 * curveVisible, linkGroups, dataLocked and themeOutputPath. The tests cover painting, the kept
 * layers and their redraw counters, selection and marker, hover and drags, the smooth path and the
 * point sprites. Helpers write channel records straight into workingImage and build a graph at the
 * main window's geometry. The graph is rendered over the colours the window gives it, drawn
 * directly, through a QPicture, or at a pixel ratio and offset. init resets the model and flattens
 * every channel before each test and data row, and initTestCase makes the theme picture that
 * themeOutputPath points to. Pixel checks find frequencies by their columns, 40 + freqToX(f, 927),
 * in the 927-by-176 plot.
 */
#include "mainwindow/eq/cdovstatic.h"

#include "mainwindow/eq/eqfilter.h"
#include "mainwindow/eq/pointsprites.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/circlewidget.h"
#include "englishoff.h"
#include "kitpictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The main window's graph: 981 x 215 at (215, 88); plot (40, 10)-(966, 185).
constexpr int graphLeft = 215;
constexpr int graphTop = 88;
constexpr int graphWidth = 981;
constexpr int graphHeight = 215;

// background fills the whole image with surround and the plot with plotBackground, so each grab
// starts from the pixels the window would show.
const QColor surround(0x2b, 0x2b, 0x2a);
const QColor plotBackground(0x1f, 0x1f, 0x1f);
const QColor green(QStringLiteral("#26e617"));
const QColor gridGrey(QStringLiteral("#4a4a4a"));
const QColor labelGrey(QStringLiteral("#c3c3c3"));
// pictureUnderTheGrid requires every pixel the theme picture changes to lie inside this rectangle,
// and initTestCase makes the picture this size.
const QRect logoArea(332, 14, 300, 40);

// Writes go straight into the model; the graph is told of them only where a test calls
// refreshCurve or drags.
OutputChannelRecord &out(int channel)
{
    return workingImage.outputs[channel];
}

// Gain 600 is 0 dB, and high-pass 20 and low-pass 20000 switch the filters off, so the curve is
// the flat 0 dB line.
void makeFlat(int channel)
{
    for (EqBandRecord &band : out(channel).bands)
        band.gain = 600;
    out(channel).hpfFrequency = 20;
    out(channel).lpfFrequency = 20000;
}

void setBand(int channel, int band, int frequency, int qIndex, double dB)
{
    EqBandRecord &b = out(channel).bands[band];
    b.frequency = quint16(frequency);
    b.qIndex = quint16(qIndex);
    b.gain = quint16(600 + qRound(dB * 10));
}

void setCrossover(int channel, int hpf, int hpfType, int hpfSlope, int lpf, int lpfType, int lpfSlope)
{
    OutputChannelRecord &r = out(channel);
    r.hpfFrequency = quint16(hpf);
    r.hpfType = quint8(hpfType);
    r.hpfSlope = quint8(hpfSlope);
    r.lpfFrequency = quint16(lpf);
    r.lpfType = quint8(lpfType);
    r.lpfSlope = quint8(lpfSlope);
}

// A few bands and both crossovers, as a tuned mid-bass channel might carry.
void makeTuned(int channel)
{
    makeFlat(channel);
    // The mouse and pixel tests aim at these bands, mostly at 12 (400 Hz, -4 dB) and 17 (1250 Hz,
    // +3 dB). Band 3 gives the +5 dB bell at 50 Hz.
    setBand(channel, 3, 50, 120, 5.0);
    setBand(channel, 12, 400, 60, -4.0);
    setBand(channel, 17, 1250, 150, 3.0);
    setBand(channel, 24, 6300, 90, -6.0);
    setCrossover(channel, 40, 0, 3, 12000, 1, 2);
}

// Every band away from 0 dB and steep crossovers: curves all over the plot and beyond it.
void makeBusy(int channel)
{
    // Gains step by 53 modulo 241 from 480, so they stay within 480 to 720 (-12 to +12 dB), and Q
    // indexes stay within 0 to 295. Adding the channel varies the pattern: band 0 of channel 1
    // gets gain 487 and Q index 1.
    for (int k = 0; k < outputBandCount; ++k) {
        EqBandRecord &b = out(channel).bands[k];
        b.gain = quint16(480 + (k * 53 + channel * 7) % 241);
        b.qIndex = quint16((k * 37 + channel) % 296);
    }
    // Slope 7 is the steepest slope short of off. Channel 2, for example, gets a high-pass at 60
    // Hz with family 2 and a low-pass at 9000 Hz with family 0.
    setCrossover(channel, 40 + 10 * channel, channel % 3, 7, 8000 + 500 * channel,
                 (channel + 1) % 3, 7);
}

// The place is given in inclusive window coordinates, (215, 88) to (1195, 302) at the default
// size.
void configureGraph(CDovStatic &graph, int channel, QSize size = QSize(graphWidth, graphHeight))
{
    graph.resize(size);
    graph.configureGraph(graphLeft, graphTop, graphLeft + size.width() - 1,
                         graphTop + size.height() - 1, 4, channel);
}

std::unique_ptr<CDovStatic> makeGraph(int channel, QSize size = QSize(graphWidth, graphHeight))
{
    auto graph = std::make_unique<CDovStatic>();
    configureGraph(*graph, channel, size);
    return graph;
}

// The graph paints over this, so every grab of it starts from the same pixels.
QImage background(const CDovStatic &graph)
{
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(surround);
    QPainter painter(&image);
    painter.fillRect(graph.plotArea(), plotBackground);
    return image;
}

// The graph over the colours the main window's background gives it; with a region, only that
// part is painted, in its place.
QImage grab(CDovStatic &graph, const QRegion &region = QRegion())
{
    QImage image = background(graph);
    // render uses the region's top left as the target offset, so the part lands where it stands in
    // the full image. An empty region renders the whole widget at (0, 0).
    graph.render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    return image;
}

// The same through a recorded picture: the graph then draws everything afresh.
QImage grabRecorded(CDovStatic &graph)
{
    QPicture recorded;
    // Records into a QPicture first; the recording is then replayed over the usual background.
    graph.render(&recorded, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage image = background(graph);
    QPainter painter(&image);
    painter.drawPicture(0, 0, recorded);
    return image;
}

// The graph at a pixel ratio and an offset, drawn itself or played back from a recording.
QImage grabThrough(CDovStatic &graph, qreal ratio, QPointF offset, bool recorded)
{
    // Sized in device pixels: the graph's size plus one pixel each way, times ratio.
    QImage image((graph.size() + QSize(1, 1)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(surround);
    QPainter painter(&image);
    painter.fillRect(graph.plotArea(), plotBackground);
    // Only the graph is translated, not the ground under it, so the offset moves the graph against
    // its background.
    painter.translate(offset);
    if (recorded) {
        QPicture picture;
        graph.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.drawPicture(0, 0, picture);
    } else {
        graph.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

// The theme's rule for every widget's font: the fallback families the graph's Arial resolves to.
const char themeFontSheet[] =
    "* { font-family: \"宋体\", \"Arial\", \"WenQuanYi Zen Hei\"; font-size: 12px; }";

// The bounds are inclusive on both axes. Returns true at the first pixel within tolerance, by
// colourNear's measure.
bool anyPixelNear(const QImage &image, const QRect &area, QColor colour, int tolerance = 40)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (colourNear(image.pixel(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}

// Rows of a column where the colour appears.
QVector<int> rowsNear(const QImage &image, int x, QColor colour, int tolerance = 40)
{
    QVector<int> rows;
    // Rows come out top to bottom, so first() is the topmost hit.
    for (int y = 0; y < image.height(); ++y) {
        if (colourNear(image.pixel(x, y), colour, tolerance))
            rows.append(y);
    }
    return rows;
}

void sendMouse(QWidget &widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // sendEvent delivers the event at once, so the graph has handled it when the helper returns.
    // This holds even when the graph was never shown.
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// With no button held, as mouse tracking sees a hover. dragTo below moves with the left button
// held.
void hoverAt(QWidget &w, QPoint pos)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

void pressAt(QWidget &w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

void dragTo(QWidget &w, QPoint pos)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

void releaseAt(QWidget &w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Rounds to whole pixels, then takes the integer middle of the inclusive edges: a 16 by 16
// rectangle at (10, 5) gives (17, 12).
QPoint centreOf(const QRectF &square)
{
    const QRect r = square.toRect();
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

QPoint centreOf(const QRect &square)
{
    return QPoint((square.left() + square.right()) / 2, (square.top() + square.bottom()) / 2);
}

// A bandwidth handle's outline: its four corners in the handle colour.
bool handleOutlined(const QImage &image, const QRect &handle)
{
    for (QPoint corner : { handle.topLeft(), handle.topRight(), handle.bottomLeft(),
                           handle.bottomRight() }) {
        // Tolerance 0 at each corner: any antialiasing or covering there counts as not outlined.
        if (!colourNear(image.pixel(corner), green, 0))
            return false;
    }
    return true;
}

// Record 31 of a channel, the bytes right after the bands.
QByteArray channelSettings(int channel)
{
    const OutputChannelRecord &r = out(channel);
    // The 8 bytes from the `on` field onward. dragItems and edgeHandleOverHighPassDragsHighPass
    // require them unchanged after every drag, the crossover drags included.
    return QByteArray(reinterpret_cast<const char *>(&r.on), 8);
}

} // namespace

class TestCDovStatic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void flatChannelOnZeroRow();
    void gridLabelsAndPicture_data();
    void gridLabelsAndPicture();
    void pictureUnderTheGrid();
    void tunedChannelAndOtherCurves();
    void currentChannelDrawnOnceInGreen();
    void lockedShowsGridAndFlatLine();
    void keptCurvesLookAsStrokedAfresh();
    void layersLookAsDrawnAfresh_data();
    void layersLookAsDrawnAfresh();
    void layersDrawnAgainOnlyForTheirOwnChanges_data();
    void layersDrawnAgainOnlyForTheirOwnChanges();
    void otherCurveFollowsTheModel_data();
    void otherCurveFollowsTheModel();

    void markerOnSelectedPoint();
    void refreshCurveMinusOneHidesSelection();
    void stepRepaintsTheCurveAreaOnce();
    void bypassAndResetRedrawTheCurve();

    void hoverPicksAndSetsCursor_data();
    void hoverPicksAndSetsCursor();
    void hoverThenPressEmitsOnce();
    void pressOnEmptyAreaDoesNothing();
    void dragItems_data();
    void dragItems();
    void dragStepWithoutChangeIsSilent();
    void filterHandleNudgedInItsColumn();
    void pressTakesPointUnderPointer();
    void edgeHandleOverHighPassDragsHighPass();

    void smoothPathSamples();
    void stripsDrawWhatOneStrokeDraws();
    void pointPicturesDrawAsThePainterDoes_data();
    void pointPicturesDrawAsThePainterDoes();

private:
    // Holds the generated theme folder for the whole run; themeOutputPath points into it.
    QTemporaryDir pictures;
};

void TestCDovStatic::initTestCase()
{
    QVERIFY(pictures.isValid());
    // A faint word on a clear ground, as the theme's picture is.
    QDir().mkpath(pictures.path() + QStringLiteral("/Output"));
    QImage logo(logoArea.size(), QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        QFont font;
        font.setPixelSize(30);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 40));
        painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("TARSEL"));
    }
    QVERIFY(logo.save(pictures.path() + QStringLiteral("/Output/LOGO.png")));
    // pictureUnderTheGrid and the "theme picture" layer row point this at a missing folder to take
    // the picture away, then restore it.
    themeOutputPath = pictures.path() + QStringLiteral("/Output/");
}

// Runs before every test function and every data row. The default, bypass-all and band-bypass
// images start equal to the flattened working image, and the model starts unlocked.
void TestCDovStatic::init()
{
    resetDeviceModel();
    for (int c = 0; c < outputChannelCount; ++c)
        makeFlat(c);
    defaultImage = workingImage;
    bypassAllImage = workingImage;
    bandBypassImage = workingImage;
    dataLocked = 0;
}

// --- Painting ---------------------------------------------------------------------------------

void TestCDovStatic::flatChannelOnZeroRow()
{
    auto graph = makeGraph(0);
    const QImage look = grab(*graph);
    keepLook(look, QStringLiteral("eqgraph-flat"));
    // The plot runs over rows 10 to 185, whose middle is 97.5, so the 0 dB line sits halfway
    // between +12 and -12 dB.
    QCOMPARE(graph->plotArea(), QRect(QPoint(40, 10), QPoint(966, 185)));
    // Columns between the points; the 2-pixel line lies on rows 97 and 98.
    for (int x : { 54, 300, 610, 920 }) {
        QVector<int> rows = rowsNear(look, x, green, 20);
        QCOMPARE(rows, QVector<int>({ 97, 98 }));
    }
}

void TestCDovStatic::gridLabelsAndPicture_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("tolerance");

    // The 20 kHz frame edge is column 967, just past the plot's last column 966.
    const int x10k = 40 + freqToX(10000, 927);
    QTest::newRow("10 kHz grid line") << QRect(x10k, 40, 1, 40) << gridGrey << 0;
    QTest::newRow("frame, left edge") << QRect(40, 40, 1, 40) << gridGrey << 0;
    QTest::newRow("frame, 20 kHz edge") << QRect(967, 40, 1, 40) << gridGrey << 0;
    // Row 186 is the first row below the plot.
    QTest::newRow("frame, -12 dB edge") << QRect(100, 186, 100, 1) << gridGrey << 0;
    // The plot has 176 rows for 24 dB, about 7.33 rows a dB, so +3 dB is 22 rows above the 0 dB
    // line at 98, which is row 76.
    QTest::newRow("+3 dB grid line") << QRect(100, 76, 100, 1) << gridGrey << 0;
    QTest::newRow("label +12") << QRect(15, 4, 25, 12) << labelGrey << 30;
    QTest::newRow("label -12") << QRect(15, 180, 25, 12) << labelGrey << 30;
    QTest::newRow("label 1K") << QRect(40 + freqToX(1000, 927) - 7, 190, 16, 12) << labelGrey << 30;
    QTest::newRow("label 20K") << QRect(967 - 12, 190, 24, 12) << labelGrey << 30;
}

void TestCDovStatic::gridLabelsAndPicture()
{
    QFETCH(QRect, area);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);
    auto graph = makeGraph(0);
    const QImage look = grab(*graph);
    // Lines must be exact in every pixel. Labels are antialiased text, so one pixel near labelGrey
    // is enough.
    if (tolerance == 0) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                QVERIFY2(colourNear(look.pixel(x, y), colour, 0),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    } else {
        QVERIFY(anyPixelNear(look, area, colour, tolerance));
    }
}

void TestCDovStatic::pictureUnderTheGrid()
{
    auto graph = makeGraph(0);
    const QImage with = grab(*graph);
    // The same graph is grabbed again with no call on it, so it must notice the changed path on
    // its own. The path is restored right away for later tests.
    const QString theme = themeOutputPath;
    themeOutputPath = pictures.path() + QStringLiteral("/Missing/");
    const QImage without = grab(*graph);
    themeOutputPath = theme;

    QRect changed;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    // The picture must change something, and only inside logoArea. The message gives the changed
    // bounds.
    QVERIFY(!changed.isEmpty());
    QVERIFY2(logoArea.contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4")
        .arg(changed.x()).arg(changed.y()).arg(changed.width()).arg(changed.height())));
    // The grid lines stand over the picture.
    const int x200 = 40 + freqToX(200, 927);
    // In the 200 Hz grid column, pixels are equal with and without the picture over the picture's
    // full height.
    for (int y = logoArea.top(); y <= logoArea.bottom(); ++y)
        QCOMPARE(with.pixel(x200, y), without.pixel(x200, y));
}

void TestCDovStatic::tunedChannelAndOtherCurves()
{
    {
        // A look of the current channel alone, in its own scope, so that graph is gone before
        // other channels are set.
        makeTuned(0);
        auto alone = makeGraph(0);
        keepLook(grab(*alone), QStringLiteral("eqgraph-tuned"));
    }
    makeTuned(0);
    setBand(2, 10, 250, 100, 8.0);
    // Channel 2's low-pass has slope 8 and is off.
    setCrossover(2, 80, 1, 3, 20000, 0, 8);
    setBand(6, 20, 3150, 60, -9.0);
    setBand(10, 6, 100, 200, -6.0);
    // Channel 10's high-pass at 20 Hz is off; its low-pass is at 2500 Hz, family 0, slope 3.
    setCrossover(10, 20, 0, 8, 2500, 0, 3);
    curveVisible[2] = curveVisible[6] = curveVisible[10] = 1;

    auto graph = makeGraph(0);
    const QImage look = grab(*graph);
    keepLook(look, QStringLiteral("eqgraph-tuned-others"));

    // Channel 2's +8 dB bell at 250 Hz in its own colour above the 0 dB row.
    const int x250 = 40 + freqToX(250, 927);
    // This is the colour the test expects for channel 2's curve.
    const QVector<int> rows2 = rowsNear(look, x250, QColor(QStringLiteral("#f69020")), 30);
    QVERIFY(!rows2.isEmpty());
    // 40 rows above the 0 dB line is about 5.5 dB of the +8 dB bell.
    QVERIFY(rows2.first() < 98 - 40);
    // Channel 10's low-pass pulls its curve below the plot at 20 kHz's side.
    const QVector<int> rows10 = rowsNear(look, 900, QColor(QStringLiteral("#0067fd")), 30);
    // An empty column is accepted too, because the curve may have left the plot there.
    QVERIFY(rows10.isEmpty() || rows10.first() > 150);
    // The current channel's high-pass: at 25 Hz the green curve is far below 0 dB.
    const QVector<int> rows0 = rowsNear(look, 40 + freqToX(25, 927), green, 20);
    // Empty is accepted for the same reason.
    QVERIFY(rows0.isEmpty() || rows0.first() > 150);
    // Its -4 dB dip at 400 Hz, between the markers' rows and the 0 dB line.
    const QVector<int> dip = rowsNear(look, 40 + freqToX(400, 927) + 12, green, 20);
    QVERIFY(!dip.isEmpty());
    // A -4 dB dip lies about 29 rows below row 98, so 10 rows is a loose floor.
    QVERIFY(dip.first() > 98 + 10);
    // The fill darkens the area between the curve and the 0 dB row.
    const QRgb filled = look.pixel(40 + freqToX(1250, 927) + 14, 96 - 6);
    // The pixel is 6 rows above the 0 dB line, under the +3 dB bell at 1250 Hz, which is about 22
    // rows tall. Its green must fall below the plain plot's.
    QVERIFY(qGreen(filled) < plotBackground.green());
}

void TestCDovStatic::currentChannelDrawnOnceInGreen()
{
    makeTuned(0);
    // The current channel's own selector is on, and must not add a second curve.
    curveVisible[0] = 1;
    auto graph = makeGraph(0);
    const QImage look = grab(*graph);
    // No pixel anywhere in the plot may be near #ee1b24, while the green curve must be present at
    // the +5 dB band.
    QVERIFY(!anyPixelNear(look, graph->plotArea(), QColor(QStringLiteral("#ee1b24")), 40));
    QVERIFY(!rowsNear(look, 40 + freqToX(50, 927) + 12, green, 20).isEmpty());
    // Not even under the green one: the graph looks as with the channel's selector off.
    const QImage recorded = grabRecorded(*graph);
    curveVisible[0] = 0;
    auto unselected = makeGraph(0);
    // Both direct and recorded grabs must equal those of a graph built with the selector off.
    QVERIFY(look == grab(*unselected));
    QVERIFY(recorded == grabRecorded(*unselected));
}

void TestCDovStatic::lockedShowsGridAndFlatLine()
{
    makeTuned(0);
    curveVisible[4] = 1;
    setBand(4, 15, 1000, 50, 10.0);
    auto graph = makeGraph(0);
    // Point 12 is selected before locking; the lock must still hide its marker.
    graph->selectPoint(12);
    dataLocked = 1;
    const QImage look = grab(*graph);
    keepLook(look, QStringLiteral("eqgraph-locked"));

    QVERIFY(graph->pointMarker()->geometry().isEmpty());
    // Channel 0 is tuned, yet it shows the flat 0 dB line on the same rows as a flat channel.
    for (int x : { 60, 300, 610, 940 })
        QCOMPARE(rowsNear(look, x, green, 20), QVector<int>({ 97, 98 }));
    // No point discs, no other curve, only grid and background in the plot's corners.
    const QRect band12 = graph->curveModel().pointRects[12].toRect();
    // #201b1b is the point disc colour also used in pointPicturesDrawAsThePainterDoes. Tolerance 2
    // keeps grid pixels from matching.
    QVERIFY(!anyPixelNear(look, band12, QColor(QStringLiteral("#201b1b")), 2));
    // Channel 4 is visible with a +10 dB band, yet no pixel near #fff002 may appear.
    QVERIFY(!anyPixelNear(look, graph->plotArea(), QColor(QStringLiteral("#fff002")), 40));
    // (60, 20) lies above any curve in the plot's top left corner and must be exactly the plot
    // background.
    QVERIFY(colourNear(look.pixel(60, 20), plotBackground, 0));
}

// The other channels' curves come from what the graph kept; a picture recorder makes it stroke
// them afresh. Both must give the same bytes, on a full repaint and on the marker's.
void TestCDovStatic::keptCurvesLookAsStrokedAfresh()
{
    for (int c = 0; c < outputChannelCount; ++c) {
        makeBusy(c);
        curveVisible[c] = 1;
    }
    auto graph = makeGraph(0);
    // A selected point gives the marker a non-empty square for the partial repaint below.
    graph->selectPoint(15);
    const QImage fresh = grabRecorded(*graph);
    // The recording must contain other curves, so the comparisons below are not between two plain
    // plots.
    QVERIFY(anyPixelNear(fresh, graph->plotArea(), QColor(QStringLiteral("#0067fd")), 30));
    const QImage first = grab(*graph);
    // The first direct grab builds the kept layers and the second uses them; both must equal the
    // fresh drawing.
    QVERIFY(first == fresh);
    QVERIFY(grab(*graph) == fresh);

    const QRect area = graph->pointMarker()->geometry();
    QVERIFY(!area.isEmpty());
    // Only the marker's square is rendered; every pixel inside it must match, and pixels outside
    // are not checked.
    const QImage part = grab(*graph, area);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            QCOMPARE(part.pixel(x, y), fresh.pixel(x, y));
    }
}

void TestCDovStatic::layersLookAsDrawnAfresh_data()
{
    QTest::addColumn<QString>("look");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("offset");
    // Every look is checked at ratio 1 without offset; the rows after the loop add ratio 2 and
    // offsets to two of them.
    for (const char *look : { "every band set", "tuned with other curves", "linked channel dragged",
                              "locked", "crossover off, Chinese", "crossover off, English",
                              "theme font", "smaller graph" }) {
        QTest::newRow(look) << QString::fromLatin1(look) << 1.0 << QPointF();
    }
    QTest::newRow("every band set, two device pixels a pixel")
        << QStringLiteral("every band set") << 2.0 << QPointF();
    QTest::newRow("every band set, whole-pixel offset")
        << QStringLiteral("every band set") << 1.0 << QPointF(3, 2);
    QTest::newRow("every band set, half-pixel offset")
        << QStringLiteral("every band set") << 1.0 << QPointF(0.5, 0.5);
    QTest::newRow("tuned with other curves, half-pixel offset")
        << QStringLiteral("tuned with other curves") << 1.0 << QPointF(0.5, 0);
}

// What the kept layers give is what drawing everything afresh gives, byte for byte: at a pixel
// ratio of two, at whole-pixel offsets, and where the layers cannot be used (a half-pixel offset)
// because they are not.
void TestCDovStatic::layersLookAsDrawnAfresh()
{
    QFETCH(QString, look);
    QFETCH(qreal, ratio);
    QFETCH(QPointF, offset);
    std::unique_ptr<EnglishOff> english;
    // The style sheet and translator are put back before any check, so a failing row leaves
    // nothing set for later tests.
    const QString sheet = qApp->styleSheet();
    QSize size(graphWidth, graphHeight);
    // Band 15 is selected by default. The crossover-off rows select 31, the high-pass point, whose
    // label must read OFF in English.
    int selected = 15;
    if (look == QLatin1String("every band set")) {
        for (int c = 0; c < outputChannelCount; ++c) {
            makeBusy(c);
            curveVisible[c] = 1;
        }
    } else if (look == QLatin1String("locked")) {
        makeBusy(0);
        makeBusy(3);
        curveVisible[3] = 1;
        dataLocked = 1;
    } else if (look.startsWith(QLatin1String("crossover off"))) {
        makeTuned(0);
        // Slope 8 turns the high-pass off.
        out(0).hpfSlope = 8;
        selected = 31;
        if (look.endsWith(QLatin1String("English"))) {
            english = std::make_unique<EnglishOff>();
            // Installed only for the English row, and removed right after the grabs.
            QCoreApplication::installTranslator(english.get());
        }
    } else {
        makeTuned(0);
        setBand(2, 10, 250, 100, 8.0);
        setBand(6, 20, 3150, 60, -9.0);
        setCrossover(10, 20, 0, 8, 2500, 0, 3);
        curveVisible[2] = curveVisible[6] = curveVisible[10] = 1;
        if (look == QLatin1String("theme font"))
            qApp->setStyleSheet(QString::fromUtf8(themeFontSheet));
        else if (look == QLatin1String("smaller graph"))
            size = QSize(800, 200);
    }
    auto graph = makeGraph(0, size);
    // Nothing selected at half pixels: a recording places the marker, a child, differently there.
    graph->selectPoint(offset.x() == std::floor(offset.x()) ? selected : -1);
    if (look == QLatin1String("linked channel dragged")) {
        // Channels 0 and 2 share link group 1, so dragging channel 0's band 12 up 40 rows also
        // changes the visible channel 2.
        linkGroups[0] = linkGroups[2] = 1;
        // A grab before the drag makes the layers exist, so the drag must bring them up to date.
        grabThrough(*graph, ratio, offset, false);
        const QPoint centre = centreOf(graph->curveModel().pointRects[12]);
        hoverAt(*graph, centre);
        pressAt(*graph, centre);
        dragTo(*graph, centre + QPoint(0, -40));
        releaseAt(*graph, centre + QPoint(0, -40));
    }

    // Kept first at another ratio, as when the window moves to another screen.
    grabThrough(*graph, ratio == 1 ? 2 : 1, QPointF(), false);
    // kept and again both come from the layers; fresh is replayed from a recording.
    const QImage kept = grabThrough(*graph, ratio, offset, false);
    const QImage again = grabThrough(*graph, ratio, offset, false);
    const QImage fresh = grabThrough(*graph, ratio, offset, true);
    if (english)
        QCoreApplication::removeTranslator(english.get());
    qApp->setStyleSheet(sheet);
    if (look.endsWith(QLatin1String("English"))) {
        // Point 31's label must read OFF once the English translator has been in use.
        QCOMPARE(graph->curveModel().pointInfoText(31), QStringLiteral("OFF"));
    }
    QVERIFY(kept == fresh);
    QVERIFY(again == fresh);
}

void TestCDovStatic::layersDrawnAgainOnlyForTheirOwnChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("staticDraws");
    QTest::addColumn<int>("curveLayouts");
    // The current channel's curve and its fill, each kept as a layer of its own.
    QTest::addColumn<int>("currentDraws");

    // The columns are how many times each counter may grow. The static layer grows only for size,
    // ratio, lock, theme picture, sheet and language. The current channel's stroke and fill must
    // grow together.
    QTest::newRow("repaint") << "repaint" << 0 << 0 << 0;
    QTest::newRow("marker's square") << "marker" << 0 << 0 << 0;
    QTest::newRow("point selected") << "select" << 0 << 0 << 0;
    QTest::newRow("current channel's band") << "current band" << 0 << 0 << 1;
    QTest::newRow("drag step") << "drag" << 0 << 0 << 1;
    QTest::newRow("another channel's band") << "other band" << 0 << 1 << 0;
    // The linked drag changes channel 9 in the model too, so the other curves are laid out again
    // besides the current one.
    QTest::newRow("linked channel follows a drag") << "linked drag" << 0 << 1 << 1;
    QTest::newRow("curve switched on") << "shown" << 0 << 1 << 0;
    QTest::newRow("curve switched off") << "hidden" << 0 << 1 << 0;
    QTest::newRow("channel chosen") << "channel" << 0 << 1 << 1;
    QTest::newRow("size") << "size" << 1 << 1 << 1;
    QTest::newRow("two device pixels a pixel") << "ratio" << 1 << 1 << 1;
    // Locking and unlocking redraw only the static layer; the other curves' layout is reused.
    QTest::newRow("locked") << "locked" << 1 << 0 << 0;
    QTest::newRow("unlocked") << "unlocked" << 1 << 0 << 0;
    QTest::newRow("theme picture") << "picture" << 1 << 0 << 0;
    QTest::newRow("theme sheet") << "sheet" << 1 << 0 << 0;
    QTest::newRow("language") << "language" << 1 << 0 << 0;
}

// Each kept layer is drawn again after the changes that alter it, once, and after no other.
void TestCDovStatic::layersDrawnAgainOnlyForTheirOwnChanges()
{
    QFETCH(QString, change);
    QFETCH(int, staticDraws);
    QFETCH(int, curveLayouts);
    QFETCH(int, currentDraws);
    makeTuned(0);
    makeTuned(4);
    setBand(4, 10, 250, 100, 8.0);
    setBand(9, 20, 3150, 60, -9.0);
    curveVisible[0] = curveVisible[4] = curveVisible[9] = 1;
    auto graph = makeGraph(0);
    graph->selectPoint(17);
    // Three grabs before the counters are read, so every layer is built and settled.
    grab(*graph);
    // The unlocked row locks between the first and second grabs, so its baseline is a locked
    // graph.
    if (change == QLatin1String("unlocked"))
        dataLocked = 1;
    grab(*graph);
    grab(*graph);
    const int staticBefore = graph->staticLayerDraws();
    const int curvesBefore = graph->otherCurvesLayouts();
    const int strokesBefore = graph->currentCurveStrokes();
    const int fillsBefore = graph->currentFillDraws();
    // The static layer must have been drawn at least once by then.
    QVERIFY(staticBefore >= 1);

    const QString sheet = qApp->styleSheet();
    const QString theme = themeOutputPath;
    // Made for every row but installed only by the language row; removeTranslator simply returns
    // false for the others.
    EnglishOff english;
    qreal ratio = 1;
    const QPoint band12 = centreOf(graph->curveModel().pointRects[12]);
    if (change == QLatin1String("marker")) {
        // Repainting only the marker's square must reuse every layer.
        grab(*graph, graph->pointMarker()->geometry());
    } else if (change == QLatin1String("select")) {
        graph->selectPoint(3);
    } else if (change == QLatin1String("current band")) {
        out(0).bands[12].gain = 620;
        // refreshCurve tells the graph of the current channel's change. The other-band row below
        // tells it nothing, and the graph must find the change itself.
        graph->refreshCurve(12);
    } else if (change == QLatin1String("drag") || change == QLatin1String("linked drag")) {
        if (change == QLatin1String("linked drag"))
            linkGroups[0] = linkGroups[9] = 3;
        hoverAt(*graph, band12);
        pressAt(*graph, band12);
        dragTo(*graph, band12 + QPoint(0, -30));
        releaseAt(*graph, band12 + QPoint(0, -30));
    } else if (change == QLatin1String("other band")) {
        out(4).bands[10].gain = 650;
    } else if (change == QLatin1String("shown")) {
        curveVisible[6] = 1;
    } else if (change == QLatin1String("hidden")) {
        curveVisible[9] = 0;
    } else if (change == QLatin1String("channel")) {
        // Channel 4 becomes current and channel 0 becomes an other curve, so both kinds are drawn
        // again.
        configureGraph(*graph, 4);
    } else if (change == QLatin1String("size")) {
        configureGraph(*graph, 0, QSize(800, 200));
    } else if (change == QLatin1String("ratio")) {
        // Only the grabs change: they draw at two device pixels a pixel.
        ratio = 2;
    } else if (change == QLatin1String("locked")) {
        dataLocked = 1;
    } else if (change == QLatin1String("unlocked")) {
        dataLocked = 0;
    } else if (change == QLatin1String("picture")) {
        themeOutputPath = pictures.path() + QStringLiteral("/Missing/");
    } else if (change == QLatin1String("sheet")) {
        qApp->setStyleSheet(QString::fromUtf8(themeFontSheet));
    } else if (change == QLatin1String("language")) {
        // Delivers the posted LanguageChange at once, so the graph has seen it before it paints.
        QCoreApplication::installTranslator(&english);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    // Two grabs: each layer must be drawn again once, then kept for the second.
    grabThrough(*graph, ratio, QPointF(), false);
    grabThrough(*graph, ratio, QPointF(), false);
    // Every global is restored before the checks.
    QCoreApplication::removeTranslator(&english);
    qApp->setStyleSheet(sheet);
    themeOutputPath = theme;

    QCOMPARE(graph->staticLayerDraws() - staticBefore, staticDraws);
    QCOMPARE(graph->otherCurvesLayouts() - curvesBefore, curveLayouts);
    QCOMPARE(graph->currentCurveStrokes() - strokesBefore, currentDraws);
    QCOMPARE(graph->currentFillDraws() - fillsBefore, currentDraws);
}

void TestCDovStatic::otherCurveFollowsTheModel_data()
{
    QTest::addColumn<QString>("edit");
    for (const char *edit : { "band gain", "band frequency", "band Q", "band takes default frequency",
                              "default frequency", "high-pass frequency", "high-pass slope",
                              "low-pass family", "low-pass off", "linked to a dragged channel",
                              "edited while current", "graph size" }) {
        QTest::newRow(edit) << QString::fromLatin1(edit);
    }
}

// Another channel's curve changes without the graph being told; its next repaint shows the change.
void TestCDovStatic::otherCurveFollowsTheModel()
{
    QFETCH(QString, edit);
    makeTuned(0);
    setBand(5, 10, 250, 100, 8.0);
    setBand(5, 20, 1000, 60, -9.0);
    // The rows that set bandType 3 rely on this default of 3150 Hz differing from the working 1000
    // Hz.
    defaultImage.outputs[5].bands[20].frequency = 3150;
    setCrossover(5, 80, 1, 3, 6000, 0, 3);
    curveVisible[5] = 1;
    QSize size(graphWidth, graphHeight);
    auto graph = makeGraph(0);
    // This graph has already drawn channel 5, so each edit must change a curve the graph has kept.
    const QImage before = grab(*graph);

    EqBandRecord &band = out(5).bands[10];
    if (edit == QLatin1String("band gain")) {
        band.gain = 540;
    } else if (edit == QLatin1String("band frequency")) {
        band.frequency = 2000;
    } else if (edit == QLatin1String("band Q")) {
        band.qIndex = 10;
    } else if (edit == QLatin1String("band takes default frequency")) {
        out(5).bands[20].bandType = 3;
    } else if (edit == QLatin1String("default frequency")) {
        // Band 20 is drawn with bandType 3 first; then only the default image changes, to 800 Hz.
        out(5).bands[20].bandType = 3;
        grab(*graph);
        defaultImage.outputs[5].bands[20].frequency = 800;
    } else if (edit == QLatin1String("high-pass frequency")) {
        out(5).hpfFrequency = 200;
    } else if (edit == QLatin1String("high-pass slope")) {
        out(5).hpfSlope = 7;
    } else if (edit == QLatin1String("low-pass family")) {
        out(5).lpfType = 2;
    } else if (edit == QLatin1String("low-pass off")) {
        // Slope 8 turns the low-pass off.
        out(5).lpfSlope = 8;
    } else if (edit == QLatin1String("linked to a dragged channel")) {
        linkGroups[0] = linkGroups[5] = 1;
        const QPoint centre = centreOf(graph->curveModel().pointRects[12]);
        hoverAt(*graph, centre);
        pressAt(*graph, centre);
        dragTo(*graph, centre + QPoint(0, -40));
        releaseAt(*graph, centre + QPoint(0, -40));
        // Link group 1 made the drag reach channel 5's band 12.
        QVERIFY(out(5).bands[12].gain != 600);
    } else if (edit == QLatin1String("edited while current")) {
        // Channel 5 is current while edited, then becomes an other curve again. Its drawing must
        // not come from before that edit.
        configureGraph(*graph, 5);
        grab(*graph);
        band.gain = 540;
        configureGraph(*graph, 0);
    } else {
        // Only the size changes; unaware is built at the same size.
        size = QSize(800, 200);
        configureGraph(*graph, 0, size);
    }

    const QImage after = grab(*graph);
    // A graph built after all edits, with the same selection, has kept nothing earlier. Its
    // equality shows that the first graph followed the model.
    auto unaware = makeGraph(0, size);
    unaware->selectPoint(graph->currentPoint());
    QVERIFY(after == grab(*unaware));
    // The edit must also show in the picture.
    QVERIFY(after != before);
}

// --- Selection --------------------------------------------------------------------------------

void TestCDovStatic::markerOnSelectedPoint()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    graph->selectPoint(17);
    const QImage look = grab(*graph);
    keepLook(look, QStringLiteral("eqgraph-selected"));

    const QRectF square = graph->curveModel().pointRects[17];
    // The marker's square is the point's square grown by 12 pixels on each side and truncated to
    // int: a 16 by 16 point at (100, 50) gives (88, 38), 40 by 40.
    const QRect expected(int(square.x() - 12), int(square.y() - 12), int(square.width() + 24),
                         int(square.height() + 24));
    QCOMPARE(graph->pointMarker()->geometry(), expected);
    // The frame timer runs while a point is selected; refreshCurveMinusOneHidesSelection checks
    // that it stops.
    QVERIFY(graph->pointMarker()->frameTimer()->isActive());
    // The marker's green dot stands where the point's dark disc would be.
    QVERIFY(colourNear(look.pixel(centreOf(square) + QPoint(0, -6)), green, 20));
    // The info text, white, in its box; the two bandwidth handles in green.
    QVERIFY(anyPixelNear(look, graph->curveModel().labelRects[17].toRect(), Qt::white, 30));
    const QRect lower = graph->curveModel().lowerEdgeRects[17];
    // The lower handle's top-left corner must be exactly green.
    QVERIFY(colourNear(look.pixel(lower.topLeft()), green, 0));
}

// Records the regions the graph is painted in.
class PaintLog : public QObject {
public:
    QVector<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        // Returns false, so the graph still gets every paint event; the log only copies the
        // region.
        return false;
    }
};

// A step of the current channel repaints the plot, the points and the selected point's text and
// handles, not the margins beside the plot (where the window's curve selector lies over the
// graph). The marker has followed its point before that repaint: moved during it, the marker would
// have the graph painted a second time under its old and new squares.
void TestCDovStatic::stepRepaintsTheCurveAreaOnce()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    graph->selectPoint(12);
    PaintLog log;
    graph->installEventFilter(&log);
    // The graph is shown and exposed and its first paints are drained. The log is then cleared, so
    // only the step's paints are counted.
    graph->show();
    QVERIFY(QTest::qWaitForWindowExposed(graph.get()));
    QTRY_VERIFY(!log.regions.isEmpty());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    log.regions.clear();

    const QRectF before = graph->curveModel().pointRects[12];
    // +40 raw is +4 dB, so the point must move up, to a smaller top.
    out(0).bands[12].gain = quint16(out(0).bands[12].gain + 40);
    graph->refreshCurve(12);
    const QRectF after = graph->curveModel().pointRects[12];
    QVERIFY(after.top() < before.top());
    const QRect marker = graph->pointMarker()->geometry();
    // The marker already sits on the new square right after refreshCurve, before any paint.
    QCOMPARE(marker, QRect(int(after.x() - 12), int(after.y() - 12), int(after.width() + 24),
                           int(after.height() + 24)));

    // Waits for the first paint, then delivers anything queued so later paints are logged too.
    QTRY_VERIFY(!log.regions.isEmpty());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QRegion first = log.regions.first();
    // The first paint must cover the old and new point squares and the whole plot.
    QVERIFY(first.contains(before.toAlignedRect()));
    QVERIFY(first.contains(after.toAlignedRect()));
    QVERIFY(first.contains(graph->plotArea()));
    // The curve selector covers the graph's last three columns in the window.
    const QRect rightMargin(QPoint(graph->width() - 3, 0), QPoint(graph->width() - 1, graph->height() - 1));
    QVERIFY(!first.intersects(rightMargin));
    // Only the marker's own ripple repaints afterwards, within its square.
    for (int i = 1; i < log.regions.size(); ++i)
        QVERIFY(marker.contains(log.regions[i].boundingRect()));
    graph->removeEventFilter(&log);
}

void TestCDovStatic::refreshCurveMinusOneHidesSelection()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    // A hover alone selects point 12.
    hoverAt(*graph, centreOf(graph->curveModel().pointRects[12]));
    QCOMPARE(graph->currentPoint(), 12);
    QImage look = grab(*graph);
    QVERIFY(!graph->pointMarker()->geometry().isEmpty());
    const QRect label = graph->curveModel().labelRects[12].toRect();
    QVERIFY(anyPixelNear(look, label, Qt::white, 30));
    QVERIFY(handleOutlined(look, graph->curveModel().lowerEdgeRects[12]));

    // -1 clears the selection: the marker's square, its timer, the label text and the handle
    // outlines all go.
    graph->refreshCurve(-1);
    look = grab(*graph);
    QCOMPARE(graph->currentPoint(), -1);
    QVERIFY(graph->pointMarker()->geometry().isEmpty());
    QVERIFY(!graph->pointMarker()->frameTimer()->isActive());
    QVERIFY(!anyPixelNear(look, label, Qt::white, 30));
    QVERIFY(!handleOutlined(look, graph->curveModel().lowerEdgeRects[12]));
    // Dark disc back in place of the marker.
    QVERIFY(colourNear(look.pixel(centreOf(graph->curveModel().pointRects[12]) + QPoint(-5, -5)),
                       QColor(QStringLiteral("#201b1b")), 4));
}

void TestCDovStatic::bypassAndResetRedrawTheCurve()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    const int x = 40 + freqToX(50, 927) + 12;
    // At 50 Hz plus 12 columns, the +5 dB band 3 lifts the curve above row 96.
    QVERIFY(rowsNear(grab(*graph), x, green, 20).first() < 96);

    // With false the bands stop counting, and with true they count again.
    graph->setEqBypass(false);
    // Only the high-pass's rise remains near 50 Hz; the +5 dB bell is gone.
    QVERIFY(rowsNear(grab(*graph), x, green, 20).first() >= 96);
    graph->setEqBypass(true);
    QVERIFY(rowsNear(grab(*graph), x, green, 20).first() < 96);

    // resetEq writes 600 back into the model and into the graph's own copy of the band gains.
    graph->resetEq();
    QCOMPARE(int(out(0).bands[3].gain), 600);
    QCOMPARE(graph->curveModel().bandGain[3], 600);
}

// --- Mouse ------------------------------------------------------------------------------------

void TestCDovStatic::hoverPicksAndSetsCursor_data()
{
    QTest::addColumn<bool>("geq");
    QTest::addColumn<int>("item");     // 0 marker, 1 lower handle, 2 upper handle, 3 H, 4 L
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("cursor");

    // The marker's cursor shows whether it moves both ways (PEQ) or only in gain (GEQ); handles
    // and crossovers move sideways.
    QTest::newRow("PEQ marker") << false << 0 << 12 << int(Qt::SizeAllCursor);
    QTest::newRow("GEQ marker") << true << 0 << 12 << int(Qt::SizeVerCursor);
    QTest::newRow("lower handle") << false << 1 << 17 << int(Qt::SizeHorCursor);
    QTest::newRow("upper handle") << false << 2 << 17 << int(Qt::SizeHorCursor);
    // Points 31 and 32 are the high-pass and low-pass squares, past the bands.
    QTest::newRow("high-pass") << false << 3 << 31 << int(Qt::SizeHorCursor);
    QTest::newRow("low-pass") << false << 4 << 32 << int(Qt::SizeHorCursor);
}

void TestCDovStatic::hoverPicksAndSetsCursor()
{
    QFETCH(bool, geq);
    QFETCH(int, item);
    QFETCH(int, point);
    QFETCH(int, cursor);
    makeTuned(0);
    auto graph = makeGraph(0);
    graph->setGeqMode(geq, false);
    const EQFilter &model = graph->curveModel();
    QPoint pos;
    switch (item) {
    case 0: pos = centreOf(model.pointRects[point]); break;
    case 1: pos = centreOf(model.lowerEdgeRects[point]); break;
    case 2: pos = centreOf(model.upperEdgeRects[point]); break;
    // Items 3 and 4 aim at the crossover point's square, like the marker.
    default: pos = centreOf(model.pointRects[point]); break;
    }
    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, pos);
    QCOMPARE(graph->currentPoint(), point);
    QCOMPARE(int(graph->cursor().shape()), cursor);
    // A hover selects without writing, so nothing is emitted.
    QCOMPARE(spy.count(), 0);

    // Off every item: the arrow, and the selection stays on the last point touched.
    hoverAt(*graph, QPoint(500, 20));
    QCOMPARE(int(graph->cursor().shape()), int(Qt::ArrowCursor));
    QCOMPARE(graph->currentPoint(), point);
}

void TestCDovStatic::hoverThenPressEmitsOnce()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    QVERIFY(graph->hasMouseTracking());
    const QPoint pos = centreOf(graph->curveModel().pointRects[12]);
    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, pos);
    pressAt(*graph, pos);
    // The press emits once, with the point and false.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 12);
    QCOMPARE(spy.at(0).at(1).toBool(), false);
    QCOMPARE(graph->curveModel().dragPoint, 12);
    // Releasing without a move emits nothing more and ends the drag.
    releaseAt(*graph, pos);
    QCOMPARE(graph->curveModel().dragPoint, -1);
    QCOMPARE(spy.count(), 1);
}

void TestCDovStatic::pressOnEmptyAreaDoesNothing()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    // A byte copy of the whole model, compared with memcmp after the gestures.
    const PresetImage before = workingImage;
    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, centreOf(graph->curveModel().pointRects[12]));
    const QPoint empty(500, 20);
    pressAt(*graph, empty);
    dragTo(*graph, empty + QPoint(30, 40));
    releaseAt(*graph, empty + QPoint(30, 40));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(graph->curveModel().dragPoint, -1);
    // The press on empty space leaves the hovered selection on 12.
    QCOMPARE(graph->currentPoint(), 12);
    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
}

void TestCDovStatic::dragItems_data()
{
    QTest::addColumn<bool>("geq");
    QTest::addColumn<int>("item");     // 0 marker, 1 lower handle, 2 upper handle, 3 H, 4 L
    QTest::addColumn<int>("point");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<int>("frequency");  // expected after the drag, -1 = any other than before
    QTest::addColumn<double>("dB");
    QTest::addColumn<int>("qIndex");

    // 1250 Hz band at +3 dB; 66 px = 3 dB on the 176-pixel plot.
    QTest::newRow("PEQ marker moves both ways")
        << false << 0 << 17 << QPoint(60, 44) << -1 << -3.0 << 150;
    // 44 rows at 176 rows for 24 dB is 6 dB, so the marker goes from +3 to -3 dB while Q index 150
    // stays.
    QTest::newRow("PEQ marker straight down keeps the frequency")
        << false << 0 << 17 << QPoint(0, 44) << 1250 << -3.0 << 150;
    // In GEQ mode the 60 sideways pixels are dropped.
    QTest::newRow("GEQ marker moves only the gain")
        << true << 0 << 17 << QPoint(60, 44) << 1250 << -3.0 << 150;
    // Dragged 200 pixels right, past its centre, the lower handle stops at Q index 0.
    QTest::newRow("lower handle past the centre")
        << false << 1 << 17 << QPoint(200, 0) << 1250 << 3.0 << 0;
    // Dragged 300 pixels out, the upper handle stops at 295, the top of the range.
    QTest::newRow("upper handle far out")
        << false << 2 << 17 << QPoint(300, 0) << 1250 << 3.0 << 295;
    // The crossover rows check only the direction of the frequency change; dB and Q index are not
    // read for them.
    QTest::newRow("high-pass to the right") << false << 3 << 31 << QPoint(40, 0) << -1 << 0.0 << 0;
    QTest::newRow("low-pass to the left") << false << 4 << 32 << QPoint(-40, 0) << -1 << 0.0 << 0;
}

void TestCDovStatic::dragItems()
{
    QFETCH(bool, geq);
    QFETCH(int, item);
    QFETCH(int, point);
    QFETCH(QPoint, move);
    QFETCH(int, frequency);
    QFETCH(double, dB);
    QFETCH(int, qIndex);
    makeTuned(0);
    // Channel 5 shares channel 0's link group, so every drag must reach it.
    linkGroups[0] = linkGroups[5] = 2;
    auto graph = makeGraph(0);
    graph->setGeqMode(geq, false);
    const EQFilter &model = graph->curveModel();
    QPoint pos;
    switch (item) {
    case 1: pos = centreOf(model.lowerEdgeRects[point]); break;
    case 2: pos = centreOf(model.upperEdgeRects[point]); break;
    default: pos = centreOf(model.pointRects[point]); break;
    }
    // A copy of channel 0 to compare with after the drag.
    const OutputChannelRecord before = out(0);

    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, pos);
    pressAt(*graph, pos);
    dragTo(*graph, pos + move);
    releaseAt(*graph, pos + move);
    // One emission on the press and one for the drag step; the release adds none.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), point);
    QCOMPARE(spy.at(1).at(1).toBool(), false);

    const OutputChannelRecord &after = out(0);
    if (point < 31) {
        const EqBandRecord &band = after.bands[point];
        if (frequency < 0)
            QVERIFY(band.frequency != before.bands[point].frequency);
        else
            QCOMPARE(int(band.frequency), frequency);
        QCOMPARE(gainRawToDb(band.gain), dB);
        QCOMPARE(int(band.qIndex), qIndex);
        // The linked channel follows what the drag changed.
        if (item == 0)
            QCOMPARE(int(out(5).bands[point].frequency), int(band.frequency));
        else
            QCOMPARE(int(out(5).bands[point].qIndex), qIndex);
    } else if (point == 31) {
        QVERIFY(after.hpfFrequency > before.hpfFrequency);
        QCOMPARE(after.lpfFrequency, before.lpfFrequency);
    } else {
        QVERIFY(after.lpfFrequency < before.lpfFrequency);
        QCOMPARE(after.hpfFrequency, before.hpfFrequency);
    }
    QCOMPARE(channelSettings(0), QByteArray(reinterpret_cast<const char *>(&before.on), 8));
}

void TestCDovStatic::dragStepWithoutChangeIsSilent()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    graph->setGeqMode(true, false);
    const QPoint pos = centreOf(graph->curveModel().pointRects[17]);
    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, pos);
    pressAt(*graph, pos);
    // Within the same whole decibel and, in GEQ mode, sideways: nothing written.
    dragTo(*graph, pos + QPoint(25, 1));
    QCOMPARE(spy.count(), 1);
    // 22 rows down is 3 dB, so the gain steps from +3 to 0 dB and this step emits.
    dragTo(*graph, pos + QPoint(25, 22));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(gainRawToDb(out(0).bands[17].gain), 0.0);
    // The 25 sideways pixels never change the frequency in GEQ mode.
    QCOMPARE(int(out(0).bands[17].frequency), 1250);
}

// A handle pressed off its centre and moved only up and down keeps its frequency, linked
// channels included; one column aside takes that column's.
void TestCDovStatic::filterHandleNudgedInItsColumn()
{
    makeTuned(0);
    // Channel 0's high-pass is at 1000 Hz and linked channel 5's at 400 Hz, so a linked change
    // carries the same difference.
    setCrossover(0, 1000, 0, 3, 12000, 1, 2);
    setCrossover(5, 400, 0, 3, 12000, 1, 2);
    linkGroups[0] = linkGroups[5] = 2;
    auto graph = makeGraph(0);
    graph->setGeqMode(false, false);
    // Pressed 3 pixels right of and 2 pixels below the square's centre.
    const QPoint pos = centreOf(graph->curveModel().pointRects[31]) + QPoint(3, 2);
    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, pos);
    pressAt(*graph, pos);
    const PresetImage before = workingImage;
    // Up-and-down moves alone: only the press has emitted, and the model is unchanged byte for
    // byte.
    dragTo(*graph, pos + QPoint(0, 15));
    dragTo(*graph, pos + QPoint(0, -10));
    QCOMPARE(spy.count(), 1);
    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);

    // One column left of the press column.
    dragTo(*graph, pos + QPoint(-1, -10));
    releaseAt(*graph, pos + QPoint(-1, -10));
    QCOMPARE(spy.count(), 2);
    // Channel 5 moves by the same amount as channel 0, so it ends at 400 + (new - 1000).
    QCOMPARE(int(out(0).hpfFrequency), xToFreq(523, 927));
    QCOMPARE(int(out(5).hpfFrequency), 400 + xToFreq(523, 927) - 1000);
}

// The selection moved by the window (keyboard, band column) must not turn a press on one band
// into a drag of another.
void TestCDovStatic::pressTakesPointUnderPointer()
{
    makeTuned(0);
    auto graph = makeGraph(0);
    const QPoint pos = centreOf(graph->curveModel().pointRects[17]);
    // The hover selects 17; refreshCurve(12) then moves the selection to 12 while the pointer
    // stays on 17.
    hoverAt(*graph, pos);
    graph->refreshCurve(12);
    QCOMPARE(graph->currentPoint(), 12);

    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    pressAt(*graph, pos);
    dragTo(*graph, pos + QPoint(0, 44));
    releaseAt(*graph, pos + QPoint(0, 44));
    // The press drags 17, 44 rows down, from +3 to -3 dB; band 12 keeps its -4 dB.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 17);
    QCOMPARE(gainRawToDb(out(0).bands[17].gain), -3.0);
    QCOMPARE(gainRawToDb(out(0).bands[12].gain), -4.0);

    // After refreshCurve(-1) a press without a hover still picks the point under the pointer.
    graph->refreshCurve(-1);
    spy.clear();
    // Pressed where point 17 now stands after the drag.
    pressAt(*graph, pos + QPoint(0, 44));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 17);
}

// A band's bandwidth handle lying under the high-pass square: the press drags the high-pass,
// never a bandwidth with the crossover's point number, which lies past the band arrays.
void TestCDovStatic::edgeHandleOverHighPassDragsHighPass()
{
    // Band 8 at -9 dB: its handles sit 18 rows above its marker, in the high-pass square's rows.
    setBand(0, 8, 160, 60, -9.0);
    out(0).hpfSlope = 3;
    out(0).hpfType = 0;
    auto graph = makeGraph(0);
    const EQFilter &model = graph->curveModel();
    const QPoint handle = centreOf(model.upperEdgeRects[8]);
    int hpf = 0;
    // Steps the high-pass up from 20 Hz until its square covers the centre of band 8's upper
    // handle, stopping at the first such frequency.
    for (int f = 20; f <= 20000 && hpf == 0; ++f) {
        out(0).hpfFrequency = quint16(f);
        // refreshCurve(-1) makes the model recompute its squares at each step.
        graph->refreshCurve(-1);
        if (model.pointRects[31].toRect().contains(handle))
            hpf = f;
    }
    QVERIFY(hpf > 0);
    // At that frequency the handle still lies on band 8's handle, so both items cover the point.
    QVERIFY(model.upperEdgeRects[8].contains(handle));
    const QByteArray settings = channelSettings(0);
    const OutputChannelRecord before = out(0);

    QSignalSpy spy(graph.get(), &CDovStatic::eqChanged);
    hoverAt(*graph, handle);
    // Hovering there picks the high-pass, point 31.
    QCOMPARE(graph->currentPoint(), 31);
    pressAt(*graph, handle);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 31);
    QCOMPARE(model.dragPoint, 31);
    // No edge drag is set, so no bandwidth is written for index 31.
    QVERIFY(!model.lowerEdgeDrag && !model.upperEdgeDrag);

    dragTo(*graph, handle + QPoint(30, 0));
    releaseAt(*graph, handle + QPoint(30, 0));
    QVERIFY(out(0).hpfFrequency > hpf);
    // The drag moved only the high-pass: the channel settings and all bands stay byte-equal.
    QCOMPARE(channelSettings(0), settings);
    QVERIFY(std::memcmp(out(0).bands, before.bands, sizeof before.bands) == 0);
}

// --- Smooth path ------------------------------------------------------------------------------

void TestCDovStatic::smoothPathSamples()
{
    // Three samples a segment, ends and middles as the Hermite form gives them.
    const QVector<QPointF> points{ { 0, 0 }, { 10, 10 }, { 20, 0 }, { 30, 10 } };
    const QPainterPath path = CDovStatic::smoothPathFromPoints(points);
    QVector<QPointF> samples;
    for (int i = 0; i < path.elementCount(); ++i)
        samples.append(path.elementAt(i));
    // Four points and three segments give at least seven elements.
    QVERIFY(samples.size() >= 7);
    QCOMPARE(samples.first(), QPointF(0, 0));
    QCOMPARE(samples.last(), QPointF(30, 10));
    for (const QPointF &p : points)
        QVERIFY(samples.contains(p));
    // First segment: T1 = 0.5 * (P1 - P0) = (5, 5), T2 = 0.5 * (P2 - P0) = (10, 0);
    // at s = 0.5: 0.5 P0 + 0.5 P1 + 0.125 T1 - 0.125 T2 = (4.375, 5.625).
    QVERIFY(samples.contains(QPointF(4.375, 5.625)));
    // Middle segment, tangents (10, 0) both: (10, 10) to (20, 0) bends through (15, 5).
    QVERIFY(samples.contains(QPointF(15, 5)));

    // One point gives a one-element path, and no points give an empty path.
    const QPainterPath single = CDovStatic::smoothPathFromPoints({ QPointF(3, 4) });
    QCOMPARE(single.elementCount(), 1);
    QVERIFY(CDovStatic::smoothPathFromPoints({}).isEmpty());
}

// The curves are stroked strip by strip from fewer samples; that must not show.
void TestCDovStatic::stripsDrawWhatOneStrokeDraws()
{
    makeTuned(0);
    setCrossover(0, 120, 2, 7, 5000, 0, 7);
    setBand(0, 20, 3150, 10, 12.0);
    EQFilter model;
    const QRect plot(QPoint(40, 10), QPoint(966, 185));
    // Configured on the graph's plot rectangle, so curvePoints are the points the graph would
    // stroke.
    model.configure(plot, 0);

    QImage reference(graphWidth, graphHeight, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    QImage strips = reference;
    {
        QPainter painter(&reference);
        painter.setClipRect(plot);
        painter.setRenderHint(QPainter::Antialiasing);
        // The reference strokes the whole curve in one path with a 2-pixel pen, square caps and
        // bevel joins.
        painter.setPen(QPen(QBrush(green), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawPath(CDovStatic::smoothPathFromPoints(model.curvePoints));
    }
    {
        QPainter painter(&strips);
        painter.setRenderHint(QPainter::Antialiasing);
        CDovStatic::strokeCurve(painter, model.curvePoints, green, plot);
    }
    keepLook(strips, QStringLiteral("eqgraph-strips"));
    int worst = 0;
    qint64 inkReference = 0, inkStrips = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const int a = qGreen(reference.pixel(x, y));
            const int b = qGreen(strips.pixel(x, y));
            worst = qMax(worst, qAbs(a - b));
            inkReference += a;
            inkStrips += b;
        }
    }
    // The curve must actually draw.
    QVERIFY(inkReference > 0);
    // No pixel's green may differ by more than 32 of 255.
    QVERIFY2(worst <= 32, qPrintable(QString::number(worst)));
    // The total green may differ by less than 0.5 %, since the difference times 200 must stay
    // under the reference.
    QVERIFY(qAbs(inkReference - inkStrips) * 200 < inkReference);

    // A repaint of the marker's square draws the same pixels there and no others.
    const QRect area(300, 60, 41, 41);
    QImage part(graphWidth, graphHeight, QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::black);
    {
        QPainter painter(&part);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(area);
        // Clipped to the area as well, so pixels outside it must stay black.
        CDovStatic::strokeCurve(painter, model.curvePoints, green, plot, area);
    }
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QRgb expected = area.contains(x, y) ? strips.pixel(x, y) : qRgb(0, 0, 0);
            QCOMPARE(part.pixel(x, y), expected);
        }
    }
}

void TestCDovStatic::pointPicturesDrawAsThePainterDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("ratio");
    QTest::newRow("one digit") << QStringLiteral("7") << 1;
    QTest::newRow("two digits") << QStringLiteral("31") << 1;
    QTest::newRow("crossover") << QStringLiteral("H") << 1;
    // Sprites kept at two device pixels a pixel must still match the painter.
    QTest::newRow("two digits, two device pixels a pixel") << QStringLiteral("24") << 2;
    QTest::newRow("wider than its square") << QStringLiteral("OFF 1250Hz") << 1;
}

// A point drawn from what is kept of it gives the bytes drawEllipse and drawText give, over any
// ground and wherever it stands on whole pixels, also when the text does not fit its square.
void TestCDovStatic::pointPicturesDrawAsThePainterDoes()
{
    QFETCH(QString, text);
    QFETCH(int, ratio);
    const QColor disc(QStringLiteral("#201b1b"));
    const QPen outline(QBrush(disc), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    const QPen textPen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    // The ground varies in every channel from pixel to pixel, so any difference in blending shows
    // in the bytes.
    QImage ground(120 * ratio, 40 * ratio, QImage::Format_ARGB32_Premultiplied);
    ground.setDevicePixelRatio(ratio);
    for (int y = 0; y < ground.height(); ++y) {
        for (int x = 0; x < ground.width(); ++x)
            ground.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256, (x * y) % 256));
    }
    // One PointSprites serves all three places, so what it kept at the first place must also fit
    // the others.
    PointSprites sprites;
    for (const QPoint &at : { QPoint(10, 5), QPoint(53, 17), QPoint(80, 2) }) {
        // A 17 by 17 square, because QRect from two points includes both corners.
        const QRectF square(QRect(at, at + QPoint(16, 16)));
        QImage drawn = ground;
        QImage kept = ground;
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(font);
            painter.setPen(outline);
            painter.setBrush(disc);
            painter.drawEllipse(square);
            painter.setPen(textPen);
            painter.drawText(square, Qt::AlignCenter, text);
        }
        {
            QPainter painter(&kept);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(font);
            // The sprites take the same font, hints and ratio that the reference painter uses.
            sprites.setStyle(painter.font(), painter.renderHints(), ratio);
            sprites.paintPoint(painter, square, outline, text, textPen);
        }
        // The drawing must change the ground, and the sprites must give the same bytes.
        QVERIFY(drawn != ground);
        QVERIFY(kept == drawn);
    }
}

// QTEST_MAIN rather than the GUI-less main, because the graph is a widget.
QTEST_MAIN(TestCDovStatic)
#include "tst_cdovstatic.moc"
