// The main window as the application-wide key filter, installed as the program installs it: under
// the data lock no key reaches the covered tuning and no command there changes the model or the
// simulated processor; the window in front takes the keys (a modal dialog before the mixer panel,
// the mixer before the fields it covers, nothing for a greyed mixer row); file dialogs, menus and
// message boxes keep Return and Escape; the firmware progress window refuses Escape during a
// transfer.

#include "delay/newdelaydlg.h"
#include "dialogs/advdlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mixcontrol.h"
#include "dialogs/mixinputdlg.h"
#include "dialogs/upgradeprocessdlg.h"
#include "mainwindow/channel/ch_map_button.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/hlp_dlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/focuswalk.h"
#include "mainwindow/shell/korrin.h"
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

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
// A type code the processor may hold that names no position; the locked tuning keeps it.
constexpr quint8 unknownType = 40;
constexpr int tunedBand = 4;
constexpr quint16 tunedGain = 650;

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

int writes(const SimulatedProcessor &processor)
{
    const auto log = processor.requestLog();
    return int(std::count_if(log.begin(), log.end(), [](const SimulatedProcessor::LoggedRequest &r) {
        return r.direction == DirectionWrite;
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

class TestKeyFilter : public QObject {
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
    void loadingOverlayKeepsEscape();
    void progressWindowRefusesEscapeDuringTransfer();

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
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void showWindow();
    void showMixer();
    void startLockedSession();
    void waitForIdleLink();

    std::unique_ptr<Korrin> window;
    std::unique_ptr<GatedLinkClock> clock;
    std::unique_ptr<SimulatedHidBackend> backend;
    SimulatedProcessor *processor = nullptr;
};

void TestKeyFilter::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestKeyFilter::init()
{
    resetDeviceModel();
    language = 2;
    dataLocked = 0;
    suppressDataErrorBox = 1;
    currentDevicePath.clear();
    upgradeSession = 0;
}

void TestKeyFilter::cleanup()
{
    if (window) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        qApp->removeEventFilter(window.get());
    }
    window.reset();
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

OutEQControls *TestKeyFilter::column(int band) const
{
    const auto columns = window->findChildren<OutEQControls *>();
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [band](OutEQControls *c) { return c->shownBand() == band; });
    return found == columns.end() ? nullptr : *found;
}

CH_OutRoute *TestKeyFilter::strip(int channel) const
{
    const auto strips = window->findChildren<CH_OutRoute *>();
    const auto found = std::find_if(strips.begin(), strips.end(),
                                    [channel](CH_OutRoute *s) { return s->outputChannel() == channel; });
    return found == strips.end() ? nullptr : *found;
}

CH_Map_Button *TestKeyFilter::typeButton(int channel) const
{
    return strip(channel)->findChild<CH_Map_Button *>(QStringLiteral("QB_CH_TypeName"));
}

NumSpin *TestKeyFilter::masterField() const
{
    return window->findChild<MainGain_Dlg *>()->focusFields(false).first();
}

bool TestKeyFilter::underTheCover(QWidget *widget) const
{
    const QWidget *cover = find<QLabel>("LabelEncryDlg");
    return cover->geometry().contains(widget->mapTo(window.get(), widget->rect().center()));
}

void TestKeyFilter::showWindow()
{
    window = std::make_unique<Korrin>();
    qApp->installEventFilter(window.get());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

// By a key sent to the button, so that the focus stays where it was.
void TestKeyFilter::showMixer()
{
    QTest::keyClick(find<myPushButton>("QBtn_Mixer"), Qt::Key_Space);
    QVERIFY(window->findChild<MixInputDlg *>()->isVisible());
}

void TestKeyFilter::focus(QWidget *widget)
{
    QVERIFY(widget);
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
}

// Through the platform window, as a key from the window system arrives: the filter sees it there
// first and then at the focused widget.
void TestKeyFilter::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// A locked scene read out of the processor: channel 0 holds a tuned band and a type code that
// names no position.
void TestKeyFilter::startLockedSession()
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
    for (OutputChannelRecord &channel : scene.outputs)
        channel.lockMarker = lockMarkerLocked;
    std::memcpy(scene.outputs[0].password, "aB3xY9", 6);
    scene.outputs[0].bands[tunedBand].gain = tunedGain;
    processor->setScene(scene);
    SystemBlock system = processor->system();
    system.channelTypes[0] = unknownType;
    processor->setSystem(system);

    showWindow();
    QTimer fadeFinisher;
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *overlay = qobject_cast<LoadDisplayDlg *>(top)) {
                for (QPropertyAnimation *fade : overlay->findChildren<QPropertyAnimation *>())
                    fade->setCurrentTime(fade->duration());
            }
        }
    });
    fadeFinisher.start();
    QMetaObject::invokeMethod(window.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!find<QLabel>("QLabel_CurEffName")->text().isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(dataLocked);
    QVERIFY(find<QLabel>("LabelEncryDlg")->isVisible());
    QCOMPARE(int(workingSystem.channelTypes[0]), int(unknownType));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestKeyFilter::waitForIdleLink()
{
    QVERIFY(runLinkUntilIdle(*clock, *processor));
}

void TestKeyFilter::lockedCommandsChangeNothing_data()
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
void TestKeyFilter::lockedCommandsChangeNothing()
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
void TestKeyFilter::lockTakesTheFocusFromTheCover()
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
void TestKeyFilter::delayDialogInFrontOfTheMixer()
{
    showWindow();
    showMixer();
    bool done = false;
    WhenShown<NewDelayDlg> driver([&done](NewDelayDlg *dialog) {
        const CloseOnReturn closer{ dialog };
        const QList<NumSpin *> fields = dialog->findChildren<NumSpin *>();
        QCOMPARE(fields.size(), 48);
        fields[0]->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(fields[0]->hasFocus());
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
void TestKeyFilter::advancedDialogInFrontOfTheMixer()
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
        QTRY_VERIFY(attenuation->hasFocus());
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
void TestKeyFilter::mixerCoversTheFieldsBelowIt()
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
void TestKeyFilter::greyedMixerRowTakesNoKeys()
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
void TestKeyFilter::tabFromTheStartShowsTheFocus()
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
        // Only the ring around the widget differs; the widget itself looks as it did.
        QCOMPARE(framed.copy(4, 4, area.width(), area.height()), bare.copy(4, 4, area.width(), area.height()));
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

void TestKeyFilter::toolkitWindowsKeepTheirKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");
    QTest::newRow("file dialog, Return saves") << QStringLiteral("file dialog") << int(Qt::Key_Return);
    QTest::newRow("file dialog, Escape cancels") << QStringLiteral("file dialog") << int(Qt::Key_Escape);
    QTest::newRow("menu, Return chooses") << QStringLiteral("menu") << int(Qt::Key_Return);
    QTest::newRow("menu, Escape closes") << QStringLiteral("menu") << int(Qt::Key_Escape);
    QTest::newRow("message box, Escape declines") << QStringLiteral("message box") << int(Qt::Key_Escape);
}

// Each window answers the key as the toolkit makes it: the window closes, and only Return acts.
void TestKeyFilter::toolkitWindowsKeepTheirKeys()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    const bool returnKey = key == Qt::Key_Return;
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
        QTest::keyClick(target, Qt::Key(key));
        closed = QTest::qWaitFor([shown] { return !shown->isVisible(); }, 1000);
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
    } else {
        WhenShown<QMsgBox> driver([&answer](QMsgBox *box) {
            const CloseOnReturn closer{ box };
            answer(box, box);
        });
        QTest::mouseClick(find<myPushButton>("QBtn_EQ_Reset"), Qt::LeftButton);
        QCOMPARE(driver.times, 1);
        QCOMPARE(workingImage.outputs[0].bands[tunedBand].gain, tunedGain);
    }
    QVERIFY(closed);
}

// The overlay lies over the window while a read-out runs; Escape must not take it away.
void TestKeyFilter::loadingOverlayKeepsEscape()
{
    showWindow();
    LoadDisplayDlg *overlay = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(top))
            overlay = found;
    }
    QVERIFY(overlay);
    overlay->setMaxRange(10);
    overlay->setPersent(1);
    QVERIFY(overlay->isVisible());
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(overlay, key);
    QVERIFY(overlay->isVisible());
    overlay->HideWidget();
}

// Escape is the user's close, which the window refuses while the transfer runs; the program's
// own close still passes.
void TestKeyFilter::progressWindowRefusesEscapeDuringTransfer()
{
    showWindow();
    upgradeSession = 1;
    bool stayedOpen = false;
    BoxRecorder boxes;
    WhenShown<UpgradeProcessDlg> driver([&stayedOpen](UpgradeProcessDlg *dialog) {
        const CloseOnReturn closer{ dialog };
        QTest::keyClick(dialog, Qt::Key_Escape);
        stayedOpen = dialog->isVisible();
    });
    window->showUpgradeProgress();
    QCOMPARE(driver.times, 1);
    QVERIFY(stayedOpen);
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("固件更新中，禁止关闭进度窗口···") });
}

QTEST_MAIN(TestKeyFilter)
#include "tst_keyfilter.moc"
