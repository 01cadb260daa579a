// The key router behind the main window, the application-wide key filter installed as the program
// installs it, with the keys sent to the platform windows as the window system sends them: under
// the data lock no key reaches the covered tuning and no command there changes the model or the
// simulated processor; the window in front takes the keys (a modal dialog before the mixer panel,
// the mixer before the fields it covers, nothing for a greyed mixer row); no window of the editor
// closes on Escape or presses a button on Return or Enter, while file dialogs, menus, combo box
// lists and message boxes keep them; in the message box and the name and password dialogs Return
// and keypad Enter press the button Tab framed, the confirming one with nothing framed; page keys
// step no value field; every window frames what Tab reached, and a combo box keeps its frame while
// the keys step it or open its list; walked by Tab from its first stop to its last, every window
// shows each stop a closed frame, lying on no control the user sees; every window opens with no
// button, menu button, toggle or combo box holding the focus unseen, and its first Tab frames its
// first control; a slope text keeps clear of its box's arrow, and a frame on one password button
// of the other; a delay step button steps once a press of Space, held or not, and a held Space is
// one press on every kind of button the windows hold.

#include "delay/newdelaydlg.h"
#include "delay/singledelayform.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/advdlg.h"
#include "dialogs/defaultsourcedlg.h"
#include "dialogs/encrypwd_dlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mixcontrol.h"
#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/mixinputdlg.h"
#include "dialogs/savedlg.h"
#include "dialogs/upgradedlg.h"
#include "dialogs/upgradeprocessdlg.h"
#include "mainwindow/channel/ch_map_button.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/channel_linedlg.h"
#include "mainwindow/eq/hlp_dlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/focuswalk.h"
#include "mainwindow/shell/korrin.h"
#include "widgets/comboxbtn.h"
#include "widgets/custombutton.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
#include "linkidle.h"
#include "msgboxanswer.h"

#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "windowpanels.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

// Wait for a state as QTRY_VERIFY and QTRY_COMPARE do, but look at it again after every pass of
// the event loop instead of every 50 ms: most states waited for here come within a pass or two.
#define WAIT_VERIFY(expr)                                                                          \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() { return bool(expr); }, 5000);                                 \
        QVERIFY(expr);                                                                             \
    } while (false)
#define WAIT_VERIFY2(expr, message)                                                                \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() { return bool(expr); }, 5000);                                 \
        QVERIFY2(expr, message);                                                                   \
    } while (false)
#define WAIT_COMPARE(actual, expected)                                                             \
    do {                                                                                           \
        (void)QTest::qWaitFor([&]() { return (actual) == (expected); }, 5000);                     \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
// A type code the processor may hold that names no position; the locked tuning keeps it.
constexpr quint8 unknownType = 40;
constexpr int tunedBand = 4;
constexpr quint16 tunedGain = 650;
constexpr quint16 recalledGain = 250;

template <typename T>
QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

QByteArray modelBytes()
{
    QMutexLocker locker(&commLock);
    return bytesOf(workingImage) + bytesOf(workingSystem);
}

// What the processor holds: its working scene, system block and six presets.
QByteArray processorBytes(const SimulatedProcessor &processor)
{
    QByteArray bytes = bytesOf(processor.scene()) + bytesOf(processor.system());
    for (int group = 1; group <= userPresetCount; ++group)
        bytes += bytesOf(processor.preset(group));
    return bytes;
}

QByteArray presetBytes()
{
    QMutexLocker locker(&commLock);
    return bytesOf(userPresets);
}

// A key from the window system to the window, keypad Enter with its keypad modifier.
void pressIn(QWidget *window, int key)
{
    QTest::keyClick(window->windowHandle(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

// The widget the user sees taking the focus: a combo box rather than its line edit.
QString focusOwnerName(QWidget *focused)
{
    for (QWidget *widget = focused; widget; widget = widget->parentWidget()) {
        if (qobject_cast<ComBoxBtn *>(widget))
            return widget->objectName();
    }
    return focused ? focused->objectName() : QString();
}

LoadDisplayDlg *loadingOverlay()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(top))
            return found;
    }
    return nullptr;
}

// While it lives, the loading overlay's fades run to their end at once, so that no transfer and
// no test waits for them.
class OverlayFades {
public:
    OverlayFades()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (LoadDisplayDlg *overlay = loadingOverlay()) {
                for (QPropertyAnimation *fade : overlay->findChildren<QPropertyAnimation *>())
                    fade->setCurrentTime(fade->duration());
            }
        });
        timer.start();
    }

private:
    QTimer timer;
};

QWidget *frameIn(QWidget *window)
{
    return window->findChild<QWidget *>(QStringLiteral("focusFrame"), Qt::FindDirectChildrenOnly);
}

// The frame of `window` is shown around `widget`.
bool framedIn(QWidget *window, QWidget *widget)
{
    const QWidget *frame = frameIn(window);
    return frame && frame->isVisible()
           && frame->geometry().contains(QRect(widget->mapTo(window, QPoint()), widget->size()));
}

const char *keyName(int key)
{
    return key == Qt::Key_Enter ? "keypad Enter" : "Return";
}

// Closes every window that opens while it lives, other than those shown when it began, and
// names them: a window that a key should not have opened fails the test instead of hanging it.
class StrayWindows {
public:
    StrayWindows()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                shown << top;
        }
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] { close(false); });
        watcher.start();
    }

    // Once the keys are pressed and every list they were to open has been looked at and shut: a
    // list still open now is a stray as well.
    void closeStrays() { close(true); }

    QStringList seen;

private:
    // The watch leaves a combo box's list alone, which hangs nothing: closed by it while the test
    // waits to see the list a key opened, it would fail the test by chance of the timer. A menu
    // is the popup closer's, which counts it.
    void close(bool listsToo)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || shown.contains(top) || top->inherits("QTipLabel")
                || qobject_cast<QMenu *>(top) || (!listsToo && top->windowType() == Qt::Popup))
                continue;
            seen << QString::fromLatin1(top->metaObject()->className());
            top->close();
        }
    }

    QSet<QWidget *> shown;
    QTimer watcher;
};

int writes(const SimulatedProcessor &processor)
{
    const auto log = processor.requestLog();
    return int(std::count_if(log.begin(), log.end(), [](const SimulatedProcessor::LoggedRequest &r) {
        return r.direction == DirectionWrite;
    }));
}

// Whole output channels of preset 1 that the processor was asked for.
int presetOneChannelReads(const SimulatedProcessor &processor)
{
    const auto log = processor.requestLog();
    return int(std::count_if(log.begin(), log.end(), [](const SimulatedProcessor::LoggedRequest &r) {
        return r.direction == DirectionRead && r.dataClass == ClassOutputChannel && r.group == 1;
    }));
}

void turnWheel(QWidget *target, int vertical)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, vertical),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Closes the window when the driver of its modal loop returns, also on a failed check, so that a
// failure ends the test instead of leaving it waiting.
struct CloseOnReturn {
    QWidget *window;
    ~CloseOnReturn()
    {
        if (window->isVisible())
            window->close();
    }
};

// Closes every popup menu that opens while it lives and counts them, so that a menu the code
// under test should not have opened fails the test instead of hanging it.
class PopupCloser {
public:
    PopupCloser()
    {
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                ++closed;
                menu->close();
            }
        });
        watcher.start();
    }
    int closed = 0;

private:
    QTimer watcher;
};

} // namespace

class TestKeyRouter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockedCommandsChangeNothing_data();
    void lockedCommandsChangeNothing();
    void lockTakesTheFocusFromTheCover();
    void delayDialogInFrontOfTheMixer();
    void advancedDialogInFrontOfTheMixer();
    void mixerCoversTheFieldsBelowIt();
    void greyedMixerRowTakesNoKeys();
    void tabFromTheStartShowsTheFocus();
    void toolkitWindowsKeepTheirKeys_data();
    void toolkitWindowsKeepTheirKeys();
    void editorWindowsTakeNoDialogKeys_data();
    void editorWindowsTakeNoDialogKeys();
    void nameDialogTakesTheTypedName();
    void pageKeysLeaveTheFieldAlone_data();
    void pageKeysLeaveTheFieldAlone();
    void dialogsShowTheTabFocus_data();
    void dialogsShowTheTabFocus();
    void messageBoxKeysPressTheFramedButton_data();
    void messageBoxKeysPressTheFramedButton();
    void nameDialogKeysPressTheFramedButton_data();
    void nameDialogKeysPressTheFramedButton();
    void passwordDialogKeysPressTheFramedButton_data();
    void passwordDialogKeysPressTheFramedButton();
    void comboBoxKeepsItsFrame_data();
    void comboBoxKeepsItsFrame();
    void focusPassedOnShowsNoFrame();
    void crossoverTabsInTheOrderSeen();
    void windowsOpenWithNoFocusUnseen_data();
    void windowsOpenWithNoFocusUnseen();
    void firstTabFramesTheFirstControl_data();
    void firstTabFramesTheFirstControl();
    void messageBoxOpensWithNothingFocused_data();
    void messageBoxOpensWithNothingFocused();
    void restoredWindowKeepsItsFrame();
    void slopeTextStaysClearOfTheArrow();
    void passwordButtonFramesStandApart_data();
    void passwordButtonFramesStandApart();
    void clickedControlTakesAKeyOnlyFramed_data();
    void clickedControlTakesAKeyOnlyFramed();
    void clickedControlKeepsTheDialogKeys_data();
    void clickedControlKeepsTheDialogKeys();
    void delayStepButtonsStepOnceBySpace_data();
    void delayStepButtonsStepOnceBySpace();
    void heldSpaceIsOnePressOnEveryButton_data();
    void heldSpaceIsOnePressOnEveryButton();
    void topBarFramesStandApart_data();
    void topBarFramesStandApart();
    void everyTabStopShowsAWholeFrame_data();
    void everyTabStopShowsAWholeFrame();

private:
    template <typename T>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    OutEQControls *column(int band) const;
    CH_OutRoute *strip(int channel) const;
    CH_Map_Button *typeButton(int channel) const;
    NumSpin *masterField() const;
    bool underTheCover(QWidget *widget) const;
    void focus(QWidget *widget);
    void tabTo(QWidget *window, const QString &name, Qt::Key key);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void showWindow();
    void showSharedWindow();
    void closeWindow();
    void showMixer();
    void startLockedSession();
    void startSession(bool locked);
    void openWindow(const QString &name, const std::function<void(QWidget *)> &act);
    template <typename Dialog>
    void runModal(const std::function<void()> &open, const std::function<void(QWidget *)> &act);
    void triggerOption(const QString &text);
    void openPresetDialog(const char *panelButton, const std::function<void(QWidget *)> &act);
    void waitForIdleLink();
    void expectPresetTwoNamed(const QByteArray &name);
    void clickAndCloseWhatOpens(QWidget *shown, QWidget *widget);

    std::unique_ptr<Korrin> window;
    std::unique_ptr<GatedLinkClock> clock;
    std::unique_ptr<SimulatedHidBackend> backend;
    SimulatedProcessor *processor = nullptr;
    // The test function whose rows share the window, or empty.
    QString sharedBy;
};

void TestKeyRouter::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestKeyRouter::init()
{
    if (!sharedBy.isEmpty() && sharedBy != QLatin1String(QTest::currentTestFunction()))
        closeWindow();
    resetDeviceModel();
    language = 2;
    dataLocked = 0;
    suppressDataErrorBox = 1;
    currentDevicePath.clear();
    upgradeSession = 0;
}

void TestKeyRouter::cleanup()
{
    if (sharedBy.isEmpty() || QTest::currentTestFailed())
        closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    backend.reset();
    clock.reset();
    processor = nullptr;
    dataLocked = 0;
    upgradeSession = 0;
    if (languageInstance()->current() == 1) {
        language = 2;
        languageInstance()->setLanguage(2);
    }
}

void TestKeyRouter::closeWindow()
{
    if (window) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        qApp->removeEventFilter(window.get());
    }
    window.reset();
    sharedBy.clear();
}

OutEQControls *TestKeyRouter::column(int band) const
{
    return bandColumn(window.get(), band);
}

CH_OutRoute *TestKeyRouter::strip(int channel) const
{
    return channelStrip(window.get(), channel);
}

CH_Map_Button *TestKeyRouter::typeButton(int channel) const
{
    return strip(channel)->findChild<CH_Map_Button *>(QStringLiteral("QB_CH_TypeName"));
}

NumSpin *TestKeyRouter::masterField() const
{
    return window->findChild<MainGain_Dlg *>()->focusFields(false).first();
}

bool TestKeyRouter::underTheCover(QWidget *widget) const
{
    const QWidget *cover = find<QLabel>("LabelEncryDlg");
    return cover->geometry().contains(widget->mapTo(window.get(), widget->rect().center()));
}

void TestKeyRouter::showWindow()
{
    window = std::make_unique<Korrin>();
    qApp->installEventFilter(window.get());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// The rows of one test function that show a message box over the main window and change nothing
// of it share one window, built by the first of them: building it is most of what a row costs.
void TestKeyRouter::showSharedWindow()
{
    const QString function = QLatin1String(QTest::currentTestFunction());
    if (window && sharedBy == function) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(!QApplication::activeModalWidget());
        return;
    }
    showWindow();
    sharedBy = function;
}

// By a key sent to the button, so that the focus stays where it was.
void TestKeyRouter::showMixer()
{
    QTest::keyClick(find<myPushButton>("QBtn_Mixer"), Qt::Key_Space);
    QVERIFY(window->findChild<MixInputDlg *>()->isVisible());
}

