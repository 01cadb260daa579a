/*
 * Drives FreeLinkButton through its link-group menu. A left click starts menuDelayTimer, and 220
 * ms later the button pops a nine-row menu of QWidgetAction labels above itself. Choosing a row
 * writes the group into both linkGroups[channel] and workingImage.outputs[channel].linkGroup,
 * redraws the button text and emits mouseClicked. A double click opens no menu, and a dismissed
 * menu or a channel outside 0 to 15 writes nothing. Time runs through a VirtualTimeline bound to
 * the button's delay timer, so each test syncs it after the click and then advances it, while init
 * clears the shared link arrays before every test.
 */
#include "widgets/freelinkbutton.h"

#include "model/devicemodel.h"

#include "kitpictures.h"
#include "tsfiletranslator.h"
#include "virtualtimeline.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

#include <functional>

namespace {

// Expected style sheet of the first row, whitespace included. QCOMPARE checks it character for
// character, so any change to the run of spaces in the button's own text breaks the test.
const QString firstRowStyle = QStringLiteral(
    "QLabel#LinkActLabel1{color:#fefefe;background:#3c3c3a;}"
    "                                          "
    "QLabel#LinkActLabel1:hover{background:#20a12d;color:#fff;}");
// Expected sheet of row 2. Rows 3 to 9 carry the same rules under their own object name, as the
// check of row 9 builds by replacing the name.
const QString secondRowStyle = QStringLiteral(
    "QLabel#LinkActLabel2{color:#fefefe;background:#3c3c3a;border-top:1px solid #494848;}"
    "                                          "
    "QLabel#LinkActLabel2:hover{background:#20a12d;color:#fff;}");

// Returns the label of the 1-based row, so row 1 is the first action. QList::value gives a null
// action for a row out of range, and both casts then yield nullptr instead of crashing.
QLabel *rowLabel(QMenu *menu, int row) {
    auto *action = qobject_cast<QWidgetAction *>(menu->actions().value(row - 1));
    return action ? qobject_cast<QLabel *>(action->defaultWidget()) : nullptr;
}

// A strip-sized host with the link button where the strip has it.
struct Strip {
    // Shown parent that gives the button a place on screen, so the menu's position can be checked
    // against mapToGlobal.
    QWidget host;
    FreeLinkButton *button;

    // Showing the host makes the button visible. The tests that click still wait for the window to
    // be exposed before sending mouse events.
    Strip() : button(new FreeLinkButton(&host)) {
        host.setGeometry(300, 340, 286, 270);
        button->setGeometry(38, 170, 32, 17);
        host.show();
    }
};

} // namespace

class TestFreeLinkButton : public QObject {
    Q_OBJECT

private slots:
    void init();
    void menuRows();
    void menuOpensAfterTheDelay();
    void choosingARowStoresTheGroup_data();
    void choosingARowStoresTheGroup();
    void dismissedMenuChangesNothing();
    void doubleClickOpensNoMenu();
    void rightReleaseReportsGlobalPosition();
    void takesNoFocusAndNeverToggles();
    void rebuiltMenuIsTranslated();
    void channelOutsideTheDeviceIsNotWritten();

private:
    // Presses the button, lets the 220 ms pass and hands the open menu to the handler.
    bool runMenu(Strip &strip, const std::function<void(QMenu *)> &handler);
};

// Each test starts with all 16 channels unlinked in both stores, writing under commLock. The tests
// compare these globals, and a test that chose a group would otherwise leave it behind for the
// next one.
void TestFreeLinkButton::init() {
    QMutexLocker lock(&commLock);
    for (int i = 0; i < 16; ++i) {
        linkGroups[i] = 0;
        workingImage.outputs[i].linkGroup = 0;
    }
}

