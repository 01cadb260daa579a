/*
 * Qt Test cases for the delay panel, DelayDlg. Each test starts from a reset device model. It
 * seeds channel types and link groups, then builds the panel as a child of a picture label, placed
 * where the main window holds it. The tests check the layout, how buttons are bound and selected,
 * clicks, the unit combo and retranslation. Button paintings are compared pixel for pixel with
 * theme pictures. cleanup deletes the host, and the panel with it, before the fake main window.
 */
#include "delay/delaydlg.h"
#include "model/devicemodel.h"
#include "model/tables.h"
#include "widgets/comboxbtn.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"

#include "fakemainwindow.h"
#include "virtualtimeline.h"

#include <QDir>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// TARSEL_TEST_OUTPUT chooses the folder, and the system temp folder is used when it is unset. The
// folder is created if it is missing.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Zeroes every channel's type, then applies channel and type pairs. For example, {3, 7, 12, 22}
// gives channel 3 type 7 and channel 12 type 22. The list must have an even length and hold valid
// channel indices.
void setTypes(const QVector<int> &channelTypePairs)
{
    // The shared record is written only while holding commLock.
    QMutexLocker locker(&commLock);
    std::fill(std::begin(workingSystem.channelTypes), std::end(workingSystem.channelTypes), 0);
    for (int i = 0; i < channelTypePairs.size(); i += 2)
        workingSystem.channelTypes[channelTypePairs[i]] = quint8(channelTypePairs[i + 1]);
}

// The button as it paints itself in its normal state, on a transparent ground.
QImage painted(QWidget *button)
{
    // Uses the same premultiplied format that picture() converts to, so QCOMPARE compares like
    // with like.
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    button->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QImage picture(const QString &path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestDelayDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelAndControls();
    void positionButtons_data();
    void positionButtons();
    void layoutPairs();

    void bindsTheTypesInUse_data();
    void bindsTheTypesInUse();
    void linkPartnersAreSelected_data();
    void linkPartnersAreSelected();
    void clickChoosesTheChannel();

    void unitChoice();
    void initialUnitChangesNothing();
    void quietAfterALanguageSwitch();
    void unitNamesFollowTheLanguage_data();
    void unitNamesFollowTheLanguage();
    void delayButtonAsksForTheDialog();

    void grabOverTheCar();

private:
    // mainWindow is reset after host, so it outlives the panel in every test.
    std::unique_ptr<FakeMainWindow> mainWindow;
    std::unique_ptr<QWidget> host;
    // Owned by host; this pointer is only cleared in cleanup.
    DelayDlg *panel = nullptr;
    void build();
};

void TestDelayDlg::initTestCase()
{
    // Sets themeRootPath, the prefix of every picture path used below.
    applyTheme(currentThemeId);
}

void TestDelayDlg::init()
{
    resetDeviceModel();
    // User-interface state that outlives a reset of the records.
    dataLocked = 0;
    suppressDataErrorBox = 0;
    delayDisplayUnit = DelayMsKind;
    // Language 2 is the one whose combo texts are the Chinese names checked in panelAndControls.
    language = 2;
    // A fresh fake main window for each test, so calls recorded in one test never carry into the
    // next.
    mainWindow = std::make_unique<FakeMainWindow>();
}

void TestDelayDlg::cleanup()
{
    host.reset();
    panel = nullptr;
    mainWindow.reset();
}

// As the main window holds it: a child at (0, 245), 205 x 257, over the car picture.
void TestDelayDlg::build()
{
    auto *label = new QLabel;
    label->setPixmap(QPixmap(themeRootPath + QLatin1String("Face/CH_Main")));
    label->resize(1280, 730);
    host.reset(label);
    panel = new DelayDlg(host.get());
    panel->setGeometry(0, 245, 205, 257);
    panel->show();
    // Binds the position buttons to the model, as the main window's refresh does.
    panel->refreshFromModel();
}

void TestDelayDlg::panelAndControls()
{
    build();
    // Building the panel registers it in delayDlgInstance, and deleting it clears the entry, as
    // checked after the delete below.
    QCOMPARE(delayDlgInstance, static_cast<QObject *>(panel));
    QVERIFY(!panel->isWindow());
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Thirty-one buttons, one for each type from 1 to 31, found at index type − 1.
    QCOMPARE(panel->positionButtonList().size(), 31);
    auto *combo = panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"));
    QCOMPARE(combo->geometry(), QRect(81, 0, 62, 19));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("毫秒"));
    QCOMPARE(combo->itemText(1), QStringLiteral("厘米"));
    QCOMPARE(combo->itemText(2), QStringLiteral("英寸"));
    QCOMPARE(panel->focusFields(false), QList<NumSpin *>());
    // Everything else of the form lies outside the part the main window shows, or is hidden.
    const QRect shown(0, 0, 205, 257);
    const QList<QWidget *> widgets = panel->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Skips grandchildren, the combo, the layout holders and the position buttons; every other
        // direct child must be hidden or outside the shown part.
        if (w->parentWidget() != panel || w == combo || w->objectName().startsWith("layoutWidget")
            || w->objectName().startsWith("QBtn_CHDelay_"))
            continue;
        QVERIFY2(w->isHidden() || !shown.intersects(w->geometry()), qPrintable(w->objectName()));
    }
    delete panel;
    QCOMPARE(delayDlgInstance, nullptr);
}

