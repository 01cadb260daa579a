// The source, volume and mixer panels inside the main window: a main-source choice reaching the
// volume panel and the mixer rows at once, the status answers that refresh them (held off for a
// second after a local change), the top bar while the data are locked, and how it all looks.

#include "dialogs/inputsourcedlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mixcontrol.h"
#include "dialogs/mixinputdlg.h"
#include "link/transportstate.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/comboxbtn.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"
#include "../widgets/virtualtimeline.h"

#include <QDir>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Images go into the directory named by TARSEL_TEST_OUTPUT, or the system temp directory when it
// is unset. The directory is created first so that the save() checks don't fail merely because the
// folder is missing.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Copies workingSystem while holding commLock, so each check reads one consistent snapshot of the
// model.
SystemBlock systemNow()
{
    QMutexLocker locker(&commLock);
    return workingSystem;
}

// A status answer as the link stores it; entries it does not carry stay unmarked.
void putStatus(int source, int volume, int on, int mixer)
{
    QMutexLocker locker(&commLock);
    // Every entry starts at -1. The volume entries 2 to 7 then take the model's current values, so
    // only the reported source's volume can differ from what the window already holds.
    std::fill(std::begin(statusValues), std::end(statusValues), -1);
    statusValues[0] = source;
    for (int i = 0; i < 6; ++i)
        statusValues[2 + i] = workingSystem.masterVolume[i];
    // A source outside 0 to 5, such as an off value, sets no volume entry, and every volume entry
    // keeps the model's value.
    if (source >= 0 && source < 6)
        statusValues[2 + source] = volume;
    statusValues[14] = on;
    statusValues[17] = mixer;
}

// A row counts as editable only when its value field is enabled. Rows are collected in ascending
// order, which the list comparisons in the tests depend on.
QList<int> editableRows(MixInputDlg *mixer)
{
    QList<int> rows;
    for (int i = 0; i < MixInputDlg::rowCount; ++i) {
        if (mixer->row(i)->valueField()->isEnabled())
            rows << i;
    }
    return rows;
}

} // namespace

class TestMixerInWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainSourceChoiceReachesVolumeAndMixer();
    void statusAfterLocalChange_data();
    void statusAfterLocalChange();
    void statusWithAnotherSourceRefreshesThePanels();
    void topBarUsableWhileLocked();
    void grabMixerOverTheWindow();

private:
    // With a name, returns the first descendant of the window with that object name and type T;
    // without one, the first of type T; null when there is none.
    template <typename T>
    T *find(const char *name = nullptr) const
    {
        return name ? window->findChild<T *>(QLatin1String(name)) : window->findChild<T *>();
    }
    void endSourceGuard() const;
    // Invoked by name on the window's own thread, so the window handles statusValues before the
    // next check runs.
    void answerStatus() const { QMetaObject::invokeMethod(window.get(), "SLOT_ReLampDataOver"); }

    // Built in init and destroyed in cleanup, so each test starts with a window built from the
    // freshly reset model.
    std::unique_ptr<Korrin> window;
};

void TestMixerInWindow::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestMixerInWindow::init()
{
    resetDeviceModel();
    // The checks expect the Chinese texts; grabMixerOverTheWindow switches to 1 for the English
    // ones and back to 2.
    language = 2;
    dataLocked = 0;
    {
        QMutexLocker locker(&commLock);
        // The expected texts fit a display of volume minus 60 dB: 50 shows -10dB, 51 shows -9dB,
        // 20 shows -40dB and 66 shows 6dB.
        workingSystem.masterVolume[SourceHighLevel] = 50;
        workingSystem.masterVolume[SourceLowLevel] = 20;
        workingSystem.masterVolume[SourcePlayer] = 66;
    }
    // Built after the model is set, so the panels start from these volumes.
    window = std::make_unique<Korrin>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Without this, a source choice made right after init would be held off by the guard.
    endSourceGuard();
}