bool TestFreeLinkButton::runMenu(Strip &strip, const std::function<void(QMenu *)> &handler) {
    // The timeline is bound to the button's delay timer. Syncing after the click and advancing
    // afterwards lets the test decide exactly when the 220 ms pass.
    VirtualTimeline timeline{strip.button->menuDelayTimer()};
    QTest::mousePress(strip.button, Qt::LeftButton);
    QTest::mouseRelease(strip.button, Qt::LeftButton);
    timeline.sync();
    bool shown = false;
    // This shot is queued before the advance and runs while the menu is open, so the handler acts
    // on the live menu. Closing the menu afterwards, if the handler left it open, ends it before
    // runMenu returns.
    QTimer::singleShot(0, strip.button, [&] {
        QMenu *menu = strip.button->linkGroupMenu();
        shown = menu->isVisible();
        handler(menu);
        if (menu->isVisible())
            menu->close();
    });
    // Advancing exactly the delay fires the timer. A shorter advance would leave the menu shut,
    // and the shot would record shown as false.
    timeline.advance(220);
    return shown;
}

void TestFreeLinkButton::menuRows() {
    FreeLinkButton button;
    // The button is checkable, yet takesNoFocusAndNeverToggles shows that a click never checks it.
    // The channel starts at 0.
    QVERIFY(button.isCheckable());
    QCOMPARE(button.channel, 0);
    QMenu *menu = button.linkGroupMenu();
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("QMenu_LinkBtn"));
    // The button parents the menu and the menu parents its actions, so deleting a menu takes its
    // rows with it.
    QCOMPARE(menu->parent(), &button);
    QCOMPARE(menu->actions().size(), 9);
    for (int row = 1; row <= 9; ++row) {
        QAction *action = menu->actions().at(row - 1);
        QCOMPARE(action->parent(), menu);
        // row % 9 gives data 1 to 8 for the link rows and 0 for row 9. The last row therefore
        // stores group 0, which choosingARowStoresTheGroup reads as cancelling the link.
        QCOMPARE(action->data().toInt(), row % 9);
        QLabel *label = rowLabel(menu, row);
        QVERIFY(label);
        QCOMPARE(label->objectName(), QStringLiteral("LinkActLabel%1").arg(row));
        QCOMPARE(label->text(), row < 9 ? QStringLiteral("联调 %1").arg(row) : QStringLiteral("取消联调"));
        // A minimum equal to the maximum pins each label at 80 by 30, whatever its text would
        // need.
        QCOMPARE(label->size(), QSize(80, 30));
        QCOMPARE(label->minimumSize(), label->maximumSize());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
    }
    QCOMPARE(rowLabel(menu, 1)->styleSheet(), firstRowStyle);
    QCOMPARE(rowLabel(menu, 2)->styleSheet(), secondRowStyle);
    QCOMPARE(rowLabel(menu, 9)->styleSheet(),
             QString(secondRowStyle).replace(QStringLiteral("LinkActLabel2"), QStringLiteral("LinkActLabel9")));
}

void TestFreeLinkButton::menuOpensAfterTheDelay() {
    Strip strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip.host));
    QSignalSpy shown(strip.button->linkGroupMenu(), &QMenu::aboutToShow);
    VirtualTimeline timeline{strip.button->menuDelayTimer()};
    QTest::mousePress(strip.button, Qt::LeftButton);
    QTest::mouseRelease(strip.button, Qt::LeftButton);
    timeline.sync();
    // One millisecond short of the delay, aboutToShow must not have fired yet.
    timeline.advance(219);
    QCOMPARE(shown.count(), 0);

    QPoint where;
    // Runs while the menu is open: it reads the menu's position and closes it, so the advance
    // below can return.
    QTimer::singleShot(0, strip.button, [&] {
        QMenu *menu = strip.button->linkGroupMenu();
        where = menu->pos();
        keepLook(menu->grab().toImage(), QStringLiteral("freelinkbutton-menu"));
        menu->close();
    });
    timeline.advance(1);
    QCOMPARE(shown.count(), 1);
    // 37 pixels left of and 275 above the button: the nine rows end just above it.
    QCOMPARE(where, strip.button->mapToGlobal(QPoint(0, 0)) + QPoint(-37, -275));
    // Once the menu has opened, the delay timer is no longer running, so it cannot pop the menu a
    // second time.
    QVERIFY(!strip.button->menuDelayTimer()->isActive());
}

