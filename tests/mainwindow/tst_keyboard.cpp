// The main window as the application-wide key and wheel filter: the walk through its value fields
// in PEQ and GEQ, stepping by key and wheel, the keys kept from dialogs, the data lock, and a
// session tuned with the keyboard alone against the simulated processor.

#include "delay/newdelaydlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mixinputdlg.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/hlp_dlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/shell/focuswalk.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
#include "windowpanels.h"

#include <QApplication>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");

int bandGain(int channel, int band)
{
    QMutexLocker locker(&commLock);
    return workingImage.outputs[channel].bands[band].gain;
}

void sendWheel(QWidget *target, int vertical)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, vertical), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void returnWalksTheWholeList_data();
    void returnWalksTheWholeList();
    void rightWalksTheBandRows();
    void choosingAPeqChannelRebuildsTheList();
    void wheelStepsTheFocusedFieldOnce();
    void arrowsStepTheClickedSlider_data();
    void arrowsStepTheClickedSlider();
    void keysNeverCloseTheMixerOrTheWindow();
    void delayDialogTakesTheKeys();
    void lockedTuningTakesNoStep();
    void sessionByKeysAlone();

private:
    template <typename Panel>
    Panel *panel(int index = 0) const
    {
        return window->findChildren<Panel *>().value(index);
    }
    OutEQControls *column(int band) const;
    CH_OutRoute *strip(int channel) const;
    void focus(NumSpin *field);
    void press(Qt::Key key, int times = 1);
    void showWindow();
    void useSimulatedProcessor();
    void connectAndReadOut();

    std::unique_ptr<Korrin> window;
    std::unique_ptr<ManualLinkClock> clock;
    std::unique_ptr<SimulatedHidBackend> backend;
    SimulatedProcessor *processor = nullptr;
};

void TestKeyboard::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestKeyboard::init()
{
    resetDeviceModel();
    language = 2;
    currentDevicePath.clear();
}

void TestKeyboard::cleanup()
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
}

OutEQControls *TestKeyboard::column(int band) const
{
    return bandColumn(window.get(), band);
}

CH_OutRoute *TestKeyboard::strip(int channel) const
{
    return channelStrip(window.get(), channel);
}

void TestKeyboard::showWindow()
{
    window = std::make_unique<Korrin>();
    qApp->installEventFilter(window.get());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestKeyboard::focus(NumSpin *field)
{
    QVERIFY(field);
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
}

void TestKeyboard::press(Qt::Key key, int times)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), key);
}

void TestKeyboard::returnWalksTheWholeList_data()
{
    QTest::addColumn<bool>("graphic");
    QTest::newRow("PEQ") << false;
    QTest::newRow("GEQ") << true;
}

// Return follows the list: master volume, the two crossover frequencies, the bands' fields, the
// strips' gain, phase and delay, and back to the master volume. The strips' delay fields lie
// outside what a strip shows, so the walk passes over them.
void TestKeyboard::returnWalksTheWholeList()
{
    QFETCH(bool, graphic);
    workingImage.outputs[0].geqMode = graphic ? 1 : 0;
    showWindow();
    QList<NumSpin *> expected = panel<MainGain_Dlg>()->focusFields(graphic);
    expected += panel<HLP_Dlg>()->focusFields(graphic);
    for (int band = 0; band < outputBandCount; ++band)
        expected += column(band)->focusFields(graphic);
    for (int channel = 0; channel < outputChannelCount; ++channel)
        expected += strip(channel)->focusFields(graphic);
    QCOMPARE(expected.size(), graphic ? 82 : 144);
    QCOMPARE(expected[1]->objectName(), QStringLiteral("QSP_Hi_Freq"));
    QCOMPARE(expected[3]->objectName(), graphic ? QStringLiteral("QSpin_EQDB") : QStringLiteral("QSpin_Freq"));
    QCOMPARE(expected.last()->objectName(), QStringLiteral("QSpin_CH_Delay"));
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](NumSpin *field) { return !isShownInWindow(field); }),
                   expected.end());
    QCOMPARE(expected.size(), graphic ? 66 : 128);
    QCOMPARE(expected.last()->objectName(), QStringLiteral("QSP_Phase"));

    focus(expected.first());
    QList<NumSpin *> walked{ expected.first() };
    for (int i = 1; i <= expected.size(); ++i) {
        press(Qt::Key_Return);
        walked.append(qobject_cast<NumSpin *>(QApplication::focusWidget()));
    }
    QCOMPARE(walked.mid(0, expected.size()), expected);
    QCOMPARE(walked.last(), expected.first());
}

