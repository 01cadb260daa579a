// The main window's channel commands: the EQ bypass, reset and PEQ/GEQ switch over the current
// channel and its link group, the channel-type reset, the channel choice and the curve selector.

#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/channel_linedlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/numlabel.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"
#include "msgboxanswer.h"
#include "windowpanels.h"

#include <QApplication>
#include <QMutexLocker>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Gives each band of the channel a gain from first to first + 6, repeating every seven bands. With
// first = 560, bands 0 to 7 get 560, 561, …, 566, 560. Two channels set with different starts
// therefore differ from each other and from a flat channel. The write is made under commLock, like
// every model access in these tests.
void setGains(int channel, int first)
{
    QMutexLocker locker(&commLock);
    for (int b = 0; b < outputBandCount; ++b)
        workingImage.outputs[channel].bands[b].gain = quint16(first + b % 7);
}

// Copies the channel's band gains, in band order, out of whichever image is passed (the working,
// bypass or default image). A whole channel can then be checked with one QCOMPARE.
QVector<int> gainsOf(const PresetImage &image, int channel)
{
    QMutexLocker locker(&commLock);
    QVector<int> gains;
    for (const EqBandRecord &band : image.outputs[channel].bands)
        gains.append(band.gain);
    return gains;
}

// These are the gains the tests expect of a channel without EQ: every band at 600. A bypass leaves
// the working image in this state, and the flat-channel test finds channel 0 in it after
// resetDeviceModel.
QVector<int> flatGains()
{
    return QVector<int>(outputBandCount, 600);
}

// Sets the group in both places the tests use: the linkGroups table and the channel's own
// linkGroup byte in the working image. The tests pass non-zero groups only, since 0 is what a
// channel-type reset leaves.
void link(std::initializer_list<int> channels, int group)
{
    for (int channel : channels) {
        linkGroups[channel] = group;
        workingImage.outputs[channel].linkGroup = quint8(group);
    }
}

} // namespace

class TestChannelCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bypassThenRestore_data();
    void bypassThenRestore();
    void bypassOfAFlatChannelAsksNothing();
    void eqModeSwitch_data();
    void eqModeSwitch();
    void channelTypeReset_data();
    void channelTypeReset();
    void choosingAChannel_data();
    void choosingAChannel();
    void curveToggles();

private:
    myPushButton *button(const char *name) const
    {
        return window->findChild<myPushButton *>(QLatin1String(name));
    }
    OutEQControls *column(int band) const;
    CH_OutRoute *strip(int channel) const;
    void showWithKeyFilter();

    std::unique_ptr<Korrin> window;
};

void TestChannelCommands::initTestCase()
{
    applyTheme(currentThemeId);
}

// The model is reset before the window is built, so each test starts from the same images whatever
// the previous one changed.
void TestChannelCommands::init()
{
    resetDeviceModel();
    language = 2;
    window = std::make_unique<Korrin>();
}

// Undoes showWithKeyFilter before the window is destroyed; removing a filter that was never
// installed does nothing.
void TestChannelCommands::cleanup()
{
    qApp->removeEventFilter(window.get());
    window.reset();
}

OutEQControls *TestChannelCommands::column(int band) const
{
    return bandColumn(window.get(), band);
}

CH_OutRoute *TestChannelCommands::strip(int channel) const
{
    return channelStrip(window.get(), channel);
}

// The window as the program runs it: shown, active and filtering every key of the application.
void TestChannelCommands::showWithKeyFilter()
{
    qApp->installEventFilter(window.get());
    window->show();
    window->activateWindow();
    // A failing QVERIFY here returns from this helper only, and the calling test goes on.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestChannelCommands::bypassThenRestore_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("away"); // another channel chosen between bypass and restore
    QTest::newRow("alone") << false << false;
    QTest::newRow("with its link group") << true << false;
    // The refresh of a channel choice finds only flat gains; the saved ones still allow the restore.
    QTest::newRow("alone, another channel chosen in between") << false << true;
    QTest::newRow("with its link group, another channel chosen in between") << true << true;
}