// Each row seeds a starting group, opens the menu on one channel and clicks one row. The text
// column is what the button must show afterwards: the group number, or empty once row 9 cancels
// the link to group 0.
void TestFreeLinkButton::choosingARowStoresTheGroup_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    QTest::newRow("link channel 3 into group 3") << 3 << 0 << 3 << 3 << "3";
    QTest::newRow("group 8") << 15 << 2 << 8 << 8 << "8";
    QTest::newRow("cancel the link") << 6 << 4 << 9 << 0 << "";
    // Choosing the group the channel already has still counts as a choice and emits mouseClicked
    // once.
    QTest::newRow("the group it already has") << 0 << 5 << 5 << 5 << "5";
}

void TestFreeLinkButton::choosingARowStoresTheGroup() {
    QFETCH(int, channel);
    QFETCH(int, before);
    QFETCH(int, row);
    QFETCH(int, group);
    QFETCH(QString, text);
    // Both stores are seeded alike before the strip exists, and refreshLinkText below shows the
    // starting group on the button.
    linkGroups[channel] = before;
    workingImage.outputs[channel].linkGroup = quint8(before);
    Strip strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip.host));
    // refreshLinkText redraws the button text from the group of the channel just set.
    strip.button->channel = channel;
    strip.button->refreshLinkText();
    QSignalSpy chosen(strip.button, &FreeLinkButton::mouseClicked);

    const bool shown = runMenu(strip, [&](QMenu *menu) {
        // A real mouse click on the row's label chooses it, rather than triggering the action
        // directly.
        QTest::mouseClick(rowLabel(menu, row), Qt::LeftButton);
    });
    QVERIFY(shown);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(linkGroups[channel], group);
    QCOMPARE(int(workingImage.outputs[channel].linkGroup), group);
    QCOMPARE(strip.button->text(), text);
    // The choice touches only its own channel, and every other entry stays at the 0 that init set.
    for (int other = 0; other < 16; ++other) {
        if (other != channel)
            QCOMPARE(linkGroups[other], 0);
    }
}

// A channel linked to group 4 keeps its group in both stores and keeps its text when the menu is
// closed with Escape, and nothing is emitted.
void TestFreeLinkButton::dismissedMenuChangesNothing() {
    linkGroups[2] = 4;
    workingImage.outputs[2].linkGroup = 4;
    Strip strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip.host));
    strip.button->channel = 2;
    strip.button->refreshLinkText();
    QSignalSpy chosen(strip.button, &FreeLinkButton::mouseClicked);
    // runMenu still returns true, because the menu did open and Escape only closes it.
    QVERIFY(runMenu(strip, [](QMenu *menu) { QTest::keyClick(menu, Qt::Key_Escape); }));
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(linkGroups[2], 4);
    QCOMPARE(int(workingImage.outputs[2].linkGroup), 4);
    QCOMPARE(strip.button->text(), QStringLiteral("4"));
}

// The second press of a double click arrives as a MouseButtonDblClick event, sent 120 ms after the
// first release while the delay is still pending. Even after another 1000 ms no menu appears and
// doubleClicked fires once, so the double click keeps the pending menu from opening.
void TestFreeLinkButton::doubleClickOpensNoMenu() {
    Strip strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip.host));
    QSignalSpy shown(strip.button->linkGroupMenu(), &QMenu::aboutToShow);
    QSignalSpy doubled(strip.button, &FreeLinkButton::doubleClicked);
    VirtualTimeline timeline{strip.button->menuDelayTimer()};
    const QPoint at(10, 8);
    const QPoint global = strip.button->mapToGlobal(at);

    QTest::mousePress(strip.button, Qt::LeftButton, {}, at);
    QTest::mouseRelease(strip.button, Qt::LeftButton, {}, at);
    timeline.sync();
    timeline.advance(120);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, global, Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(strip.button, &second);
    QTest::mouseRelease(strip.button, Qt::LeftButton, {}, at);
    timeline.sync();
    timeline.advance(1000);

    QCOMPARE(shown.count(), 0);
    QCOMPARE(doubled.count(), 1);
}