void TestKeyboard::rightWalksTheBandRows()
{
    showWindow();
    const QList<NumSpin *> last = column(30)->focusFields(false);
    const QList<NumSpin *> first = column(0)->focusFields(false);
    focus(last[0]);
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), first[1]);
    press(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), last[0]);
    focus(last[2]);
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), strip(0)->focusFields(false).first());
}

void TestKeyboard::choosingAPeqChannelRebuildsTheList()
{
    workingImage.outputs[0].geqMode = 1;
    showWindow();
    window->selectOutputChannel(1);
    focus(column(1)->focusFields(false)[2]);
    press(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), column(2)->focusFields(false)[2]);
}

// One wheel event is one step of the focused field, wherever the pointer is and however far the
// wheel turned; an event without a vertical turn steps nothing.
void TestKeyboard::wheelStepsTheFocusedFieldOnce()
{
    showWindow();
    NumSpin *gain = column(4)->focusFields(false)[2];
    focus(gain);
    const int start = bandGain(0, 4);
    press(Qt::Key_Up);
    const int step = bandGain(0, 4) - start;
    QVERIFY(step > 0);

    NumSpin *elsewhere = column(9)->focusFields(false)[2];
    sendWheel(elsewhere, 120);
    QCOMPARE(bandGain(0, 4), start + 2 * step);
    sendWheel(elsewhere, 360);
    QCOMPARE(bandGain(0, 4), start + 3 * step);
    sendWheel(elsewhere, -120);
    QCOMPARE(bandGain(0, 4), start + 2 * step);
    sendWheel(elsewhere, 0);
    QCOMPARE(bandGain(0, 4), start + 2 * step);
    QCOMPARE(bandGain(0, 9), 600);
}

void TestKeyboard::arrowsStepTheClickedSlider_data()
{
    QTest::addColumn<bool>("bandGain");
    QTest::addColumn<int>("key");
    QTest::newRow("channel gain, Up raises") << false << int(Qt::Key_Up);
    QTest::newRow("channel gain, Down lowers") << false << int(Qt::Key_Down);
    QTest::newRow("band gain, Up raises") << true << int(Qt::Key_Up);
    QTest::newRow("band gain, Down lowers") << true << int(Qt::Key_Down);
}

// A click on a slider gives the keys to it, or to the field it stands for (a band's gain): Up
// then raises the gain one step, Down lowers it, and the slider shows it. Both start mid-range.
void TestKeyboard::arrowsStepTheClickedSlider()
{
    QFETCH(bool, bandGain);
    QFETCH(int, key);
    constexpr int channel = 2;
    constexpr int band = 4;
    workingImage.outputs[channel].gain = 300;
    showWindow();
    PixmapSlider *slider = bandGain ? column(band)->findChild<PixmapSlider *>(QStringLiteral("QSlider_DB"))
                                    : strip(channel)->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"));
    QVERIFY(slider);
    const auto gain = [bandGain] {
        QMutexLocker locker(&commLock);
        return bandGain ? int(workingImage.outputs[0].bands[band].gain) : int(workingImage.outputs[channel].gain);
    };
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, slider->rect().center());
    QWidget *takesKeys = bandGain ? column(band)->findChild<QWidget *>(QStringLiteral("QSpin_EQDB")) : slider;
    QTRY_VERIFY(takesKeys->hasFocus());
    const int before = gain();
    const int shown = slider->sliderValue();
    QTest::keyClick(window->windowHandle(), Qt::Key(key));
    const int change = gain() - before;
    QCOMPARE(key == Qt::Key_Up ? change > 0 : change < 0, true);
    QCOMPARE(slider->sliderValue() - shown, change);
}

void TestKeyboard::keysNeverCloseTheMixerOrTheWindow()
{
    showWindow();
    auto *mixerButton = window->findChild<myPushButton *>(QStringLiteral("QBtn_Mixer"));
    QTest::mouseClick(mixerButton, Qt::LeftButton);
    auto *mixer = panel<MixInputDlg>();
    QVERIFY(mixer->isVisible());
    window->setFocus();
    for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(mixer, key);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(mixer->isVisible());
    QVERIFY(window->isVisible());
    QVERIFY(mixerButton->selectState());
}

