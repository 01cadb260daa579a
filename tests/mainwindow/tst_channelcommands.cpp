// The main window's channel commands: the EQ bypass, reset and PEQ/GEQ switch over the current
// channel and its link group, the channel-type reset, the channel choice and the curve selector.

#include "mainwindow/eq/channel_linedlg.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"
#include "msgboxanswer.h"

#include <QMutexLocker>
#include <QtTest>

#include <memory>

namespace {

void setGains(int channel, int first)
{
    QMutexLocker locker(&commLock);
    for (int b = 0; b < outputBandCount; ++b)
        workingImage.outputs[channel].bands[b].gain = quint16(first + b % 7);
}

QVector<int> gainsOf(const PresetImage &image, int channel)
{
    QMutexLocker locker(&commLock);
    QVector<int> gains;
    for (const EqBandRecord &band : image.outputs[channel].bands)
        gains.append(band.gain);
    return gains;
}

QVector<int> flatGains()
{
    return QVector<int>(outputBandCount, 600);
}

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
    void choosingAChannelKeepsTheBand();
    void curveToggles();

private:
    myPushButton *button(const char *name) const
    {
        return window->findChild<myPushButton *>(QLatin1String(name));
    }

    std::unique_ptr<Korrin> window;
};

void TestChannelCommands::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestChannelCommands::init()
{
    resetDeviceModel();
    language = 2;
    window = std::make_unique<Korrin>();
}

void TestChannelCommands::cleanup()
{
    window.reset();
}

void TestChannelCommands::bypassThenRestore_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("alone") << false;
    QTest::newRow("with its link group") << true;
}

// A partner ends up with the current channel's gains both times, whatever it carried before.
void TestChannelCommands::bypassThenRestore()
{
    QFETCH(bool, linked);
    setGains(0, 560);
    setGains(2, 640);
    if (linked)
        link({ 0, 2 }, 1);
    const QVector<int> tuned = gainsOf(workingImage, 0);
    const QVector<int> partnerBefore = gainsOf(workingImage, 2);
    window->refreshFromModel(false);
    QVERIFY(button("QBtn_EQ_Bypass")->selectState());

    MsgBoxAnswerer yes(clickButton("QB_next"));
    QTest::mouseClick(button("QBtn_EQ_Bypass"), Qt::LeftButton);
    QCOMPARE(yes.texts, QStringList{ QStringLiteral("是否直通所有均衡?") });
    QCOMPARE(gainsOf(workingImage, 0), flatGains());
    QCOMPARE(gainsOf(bypassAllImage, 0), tuned);
    QCOMPARE(gainsOf(workingImage, 2), linked ? flatGains() : partnerBefore);
    QVERIFY(!button("QBtn_EQ_Bypass")->selectState());

    QTest::mouseClick(button("QBtn_EQ_Bypass"), Qt::LeftButton);
    QCOMPARE(yes.texts.last(), QStringLiteral("是否恢复所有均衡?"));
    QCOMPARE(gainsOf(workingImage, 0), tuned);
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
        bandBypassImage.outputs[3].bands[4].gain = 500;
    }
    window->refreshFromModel(false);
    const QVector<int> before = gainsOf(workingImage, 0);

    MsgBoxAnswerer answer(clickButton(accepted ? "QB_next" : "QB_cancel"));
    QTest::mouseClick(button("QBtn_PEQ_GEQ"), Qt::LeftButton);
    QCOMPARE(answer.texts, QStringList{ QStringLiteral("确认PEQ转GEQ模式？") });
    QCOMPARE(button("QBtn_PEQ_GEQ")->selectState(), accepted);
    QMutexLocker locker(&commLock);
    QCOMPARE(int(workingImage.outputs[0].geqMode), accepted ? 1 : 0);
    QCOMPARE(int(workingImage.outputs[3].geqMode), accepted ? 1 : 0);
    QCOMPARE(int(bandBypassImage.outputs[3].bands[4].gain), accepted ? 600 : 500);
    locker.unlock();
    QCOMPARE(gainsOf(workingImage, 0), accepted ? gainsOf(defaultImage, 0) : before);
    if (accepted)
        QCOMPARE(gainsOf(workingImage, 3), gainsOf(defaultImage, 3));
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
        for (int i = 0; i < outputChannelCount; ++i)
            workingSystem.channelTypes[i] = quint8(i + 1);
        workingImage.outputs[5].hpfFrequency = 1234;
    }
    link({ 1, 4 }, 3);
    delayGroups[2] = 1;

    MsgBoxAnswerer choose(clickButton(answer.constData()));
    QTest::mouseClick(button("QB_Reset_map"), Qt::LeftButton);
    QCOMPARE(choose.texts, QStringList{ QStringLiteral("输出配置清空或恢复默认") });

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
        QCOMPARE(linkGroups[i], 0);
        QCOMPARE(delayGroups[i], 0);
    }
    if (!defaults)
        QCOMPARE(int(workingImage.outputs[5].hpfFrequency), int(expected.outputs[5].hpfFrequency));
}

void TestChannelCommands::choosingAChannelKeepsTheBand()
{
    currentEqBand = 7;
    window->selectOutputChannel(4);
    QCOMPARE(currentOutputChannel, 4);
    QCOMPARE(currentEqBand, 7);
}

void TestChannelCommands::curveToggles()
{
    auto *selector = window->findChild<Channel_LineDlg *>(QStringLiteral("Channel_LineDlg"));
    QVERIFY(selector);
    myPushButton *last = selector->toggle(15);
    QCOMPARE(last->pos(), QPoint(40, 182));
    QCOMPARE(selector->toggle(0)->pos(), QPoint(0, 0));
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