void TestMixerInWindow::cleanup()
{
    // Resets the globals the tests change, so they cannot carry over into the next test's new
    // window.
    window.reset();
    deviceConnected = false;
    localChangePending = 0;
    dataLocked = 0;
}

// The window's refresh holds off source choices for a while; the tests choose at once.
void TestMixerInWindow::endSourceGuard() const
{
    // Emitting timeout directly runs the guard's end at once, without waiting for the interval.
    const auto timers = find<InputSourceDlg>()->findChildren<QTimer *>(
        QStringLiteral("refreshGuardTimer"));
    for (QTimer *timer : timers)
        QMetaObject::invokeMethod(timer, "timeout");
}

void TestMixerInWindow::mainSourceChoiceReachesVolumeAndMixer()
{
    auto *volume = find<MainGain_Dlg>()->findChild<NumSpin *>(QStringLiteral("QSP_Gain"));
    auto *mixer = find<MixInputDlg>();
    // Before any choice, the main source is high level: volume 50 shows -10dB and rows 0 to 9 are
    // editable.
    QCOMPARE(volume->text(), QStringLiteral("-10dB"));
    QCOMPARE(editableRows(mixer), (QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

    // Index 1 selects low level. The volume panel switches to that source's 20 (-40dB), only rows
    // 10 and 11 stay editable, and localChangePending is raised.
    find<ComBoxBtn>("Qcom_InputSource")->setCurrentIndex(1);
    QCOMPARE(int(systemNow().inputSource), int(SourceLowLevel));
    QCOMPARE(volume->text(), QStringLiteral("-40dB"));
    QCOMPARE(editableRows(mixer), (QList<int>{ 10, 11 }));
    QVERIFY(localChangePending);
}

void TestMixerInWindow::statusAfterLocalChange_data()
{
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<bool>("adopted");
    // The two rows bracket one second. At 900 ms the stale status is ignored; at 1100 ms it
    // replaces the local values.
    QTest::newRow("900 ms after the change") << 900 << false;
    QTest::newRow("1100 ms after the change") << 1100 << true;
}

void TestMixerInWindow::statusAfterLocalChange()
{
    QFETCH(int, afterMs);
    QFETCH(bool, adopted);
    deviceConnected = true;
    auto *timer = find<QTimer>("localChangeTimer");
    QVERIFY(timer);
    auto *panel = find<MainGain_Dlg>();
    auto *volume = panel->findChild<NumSpin *>(QStringLiteral("QSP_Gain"));
    // Drives localChangeTimer in virtual time, so advance(afterMs) moves past the hold-off without
    // any real waiting.
    VirtualTimeline timeline({ timer });

    QTest::mouseClick(panel->findChild<myPushButton *>(QStringLiteral("QBtn_Add")), Qt::LeftButton);
    // The click raises the high-level volume from 50 to 51 and counts as a local change.
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 51);
    timeline.sync();
    timeline.advance(afterMs);
    // The processor still reports the volume from before the edit, and the master muted.
    putStatus(SourceHighLevel, 50, 0, SourceOff);
    answerStatus();

    // When the status is adopted: volume 50, masterOn 0 and the mute button unselected. When it is
    // held off, the local 51 and masterOn 1 stay, and the button is selected.
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), adopted ? 50 : 51);
    QCOMPARE(int(systemNow().masterOn), adopted ? 0 : 1);
    QCOMPARE(volume->text(), adopted ? QStringLiteral("-10dB") : QStringLiteral("-9dB"));
    QCOMPARE(panel->findChild<myPushButton *>(QStringLiteral("QButton_GainMute"))->selectState(),
             !adopted);
}