// While the delay dialog runs, its own navigation answers the keys; Escape does not close it.
void TestKeyboard::delayDialogTakesTheKeys()
{
    showWindow();
    bool stayedOpen = false;
    // Driven once the dialog is shown and active: a timer that looked before would find no
    // dialog, leave it open and hang the test.
    WhenShown<NewDelayDlg> driver([&stayedOpen](NewDelayDlg *dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        dialog->close();
    });
    QTest::mouseClick(window->findChild<myPushButton *>(QStringLiteral("QBtn_DelayDlg")),
                      Qt::LeftButton);
    QCOMPARE(driver.times, 1);
    QVERIFY(stayedOpen);
    QVERIFY(!QApplication::activeModalWidget());
}

// Under the lock the fields below the top bar show the defaults; a step there would write a
// default plus one step into the locked tuning.
void TestKeyboard::lockedTuningTakesNoStep()
{
    {
        QMutexLocker locker(&commLock);
        setLockMarkers(true);
        workingImage.outputs[0].bands[4].gain = 650;
    }
    showWindow();
    QVERIFY(dataLocked);
    const QByteArray before(reinterpret_cast<const char *>(&workingImage), sizeof workingImage);
    NumSpin *gain = column(4)->focusFields(false)[2];
    gain->setFocus(Qt::OtherFocusReason);
    for (Qt::Key key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Right })
        QTest::keyClick(gain, key);
    sendWheel(gain, 120);
    NumSpin *stripGain = strip(3)->focusFields(false).first();
    stripGain->setFocus(Qt::OtherFocusReason);
    sendWheel(stripGain, 120);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&workingImage), sizeof workingImage), before);

    // The top bar stays in reach: the master volume still steps.
    NumSpin *master = panel<MainGain_Dlg>()->focusFields(false).first();
    focus(master);
    const int volume = workingSystem.masterVolume[workingSystem.inputSource];
    press(Qt::Key_Up);
    QVERIFY(workingSystem.masterVolume[workingSystem.inputSource] != volume);

    // So does the walk: every field after the master volume lies under the cover, so every move
    // comes back to it.
    for (Qt::Key key : { Qt::Key_Right, Qt::Key_Return, Qt::Key_Left, Qt::Key_Enter }) {
        press(key);
        QCOMPARE(QApplication::focusWidget(), master);
    }
}

void TestKeyboard::useSimulatedProcessor()
{
    clock = std::make_unique<ManualLinkClock>();
    setLinkClock(clock.get());
    backend = std::make_unique<SimulatedHidBackend>();
    setHidBackend(backend.get());
    processor = &backend->addProcessor(processorPath);
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
}

void TestKeyboard::connectAndReadOut()
{
    QTimer fadeFinisher;
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [this] {
        auto *overlay = qobject_cast<LoadDisplayDlg *>(
            QApplication::activeModalWidget());
        if (!overlay)
            return;
        const auto fades = overlay->findChildren<QPropertyAnimation *>();
        for (QPropertyAnimation *fade : fades)
            fade->setCurrentTime(fade->duration());
    });
    fadeFinisher.start();
    QMetaObject::invokeMethod(window.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!window->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"))->text().isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// As a user would: choose channel 3, walk with Return to band 5's gain, raise it three steps, and
// see the curve rise and the band's record arrive at the processor.
void TestKeyboard::sessionByKeysAlone()
{
    useSimulatedProcessor();
    showWindow();
    connectAndReadOut();
    QTest::mouseClick(strip(2)->findChild<QPushButton *>(QStringLiteral("QButton_CH")), Qt::LeftButton);
    QCOMPARE(currentOutputChannel, 2);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    auto *graph = window->findChild<CDovStatic *>(QStringLiteral("QOutputEQ_Map"));
    const double pointBefore = graph->curveModel().pointRects[4].center().y();
    processor->clearLog();
    focus(panel<MainGain_Dlg>()->focusFields(false).first());
    press(Qt::Key_Return, 3 + 4 * 3 + 2);
    QCOMPARE(QApplication::focusWidget(), column(4)->focusFields(false)[2]);
    const int start = bandGain(2, 4);
    press(Qt::Key_Up, 3);
    const int raised = bandGain(2, 4);
    QVERIFY(raised > start);
    QTRY_VERIFY(graph->curveModel().pointRects[4].center().y() < pointBefore);

    const auto arrived = [this, raised] {
        const auto log = processor->requestLog();
        return std::any_of(log.begin(), log.end(), [raised](const SimulatedProcessor::LoggedRequest &r) {
            return r.direction == DirectionWrite && r.dataClass == ClassOutputChannel && r.channel == 2
                   && r.record == 4 && r.payload.size() >= 4
                   && (quint8(r.payload[2]) | quint8(r.payload[3]) << 8) == raised;
        });
    };
    QTRY_VERIFY(arrived());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
