/*
 * Checks the picture-backed combo box and its item delegate. Solid PNG pictures written once into
 * a temporary folder stand in for the normal and hover looks. Each test builds a box, shows it
 * where it must be painted, and inspects either widget state or the grabbed pixels. pixelsOf turns
 * a colour into a bounding box, so text placement can be measured without knowing the font.
 */
#include "widgets/comboboxdelegate.h"
#include "widgets/comboxbtn.h"
#include "widgets/popuplineedit.h"

#include "kitpictures.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace {

const QColor normalColour(0x30, 0x60, 0xc0);
const QColor hoverColour(0xc0, 0x90, 0x20);

// The bounding box of every non-transparent pixel within `tolerance` of `colour`. It stays empty
// when none match, and the callers use that empty box to mean nothing was drawn.
QRect pixelsOf(const QImage &image, QColor colour, int tolerance) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0 && colourNear(image.pixel(x, y), colour, tolerance))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TestComBoxBtn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensOnlyWithTwoItems_data();
    void opensOnlyWithTwoItems();
    void listShowsAtMostTwentyRows();
    void lineEditCoversTheBox();
    void textIsCentredInColour();
    void statePictures();
    void disabledIsFaintAndIgnoresHover();
    void hoverPictureKeepsItsOwnSize();
    void wheelLeavesTheIndex();
    void delegateCentresItems();

private:
    QTemporaryDir dir;
    QString normal, hover, smallHover;
};

void TestComBoxBtn::initTestCase() {
    QVERIFY(dir.isValid());
    // 69 by 22 is the size statePictures expects the box to take from its normal picture. The 20
    // by 10 hover picture tests drawing at the picture's own size.
    normal = writePicture(dir.path(), "InputSource_Normal", QSize(69, 22), normalColour);
    hover = writePicture(dir.path(), "InputSource_Focus", QSize(69, 22), hoverColour);
    smallHover = writePicture(dir.path(), "Small_Focus", QSize(20, 10), hoverColour);
}

void TestComBoxBtn::opensOnlyWithTwoItems_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("opens");
    // Across the 69-pixel width: 3 is the left end, 34 the centre and 66 where the toolkit would
    // draw its arrow. Each place is paired with zero, one and two items, and only two items opens
    // the list.
    for (int x : {3, 34, 66}) {
        const QByteArray where = x == 66 ? "arrow end" : x == 3 ? "left end" : "centre";
        QTest::newRow(QByteArray("no item, " + where).constData()) << 0 << x << false;
        QTest::newRow(QByteArray("one item, " + where).constData()) << 1 << x << false;
        QTest::newRow(QByteArray("two items, " + where).constData()) << 2 << x << true;
    }
}

void TestComBoxBtn::opensOnlyWithTwoItems() {
    QFETCH(int, items);
    QFETCH(int, x);
    QFETCH(bool, opens);
    QWidget window;
    auto *box = new ComBoxBtn(&window);
    box->setStatePixmaps(normal, hover);
    for (int i = 0; i < items; ++i)
        box->addItem(QStringLiteral("Item %1").arg(i));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Whatever the press lands on (the text or the place of the toolkit's arrow) takes one path.
    QWidget *target = box->childAt(x, 11);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(box, QPoint(x, 11)));
    QCOMPARE(box->view()->isVisible(), opens);
    // Each way of opening is checked from a closed list, so a list left open by one step cannot
    // make the next pass.
    box->hidePopup();

    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(x, 11));
    QCOMPARE(box->view()->isVisible(), opens);
    box->hidePopup();

    box->popupTop();
    QCOMPARE(box->view()->isVisible(), opens);
    box->hidePopup();

    // The keyboard's ways of opening take the same rule.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QCOMPARE(box->view()->isVisible(), opens);
    box->hidePopup();
    QTest::keyClick(box, Qt::Key_F4);
    QCOMPARE(box->view()->isVisible(), opens);
    box->hidePopup();
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(box->view()->isVisible(), opens);
    box->hidePopup();
}

