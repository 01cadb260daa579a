/*
 * Checks myPushButton, a picture button that sizes itself to its normal picture scaled by
 * uiScaleFactor and draws one of several state pictures. It paints its own per-state text in
 * per-state colours and reports enter, leave, double clicks and right releases by signals. A
 * Pictures fixture writes solid-colour PNGs to a temporary directory and the tests hand their
 * paths to the button. Each test then grabs the widget off screen and reads pixel colours, telling
 * each state apart by the distinct fill of its picture. cleanup restores the global scale factor
 * that one test changes.
 */
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "paintcounter.h"

#include <QImage>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each state picture gets its own fill, so a single grabbed pixel tells which picture was drawn.
// The values only need to differ.
const QColor normalFill(0, 128, 0);
const QColor hoverFill(0, 0, 160);
const QColor selectedFill(128, 0, 128);
const QColor selectedHoverFill(0, 128, 128);
const QColor disabledFill(200, 150, 0);
const QColor disabledSelectedFill(150, 75, 0);

// Solid-colour state pictures, named as the windows name theirs (no extension in the path).
class Pictures {
public:
    // Pictures is a member of the test class, so all pictures are written once and reused by every
    // test. Big_Focus is twice the normal size and Tall_Normal twice as tall, and Clear_Normal is
    // transparent so that only text marks its pixels.
    Pictures()
    {
        make("B_Normal", 40, 20, normalFill);
        make("B_Focus", 40, 20, hoverFill);
        make("B_Sel", 40, 20, selectedFill);
        make("B_SelFocus", 40, 20, selectedHoverFill);
        make("B_Disable", 40, 20, disabledFill);
        make("B_DisableSel", 40, 20, disabledSelectedFill);
        make("Big_Focus", 80, 40, hoverFill);
        make("Tall_Normal", 40, 40, normalFill);
        make("Clear_Normal", 60, 20, Qt::transparent);
    }

    // Returns the path without the .png that make appends, which is the form the button is given.
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

private:
    // qFatal ends the whole run, since no test in the class can check anything without its
    // pictures.
    void make(const char *name, int w, int h, const QColor &colour)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(colour);
        if (!image.save(path(name) + QStringLiteral(".png")))
            qFatal("cannot write the fixture picture %s", name);
    }

    // The directory and its pictures are removed when the fixture is destroyed.
    QTemporaryDir dir;
};

QImage look(myPushButton &button)
{
    // grab renders the widget without it being shown. Converting to ARGB32 gives one pixel format,
    // so pixelColor matches the QColor constants and two grabs can be compared with ==.
    return button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether some fully opaque pixel is within `tolerance` of the colour in every channel.
bool shows(const QImage &image, const QColor &colour, int tolerance = 24)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels count, so a transparent background never matches. The
            // tolerance leaves room for antialiased text edges.
            if (c.alpha() == 255 && qAbs(c.red() - colour.red()) <= tolerance
                && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    }
    return false;
}

// Rows of pixels that differ from the top-left corner.
QList<int> markedRows(const QImage &image)
{
    QList<int> rows;
    // The top-left pixel stands for the background, so an empty result means nothing but
    // background was drawn. Each row is listed once, at its first differing pixel.
    const QRgb corner = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != corner) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

// Enter and Leave are sent directly, so hovering does not depend on where the real cursor is.
void hover(QWidget &w)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&w, &enter);
}

void unhover(QWidget &w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
}

void sendMouse(QWidget &w, QEvent::Type type, Qt::MouseButton button, const QPointF &at)
{
    // A release reports no held buttons, while a press or double click reports its button as held,
    // as the platform's own events do.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, w.mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

class TestMyPushButton : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void sizeFromNormalPicture_data();
    void sizeFromNormalPicture();
    void statePictures_data();
    void statePictures();
    void textColours_data();
    void textColours();
    void toolkitTextOnlyWhenNoOwnText();
    void textTopOffset();
    void disabledWhileHoveredDoesNotStayHovered();
    void enterAndLeave();
    void doubleClickAndRightRelease();
    void selectStateNotifiesAndRepaintsOnChange();
    void limitsThePixmapCache();

private:
    Pictures pictures;
};

// uiScaleFactor is global. Resetting it after every test keeps the scaled row from changing the
// sizes seen by later tests.
void TestMyPushButton::cleanup()
{
    uiScaleFactor = 1.0f;
}

