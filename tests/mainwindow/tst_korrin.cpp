/*
 * Tests the main window Korrin as a whole. init builds a fresh, shown and exposed window for each
 * test, after resetting the device model and setting language 2, and cleanup destroys it. The
 * tests check the fixed layout of panels, buttons, strips and EQ columns, the stacking order of
 * children, centring, dragging by the top band and the lock overlay. They also check that every
 * way out (close button, close event, plain quit) clears the device path kept in QSettings, and
 * that Escape and Return leave the window open. Screenshots go to a directory that outputPath
 * picks.
 */
#include "delay/delaydlg.h"
#include "dialogs/inputsourcedlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mcupresetdlg.h"
#include "dialogs/mixinputdlg.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/channel_linedlg.h"
#include "mainwindow/eq/hlp_dlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Writes the device path under the settings pair the tests share, and sync flushes it to storage
// before the window under test runs.
void storeDevicePath(const QString &path)
{
    QSettings settings(QString::fromLatin1(settingsOrganization),
                       QString::fromLatin1(settingsAppUsb));
    settings.setValue(QString::fromLatin1(settingsKeyPath), path);
    settings.sync();
}

// A missing or removed key yields an invalid QVariant, whose toString is empty; the exit-path
// tests check for that empty string.
QString storedDevicePath()
{
    QSettings settings(QString::fromLatin1(settingsOrganization),
                       QString::fromLatin1(settingsAppUsb));
    return settings.value(QString::fromLatin1(settingsKeyPath)).toString();
}

// Builds the event by hand and delivers it synchronously with sendEvent, so fractional points such
// as y 29.4 reach the handler unrounded. The global point is the widget's origin on screen plus
// the local offset.
void sendMouse(QWidget *target, QEvent::Type type, const QPointF &local, Qt::MouseButton button)
{
    const QPointF global = target->mapToGlobal(QPoint(0, 0)) + local;
    // On release no button is held any more; for press and move the given button counts as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Ends a running fade at once: the test does not wait the second it takes.
bool finishFadeOut(QWidget *window)
{
    // Only the first animation child is looked at; false means no fade was started or it already
    // ended, which callers assert against.
    auto *fade = window->findChild<QPropertyAnimation *>();
    if (!fade || fade->state() != QAbstractAnimation::Running)
        return false;
    // Setting the time to the full duration ends the animation at its end value and emits
    // finished, as if the fade had played out.
    fade->setCurrentTime(fade->duration());
    return true;
}

QString outputPath(const QString &name)
{
    // The TARSEL_TEST_OUTPUT environment variable overrides the system temp directory; mkpath
    // creates the directory if it is missing.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

// QTest runs the private slots in declaration order, calling init before and cleanup after each
// one; a slot ending in _data supplies the rows of the slot with the same name.
class TestKorrin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void topPanelRectangles_data();
    void topPanelRectangles();
    void formRectangles_data();
    void formRectangles();
    void stripPositions();
    void bandColumnPositions();
    void stackingAndVisibility();
    void centredOnAvailableArea();

    void dragByTopBand_data();
    void dragByTopBand();

    void lockOverlayLeavesTopBarReachable();

    void minimiseButton();
    void closeButtonEndsExecAndUnlocksPath();
    void windowManagerCloseFadesOutToo();
    void anyQuitTakesTheExitPath();
    void startRemovesStalePath();
    void escapeAndReturnLeaveWindowOpen();

    void retranslatesOnLanguageSwitch();
    void grabWindow();

private:
    // Owned here so that cleanup, and startRemovesStalePath in mid-test, can destroy the window at
    // a known point.
    std::unique_ptr<Korrin> window;
};

void TestKorrin::initTestCase()
{
    // The theme is applied once for the whole run, before any window exists, because the layout
    // and pixel checks depend on its pictures.
    applyTheme(currentThemeId);
}

void TestKorrin::init()
{
    // Tests write to workingImage and other model state, so each one starts from a reset model.
    resetDeviceModel();
    // Language 2 gives the face that retranslatesOnLanguageSwitch and grabWindow take as the
    // Chinese one.
    language = 2;
    window = std::make_unique<Korrin>();
    window->show();
    // Geometry, childAt and grab are only meaningful once the window has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestKorrin::cleanup()
{
    // Destroying the window here keeps a window left in a changed state by a failed test from
    // reaching the next one.
    window.reset();
}

void TestKorrin::topPanelRectangles_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("a master volume") << "MainGain_Dlg" << QRect(889, 33, 380, 38);
    QTest::newRow("b input source") << "InputSourceDlg" << QRect(230, 15, 290, 60);
    QTest::newRow("c device presets") << "MCUPresetDlg" << QRect(40, 32, 115, 32);
    QTest::newRow("d speaker positions") << "DelayDlg" << QRect(0, 245, 205, 257);
    QTest::newRow("i crossover") << "HLP_Dlg" << QRect(8, 80, 201, 140);
    // Two pixels wider than what is left of the window on its right.
    QTest::newRow("j curve selector") << "Channel_LineDlg" << QRect(1193, 75, 90, 234);
    QTest::newRow("k mixer") << "MixInputDlg" << QRect(0, 62, 1280, 438);
}

void TestKorrin::topPanelRectangles()
{
    QFETCH(QString, className);
    QFETCH(QRect, rect);
    QWidget *found = nullptr;
    // Only direct children count, so a panel of the same class nested inside another widget is not
    // found here.
    const auto children = window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // className is the most-derived class, so a subclass of a panel does not match; a second
        // match fails the one-per-kind check.
        if (QLatin1String(child->metaObject()->className()) == className) {
            QVERIFY2(!found, "one panel of each kind");
            found = child;
        }
    }
    QVERIFY(found);
    QCOMPARE(found->geometry(), rect);
}