void TestKeyRouter::focus(QWidget *widget)
{
    QVERIFY(widget);
    widget->setFocus(Qt::OtherFocusReason);
    WAIT_VERIFY(widget->hasFocus());
}

// Tab or Backtab in `window`, at least once, until the frame shows the widget named `name`.
void TestKeyRouter::tabTo(QWidget *window, const QString &name, Qt::Key key)
{
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
    int presses = 0;
    do {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    } while (focusOwnerName(QApplication::focusWidget()) != name && ++presses < 6);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focusOwnerName(focused), name);
    QVERIFY(framedIn(window, window->findChild<QWidget *>(name)));
}

// Through the platform window, as a key from the window system arrives: the filter sees it there
// first and then at the focused widget.
void TestKeyRouter::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// A locked scene read out of the processor: channel 0 holds a tuned band and a type code that
// names no position.
void TestKeyRouter::startLockedSession()
{
    startSession(true);
}

void TestKeyRouter::startSession(bool locked)
{
    clock = std::make_unique<GatedLinkClock>();
    setLinkClock(clock.get());
    backend = std::make_unique<SimulatedHidBackend>();
    setHidBackend(backend.get());
    processor = &backend->addProcessor(processorPath);
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
    PresetImage scene = processor->scene();
    if (locked) {
        for (OutputChannelRecord &channel : scene.outputs)
            channel.lockMarker = lockMarkerLocked;
        std::memcpy(scene.outputs[0].password, "aB3xY9", 6);
    }
    scene.outputs[0].bands[tunedBand].gain = tunedGain;
    processor->setScene(scene);
    if (locked) {
        SystemBlock system = processor->system();
        system.channelTypes[0] = unknownType;
        processor->setSystem(system);
    }
    // Preset 1 differs from the working scene, so that a recall of it shows in the model.
    PresetImage first = processor->preset(1);
    first.outputs[3].gain = recalledGain;
    processor->setPreset(1, first);

    showWindow();
    const OverlayFades fades;
    QMetaObject::invokeMethod(window.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    WAIT_VERIFY(!find<QLabel>("QLabel_CurEffName")->text().isEmpty());
    WAIT_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(bool(dataLocked), locked);
    QCOMPARE(find<QLabel>("LabelEncryDlg")->isVisible(), locked);
    if (locked)
        QCOMPARE(int(workingSystem.channelTypes[0]), int(unknownType));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestKeyRouter::waitForIdleLink()
{
    QVERIFY(runLinkUntilIdle(*clock, *processor));
}

void TestKeyRouter::lockedCommandsChangeNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("answered");
    QTest::newRow("type button") << QStringLiteral("type button") << true;
    QTest::newRow("type chosen in a menu left open") << QStringLiteral("type choice") << false;
    QTest::newRow("EQ reset") << QStringLiteral("QBtn_EQ_Reset") << true;
    QTest::newRow("all-band bypass") << QStringLiteral("QBtn_EQ_Bypass") << true;
    QTest::newRow("PEQ/GEQ switch") << QStringLiteral("QBtn_PEQ_GEQ") << true;
    QTest::newRow("Tab into the cover") << QStringLiteral("tab") << false;
    QTest::newRow("language switch") << QStringLiteral("language") << false;
}

// Space presses a button as a click would, also one under the cover that no click reaches.
void TestKeyRouter::lockedCommandsChangeNothing()
{
    QFETCH(QString, command);
    QFETCH(bool, answered);
    startLockedSession();
    const QByteArray model = modelBytes();
    const QByteArray scene = bytesOf(processor->scene());
    const QByteArray system = bytesOf(processor->system());
    processor->clearLog();
    BoxRecorder boxes;
    PopupCloser menus;

    if (command == QLatin1String("type button")) {
        QTest::keyClick(typeButton(0), Qt::Key_Space);
    } else if (command == QLatin1String("type choice")) {
        typeButton(0)->typeAction(0)->trigger();
    } else if (command == QLatin1String("tab")) {
        focus(masterField());
        QSet<QWidget *> visited;
        QStringList covered;
        for (int i = 0; i < 60; ++i) {
            press(Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            visited << focused;
            if (underTheCover(focused))
                covered << focused->objectName();
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char(' '))));
        // The top bar's buttons, boxes and fields stay in reach.
        QVERIFY(visited.size() > 10);
    } else if (command == QLatin1String("language")) {
        auto *options = find<OptionsMenuBtn>("QB_Option_Menu");
        const auto actions = options->findChildren<QAction *>();
        const auto found = std::find_if(actions.begin(), actions.end(), [](QAction *action) {
            return action->text() == QLatin1String("English");
        });
        QVERIFY(found != actions.end());
        QAction *switchLanguage = *found;
        switchLanguage->trigger();
        QCOMPARE(languageInstance()->current(), 1);
        switchLanguage->trigger();
        QCOMPARE(languageInstance()->current(), 2);
    } else {
        QTest::keyClick(find<myPushButton>(qPrintable(command)), Qt::Key_Space);
    }
    waitForIdleLink();

    QCOMPARE(menus.closed, 0);
    QCOMPARE(boxes.texts(), answered ? QStringList{ QStringLiteral("数据已加密") } : QStringList());
    QCOMPARE(boxes.autoCloseTimes(), answered ? QList<int>{ 2000 } : QList<int>());
    QCOMPARE(modelBytes(), model);
    QCOMPARE(writes(*processor), 0);
    QCOMPARE(bytesOf(processor->scene()), scene);
    QCOMPARE(bytesOf(processor->system()), system);
}

// A read-out may lock the data while a box is in front; the window must not hand the focus back to
// the type button that now lies under the cover.
void TestKeyRouter::lockTakesTheFocusFromTheCover()
{
    showWindow();
    focus(typeButton(2));
    WhenShown<QMsgBox> driver([this](QMsgBox *box) {
        const CloseOnReturn closer{ box };
        {
            QMutexLocker locker(&commLock);
            setLockMarkers(true);
        }
        window->refreshFromModel(false);
    });
    showMsgBox(QStringLiteral("USB"), MsgBoxKind::Information, MsgBoxButtons::OkOnly, 0);
    QCOMPARE(driver.times, 1);
    QVERIFY(dataLocked);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(!focused || !underTheCover(focused));
}

// With the mixer shown behind it, the delay dialog's own walk answers its keys: a step moves the
// model and every unit of the row, the wheel steps the focused field, Right and Left move between
// the fields, Return commits.
void TestKeyRouter::delayDialogInFrontOfTheMixer()
{
    showWindow();
    showMixer();
    bool done = false;
    WhenShown<NewDelayDlg> driver([&done](NewDelayDlg *dialog) {
        const CloseOnReturn closer{ dialog };
        const QList<NumSpin *> fields = dialog->findChildren<NumSpin *>();
        QCOMPARE(fields.size(), 48);
        fields[0]->setFocus(Qt::OtherFocusReason);
        WAIT_VERIFY(fields[0]->hasFocus());
        QTest::keyClick(fields[0], Qt::Key_Up);
        QCOMPARE(int(workingImage.outputs[0].delay), 1);
        QCOMPARE(fields[2]->value(), 1);
        QCOMPARE(dialog->findChildren<PixmapSlider *>().first()->sliderValue(), 1);
        QTest::keyClick(fields[0], Qt::Key_Down);
        QCOMPARE(int(workingImage.outputs[0].delay), 0);
        // The wheel steps the dialog's focused field, wherever the pointer is.
        turnWheel(fields[5], 120);
        QCOMPARE(int(workingImage.outputs[0].delay), 1);
        QCOMPARE(int(workingImage.outputs[1].delay), 0);
        turnWheel(fields[0], -120);
        QCOMPARE(int(workingImage.outputs[0].delay), 0);
        QTest::keyClick(fields[0], Qt::Key_Right);
        QVERIFY(fields[1]->hasFocus());
        QTest::keyClick(fields[1], Qt::Key_Left);
        QVERIFY(fields[0]->hasFocus());
        fields[0]->selectAll();
        QTest::keyClicks(fields[0], QStringLiteral("5"));
        QTest::keyClick(fields[0], Qt::Key_Return);
        QCOMPARE(int(workingImage.outputs[0].delay), 5 * 48);
        QVERIFY(fields[1]->hasFocus());
        QTest::keyClick(fields[1], Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        done = true;
    });
    QTest::mouseClick(find<myPushButton>("QBtn_DelayDlg"), Qt::LeftButton);
    QVERIFY(done);
}

// Up on the attenuation field grows the shown percentage (raw 10 to 9, 91 %), and so does the
// wheel turned away from the user over another field; Return commits what was typed.
void TestKeyRouter::advancedDialogInFrontOfTheMixer()
{
    workingSystem.mainSourceDec = 10;
    showWindow();
    showMixer();
    bool done = false;
    WhenShown<AdvDlg> driver([&done](AdvDlg *dialog) {
        const CloseOnReturn closer{ dialog };
        auto *attenuation = dialog->findChild<NumSpin *>(QStringLiteral("QSpin_MainSourceDec"));
        auto *gate = dialog->findChild<NumSpin *>(QStringLiteral("QSpin_noise"));
        attenuation->setFocus(Qt::OtherFocusReason);
        WAIT_VERIFY(attenuation->hasFocus());
        QTest::keyClick(attenuation, Qt::Key_Up);
        QCOMPARE(int(workingSystem.mainSourceDec), 9);
        QCOMPARE(attenuation->text(), QStringLiteral("91%"));
        turnWheel(gate, 120);
        QCOMPARE(int(workingSystem.mainSourceDec), 8);
        turnWheel(attenuation, -120);
        QCOMPARE(int(workingSystem.mainSourceDec), 9);
        QTest::keyClick(attenuation, Qt::Key_Right);
        QVERIFY(gate->hasFocus());
        QTest::keyClick(gate, Qt::Key_Down);
        QCOMPARE(int(workingSystem.noiseGate), 54);
        QTest::keyClick(gate, Qt::Key_Left);
        QVERIFY(attenuation->hasFocus());
        attenuation->selectAll();
        QTest::keyClicks(attenuation, QStringLiteral("80"));
        QTest::keyClick(attenuation, Qt::Key_Return);
        QCOMPARE(int(workingSystem.mainSourceDec), 20);
        QVERIFY(gate->hasFocus());
        done = true;
    });
    window->openAdvancedDialog();
    QVERIFY(done);
}

// The fields under the mixer panel leave the walk and the steps: from the master volume the walk
// goes on at the first strip, and a covered field keeps its value.
void TestKeyRouter::mixerCoversTheFieldsBelowIt()
{
    showWindow();
    NumSpin *bandGain = column(tunedBand)->focusFields(false)[2];
    focus(bandGain);
    showMixer();
    QVERIFY(!bandGain->hasFocus());

    NumSpin *stripGain = strip(0)->focusFields(false).first();
    focus(masterField());
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), stripGain);
    press(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), masterField());
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), stripGain);

    NumSpin *highPass = window->findChild<HLP_Dlg *>()->focusFields(false).first();
    const quint16 frequency = workingImage.outputs[0].hpfFrequency;
    focus(highPass);
    for (Qt::Key key : { Qt::Key_Up, Qt::Key_Return, Qt::Key_Up })
        QTest::keyClick(highPass, key);
    turnWheel(highPass, 120);
    turnWheel(stripGain, 120);
    QCOMPARE(workingImage.outputs[0].hpfFrequency, frequency);
}

// A row greyed out for the chosen source takes no keyboard: the focus leaves it when the source
// changes, and Tab passes over its button and slider.
void TestKeyRouter::greyedMixerRowTakesNoKeys()
{
    constexpr int lowLevelRow = 10;
    workingSystem.inputSource = SourceLowLevel;
    workingImage.outputs[0].mixLevels[lowLevelRow] = 50;
    showWindow();
    showMixer();
    MixControl *row = window->findChild<MixInputDlg *>()->row(lowLevelRow);
    auto *onOff = row->findChild<QPushButton *>(QStringLiteral("QBtn_switchOnOff"));
    focus(onOff);

    workingSystem.inputSource = SourceHighLevel;
    window->refreshMixerAvailability();
    QVERIFY(!row->valueField()->isEnabled());
    QVERIFY(!onOff->hasFocus());
    press(Qt::Key_Space);
    focus(masterField());
    for (int i = 0; i < 80; ++i) {
        press(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(!row->isAncestorOf(focused), qPrintable(focused->objectName()));
        QVERIFY(isShownInWindow(focused));
    }
    QCOMPARE(int(workingImage.outputs[0].mixLevels[lowLevelRow]), 50);
}

// The theme draws no focus rectangle and a picture button shows none of its own: the window frames
// what Tab reached, and a click takes the frame away again.
void TestKeyRouter::tabFromTheStartShowsTheFocus()
{
    showWindow();
    QList<QImage> looks;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY(isShownInWindow(focused));
        const QRect area(focused->mapTo(window.get(), QPoint()), focused->size());
        const QRect around = area.adjusted(-4, -4, 4, 4);
        const QImage framed = window->grab(around).toImage();
        window->findChild<QWidget *>(QStringLiteral("focusFrame"))->hide();
        const QImage bare = window->grab(around).toImage();
        QVERIFY2(framed != bare, qPrintable(focused->objectName()));
        // Only the ring differs; the widget itself looks as it did, but for its outer pixels, which
        // carry the ring where a neighbour stands close.
        QCOMPARE(framed.copy(5, 5, area.width() - 2, area.height() - 2),
                 bare.copy(5, 5, area.width() - 2, area.height() - 2));
        looks << window->grab().toImage();
        press(Qt::Key_Backtab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), focused);
    }
    QVERIFY(looks.first().save(outputPath(QStringLiteral("korrin-tab-focus.png"))));
    QWidget *frame = window->findChild<QWidget *>(QStringLiteral("focusFrame"));
    QVERIFY(frame->isVisible());
    auto *solo = strip(3)->findChild<QWidget *>(QStringLiteral("QRbtn_Solo"));
    QTest::mouseClick(solo, Qt::LeftButton);
    QVERIFY(solo->hasFocus());
    QVERIFY(!frame->isVisible());
    press(Qt::Key_Tab);
    QVERIFY(frame->isVisible());
    focus(masterField());
    QVERIFY(!frame->isVisible());
}