void TestDelayDlg::positionButtons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("place");      // (-1, -1) for the two held by a layout
    QTest::addColumn<QString>("family");

    const struct {
        int type;
        QPoint place;
        const char *family;
    } rows[] = {
        { 1, { 30, 10 }, "Sound/Left/L_Hight" },   { 2, { 30, 27 }, "Sound/Left/L_Gen" },
        { 3, { 30, 68 }, "Sound/Left/L_Gen" },     { 4, { 30, 90 }, "Sound/Left/L_Hight" },
        { 5, { 30, 47 }, "Sound/Left/L_Gen" },     { 6, { 30, 90 }, "Sound/Left/L_Gen" },
        { 7, { 160, 10 }, "Sound/Right/R_Hight" }, { 8, { 160, 27 }, "Sound/Right/R_Gen" },
        { 9, { 160, 68 }, "Sound/Right/R_Gen" },   { 10, { 160, 90 }, "Sound/Right/R_Hight" },
        { 11, { 160, 47 }, "Sound/Right/R_Gen" },  { 12, { 160, 90 }, "Sound/Right/R_Gen" },
        { 13, { 30, 119 }, "Sound/Left/L_Hight" }, { 14, { 30, 170 }, "Sound/Left/L_Gen" },
        { 15, { 30, 190 }, "Sound/Left/L_Gen" },   { 16, { 160, 119 }, "Sound/Right/R_Hight" },
        { 17, { 160, 170 }, "Sound/Right/R_Gen" }, { 18, { 160, 190 }, "Sound/Right/R_Gen" },
        { 19, { -1, -1 }, "Sound/Center/C_Hight" }, { 20, { -1, -1 }, "Sound/Center/C_Gen" },
        { 21, { -1, -1 }, "Sound/Center/R_Hight" }, { 22, { 59, 210 }, "Sound/Pass/L_Pass" },
        { 23, { 114, 210 }, "Sound/Pass/R_Pass" }, { 24, { 86, 210 }, "Sound/Pass/Pass" },
        { 25, { 30, 134 }, "Sound/Left/L_Gen" },   { 26, { 160, 134 }, "Sound/Right/R_Gen" },
        { 27, { 7, 102 }, "Sound/Left/L_Gen" },    { 28, { 185, 102 }, "Sound/Right/R_Gen" },
        { 29, { -1, -1 }, "Sound/Center/RC_Gen" }, { 30, { 30, 149 }, "Sound/Left/L_Gen" },
        { 31, { 160, 149 }, "Sound/Right/R_Gen" },
    };
    // Each row is named after its type, for example "type 22".
    for (const auto &row : rows)
        QTest::addRow("type %d", row.type) << row.type << row.place << QString::fromLatin1(row.family);
}

// Place, size and picture family of each position button, drawn normal and selected.
void TestDelayDlg::positionButtons()
{
    QFETCH(int, type);
    QFETCH(QPoint, place);
    QFETCH(QString, family);
    build();
    myPushButton *button = panel->positionButtonList().at(type - 1);
    QCOMPARE(button->objectName(), QStringLiteral("QBtn_CHDelay_%1").arg(type));
    QVERIFY(button->text().isEmpty());
    const QString base = themeRootPath + family;
    const QImage normal = picture(base + QLatin1String("_Normal"));
    QVERIFY(!normal.isNull());
    QCOMPARE(button->size(), normal.size());
    // Types 19, 20, 21 and 29 are placed by a layout, so only their size and pictures are checked.
    if (place.x() >= 0)
        QCOMPARE(button->pos(), place);
    // The default channel types may have bound it selected.
    button->setSelectState(false, false);
    // Compares every pixel of the rendering with the picture file.
    QCOMPARE(painted(button), normal);
    button->setSelectState(true, false);
    QCOMPARE(painted(button), picture(base + QLatin1String("_Sel")));
}