void TestKorrin::formRectangles_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("close") << "btnMenu_Close" << QPoint(1247, 1);
    QTest::newRow("minimise") << "btnMenu_Min" << QPoint(1217, 1);
    QTest::newRow("model") << "label_model" << QPoint(10, 4);
    QTest::newRow("file menu") << "QB_File_Menu" << QPoint(72, 5);
    QTest::newRow("options menu") << "QB_Option_Menu" << QPoint(130, 5);
    QTest::newRow("scene name") << "QLabel_CurEffName" << QPoint(820, 2);
    QTest::newRow("type reset") << "QB_Reset_map" << QPoint(535, 35);
    QTest::newRow("password") << "QBtn_entry" << QPoint(586, 35);
    QTest::newRow("mixer") << "QBtn_Mixer" << QPoint(638, 35);
    QTest::newRow("delay") << "QBtn_DelayDlg" << QPoint(689, 35);
    QTest::newRow("usb") << "QBtn_LinkUSB" << QPoint(740, 35);
    QTest::newRow("graph") << "QOutputEQ_Map" << QPoint(215, 88);
    QTest::newRow("eq reset") << "QBtn_EQ_Reset" << QPoint(980, 72);
    QTest::newRow("eq bypass") << "QBtn_EQ_Bypass" << QPoint(1049, 72);
    QTest::newRow("peq geq") << "QBtn_PEQ_GEQ" << QPoint(1119, 72);
}

// Picture buttons take their size from their picture, so only their places are fixed here.
void TestKorrin::formRectangles()
{
    QFETCH(QString, objectName);
    QFETCH(QPoint, topLeft);
    // findChild searches the whole tree by objectName, not just direct children.
    auto *widget = window->findChild<QWidget *>(objectName);
    QVERIFY(widget);
    QCOMPARE(widget->pos(), topLeft);
    QVERIFY(widget->isVisible());
    // The graph's size is checked in every row, independent of the row's widget.
    QCOMPARE(window->findChild<CDovStatic *>()->size(), QSize(981, 215));
}

