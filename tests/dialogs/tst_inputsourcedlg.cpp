// The source panel of the top bar: the tables between its items and the source codes, the
// conflict hint, what a choice writes and asks of the main window, and the guard that keeps the
// panel's own index changes from being taken for choices.

#include "dialogs/inputsourcedlg.h"
#include "model/devicemodel.h"
#include "widgets/comboxbtn.h"
#include "widgets/theme.h"
#include "../widgets/virtualtimeline.h"
#include "fakemainwindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Tests the top-bar source panel: one combo box for the main source, one for the mixer source,
// both backed by workingSystem under commLock. A refresh maps the stored codes to items through
// InputSourceDlg's index tables and must write nothing back. A user choice maps its item back to a
// code, stores it and calls the fake main window, whose call log the tests read. After a refresh
// or retranslation, guard timers run; choices made before they expire are dropped and the boxes
// reset. Panel and fake window are rebuilt for every test.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Sets both codes under commLock as a read-out would, without refreshing the panel; the quint8
// casts keep 255 as 255.
void setSources(int main, int mixer)
{
    QMutexLocker locker(&commLock);
    workingSystem.inputSource = quint8(main);
    workingSystem.mixerSource = quint8(mixer);
}

int mainSource()
{
    QMutexLocker locker(&commLock);
    return workingSystem.inputSource;
}

int mixerSource()
{
    QMutexLocker locker(&commLock);
    return workingSystem.mixerSource;
}

// The two boxes differ only in their last item: 播放器 for the main source, 关闭 for the mixer.
const QStringList mainItems = { "高电平", "低电平", "光纤", "同轴", "蓝牙", "播放器" };
const QStringList mixerItems = { "高电平", "低电平", "光纤", "同轴", "蓝牙", "关闭" };

} // namespace

class TestInputSourceDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form();
    void refreshShowsCodesAndNeverWrites_data();
    void refreshShowsCodesAndNeverWrites();
    void choiceStoresCode_data();
    void choiceStoresCode();
    void mainSourceChoiceAsksTheWindow();
    void choiceOfTheStoredCodeDoesNothing();
    void conflictHint_data();
    void conflictHint();
    void guard_data();
    void guard();
    void laterRefreshDoesNotLengthenTheGuard();
    void englishTexts();
    void grabPanel();

private:
    ComBoxBtn *mainBox() const;
    ComBoxBtn *mixerBox() const;
    QLabel *hint() const;
    // Found by object name; several can exist at once, one per refresh.
    QList<QTimer *> guardTimers() const;
    // As the user would: the box shows another item first, without telling the panel.
    void choose(ComBoxBtn *box, int index);

    // Held in pointers so init builds a new pair per test and cleanup can release the panel before
    // the window.
    std::unique_ptr<FakeMainWindow> fake;
    std::unique_ptr<InputSourceDlg> panel;
};

void TestInputSourceDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestInputSourceDlg::init()
{
    resetDeviceModel();
    language = 2;
    fake = std::make_unique<FakeMainWindow>();
    panel = std::make_unique<InputSourceDlg>();
}

void TestInputSourceDlg::cleanup()
{
    // The panel is released first, the reverse of the order of creation.
    panel.reset();
    fake.reset();
}

ComBoxBtn *TestInputSourceDlg::mainBox() const
{
    return panel->findChild<ComBoxBtn *>(QStringLiteral("Qcom_InputSource"));
}

ComBoxBtn *TestInputSourceDlg::mixerBox() const
{
    return panel->findChild<ComBoxBtn *>(QStringLiteral("Qcom_MixerSource"));
}

QLabel *TestInputSourceDlg::hint() const
{
    return panel->findChild<QLabel *>(QStringLiteral("label_disable"));
}

QList<QTimer *> TestInputSourceDlg::guardTimers() const
{
    return panel->findChildren<QTimer *>(QStringLiteral("refreshGuardTimer"));
}

void TestInputSourceDlg::choose(ComBoxBtn *box, int index)
{
    // If the box already shows index, it is first moved away with its signals blocked, to item 1
    // for index 0 and to item 0 otherwise. The final setCurrentIndex then always emits a change.
    if (box->currentIndex() == index) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index == 0 ? 1 : 0);
    }
    box->setCurrentIndex(index);
}

