// The channel-type button: the menu's order and sections, which types it offers a channel, what a
// choice writes, unknown codes from outside, the lock, and the menu in both languages.

#include "mainwindow/channel/ch_map_button.h"
#include "mainwindow/channel/channeltypenames.h"
#include "mainwindow/channel/mymenuitem.h"
#include "mainwindow/menus/setlanguage.h"
#include "model/devicemodel.h"
#include "widgets/theme.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// The directory comes from TARSEL_TEST_OUTPUT, or the system temp directory if that is unset, and
// is created when missing; for example, name "typemenu-chinese.png" gives
// "<dir>/typemenu-chinese.png".
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// One row of a menu as the user reads it: a section title in brackets, else the action's code.
QStringList rowsOf(const QMenu *menu)
{
    QStringList rows;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        // Section titles are QWidgetActions whose default widget is a MyMenuItem; any other widget
        // gives the empty row "[]".
        if (auto *section = qobject_cast<QWidgetAction *>(action)) {
            auto *item = qobject_cast<MyMenuItem *>(section->defaultWidget());
            rows << QLatin1Char('[') + (item ? item->title() : QString()) + QLatin1Char(']');
        } else if (action->menu()) {
            rows << action->text();
        } else {
            rows << QString::number(action->data().toInt());
        }
    }
    return rows;
}

// Gives the submenu behind the action at `index`, or null if that action opens none; `index` must
// be within the menu's actions.
QMenu *submenu(const QMenu *menu, int index)
{
    return menu->actions().at(index)->menu();
}

// Like rowsOf, but every row is the text the user reads: section titles without brackets, and
// submenu and type actions by their labels, not their codes.
QStringList textsOf(const QMenu *menu)
{
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        auto *section = qobject_cast<QWidgetAction *>(action);
        auto *item = section ? qobject_cast<MyMenuItem *>(section->defaultWidget()) : nullptr;
        texts << (item ? item->title() : action->text());
    }
    return texts;
}

// Runs the button's popup (or `open`), looks at every menu that opens and closes it; returns how
// many opened. No menu is ever left open for ctest's time-out.
int whileOpen(CH_Map_Button &button, const std::function<void(QMenu *)> &look,
              const std::function<void()> &open = {})
{
    // Every 5 ms tick that finds an active popup counts it, lets `look` inspect it and closes it;
    // a tick with no popup does nothing, so a button that opens nothing returns 0.
    int opened = 0;
    QTimer inspector;
    inspector.setInterval(5);
    QObject::connect(&inspector, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            ++opened;
            look(menu);
            menu->close();
        }
    });
    inspector.start();
    if (open)
        open();
    else
        button.popupmenu();
    inspector.stop();
    return opened;
}

} // namespace

// Each private slot is one QtTest case; initTestCase runs once, and init and cleanup run around
// every case.
class TestChMapButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuOrderAndSections();
    void availability_data();
    void availability();
    void choiceBringsTheTypeDefaults();
    void storedTypeAboveRangeShowsNone();
    void lockedOpensNothing();
    void menuInBothLanguages();
};

void TestChMapButton::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestChMapButton::init()
{
    // Each case starts from the reset model in language 2, whose Chinese texts the cases expect,
    // with the type names rebuilt for that language.
    resetDeviceModel();
    language = 2;
    retranslateChannelTypeNames();
}

void TestChMapButton::cleanup()
{
    // A case that switched the language instance to 1 is put back to 2, so the next case sees the
    // Chinese menus again.
    if (languageInstance()->current() == 1)
        languageInstance()->setLanguage(2);
    language = 2;
}