// A partner ends up with the current channel's gains both times, whatever it carried before.
void TestChannelCommands::bypassThenRestore()
{
    QFETCH(bool, linked);
    QFETCH(bool, away);
    // The two channels get different non-flat gains (560… and 640…), so the checks can see whether
    // channel 2 takes channel 0's gains or keeps its own.
    setGains(0, 560);
    setGains(2, 640);
    if (linked)
        link({ 0, 2 }, 1);
    const QVector<int> tuned = gainsOf(workingImage, 0);
    const QVector<int> partnerBefore = gainsOf(workingImage, 2);
    // The window reads the model after the gains are set; a selected bypass button is what the
    // first click then acts on.
    window->refreshFromModel(false);
    QVERIFY(button("QBtn_EQ_Bypass")->selectState());

    // Every box is answered with QB_next, and texts keeps each box's text, so its size counts the
    // questions asked.
    MsgBoxAnswerer yes(clickButton("QB_next"));
    QTest::mouseClick(button("QBtn_EQ_Bypass"), Qt::LeftButton);
    QCOMPARE(yes.texts, QStringList{ QStringLiteral("是否直通所有均衡?") });
    QCOMPARE(gainsOf(workingImage, 0), flatGains());
    // The tuned gains are kept in bypassAllImage; the restore later writes them back from there.
    QCOMPARE(gainsOf(bypassAllImage, 0), tuned);
    QCOMPARE(gainsOf(workingImage, 2), linked ? flatGains() : partnerBefore);
    QVERIFY(!button("QBtn_EQ_Bypass")->selectState());
    if (away) {
        // Choosing channel 5 and then 0 makes the window refresh channel 0 from flat gains; the
        // button must stay unselected.
        window->selectOutputChannel(5);
        window->selectOutputChannel(0);
        QVERIFY(!button("QBtn_EQ_Bypass")->selectState());
    }

    QTest::mouseClick(button("QBtn_EQ_Bypass"), Qt::LeftButton);
    QCOMPARE(yes.texts.size(), 2);
    QCOMPARE(yes.texts.last(), QStringLiteral("是否恢复所有均衡?"));
    QCOMPARE(gainsOf(workingImage, 0), tuned);
    // Linked, channel 2 receives channel 0's tuned gains, not the ones it carried before the
    // bypass.
    QCOMPARE(gainsOf(workingImage, 2), linked ? tuned : partnerBefore);
    QVERIFY(button("QBtn_EQ_Bypass")->selectState());
}

void TestChannelCommands::bypassOfAFlatChannelAsksNothing()
{
    window->refreshFromModel(false);
    MsgBoxAnswerer yes(clickButton("QB_next"));
    // A box would run modally inside the click, and the answerer would have seen it there.
    QTest::mouseClick(button("QBtn_EQ_Bypass"), Qt::LeftButton);
    QVERIFY(yes.texts.isEmpty());
    QCOMPARE(gainsOf(workingImage, 0), flatGains());
}

void TestChannelCommands::eqModeSwitch_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted") << true;
    QTest::newRow("declined") << false;
}

void TestChannelCommands::eqModeSwitch()
{
    QFETCH(bool, accepted);
    setGains(0, 560);
    setGains(3, 650);
    link({ 0, 3 }, 2);
    {
        QMutexLocker locker(&commLock);
        // The partner's saved band 4 is set away from 600, so an accepted switch shows up as that
        // band reset to 600.
        bandBypassImage.outputs[3].bands[4].gain = 500;
    }
    window->refreshFromModel(false);
    const QVector<int> before = gainsOf(workingImage, 0);

    // QB_next accepts the switch and QB_cancel declines it.
    MsgBoxAnswerer answer(clickButton(accepted ? "QB_next" : "QB_cancel"));
    QTest::mouseClick(button("QBtn_PEQ_GEQ"), Qt::LeftButton);
    QCOMPARE(answer.texts, QStringList{ QStringLiteral("确认PEQ转GEQ模式？") });
    QCOMPARE(button("QBtn_PEQ_GEQ")->selectState(), accepted);
    // The lock is held only for the direct reads and released before gainsOf, which takes commLock
    // itself.
    QMutexLocker locker(&commLock);
    QCOMPARE(int(workingImage.outputs[0].geqMode), accepted ? 1 : 0);
    QCOMPARE(int(workingImage.outputs[3].geqMode), accepted ? 1 : 0);
    QCOMPARE(int(bandBypassImage.outputs[3].bands[4].gain), accepted ? 600 : 500);
    locker.unlock();
    // Accepted, both linked channels take defaultImage's gains; declined, channel 0 keeps what it
    // had.
    QCOMPARE(gainsOf(workingImage, 0), accepted ? gainsOf(defaultImage, 0) : before);
    if (accepted)
        QCOMPARE(gainsOf(workingImage, 3), gainsOf(defaultImage, 3));

    // The keys walk the mode the channel is in: the gains alone in GEQ, the band rows in PEQ.
    // Either way Right from band 1's gain reaches band 2's gain.
    showWithKeyFilter();
    // Field 2 of a column's focus fields is its gain, as the comment above uses it. QTRY waits
    // because focus arrives through events.
    NumSpin *firstGain = column(0)->focusFields(false)[2];
    firstGain->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(firstGain->hasFocus());
    QTest::keyClick(firstGain, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), column(1)->focusFields(false)[2]);
}

void TestChannelCommands::channelTypeReset_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("defaults");
    QTest::newRow("清空") << QByteArray("QB_skip") << false;
    QTest::newRow("默认") << QByteArray("QB_cancel") << true;
}

