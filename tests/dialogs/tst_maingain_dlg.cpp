// The master-volume panel: the volume of the main source in field and slider, the one-step
// buttons at the ends of the range, the master mute, and the local-change hold every change
// asks of the main window.

#include "dialogs/maingain_dlg.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"
#include "fakemainwindow.h"

#include <QDir>
#include <QMutexLocker>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QString outputPath(const QString &name)
{
    // Same output rule as the other dialog tests: TARSEL_TEST_OUTPUT or the temp directory,
    // created on demand.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

SystemBlock systemNow()
{
    // The working system record is copied while commLock is held, the same lock that guards every
    // other access in these tests.
    QMutexLocker locker(&commLock);
    return workingSystem;
}

// Only source codes below 6 get their volume written. For example, setSystem(9, 0, 0) changes only
// the input source and masterOn.
void setSystem(int source, int volume, int on)
{
    QMutexLocker locker(&commLock);
    workingSystem.inputSource = quint8(source);
    if (source < 6)
        workingSystem.masterVolume[source] = quint8(volume);
    workingSystem.masterOn = quint8(on);
}

} // namespace

class TestMainGainDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void shownVolume_data();
    void shownVolume();
    void stepButtons_data();
    void stepButtons();
    void sliderAndFieldFollowEachOther();
    void changeWhileMutedUnmutes_data();
    void changeWhileMutedUnmutes();
    void muteButtonToggles();
    void eachSourceKeepsItsVolume();
    void unknownSourceStoresNothing();
    void editStartsFromTheShownVolume();
    void englishOff();
    void grabPanel();

private:
    NumSpin *field() const { return panel->findChild<NumSpin *>(QStringLiteral("QSP_Gain")); }
    PixmapSlider *slider() const
    {
        return panel->findChild<PixmapSlider *>(QStringLiteral("QSlider_Gain"));
    }
    myPushButton *button(const char *name) const
    {
        return panel->findChild<myPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<FakeMainWindow> fake;
    std::unique_ptr<MainGain_Dlg> panel;
};

void TestMainGainDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestMainGainDlg::init()
{
    resetDeviceModel();
    language = 2;
    // The fake main window records, in calls, each request the panel makes of the main window. The
    // tests count these requests.
    fake = std::make_unique<FakeMainWindow>();
    panel = std::make_unique<MainGain_Dlg>();
    // The first refresh makes the field and slider show the freshly reset model, before any test
    // changes it.
    panel->RefreshFromModel();
}

void TestMainGainDlg::cleanup()
{
    // The panel is released before the fake main window, the reverse of creation order.
    panel.reset();
    fake.reset();
}

void TestMainGainDlg::form()
{
    QCOMPARE(panel->size(), QSize(840, 202));
    QCOMPARE(field()->geometry(), QRect(32, 4, 40, 16));
    QCOMPARE(field()->minimum(), 0);
    QCOMPARE(field()->maximum(), 66);
    QCOMPARE(field()->specialValueText(), QStringLiteral("关闭"));
    // Picture widgets take their size from their pictures.
    QCOMPARE(slider()->geometry(), QRect(117, 0, 161, 16));
    QVERIFY(!slider()->isVertical());
    QCOMPARE(slider()->sliderMaximum(), 66);
    QCOMPARE(button("QBtn_Redu")->geometry(), QRect(90, 0, 16, 16));
    QCOMPARE(button("QBtn_Add")->geometry(), QRect(302, 0, 16, 16));
    QCOMPARE(button("QButton_GainMute")->pos(), QPoint(335, 3));
    QCOMPARE(button("QButton_GainMute")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(panel->focusFields(false), QList<NumSpin *>{ field() });
    QVERIFY(fake->calls.isEmpty());
}

void TestMainGainDlg::shownVolume_data()
{
    // The field shows volume - 60 in dB: 1 gives -59dB, 60 gives 0dB, 66 gives 6dB, and 0 shows
    // the special off text instead.
    QTest::addColumn<int>("volume");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 is off") << 0 << "关闭";
    QTest::newRow("1") << 1 << "-59dB";
    QTest::newRow("60 is 0 dB") << 60 << "0dB";
    QTest::newRow("66 is 6 dB") << 66 << "6dB";
}

void TestMainGainDlg::shownVolume()
{
    QFETCH(int, volume);
    QFETCH(QString, text);
    setSystem(SourceCoaxial, volume, 1);
    panel->RefreshFromModel();
    QCOMPARE(field()->text(), text);
    QCOMPARE(slider()->sliderValue(), volume);
    // masterOn = 1 shows as a selected mute button.
    QVERIFY(button("QButton_GainMute")->selectState());
    // Showing the model is no local change.
    QVERIFY(fake->calls.isEmpty());
}

void TestMainGainDlg::stepButtons_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("after");
    // The buttons clamp at both ends of 0..66. A press that changes nothing stores nothing and
    // asks for no hold.
    QTest::newRow("minus at 0") << 0 << "QBtn_Redu" << 0;
    QTest::newRow("plus at 66") << 66 << "QBtn_Add" << 66;
    QTest::newRow("minus at 1") << 1 << "QBtn_Redu" << 0;
    QTest::newRow("plus at 60") << 60 << "QBtn_Add" << 61;
}