void TestChMapButton::menuOrderAndSections()
{
    CH_Map_Button button;
    QMenu *menu = button.menu();
    // The top menu has the empty choice and then five submenus; the empty choice carries code 0.
    QCOMPARE(textsOf(menu), (QStringList{ "空", "前置", "后置", "中置", "超低", "环绕" }));
    QCOMPARE(menu->actions().first()->data().toInt(), 0);
    // The menu order is not the code order: the left section lists 1, 2, 5, 3, 6, and the right
    // section mirrors it with 7, 8, 11, 9, 12.
    QCOMPARE(rowsOf(submenu(menu, 1)), (QStringList{ "[左]", "1", "2", "5", "3", "6",
                                                      "[右]", "7", "8", "11", "9", "12" }));
    // The left section title is followed by the five speaker words of its rows.
    QCOMPARE(textsOf(submenu(menu, 1)).mid(0, 6),
             (QStringList{ "左", "高频", "中频", "中低频", "低频", "全频" }));
    QCOMPARE(rowsOf(submenu(menu, 2)), (QStringList{ "[左]", "13", "25", "30", "14", "15",
                                                      "[右]", "16", "26", "31", "17", "18" }));
    QCOMPARE(rowsOf(submenu(menu, 3)), (QStringList{ "19", "20", "21", "29" }));
    QCOMPARE(textsOf(submenu(menu, 3)),
             (QStringList{ "前中置高频", "前中置中频", "后中置高频", "后中置中频" }));
    QCOMPARE(rowsOf(submenu(menu, 4)), (QStringList{ "22", "23", "24" }));
    QCOMPARE(rowsOf(submenu(menu, 5)), (QStringList{ "27", "28" }));

    // Section titles are no choices; 4 and 10 exist but no menu offers them.
    const QList<QAction *> front = submenu(menu, 1)->actions();
    // Indices 0 and 6 are the "[左]" and "[右]" titles shown by rowsOf above.
    QVERIFY(!front.at(0)->isEnabled());
    QVERIFY(!front.at(6)->isEnabled());
    // Codes 4 and 10 have actions carrying their own code, but with no associated widgets they
    // appear in no menu.
    for (int type : { 4, 10 }) {
        QVERIFY(button.typeAction(type));
        QCOMPARE(button.typeAction(type)->data().toInt(), type);
        QVERIFY(button.typeAction(type)->associatedWidgets().isEmpty());
    }
    // Every code below typeCount has a checkable action, and codes outside the table, here 32 and
    // -1, give null.
    for (int type = 0; type < CH_Map_Button::typeCount; ++type)
        QVERIFY(button.typeAction(type)->isCheckable());
    QVERIFY(!button.typeAction(32));
    QVERIFY(!button.typeAction(-1));
}

void TestChMapButton::availability_data()
{
    // `types` fills channelTypes from channel 0 on, `channel` is the button's channel, `disabled`
    // lists codes in ascending order as the loop below collects them, and `checked` is the single
    // code expected checked.
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("disabled");
    QTest::addColumn<int>("checked");   // -1: none

    // Channel 2 holds 0 itself, so the 6 and 12 of channels 0 and 1 are disabled and nothing is
    // checked.
    QTest::newRow("held by others") << QVector<int>{ 6, 12 } << 2 << QList<int>{ 6, 12 } << -1;
    // Its own 6 stays enabled and checked, while channel 1's 12 is disabled.
    QTest::newRow("own type checked") << QVector<int>{ 6, 12 } << 0 << QList<int>{ 12 } << 6;
    // Channel 1's 6 is checked, yet disabled because channel 0 holds it too.
    QTest::newRow("same type twice") << QVector<int>{ 6, 6 } << 1 << QList<int>{ 6 } << 6;
    // Code 0 on channels 0 and 1 disables nothing, and channel 0's own 0 leaves no action checked.
    QTest::newRow("none is never held") << QVector<int>{ 0, 0, 9 } << 0 << QList<int>{ 9 } << -1;
    // Kept while the data are locked: above the table, so it names no action.
    QTest::newRow("other above range")
        << QVector<int>{ 40, 12, 255 } << 3 << QList<int>{ 12 } << -1;
    // Channel 0's own 40 names no action, so nothing is checked and only 12 is disabled.
    QTest::newRow("own above range") << QVector<int>{ 40, 12 } << 0 << QList<int>{ 12 } << -1;
    // Code 4 is disabled though no menu offers it.
    QTest::newRow("unoffered type held") << QVector<int>{ 4 } << 1 << QList<int>{ 4 } << -1;
}