void TestInputSourceDlg::form()
{
    QCOMPARE(panel->size(), QSize(457, 208));
    QCOMPARE(mainBox()->geometry(), QRect(15, 20, 69, 22));
    QCOMPARE(mixerBox()->geometry(), QRect(200, 20, 69, 22));
    QStringList texts;
    for (int i = 0; i < mainBox()->count(); ++i)
        texts << mainBox()->itemText(i);
    QCOMPARE(texts, mainItems);
    texts.clear();
    for (int i = 0; i < mixerBox()->count(); ++i)
        texts << mixerBox()->itemText(i);
    QCOMPARE(texts, mixerItems);
    QCOMPARE(hint()->geometry(), QRect(160, 0, 151, 21));
    QCOMPARE(hint()->text(), QStringLiteral("与主音源冲突不可用"));
    QCOMPARE(hint()->styleSheet(), QStringLiteral("background:#494848;color:#F00;"));
    QVERIFY(hint()->isHidden());
}

void TestInputSourceDlg::refreshShowsCodesAndNeverWrites_data()
{
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("mixer");
    QTest::addColumn<QString>("mainText");
    QTest::addColumn<QString>("mixerText");
    // Codes and items do not line up: code 0 shows 光纤 at item 2, 1 shows 高电平 at item 0, and 3
    // shows 低电平 at item 1. Unknown main codes fall back to 高电平.
    QTest::newRow("optical / optical") << 0 << 0 << "光纤" << "光纤";
    QTest::newRow("high level / low level") << 1 << 3 << "高电平" << "低电平";
    QTest::newRow("bluetooth / bluetooth") << 2 << 2 << "蓝牙" << "蓝牙";
    QTest::newRow("low level / high level") << 3 << 1 << "低电平" << "高电平";
    QTest::newRow("coaxial / coaxial") << 4 << 4 << "同轴" << "同轴";
    // The mixer box has no player: a player, "off" and unknown codes all show "off".
    QTest::newRow("player / player") << 5 << 5 << "播放器" << "关闭";
    QTest::newRow("player / off") << 5 << 255 << "播放器" << "关闭";
    QTest::newRow("unknown / unknown") << 6 << 7 << "高电平" << "关闭";
    QTest::newRow("255 / 6") << 255 << 6 << "高电平" << "关闭";
}

void TestInputSourceDlg::refreshShowsCodesAndNeverWrites()
{
    QFETCH(int, main);
    QFETCH(int, mixer);
    QFETCH(QString, mainText);
    QFETCH(QString, mixerText);
    // Each box starts on an item the refresh must leave.
    choose(mainBox(), 4);
    // The window calls made by these setup choices are cleared next, so only the refresh could add
    // any.
    choose(mixerBox(), 3);
    fake->calls.clear();
    setSources(main, mixer);

    panel->RefreshFromModel();
    QCOMPARE(mainBox()->currentText(), mainText);
    QCOMPARE(mixerBox()->currentText(), mixerText);
    QCOMPARE(mainBox()->currentIndex(), InputSourceDlg::indexOfMainSource(main));
    QCOMPARE(mixerBox()->currentIndex(), InputSourceDlg::indexOfMixerSource(mixer));
    QCOMPARE(mainSource(), main);
    QCOMPARE(mixerSource(), mixer);
    // The indexes may move, yet neither the model nor the window sees a choice.
    QVERIFY(fake->calls.isEmpty());
}

void TestInputSourceDlg::choiceStoresCode_data()
{
    QTest::addColumn<bool>("mixerBox");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    // Item i stores mainCodes[i] or mixerCodes[i]; the two differ only at the last item, where the
    // mixer stores 255 for 关闭.
    const int mainCodes[] = { 1, 3, 0, 4, 2, 5 };
    const int mixerCodes[] = { 1, 3, 0, 4, 2, 255 };
    for (int i = 0; i < 6; ++i) {
        QTest::addRow("main item %d", i) << false << i << mainCodes[i];
        QTest::addRow("mixer item %d", i) << true << i << mixerCodes[i];
    }
    // With no item, index -1, either box stores 0.
    QTest::newRow("main, no item") << false << -1 << 0;
    QTest::newRow("mixer, no item") << true << -1 << 0;
}

void TestInputSourceDlg::choiceStoresCode()
{
    QFETCH(bool, mixerBox);
    QFETCH(int, index);
    QFETCH(int, code);
    // Both codes start at 9, which no item maps to, so any write shows and the other box's code
    // must stay 9.
    setSources(9, 9);
    choose(mixerBox ? this->mixerBox() : mainBox(), index);
    QCOMPARE(mixerBox ? mixerSource() : mainSource(), code);
    QCOMPARE(mixerBox ? mainSource() : mixerSource(), 9);
    // In every row the first window call is startLocalChangeTimer, whichever box was used.
    QCOMPARE(fake->calls.first(), QStringLiteral("startLocalChangeTimer"));
}