void TestKeyRouter::toolkitWindowsKeepTheirKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::newRow("file dialog, Return saves") << QStringLiteral("file dialog") << int(Qt::Key_Return);
    QTest::newRow("file dialog, Escape cancels") << QStringLiteral("file dialog") << int(Qt::Key_Escape);
    QTest::newRow("menu, Return chooses") << QStringLiteral("menu") << int(Qt::Key_Return);
    QTest::newRow("menu, Escape closes") << QStringLiteral("menu") << int(Qt::Key_Escape);
    QTest::newRow("message box, Return accepts") << QStringLiteral("message box") << int(Qt::Key_Return);
    QTest::newRow("message box, keypad Enter accepts") << QStringLiteral("message box") << int(Qt::Key_Enter);
    QTest::newRow("message box, Escape declines") << QStringLiteral("message box") << int(Qt::Key_Escape);
    QTest::newRow("combo box list, Return chooses") << QStringLiteral("combo box list") << int(Qt::Key_Return);
    QTest::newRow("combo box list, Escape closes") << QStringLiteral("combo box list") << int(Qt::Key_Escape);
    // The data-error question has no escape button: only a choice ends it.
    QTest::newRow("toolkit message box, Return chooses")
        << QStringLiteral("toolkit message box") << int(Qt::Key_Return);
}

// Each window answers the key as the toolkit makes it, or the message box as its shortcuts make
// it: the window closes, and only Return or keypad Enter acts. The keys come from the window
// system to the window in front.
void TestKeyRouter::toolkitWindowsKeepTheirKeys()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    const bool returnKey = key != Qt::Key_Escape;
    workingImage.outputs[0].bands[tunedBand].gain = tunedGain;
    showWindow();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int typeBefore = workingSystem.channelTypes[1];
    QVERIFY(typeBefore != 0);

    // Presses the key in the window and reports whether the window closed; one that stays open
    // is closed, so that the test goes on.
    bool closed = false;
    const auto answer = [&closed, key](QWidget *shown, QWidget *target) {
        QVERIFY(target->hasFocus() || target == shown);
        pressIn(shown, key);
        closed = QTest::qWaitFor([shown] { return !shown->isVisible(); }, 5000);
        if (!closed)
            shown->close();
    };
    if (kind == QLatin1String("file dialog")) {
        const QString typed = folder.filePath(QStringLiteral("Bass"));
        BoxRecorder saved;
        WhenShown<QFileDialog> driver([&answer, &typed](QFileDialog *dialog) {
            const CloseOnReturn closer{ dialog };
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(name, typed);
            answer(dialog, name);
        });
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(driver.times, 1);
        QCOMPARE(QFileInfo::exists(folder.filePath(QStringLiteral("Bass.jssh"))), returnKey);
    } else if (kind == QLatin1String("menu")) {
        QTimer driver;
        driver.setInterval(5);
        connect(&driver, &QTimer::timeout, [&driver, &answer] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            driver.stop();
            QTest::keyClick(menu, Qt::Key_Down);
            answer(menu, menu);
        });
        driver.start();
        QTest::mouseClick(typeButton(1), Qt::LeftButton);
        QCOMPARE(int(workingSystem.channelTypes[1]), returnKey ? 0 : typeBefore);
    } else if (kind == QLatin1String("combo box list")) {
        auto *slope = find<ComBoxBtn>("QComBox_HiOct");
        const int index = slope->currentIndex();
        const quint8 before = workingImage.outputs[0].hpfSlope;
        QTest::mouseClick(slope->lineEdit(), Qt::LeftButton);
        QWidget *list = QApplication::activePopupWidget();
        QVERIFY(list && slope->view()->isVisible());
        QTest::keyClick(slope->view(), Qt::Key_Down);
        answer(list, slope->view());
        QCOMPARE(slope->currentIndex(), returnKey ? index + 1 : index);
        QCOMPARE(workingImage.outputs[0].hpfSlope != before, returnKey);
    } else if (kind == QLatin1String("toolkit message box")) {
        // A value out of its range, loaded into the advanced dialog, asks what to do.
        workingSystem.mainSourceDec = 150;
        suppressDataErrorBox = 0;
        bool pressedTheDefault = false;
        bool openedOnTheDefault = false;
        WhenShown<QMessageBox> driver([&answer, &pressedTheDefault, &openedOnTheDefault](QMessageBox *box) {
            QPushButton *chosen = nullptr;
            for (QAbstractButton *button : box->buttons()) {
                if (auto *push = qobject_cast<QPushButton *>(button); push && push->isDefault())
                    chosen = push;
            }
            QVERIFY(chosen);
            openedOnTheDefault = QApplication::focusWidget() == chosen;
            answer(box, box);
            pressedTheDefault = box->clickedButton() == chosen;
            // Its close button does nothing: a choice ends it.
            if (box->isVisible())
                chosen->click();
        });
        WhenShown<AdvDlg> advanced([](AdvDlg *dialog) { dialog->close(); });
        window->openAdvancedDialog();
        QCOMPARE(driver.times, 1);
        QVERIFY(pressedTheDefault);
        // It opens on its default button, as the toolkit has it.
        QVERIFY(openedOnTheDefault);
    } else {
        WhenShown<QMsgBox> driver([&answer](QMsgBox *box) {
            const CloseOnReturn closer{ box };
            // Its Return is its shortcut's, not a default button's.
            for (QPushButton *button : box->findChildren<QPushButton *>())
                QVERIFY(!button->autoDefault() && !button->isDefault());
            answer(box, box);
        });
        QTest::mouseClick(find<myPushButton>("QBtn_EQ_Reset"), Qt::LeftButton);
        QCOMPARE(driver.times, 1);
        QCOMPARE(workingImage.outputs[0].bands[tunedBand].gain,
                 returnKey ? defaultImage.outputs[0].bands[tunedBand].gain : tunedGain);
    }
    QVERIFY(closed);
}

void TestKeyRouter::triggerOption(const QString &text)
{
    const auto actions = find<OptionsMenuBtn>("QB_Option_Menu")->findChildren<QAction *>();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&text](QAction *action) { return action->text() == text; });
    QVERIFY2(found != actions.end(), qPrintable(text));
    (*found)->trigger();
}

// Runs `act` inside the modal loop of the dialog that `open` starts, then closes the dialog.
template <typename Dialog>
void TestKeyRouter::runModal(const std::function<void()> &open, const std::function<void(QWidget *)> &act)
{
    WhenShown<Dialog> driver([&act](Dialog *dialog) {
        const CloseOnReturn closer{ dialog };
        act(dialog);
        // The progress window lets the program close it only once no transfer runs.
        upgradeSession = 0;
    });
    open();
    QCOMPARE(driver.times, 1);
}

// The preset dialog is the one modeless dialog: shown by its panel button and left open.
void TestKeyRouter::openPresetDialog(const char *panelButton, const std::function<void(QWidget *)> &act)
{
    QTest::mouseClick(find<QPushButton>(panelButton), Qt::LeftButton);
    auto *dialog = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(dialog);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    const CloseOnReturn closer{ dialog };
    act(dialog);
}

// Opens one window of the editor the way the user does and runs `act` while it is in front.
void TestKeyRouter::openWindow(const QString &name, const std::function<void(QWidget *)> &act)
{
    if (name == QLatin1String("main window")) {
        act(window.get());
    } else if (name == QLatin1String("main window after the language switch")) {
        triggerOption(QStringLiteral("English"));
        QCOMPARE(languageInstance()->current(), 1);
        act(window.get());
    } else if (name == QLatin1String("mixer panel")) {
        showMixer();
        act(window.get());
    } else if (name == QLatin1String("output-reset box")) {
        runModal<QMsgBox>([this] { QTest::mouseClick(find<QPushButton>("QB_Reset_map"), Qt::LeftButton); },
                          act);
    } else if (name == QLatin1String("preset recall dialog")) {
        openPresetDialog("QB_Read_MCUPreset", act);
    } else if (name == QLatin1String("preset store dialog")) {
        openPresetDialog("QB_Write_MCUPreset", act);
    } else if (name == QLatin1String("name dialog")) {
        openPresetDialog("QB_Write_MCUPreset", [this, &act](QWidget *presets) {
            runModal<SaveDlg>([presets] {
                QTest::mouseClick(presets->findChild<QPushButton *>(QStringLiteral("QB_UserID2")),
                                  Qt::LeftButton);
            }, act);
        });
    } else if (name == QLatin1String("firmware dialog")) {
        runModal<UpgradeDlg>([this] { triggerOption(QStringLiteral("固件更新")); }, act);
    } else if (name == QLatin1String("progress window")) {
        upgradeSession = 1;
        runModal<UpgradeProcessDlg>([this] { window->showUpgradeProgress(); }, act);
    } else if (name == QLatin1String("password dialog")) {
        runModal<EncryPwd_Dlg>([this] { QTest::mouseClick(find<QPushButton>("QBtn_entry"), Qt::LeftButton); },
                               act);
    } else if (name == QLatin1String("power-on source dialog")) {
        runModal<DefaultSourceDlg>([this] { triggerOption(QStringLiteral("开机默认音源")); }, act);
    } else if (name == QLatin1String("About box")) {
        runModal<AboutDlg>([this] { triggerOption(QStringLiteral("关于")); }, act);
    } else if (name == QLatin1String("delay dialog")) {
        runModal<NewDelayDlg>([this] { QTest::mouseClick(find<QPushButton>("QBtn_DelayDlg"), Qt::LeftButton); },
                              act);
    } else if (name == QLatin1String("advanced dialog")) {
        runModal<AdvDlg>([this] { window->openAdvancedDialog(); }, act);
    } else if (name == QLatin1String("loading overlay")) {
        LoadDisplayDlg *overlay = loadingOverlay();
        QVERIFY(overlay);
        QVERIFY(overlay->isHidden());
        overlay->setMaxRange(10);
        overlay->setPersent(1);
        QVERIFY(overlay->isVisible());
        act(overlay);
        overlay->HideWidget();
    } else {
        QFAIL(qPrintable(name));
    }
}

void TestKeyRouter::editorWindowsTakeNoDialogKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    const QList<QPair<const char *, int>> keys{ { "Return", Qt::Key_Return },
                                                { "keypad Enter", Qt::Key_Enter },
                                                { "Escape", Qt::Key_Escape } };
    // The name and password dialogs confirm on Return and keypad Enter by their own shortcuts.
    const QStringList confirmByShortcut{ QStringLiteral("name dialog"), QStringLiteral("password dialog") };
    for (const char *name : { "main window", "preset recall dialog", "preset store dialog",
                              "name dialog", "firmware dialog", "progress window", "password dialog",
                              "power-on source dialog", "About box", "loading overlay",
                              "delay dialog", "advanced dialog" }) {
        for (const auto &key : keys) {
            if (key.second != Qt::Key_Escape && confirmByShortcut.contains(QLatin1String(name)))
                continue;
            QTest::addRow("%s, %s", name, key.first) << QString::fromLatin1(name) << key.second << 1;
        }
    }
    QTest::newRow("preset recall dialog, Return twice")
        << QStringLiteral("preset recall dialog") << int(Qt::Key_Return) << 2;
    QTest::newRow("preset store dialog, Return twice")
        << QStringLiteral("preset store dialog") << int(Qt::Key_Return) << 2;
}