// The button takes the size of its normal picture times uiScaleFactor, whatever the hover
// picture's size. A 40 by 20 picture at 2.0 gives 80 by 40, and a missing normal picture gives 0
// by 0.
void TestMyPushButton::sizeFromNormalPicture_data()
{
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<float>("scale");
    QTest::addColumn<QSize>("size");

    QTest::newRow("same sizes") << pictures.path("B_Normal") << pictures.path("B_Focus") << 1.0f
                                << QSize(40, 20);
    QTest::newRow("larger hover picture") << pictures.path("B_Normal") << pictures.path("Big_Focus")
                                          << 1.0f << QSize(40, 20);
    QTest::newRow("scaled twice") << pictures.path("B_Normal") << pictures.path("B_Focus") << 2.0f
                                  << QSize(80, 40);
    QTest::newRow("missing normal picture") << pictures.path("Nothing_Normal")
                                            << pictures.path("B_Focus") << 1.0f << QSize(0, 0);
}

void TestMyPushButton::sizeFromNormalPicture()
{
    QFETCH(QString, normal);
    QFETCH(QString, hover);
    QFETCH(float, scale);
    QFETCH(QSize, size);

    // The scale is set before setStatePixmaps loads the pictures.
    uiScaleFactor = scale;
    myPushButton button;
    button.setStatePixmaps(normal, hover, pictures.path("B_Sel"), QString());
    // Size, minimum and maximum all match, so a layout cannot stretch the button away from its
    // picture.
    QCOMPARE(button.size(), size);
    QCOMPARE(button.minimumSize(), size);
    QCOMPARE(button.maximumSize(), size);
    // With no picture there is nothing to hover. Below, the hover helper needs the global ::,
    // because the fetched QString named hover hides it.
    if (size.isEmpty())
        return;
    // The hover picture is fitted to the normal one and covers the whole button.
    ::hover(button);
    const QImage image = look(button);
    QCOMPARE(image.pixelColor(0, 0), hoverFill);
    // The hover fill in both opposite corners shows that the 80 by 40 picture was fitted to the
    // button rather than drawn at its own size or cropped.
    QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1), hoverFill);
}

// Each row names the expected fill at pixel (1, 1), and an invalid colour means no picture is
// drawn, leaving the pixel transparent. Hovering is ignored while disabled, and selected-hover
// falls back to the selected picture when it has none of its own. A disabled selected button shows
// the selected picture even when a disabled-selected one is given.
void TestMyPushButton::statePictures_data()
{
    QTest::addColumn<bool>("disabledPictures");
    QTest::addColumn<bool>("selectedHoverPicture");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("fill"); // invalid: no picture drawn

    QTest::newRow("normal") << false << true << false << false << true << normalFill;
    QTest::newRow("hovered") << false << true << false << true << true << hoverFill;
    QTest::newRow("selected") << false << true << true << false << true << selectedFill;
    QTest::newRow("selected hovered") << false << true << true << true << true << selectedHoverFill;
    QTest::newRow("selected hovered, no own picture")
        << false << false << true << true << true << selectedFill;
    QTest::newRow("disabled") << true << true << false << false << false << disabledFill;
    QTest::newRow("disabled hovered") << true << true << false << true << false << disabledFill;
    QTest::newRow("disabled selected shows selected")
        << true << true << true << false << false << selectedFill;
    QTest::newRow("disabled without pictures") << false << true << false << false << false << QColor();
    QTest::newRow("disabled selected without pictures")
        << false << true << true << false << false << selectedFill;
}

void TestMyPushButton::statePictures()
{
    QFETCH(bool, disabledPictures);
    QFETCH(bool, selectedHoverPicture);
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QFETCH(bool, enabled);
    QFETCH(QColor, fill);

    myPushButton button;
    button.setStatePixmaps(pictures.path("B_Normal"), pictures.path("B_Focus"),
                           pictures.path("B_Sel"),
                           selectedHoverPicture ? pictures.path("B_SelFocus") : QString(),
                           disabledPictures ? pictures.path("B_Disable") : QString(),
                           disabledPictures ? pictures.path("B_DisableSel") : QString());
    button.setEnabled(enabled);
    // With false as its second argument, setSelectState does not emit mouseEntered.
    // selectStateNotifiesAndRepaintsOnChange shows that it does when the argument is true.
    button.setSelectState(selected, false);
    if (hovered)
        hover(button);

    const QColor corner = look(button).pixelColor(1, 1);
    if (fill.isValid())
        QCOMPARE(corner, fill);
    else
        QCOMPARE(corner.alpha(), 0);
}

