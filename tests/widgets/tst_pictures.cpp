// Every picture a window asks for, under the path the window builds, with the size it must have.
// The list is written from the picture inventory, independently of the generator's own table, so
// a misspelt or missized picture fails here before any window shows an empty button.
#include "model/devicemodel.h"
#include "widgets/theme.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

// How strictly a picture's size is fixed.
enum Rule { Exact, AtLeast, AtMostHigh, AtMostWide, Around, Small, Free };

// One picture to check: the path it is loaded from, which has no file suffix except for the two
// Processbar entries, and a size whose meaning depends on rule (ignored for Free, one dimension
// only for AtMostHigh and AtMostWide).
struct Expected {
    QString path;
    QSize size;
    Rule rule;
};

// Builds the full inventory freshly on each call; loadsWithItsSize_data, bundleHoldsNothingElse
// and contactSheet each call it, so all three always see the same list.
QList<Expected> expectedPictures()
{
    QList<Expected> list;
    // Appends one entry per name, each getting prefix + name and the same size and rule; rule
    // defaults to Exact.
    const auto add = [&list](const QString &prefix, const QStringList &names, QSize size,
                             Rule rule = Exact) {
        for (const QString &name : names)
            list.append({prefix + name, size, rule});
    };
    const QString &root = themeRootPath;
    const QStringList nfs{"Normal", "Focus", "Sel"};
    // Expands a base name into one name per state, e.g. states("TY_Btn", {"Normal", "Focus"})
    // gives TY_Btn_Normal and TY_Btn_Focus.
    const auto states = [](const QString &base, const QStringList &suffixes) {
        QStringList names;
        for (const QString &suffix : suffixes)
            names << base + '_' + suffix;
        return names;
    };

    add(themeButtonPath, states("TY_Btn", {"Normal", "Focus"}), {80, 24}, AtLeast);
    add(themeButtonPath, states("Option_Btn", {"Normal", "Focus"}), {48, 20});
    add(themeButtonPath, states("BtnBK", nfs), {51, 21});
    add(themeButtonPath, states("LinkUSB", {"Normal", "Focus", "Sel", "SelFocus"}), {75, 23});
    // Four letters times the three states of nfs gives twelve 20x20 buttons, such as A_Normal and
    // D_Sel.
    for (const QString letter : {"A", "B", "C", "D"})
        add(themeButtonPath, states(letter, nfs), {20, 20});
    add(themeButtonPath, states("EQ_ALLBY", {"Normal", "Focus"}), {}, Free);
    add(themeButtonPath, {"Link_focus0", "Link_Sel", "FreeLink_Disable"}, {32, 17});
    add(themeButtonPath, states("PG_BG", nfs), {110, 38});

    // The same ten names are expected in both folders, so each appears twice in the list under
    // different paths.
    for (const QString folder : {"ByPass/", "ByPass/CH/"}) {
        add(root + folder,
            {"No_EQ_ALLBY_Normal", "No_EQ_ALLBY_Focus", "Sel_AllBY_Normal", "Sel_EQ_ALLBY_Focus",
             "ReSet_Normal", "ReSet_Focus"},
            {61, 31});
        add(root + folder, {"PEQ_Normal", "PEQ_Focus", "GEQ_Normal", "GEQ_Focus"}, {55, 31});
    }
    // State comes before number in the name, e.g. CHTypeName_Focus_3; over 16 channels this adds
    // 48 type-name and 32 channel-line entries.
    for (int n = 1; n <= 16; ++n) {
        for (const QString &state : nfs)
            add(root, {QStringLiteral("CH_TypeName/CHTypeName_%1_%2").arg(state).arg(n)}, {66, 24});
        add(root,
            {QStringLiteral("ChannelLine/Ch%1_Normal").arg(n),
             QStringLiteral("ChannelLine/Ch%1_Sel").arg(n)},
            {40, 26});
    }

    add(root, {"Delay_Uint/DelayBG"}, {1130, 576});
    add(root, {"Delay_Uint/Delay_Group_Normal", "Delay_Uint/Delay_Group_Focus"}, {62, 19});
    add(root, {"Delay_Uint/Delay_SL_Focus", "Delay_Uint/Delay_SL_Normal"}, {22, 84});
    add(root,
        {"Delay_Uint/add_Normal", "Delay_Uint/add_Focus", "Delay_Uint/redu_Normal",
         "Delay_Uint/redu_Focus"},
        {15, 15});
    add(root, {"Face/CH_Main", "Face/EN_Main"}, {1280, 730});
    add(root, {"Face/About_BG"}, {340, 200});
    add(root, {"HLP/CH_Map_Normal", "HLP/CH_Map_Focus"}, {71, 22});
    add(root, {"MixInput/Mixer_BG"}, {1280, 438});
    add(root, {"MixInput/Mixer_Data_Normal"}, {41, 18});
    add(root, {"MixInput/Mixer_SL_Normal", "MixInput/Mixer_SL_Sel"}, {191, 20});
    // Only the height is bounded (at most 13); the zero width is never compared.
    add(root, {"MixInput/Mixer_thumb"}, {0, 13}, AtMostHigh);
    add(root, {"MixInput/switch_OFF", "MixInput/switch_Sel", "MixInput/MixOnOff_Focus"}, {42, 20});
    // Around lets each side differ by up to 8, so anything from 40x40 to 56x56 passes.
    add(root,
        {"MsgBox/Warn_ico", "MsgBox/Info_ico", "MsgBox/Error_ico", "MsgBox/Upgrade_fail",
         "MsgBox/Upgrade_success", "MsgBox/CloseUSB"},
        {48, 48}, Around);

    add(themeOutputPath, {"SLGAINBack2", "SLGAINBack", "EQ2", "EQ"}, {21, 91});
    add(themeOutputPath, {"EQ_Thumb"}, {13, 0}, AtMostWide);
    add(themeOutputPath, {"MUTENormal", "MUTEFocus", "MUTESel"}, {32, 17});
    add(themeOutputPath,
        {"CH_Pol_Normal", "CH_Pol_Focus", "Sel_CH_Pol_Normal", "EN_Pol_Normal", "EN_Pol_Focus",
         "EN_Sel_Pol_Normal"},
        {21, 23});
    add(themeOutputPath, {"EQByPass_Normal", "EQByPass_Sel"}, {16, 16});
    add(themeOutputPath, {"MainVol_Back", "MainVol_Back2"}, {161, 16});
    add(themeOutputPath, {"MainGainSlider"}, {0, 13}, AtMostHigh);
    add(themeOutputPath, {"Gain_Sub_Normal", "Gain_Sub_Focus", "Gain_Add_Normal", "Gain_Add_Focus"},
        {16, 16});
    add(themeOutputPath, {"solo_normal", "solo_focus", "solo_sel"}, {14, 14});
    add(themeOutputPath, {"LOGO"}, {}, Free);
    add(themeOutputPath, {"EQ_BG"}, {33, 186});
    // These two keep their .png suffix in the path, so bundleHoldsNothingElse must not append
    // another one.
    add(root, {"Processbar/progress_back.png", "Processbar/progress_front.png"}, {260, 260});

    add(themePublicPath, {"Close_Normal", "Close_Focus", "Min_Normal", "Min_Focus"}, {32, 24});
    add(themePublicPath, {"QMenu_right_arrow"}, {12, 12}, Small);
    add(themePublicPath, {"InputSource_Normal", "InputSource_Focus"}, {69, 22});

    add(root + "Sound/Left/", states("L_Hight", nfs), {25, 29});
    add(root + "Sound/Left/", states("L_Gen", nfs), {24, 35});
    add(root + "Sound/Right/", states("R_Hight", nfs), {25, 29});
    add(root + "Sound/Right/", states("R_Gen", nfs), {24, 35});
    // The Center folder also holds R_Hight pictures, listed here at the Center size rather than
    // the Right one.
    add(root + "Sound/Center/", states("C_Hight", nfs) + states("R_Hight", nfs), {29, 25});
    add(root + "Sound/Center/", states("C_Gen", nfs) + states("RC_Gen", nfs), {35, 24});
    add(root + "Sound/Pass/", states("L_Pass", nfs) + states("R_Pass", nfs) + states("Pass", nfs),
        {42, 34});

    add(root, {"Upgrade/Upgrade_edit"}, {249, 24});
    add(root, {"Upgrade/Btn_ChooseFile_Normal", "Upgrade/Btn_ChooseFile_Focus"}, {29, 24});
    return list;
}