void TestChannelCommands::channelTypeReset()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, defaults);
    {
        QMutexLocker locker(&commLock);
        // Channels get types 1 to outputChannelCount, all non-zero, so the clear case can show
        // them set to 0.
        for (int i = 0; i < outputChannelCount; ++i)
            workingSystem.channelTypes[i] = quint8(i + 1);
        // Moves channel 5's high-pass frequency off its default, so the comparisons show it
        // replaced.
        workingImage.outputs[5].hpfFrequency = 1234;
    }
    link({ 1, 4 }, 3);
    // A delay group is set so the reset can be seen clearing delay groups as well as link groups.
    delayGroups[2] = 1;

    MsgBoxAnswerer choose(clickButton(answer.constData()));
    QTest::mouseClick(button("QB_Reset_map"), Qt::LeftButton);
    QCOMPARE(choose.texts, QStringList{ QStringLiteral("输出配置清空或恢复默认") });

    // The expected image starts from the model after the reset, and applyDefaultCrossover is
    // applied per channel with the type it should now have. Each channel's hpfFrequency and
    // lpfSlope must therefore already equal that type's default.
    PresetImage expected = workingImage;
    SystemBlock types = workingSystem;
    if (!defaults)
        std::fill(std::begin(types.channelTypes), std::end(types.channelTypes), 0);
    QMutexLocker locker(&commLock);
    for (int i = 0; i < outputChannelCount; ++i) {
        QCOMPARE(int(workingSystem.channelTypes[i]), int(types.channelTypes[i]));
        applyDefaultCrossover(expected.outputs[i], types.channelTypes[i]);
        QCOMPARE(workingImage.outputs[i].hpfFrequency, expected.outputs[i].hpfFrequency);
        QCOMPARE(workingImage.outputs[i].lpfSlope, expected.outputs[i].lpfSlope);
        // After either answer, every link group and delay group is 0.
        QCOMPARE(linkGroups[i], 0);
        QCOMPARE(delayGroups[i], 0);
    }
    if (!defaults)
        QCOMPARE(int(workingImage.outputs[5].hpfFrequency), int(expected.outputs[5].hpfFrequency));
}

void TestChannelCommands::choosingAChannel_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QVector<int>>("selected"); // the strips shown selected afterwards
    // Channels 1, 4 and 9 form link group 2, channels 6 and 12 link group 3.
    QTest::newRow("out of a link group") << 4 << 0 << QVector<int>{ 0 };
    QTest::newRow("into a link group") << 0 << 9 << QVector<int>{ 1, 4, 9 };
    QTest::newRow("from one link group to another") << 1 << 12 << QVector<int>{ 6, 12 };
    QTest::newRow("within a link group") << 9 << 4 << QVector<int>{ 1, 4, 9 };
}

// The current strip and its link partners are selected, nothing else; the band stays current,
// but no column is highlighted until the next band edit.
void TestChannelCommands::choosingAChannel()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QVector<int>, selected);
    // These are the groups described above the data rows: 1, 4 and 9 in group 2, and 6 and 12 in
    // group 3.
    link({ 1, 4, 9 }, 2);
    link({ 6, 12 }, 3);
    window->selectOutputChannel(from);
    // Band 7 is made current and its column highlighted before the choice, to see the band kept
    // and the highlight dropped.
    currentEqBand = 7;
    column(7)->setHighlighted(true);

    window->selectOutputChannel(to);
    QCOMPARE(currentOutputChannel, to);
    QCOMPARE(currentEqBand, 7);
    for (int i = 0; i < outputChannelCount; ++i) {
        // A strip counts as selected by the state of its QButton_CH. The failure message numbers
        // strips from 1.
        const bool shown = strip(i)->findChild<myPushButton *>(QStringLiteral("QButton_CH"))->selectState();
        QVERIFY2(shown == selected.contains(i), qPrintable(QStringLiteral("strip %1").arg(i + 1)));
    }
    for (int band = 0; band < outputBandCount; ++band) {
        const QString style = column(band)->findChild<NumLabel *>()->styleSheet();
        // No band's number label may still carry this colour in its style sheet after the choice.
        QVERIFY2(!style.contains(QLatin1String("#26e617")), qPrintable(QString::number(band)));
    }
}

void TestChannelCommands::curveToggles()
{
    auto *selector = window->findChild<Channel_LineDlg *>(QStringLiteral("Channel_LineDlg"));
    QVERIFY(selector);
    // toggle(15) is kept for the clicks; the two position checks pin the first and this button in
    // the selector's layout.
    myPushButton *last = selector->toggle(15);
    QCOMPARE(last->pos(), QPoint(40, 182));
    QCOMPARE(selector->toggle(0)->pos(), QPoint(0, 0));
    // The spy starts after the position checks, so only the two clicks below count. Each click
    // flips curveVisible[15] and emits updateEQMap once.
    QSignalSpy changed(selector, &Channel_LineDlg::updateEQMap);
    QTest::mouseClick(last, Qt::LeftButton);
    QCOMPARE(int(curveVisible[15]), 1);
    QVERIFY(last->selectState());
    QTest::mouseClick(last, Qt::LeftButton);
    QCOMPARE(int(curveVisible[15]), 0);
    QCOMPARE(changed.count(), 2);
}

QTEST_MAIN(TestChannelCommands)
#include "tst_channelcommands.moc"