void TestMainGainDlg::stepButtons()
{
    QFETCH(int, volume);
    QFETCH(QString, button);
    QFETCH(int, after);
    setSystem(SourceHighLevel, volume, 1);
    panel->RefreshFromModel();
    QTest::mouseClick(this->button(qPrintable(button)), Qt::LeftButton);
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), after);
    QCOMPARE(slider()->sliderValue(), after);
    QCOMPARE(field()->value(), after);
    // Only a press that moves the volume asks the main window for one local-change hold.
    QCOMPARE(fake->count(QStringLiteral("startLocalChangeTimer")), after != volume ? 1 : 0);
}

void TestMainGainDlg::sliderAndFieldFollowEachOther()
{
    setSystem(SourceHighLevel, 40, 1);
    panel->RefreshFromModel();
    // 45 - 60 = -15dB in the field. Passing true makes the change reach the model as an edit.
    slider()->setSliderValue(45, true);
    QCOMPARE(field()->text(), QStringLiteral("-15dB"));
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 45);

    field()->stepUpOnce();
    QCOMPARE(slider()->sliderValue(), 46);
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 46);

    // Typed in dB, and "off" by its word.
    field()->selectAll();
    // "-10" dB is stored as 60 - 10 = 50.
    QTest::keyClicks(field(), QStringLiteral("-10"));
    field()->commitEditedText();
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 50);
    QCOMPARE(slider()->sliderValue(), 50);
    // Three edits (slider, step, typed text) make three hold requests.
    QCOMPARE(fake->count(QStringLiteral("startLocalChangeTimer")), 3);
}

void TestMainGainDlg::changeWhileMutedUnmutes_data()
{
    QTest::addColumn<bool>("bySlider");
    QTest::newRow("slider") << true;
    QTest::newRow("field") << false;
}

void TestMainGainDlg::changeWhileMutedUnmutes()
{
    QFETCH(bool, bySlider);
    // masterOn 0 is muted. Any edit of the volume switches it on, selects the mute button and asks
    // for exactly one hold.
    setSystem(SourceBluetooth, 30, 0);
    panel->RefreshFromModel();
    QVERIFY(!button("QButton_GainMute")->selectState());
    if (bySlider)
        slider()->setSliderValue(31, true);
    else
        field()->stepUpOnce();
    QCOMPARE(int(systemNow().masterOn), 1);
    QCOMPARE(int(systemNow().masterVolume[SourceBluetooth]), 31);
    QVERIFY(button("QButton_GainMute")->selectState());
    QCOMPARE(fake->calls, QStringList{ "startLocalChangeTimer" });
}

void TestMainGainDlg::muteButtonToggles()
{
    setSystem(SourceHighLevel, 60, 1);
    panel->RefreshFromModel();
    myPushButton *mute = button("QButton_GainMute");
    // Each click flips masterOn and asks for a hold. The stored volume is left at 60.
    QTest::mouseClick(mute, Qt::LeftButton);
    QCOMPARE(int(systemNow().masterOn), 0);
    QVERIFY(!mute->selectState());
    QTest::mouseClick(mute, Qt::LeftButton);
    QCOMPARE(int(systemNow().masterOn), 1);
    QVERIFY(mute->selectState());
    QCOMPARE(fake->count(QStringLiteral("startLocalChangeTimer")), 2);
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 60);
}