void TestComBoxBtn::listShowsAtMostTwentyRows() {
    ComBoxBtn box;
    box.setStatePixmaps(normal, hover);
    for (int i = 0; i < 30; ++i)
        box.addItem(QString::number(i));
    // With 30 items the box still shows at most 20 at once.
    QCOMPARE(box.maxVisibleItems(), 20);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.popupTop();
    QVERIFY(box.view()->isVisible());
    const int row = box.view()->sizeHintForRow(0);
    QVERIFY(row > 0);
    // The viewport must be between 19 and 20 rows tall. This shows the cap applies to the open
    // list and not only to the property.
    QVERIFY(box.view()->viewport()->height() <= 20 * row);
    QVERIFY(box.view()->viewport()->height() >= 19 * row);
    box.hidePopup();
}

void TestComBoxBtn::lineEditCoversTheBox() {
    ComBoxBtn box;
    box.addItems({QStringLiteral("6dB/Oct"), QStringLiteral("12dB/Oct")});
    auto *edit = qobject_cast<PopupLineEdit *>(box.lineEdit());
    QVERIFY(edit);
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->alignment(), Qt::AlignCenter);
    QVERIFY(dynamic_cast<ComboBoxDelegate *>(box.itemDelegate()));

    box.setStatePixmaps(normal, hover);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The edit must fill the box after showing, after a resize to 90 by 30, and after a style
    // sheet adds padding. Padding from a style sheet must therefore not shrink it.
    QCOMPARE(edit->geometry(), box.rect());
    box.setFixedSize(90, 30);
    QCOMPARE(edit->geometry(), box.rect());
    box.setStyleSheet(QStringLiteral("QComboBox{padding:4px;}"));
    QCOMPARE(edit->geometry(), box.rect());
}