// Returns whether actual meets e.size under e.rule; for example AtLeast with 80x24 accepts 96x24
// but rejects 79x30.
bool sizeFits(const QSize &actual, const Expected &e)
{
    switch (e.rule) {
    case Exact:
        return actual == e.size;
    case AtLeast:
        return actual.width() >= e.size.width() && actual.height() >= e.size.height();
    case AtMostHigh:
        return actual.height() <= e.size.height();
    case AtMostWide:
        return actual.width() <= e.size.width();
    case Around:
        return qAbs(actual.width() - e.size.width()) <= 8 &&
               qAbs(actual.height() - e.size.height()) <= 8;
    case Small:
        return actual.width() <= e.size.width() && actual.height() <= e.size.height();
    case Free:
        return true;
    }
    // Reached only for an int that matches no Rule value, which then fails the check.
    return false;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsWithItsSize_data();
    void loadsWithItsSize();
    void bundleHoldsNothingElse();
    void comboPicturesAreOpaque_data();
    void comboPicturesAreOpaque();
    void bundleHoldsSheetTranslationAndConf();
    void contactSheet();
};

// Runs once before any other test function or data row.
void TestPictures::initTestCase()
{
    applyTheme(0);
}

void TestPictures::loadsWithItsSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("rule");
    // The row name is the path, so a failing row names the picture; the rule travels as an int and
    // is cast back to Rule in loadsWithItsSize.
    for (const Expected &e : expectedPictures())
        QTest::newRow(qPrintable(e.path)) << e.path << e.size << int(e.rule);
}