void TestChMapButton::availability()
{
    QFETCH(QVector<int>, types);
    QFETCH(int, channel);
    QFETCH(QList<int>, disabled);
    QFETCH(int, checked);

    // All channels are cleared first, so only the row's codes are held; the rest stay 0.
    std::memset(workingSystem.channelTypes, 0, sizeof workingSystem.channelTypes);
    for (int i = 0; i < types.size(); ++i)
        workingSystem.channelTypes[i] = quint8(types[i]);
    CH_Map_Button button;
    button.setChannel(channel);
    // Checked and left over from an earlier popup: the next one starts afresh.
    button.typeAction(20)->setChecked(true);
    button.typeAction(21)->setEnabled(false);

    QList<int> seenDisabled;
    QList<int> seenChecked;
    // The lambda runs while the menu is open, so it sees the state the popup has just set.
    const int opened = whileOpen(button, [&](QMenu *menu) {
        QCOMPARE(menu, button.menu());
        for (int type = 0; type < CH_Map_Button::typeCount; ++type) {
            if (!button.typeAction(type)->isEnabled())
                seenDisabled << type;
            if (button.typeAction(type)->isChecked())
                seenChecked << type;
        }
    });
    QCOMPARE(opened, 1);
    QCOMPARE(seenDisabled, disabled);
    QCOMPARE(seenChecked, checked < 0 ? QList<int>{} : QList<int>{ checked });
    // The lookup changed no code.
    for (int i = 0; i < types.size(); ++i)
        QCOMPARE(int(workingSystem.channelTypes[i]), types[i]);
}

void TestChMapButton::choiceBringsTheTypeDefaults()
{
    CH_Map_Button button;
    button.setChannel(2);
    button.refreshLabel();
    QSignalSpy changed(&button, &CH_Map_Button::CHTypeChanged);
    // Writes non-default crossover and mix values into channel 2, so each choice must visibly
    // replace them.
    const auto tune = [] {
        OutputChannelRecord &c = workingImage.outputs[2];
        c.hpfFrequency = 123;
        c.hpfSlope = 5;
        c.lpfFrequency = 4567;
        c.lpfType = 0;
        std::memset(c.mixLevels, 33, sizeof c.mixLevels);
    };
    // Applies the type's default crossover and mix to a copy and compares it byte for byte, so
    // this is true only when those fields already hold the defaults.
    const auto hasDefaultsOf = [](int type) {
        OutputChannelRecord expected = workingImage.outputs[2];
        applyDefaultCrossover(expected, type);
        applyDefaultMix(expected, type);
        return std::memcmp(&expected, &workingImage.outputs[2], sizeof expected) == 0;
    };
    // Channel 3 is kept to show that a choice for channel 2 writes no other channel.
    const OutputChannelRecord untouched = workingImage.outputs[3];

    tune();
    // Choosing 19 stores the code, loads its defaults, relabels the button and emits CHTypeChanged
    // exactly once.
    button.typeAction(19)->trigger();
    QCOMPARE(int(workingSystem.channelTypes[2]), 19);
    QVERIFY(hasDefaultsOf(19));
    QCOMPARE(button.text(), channelTypeNames[19]);
    QCOMPARE(button.shownTypeCode(), 19);
    QCOMPARE(changed.count(), 1);

    // The same type again overwrites the tuning once more.
    tune();
    button.typeAction(19)->trigger();
    QVERIFY(hasDefaultsOf(19));
    QCOMPARE(changed.count(), 2);

    tune();
    // The empty choice is a real choice too: it loads type 0's defaults and shows "空".
    button.typeAction(0)->trigger();
    QCOMPARE(int(workingSystem.channelTypes[2]), 0);
    QVERIFY(hasDefaultsOf(0));
    QCOMPARE(button.text(), QStringLiteral("空"));
    QCOMPARE(changed.count(), 3);
    QVERIFY(std::memcmp(&untouched, &workingImage.outputs[3], sizeof untouched) == 0);

    // Offered nowhere, so a trigger from outside the menu chooses nothing.
    button.typeAction(4)->trigger();
    QCOMPARE(int(workingSystem.channelTypes[2]), 0);
    QCOMPARE(changed.count(), 3);
}

void TestChMapButton::storedTypeAboveRangeShowsNone()
{
    // Code 40 is beyond the name table: refreshLabel shows the empty choice and also writes 0 back
    // into the model.
    workingSystem.channelTypes[3] = 40;
    CH_Map_Button button;
    button.setChannel(3);
    button.refreshLabel();
    QCOMPARE(button.text(), QStringLiteral("空"));
    QCOMPARE(button.shownTypeCode(), 0);
    QCOMPARE(int(workingSystem.channelTypes[3]), 0);

    // Code 4 is shown by its name, although no menu offers it.
    workingSystem.channelTypes[3] = 4;
    button.refreshLabel();
    QCOMPARE(button.text(), QStringLiteral("前左中高"));
}