// No window of the editor closes on Escape, and Return or keypad Enter presses none of its
// buttons: the first preset button would recall preset 1, or ask for a name to store it under;
// the firmware dialog's first button would open a file browser. The window stays, no other window
// opens, and neither the model nor the processor changes.
void TestKeyRouter::editorWindowsTakeNoDialogKeys()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, presses);
    // The progress window goes on to open a firmware connection, which needs no processor here.
    const bool connected = name != QLatin1String("progress window");
    if (connected)
        startSession(false);
    else
        showWindow();
    if (QTest::currentTestFailed())
        return;
    const QByteArray model = modelBytes() + presetBytes();
    const QByteArray device = connected ? processorBytes(*processor) : QByteArray();
    if (connected)
        processor->clearLog();

    bool stayed = false;
    QStringList strays;
    QStringList defaults;
    PopupCloser menus;
    openWindow(name, [&](QWidget *shown) {
        for (QPushButton *button : shown->findChildren<QPushButton *>()) {
            if (button->autoDefault() || button->isDefault())
                defaults << button->objectName();
        }
        StrayWindows others;
        for (int i = 0; i < presses; ++i)
            pressIn(shown, key);
        others.closeStrays();
        strays = others.seen;
        stayed = shown->isVisible();
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(defaults, QStringList());
    QVERIFY(stayed);
    QCOMPARE(strays, QStringList());
    QCOMPARE(menus.closed, 0);
    if (connected) {
        waitForIdleLink();
        QCOMPARE(writes(*processor), 0);
        QCOMPARE(processorBytes(*processor), device);
    }
    QCOMPARE(modelBytes() + presetBytes(), model);
}

// The name dialog opens on the name with all of it selected: what the user types replaces the
// stored name, and Return stores it on the processor.
void TestKeyRouter::nameDialogTakesTheTypedName()
{
    startSession(false);
    bool typedIntoTheName = false;
    openWindow(QStringLiteral("name dialog"), [&typedIntoTheName](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
        QVERIFY(edit->hasFocus());
        QVERIFY(!edit->text().isEmpty());
        QCOMPARE(edit->selectedText(), edit->text());
        for (char c : QByteArray("Bass"))
            QTest::keyClick(dialog->windowHandle(), c);
        QCOMPARE(edit->text(), QStringLiteral("Bass"));
        typedIntoTheName = true;
        pressIn(dialog, Qt::Key_Return);
        WAIT_VERIFY(!dialog->isVisible());
    });
    QVERIFY(typedIntoTheName);
    expectPresetTwoNamed("Bass");
}

// Preset 2 holds `name` alone, with its terminating zero, on the processor and in the model.
void TestKeyRouter::expectPresetTwoNamed(const QByteArray &name)
{
    const QByteArray field(name.constData(), name.size() + 1);
    const auto storedName = [this, &field] {
        const PresetImage stored = processor->preset(2);
        return QByteArray(reinterpret_cast<const char *>(stored.name), field.size());
    };
    WAIT_COMPARE(storedName(), field);
    // The store runs under the loading overlay's modal loop, which the held link would never
    // let end: the link is run to its idle point once the overlay has gone.
    WAIT_VERIFY(loadingOverlay()->isHidden());
    waitForIdleLink();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(userPresets[1].name), field.size()), field);
}

void TestKeyRouter::pageKeysLeaveTheFieldAlone_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    for (const char *field : { "band gain", "strip gain", "advanced attenuation" }) {
        QTest::addRow("%s, PageUp", field) << QString::fromLatin1(field) << int(Qt::Key_PageUp);
        QTest::addRow("%s, PageDown", field) << QString::fromLatin1(field) << int(Qt::Key_PageDown);
    }
}

// A page key steps no value field: the number shown stays the model's, also once the focus has
// left the field and it has read back its text.
void TestKeyRouter::pageKeysLeaveTheFieldAlone()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    {
        QMutexLocker locker(&commLock);
        workingSystem.mainSourceDec = 10;
    }
    waitForIdleLink();
    const QByteArray model = modelBytes();
    processor->clearLog();

    const auto pressAndLeave = [this, key](QWidget *window, NumSpin *spin, QWidget *next) {
        focus(spin);
        const QString shown = spin->text();
        const int value = spin->value();
        pressIn(window, key);
        QCOMPARE(spin->text(), shown);
        QCOMPARE(spin->value(), value);
        focus(next);
        QCOMPARE(spin->text(), shown);
    };
    if (field == QLatin1String("advanced attenuation")) {
        openWindow(QStringLiteral("advanced dialog"), [&pressAndLeave](QWidget *dialog) {
            pressAndLeave(dialog, dialog->findChild<NumSpin *>(QStringLiteral("QSpin_MainSourceDec")),
                          dialog->findChild<NumSpin *>(QStringLiteral("QSpin_noise")));
        });
    } else {
        NumSpin *spin = field == QLatin1String("band gain") ? column(3)->focusFields(false)[2]
                                                            : strip(0)->focusFields(false).first();
        pressAndLeave(window.get(), spin, masterField());
    }
    if (QTest::currentTestFailed())
        return;
    waitForIdleLink();
    QCOMPARE(modelBytes(), model);
    QCOMPARE(writes(*processor), 0);
}

void TestKeyRouter::dialogsShowTheTabFocus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clicked");
    QTest::newRow("firmware dialog") << QStringLiteral("firmware dialog") << QStringLiteral("m_EHexFile");
    QTest::newRow("delay dialog") << QStringLiteral("delay dialog") << QStringLiteral("value field");
    QTest::newRow("power-on source dialog") << QStringLiteral("power-on source dialog") << QString();
    // A click on a preset recalls or stores it.
    QTest::newRow("preset recall dialog") << QStringLiteral("preset recall dialog") << QString();
    QTest::newRow("preset store dialog") << QStringLiteral("preset store dialog") << QString();
}

// Every dialog frames what Tab reached, as the main window does, so that Space presses only a
// button the user sees; a click takes the frame away again. Where Tab finds no other stop, the
// frame shows the one that keeps the focus.
void TestKeyRouter::dialogsShowTheTabFocus()
{
    QFETCH(QString, name);
    QFETCH(QString, clicked);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    int framed = 0;
    openWindow(name, [&](QWidget *dialog) {
        for (int i = 0; i < 3; ++i) {
            pressIn(dialog, Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->window(), dialog);
            if (qobject_cast<NumSpin *>(focused->parentWidget()) || qobject_cast<NumSpin *>(focused))
                continue; // a value field shows its own focus
            QWidget *frame = frameIn(dialog);
            QVERIFY2(frame && frame->isVisible(), qPrintable(focused->objectName()));
            const QRect area(focused->mapTo(dialog, QPoint()), focused->size());
            QVERIFY(frame->geometry().contains(area));
            if (framed++ == 0)
                QVERIFY(dialog->grab().save(outputPath(name + QStringLiteral("-tab-focus.png"))));
        }
        if (clicked.isEmpty())
            return;
        QWidget *target = clicked == QLatin1String("value field") ? dialog->findChild<NumSpin *>()
                                                                  : dialog->findChild<QWidget *>(clicked);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton);
        QVERIFY(target->hasFocus());
        QVERIFY(!frameIn(dialog) || !frameIn(dialog)->isVisible());
    });
    QVERIFY(framed > 0);
}

void TestKeyRouter::messageBoxKeysPressTheFramedButton_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("framed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    struct Shown {
        const char *button;
        const char *label;
        int answer;
    };
    struct Mode {
        const char *name;
        int mode;
        QVector<Shown> shown;
    };
    const QVector<Mode> modes{
        { "ok", MsgBoxButtons::OkOnly, { { "QB_next", "ok", 1 } } },
        { "ok/cancel", MsgBoxButtons::OkCancel, { { "QB_cancel", "cancel", 0 }, { "QB_next", "ok", 1 } } },
        { "form buttons", MsgBoxButtons::FormButtons,
          { { "QB_skip", "skip", 0 }, { "QB_cancel", "cancel", 0 }, { "QB_next", "next", 1 } } },
        { "ignore/ok/cancel", MsgBoxButtons::IgnoreOkCancel,
          { { "QB_skip", "ignore", 0 }, { "QB_cancel", "cancel", 0 }, { "QB_next", "ok", 1 } } },
        { "yes/no", MsgBoxButtons::YesNo, { { "QB_cancel", "no", 0 }, { "QB_next", "yes", 1 } } },
        { "clear/default/cancel", MsgBoxButtons::ClearDefaultCancel,
          { { "QB_skip", "clear", 1 }, { "QB_cancel", "default", 2 }, { "QB_next", "cancel", 0 } } },
        { "exit", MsgBoxButtons::ExitOnly, { { "QB_skip", "exit", 0 } } },
    };
    for (const Mode &mode : modes) {
        for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
            // Keypad Enter rows reach the button by Backtab.
            const char *by = key == Qt::Key_Enter ? "Backtab" : "Tab";
            int confirming = -1;
            for (const Shown &button : mode.shown) {
                QTest::addRow("%s, %s to %s, %s", mode.name, by, button.label, keyName(key))
                    << mode.mode << QString::fromLatin1(button.button) << key << button.answer;
                if (qstrcmp(button.button, "QB_next") == 0)
                    confirming = button.answer;
            }
            if (confirming >= 0) {
                QTest::addRow("%s, nothing framed, %s", mode.name, keyName(key))
                    << mode.mode << QString() << key << confirming;
            }
        }
    }
}

// Return and keypad Enter press the button that Tab or Backtab framed, whatever it answers; with
// nothing framed, as the box opens, they press the confirming button. The box closes at once.
void TestKeyRouter::messageBoxKeysPressTheFramedButton()
{
    QFETCH(int, mode);
    QFETCH(QString, framed);
    QFETCH(int, key);
    QFETCH(int, answer);
    showSharedWindow();
    bool closedByKey = false;
    WhenShown<QMsgBox> driver([&](QMsgBox *box) {
        const CloseOnReturn closer{ box };
        if (framed.isEmpty())
            QVERIFY(!frameIn(box) || !frameIn(box)->isVisible());
        else
            tabTo(box, framed, key == Qt::Key_Enter ? Qt::Key_Backtab : Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
        pressIn(box, key);
        // The confirming button's own keypad Enter clicks it a moment later.
        closedByKey = QTest::qWaitFor([box] { return !box->isVisible(); }, 5000);
    });
    const int result = showMsgBox(QStringLiteral("是否删除第4组预置场景？"), MsgBoxKind::Warning, mode, 0);
    QCOMPARE(driver.times, 1);
    QVERIFY(closedByKey);
    QCOMPARE(result, answer);
}

void TestKeyRouter::nameDialogKeysPressTheFramedButton_data()
{
    QTest::addColumn<QString>("framed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stored");
    for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
        QTest::addRow("cancel framed, %s", keyName(key)) << QStringLiteral("QB_skip") << key << false;
        QTest::addRow("ok framed, %s", keyName(key)) << QStringLiteral("QB_next") << key << true;
        QTest::addRow("name framed, %s", keyName(key)) << QStringLiteral("QEdit_Name") << key << true;
        QTest::addRow("nothing framed, %s", keyName(key)) << QString() << key << true;
    }
}

// A name typed over the stored one of preset 2, then the key: with "取消" framed the processor's
// presets and the model stay as they were; otherwise preset 2 holds the typed name alone.
void TestKeyRouter::nameDialogKeysPressTheFramedButton()
{
    QFETCH(QString, framed);
    QFETCH(int, key);
    QFETCH(bool, stored);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    const QByteArray device = processorBytes(*processor);
    const QByteArray model = modelBytes() + presetBytes();
    processor->clearLog();
    bool closedByKey = false;
    openWindow(QStringLiteral("name dialog"), [&](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
        QVERIFY(edit->hasFocus());
        QVERIFY(!edit->text().isEmpty());
        QTest::keyClick(dialog->windowHandle(), 'X');
        QCOMPARE(edit->text(), QStringLiteral("X"));
        if (!framed.isEmpty())
            tabTo(dialog, framed, Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
        pressIn(dialog, key);
        closedByKey = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000);
    });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(closedByKey);
    if (!stored) {
        // Checked before the link runs: a store under way would hold it in the loading overlay.
        QCOMPARE(modelBytes() + presetBytes(), model);
        waitForIdleLink();
        QCOMPARE(writes(*processor), 0);
        QCOMPARE(processorBytes(*processor), device);
        return;
    }
    expectPresetTwoNamed("X");
}

void TestKeyRouter::passwordDialogKeysPressTheFramedButton_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("framed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("lockedAfter");
    for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
        QTest::addRow("lock, cancel framed, %s", keyName(key)) << false << QStringLiteral("QB_skip") << key << false;
        QTest::addRow("lock, ok framed, %s", keyName(key)) << false << QStringLiteral("QB_next") << key << true;
        QTest::addRow("lock, field framed, %s", keyName(key)) << false << QStringLiteral("QEdit_Encry") << key << true;
        QTest::addRow("lock, nothing framed, %s", keyName(key)) << false << QString() << key << true;
        // Clearing asks first; the question is declined.
        QTest::addRow("unlock, clear framed, %s", keyName(key)) << true << QStringLiteral("QB_skip") << key << true;
        QTest::addRow("unlock, ok framed, %s", keyName(key)) << true << QStringLiteral("QB_next") << key << false;
        QTest::addRow("unlock, field framed, %s", keyName(key)) << true << QStringLiteral("QEdit_Encry") << key << false;
        QTest::addRow("unlock, nothing framed, %s", keyName(key)) << true << QString() << key << false;
    }
}