void TestKorrin::stripPositions()
{
    // Neighbouring strips are 79 or 80 pixels apart, for example 7 to 86 is 79 and 244 to 324 is
    // 80.
    const int expectedX[16] = { 7,   86,  165, 244, 324,  403,  482,  562,
                                641, 720, 800, 879, 958, 1037, 1117, 1196 };
    const auto strips = window->findChildren<CH_OutRoute *>();
    QCOMPARE(strips.size(), 16);
    for (int i = 0; i < 16; ++i) {
        // The test relies on findChildren returning the strips in order, the i-th showing output
        // channel i.
        QCOMPARE(strips[i]->outputChannel(), i);
        QCOMPARE(strips[i]->geometry(), QRect(expectedX[i], 505, 78, 220));
        QVERIFY(strips[i]->isVisible());
    }
}

void TestKorrin::bandColumnPositions()
{
    const auto columns = window->findChildren<OutEQControls *>();
    // From 250 to 1233 the 30 steps add up to 983 pixels, about 32.77 each, so every single step
    // must be 32 or 33.
    QCOMPARE(columns.size(), 31);
    QCOMPARE(columns[0]->x(), 250);
    QCOMPARE(columns[1]->x(), 282);
    QCOMPARE(columns[2]->x(), 315);
    QCOMPARE(columns[30]->x(), 1233);
    for (int i = 0; i < 31; ++i) {
        QCOMPARE(columns[i]->shownBand(), i);
        // Every column shows the band with its own index on the currently selected output channel.
        QCOMPARE(columns[i]->channel, currentOutputChannel);
        QCOMPARE(columns[i]->y(), 305);
        QCOMPARE(columns[i]->size(), QSize(33, 186));
        if (i > 0) {
            const int step = columns[i]->x() - columns[i - 1]->x();
            QVERIFY2(step == 32 || step == 33, qPrintable(QString::number(i)));
        }
    }
}

void TestKorrin::stackingAndVisibility()
{
    auto *mixer = window->findChild<MixInputDlg *>();
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("LabelEncryDlg"));
    QVERIFY(mixer && overlay);
    QVERIFY(!mixer->isVisible());
    QVERIFY(!overlay->isVisible());
    QCOMPARE(overlay->text(), QStringLiteral("数据已加密"));
    QCOMPARE(overlay->alignment(), Qt::AlignCenter);

    // Raised in this order, the overlay lies over the mixer, which lies over everything else but
    // the keyboard's focus frame, which takes no click.
    const QObjectList &children = window->children();
    // The order of children() is the stacking order: a later child is painted over an earlier one.
    const int mixerIndex = children.indexOf(mixer);
    const int overlayIndex = children.indexOf(overlay);
    QVERIFY(mixerIndex < overlayIndex);
    auto *focusFrame = window->findChild<QWidget *>(QStringLiteral("focusFrame"));
    QVERIFY(focusFrame && focusFrame->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget != mixer && widget != overlay && widget != focusFrame)
            QVERIFY2(children.indexOf(widget) < mixerIndex, qPrintable(widget->objectName()));
    }

    // The loading overlay is a window of its own, hidden until a read-out.
    int overlays = 0;
    // The loading overlay is top-level, so it is looked for among the application's top-level
    // widgets rather than the window's children; exactly one must exist.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *top : windows) {
        if (qobject_cast<LoadDisplayDlg *>(top)) {
            ++overlays;
            QVERIFY(!top->isVisible());
        }
    }
    QCOMPARE(overlays, 1);
    // The global instance pointer must refer to this window once it has been built.
    QCOMPARE(mainWindowInstance, window.get());
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarsel"));
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
}

