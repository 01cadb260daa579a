/*
 * Qt Test suite for the theme code. It checks that applyTheme picks a row of themeTable, sets the
 * root, public, output and button paths and installs the bundled style sheet. It checks how
 * scaleStyleSheet and scaleWindowGeometry scale lengths, and how dialogs, value fields, menus and
 * combo lists look once the sheet is applied. applyTheme writes to shared globals, so init puts
 * them back before every test. The colour checks grab each widget to an image, drop the alpha byte
 * and compare plain 0xRRGGBB values.
 */
#include "dialogs/advdlg.h"
#include "dialogs/defaultsourcedlg.h"
#include "dialogs/upgradedlg.h"
#include "dialogs/upgradeprocessdlg.h"
#include "model/devicemodel.h"
#include "widgets/comboxbtn.h"
#include "widgets/menulinefilter.h"
#include "widgets/numspin.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>
#include <QWidget>
#include <QWidgetAction>

namespace {

// Reads the sheet straight from the resources, so tests can compare what applyTheme installed
// against the file. If the resource cannot be opened it returns an empty string, which the first
// test's isEmpty check catches.
QString bundledStyleSheet()
{
    QFile file(QStringLiteral(":/Theme/Default/MainStyle.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Decodes explicitly as UTF-8, whatever the locale codec is; the first test expects applyTheme
    // to do the same.
    return QString::fromUtf8(file.readAll());
}

// Every message of the toolkit while the object lives.
class MessageRecorder {
public:
    // The handler is a plain function pointer with no object behind it, so the recorded text lives
    // in a static list. The constructor does not clear that list, so callers clear it themselves.
    // The previous handler is kept and put back by the destructor, so recording lasts exactly as
    // long as the object's scope.
    MessageRecorder() { previous = qInstallMessageHandler(record); }
    ~MessageRecorder() { qInstallMessageHandler(previous); }
    static QStringList messages;

private:
    // Type and context are ignored: a debug line counts just like a warning, so any message at all
    // fails the parse check.
    static void record(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        messages << text;
    }
    QtMessageHandler previous;
};
QStringList MessageRecorder::messages;

QRgb pixelAt(QWidget &widget, QPoint at)
{
    // grab renders the widget offscreen. The mask drops the alpha byte so results compare equal to
    // 0xRRGGBB constants.
    return widget.grab().toImage().pixel(at) & 0xffffff;
}

// A menu of three plain items, grabbed with the first one under the pointer.
QImage menuPicture(QMenu &menu)
{
    // Three items give the menu a first, a middle and a last row, which the menu tests need.
    // ensurePolished applies the sheet before adjustSize measures the menu; otherwise sizes would
    // come from the unstyled menu. setActiveAction draws the first row as selected without a real
    // pointer.
    menu.addAction(QStringLiteral("One"));
    menu.addAction(QStringLiteral("Two"));
    menu.addAction(QStringLiteral("Three"));
    menu.ensurePolished();
    menu.adjustSize();
    menu.setActiveAction(menu.actions().first());
    return menu.grab().toImage();
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void init();
    void themeZeroInstallsSheetAndFolders();
    // Each *_data slot supplies rows for the slot of the same name without the suffix; init runs
    // again before every row.
    void unknownThemeChangesNothing_data();
    void unknownThemeChangesNothing();
    void lastMatchingRowWins();
    void scaledSheetAboveFactorOne();
    void scaleRule_data();
    void scaleRule();
    void windowGeometryScales();
    void fixedSizeHintFixesTheSize_data();
    void fixedSizeHintFixesTheSize();
    void sheetParsesAndEveryPictureLoads();
    void fontFamiliesReachTheToolkit();
    void dialogBackgrounds_data();
    void dialogBackgrounds();
    void boxedFieldKeepsItsBackgroundAfterFocus();
    void menuItemsAreDarkWithGreenSelection();
    void noLineUnderTheLastMenuItem();
    void comboListSelectionIsGreen();
};

void TestTheme::init()
{
    // Resets everything applyTheme writes to the baseline that unknownThemeChangesNothing expects
    // to stay untouched. A factor of 1 keeps the sheet unscaled, so
    // themeZeroInstallsSheetAndFolders can compare it with the file as it is.
    themeRootPath = QStringLiteral(":/Theme/");
    themePublicPath.clear();
    themeOutputPath.clear();
    themeButtonPath.clear();
    uiScaleFactor = 1.0f;
    qApp->setStyleSheet(QString());
}

void TestTheme::themeZeroInstallsSheetAndFolders()
{
    // The sheet is UTF-8 whatever the locale codec says.
    QTextCodec *const locale = QTextCodec::codecForLocale();
    // Under Latin-1, a decoder that followed the locale would garble the non-ASCII family name and
    // fail the contains check below. The codec is restored right after the call so later tests see
    // the original one.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    applyTheme(currentThemeId);
    QTextCodec::setCodecForLocale(locale);

    // Each path ends in a slash so file names can be appended directly; every sub-folder is the
    // root plus its own name.
    QCOMPARE(themeRootPath, QStringLiteral(":/Theme/Default/"));
    QCOMPARE(themePublicPath, QStringLiteral(":/Theme/Default/Public/"));
    QCOMPARE(themeOutputPath, QStringLiteral(":/Theme/Default/Output/"));
    QCOMPARE(themeButtonPath, QStringLiteral(":/Theme/Default/Button/"));
    const QString sheet = bundledStyleSheet();
    QVERIFY(!sheet.isEmpty());
    // At factor 1 the installed sheet is the file's text unchanged.
    QCOMPARE(qApp->styleSheet(), sheet);
    // The Chinese family name must survive decoding, ahead of its Latin fallback.
    QVERIFY(qApp->styleSheet().contains(
        QStringLiteral("font-family: \"宋体\", \"Arial\", \"WenQuanYi Zen Hei\";")));
}

void TestTheme::unknownThemeChangesNothing_data()
{
    QTest::addColumn<int>("themeId");
    // The test expects these ids, including a negative and a large one, to match no row.
    QTest::newRow("1") << 1;
    QTest::newRow("-1") << -1;
    QTest::newRow("100") << 100;
}

void TestTheme::unknownThemeChangesNothing()
{
    QFETCH(int, themeId);
    applyTheme(themeId);

    // An id with no match is a no-op: it does not reset to defaults, and the values from init
    // survive.
    QCOMPARE(themeRootPath, QStringLiteral(":/Theme/"));
    QVERIFY(themePublicPath.isEmpty());
    QVERIFY(themeOutputPath.isEmpty());
    QVERIFY(themeButtonPath.isEmpty());
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestTheme::lastMatchingRowWins()
{
    // A second row for id 0 names a folder without a style sheet: its folders are taken, and
    // the missing sheet is not an error.
    themeTable.append({QStringLiteral("0"), QStringLiteral("Other")});
    applyTheme(0);
    // Removed before any QCOMPARE, because a failing comparison returns at once and would
    // otherwise leave the extra row behind for later tests.
    themeTable.removeLast();

    QCOMPARE(themeRootPath, QStringLiteral(":/Theme/Other/"));
    QCOMPARE(themeButtonPath, QStringLiteral(":/Theme/Other/Button/"));
    // The missing sheet leaves the application sheet empty; nothing is kept from before.
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestTheme::scaledSheetAboveFactorOne()
{
    uiScaleFactor = 1.5f;
    // Above factor 1, applyTheme must install exactly scaleStyleSheet of the file, so both go
    // through the same rule. 18px is 12px × 1.5.
    applyTheme(0);

    QCOMPARE(qApp->styleSheet(), scaleStyleSheet(bundledStyleSheet(), 1.5f));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("font-size: 18px;")));
}

void TestTheme::scaleRule_data()
{
    QTest::addColumn<float>("factor");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    // Each integer written directly before "px", in any case, is multiplied and positive halves
    // round up: 9 × 1.5 = 13.5 gives 14, 7 × 1.5 = 10.5 gives 11, 1 × 1.5 = 1.5 gives 2. A
    // negative keeps its sign: -2 × 1.5 = -3.
    QTest::newRow("12px at 1.5") << 1.5f << "font-size: 12px;"
                                 << "font-size: 18px;";
    QTest::newRow("halves round up") << 1.5f << "font-size: 9px;"
                                     << "font-size: 14px;";
    QTest::newRow("several") << 1.5f << "padding: 7px 32px; margin: 0px 1px;"
                             << "padding: 11px 48px; margin: 0px 2px;";
    QTest::newRow("negative keeps its sign") << 1.5f << "padding-top: -2px;"
                                             << "padding-top: -3px;";
    QTest::newRow("upper-case unit") << 1.5f << "height: 24PX;"
                                     << "height: 36PX;";
    QTest::newRow("adjacent") << 1.5f << "12px12px"
                              << "18px18px";
    // pt, a space before px, and percentages all stay unchanged: the number must sit right before
    // the unit.
    QTest::newRow("other units stay") << 1.5f << "width: 10pt; gap: 5 px; 60%"
                                      << "width: 10pt; gap: 5 px; 60%";
    // Empty input gives empty output, and factor 1 leaves the text as it is.
    QTest::newRow("empty") << 1.5f << ""
                           << "";
    QTest::newRow("factor 2") << 2.0f << "border: 1px solid #fff;"
                              << "border: 2px solid #fff;";
    QTest::newRow("factor 1 is identity") << 1.0f << "font-size: 9px;"
                                          << "font-size: 9px;";
}

void TestTheme::scaleRule()
{
    QFETCH(float, factor);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QCOMPARE(scaleStyleSheet(sheet, factor), expected);
}

void TestTheme::windowGeometryScales()
{
    QWidget window;
    window.resize(100, 50);
    auto *child = new QWidget(&window);
    child->setGeometry(10, 20, 30, 40);
    auto *grandChild = new QWidget(child);
    grandChild->setGeometry(1, 3, 5, 7);

    // Every descendant is scaled, not only the direct children. Fractions are cut down, unlike the
    // sheet rule: the grandchild's 1, 3, 5, 7 give 1.5, 4.5, 7.5, 10.5 and end up as 1, 4, 7, 10.
    // The child's values scale exactly: (10,20,30,40) becomes (15,30,45,60).
    scaleWindowGeometry(&window, 1.5f);

    QCOMPARE(child->geometry(), QRect(15, 30, 45, 60));
    QCOMPARE(grandChild->geometry(), QRect(1, 4, 7, 10));
    QCOMPARE(window.size(), QSize(150, 75));
}

void TestTheme::fixedSizeHintFixesTheSize_data()
{
    QTest::addColumn<bool>("hint");
    QTest::newRow("fixed-size dialog") << true;
    QTest::newRow("other window") << false;
}

// The hint holds only on Windows: the dialogs that carry it keep their scaled size elsewhere too.
void TestTheme::fixedSizeHintFixesTheSize()
{
    QFETCH(bool, hint);
    QDialog window;
    window.setWindowFlags(hint ? Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint
                               : Qt::WindowCloseButtonHint);
    window.resize(100, 50);
    scaleWindowGeometry(&window, 1.5f);
    QCOMPARE(window.size(), QSize(150, 75));
    // With the hint the minimum and maximum are pinned to the scaled size, so the resize below is
    // clamped back to 150×75. Without it the resize takes effect.
    QCOMPARE(window.minimumSize() == window.size() && window.maximumSize() == window.size(), hint);
    window.resize(300, 200);
    QCOMPARE(window.size() == QSize(150, 75), hint);
}

void TestTheme::sheetParsesAndEveryPictureLoads()
{
    {
        // Scoped to this block so the usual handler is back before the picture checks. The list is
        // cleared after construction because it is static and may hold text from earlier tests.
        MessageRecorder recorder;
        MessageRecorder::messages.clear();
        applyTheme(0);
        // The toolkit parses the sheet when it first styles a widget.
        QPushButton button;
        // Polishing a button makes the toolkit parse the installed sheet, so any parse warning
        // lands in the list and is shown in the failure text.
        button.ensurePolished();
        QVERIFY2(MessageRecorder::messages.isEmpty(),
                 qPrintable(MessageRecorder::messages.join(QLatin1Char('\n'))));
    }

    // Captures everything between "url(" and the first ")". Each capture is loaded as an image,
    // and a null image counts as missing.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    QStringList missing;
    int pictures = 0;
    for (auto it = url.globalMatch(bundledStyleSheet()); it.hasNext(); ++pictures) {
        const QString path = it.next().captured(1);
        if (QImage(path).isNull())
            missing << path;
    }
    // The counter goes up once per match. Requiring more than twenty keeps an empty sheet, or a
    // pattern that matches nothing, from passing with no pictures checked.
    QVERIFY(pictures > 20);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestTheme::fontFamiliesReachTheToolkit()
{
    applyTheme(0);
    QLabel label(QStringLiteral("未连接 Not connect"));
    label.ensurePolished();
    const QStringList families = {QStringLiteral("宋体"), QStringLiteral("Arial"),
                                  QStringLiteral("WenQuanYi Zen Hei")};
    // Families come in the sheet's order, and the 12px size is the sheet's own, unscaled at factor
    // 1.
    QCOMPARE(label.font().families(), families);
    QCOMPARE(label.font().pixelSize(), 12);
    // On a machine without the first two the last one is drawn, and it is installed.
    if (!QFontDatabase().hasFamily(families.at(0)) && !QFontDatabase().hasFamily(families.at(1)))
        QCOMPARE(QFontInfo(label.font()).family(), families.at(2));
}

void TestTheme::dialogBackgrounds_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRgb>("background");
    // Each row names a class and the RGB value expected at a corner that no control covers.
    QTest::newRow("message box") << "QMsgBox" << QRgb(0x343533);
    QTest::newRow("advanced dialog") << "AdvDlg" << QRgb(0x343533);
    QTest::newRow("power-on source dialog") << "DefaultSourceDlg" << QRgb(0x393938);
    QTest::newRow("firmware dialog") << "UpgradeDlg" << QRgb(0x343533);
    QTest::newRow("firmware progress window") << "UpgradeProcessDlg" << QRgb(0x101010);
}

void TestTheme::dialogBackgrounds()
{
    QFETCH(QString, window);
    QFETCH(QRgb, background);
    applyTheme(0);
    std::unique_ptr<QWidget> dialog;
    // Each dialog is built after applyTheme, so the sheet is already in place when grab polishes
    // it.
    if (window == QLatin1String("QMsgBox"))
        dialog.reset(new QMsgBox(nullptr, QStringLiteral("提示"), MsgBoxKind::Information,
                                 MsgBoxButtons::OkOnly, 0));
    else if (window == QLatin1String("AdvDlg"))
        dialog.reset(new AdvDlg(nullptr));
    else if (window == QLatin1String("DefaultSourceDlg"))
        dialog.reset(new DefaultSourceDlg(nullptr));
    else if (window == QLatin1String("UpgradeDlg"))
        dialog.reset(new UpgradeDlg(nullptr));
    else
        dialog.reset(new UpgradeProcessDlg(nullptr));
    // A corner no control covers.
    QCOMPARE(pixelAt(*dialog, QPoint(2, dialog->height() - 3)), background);
    // Only the progress window has a top-left pixel that differs from its fill.
    if (window == QLatin1String("UpgradeProcessDlg"))
        QCOMPARE(pixelAt(*dialog, QPoint(0, 0)), QRgb(0xffffff));
}

void TestTheme::boxedFieldKeepsItsBackgroundAfterFocus()
{
    applyTheme(0);
    AdvDlg dialog(nullptr);
    dialog.show();
    // Focus only takes effect in the active window, so the test waits for activation before
    // calling setFocus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *noise = dialog.findChild<NumSpin *>(QStringLiteral("QSpin_noise"));
    auto *attenuation = dialog.findChild<NumSpin *>(QStringLiteral("QSpin_MainSourceDec"));
    // Inside the border, left of the centred text.
    const QPoint inside(3, noise->height() / 2);
    // At x = 3 the pixel is inside the border and left of the text; at x = 0 it is the border
    // itself.
    QCOMPARE(pixelAt(*noise, inside), QRgb(0x2c2c2c));
    QCOMPARE(pixelAt(*noise, QPoint(0, noise->height() / 2)), QRgb(0x5c5c5c));

    noise->setFocus();
    QCOMPARE(pixelAt(*noise, inside), QRgb(0x505e75));
    attenuation->setFocus();
    // Moving the focus on gives the noise field its plain fill back, and the newly focused
    // attenuation field takes the focus colour.
    QCOMPARE(pixelAt(*noise, inside), QRgb(0x2c2c2c));
    QCOMPARE(pixelAt(*attenuation, inside), QRgb(0x505e75));
}

void TestTheme::menuItemsAreDarkWithGreenSelection()
{
    applyTheme(0);
    QMenu menu;
    const QImage picture = menuPicture(menu);
    const int itemHeight = menu.actionGeometry(menu.actions().at(1)).height();
    const QRect first = menu.actionGeometry(menu.actions().at(0));
    const QRect second = menu.actionGeometry(menu.actions().at(1));
    // Four pixels into the selected first row is its fill. A third of the width left of the second
    // row's centre avoids that row's text.
    QCOMPARE(picture.pixel(first.left() + 4, first.center().y()) & 0xffffff, QRgb(0x20a12d));
    QCOMPARE(picture.pixel(second.center() + QPoint(-second.width() / 3, 0)) & 0xffffff,
             QRgb(0x3c3c3a));
    // The frame and the line under an item share one colour.
    QCOMPARE(picture.pixel(0, itemHeight) & 0xffffff, QRgb(0x686a76));
    // The pixel at the left edge at the first row's height and the bottom line of the second row
    // both show the line colour.
    QCOMPARE(picture.pixel(second.center().x(), second.bottom()) & 0xffffff, QRgb(0x686a76));

    QMenu linkMenu;
    // This object name selects a sheet rule of its own, with a different top-left colour.
    linkMenu.setObjectName(QStringLiteral("QMenu_LinkBtn"));
    const QImage linkPicture = menuPicture(linkMenu);
    QCOMPARE(linkPicture.pixel(0, 0) & 0xffffff, QRgb(0x656464));
}

void TestTheme::noLineUnderTheLastMenuItem()
{
    applyTheme(0);
    QMenu menu;
    const QImage picture = menuPicture(menu);
    const int x = picture.width() / 2;
    const int bottom = picture.height() - 1;
    // The bottom pixel row has the frame colour and the row above it the item fill, so no item
    // line is drawn over the bottom border.
    QCOMPARE(picture.pixel(x, bottom) & 0xffffff, QRgb(0x686a76));
    QCOMPARE(picture.pixel(x, bottom - 1) & 0xffffff, QRgb(0x3c3c3a));
    // The last item keeps its whole height above the border.
    const QRect last = menu.actionGeometry(menu.actions().last());
    QCOMPARE(last.height(), menu.actionGeometry(menu.actions().first()).height());
    QCOMPARE(last.bottom(), bottom);

    // A widget of its own at the end keeps the border below it; a hidden last item counts not.
    auto *row = new QWidgetAction(&menu);
    row->setDefaultWidget(new QLabel(QStringLiteral("Row")));
    menu.addAction(row);
    // With a visible widget action last, the bottom margin is 0. A hidden one is skipped, so the
    // last visible item is a plain action and the margin is -1. A separator at the end brings it
    // back to 0.
    QCOMPARE(menu.contentsMargins().bottom(), 0);
    row->setVisible(false);
    QCOMPARE(menu.contentsMargins().bottom(), -1);
    menu.removeAction(row);
    menu.addSeparator();
    QCOMPARE(menu.contentsMargins().bottom(), 0);
}

void TestTheme::comboListSelectionIsGreen()
{
    applyTheme(0);
    ComBoxBtn combo;
    combo.addItems({QStringLiteral("高电平"), QStringLiteral("低电平"), QStringLiteral("光纤")});
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView *list = combo.view();
    QTRY_VERIFY(list->isVisible());
    // Row 1 is made current while the popup is open, so the grab shows it selected next to an
    // unselected row 2.
    list->setCurrentIndex(combo.model()->index(1, 0));
    const QRect chosen = list->visualRect(combo.model()->index(1, 0));
    const QRect other = list->visualRect(combo.model()->index(2, 0));
    const QImage picture = list->viewport()->grab().toImage();
    // Rows are 22 pixels high; two pixels in from the left edge keeps the sample clear of the
    // text.
    QCOMPARE(chosen.height(), 22);
    QCOMPARE(picture.pixel(chosen.left() + 2, chosen.center().y()) & 0xffffff, QRgb(0x20a12d));
    QCOMPARE(picture.pixel(other.left() + 2, other.center().y()) & 0xffffff, QRgb(0x3c3c3a));
    combo.hidePopup();
}

// Builds a QApplication and runs every private slot in order. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