void TestDelayDlg::layoutPairs()
{
    // Channels 0 to 3 get the four layout-held types, giving both layouts buttons to place.
    setTypes({ 0, 19, 1, 20, 2, 21, 3, 29 });
    build();
    host->show();
    // Waits until the host is exposed before reading laid-out positions.
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    const QList<myPushButton *> &buttons = panel->positionButtonList();
    // Checks the holder's geometry and that both buttons belong to it. The first button sits at x
    // 2, and the second starts after it and ends inside the holder's width.
    const auto check = [&](const char *holder, QRect rect, int first, int second) {
        auto *widget = panel->findChild<QWidget *>(QLatin1String(holder));
        QCOMPARE(widget->geometry(), rect);
        QCOMPARE(buttons[first - 1]->parentWidget(), widget);
        QCOMPARE(buttons[second - 1]->parentWidget(), widget);
        QCOMPARE(buttons[first - 1]->x(), 2);
        QVERIFY(buttons[second - 1]->x() > buttons[first - 1]->geometry().right());
        QVERIFY(buttons[second - 1]->geometry().right() < rect.width());
    };
    check("layoutWidget_4", QRect(75, 34, 73, 25), 19, 20);
    check("layoutWidget_3", QRect(75, 172, 73, 31), 21, 29);
}

void TestDelayDlg::bindsTheTypesInUse_data()
{
    QTest::addColumn<QVector<int>>("types");    // channel, type pairs
    QTest::addColumn<int>("current");
    QTest::addColumn<QVector<int>>("shown");    // type, channel pairs
    QTest::addColumn<QVector<int>>("selected"); // types

    QTest::newRow("no types") << QVector<int>{} << 0 << QVector<int>{} << QVector<int>{};
    QTest::newRow("only channel 3, current") << QVector<int>{ 3, 7 } << 3 << QVector<int>{ 7, 3 }
                                             << QVector<int>{ 7 };
    // Types 32 and 255 lie outside 1 to 31 and bind no button, so only channel 2's type 9 shows.
    QTest::newRow("types out of range show nothing") << QVector<int>{ 0, 32, 1, 255, 2, 9 } << 2
                                                     << QVector<int>{ 9, 2 } << QVector<int>{ 9 };
    QTest::newRow("the first and the last type") << QVector<int>{ 4, 31, 6, 1 } << 4
                                                 << QVector<int>{ 31, 4, 1, 6 } << QVector<int>{ 31 };
    // Two channels have type 14, and its button carries route 11, the higher channel. Current
    // channel 5 has type 1, so only type 1 is selected.
    QTest::newRow("a duplicate stands for the higher channel")
        << QVector<int>{ 2, 14, 11, 14, 5, 1 } << 5 << QVector<int>{ 14, 11, 1, 5 } << QVector<int>{ 1 };
    // Whichever of channels 2 and 11 is current, the single type 14 button is the one selected.
    QTest::newRow("duplicate, lower one current") << QVector<int>{ 2, 14, 11, 14 } << 2
                                                  << QVector<int>{ 14, 11 } << QVector<int>{ 14 };
    QTest::newRow("duplicate, higher one current") << QVector<int>{ 2, 14, 11, 14 } << 11
                                                   << QVector<int>{ 14, 11 } << QVector<int>{ 14 };
    // Types 4 and 6 share the place (30, 90) in positionButtons_data.
    QTest::newRow("types 4 and 6 at one place") << QVector<int>{ 0, 4, 1, 6 } << 1
                                                << QVector<int>{ 4, 0, 6, 1 } << QVector<int>{ 6 };
}