void TestMainGainDlg::eachSourceKeepsItsVolume()
{
    // Volumes are kept per source: low level 20 and high level 50. The panel shows the volume of
    // whichever source workingSystem.inputSource names.
    setSystem(SourceLowLevel, 20, 1);
    setSystem(SourceHighLevel, 50, 1);
    panel->RefreshFromModel();
    QCOMPARE(slider()->sliderValue(), 50);
    setSystem(SourceLowLevel, 20, 1);
    panel->RefreshFromModel();
    QCOMPARE(slider()->sliderValue(), 20);
    // This plus press acts on the low-level source, which is current at this point, raising its
    // volume from 20 to 21.
    QTest::mouseClick(button("QBtn_Add"), Qt::LeftButton);
    {
        QMutexLocker locker(&commLock);
        workingSystem.inputSource = SourceHighLevel;
    }
    // After switching back to high level, the panel shows 50 again, while low level keeps 21.
    panel->RefreshFromModel();
    QCOMPARE(slider()->sliderValue(), 50);
    QCOMPARE(int(systemNow().masterVolume[SourceLowLevel]), 21);
}

// A source code without a volume shows 0; an edit then stores no volume, yet still un-mutes.
void TestMainGainDlg::unknownSourceStoresNothing()
{
    // Source 9 has no volume slot, so only the source and masterOn change. The panel shows 0.
    setSystem(9, 0, 0);
    const SystemBlock before = systemNow();
    panel->RefreshFromModel();
    QCOMPARE(field()->text(), QStringLiteral("关闭"));
    QCOMPARE(slider()->sliderValue(), 0);

    slider()->setSliderValue(20, true);
    const SystemBlock after = systemNow();
    // The whole masterVolume array is compared, so a write into any slot would show.
    QVERIFY(std::equal(std::begin(after.masterVolume), std::end(after.masterVolume),
                       std::begin(before.masterVolume)));
    QCOMPARE(int(after.masterOn), 1);
    QCOMPARE(fake->calls, QStringList{ "startLocalChangeTimer" });
}

// A volume beyond the range is shown at 6 dB: committing that stores nothing and holds off no
// status answer; a new value is stored.
void TestMainGainDlg::editStartsFromTheShownVolume()
{
    suppressDataErrorBox = 1;
    setSystem(SourceHighLevel, 80, 0);
    panel->RefreshFromModel();
    // The out-of-range 80 is shown clamped to 66.
    QCOMPARE(field()->value(), 66);
    field()->commitEditedText();
    slider()->setSliderValue(66, true);
    // Committing the unchanged 66 and setting the slider to the 66 it already shows store nothing.
    // The model keeps 80 and stays muted.
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 80);
    QCOMPARE(int(systemNow().masterOn), 0);
    QVERIFY(fake->calls.isEmpty());
    // 65 differs from the shown 66, so it is stored and the mute is switched off.
    slider()->setSliderValue(65, true);
    QCOMPARE(int(systemNow().masterVolume[SourceHighLevel]), 65);
    QCOMPARE(int(systemNow().masterOn), 1);
    suppressDataErrorBox = 0;
}

void TestMainGainDlg::englishOff()
{
    setSystem(SourceHighLevel, 0, 1);
    QTranslator translator;
    // The translation is loaded from the resources. The test fails if the file is missing.
    QVERIFY(translator.load(QStringLiteral(":/Language/QT_English.qm")));
    QCoreApplication::installTranslator(&translator);
    // RetranslateTexts re-reads the off text, and the refresh then shows volume 0 as that text.
    panel->RetranslateTexts();
    panel->RefreshFromModel();
    QCOMPARE(field()->text(), QStringLiteral("OFF"));
    QCoreApplication::removeTranslator(&translator);
    // Once the translator is removed, retranslating alone restores the original off text, without
    // a model refresh.
    panel->RetranslateTexts();
    QCOMPARE(field()->text(), QStringLiteral("关闭"));
}

void TestMainGainDlg::grabPanel()
{
    // The main window shows the top-left 380 x 38 of the panel.
    const QRect shownArea(0, 0, 380, 38);
    setSystem(SourceHighLevel, 48, 1);
    panel->RefreshFromModel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    const QImage on = panel->grab(shownArea).toImage();
    QVERIFY(on.save(outputPath(QStringLiteral("maingain_dlg-on.png"))));

    setSystem(SourceHighLevel, 48, 0);
    panel->RefreshFromModel();
    const QImage muted = panel->grab(shownArea).toImage();
    QVERIFY(muted.save(outputPath(QStringLiteral("maingain_dlg-muted.png"))));
    // Only the mute button differs.
    const QRect mute = button("QButton_GainMute")->geometry();
    // The mute button's area must differ between the on and muted pictures.
    QVERIFY(on.copy(mute) != muted.copy(mute));
    // The mute button starts at x 335, so the strip up to x 330 must be pixel-identical in both
    // pictures.
    QCOMPARE(on.copy(0, 0, 330, 38), muted.copy(0, 0, 330, 38));
}

QTEST_MAIN(TestMainGainDlg)
#include "tst_maingain_dlg.moc"