// The right password typed, then the key: the framed button acts ("取消" changes nothing,
// "清除数据" asks first), the field or no frame confirms; the processor follows the model's lock.
void TestKeyRouter::passwordDialogKeysPressTheFramedButton()
{
    QFETCH(bool, locked);
    QFETCH(QString, framed);
    QFETCH(int, key);
    QFETCH(bool, lockedAfter);
    startSession(locked);
    if (QTest::currentTestFailed())
        return;
    const QByteArray device = processorBytes(*processor);
    const QByteArray model = modelBytes();
    processor->clearLog();
    const bool asks = locked && framed == QLatin1String("QB_skip");
    BoxRecorder boxes("QB_cancel");
    bool closed = false;
    openWindow(QStringLiteral("password dialog"), [&](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"));
        focus(edit);
        for (char c : QByteArray("aB3xY9"))
            QTest::keyClick(dialog->windowHandle(), c);
        QCOMPARE(edit->text(), QStringLiteral("aB3xY9"));
        if (!framed.isEmpty())
            tabTo(dialog, framed, Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
        pressIn(dialog, key);
        closed = asks ? !dialog->isVisible()
                      : QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 5000);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(closed, !asks);
    QCOMPARE(boxes.texts(), asks ? QStringList{ QStringLiteral("是否清除所有通道的数据？") } : QStringList());
    waitForIdleLink();
    QCOMPARE(bool(dataLocked), lockedAfter);
    QCOMPARE(processor->scene().outputs[0].lockMarker == lockMarkerLocked, lockedAfter);
    if (lockedAfter == locked) {
        QCOMPARE(writes(*processor), 0);
        QCOMPARE(processorBytes(*processor), device);
        QCOMPARE(modelBytes(), model);
    }
}

void TestKeyRouter::comboBoxKeepsItsFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("step");
    for (const char *name : { "power-on source dialog", "main window" }) {
        QTest::addRow("%s, Down", name) << QString::fromLatin1(name) << int(Qt::Key_Down) << int(Qt::NoModifier) << 1;
        QTest::addRow("%s, Up", name) << QString::fromLatin1(name) << int(Qt::Key_Up) << int(Qt::NoModifier) << -1;
        QTest::addRow("%s, Space", name) << QString::fromLatin1(name) << int(Qt::Key_Space) << int(Qt::NoModifier) << 0;
        QTest::addRow("%s, F4", name) << QString::fromLatin1(name) << int(Qt::Key_F4) << int(Qt::NoModifier) << 0;
        QTest::addRow("%s, Alt+Down", name) << QString::fromLatin1(name) << int(Qt::Key_Down) << int(Qt::AltModifier) << 0;
    }
}

// Up and Down step a framed pixmap combo box, Space, F4 and Alt+Down open its list; the frame
// stays on the box all along, also once the list has closed again.
void TestKeyRouter::comboBoxKeepsItsFrame()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    // Neither box stands at an end of its list.
    {
        QMutexLocker locker(&commLock);
        workingSystem.bootSource = SourceOptical;
    }
    openWindow(name, [&](QWidget *shown) {
        ComBoxBtn *box = shown == window.get() ? find<ComBoxBtn>("QComBox_HiOct") : shown->findChild<ComBoxBtn *>();
        QVERIFY(box);
        if (shown == window.get())
            focus(find<NumSpin>("QSP_Hi_Freq"));
        tabTo(shown, box->objectName(), Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
        const int index = box->currentIndex();
        QVERIFY(index > 0 && index < box->count() - 1);
        QTest::keyClick(shown->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box->view()->isVisible(), step == 0);
        QVERIFY(framedIn(shown, box));
        if (step == 0) {
            QWidget *list = QApplication::activePopupWidget();
            QVERIFY(list);
            pressIn(list, Qt::Key_Escape);
            QVERIFY(!box->view()->isVisible());
        }
        QCOMPARE(box->currentIndex(), index + step);
        QVERIFY(box->hasFocus());
        QVERIFY(framedIn(shown, box));
        const QRect around = QRect(box->mapTo(shown, QPoint()), box->size()).adjusted(-8, -8, 8, 8);
        QVERIFY(shown->grab(around).save(outputPath(QStringLiteral("combo-frame, %1.png").arg(QString::fromLatin1(QTest::currentDataTag())))));
    });
}

// The toolkit hands the focus on, with the Tab reason, when the focused widget goes away: a
// speaker-position click that selects another channel takes the focus from a band field. No Tab
// was pressed, so no frame appears.
void TestKeyRouter::focusPassedOnShowsNoFrame()
{
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    QWidget *frame = frameIn(window.get());
    QVERIFY(frame);
    const auto buttons = window->findChildren<myPushButton *>(QRegularExpression(QStringLiteral("^QBtn_CHDelay_")));
    int clicks = 0;
    for (myPushButton *button : buttons) {
        if (!isShownInWindow(button) || !button->isEnabled())
            continue;
        focus(column(3)->focusFields(false)[0]);
        QTest::mouseClick(button, Qt::LeftButton);
        ++clicks;
        QVERIFY2(!frame->isVisible(), qPrintable(button->objectName() + QLatin1Char(' ')
                                                 + focusOwnerName(QApplication::focusWidget())));
    }
    QVERIFY(clicks > 0);
}

// The crossover panel is walked by Tab as it is seen: the high-pass column, slope above type,
// then the low-pass column.
void TestKeyRouter::crossoverTabsInTheOrderSeen()
{
    showWindow();
    focus(find<NumSpin>("QSP_Hi_Freq"));
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        order << focusOwnerName(QApplication::focusWidget());
    }
    QCOMPARE(order, (QStringList{ QStringLiteral("QComBox_HiOct"), QStringLiteral("QComBox_HiType"),
                                  QStringLiteral("QComBox_LoOct"), QStringLiteral("QComBox_LoType") }));
}

namespace {

// Counts the presses of every button of a window, so that a key pressing one the test did not
// expect shows by name.
class ButtonPresses {
public:
    explicit ButtonPresses(QWidget *window)
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            QObject::connect(button, &QAbstractButton::pressed, &context,
                             [this, button] { pressed << button->objectName(); });
        }
    }
    QStringList pressed;

private:
    QObject context;
};

const QStringList editorWindows{ QStringLiteral("main window"),
                                 QStringLiteral("main window after the language switch"),
                                 QStringLiteral("mixer panel"),
                                 QStringLiteral("output-reset box"),
                                 QStringLiteral("preset recall dialog"),
                                 QStringLiteral("preset store dialog"),
                                 QStringLiteral("name dialog"),
                                 QStringLiteral("password dialog"),
                                 QStringLiteral("advanced dialog"),
                                 QStringLiteral("delay dialog"),
                                 QStringLiteral("power-on source dialog"),
                                 QStringLiteral("firmware dialog"),
                                 QStringLiteral("About box") };

// The field a window opens on, where one does; every other window holds the focus itself.
QString openingField(const QString &window)
{
    if (window == QLatin1String("name dialog"))
        return QStringLiteral("QEdit_Name");
    if (window == QLatin1String("password dialog"))
        return QStringLiteral("QEdit_Encry");
    return QString();
}

} // namespace

void TestKeyRouter::windowsOpenWithNoFocusUnseen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    for (const QString &name : editorWindows) {
        for (int key : { int(Qt::Key_Space), int(Qt::Key_Return), int(Qt::Key_Enter) }) {
            // Their fields keep Return and keypad Enter, which confirm: their own rows have them.
            if (key != Qt::Key_Space && !openingField(name).isEmpty())
                continue;
            QTest::addRow("%s, %s", qPrintable(name), key == Qt::Key_Space ? "Space" : keyName(key))
                << name << key;
        }
    }
}

// Every window of the editor opens with the focus on itself, or in the field it is opened for, and
// nothing framed: Space presses no button, opens no list or menu, and so reaches neither the model
// nor the processor; Return and keypad Enter do only what the window binds them to ("取消" in the
// output-reset box, nothing elsewhere). A field keeps its keys: the name dialog's takes the blank.
void TestKeyRouter::windowsOpenWithNoFocusUnseen()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    const QByteArray model = modelBytes() + presetBytes();
    const QByteArray device = processorBytes(*processor);
    processor->clearLog();
    const bool closesOnKey = name == QLatin1String("output-reset box") && key != Qt::Key_Space;
    const QString field = openingField(name);

    bool stayed = false;
    QStringList pressed;
    QStringList strays;
    PopupCloser menus;
    openWindow(name, [&](QWidget *shown) {
        QWidget *focused = QApplication::focusWidget();
        // A window with no stop at all has no focus widget; the keys go to the window.
        if (field.isEmpty()) {
            QVERIFY2(!focused || focused == shown, qPrintable(focusOwnerName(focused)));
        } else {
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), field);
        }
        QVERIFY(!frameIn(shown) || !frameIn(shown)->isVisible());
        const ButtonPresses presses(shown);
        const bool mixerShown = window->findChild<MixInputDlg *>()->isVisible();
        StrayWindows others;
        pressIn(shown, key);
        // The confirming button's own keypad Enter clicks it a moment later.
        if (closesOnKey)
            QVERIFY(QTest::qWaitFor([shown] { return !shown->isVisible(); }, 5000));
        QCoreApplication::processEvents();
        others.closeStrays();
        strays = others.seen;
        pressed = presses.pressed;
        if (closesOnKey)
            pressed.removeAll(QStringLiteral("QB_next"));
        stayed = shown->isVisible();
        QCOMPARE(window->findChild<MixInputDlg *>()->isVisible(), mixerShown);
        if (name == QLatin1String("name dialog"))
            QCOMPARE(qobject_cast<QLineEdit *>(focused)->text(), QStringLiteral(" "));
        if (!stayed)
            return;
        if (!field.isEmpty())
            QVERIFY(focused->hasFocus());
        else
            QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == shown);
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(pressed, QStringList());
    QCOMPARE(strays, QStringList());
    QCOMPARE(menus.closed, 0);
    QCOMPARE(stayed, !closesOnKey);
    waitForIdleLink();
    const auto log = processor->requestLog();
    QVERIFY(std::all_of(log.begin(), log.end(), isStatusPoll));
    QCOMPARE(processorBytes(*processor), device);
    QCOMPARE(modelBytes() + presetBytes(), model);
}

void TestKeyRouter::firstTabFramesTheFirstControl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    const QStringList firsts{ QStringLiteral("QB_File_Menu"),   QStringLiteral("QB_File_Menu"),
                              QStringLiteral("QB_File_Menu"),   QStringLiteral("QB_skip"),
                              QStringLiteral("QB_UserID1"),     QStringLiteral("QB_UserID1"),
                              QStringLiteral("QB_skip"),        QStringLiteral("QB_skip"),
                              QString(),                        QStringLiteral("QBtn_Reset_Link"),
                              QStringLiteral("QCombo_DefSource"), QStringLiteral("m_bBrowse"),
                              QString() };
    for (int i = 0; i < editorWindows.size(); ++i)
        QTest::addRow("%s", qPrintable(editorWindows[i])) << editorWindows[i] << firsts[i];
}

// The first Tab frames the first control of the window's order, where the window has one, and
// Space then presses it: "清空" empties every channel type on the processor, preset 1's button
// recalls preset 1 or asks for a name to store it under, the file and browse buttons open their
// menu and file dialog, the power-on source box opens its list. Where a field holds the focus,
// Tab moves on from it to the first button.
void TestKeyRouter::firstTabFramesTheFirstControl()
{
    QFETCH(QString, name);
    QFETCH(QString, first);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    // The processor holds the default channel types, which "清空" empties.
    QVERIFY(processor->system().channelTypes[1] != 0);
    processor->clearLog();
    PopupCloser menus;
    QStringList strays;
    QStringList pressed;
    QString storedUnder;
    std::unique_ptr<WhenShown<SaveDlg>> nameDialog;
    if (name == QLatin1String("preset store dialog")) {
        nameDialog = std::make_unique<WhenShown<SaveDlg>>([&storedUnder](SaveDlg *dialog) {
            storedUnder = dialog->windowTitle();
            dialog->close();
        });
    }
    openWindow(name, [&](QWidget *shown) {
        pressIn(shown, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        if (first.isEmpty()) {
            QVERIFY(!focused || focused == shown);
            QVERIFY(!frameIn(shown) || !frameIn(shown)->isVisible());
            return;
        }
        QCOMPARE(focusOwnerName(focused), first);
        QWidget *control = shown->findChild<QWidget *>(first);
        QVERIFY(framedIn(shown, control));
        if (name == QLatin1String("output-reset box"))
            QVERIFY(shown->grab().save(outputPath(QStringLiteral("output-reset-box-first-tab.png"))));
        const ButtonPresses presses(shown);
        // The name dialog that preset 1's button opens in the store dialog is answered above.
        std::unique_ptr<StrayWindows> others;
        if (!nameDialog)
            others = std::make_unique<StrayWindows>();
        pressIn(shown, Qt::Key_Space);
        if (auto *box = qobject_cast<ComBoxBtn *>(control)) {
            QVERIFY(box->view()->isVisible());
            pressIn(QApplication::activePopupWidget(), Qt::Key_Escape);
            pressed << first;
        }
        WAIT_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == shown
                    || !shown->isVisible());
        if (others) {
            others->closeStrays();
            strays = others->seen;
        }
        pressed += presses.pressed;
    });
    if (QTest::currentTestFailed() || first.isEmpty())
        return;
    QCOMPARE(pressed, QStringList{ first });
    const bool menuButton = first == QLatin1String("QB_File_Menu");
    QCOMPARE(menus.closed, menuButton ? 1 : 0);
    // The browse button asks for a firmware file (and, given none, says so); the delay dialog's
    // reset asks first.
    QStringList opened;
    if (first == QLatin1String("m_bBrowse"))
        opened = QStringList{ QStringLiteral("QFileDialog"), QStringLiteral("QMsgBox") };
    else if (first == QLatin1String("QBtn_Reset_Link"))
        opened = QStringList{ QStringLiteral("QMsgBox") };
    QCOMPARE(strays, opened);
    QCOMPARE(storedUnder, name == QLatin1String("preset store dialog") ? QStringLiteral("序号:1") : QString());
    if (name == QLatin1String("output-reset box")) {
        waitForIdleLink();
        const SystemBlock system = processor->system();
        QVERIFY(std::all_of(std::begin(system.channelTypes), std::end(system.channelTypes),
                            [](quint8 type) { return type == 0; }));
    } else if (name == QLatin1String("preset recall dialog")) {
        WAIT_COMPARE(int(workingImage.outputs[3].gain), int(recalledGain));
        WAIT_VERIFY(loadingOverlay()->isHidden());
        waitForIdleLink();
    }
}