void TestKorrin::centredOnAvailableArea()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window->size(), QSize(1280, 730));
    // Integer halves of the available area, for example a 1920 by 1080 area gives (960 - 640, 540
    // - 365) = (320, 175).
    QCOMPARE(window->pos(), QPoint(area.width() / 2 - 640, area.height() / 2 - 365));
    // The offscreen screen is lower than the window, so it starts above the top edge.
    if (area.height() < 730)
        QVERIFY(window->y() < 0);
}

void TestKorrin::dragByTopBand_data()
{
    QTest::addColumn<double>("pressY");
    QTest::addColumn<bool>("moves");
    // Rows probe the lower edge of the drag band: y 29.4 rounds to 29 and drags, while y 29.6
    // rounds to 30 and does not.
    QTest::newRow("y 0") << 0.0 << true;
    QTest::newRow("y 29.4 rounds to 29") << 29.4 << true;
    QTest::newRow("y 29.6 rounds to 30") << 29.6 << false;
    QTest::newRow("y 300") << 300.0 << false;
}

void TestKorrin::dragByTopBand()
{
    QFETCH(double, pressY);
    QFETCH(bool, moves);
    const QPoint start = window->pos();
    const QPointF press(400.0, pressY);
    sendMouse(window.get(), QEvent::MouseButtonPress, press, Qt::LeftButton);
    sendMouse(window.get(), QEvent::MouseMove, press + QPointF(25, 12), Qt::LeftButton);
    // While dragging, the window moves by exactly the mouse's offset of (25, 12).
    QCOMPARE(window->pos(), moves ? start + QPoint(25, 12) : start);

    // After the release a move no longer drags.
    sendMouse(window.get(), QEvent::MouseButtonRelease, press + QPointF(25, 12), Qt::LeftButton);
    const QPoint afterDrag = window->pos();
    sendMouse(window.get(), QEvent::MouseMove, press + QPointF(60, 60), Qt::NoButton);
    QCOMPARE(window->pos(), afterDrag);
}

void TestKorrin::lockOverlayLeavesTopBarReachable()
{
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("LabelEncryDlg"));
    auto *entry = window->findChild<myPushButton *>(QStringLiteral("QBtn_entry"));
    // A locked marker on output 7 and a password byte on output 0. After refreshFromModel the test
    // expects the lock flag set, that byte in lockPassword, the overlay shown and the password
    // button selected.
    workingImage.outputs[7].lockMarker = lockMarkerLocked;
    workingImage.outputs[0].password[0] = '4';
    window->refreshFromModel(false);

    QVERIFY(dataLocked);
    QCOMPARE(lockPassword[0], quint8('4'));
    QVERIFY(overlay->isVisible());
    // The overlay runs from y 58 to the bottom of the 730-pixel window: 58 + 672 = 730.
    QCOMPARE(overlay->geometry(), QRect(0, 58, 1280, 672));
    QVERIFY(entry->selectState());

    // The top bar lies above the overlay; everything from y 58 down lies under it.
    const char *const topBar[] = { "QB_File_Menu", "QB_Option_Menu", "QBtn_LinkUSB", "QBtn_entry",
                                   "btnMenu_Close", "btnMenu_Min" };
    for (const char *name : topBar) {
        auto *button = window->findChild<QWidget *>(QLatin1String(name));
        const QPoint centre = button->geometry().center();
        // childAt returns the topmost visible widget at a point, so each top-bar button must be
        // what its own centre finds.
        QVERIFY2(window->childAt(centre) == button, name);
    }
    // So do the panels of the top bar, also where they reach below y 58.
    QCOMPARE(window->childAt(QPoint(50, 40)), window->findChild<MCUPresetDlg *>());
    QCOMPARE(window->childAt(QPoint(240, 20)), window->findChild<InputSourceDlg *>());
    QCOMPARE(window->childAt(QPoint(1000, 40)), window->findChild<MainGain_Dlg *>());
    // The point (1000, 65) lies inside the master-volume panel's rectangle but below y 58, and
    // there the overlay is what the point finds.
    QCOMPARE(window->childAt(QPoint(1000, 65)), overlay);
    const QPoint panels[] = { { 640, 400 }, { 100, 300 }, { 600, 600 }, { 640, 59 } };
    for (const QPoint &at : panels)
        QCOMPARE(window->childAt(at), overlay);
    // y 57 is one pixel above the overlay's top edge, and y 59 in the loop above is one pixel
    // inside it.
    QVERIFY(window->childAt(QPoint(640, 57)) != overlay);

    // Switching the marker to unlocked and refreshing again must undo the flag, the overlay and
    // the button state.
    workingImage.outputs[7].lockMarker = lockMarkerUnlocked;
    window->refreshFromModel(false);
    QVERIFY(!dataLocked);
    QVERIFY(!overlay->isVisible());
    QVERIFY(!entry->selectState());
}