void TestComBoxBtn::textIsCentredInColour() {
    ComBoxBtn box;
    box.setStatePixmaps(normal, hover);
    // A wide and a narrow text both have to come out centred, so the centring cannot depend on
    // text width.
    box.addItems({QStringLiteral("WWWW"), QStringLiteral("ii")});
    box.setTextColor(QStringLiteral("#f00"));
    // Setting the colour rewrites the line edit's whole style sheet, which keeps its background
    // transparent and its padding at zero.
    QCOMPARE(box.lineEdit()->styleSheet(), QStringLiteral("background:transparent;padding:0px;color:#f00"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    for (int index : {0, 1}) {
        box.setCurrentIndex(index);
        const QImage look = box.grab().toImage();
        keepLook(look, QStringLiteral("comboxbtn-text-%1").arg(index));
        QCOMPARE(box.lineEdit()->geometry(), box.rect());
        // A tolerance of 90 around pure red catches the antialiased edges of the glyphs.
        const QRect text = pixelsOf(look, QColor(255, 0, 0), 90);
        QVERIFY2(!text.isEmpty(), "no red text drawn");
        QVERIFY2(qAbs(text.center().x() - box.width() / 2) <= 2,
                 qPrintable(QStringLiteral("text centre %1").arg(text.center().x())));
        // The text centre may sit 2 pixels off horizontally and 3 vertically from the middle of
        // the box.
        QVERIFY(qAbs(text.center().y() - box.height() / 2) <= 3);
    }

    box.setTextColor(QStringLiteral("#fff"));
    // After the switch to white, no red pixel may remain, so the colour is replaced and not
    // layered.
    QVERIFY(pixelsOf(box.grab().toImage(), QColor(255, 0, 0), 90).isEmpty());
}

void TestComBoxBtn::statePictures() {
    ComBoxBtn box;
    box.setStatePixmaps(normal, hover);
    // The pictures set the size: 69 by 22, as written in initTestCase.
    QCOMPARE(box.size(), QSize(69, 22));
    QCOMPARE(box.styleSheet(), QStringLiteral("QComboBox{background:transparent;padding:0px;}"));
    box.addItems({QStringLiteral("A"), QStringLiteral("B")});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QVERIFY(colourNear(box.grab().toImage().pixel(2, 2), normalColour));
    // Enter and Leave events are sent directly, so no real pointer is needed. (2, 2) and (66, 19)
    // sample opposite corners of the picture.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    const QImage hovered = box.grab().toImage();
    keepLook(hovered, QStringLiteral("comboxbtn-hover"));
    QVERIFY(colourNear(hovered.pixel(2, 2), hoverColour));
    QVERIFY(colourNear(hovered.pixel(66, 19), hoverColour));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    QVERIFY(colourNear(box.grab().toImage().pixel(66, 19), normalColour));
}

void TestComBoxBtn::disabledIsFaintAndIgnoresHover() {
    // What the toolkit draws under the picture, from a box without pictures in the same state.
    ComBoxBtn bare;
    bare.setStyleSheet(QStringLiteral("QComboBox{background:transparent;padding:0px;}"));
    bare.setFixedSize(69, 22);
    bare.addItems({QStringLiteral("A"), QStringLiteral("B")});
    bare.setEnabled(false);
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    const QColor under = bare.grab().toImage().pixelColor(2, 2);

    ComBoxBtn box;
    box.setStatePixmaps(normal, hover);
    box.addItems({QStringLiteral("A"), QStringLiteral("B")});
    box.setEnabled(false);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    const QImage look = box.grab().toImage();
    keepLook(look, QStringLiteral("comboxbtn-disabled"));
    // The normal picture at 30 % opacity over that colour. Over white, for example, red 0x30 gives
    // int(0.3 × 48 + 0.7 × 255) = 192. It must be the normal picture even though Enter was sent,
    // because a disabled box ignores hover.
    const QColor faint(int(0.3 * normalColour.red() + 0.7 * under.red()),
                       int(0.3 * normalColour.green() + 0.7 * under.green()),
                       int(0.3 * normalColour.blue() + 0.7 * under.blue()));
    QVERIFY2(colourNear(look.pixel(2, 2), faint, 4),
             qPrintable(QColor(look.pixel(2, 2)).name() + " against " + faint.name()));

    // A click on the disabled box's edit must not open the list.
    QTest::mouseClick(box.lineEdit(), Qt::LeftButton);
    QVERIFY(!box.view()->isVisible());
}

void TestComBoxBtn::hoverPictureKeepsItsOwnSize() {
    ComBoxBtn box;
    box.setStatePixmaps(normal, smallHover);
    // The box keeps the normal picture's size of 69 by 22 when the hover picture is smaller.
    QCOMPARE(box.size(), QSize(69, 22));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    const QImage look = box.grab().toImage();
    // The 20 by 10 hover picture is drawn at its own size from the top left. (19, 9) is its last
    // pixel, and (21, 9) and (10, 12) fall outside it.
    QVERIFY(colourNear(look.pixel(19, 9), hoverColour));
    QVERIFY(!colourNear(look.pixel(21, 9), hoverColour));
    QVERIFY(!colourNear(look.pixel(10, 12), hoverColour));
}

void TestComBoxBtn::wheelLeavesTheIndex() {
    QWidget window;
    auto *box = new ComBoxBtn(&window);
    box->setStatePixmaps(normal, hover);
    box->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    box->setCurrentIndex(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(box, QOverload<int>::of(&QComboBox::currentIndexChanged));

    // Wheel steps both ways, sent to the box and to its edit without focus. The box must leave
    // each step unaccepted so it can pass to the parent.
    for (QWidget *target : {static_cast<QWidget *>(box), static_cast<QWidget *>(box->lineEdit())}) {
        for (int delta : {120, -120}) {
            const QPoint at(30, 10);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            if (target == box)
                QVERIFY(!wheel.isAccepted());
        }
    }
    box->setFocus();
    // Even with focus, a wheel step must not change the index, and no change signal may have been
    // sent at any point.
    QWheelEvent focused(QPointF(30, 10), box->mapToGlobal(QPoint(30, 10)), QPoint(),
                        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &focused);
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestComBoxBtn::delegateCentresItems() {
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("iii")));
    ComboBoxDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 30);
    // The option asks for left and top alignment. The delegate must still centre the text, within
    // 3 pixels of (100, 15) in the 200 by 30 cell.
    option.displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    option.palette.setColor(QPalette::Text, Qt::red);
    option.state = QStyle::State_Enabled;
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    QRect drawn;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                drawn |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!drawn.isEmpty());
    QVERIFY(qAbs(drawn.center().x() - 100) <= 3);
    QVERIFY(qAbs(drawn.center().y() - 15) <= 3);
}

QTEST_MAIN(TestComBoxBtn)
#include "tst_comboxbtn.moc"