void TestKeyRouter::messageBoxOpensWithNothingFocused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("key");
    // What the box returns for the key with nothing framed, -1 where it stays open.
    QTest::addColumn<int>("keyAnswer");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstAnswer");
    struct Mode {
        const char *name;
        int mode;
        int confirming;
        const char *first;
        int firstAnswer;
    };
    const QVector<Mode> modes{
        { "ok", MsgBoxButtons::OkOnly, 1, "QB_next", 1 },
        { "ok/cancel", MsgBoxButtons::OkCancel, 1, "QB_cancel", 0 },
        { "form buttons", MsgBoxButtons::FormButtons, 1, "QB_skip", 0 },
        { "ignore/ok/cancel", MsgBoxButtons::IgnoreOkCancel, 1, "QB_skip", 0 },
        { "yes/no", MsgBoxButtons::YesNo, 1, "QB_cancel", 0 },
        { "clear/default/cancel", MsgBoxButtons::ClearDefaultCancel, 0, "QB_skip", 1 },
        { "exit", MsgBoxButtons::ExitOnly, -1, "QB_skip", 0 },
    };
    for (const Mode &mode : modes) {
        QTest::addRow("%s, Space", mode.name)
            << mode.mode << int(Qt::Key_Space) << -1 << QString::fromLatin1(mode.first) << mode.firstAnswer;
        for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
            QTest::addRow("%s, %s", mode.name, keyName(key))
                << mode.mode << key << mode.confirming << QString::fromLatin1(mode.first) << mode.firstAnswer;
        }
    }
}

// The box opens with the focus on itself and no button framed, in every mode: Space presses
// nothing, Return and keypad Enter press the confirming button where the mode shows one and
// nothing otherwise. Then the first Tab frames the first button of the row, and Space presses it.
void TestKeyRouter::messageBoxOpensWithNothingFocused()
{
    QFETCH(int, mode);
    QFETCH(int, key);
    QFETCH(int, keyAnswer);
    QFETCH(QString, first);
    QFETCH(int, firstAnswer);
    showSharedWindow();
    QStringList pressed;
    bool closedByKey = false;
    WhenShown<QMsgBox> driver([&](QMsgBox *box) {
        const CloseOnReturn closer{ box };
        QCOMPARE(QApplication::focusWidget(), box);
        QVERIFY(!frameIn(box) || !frameIn(box)->isVisible());
        const ButtonPresses presses(box);
        pressIn(box, key);
        // A key that presses a button does so at once: where it is to press none, nothing is
        // left to come once it has been delivered.
        if (keyAnswer >= 0)
            closedByKey = QTest::qWaitFor([box] { return !box->isVisible(); }, 5000);
        else
            closedByKey = !box->isVisible();
        pressed = presses.pressed;
        if (closedByKey)
            return;
        QVERIFY(pressed.isEmpty());
        pressIn(box, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), first);
        QVERIFY(framedIn(box, box->findChild<QWidget *>(first)));
        pressIn(box, Qt::Key_Space);
        WAIT_VERIFY(!box->isVisible());
    });
    const int result = showMsgBox(QStringLiteral("输出配置清空或恢复默认"), MsgBoxKind::Information, mode, 0);
    QCOMPARE(driver.times, 1);
    QCOMPARE(closedByKey, keyAnswer >= 0);
    QCOMPARE(result, keyAnswer >= 0 ? keyAnswer : firstAnswer);
}

// Shown again by the window system (restored from the task bar), the main window opens nothing: the
// button that Tab framed keeps the focus and the frame, and Space presses it.
void TestKeyRouter::restoredWindowKeepsItsFrame()
{
    showWindow();
    tabTo(window.get(), QStringLiteral("QB_File_Menu"), Qt::Key_Tab);
    auto *fileButton = find<QPushButton>("QB_File_Menu");
    window->showMinimized();
    window->showNormal();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(QApplication::focusWidget(), fileButton);
    QVERIFY(framedIn(window.get(), fileButton));
    PopupCloser menus;
    press(Qt::Key_Space);
    QCOMPARE(menus.closed, 1);
}

namespace {

// The first and last column in which two grabs of one widget differ; an empty span where none.
QPair<int, int> differingColumns(const QImage &shown, const QImage &bare)
{
    QPair<int, int> span{ shown.width(), -1 };
    for (int x = 0; x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            if (shown.pixel(x, y) != bare.pixel(x, y)) {
                span = { qMin(span.first, x), qMax(span.second, x) };
                break;
            }
        }
    }
    return span;
}

// The first column of the drop arrow that a combo box picture draws at its right edge: its bright
// strokes on the dark face, off the border.
int arrowStart(const QImage &bare)
{
    for (int x = bare.width() / 2; x < bare.width() - 2; ++x) {
        for (int y = 3; y < bare.height() - 3; ++y) {
            if (qGray(bare.pixel(x, y)) > 0x90)
                return x;
        }
    }
    return -1;
}

} // namespace

// Every slope of both crossover boxes is written clear of the drop arrow, four columns away at
// least; the shorter ones stay centred on the box.
void TestKeyRouter::slopeTextStaysClearOfTheArrow()
{
    showWindow();
    QStringList touching;
    int checked = 0;
    for (const char *name : { "QComBox_HiOct", "QComBox_LoOct" }) {
        auto *box = find<ComBoxBtn>(name);
        QVERIFY(box);
        for (int index = 0; index < box->count(); ++index) {
            box->setCurrentIndex(index);
            const QImage shown = box->grab().toImage();
            box->lineEdit()->hide();
            const QImage bare = box->grab().toImage();
            box->lineEdit()->show();
            const int arrow = arrowStart(bare);
            QVERIFY(arrow > box->width() / 2);
            const QPair<int, int> text = differingColumns(shown, bare);
            QVERIFY2(text.second >= 0, qPrintable(box->itemText(index)));
            if (text.second + 4 >= arrow)
                touching << QStringLiteral("%1 (text to %2, arrow from %3)").arg(box->itemText(index)).arg(text.second).arg(arrow);
            if (box->itemText(index) == QLatin1String("6dB/Oct"))
                QVERIFY(qAbs((text.first + text.second + 1) - box->width()) <= 2);
            if (box->itemText(index) == QLatin1String("12dB/Oct") && checked++ == 0) {
                const QImage large = shown.scaled(shown.size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
                QVERIFY(large.save(outputPath(QStringLiteral("slope-box-12dB.png"))));
            }
        }
    }
    QVERIFY(checked > 0);
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QLatin1String("; "))));
}

void TestKeyRouter::passwordButtonFramesStandApart_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("framed");
    QTest::newRow("unlock, frame on ok") << true << QStringLiteral("QB_next");
    QTest::newRow("unlock, frame on clear data") << true << QStringLiteral("QB_skip");
    QTest::newRow("lock, frame on ok") << false << QStringLiteral("QB_next");
    QTest::newRow("lock, frame on cancel") << false << QStringLiteral("QB_skip");
}

// The frame on either button of the password dialog keeps off the other one, also beside the wider
// "清除数据" of the unlock dialog; the two buttons keep one gap in both dialogs.
void TestKeyRouter::passwordButtonFramesStandApart()
{
    QFETCH(bool, locked);
    QFETCH(QString, framed);
    startSession(locked);
    if (QTest::currentTestFailed())
        return;
    int gap = -1;
    bool apart = false;
    openWindow(QStringLiteral("password dialog"), [&](QWidget *dialog) {
        auto *skip = dialog->findChild<QPushButton *>(QStringLiteral("QB_skip"));
        auto *next = dialog->findChild<QPushButton *>(QStringLiteral("QB_next"));
        QCOMPARE(skip->text(), locked ? QStringLiteral("清除数据") : QStringLiteral("取消"));
        QCOMPARE(skip->width(), locked ? 90 : 80);
        gap = next->x() - skip->geometry().right() - 1;
        tabTo(dialog, framed, Qt::Key_Tab);
        if (QTest::currentTestFailed())
            return;
        QWidget *other = framed == QLatin1String("QB_next") ? static_cast<QWidget *>(skip) : next;
        apart = !frameIn(dialog)->geometry().intersects(other->geometry());
        const QString picture = QStringLiteral("%1-dialog-frame-on-%2.png")
                                    .arg(locked ? QStringLiteral("unlock") : QStringLiteral("lock"), framed);
        QVERIFY(dialog->grab().save(outputPath(picture)));
    });
    QVERIFY(apart);
    QCOMPARE(gap, 11);
}

namespace {

// A left click from the window system on `widget`, which gives it the focus as a real click does.
void clickIn(QWidget *window, QWidget *widget)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

} // namespace

// A click on `widget`, then what it opened closed again: the output-reset box and the clear-data
// question declined, a list shut, a recall of preset 1 run to its end. The focus stays on the
// widget, unframed.
void TestKeyRouter::clickAndCloseWhatOpens(QWidget *shown, QWidget *widget)
{
    auto *box = qobject_cast<ComBoxBtn *>(widget);
    {
        WhenShown<QMsgBox> decline([](QMsgBox *opened) { opened->close(); });
        clickIn(shown, widget);
        if (box) {
            WAIT_VERIFY(box->view()->isVisible());
            pressIn(QApplication::activePopupWidget(), Qt::Key_Escape);
            WAIT_VERIFY(!box->view()->isVisible());
        }
        WAIT_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == shown);
    }
    if (widget->objectName() == QLatin1String("QB_UserID1")) {
        WAIT_COMPARE(int(workingImage.outputs[3].gain), int(recalledGain));
        WAIT_VERIFY(loadingOverlay()->isHidden());
        waitForIdleLink();
        processor->clearLog();
    }
    // The window system gives the window back its activation once the box has gone.
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    WAIT_VERIFY2(widget->hasFocus(), qPrintable(focusOwnerName(QApplication::focusWidget())));
    QVERIFY(!framedIn(shown, widget));
}

void TestKeyRouter::clickedControlTakesAKeyOnlyFramed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::newRow("重置, the box closed") << QStringLiteral("main window") << QStringLiteral("QB_Reset_map")
                                        << int(Qt::Key_Space);
    QTest::newRow("混音") << QStringLiteral("main window") << QStringLiteral("QBtn_Mixer") << int(Qt::Key_Space);
    QTest::newRow("预置1 in the recall dialog")
        << QStringLiteral("preset recall dialog") << QStringLiteral("QB_UserID1") << int(Qt::Key_Space);
    QTest::newRow("power-on source box, its list closed, Down")
        << QStringLiteral("power-on source dialog") << QStringLiteral("QCombo_DefSource") << int(Qt::Key_Down);
    QTest::newRow("power-on source box, its list closed, Space")
        << QStringLiteral("power-on source dialog") << QStringLiteral("QCombo_DefSource") << int(Qt::Key_Space);
}

// A click leaves the focus on the control with no frame, also once the box it opened has closed
// or its list has: the next key presses, opens or changes nothing and only frames the control,
// and the key after it acts on what the frame shows.
void TestKeyRouter::clickedControlTakesAKeyOnlyFramed()
{
    QFETCH(QString, name);
    QFETCH(QString, control);
    QFETCH(int, key);
    startSession(false);
    if (QTest::currentTestFailed())
        return;
    MixInputDlg *mixer = window->findChild<MixInputDlg *>();
    const OverlayFades fades;
    QStringList firstPressed;
    QStringList firstStrays;
    QStringList secondPressed;
    bool framedAfterFirst = false;
    bool mixerAfterClick = false;
    bool mixerAfterFirst = false;
    int indexAfterClick = -1;
    int indexAfterFirst = -1;
    int indexAfterSecond = -1;
    openWindow(name, [&](QWidget *shown) {
        auto *widget = shown->findChild<QWidget *>(control);
        QVERIFY(widget);
        auto *box = qobject_cast<ComBoxBtn *>(widget);
        clickAndCloseWhatOpens(shown, widget);
        if (QTest::currentTestFailed())
            return;
        mixerAfterClick = mixer->isVisible();
        if (box)
            indexAfterClick = box->currentIndex();

        const ButtonPresses first(shown);
        {
            StrayWindows others;
            PopupCloser lists;
            pressIn(shown, key);
            QCoreApplication::processEvents();
            others.closeStrays();
            firstStrays = others.seen;
            QCOMPARE(lists.closed, 0);
        }
        if (box)
            QVERIFY(!box->view()->isVisible());
        firstPressed = first.pressed;
        framedAfterFirst = framedIn(shown, widget);
        mixerAfterFirst = mixer->isVisible();
        if (box)
            indexAfterFirst = box->currentIndex();

        const ButtonPresses second(shown);
        StrayWindows others;
        pressIn(shown, key);
        if (box && key == Qt::Key_Space) {
            WAIT_VERIFY(box->view()->isVisible());
            pressIn(QApplication::activePopupWidget(), Qt::Key_Escape);
        }
        WAIT_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == shown);
        others.closeStrays();
        secondPressed = second.pressed;
        if (box)
            indexAfterSecond = box->currentIndex();
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(firstPressed, QStringList());
    QCOMPARE(firstStrays, QStringList());
    QVERIFY(framedAfterFirst);
    QCOMPARE(mixerAfterFirst, mixerAfterClick);
    QCOMPARE(indexAfterFirst, indexAfterClick);
    if (control == QLatin1String("QCombo_DefSource")) {
        if (key == Qt::Key_Down)
            QCOMPARE(indexAfterSecond, indexAfterClick + 1);
    } else {
        QCOMPARE(secondPressed, QStringList{ control });
    }
    if (control == QLatin1String("QBtn_Mixer"))
        QCOMPARE(mixer->isVisible(), !mixerAfterClick);
    if (control == QLatin1String("QB_UserID1")) {
        // The second recall has read preset 1 and its overlay has gone: nothing of it is still
        // on its way to the window when the link is run to its idle point.
        WAIT_COMPARE(presetOneChannelReads(*processor), outputChannelCount);
        WAIT_VERIFY(loadingOverlay()->isHidden());
        waitForIdleLink();
    }
}

void TestKeyRouter::clickedControlKeepsTheDialogKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    // Whether the key confirms the window: the password dialog's Return and keypad Enter do.
    QTest::addColumn<bool>("confirms");
    struct Clicked {
        const char *tag;
        const char *window;
        const char *control;
    };
    const QVector<Clicked> clicked{
        { "重置, the box closed", "main window", "QB_Reset_map" },
        { "混音", "main window", "QBtn_Mixer" },
        { "预置1 in the recall dialog", "preset recall dialog", "QB_UserID1" },
        { "power-on source box, its list closed", "power-on source dialog", "QCombo_DefSource" },
        { "清除数据, the question declined", "password dialog", "QB_skip" },
    };
    for (const Clicked &c : clicked) {
        for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape) }) {
            const bool confirms = qstrcmp(c.window, "password dialog") == 0 && key != Qt::Key_Escape;
            QTest::addRow("%s, %s", c.tag, key == Qt::Key_Escape ? "Escape" : keyName(key))
                << QString::fromLatin1(c.window) << QString::fromLatin1(c.control) << key << confirms;
        }
    }
}