void TestMixerInWindow::statusWithAnotherSourceRefreshesThePanels()
{
    deviceConnected = true;
    // Reports the player source at 66 (6dB) and a Bluetooth mixer source. The mixer then leaves
    // only rows 16 and 17 editable.
    putStatus(SourcePlayer, 66, 1, SourceBluetooth);
    answerStatus();
    QCOMPARE(find<ComBoxBtn>("Qcom_InputSource")->currentText(), QStringLiteral("播放器"));
    QCOMPARE(find<ComBoxBtn>("Qcom_MixerSource")->currentText(), QStringLiteral("蓝牙"));
    QCOMPARE(find<MainGain_Dlg>()->findChild<NumSpin *>()->text(), QStringLiteral("6dB"));
    QCOMPARE(editableRows(find<MixInputDlg>()), (QList<int>{ 16, 17 }));
    QVERIFY(find<QLabel>("label_disable")->isHidden());
}

// The lock veil starts below the top bar: the source and volume panels keep working, while the
// mixer shows the locked view and edits nothing.
void TestMixerInWindow::topBarUsableWhileLocked()
{
    auto *mixer = find<MixInputDlg>();
    mixer->show();
    {
        QMutexLocker locker(&commLock);
        // Output 4's lock marker makes the refresh set dataLocked. The level of 70 shows that the
        // locked mixer displays 0 and that a slider move leaves the model's 70 untouched.
        workingImage.outputs[0].mixLevels[0] = 70;
        workingImage.outputs[4].lockMarker = lockMarkerLocked;
    }
    window->refreshFromModel(false);
    QVERIFY(dataLocked);
    QCOMPARE(mixer->row(0)->valueField()->value(), 0);
    mixer->row(0)->findChild<PixmapSlider *>()->setSliderValue(30, true);
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(int(workingImage.outputs[0].mixLevels[0]), 70);
    }

    auto *add = find<myPushButton>("QBtn_Add");
    // childAt at the button's centre must return the button itself, so nothing lies over the top
    // bar there.
    QCOMPARE(window->childAt(add->mapTo(window.get(), add->rect().center())), add);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 51);
    // The guard is ended again so that the mixer-source choice below applies at once.
    endSourceGuard();
    find<ComBoxBtn>("Qcom_MixerSource")->setCurrentIndex(3);
    QCOMPARE(int(systemNow().mixerSource), int(SourceCoaxial));
    QVERIFY(window->grab().save(outputPath(QStringLiteral("korrin-mixer-locked.png"))));
}

void TestMixerInWindow::grabMixerOverTheWindow()
{
    {
        QMutexLocker locker(&commLock);
        workingSystem.mixerSource = SourceBluetooth;
        for (int i = 0; i < 18; ++i)
            workingImage.outputs[0].mixLevels[i] = quint8((i * 29) % 101);
    }
    window->refreshFromModel(false);
    auto *mixer = find<MixInputDlg>();
    mixer->show();
    const QImage chinese = window->grab().toImage();
    QVERIFY(chinese.save(outputPath(QStringLiteral("korrin-mixer-chinese.png"))));
    // The top 62 rows of the 1280-wide grab hold the top bar.
    QVERIFY(chinese.copy(0, 0, 1280, 62).save(outputPath(QStringLiteral("korrin-topbar-chinese.png"))));
    // The panel covers the EQ area and leaves the strips below it.
    const QImage panel = mixer->grab().toImage();
    // 67 - 5 = 62: the panel's top edge sits just below the 62-pixel top bar, at the window's left
    // edge.
    QCOMPARE(chinese.pixel(10, 67), panel.pixel(10, 5));

    // Both the global and the language instance are switched. Both are set back to 2 afterwards,
    // so later tests, whose windows reuse the same instance, see Chinese again.
    language = 1;
    languageInstance()->setLanguage(1);
    const QImage english = window->grab().toImage();
    QVERIFY(english.save(outputPath(QStringLiteral("korrin-mixer-english.png"))));
    QVERIFY(english.copy(0, 0, 1280, 62).save(outputPath(QStringLiteral("korrin-topbar-english.png"))));
    QCOMPARE(mixer->row(12)->findChild<QLabel *>(QStringLiteral("QLabel_MixerName"))->text(),
             QStringLiteral("Opt/Coa-L"));
    language = 2;
    languageInstance()->setLanguage(2);
}

QTEST_MAIN(TestMixerInWindow)
#include "tst_mixerinwindow.moc"