void TestDelayDlg::bindsTheTypesInUse()
{
    QFETCH(QVector<int>, types);
    QFETCH(int, current);
    QFETCH(QVector<int>, shown);
    QFETCH(QVector<int>, selected);
    // A first binding with every channel typed, so the one under test has to undo it.
    setTypes({ 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8 });
    build();
    setTypes(types);
    currentOutputChannel = current;
    // Binds again explicitly after the types changed under the built panel.
    panel->BindPositionButtons();

    const QList<myPushButton *> &buttons = panel->positionButtonList();
    // A type is visible only where it appears at an even index of shown, that is, as a type and
    // not a channel. With shown {7, 3}, type 7 is visible with route 3, while type 3 sits at index
    // 1 and stays hidden.
    for (int t = 1; t <= 31; ++t) {
        const int at = shown.indexOf(t);
        const bool visible = at >= 0 && at % 2 == 0;
        QCOMPARE(!buttons[t - 1]->isHidden(), visible);
        if (visible)
            QCOMPARE(buttons[t - 1]->routeNumber, shown[at + 1]);
        QCOMPARE(buttons[t - 1]->selectState(), selected.contains(t));
    }
    // Every per-position delay spin stays hidden, whatever is bound.
    for (int n = 1; n <= 31; ++n)
        QVERIFY(panel->findChild<NumSpin *>(QStringLiteral("QSP_Delay_%1").arg(n))->isHidden());
    if (shown.contains(4) && shown.contains(6)) {
        // Created later, so drawn on top.
        const QObjectList order = panel->children();
        QVERIFY(order.indexOf(buttons[3]) > order.indexOf(buttons[5]));
    }
}

void TestDelayDlg::linkPartnersAreSelected_data()
{
    QTest::addColumn<int>("currentGroup");
    QTest::addColumn<QVector<int>>("selected");
    QTest::newRow("group 3 with two partners") << 3 << QVector<int>{ 1, 8, 24 };
    QTest::newRow("no link group") << 0 << QVector<int>{ 1 };
}

void TestDelayDlg::linkPartnersAreSelected()
{
    QFETCH(int, currentGroup);
    QFETCH(QVector<int>, selected);
    // Channel 0 has type 1, channel 4 type 8, channel 9 type 24 and channel 10 type 12.
    setTypes({ 0, 1, 4, 8, 9, 24, 10, 12 });
    linkGroups[0] = currentGroup;
    // Channels 4 and 9 share group 3 and channel 10 has group 5. With channel 0 in group 3, types
    // 8 and 24 are selected too; with group 0 only type 1 is.
    linkGroups[4] = linkGroups[9] = 3;
    linkGroups[10] = 5;
    build();
    const QList<myPushButton *> &buttons = panel->positionButtonList();
    for (int t = 1; t <= 31; ++t)
        QCOMPARE(buttons[t - 1]->selectState(), selected.contains(t));
}

void TestDelayDlg::clickChoosesTheChannel()
{
    setTypes({ 3, 7, 12, 22 });
    currentOutputChannel = 3;
    build();
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    // Index 21 is type 22, which is bound to channel 12.
    myPushButton *sub = panel->positionButtonList().at(21);
    QTest::mouseClick(sub, Qt::LeftButton);
    QCOMPARE(mainWindow->calls, QStringList{ "selectOutputChannel 12" });
    // Index 6 is type 7, which is bound to channel 3.
    QTest::mouseClick(panel->positionButtonList().at(6), Qt::LeftButton);
    QCOMPARE(mainWindow->calls.last(), QStringLiteral("selectOutputChannel 3"));
    // The main window's refresh binds again, and the clicked position is the selected one.
    currentOutputChannel = 12;
    panel->refreshFromModel();
    QVERIFY(sub->selectState());
    QVERIFY(!panel->positionButtonList().at(6)->selectState());
}

void TestDelayDlg::unitChoice()
{
    build();
    auto *combo = panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"));
    auto *hiddenDelay = panel->findChild<NumSpin *>(QStringLiteral("QSP_CH_Delay"));
    hiddenDelay->setValue(480);
    QSignalSpy updated(panel, &DelayDlg::updateUint);
    // Combo index 0, 1 and 2 set delayDisplayUnit to 4, 5 and 6, for the items 毫秒, 厘米 and 英寸.
    combo->setCurrentIndex(1);
    QCOMPARE(delayDisplayUnit, 5);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(hiddenDelay->text(), QStringLiteral("346"));
    // Choosing the unit in force again does nothing.
    panel->On_DelayUint_CurChanged(1);
    QCOMPARE(updated.count(), 1);
    combo->setCurrentIndex(2);
    QCOMPARE(delayDisplayUnit, 6);
    combo->setCurrentIndex(0);
    QCOMPARE(delayDisplayUnit, 4);
    // Three real changes are counted; the repeated choice of index 1 added none.
    QCOMPARE(updated.count(), 3);
}