void TestKorrin::minimiseButton()
{
    window->findChild<QPushButton *>(QStringLiteral("btnMenu_Min"))->click();
    QVERIFY(window->windowState() & Qt::WindowMinimized);
    window->showNormal();
    // After showNormal the window must be mapped again, not merely have its minimised state
    // cleared.
    QVERIFY(window->testAttribute(Qt::WA_Mapped));
}

void TestKorrin::closeButtonEndsExecAndUnlocksPath()
{
    // A path is stored first so that the exit path has something to clear.
    storeDevicePath(QStringLiteral("/dev/hidraw7"));
    auto *close = window->findChild<QPushButton *>(QStringLiteral("btnMenu_Close"));
    bool finished = false;
    // A zero-time single shot fires once exec's loop is running, so the clicks happen inside the
    // loop that closing is expected to end.
    QTimer::singleShot(0, this, [&] {
        close->click();
        close->click();     // a second click while fading starts no second fade
        // One animation child after two clicks means the second click started no second fade.
        QCOMPARE(window->findChildren<QPropertyAnimation *>().size(), 1);
        // The window stays visible during the fade; it only closes when the fade ends.
        QVERIFY(window->isVisible());
        finished = finishFadeOut(window.get());
    });
    const int rc = qApp->exec();
    QVERIFY(finished);
    QCOMPARE(rc, 0);
    // An opacity of 0 shows that the fade reached its end value before exec returned.
    QCOMPARE(window->windowOpacity(), 0.0);
    QVERIFY(storedDevicePath().isEmpty());
}

void TestKorrin::windowManagerCloseFadesOutToo()
{
    storeDevicePath(QStringLiteral("/dev/hidraw3"));
    bool finished = false;
    QTimer::singleShot(0, this, [&] {
        // close() sends the window the same close event that a window manager's close request
        // does; it too must start a fade instead of closing at once.
        window->close();
        QVERIFY(window->isVisible());
        finished = finishFadeOut(window.get());
    });
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(finished);
    QVERIFY(storedDevicePath().isEmpty());
}

void TestKorrin::anyQuitTakesTheExitPath()
{
    storeDevicePath(QStringLiteral("/dev/hidraw1"));
    // Quitting without any close still has to return 0 and clear the stored path.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(storedDevicePath().isEmpty());
}

void TestKorrin::startRemovesStalePath()
{
    // The first window is destroyed before a stale path is stored, so only the construction of the
    // new window can clear it; that window is never shown.
    window.reset();
    storeDevicePath(QStringLiteral("/dev/hidraw9"));
    window = std::make_unique<Korrin>();
    QVERIFY(storedDevicePath().isEmpty());
}