// Return, keypad Enter and Escape on a clicked, unframed control do what the window binds them
// to, and no more: they frame nothing, press nothing and close nothing (the password dialog's
// Return and keypad Enter unlock with the typed password), so the key after them is still the one
// that only frames the control.
void TestKeyRouter::clickedControlKeepsTheDialogKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, confirms);
    const bool password = name == QLatin1String("password dialog");
    startSession(password);
    if (QTest::currentTestFailed())
        return;
    MixInputDlg *mixer = window->findChild<MixInputDlg *>();
    QStringList pressed;
    QStringList strays;
    QStringList afterSpace;
    bool framedAfterKey = true;
    bool stayed = false;
    bool framedAfterSpace = false;
    bool mixerAfterClick = false;
    int indexAfterClick = -1;
    int indexAfterKeys = -1;
    openWindow(name, [&](QWidget *shown) {
        auto *widget = shown->findChild<QWidget *>(control);
        QVERIFY(widget);
        auto *box = qobject_cast<ComBoxBtn *>(widget);
        if (password) {
            focus(shown->findChild<QLineEdit *>(QStringLiteral("QEdit_Encry")));
            for (char c : QByteArray("aB3xY9"))
                QTest::keyClick(shown->windowHandle(), c);
        }
        clickAndCloseWhatOpens(shown, widget);
        if (QTest::currentTestFailed())
            return;
        mixerAfterClick = mixer->isVisible();
        if (box)
            indexAfterClick = box->currentIndex();
        const ButtonPresses presses(shown);
        {
            StrayWindows others;
            PopupCloser lists;
            pressIn(shown, key);
            if (confirms)
                WAIT_VERIFY(!shown->isVisible());
            QCoreApplication::processEvents();
            others.closeStrays();
            strays = others.seen;
            QCOMPARE(lists.closed, 0);
        }
        pressed = presses.pressed;
        stayed = shown->isVisible();
        framedAfterKey = framedIn(shown, widget);
        if (box)
            QVERIFY(!box->view()->isVisible());
        if (!stayed)
            return;
        const ButtonPresses spacePresses(shown);
        StrayWindows others;
        pressIn(shown, Qt::Key_Space);
        QCoreApplication::processEvents();
        others.closeStrays();
        afterSpace = spacePresses.pressed + others.seen;
        framedAfterSpace = framedIn(shown, widget);
        if (box) {
            QVERIFY(!box->view()->isVisible());
            indexAfterKeys = box->currentIndex();
        }
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(strays, QStringList());
    if (confirms) {
        // The confirming button's own shortcut, not the clicked one.
        QVERIFY2(!pressed.contains(control), qPrintable(pressed.join(QLatin1Char(' '))));
        QVERIFY(!stayed);
        waitForIdleLink();
        QVERIFY(!dataLocked);
        QVERIFY(processor->scene().outputs[0].lockMarker != lockMarkerLocked);
        return;
    }
    QCOMPARE(pressed, QStringList());
    QVERIFY(stayed);
    QVERIFY(!framedAfterKey);
    QCOMPARE(afterSpace, QStringList());
    QVERIFY(framedAfterSpace);
    QCOMPARE(mixer->isVisible(), mixerAfterClick);
    QCOMPARE(indexAfterKeys, indexAfterClick);
    if (password) {
        waitForIdleLink();
        QVERIFY(dataLocked);
    }
}

void TestKeyRouter::delayStepButtonsStepOnceBySpace_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("held");
    for (const auto &button : { qMakePair(QStringLiteral("+"), 1), qMakePair(QStringLiteral("-"), -1) }) {
        const QString name = button.second > 0 ? QStringLiteral("QBtn_Delay_Add") : QStringLiteral("QBtn_Delay_Redu");
        QTest::addRow("%s", qPrintable(button.first)) << name << button.second << QString();
        // The toolkit marks X's repeats as such when it finds each press queued behind its
        // release; on a busy machine it often does not.
        for (const char *held : { "repeats marked", "repeats unmarked" })
            QTest::addRow("%s held, %s", qPrintable(button.first), held)
                << name << button.second << QString::fromLatin1(held);
    }
}

namespace {

// X's code of the Space key.
constexpr quint32 spaceKeyCode = 65;

void sendSpace(QWindow *window, QEvent::Type type, bool repeated, ulong at)
{
    QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, spaceKeyCode, 0, 0, QStringLiteral(" "), repeated);
    key.setTimestamp(at);
    QCoreApplication::sendEvent(window, &key);
}

// Space held down for a second from `at` and let go, as X sends it: the press, the key's repeats
// after half a second, each a release and a press of one time stamp, and the release. Returns when
// the key came up.
ulong holdSpace(QWindow *window, bool marked, ulong at)
{
    sendSpace(window, QEvent::KeyPress, false, at);
    const ulong end = at + 1000;
    for (at += 500; at < end; at += 40) {
        sendSpace(window, QEvent::KeyRelease, marked, at);
        sendSpace(window, QEvent::KeyPress, marked, at);
    }
    sendSpace(window, QEvent::KeyRelease, false, at);
    return at;
}

// A short press of Space at `at`.
void tapSpace(QWindow *window, ulong at)
{
    sendSpace(window, QEvent::KeyPress, false, at);
    sendSpace(window, QEvent::KeyRelease, false, at + 100);
}

// Space held, let go, then pressed once more.
void holdSpaceThenPressAgain(QWindow *window, bool marked)
{
    tapSpace(window, holdSpace(window, marked, 100000) + 300);
}

} // namespace

// A delay dialog's "+" or "-" that Tab framed answers Space as a click does: its channel's delay
// moves one raw step, at once and once, and no other channel's moves. Held, the key steps once
// all the same, however the repeats come; the next press steps again.
void TestKeyRouter::delayStepButtonsStepOnceBySpace()
{
    QFETCH(QString, button);
    QFETCH(int, step);
    QFETCH(QString, held);
    constexpr quint16 start = 10;
    for (OutputChannelRecord &channel : workingImage.outputs)
        channel.delay = start;
    showWindow();
    QList<int> delays;
    QList<int> expected;
    bool pendingStep = true;
    openWindow(QStringLiteral("delay dialog"), [&](QWidget *dialog) {
        CustomButton *framed = nullptr;
        for (int i = 0; i < 200 && !framed; ++i) {
            pressIn(dialog, Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            if (focused && focused->objectName() == button)
                framed = qobject_cast<CustomButton *>(focused);
        }
        QVERIFY(framed);
        QVERIFY(framedIn(dialog, framed));
        auto *row = qobject_cast<SingleDelayForm *>(framed->parentWidget());
        QVERIFY(row);
        for (const OutputChannelRecord &channel : workingImage.outputs)
            expected << channel.delay;
        if (held.isEmpty()) {
            pressIn(dialog, Qt::Key_Space);
            expected[row->channelNumber()] += step;
        } else {
            holdSpaceThenPressAgain(dialog->windowHandle(), held == QLatin1String("repeats marked"));
            expected[row->channelNumber()] += 2 * step;
        }
        QCoreApplication::processEvents();
        pendingStep = framed->firstClickTimer()->isActive() || framed->holdRepeatTimer()->isActive();
        for (const OutputChannelRecord &channel : workingImage.outputs)
            delays << channel.delay;
    });
    QVERIFY(!pendingStep);
    QCOMPARE(delays, expected);
}

void TestKeyRouter::heldSpaceIsOnePressOnEveryButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("marked");
    for (const char *button : { "master -", "master +", "curve toggle", "bypass circle", "delay +" }) {
        for (const bool marked : { true, false })
            QTest::addRow("%s, repeats %s", button, marked ? "marked" : "unmarked")
                << QString::fromLatin1(button) << marked;
    }
}

namespace {

constexpr int heldChannel = 5;
constexpr int heldBand = 7;
constexpr quint16 heldBandGain = 650;
constexpr int bypassedGain = 600;

// What each button changes, read from the model.
int heldButtonValue(const QString &button)
{
    QMutexLocker locker(&commLock);
    if (button.startsWith(QLatin1String("master")))
        return workingSystem.masterVolume[workingSystem.inputSource];
    if (button == QLatin1String("curve toggle"))
        return curveVisible[heldChannel];
    if (button == QLatin1String("bypass circle"))
        return workingImage.outputs[0].bands[heldBand].gain;
    int delays = 0;
    for (const OutputChannelRecord &channel : workingImage.outputs)
        delays += channel.delay;
    return delays;
}

} // namespace

// Space held on a button that Tab framed, the repeats marked by the toolkit or left unmarked, is
// one press as a held mouse button is one click: the master volume steps once, a curve toggle and
// a band's bypass turn once, a delay steps once, each button clicking once; the next press acts
// once more.
void TestKeyRouter::heldSpaceIsOnePressOnEveryButton()
{
    QFETCH(QString, button);
    QFETCH(bool, marked);
    workingSystem.inputSource = 1;
    workingSystem.masterVolume[1] = 30;
    curveVisible[heldChannel] = 0;
    workingImage.outputs[0].bands[heldBand].gain = heldBandGain;
    showWindow();
    window->refreshFromModel(false);
    const bool inDelayDialog = button == QLatin1String("delay +");
    QAbstractButton *target = nullptr;
    if (button == QLatin1String("master -"))
        target = window->findChild<MainGain_Dlg *>()->findChild<QAbstractButton *>(QStringLiteral("QBtn_Redu"));
    else if (button == QLatin1String("master +"))
        target = window->findChild<MainGain_Dlg *>()->findChild<QAbstractButton *>(QStringLiteral("QBtn_Add"));
    else if (button == QLatin1String("curve toggle"))
        target = window->findChild<Channel_LineDlg *>()->toggle(heldChannel);
    else if (button == QLatin1String("bypass circle"))
        target = column(heldBand)->findChild<QAbstractButton *>(QStringLiteral("QB_ByPass"));
    QVERIFY(inDelayDialog || target);
    const int start = heldButtonValue(button);
    const auto pressedValue = [&button, start](int presses) {
        if (button == QLatin1String("master -"))
            return start - presses;
        if (button == QLatin1String("curve toggle"))
            return presses % 2 ? 1 - start : start;
        if (button == QLatin1String("bypass circle"))
            return presses % 2 ? bypassedGain : start;
        return start + presses;
    };

    QList<int> seen;
    const auto holdAndPressAgain = [&](QWidget *shown, const QString &name) {
        // The button itself, or the first of its name.
        const auto isTarget = [&](const QWidget *w) { return w && (target ? w == target : w->objectName() == name); };
        QWidget *focused = nullptr;
        for (int i = 0; i < 250 && !isTarget(focused); ++i) {
            pressIn(shown, Qt::Key_Tab);
            focused = QApplication::focusWidget();
        }
        QVERIFY(isTarget(focused));
        QVERIFY(framedIn(shown, focused));
        // A toggle turned an even number of times shows nothing in the model: its clicks are
        // counted as well, the delay button's steps where it steps.
        auto *stepper = qobject_cast<CustomButton *>(focused);
        QSignalSpy clicks(focused, stepper ? SIGNAL(mouseClicked()) : SIGNAL(clicked(bool)));
        const ulong letGo = holdSpace(shown->windowHandle(), marked, 200000);
        QCoreApplication::processEvents();
        seen << heldButtonValue(button) << clicks.count();
        tapSpace(shown->windowHandle(), letGo + 250);
        QCoreApplication::processEvents();
        seen << heldButtonValue(button) << clicks.count();
    };
    if (inDelayDialog) {
        openWindow(QStringLiteral("delay dialog"), [&](QWidget *dialog) {
            holdAndPressAgain(dialog, QStringLiteral("QBtn_Delay_Add"));
        });
    } else {
        holdAndPressAgain(window.get(), QString());
    }
    QCOMPARE(seen, (QList<int>{ pressedValue(1), 1, pressedValue(2), 2 }));
}