void TestChMapButton::lockedOpensNothing()
{
    CH_Map_Button button;
    button.setChannel(0);
    // The button is shown and exposed, so that the click below reaches it.
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Locking disables the button and drops the pointing-hand cursor; then neither popupmenu nor a
    // click opens a menu.
    button.setLocked(true);
    QVERIFY(!button.isEnabled());
    QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(whileOpen(button, [](QMenu *) {}), 0);
    QCOMPARE(whileOpen(button, [](QMenu *) {}, [&] { button.click(); }), 0);

    // Unlocking restores the hand cursor, and a click opens the menu exactly once.
    button.setLocked(false);
    QVERIFY(button.isEnabled());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(whileOpen(button, [](QMenu *) {}, [&] { button.click(); }), 1);
}

void TestChMapButton::menuInBothLanguages()
{
    CH_Map_Button button;
    button.setChannel(0);
    button.refreshLabel();
    // A fixed size keeps the saved images comparable.
    button.resize(67, 19);
    // Language 2 uses 12px on both the button and its menu; language 1 uses 9px, as checked below.
    QCOMPARE(button.styleSheet(), QStringLiteral("font-size:12px"));
    QCOMPARE(button.menu()->styleSheet(), QStringLiteral("font-size:12px"));
    // Saves the front submenu, popped up alone at (100, 100), as "<name>-front.png", then the
    // whole popup as "<name>.png"; a failed QVERIFY in here records the failure but returns only
    // from the lambda.
    const auto grabMenus = [&button](const QString &name) {
        QMenu *front = submenu(button.menu(), 1);
        front->popup(QPoint(100, 100));
        QVERIFY(front->grab().save(outputPath(name + QStringLiteral("-front.png"))));
        front->hide();
        whileOpen(button, [name](QMenu *menu) {
            QVERIFY(menu->grab().save(outputPath(name + QStringLiteral(".png"))));
        });
    };
    grabMenus(QStringLiteral("typemenu-chinese"));

    // The global language and the language instance both change, then the names and the menu are
    // rebuilt; channel 0's default type now reads "FL-Full".
    language = 1;
    languageInstance()->setLanguage(1);
    QCOMPARE(languageInstance()->current(), 1);
    retranslateChannelTypeNames();
    button.retranslateMenu();
    QCOMPARE(button.text(), QStringLiteral("FL-Full"));
    QCOMPARE(button.styleSheet(), QStringLiteral("font-size:9px"));
    QCOMPARE(button.menu()->styleSheet(), QStringLiteral("font-size:9px"));
    QMenu *menu = button.menu();
    QCOMPARE(textsOf(menu),
             (QStringList{ "NULL", "Front", "Rear", "Center", "Subwoofer", "Surround" }));
    // Only "中频" has an English word; the other speaker words and the sides stay as they are.
    QCOMPARE(textsOf(submenu(menu, 1)).mid(0, 6),
             (QStringList{ "左", "高频", "Midrange", "中低频", "低频", "全频" }));
    QCOMPARE(textsOf(submenu(menu, 3)),
             (QStringList{ "F/C-Tweeter", "F/C-Midrange", "R/C-Tweeter", "R/C-Midrange" }));
    QCOMPARE(rowsOf(submenu(menu, 2)), (QStringList{ "[左]", "13", "25", "30", "14", "15",
                                                      "[右]", "16", "26", "31", "17", "18" }));
    grabMenus(QStringLiteral("typemenu-english"));

    // The rebuilt menu still answers, and a click opens it once.
    QSignalSpy changed(&button, &CH_Map_Button::CHTypeChanged);
    // Index 2 of the subwoofer submenu is code 24, the third of its rows 22, 23, 24.
    submenu(menu, 4)->actions().at(2)->trigger();
    QCOMPARE(int(workingSystem.channelTypes[0]), 24);
    QCOMPARE(button.text(), QStringLiteral("C-Subwoofer"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(whileOpen(button, [](QMenu *) {}, [&] { button.click(); }), 1);

    language = 2;
    languageInstance()->setLanguage(2);
    retranslateChannelTypeNames();
    button.retranslateMenu();
    // Back in language 2, code 24 reads "超低频" again.
    QCOMPARE(button.text(), QStringLiteral("超低频"));
    QCOMPARE(button.styleSheet(), QStringLiteral("font-size:12px"));
    QCOMPARE(textsOf(button.menu()).first(), QStringLiteral("空"));
}

QTEST_MAIN(TestChMapButton)
#include "tst_ch_map_button.moc"