// Text colours come per state: normal, hover, selected, then an invalid disabled colour, which
// leaves disabled text in the colour the disabled row expects. A selected and hovered button takes
// the hover colour. Selected buttons draw SS and all others HH.
void TestMyPushButton::textColours_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("normal") << false << false << true << "HH" << QColor("#000");
    QTest::newRow("hovered") << false << true << true << "HH" << QColor("#F00");
    QTest::newRow("selected") << true << false << true << "SS" << QColor("#FFF");
    QTest::newRow("selected hovered takes the hover colour")
        << true << true << true << "SS" << QColor("#F00");
    QTest::newRow("disabled") << false << false << false << "HH" << QColor("#434d57");
}

void TestMyPushButton::textColours()
{
    QFETCH(bool, selected);
    QFETCH(bool, hovered);
    QFETCH(bool, enabled);
    QFETCH(QString, label);
    QFETCH(QColor, colour);

    myPushButton button;
    button.setStatePixmaps(pictures.path("B_Normal"), pictures.path("B_Focus"),
                           pictures.path("B_Sel"), QString());
    button.setTextColors(QColor("#000"), QColor("#F00"), QColor("#FFF"), QColor());
    button.setButtonTexts(QStringLiteral("HH"), QStringLiteral("SS"));
    button.setEnabled(enabled);
    button.setSelectState(selected, false);
    if (hovered)
        hover(button);

    const QImage image = look(button);
    QVERIFY(shows(image, colour));
    // The text of the other state is not drawn: its rows hold only the one label.
    myPushButton other;
    other.setStatePixmaps(pictures.path("B_Normal"), pictures.path("B_Focus"),
                          pictures.path("B_Sel"), QString());
    other.setTextColors(QColor("#000"), QColor("#F00"), QColor("#FFF"), QColor());
    other.setButtonTexts(label, label);
    other.setEnabled(enabled);
    other.setSelectState(selected, false);
    if (hovered)
        hover(other);
    // A button given the same label for both states must grab pixel for pixel like the first one.
    // If the other state's text were drawn too, the images would differ.
    QCOMPARE(look(other), image);
}

// The toolkit text set with setText shows only when both own texts are empty. A lone space as own
// text draws nothing visible yet still hides the toolkit text, so the transparent picture stays
// unmarked.
void TestMyPushButton::toolkitTextOnlyWhenNoOwnText()
{
    myPushButton button;
    button.setStatePixmaps(pictures.path("Clear_Normal"), QString(), QString(), QString());
    button.setText(QStringLiteral("HHHH"));
    // Own texts given: the toolkit's text must not show through underneath.
    button.setButtonTexts(QStringLiteral(" "), QString());
    QVERIFY(markedRows(look(button)).isEmpty());

    // With empty own texts the toolkit's text is drawn, in black as far as shows can tell.
    button.setButtonTexts(QString(), QString());
    QVERIFY(shows(look(button), QColor("#000")));
    button.setText(QStringLiteral("HHHH HHHH"));
    QVERIFY(!markedRows(look(button)).isEmpty());
}

// On a 40-pixel-tall picture the text starts in the upper half. An offset of 10 moves its first
// marked row to row 20 or lower down.
void TestMyPushButton::textTopOffset()
{
    myPushButton button;
    button.setStatePixmaps(pictures.path("Tall_Normal"), QString(), QString(), QString());
    button.setButtonTexts(QStringLiteral("HH"), QString());
    QVERIFY(markedRows(look(button)).first() < 20);
    button.setTextTopOffset(10);
    const QList<int> rows = markedRows(look(button));
    QVERIFY(!rows.isEmpty());
    QVERIFY(rows.first() >= 20);
}

// Without disabled pictures, a disabled button draws nothing, even while hovered. The button still
// tracks Enter and Leave while disabled, so enabling it again shows the hover picture only if no
// Leave came in between.
void TestMyPushButton::disabledWhileHoveredDoesNotStayHovered()
{
    myPushButton button;
    button.setStatePixmaps(pictures.path("B_Normal"), pictures.path("B_Focus"),
                           pictures.path("B_Sel"), QString());
    hover(button);
    QCOMPARE(look(button).pixelColor(1, 1), hoverFill);
    button.setEnabled(false);
    QCOMPARE(look(button).pixelColor(1, 1).alpha(), 0);
    // Enabled again with the mouse still over it, the button is hovered again ...
    button.setEnabled(true);
    QCOMPARE(look(button).pixelColor(1, 1), hoverFill);
    // ... and with the mouse gone while it was disabled, it is not.
    button.setEnabled(false);
    unhover(button);
    button.setEnabled(true);
    QCOMPARE(look(button).pixelColor(1, 1), normalFill);
}