void TestKeyRouter::topBarFramesStandApart_data()
{
    QTest::addColumn<int>("shownLanguage");
    QTest::newRow("Chinese") << 2;
    QTest::newRow("English") << 1;
}

namespace {

// A button, combo box or value field of `window` that the user sees.
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if ((qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
             || qobject_cast<QAbstractSpinBox *>(widget))
            && widget->isVisible())
            controls << widget;
    }
    return controls;
}

QRect rectIn(QWidget *window, const QWidget *widget)
{
    return QRect(widget->mapTo(window, QPoint()), widget->size());
}

} // namespace

// Every control of the top bar that Tab frames, in either language: the frame shows, and not one
// of its pixels lies on another control, also where the buttons stand edge to edge.
void TestKeyRouter::topBarFramesStandApart()
{
    QFETCH(int, shownLanguage);
    showWindow();
    if (shownLanguage == 1) {
        triggerOption(QStringLiteral("English"));
        QCOMPARE(languageInstance()->current(), 1);
    }
    constexpr int topBarBottom = 62;
    QWidget *frame = frameIn(window.get());
    const QList<QWidget *> controls = shownControls(window.get());
    QStringList checked;
    QStringList touching;
    QWidget *first = nullptr;
    for (int i = 0; i < 400; ++i) {
        press(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (focused == first)
            break;
        if (!first)
            first = focused;
        const QRect area = rectIn(window.get(), focused);
        if (area.center().y() >= topBarBottom || qobject_cast<NumSpin *>(focused))
            continue;
        QVERIFY(frame && frame->isVisible());
        const QRect around = area.adjusted(-4, -4, 4, 4) & window->rect();
        const QImage framed = window->grab(around).toImage();
        frame->hide();
        const QImage bare = window->grab(around).toImage();
        frame->show();
        int shown = 0;
        QSet<QString> under;
        for (int y = 0; y < framed.height(); ++y) {
            for (int x = 0; x < framed.width(); ++x) {
                if (framed.pixel(x, y) == bare.pixel(x, y))
                    continue;
                ++shown;
                const QPoint at = around.topLeft() + QPoint(x, y);
                for (QWidget *other : controls) {
                    if (other != focused && !other->isAncestorOf(focused) && !focused->isAncestorOf(other)
                        && rectIn(window.get(), other).contains(at))
                        under << other->objectName();
                }
            }
        }
        const QString name = focusOwnerName(focused);
        QVERIFY2(shown > 0, qPrintable(name));
        if (!under.isEmpty())
            touching << name + QStringLiteral(" on ") + QStringList(under.values()).join(QLatin1Char(','));
        checked << name;
        if (name == QLatin1String("QBtn_entry") || name == QLatin1String("QB_Reset_map")) {
            const QImage large = framed.scaled(framed.size() * 6, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QVERIFY(large.save(outputPath(QStringLiteral("top-bar-frame-%1-%2.png")
                                              .arg(QString::fromLatin1(QTest::currentDataTag()), name))));
        }
    }
    for (const char *name : { "QB_Reset_map", "QBtn_entry", "QBtn_Mixer", "QBtn_DelayDlg", "QBtn_LinkUSB" })
        QVERIFY2(checked.contains(QLatin1String(name)), name);
    QVERIFY2(touching.isEmpty(), qPrintable(touching.join(QLatin1String("; "))));
}

void TestKeyRouter::everyTabStopShowsAWholeFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("boxButtons");
    for (const char *name : { "main window", "main window after the language switch", "mixer panel",
                              "delay dialog", "preset recall dialog", "preset store dialog", "name dialog",
                              "password dialog", "power-on source dialog",
                              "firmware dialog", "output-reset box" })
        QTest::newRow(name) << QString::fromLatin1(name) << false << -1;
    QTest::newRow("unlock dialog") << QStringLiteral("password dialog") << true << -1;
    const QList<QPair<const char *, int>> boxes{
        { "ok", MsgBoxButtons::OkOnly },
        { "ok/cancel", MsgBoxButtons::OkCancel },
        { "form buttons", MsgBoxButtons::FormButtons },
        { "ignore/ok/cancel", MsgBoxButtons::IgnoreOkCancel },
        { "yes/no", MsgBoxButtons::YesNo },
        { "clear/default/cancel", MsgBoxButtons::ClearDefaultCancel },
        { "exit", MsgBoxButtons::ExitOnly },
    };
    for (const auto &box : boxes)
        QTest::addRow("message box, %s", box.first) << QStringLiteral("message box") << false << box.second;
}

namespace {

// What a frame must never lie on: a control the user acts on.
bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const PixmapSlider *>(widget);
}

// The control other than `framed` that the user sees at `at` in `window`, judged by what the
// window shows on that pixel: null where it shows none, or shows `framed` or a part of it.
const QWidget *controlSeenAt(QWidget *window, const QWidget *framed, const QPoint &at)
{
    if (!window->rect().contains(at))
        return nullptr;
    const QWidget *top = window->childAt(at);
    if (!top || top == framed || framed->isAncestorOf(top))
        return nullptr;
    for (const QWidget *widget = top; widget && widget != window; widget = widget->parentWidget()) {
        if (widget->isAncestorOf(framed))
            return nullptr;
        if (isControl(widget))
            return widget;
    }
    return nullptr;
}

// How far out the frame stands where nothing the user sees is beside the control.
constexpr int frameReach = 2;

// The pixels that the shown frame of `window` changes near `area`, and the look with it.
struct FrameLook {
    QImage image;
    QVector<QPoint> drawn;
    QRect bounds;
};

FrameLook lookOfFrame(QWidget *window, QWidget *frame, const QRect &area)
{
    const QRect around = area.adjusted(-6, -6, 6, 6) & window->rect();
    FrameLook look{ window->grab(around).toImage(), {}, {} };
    frame->hide();
    const QImage bare = window->grab(around).toImage();
    frame->show();
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (look.image.pixel(x, y) == bare.pixel(x, y))
                continue;
            const QPoint at = around.topLeft() + QPoint(x, y);
            look.drawn << at;
            look.bounds |= QRect(at, QSize(1, 1));
        }
    }
    return look;
}

// Every pixel of the outline of the pixels' bounds is drawn, and none inside it.
bool isClosedOutline(const FrameLook &look)
{
    const QRect &bounds = look.bounds;
    if (bounds.width() < 3 || bounds.height() < 3)
        return false;
    const auto onOutline = [&bounds](const QPoint &at) {
        return at.x() == bounds.left() || at.x() == bounds.right() || at.y() == bounds.top()
               || at.y() == bounds.bottom();
    };
    return look.drawn.size() == 2 * (bounds.width() + bounds.height()) - 4
           && std::all_of(look.drawn.begin(), look.drawn.end(), onOutline);
}

// The sides of the outline drawn in on the control although the user sees no other control
// where they would stand out, nor does the window end there.
QStringList sidesDrawnInForNothing(QWidget *window, const QWidget *focused, const QRect &area, const QRect &bounds)
{
    struct Side {
        const char *name;
        QPoint from;
        QPoint to;
        bool out;
    };
    const int left = area.left() - frameReach;
    const int right = area.right() + frameReach;
    const int top = area.top() - frameReach;
    const int bottom = area.bottom() + frameReach;
    const QVector<Side> sides{
        { "left", QPoint(left, area.top()), QPoint(left, area.bottom()), bounds.left() == left },
        { "right", QPoint(right, area.top()), QPoint(right, area.bottom()), bounds.right() == right },
        { "top", QPoint(bounds.left(), top), QPoint(bounds.right(), top), bounds.top() == top },
        { "bottom", QPoint(bounds.left(), bottom), QPoint(bounds.right(), bottom), bounds.bottom() == bottom },
    };
    QStringList drawnIn;
    for (const Side &side : sides) {
        const QPoint along = side.from.x() == side.to.x() ? QPoint(0, 1) : QPoint(1, 0);
        bool free = true;
        for (QPoint at = side.from; free && at.x() <= side.to.x() && at.y() <= side.to.y(); at += along)
            free = window->rect().contains(at) && !controlSeenAt(window, focused, at);
        if (free && !side.out)
            drawnIn << QLatin1String(side.name);
    }
    return drawnIn;
}

QString stopName(QWidget *focused, const QRect &area)
{
    QString name = focusOwnerName(focused);
    if (name.isEmpty())
        name = QLatin1String(focused->metaObject()->className());
    return name + QStringLiteral(" at %1,%2").arg(area.x()).arg(area.y());
}

// What is wrong with the frame that `window` shows for `focused`: the pixels the frame changes
// must be a closed one-pixel outline, as large as the control at least (a pixel or two less on a
// side) and no more than the reach larger, lying on no other control the user sees, and standing
// out by the reach on every side where the user sees nothing there. A value field shows its own
// focus and no frame.
QStringList frameFaults(QWidget *window, QWidget *focused, QImage *image)
{
    const QRect area = rectIn(window, focused);
    const QString name = stopName(focused, area);
    QWidget *frame = frameIn(window);
    const bool shown = frame && frame->isVisible();
    if (qobject_cast<NumSpin *>(focused) || qobject_cast<NumSpin *>(focused->parentWidget())) {
        if (shown)
            return { name + QStringLiteral(": framed, though the field shows its own focus") };
        return {};
    }
    if (!shown)
        return { name + QStringLiteral(": no frame") };
    const FrameLook look = lookOfFrame(window, frame, area);
    *image = look.image;
    if (look.drawn.isEmpty())
        return { name + QStringLiteral(": the frame shows nothing") };
    QStringList faults;
    const QRect &bounds = look.bounds;
    if (!isClosedOutline(look))
        faults << QStringLiteral("%1: not a closed outline (%2 pixels in %3 x %4)")
                      .arg(name).arg(look.drawn.size()).arg(bounds.width()).arg(bounds.height());
    constexpr int slack = 2;
    if (!bounds.contains(area.adjusted(slack, slack, -slack, -slack))
        || !area.adjusted(-frameReach, -frameReach, frameReach, frameReach).contains(bounds))
        faults << QStringLiteral("%1: the outline %2,%3 %4 x %5 is not where the control is")
                      .arg(name).arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
    QSet<QString> under;
    for (const QPoint &at : look.drawn) {
        if (const QWidget *other = controlSeenAt(window, focused, at))
            under << other->objectName();
    }
    if (!under.isEmpty())
        faults << name + QStringLiteral(": on ") + QStringList(under.values()).join(QLatin1Char(','));
    for (const QString &side : sidesDrawnInForNothing(window, focused, area, bounds))
        faults << QStringLiteral("%1: the %2 side is drawn in, with nothing seen beside it").arg(name, side);
    return faults;
}

// Every look twice its size, in rows, to be seen by eye.
QImage sheetOf(const QList<QImage> &looks)
{
    constexpr int scale = 2;
    constexpr int width = 1200;
    QList<QPoint> places;
    QPoint at;
    int rowHeight = 0;
    int height = 0;
    for (const QImage &look : looks) {
        const QSize size = look.size() * scale;
        if (at.x() > 0 && at.x() + size.width() > width) {
            at = QPoint(0, at.y() + rowHeight + scale);
            rowHeight = 0;
        }
        places << at;
        rowHeight = std::max(rowHeight, size.height());
        height = at.y() + rowHeight;
        at.rx() += size.width() + scale;
    }
    QImage sheet(width, std::max(height, 1), QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    for (int i = 0; i < looks.size(); ++i)
        painter.drawImage(places[i], looks[i].scaled(looks[i].size() * scale));
    return sheet;
}

} // namespace

// Every Tab stop of every window, walked by Tab from the first to the last, shows a frame the
// user finds at once: a closed outline around the control, drawn inside its edge only where a
// control the user sees stands beside it, and never on one. Controls cut off outside the part of
// a panel the window shows, or under the mixer panel, are not seen. A field shows its own focus.
void TestKeyRouter::everyTabStopShowsAWholeFrame()
{
    QFETCH(QString, name);
    QFETCH(bool, locked);
    QFETCH(int, boxButtons);
    startSession(locked);
    if (QTest::currentTestFailed())
        return;
    QStringList faults;
    int framedStops = 0;
    QList<QImage> looks;
    const auto walk = [&](QWidget *shown) {
        QWidget *first = nullptr;
        for (int i = 0; i < 600; ++i) {
            pressIn(shown, Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->window(), shown);
            if (focused == first && i > 0)
                return;
            if (!first)
                first = focused;
            QImage look;
            faults += frameFaults(shown, focused, &look);
            if (!look.isNull()) {
                ++framedStops;
                looks << look;
            }
        }
        QFAIL("Tab never came back to the first stop");
    };
    if (name == QLatin1String("message box")) {
        runModal<QMsgBox>([boxButtons] {
            showMsgBox(QStringLiteral("是否删除第4组预置场景？"), MsgBoxKind::Warning, boxButtons, 0);
        }, walk);
    } else {
        openWindow(name, walk);
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY(framedStops > 0);
    const QString tag = QString::fromLatin1(QTest::currentDataTag())
                            .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    QVERIFY(sheetOf(looks).save(outputPath(QStringLiteral("tab-frames-%1.png").arg(tag))));
    for (const QString &fault : faults)
        qInfo("%s", qPrintable(fault));
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 broken frames, the first: %2").arg(faults.size()).arg(faults.value(0))));
}

QTEST_MAIN(TestKeyRouter)
#include "tst_keyrouter.moc"