void TestKorrin::escapeAndReturnLeaveWindowOpen()
{
    const auto buttons = window->findChildren<QPushButton *>();
    // A spy on every push button records any click that a key press causes.
    QVERIFY(buttons.size() >= 12);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton *button : buttons)
        spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));

    const Qt::Key keys[] = { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter };
    for (Qt::Key key : keys) {
        // Each key goes both to the window and to every button, covering a dialog's Escape to
        // reject and Return or Enter on a default button.
        QTest::keyClick(window.get(), key);
        for (QPushButton *button : buttons)
            QTest::keyClick(button, key);
    }
    // Flushes any close or click that a key press posted, before the checks below.
    QCoreApplication::processEvents();

    QVERIFY(window->isVisible());
    // A result of 0, a visible window and no fade animation together show that no key ended the
    // dialog.
    QCOMPARE(window->result(), 0);
    QVERIFY(!window->findChild<QPropertyAnimation *>());
    for (size_t i = 0; i < spies.size(); ++i)
        QVERIFY2(spies[i]->isEmpty(), qPrintable(buttons[int(i)]->objectName()));
}

void TestKorrin::retranslatesOnLanguageSwitch()
{
    auto *overlay = window->findChild<QLabel *>(QStringLiteral("LabelEncryDlg"));
    auto *fileMenu = window->findChild<QPushButton *>(QStringLiteral("QB_File_Menu"));
    auto *options = window->findChild<QPushButton *>(QStringLiteral("QB_Option_Menu"));
    // Grabbed before any switch, as the reference for the return to language 2.
    const QImage chinese = window->grab().toImage();
    // Points of the window that no panel covers show the background of the language.
    const QPoint bare[] = { { 640, 498 }, { 212, 400 }, { 1000, 20 } };
    const QImage chineseFace = QImage(QStringLiteral(":/Theme/Default/Face/CH_Main"));
    const QImage englishFace = QImage(QStringLiteral(":/Theme/Default/Face/EN_Main"));
    // The face has the window's own size, so window and face coordinates match one to one.
    QCOMPARE(chineseFace.size(), QSize(1280, 730));
    for (const QPoint &at : bare)
        QCOMPARE(chinese.pixel(at), chineseFace.pixel(at));

    language = 1;
    // Both the global value and the language object change; retranslation follows from
    // setLanguage.
    languageInstance()->setLanguage(1);
    QCOMPARE(overlay->text(), QStringLiteral("Data is encrypted"));
    QCOMPARE(fileMenu->text(), QStringLiteral("File"));
    QCOMPARE(options->text(), QStringLiteral("Option"));
    QCOMPARE(channelTypeNames[1], QStringLiteral("FL-Tweeter"));
    // The doubled ampersand is Qt's escaped form, which a widget shows as one ampersand and not as
    // a shortcut mark.
    QCOMPARE(channelTypeNames[4], QStringLiteral("FL-M && T"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarsel"));
    const QImage english = window->grab().toImage();
    for (const QPoint &at : bare)
        QCOMPARE(english.pixel(at), englishFace.pixel(at));
    // The English grab is saved so that it can be inspected outside the test.
    QVERIFY(english.save(outputPath(QStringLiteral("korrin-english.png"))));
    // The background and the EQ button pictures follow the language.
    QVERIFY(english != chinese);

    language = 2;
    languageInstance()->setLanguage(2);
    QCOMPARE(overlay->text(), QStringLiteral("数据已加密"));
    QCOMPARE(fileMenu->text(), QStringLiteral("文件"));
    QCOMPARE(channelTypeNames[1], QStringLiteral("前左高频"));
    // Switching back must reproduce the first grab pixel for pixel.
    QCOMPARE(window->grab().toImage(), chinese);
}

void TestKorrin::grabWindow()
{
    const QImage chinese = window->grab().toImage();
    QCOMPARE(chinese.size(), QSize(1280, 730));
    QVERIFY(chinese.save(outputPath(QStringLiteral("korrin-chinese.png"))));

    // The lock marker on output 2 is enough for the refresh to show the locked look that gets
    // saved.
    workingImage.outputs[2].lockMarker = lockMarkerLocked;
    window->refreshFromModel(false);
    QVERIFY(window->grab().save(outputPath(QStringLiteral("korrin-locked.png"))));
}

// QTEST_MAIN builds the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestKorrin)
#include "tst_korrin.moc"