void TestInputSourceDlg::mainSourceChoiceAsksTheWindow()
{
    // The refresh starts a guard, so its timers are fired at once to let the choices below
    // through.
    setSources(SourceHighLevel, SourceOff);
    panel->RefreshFromModel();
    for (QTimer *timer : guardTimers())
        QMetaObject::invokeMethod(timer, "timeout");

    choose(mainBox(), 1);
    QCOMPARE(mainSource(), int(SourceLowLevel));
    // The window hears of the change first, so that the status holds off; then the volume of
    // the new source and the mixer rows it feeds are shown.
    QCOMPARE(fake->calls, (QStringList{ "startLocalChangeTimer", "refreshMasterVolume",
                                        "refreshMixerAvailability" }));

    fake->calls.clear();
    choose(mixerBox(), 4);
    QCOMPARE(mixerSource(), int(SourceBluetooth));
    QCOMPARE(fake->calls, QStringList{ "startLocalChangeTimer" });
    QVERIFY(hint()->isHidden());

    // Either choice updates the hint at once.
    choose(mainBox(), 4);
    QVERIFY(!hint()->isHidden());
    choose(mixerBox(), 5);
    QVERIFY(hint()->isHidden());
}

void TestInputSourceDlg::choiceOfTheStoredCodeDoesNothing()
{
    // The boxes show another item than the model holds, as after a dropped choice.
    setSources(SourceLowLevel, SourceOff);
    // Both choices match the stored codes, low level at item 1 and off at item 5, so nothing is
    // written and no call is made.
    choose(mainBox(), 1);
    choose(mixerBox(), 5);
    QVERIFY(fake->calls.isEmpty());
    QCOMPARE(mainSource(), int(SourceLowLevel));
    QCOMPARE(mixerSource(), int(SourceOff));
}

void TestInputSourceDlg::conflictHint_data()
{
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("mixer");
    QTest::addColumn<bool>("conflict");
    // The conflict rows pair equal sources or two of optical, coaxial and player. Off, and the
    // other mixed pairs, give no conflict.
    QTest::newRow("bluetooth with bluetooth") << 2 << 2 << true;
    QTest::newRow("optical with coaxial: both digital") << 0 << 4 << true;
    QTest::newRow("player with optical: both digital") << 5 << 0 << true;
    QTest::newRow("high level with high level") << 1 << 1 << true;
    QTest::newRow("optical with high level") << 0 << 1 << false;
    QTest::newRow("player with off") << 5 << 255 << false;
    QTest::newRow("low level with bluetooth") << 3 << 2 << false;
    QTest::newRow("coaxial with off") << 4 << 255 << false;
}

void TestInputSourceDlg::conflictHint()
{
    QFETCH(int, main);
    QFETCH(int, mixer);
    QFETCH(bool, conflict);
    setSources(main, mixer);
    panel->RefreshFromModel();
    QCOMPARE(!hint()->isHidden(), conflict);
    // The colour at the end of the mixer line edit's style sheet is red on a conflict and white
    // otherwise.
    const QString colour = mixerBox()->lineEdit()->styleSheet();
    QVERIFY2(colour.endsWith(conflict ? QLatin1String("color:#f00") : QLatin1String("color:#fff")),
             qPrintable(colour));
    // The hint only informs.
    QCOMPARE(mainSource(), main);
    QCOMPARE(mixerSource(), mixer);
}

void TestInputSourceDlg::guard_data()
{
    QTest::addColumn<bool>("retranslation");
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<bool>("taken");
    // A refresh guards for 800 ms and a retranslation adds a 500 ms timer. Choices at 700 and 450
    // ms are therefore dropped, at 900 and 550 ms taken.
    QTest::newRow("700 ms after a refresh") << false << 700 << false;
    QTest::newRow("900 ms after a refresh") << false << 900 << true;
    QTest::newRow("450 ms after a retranslation") << true << 450 << false;
    QTest::newRow("550 ms after a retranslation") << true << 550 << true;
}