// mouseEntered and mouseLeaved fire even while the button is disabled, but the hover picture shows
// only when it is enabled. The Leave sent before enabling ends the hover, so the later Enter is
// counted anew.
void TestMyPushButton::enterAndLeave()
{
    myPushButton button;
    button.setStatePixmaps(pictures.path("B_Normal"), pictures.path("B_Focus"),
                           pictures.path("B_Sel"), QString());
    QSignalSpy entered(&button, &myPushButton::mouseEntered);
    QSignalSpy left(&button, &myPushButton::mouseLeaved);

    button.setEnabled(false);
    hover(button);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(look(button).pixelColor(1, 1).alpha(), 0);
    unhover(button);
    QCOMPARE(left.count(), 1);
    button.setEnabled(true);

    hover(button);
    QCOMPARE(entered.count(), 2);
    QCOMPARE(look(button).pixelColor(1, 1), hoverFill);
    unhover(button);
    QCOMPARE(left.count(), 2);
    QCOMPARE(look(button).pixelColor(1, 1), normalFill);
}

// A left double click arrives as press, release, double click, release, and yields two clicked
// signals and one doubleClicked. The right-button sequence emits rightButtonClicked on each
// release with the global point, and adds neither clicked nor doubleClicked.
void TestMyPushButton::doubleClickAndRightRelease()
{
    myPushButton button;
    button.setStatePixmaps(pictures.path("B_Normal"), QString(), QString(), QString());
    button.show();
    QSignalSpy clicked(&button, &myPushButton::clicked);
    QSignalSpy doubleClicked(&button, &myPushButton::doubleClicked);
    QSignalSpy right(&button, &myPushButton::rightButtonClicked);
    const QPointF at(5, 6);

    // What the platform sends for a left double click.
    sendMouse(button, QEvent::MouseButtonPress, Qt::LeftButton, at);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, at);
    sendMouse(button, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::LeftButton, at);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(right.count(), 0);

    sendMouse(button, QEvent::MouseButtonPress, Qt::RightButton, at);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::RightButton, at);
    sendMouse(button, QEvent::MouseButtonDblClick, Qt::RightButton, at);
    sendMouse(button, QEvent::MouseButtonRelease, Qt::RightButton, at);
    QCOMPARE(right.count(), 2);
    QCOMPARE(right.at(0).at(0).toPoint(), button.mapToGlobal(QPoint(5, 6)));
    QCOMPARE(doubleClicked.count(), 1);
    QCOMPARE(clicked.count(), 2);
}

// With true as its second argument, setSelectState emits mouseEntered on every call, changed or
// not, but repaints only when the state changes. With false it emits nothing.
void TestMyPushButton::selectStateNotifiesAndRepaintsOnChange()
{
    myPushButton button;
    button.setStatePixmaps(pictures.path("B_Normal"), QString(), pictures.path("B_Sel"), QString());
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    PaintCounter paints;
    button.installEventFilter(&paints);
    QSignalSpy entered(&button, &myPushButton::mouseEntered);

    button.setSelectState(true, true);
    QVERIFY(button.selectState());
    QCOMPARE(entered.count(), 1);
    // The repaint is posted, so QTRY_VERIFY waits for the event loop to deliver it.
    QTRY_VERIFY(paints.count > 0);

    paints.count = 0;
    button.setSelectState(true, true);
    QCOMPARE(entered.count(), 2);
    // Pending events are run, so a repaint, had one been posted, would already be counted.
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);

    button.setSelectState(false, false);
    QVERIFY(!button.selectState());
    QCOMPARE(entered.count(), 2);
    QTRY_VERIFY(paints.count > 0);
}

// Constructing a button sets the application-wide pixmap cache limit to 1 KB, overriding the limit
// set just before.
void TestMyPushButton::limitsThePixmapCache()
{
    QPixmapCache::setCacheLimit(10240);
    myPushButton button;
    QCOMPARE(QPixmapCache::cacheLimit(), 1);
}

QTEST_MAIN(TestMyPushButton)
#include "tst_mypushbutton.moc"