void TestDelayDlg::initialUnitChangesNothing()
{
    // A preset unit of 6 opens the combo at index 2 without writing the unit again.
    delayDisplayUnit = 6;
    build();
    auto *combo = panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"));
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(delayDisplayUnit, 6);
}

void TestDelayDlg::quietAfterALanguageSwitch()
{
    build();
    auto *combo = panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"));
    // Drives the panel's retranslate guard timer by hand.
    VirtualTimeline timeline{ panel->retranslateGuardTimer() };
    QSignalSpy updated(panel, &DelayDlg::updateUint);

    panel->RetranslateDelayDlg();
    timeline.sync();
    QCOMPARE(combo->currentIndex(), 0);
    // At 499 ms after retranslation a choice is dropped and the combo reverts; at 500 ms a choice
    // goes through.
    timeline.advance(499);
    combo->setCurrentIndex(1);
    // The dropped choice does not stay on show.
    QCOMPARE(combo->currentText(), QStringLiteral("毫秒"));
    QCOMPARE(delayDisplayUnit, 4);
    QCOMPARE(updated.count(), 0);

    timeline.advance(1);
    combo->setCurrentIndex(2);
    QCOMPARE(delayDisplayUnit, 6);
    QCOMPARE(updated.count(), 1);
}

void TestDelayDlg::unitNamesFollowTheLanguage_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("inch");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << 1 << QStringLiteral("inch") << QStringLiteral("Delay settings");
    QTest::newRow("Chinese") << 2 << QStringLiteral("英寸") << QStringLiteral("延时设置");
}

void TestDelayDlg::unitNamesFollowTheLanguage()
{
    QFETCH(int, lang);
    QFETCH(QString, inch);
    QFETCH(QString, title);
    delayDisplayUnit = 6;
    build();
    QTranslator english;
    // Loaded from the resources; the test fails if the file is absent.
    QVERIFY(english.load(QStringLiteral(":/Language/QT_English.qm")));
    language = lang;
    // Only English installs a translator, and Chinese shows the source texts.
    if (lang == 1)
        QCoreApplication::installTranslator(&english);
    QSignalSpy updated(panel, &DelayDlg::updateUint);
    panel->retranslate();
    auto *combo = panel->findChild<ComBoxBtn *>(QStringLiteral("QCOMBOX_DelayUint"));
    QCOMPARE(combo->currentText(), inch);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(panel->windowTitle(), title);
    QCOMPARE(delayDisplayUnit, 6);
    QCOMPARE(updated.count(), 0);
    // Removed so that later tests see the source texts again.
    QCoreApplication::removeTranslator(&english);
}

void TestDelayDlg::delayButtonAsksForTheDialog()
{
    build();
    auto *button = panel->findChild<QPushButton *>(QStringLiteral("QBtn_B_Delay"));
    // The button lies outside the part the main window shows, so only click() reaches it.
    QVERIFY(!QRect(0, 0, 205, 257).intersects(button->geometry()));
    QSignalSpy asked(panel, &DelayDlg::openDelayDlg);
    button->click();
    QCOMPARE(asked.count(), 1);
}

void TestDelayDlg::grabOverTheCar()
{
    // Front and rear, left and right, the centre and the three subwoofers, channel 4 current and
    // linked with the front left mid.
    setTypes({ 0, 1, 1, 2, 2, 7, 3, 8, 4, 19, 5, 20, 6, 13, 7, 16, 8, 14, 9, 17, 10, 22, 11, 23,
               12, 24, 13, 29, 14, 27, 15, 28 });
    currentOutputChannel = 4;
    // Channels 4 and 1 share group 2. Index 18 is type 19 on the current channel 4, and index 1 is
    // type 2 on channel 1.
    linkGroups[4] = linkGroups[1] = 2;
    build();
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    QCOMPARE(panel->positionButtonList().at(18)->selectState(), true);
    QCOMPARE(panel->positionButtonList().at(1)->selectState(), true);
    // Saves the panel's area as the main window would show it.
    host->grab(QRect(0, 245, 205, 257)).save(outputPath(QStringLiteral("delaydlg_panel.png")));
}

// Creates the QApplication that the widgets need and runs every slot above in order.
QTEST_MAIN(TestDelayDlg)
#include "tst_delaydlg.moc"