void TestInputSourceDlg::guard()
{
    QFETCH(bool, retranslation);
    QFETCH(int, afterMs);
    QFETCH(bool, taken);
    setSources(SourceHighLevel, SourceOff);
    if (retranslation)
        panel->RetranslateTexts();
    else
        panel->RefreshFromModel();
    const QList<QTimer *> timers = guardTimers();
    // A retranslation leaves two timers, 500 ms first and 800 ms last; a refresh leaves a single
    // 800 ms timer.
    QCOMPARE(timers.size(), retranslation ? 2 : 1);
    QCOMPARE(timers.last()->interval(), 800);
    if (retranslation)
        QCOMPARE(timers.first()->interval(), 500);
    {
        // Both timers run on virtual time advanced by afterMs, so nothing waits in real time. In
        // the refresh rows, first and last are the same timer.
        VirtualTimeline timeline({ timers.first(), timers.last() });
        timeline.advance(afterMs);
        // Main to item 2 (optical) and mixer to item 0 (high level): two choices, hence two
        // startLocalChangeTimer calls when taken.
        choose(mainBox(), 2);
        choose(mixerBox(), 0);
    }
    QCOMPARE(mainSource(), taken ? int(SourceOptical) : int(SourceHighLevel));
    QCOMPARE(mixerSource(), taken ? int(SourceHighLevel) : int(SourceOff));
    QCOMPARE(fake->count(QStringLiteral("startLocalChangeTimer")), taken ? 2 : 0);
    // A dropped choice does not stay on show: the boxes are back at the model's items at once.
    QCOMPARE(mainBox()->currentIndex(), InputSourceDlg::indexOfMainSource(mainSource()));
    QCOMPARE(mixerBox()->currentIndex(), InputSourceDlg::indexOfMixerSource(mixerSource()));
}

// Every refresh starts a timer of its own; the earliest to expire ends the guard.
void TestInputSourceDlg::laterRefreshDoesNotLengthenTheGuard()
{
    setSources(SourceHighLevel, SourceOff);
    panel->RefreshFromModel();
    panel->RefreshFromModel();
    const QList<QTimer *> timers = guardTimers();
    QCOMPARE(timers.size(), 2);
    // Firing only the first timer ends the guard while the second is still active, as the choice
    // that goes through shows.
    QMetaObject::invokeMethod(timers.first(), "timeout");
    QVERIFY(timers.last()->isActive());
    choose(mainBox(), 4);
    QCOMPARE(mainSource(), int(SourceBluetooth));
    // Expired timers go: a long run of refreshes leaves none behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Posted deferred deletions run first, so the count shows that the fired timer was deleted.
    QCOMPARE(guardTimers().size(), 1);
}

void TestInputSourceDlg::englishTexts()
{
    // Player in both boxes: the mixer shows OFF, yet the hint shows, since the stored codes
    // conflict.
    setSources(SourcePlayer, SourcePlayer);
    QTranslator translator;
    // Loaded from the resources, and the test fails if it does not load.
    QVERIFY(translator.load(QStringLiteral(":/Language/QT_English.qm")));
    QCoreApplication::installTranslator(&translator);
    panel->RetranslateTexts();
    QStringList texts;
    for (int i = 0; i < 6; ++i)
        texts << mainBox()->itemText(i);
    QCOMPARE(texts, (QStringList{ "Hi.Level", "AUX", "Optical", "Coaxial", "Bluetooth", "Player" }));
    QCOMPARE(mixerBox()->itemText(5), QStringLiteral("OFF"));
    QCOMPARE(mixerBox()->currentText(), QStringLiteral("OFF"));
    QCOMPARE(hint()->text(), QStringLiteral("Source conflict"));
    // A stored player shows "off" in the mixer box, and is still the main source's conflict.
    QVERIFY(!hint()->isHidden());
    QCOMPARE(mixerSource(), int(SourcePlayer));
    // Removed at the end so the tests after it keep the Chinese texts.
    QCoreApplication::removeTranslator(&translator);
}

void TestInputSourceDlg::grabPanel()
{
    // The main window shows the top-left 290 x 60 of the panel.
    const QRect shownArea(0, 0, 290, 60);
    // Sized to the form size before showing; only the area the main window shows is grabbed.
    panel->resize(457, 208);
    setSources(SourceBluetooth, SourceBluetooth);
    panel->RefreshFromModel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // Three grabs follow: a conflict, a plain Chinese state and the English texts.
    QVERIFY(panel->grab(shownArea).save(outputPath(QStringLiteral("inputsourcedlg-conflict.png"))));

    setSources(SourceOptical, SourceOff);
    panel->RefreshFromModel();
    QVERIFY(panel->grab(shownArea).save(outputPath(QStringLiteral("inputsourcedlg-chinese.png"))));

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Language/QT_English.qm")));
    QCoreApplication::installTranslator(&translator);
    panel->RetranslateTexts();
    QVERIFY(panel->grab(shownArea).save(outputPath(QStringLiteral("inputsourcedlg-english.png"))));
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestInputSourceDlg)
#include "tst_inputsourcedlg.moc"