// A right press starts no delay timer, so no menu follows. The release emits rightButtonClicked
// with the press point in global coordinates, here (5, 6) mapped through the button.
void TestFreeLinkButton::rightReleaseReportsGlobalPosition() {
    Strip strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip.host));
    QSignalSpy right(strip.button, &FreeLinkButton::rightButtonClicked);
    QTest::mousePress(strip.button, Qt::RightButton, {}, QPoint(5, 6));
    QVERIFY(!strip.button->menuDelayTimer()->isActive());
    QTest::mouseRelease(strip.button, Qt::RightButton, {}, QPoint(5, 6));
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.at(0).at(0).toPoint(), strip.button->mapToGlobal(QPoint(5, 6)));
}

// Although checkable, the button never checks, never stays down, never takes focus and never emits
// QPushButton's clicked. Stopping the delay timer after the click keeps the menu from opening
// later in the test.
void TestFreeLinkButton::takesNoFocusAndNeverToggles() {
    Strip strip;
    QVERIFY(QTest::qWaitForWindowExposed(&strip.host));
    QCOMPARE(strip.button->focusPolicy(), Qt::NoFocus);
    QSignalSpy clicked(strip.button, &QPushButton::clicked);
    QTest::mouseClick(strip.button, Qt::LeftButton);
    strip.button->menuDelayTimer()->stop();
    QVERIFY(!strip.button->hasFocus());
    QVERIFY(!strip.button->isChecked());
    QVERIFY(!strip.button->isDown());
    QCOMPARE(clicked.count(), 0);
}

// The .ts file is loaded directly and installed only while the menu is rebuilt. The rows get their
// texts when they are built, so they keep the translated texts after the translator is removed.
void TestFreeLinkButton::rebuiltMenuIsTranslated() {
    TsFileTranslator english;
    QVERIFY(english.loadTs(QStringLiteral(TARSEL_TRANSLATION_SOURCE)));
    linkGroups[0] = 3;
    FreeLinkButton button;
    button.refreshLinkText();
    // The QPointer turns null once the old menu is deleted, which proves that rebuildLinkMenu
    // replaces the menu instead of refilling it.
    QPointer<QMenu> oldMenu = button.linkGroupMenu();

    QApplication::installTranslator(&english);
    button.rebuildLinkMenu();
    QApplication::removeTranslator(&english);

    QVERIFY(oldMenu.isNull());
    QMenu *menu = button.linkGroupMenu();
    QCOMPARE(menu->objectName(), QStringLiteral("QMenu_LinkBtn"));
    QCOMPARE(menu->actions().size(), 9);
    for (int row = 1; row <= 8; ++row)
        QCOMPARE(rowLabel(menu, row)->text(), QStringLiteral("Link %1").arg(row));
    QCOMPARE(rowLabel(menu, 9)->text(), QStringLiteral("Cancel Link"));
    // The button text still shows channel 0's group 3 after the rebuild.
    QCOMPARE(button.text(), QStringLiteral("3"));

    // The rebuilt menu is wired once: one choice, one report.
    QSignalSpy chosen(&button, &FreeLinkButton::mouseClicked);
    menu->actions().at(6)->trigger();
    QCOMPARE(chosen.count(), 1);
    // Action index 6 is row 7, so triggering it stores group 7 on channel 0, the button's default
    // channel.
    QCOMPARE(linkGroups[0], 7);
}

// Channels -1 and 16 fall outside the 16 entries of the link arrays. Choosing a row on them logs a
// warning that matches the given text, writes nothing and emits nothing.
void TestFreeLinkButton::channelOutsideTheDeviceIsNotWritten() {
    FreeLinkButton button;
    QSignalSpy chosen(&button, &FreeLinkButton::mouseClicked);
    for (int channel : {-1, 16}) {
        button.channel = channel;
        // ignoreMessage both hides the warning and fails the test if it is not logged, so the
        // warning is part of the checked behaviour.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FreeLinkButton: channel"));
        button.linkGroupMenu()->actions().at(1)->trigger();
    }
    QCOMPARE(chosen.count(), 0);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(linkGroups[i], 0);
}

QTEST_MAIN(TestFreeLinkButton)
#include "tst_freelinkbutton.moc"