void TestPictures::loadsWithItsSize()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, rule);
    // A picture that is missing or unreadable gives a null pixmap, reported separately from a
    // wrong size.
    const QPixmap picture(path);
    QVERIFY2(!picture.isNull(), qPrintable(path + " does not load"));
    const Expected expected{path, size, Rule(rule)};
    QVERIFY2(
        sizeFits(picture.size(), expected),
        qPrintable(
            QStringLiteral("%1 is %2x%3").arg(path).arg(picture.width()).arg(picture.height())));
}

// The files on disk and the inventory must match exactly, in both directions.
void TestPictures::bundleHoldsNothingElse()
{
    QSet<QString> expected;
    // Paths are normalised to end in .png so they compare with file names on disk: Face/About_BG
    // becomes Face/About_BG.png, while Processbar/progress_back.png is kept as is.
    for (const Expected &e : expectedPictures())
        expected.insert(e.path.endsWith(".png") ? e.path : e.path + ".png");
    // Counts distinct paths, so a name listed twice, or a new picture added without updating this
    // number, changes the result here.
    QCOMPARE(expected.size(), 232);

    QSet<QString> bundled;
    // .bmp files are collected too, but no expected path ends in .bmp, so any .bmp present appears
    // in bundled - expected.
    QDirIterator it(themeRootPath, {"*.png", "*.bmp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        bundled.insert(it.next());
    QCOMPARE(bundled - expected, QSet<QString>());
    QCOMPARE(expected - bundled, QSet<QString>());
}

void TestPictures::comboPicturesAreOpaque_data()
{
    QTest::addColumn<QString>("path");
    // Each name is joined directly onto themeRootPath, so each must carry its folder.
    for (const QString name : {"HLP/CH_Map_Normal", "HLP/CH_Map_Focus", "Public/InputSource_Normal",
                               "Public/InputSource_Focus", "Delay_Uint/Delay_Group_Normal",
                               "Delay_Uint/Delay_Group_Focus"})
        QTest::newRow(qPrintable(name)) << themeRootPath + name;
}

void TestPictures::comboPicturesAreOpaque()
{
    // They are painted over the toolkit's own combo drawing, which must not show through.
    QFETCH(QString, path);
    // Checks only whether the format has an alpha channel, not whether any pixel is actually
    // transparent.
    QVERIFY(!QImage(path).hasAlphaChannel());
}

void TestPictures::bundleHoldsSheetTranslationAndConf()
{
    QFile conf(QStringLiteral(":/qt/etc/qt.conf"));
    QVERIFY(conf.open(QIODevice::ReadOnly | QIODevice::Text));
    // Text mode and SkipEmptyParts drop line-ending and blank-line differences, but the remaining
    // lines must match character for character, spacing included.
    QCOMPARE(QString::fromUtf8(conf.readAll()).split('\n', Qt::SkipEmptyParts),
             QStringList({"[Platforms]", "WindowsArguments = dpiawareness=0"}));
    QVERIFY(QFile::exists(QStringLiteral(":/Theme/Default/MainStyle.qss")));
    QFile translation(QStringLiteral(":/Language/QT_English.qm"));
    QVERIFY(translation.open(QIODevice::ReadOnly));
    QVERIFY(translation.size() > 0);
}

void TestPictures::contactSheet()
{
    // Not a check but a look: every picture on one sheet, over a checkerboard that shows where
    // a picture is transparent.
    const QList<Expected> pictures = expectedPictures();
    const int width = 1400;
    const int gap = 10;
    // The height is generous; the sheet is cropped to the used rows when saved.
    QImage sheet(width, 8000, QImage::Format_RGB32);
    sheet.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    int x = gap;
    int y = gap;
    int rowHeight = 0;
    for (const Expected &e : pictures) {
        const QImage picture(e.path);
        // Unloadable pictures are left off the sheet; loadsWithItsSize already reports them.
        if (picture.isNull())
            continue;
        // Each cell is at least 70 pixels wide so the 16-character label has room under narrow
        // pictures.
        const int cell = qMax(picture.width(), 70);
        // Wraps to a new row when the cell would cross the right margin; the row advances by the
        // tallest picture plus label so far.
        if (x + cell > width - gap) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        // Tiles of 6x6 alternate shade by the parity of (cx + cy) / 6; e.g. the tile at cx=6, cy=0
        // gives 1 and is lighter, while cx=6, cy=6 gives 2 and is darker. Edge tiles are clipped
        // to the picture's size.
        for (int cy = 0; cy < picture.height(); cy += 6) {
            for (int cx = 0; cx < picture.width(); cx += 6) {
                painter.fillRect(QRect(x + cx, y + cy, qMin(6, picture.width() - cx),
                                       qMin(6, picture.height() - cy)),
                                 ((cx + cy) / 6) % 2 ? QColor(0x5a, 0x5a, 0x5a)
                                                     : QColor(0x44, 0x44, 0x44));
            }
        }
        painter.drawImage(x, y, picture);
        painter.setPen(QColor(0xc0, 0xc0, 0xc0));
        // Labels use only the file name after the last slash, cut to 16 characters.
        const QString name = e.path.mid(e.path.lastIndexOf('/') + 1);
        painter.drawText(QRect(x, y + picture.height() + 1, cell, 12), Qt::AlignLeft,
                         name.left(16));
        x += cell + gap;
        // Reserves 14 pixels under the picture: 1 of offset plus the 12-pixel label rect, with 1
        // to spare.
        rowHeight = qMax(rowHeight, picture.height() + 14);
    }
    painter.end();
    // TARSEL_TEST_OUTPUT chooses where the sheet goes; without it the system temp folder is used.
    const QString folder = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(
        sheet.copy(0, 0, width, y + rowHeight + gap).save(folder + "/pictures-contact-sheet.png"));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
