// The output-channel strips: gain and bass phase shared across a link group within their limits,
// mute, polarity and solo on one channel, the locked view, the type and link buttons, the frame of
// the current strip, the language switch, and the sixteen strips in the main window connected to
// the simulated processor.

#include "fakemainwindow.h"
#include "msgboxanswer.h"

#include "dialogs/loaddisplaydlg.h"
#include "link/framequeue.h"
#include "link/hid_usbtool.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "mainwindow/channel/ch_map_button.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/channel/channeltypenames.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "widgets/freelinkbutton.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// The colour of the frame around the current strip, tested pixel by pixel below.
const QColor frameGreen(QStringLiteral("#26e617"));

QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Gives a reference into the working image, so the tests write straight into the model the strips
// read.
OutputChannelRecord &record(int channel)
{
    return workingImage.outputs[channel];
}

// Finds a child by object name; a missing name fails the assertion, or gives null in a build
// without asserts.
template <typename T>
T *part(QWidget *strip, const char *name)
{
    T *found = strip->findChild<T *>(QLatin1String(name));
    Q_ASSERT(found);
    return found;
}

// These are the object names the strip gives its parts.
NumSpin *gainField(QWidget *strip) { return part<NumSpin>(strip, "QSpin_CH_Gain"); }
NumSpin *phaseField(QWidget *strip) { return part<NumSpin>(strip, "QSP_Phase"); }
PixmapSlider *gainSlider(QWidget *strip) { return part<PixmapSlider>(strip, "QSlider_Gain"); }
myPushButton *muteButton(QWidget *strip) { return part<myPushButton>(strip, "QCH_B_Mute"); }
myPushButton *polarityButton(QWidget *strip) { return part<myPushButton>(strip, "QCH_B_Pharse"); }
QRadioButton *soloRadio(QWidget *strip) { return part<QRadioButton>(strip, "QRbtn_Solo"); }
CH_Map_Button *typeButton(QWidget *strip) { return part<CH_Map_Button>(strip, "QB_CH_TypeName"); }
FreeLinkButton *linkButton(QWidget *strip) { return part<FreeLinkButton>(strip, "QBtn_Link"); }

// What a user does in a value field: types a text and leaves the field.
void typeInto(NumSpin *field, const QString &text)
{
    field->findChild<QLineEdit *>()->setText(text);
    field->commitEditedText();
}

// Raw 600 is 0.0 dB, in 0.1 dB steps; for example, 520 gives "-8.0" and 563 gives "-3.7".
QString gainText(int raw)
{
    return QString::number((raw - 600) / 10.0, 'f', 1);
}

// Raw 20 is 0°, in 2° steps; for example, 53 gives (53 - 20) * 2 = "66".
QString phaseText(int raw)
{
    return QString::number((raw - 20) * 2);
}

// The first argument of each emission is the channel, kept in emission order.
QList<int> signalledChannels(const QSignalSpy &spy)
{
    QList<int> channels;
    for (const QList<QVariant> &args : spy)
        channels << args.at(0).toInt();
    return channels;
}

// The sixteen strips side by side, as the main window holds them.
struct StripRow {
    // Strips are 78 px wide, 79.3 px apart and 7 px in from the left: channel 15 starts at
    // int(1196.5) = 1196, inside the 1272 px host.
    StripRow()
    {
        host.setStyleSheet(QStringLiteral("background:#2c2c2c"));
        host.resize(16 * 79 + 8, 220);
        QVector<CH_OutRoute *> all;
        for (int i = 0; i < outputChannelCount; ++i) {
            strips[i] = new CH_OutRoute(&host);
            strips[i]->setChannel(i);
            strips[i]->setGeometry(int(i * 79.3 + 7), 0, 78, 220);
            all << strips[i];
        }
        // All sixteen strips exist before any of them gets the row and is refreshed.
        for (CH_OutRoute *strip : strips) {
            strip->setStripRow(all);
            strip->refreshStrip();
        }
    }

    QWidget host;
    CH_OutRoute *strips[outputChannelCount];
};

// Gives the first top-level LoadDisplayDlg, or null if none is open.
LoadDisplayDlg *loadingOverlay()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

// Samples the middle of each edge: left (0,110), right (w-2,110), top (40,0) and bottom (40,h-2)
// must be green, while the pixel inside and the last column and row must not be, so the frame is
// one pixel wide inside a (w-1)×(h-1) rectangle.
bool paintsFrame(CH_OutRoute *strip)
{
    const QImage image = strip->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    const QPoint outline[] = { { 0, 110 }, { w - 2, 110 }, { 40, 0 }, { 40, h - 2 } };
    for (const QPoint &at : outline) {
        if (QColor(image.pixel(at)) != frameGreen)
            return false;
    }
    // One pixel wide, and nothing on the last column and row.
    return QColor(image.pixel(1, 110)) != frameGreen
           && QColor(image.pixel(w - 1, 110)) != frameGreen
           && QColor(image.pixel(40, h - 1)) != frameGreen;
}

// Only the left and right edges are probed, which is enough to tell a strip that draws no frame.
bool anyFramePixel(CH_OutRoute *strip)
{
    const QImage image = strip->grab().toImage();
    return QColor(image.pixel(0, 110)) == frameGreen
           || QColor(image.pixel(image.width() - 2, 110)) == frameGreen;
}

} // namespace

class TestChOutRoute : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void linkedGain_data();
    void linkedGain();
    void sameGainAgainChangesNothing();
    void linkedPhase_data();
    void linkedPhase();
    void muteAndPolarityActOnOneChannel();
    void soloSequence();

    void lockedRefreshShowsDefaults();
    void lockedSlotsChangeNothing_data();
    void lockedSlotsChangeNothing();

    void typeAndLinkButtonsEnableEachOther();
    void storedTypeAboveRangeShowsNone();
    void greenFrameFollowsCurrentChannel();
    void retranslatesToEnglishAndBack();

    void stripsInTheConnectedWindow();

private:
    // The row and the fake window are rebuilt by init for every case.
    CH_OutRoute *strip(int channel) { return row->strips[channel]; }

    std::unique_ptr<FakeMainWindow> fake;
    std::unique_ptr<StripRow> row;
};

void TestChOutRoute::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestChOutRoute::init()
{
    // The strips are built after the fake main window, which records the calls they make in
    // `calls`; dataLocked 0 means every case starts unlocked.
    resetDeviceModel();
    language = 2;
    dataLocked = 0;
    retranslateChannelTypeNames();
    fake = std::make_unique<FakeMainWindow>();
    row = std::make_unique<StripRow>();
}

void TestChOutRoute::cleanup()
{
    // The strips go before the fake window they call, and the lock is cleared for the next case.
    row.reset();
    fake.reset();
    dataLocked = 0;
}

void TestChOutRoute::linkedGain_data()
{
    QTest::addColumn<bool>("fromSlider");
    QTest::addColumn<int>("group");         // of the edited channel 3
    QTest::addColumn<int>("othersGroup");   // of channels 1 and 9
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("otherStart");
    QTest::addColumn<int>("otherExpected");

    // Channel 3 moves 500→520 (+20); a member at 590 would reach 610, so it is held at 600.
    QTest::newRow("field: member held at 600") << false << 2 << 2 << 500 << 520 << 590 << 600;
    QTest::newRow("slider: member held at 600") << true << 2 << 2 << 500 << 520 << 590 << 600;
    // A -10 step would take a member at 5 to -5, so it is held at 0, the off value.
    QTest::newRow("field: member held at off") << false << 2 << 2 << 100 << 90 << 5 << 0;
    // A -50 step moves the member 400→350, the same as the edited channel.
    QTest::newRow("slider: same change") << true << 2 << 2 << 300 << 250 << 400 << 350;
    // Members in group 3 do not follow channel 3 in group 2.
    QTest::newRow("another group stays") << false << 2 << 3 << 500 << 520 << 590 << 590;
    // Group 0 means unlinked, even when both channels hold it.
    QTest::newRow("group 0 links nothing") << false << 0 << 0 << 500 << 520 << 590 << 590;
}

void TestChOutRoute::linkedGain()
{
    QFETCH(bool, fromSlider);
    QFETCH(int, group);
    QFETCH(int, othersGroup);
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, otherStart);
    QFETCH(int, otherExpected);

    // Every channel involved starts muted, so the test can see that a gain edit un-mutes it.
    linkGroups[3] = group;
    record(3).gain = quint16(start);
    record(3).on = 0;
    for (int other : { 1, 9 }) {
        linkGroups[other] = othersGroup;
        record(other).gain = quint16(otherStart);
        record(other).on = 0;
    }
    strip(3)->refreshStrip();
    QVERIFY(muteButton(strip(3))->selectState());
    QSignalSpy linked(strip(3), &CH_OutRoute::update_LinkCHGain);

    if (fromSlider)
        gainSlider(strip(3))->setSliderValue(value, true);
    else
        typeInto(gainField(strip(3)), gainText(value));

    QCOMPARE(int(record(3).gain), value);
    QCOMPARE(int(record(3).on), 1);
    QVERIFY(!muteButton(strip(3))->selectState());
    QCOMPARE(gainField(strip(3))->value(), value);
    QCOMPARE(gainSlider(strip(3))->sliderValue(), value);

    // Members follow only when the group is non-zero and the same as channel 3's.
    const bool follows = group != 0 && group == othersGroup;
    for (int other : { 1, 9 }) {
        QCOMPARE(int(record(other).gain), otherExpected);
        QCOMPARE(int(record(other).on), follows ? 1 : 0);
    }
    // One update_LinkCHGain per follower, in channel order.
    QCOMPARE(signalledChannels(linked), (follows ? QList<int>{ 1, 9 } : QList<int>{}));
    // Nobody else moved.
    QCOMPARE(int(record(4).gain), 600);
}

void TestChOutRoute::sameGainAgainChangesNothing()
{
    linkGroups[3] = linkGroups[4] = 1;
    record(3).gain = 400;
    record(3).on = 0;
    record(4).gain = 300;
    record(4).on = 0;
    strip(3)->refreshStrip();
    QSignalSpy linked(strip(3), &CH_OutRoute::update_LinkCHGain);

    // Entering the value the channel already holds, by field or by slider, is no edit: the mute
    // stays, the member is untouched and nothing is signalled.
    typeInto(gainField(strip(3)), gainText(400));
    gainSlider(strip(3))->setSliderValue(400, true);
    QCOMPARE(int(record(3).on), 0);
    QVERIFY(muteButton(strip(3))->selectState());
    QCOMPARE(int(record(4).gain), 300);
    QCOMPARE(int(record(4).on), 0);
    QCOMPARE(linked.count(), 0);

    // "关闭" is a value like any other: typing it turns the channel off, and so un-mutes it.
    typeInto(gainField(strip(3)), QStringLiteral("关闭"));
    // Off is a step of -400 from 400, so member 4 would go from 300 to -100 and is held at 0.
    QCOMPARE(int(record(3).gain), 0);
    QCOMPARE(int(record(3).on), 1);
    QCOMPARE(int(record(4).gain), 0);
    QCOMPARE(gainField(strip(3))->text(), QStringLiteral("关闭"));
}

void TestChOutRoute::linkedPhase_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("memberStart");
    QTest::addColumn<int>("memberExpected");

    // Bass phase runs from raw 20 to 200, that is 0° to 360°: +10 takes a member at 195 to 205, so
    // it is held at 200.
    QTest::newRow("held at 200") << 30 << 40 << 195 << 200;
    // A -10 step takes a member at 25 to 15, so it is held at 20.
    QTest::newRow("held at 20") << 40 << 30 << 25 << 20;
    QTest::newRow("same change") << 30 << 40 << 100 << 110;
}

void TestChOutRoute::linkedPhase()
{
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, memberStart);
    QFETCH(int, memberExpected);

    // Channels 6 and 2 share group 4, and channel 11, outside it, holds 77 to catch stray writes.
    linkGroups[6] = linkGroups[2] = 4;
    record(6).bassPhase = quint16(start);
    record(6).on = 0;
    record(2).bassPhase = quint16(memberStart);
    record(2).on = 0;
    record(11).bassPhase = 77;
    strip(6)->refreshStrip();
    QSignalSpy linked(strip(6), &CH_OutRoute::update_linkPhase);

    typeInto(phaseField(strip(6)), phaseText(value));
    QCOMPARE(int(record(6).bassPhase), value);
    QCOMPARE(int(record(2).bassPhase), memberExpected);
    QCOMPARE(signalledChannels(linked), QList<int>{ 2 });
    // The bass phase leaves every mute as it was.
    QCOMPARE(int(record(6).on), 0);
    QCOMPARE(int(record(2).on), 0);
    QCOMPARE(int(record(11).bassPhase), 77);

    // Typing the same value again signals nothing more.
    typeInto(phaseField(strip(6)), phaseText(value));
    QCOMPARE(linked.count(), 1);
}

void TestChOutRoute::muteAndPolarityActOnOneChannel()
{
    // Linked channels 2 and 4 stay unmuted and upright while channel 3 is toggled, so mute and
    // polarity are never shared.
    linkGroups[2] = linkGroups[3] = linkGroups[4] = 1;
    QSignalSpy gains(strip(3), &CH_OutRoute::update_LinkCHGain);

    QTest::mouseClick(muteButton(strip(3)), Qt::LeftButton);
    QCOMPARE(int(record(3).on), 0);
    QVERIFY(muteButton(strip(3))->selectState());
    QTest::mouseClick(polarityButton(strip(3)), Qt::LeftButton);
    QCOMPARE(int(record(3).polarityInverted), 1);
    QVERIFY(polarityButton(strip(3))->selectState());
    for (int other : { 2, 4 }) {
        QCOMPARE(int(record(other).on), 1);
        QCOMPARE(int(record(other).polarityInverted), 0);
        QVERIFY(!muteButton(strip(other))->selectState());
    }

    // A second click turns each toggle back, and none of this goes through the gain link.
    QTest::mouseClick(muteButton(strip(3)), Qt::LeftButton);
    QTest::mouseClick(polarityButton(strip(3)), Qt::LeftButton);
    QCOMPARE(int(record(3).on), 1);
    QCOMPARE(int(record(3).polarityInverted), 0);
    QVERIFY(!muteButton(strip(3))->selectState());
    QCOMPARE(gains.count(), 0);
}

void TestChOutRoute::soloSequence()
{
    // Muted before the first solo: the end of the last solo makes it audible all the same.
    record(7).on = 0;
    strip(7)->refreshStrip();

    // A channel is audible when its `on` is non-zero.
    const auto audible = [] {
        QList<int> channels;
        for (int i = 0; i < outputChannelCount; ++i) {
            if (record(i).on != 0)
                channels << i;
        }
        return channels;
    };
    const auto checkedRadios = [this] {
        QList<int> channels;
        for (int i = 0; i < outputChannelCount; ++i) {
            if (soloRadio(strip(i))->isChecked())
                channels << i;
        }
        return channels;
    };
    const auto stripsShowMutes = [this] {
        for (int i = 0; i < outputChannelCount; ++i) {
            // Each strip's mute button must show exactly the channels that are off.
            if (muteButton(strip(i))->selectState() != (record(i).on == 0))
                return false;
        }
        return true;
    };
    QList<int> everyChannel;
    for (int i = 0; i < outputChannelCount; ++i)
        everyChannel << i;

    // The first solo silences every other channel.
    soloRadio(strip(3))->click();
    QCOMPARE(audible(), QList<int>{ 3 });
    QCOMPARE(checkedRadios(), QList<int>{ 3 });
    QVERIFY(stripsShowMutes());

    // A second solo adds its channel to the audible set.
    soloRadio(strip(5))->click();
    QCOMPARE(audible(), (QList<int>{ 3, 5 }));
    QCOMPARE(checkedRadios(), (QList<int>{ 3, 5 }));
    QVERIFY(stripsShowMutes());

    // Dropping one solo silences that channel again and clears its flag.
    soloRadio(strip(5))->click();
    QCOMPARE(audible(), QList<int>{ 3 });
    QCOMPARE(checkedRadios(), QList<int>{ 3 });
    QCOMPARE(soloFlags[5], 0);
    QVERIFY(stripsShowMutes());

    // Dropping the last solo makes every channel audible, channel 7 included, and clears every
    // flag.
    soloRadio(strip(3))->click();
    QCOMPARE(audible(), everyChannel);
    QCOMPARE(checkedRadios(), QList<int>{});
    QVERIFY(stripsShowMutes());
    for (int flag : soloFlags)
        QCOMPARE(flag, 0);
}

void TestChOutRoute::lockedRefreshShowsDefaults()
{
    record(3).polarityInverted = 1;
    record(3).on = 0;
    record(3).gain = 300;
    record(3).bassPhase = 100;
    workingSystem.channelTypes[3] = 13;
    strip(3)->refreshStrip();
    // Unlocked, the button shows the stored code 13.
    QCOMPARE(typeButton(strip(3))->text(), QStringLiteral("后左高频"));

    // While locked, the strip shows defaults instead of the record: 600 as "0.0dB", 20 as "0°", no
    // mute and no polarity; the type label keeps its old text though the model now holds 14.
    dataLocked = 1;
    workingSystem.channelTypes[3] = 14;
    strip(3)->refreshStrip();
    QVERIFY(!polarityButton(strip(3))->selectState());
    QVERIFY(!muteButton(strip(3))->selectState());
    QCOMPARE(gainField(strip(3))->text(), QStringLiteral("0.0dB"));
    QCOMPARE(gainSlider(strip(3))->sliderValue(), 600);
    QCOMPARE(phaseField(strip(3))->value(), 20);
    QCOMPARE(phaseField(strip(3))->text(), QStringLiteral("0°"));
    QCOMPARE(typeButton(strip(3))->text(), QStringLiteral("后左高频"));
}

void TestChOutRoute::lockedSlotsChangeNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("mute") << "mute";
    QTest::newRow("polarity") << "polarity";
    QTest::newRow("gain field") << "gain field";
    QTest::newRow("gain slider") << "gain slider";
    QTest::newRow("bass phase") << "bass phase";
    QTest::newRow("solo") << "solo";
}

// The locked strip shows the defaults; an edit must not store that view into the tuning.
void TestChOutRoute::lockedSlotsChangeNothing()
{
    QFETCH(QString, action);
    // Channel 8 is linked, so any linked write would show up in its record or in a signal.
    linkGroups[3] = linkGroups[8] = 1;
    // A click on the default view would mute and invert: the tuning must stay audible and upright.
    record(3).gain = 300;
    record(3).bassPhase = 100;
    record(8).gain = 200;
    dataLocked = 1;
    strip(3)->refreshStrip();
    // The whole preset is copied and compared byte for byte after the action.
    const PresetImage before = workingImage;
    QSignalSpy gains(strip(3), &CH_OutRoute::update_LinkCHGain);
    QSignalSpy phases(strip(3), &CH_OutRoute::update_linkPhase);

    if (action == QLatin1String("mute"))
        QTest::mouseClick(muteButton(strip(3)), Qt::LeftButton);
    else if (action == QLatin1String("polarity"))
        QTest::mouseClick(polarityButton(strip(3)), Qt::LeftButton);
    else if (action == QLatin1String("gain field"))
        gainField(strip(3))->stepDownOnce();
    else if (action == QLatin1String("gain slider"))
        gainSlider(strip(3))->setSliderValue(550, true);
    else if (action == QLatin1String("bass phase"))
        phaseField(strip(3))->stepUpOnce();
    else
        soloRadio(strip(3))->click();

    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
    for (int flag : soloFlags)
        QCOMPARE(flag, 0);
    QCOMPARE(gains.count() + phases.count(), 0);
    // And the strip still shows the defaults.
    QVERIFY(!muteButton(strip(3))->selectState());
    QVERIFY(!polarityButton(strip(3))->selectState());
    QCOMPARE(gainField(strip(3))->value(), 600);
    QCOMPARE(gainSlider(strip(3))->sliderValue(), 600);
    QCOMPARE(phaseField(strip(3))->value(), 20);
    QVERIFY(!soloRadio(strip(3))->isChecked());
}

void TestChOutRoute::typeAndLinkButtonsEnableEachOther()
{
    // The default types leave channels 5 to 13 without one: they cannot be linked.
    QVERIFY(linkButton(strip(0))->isEnabled());
    QVERIFY(!linkButton(strip(5))->isEnabled());

    // Channel 0 is current: its new type brings its panels up to date, the row stays.
    typeButton(strip(0))->typeAction(0)->trigger();
    QCOMPARE(int(workingSystem.channelTypes[0]), 0);
    QVERIFY(!linkButton(strip(0))->isEnabled());
    // Only channel 0 is current, so only its type change asks the window for a refresh.
    QCOMPARE(fake->calls, QStringList{ QStringLiteral("refreshFromModel 1") });

    fake->calls.clear();
    // Channel 5 is not current, so the window is not called.
    typeButton(strip(5))->typeAction(19)->trigger();
    QCOMPARE(typeButton(strip(5))->text(), QStringLiteral("前中置高频"));
    QVERIFY(linkButton(strip(5))->isEnabled());
    QVERIFY(fake->calls.isEmpty());

    // Linking through the link button's menu locks the type; unlinking frees it.
    const QList<QAction *> rows = linkButton(strip(5))->linkGroupMenu()->actions();
    // The row at index 1 puts the channel in group 2, and the last row unlinks it.
    rows.at(1)->trigger();
    QCOMPARE(linkGroups[5], 2);
    QVERIFY(linkButton(strip(5))->isChecked());
    QCOMPARE(linkButton(strip(5))->text(), QStringLiteral("2"));
    QVERIFY(!typeButton(strip(5))->isEnabled());
    // Linking and unlinking each call highlightCurrentLinkGroup once, two calls in all.
    QCOMPARE(fake->calls, QStringList{ QStringLiteral("highlightCurrentLinkGroup") });

    rows.last()->trigger();
    QCOMPARE(linkGroups[5], 0);
    QVERIFY(!linkButton(strip(5))->isChecked());
    QVERIFY(typeButton(strip(5))->isEnabled());
    QCOMPARE(fake->count(QStringLiteral("highlightCurrentLinkGroup")), 2);

    // The channel button asks the window to select that channel.
    QTest::mouseClick(part<myPushButton>(strip(9), "QButton_CH"), Qt::LeftButton);
    QCOMPARE(fake->calls.last(), QStringLiteral("selectOutputChannel 9"));
}

void TestChOutRoute::storedTypeAboveRangeShowsNone()
{
    // Code 40 is shown as the empty choice and written back as 0; with no type, the channel cannot
    // be linked.
    workingSystem.channelTypes[3] = 40;
    strip(3)->refreshStrip();
    QCOMPARE(typeButton(strip(3))->text(), QStringLiteral("空"));
    QCOMPARE(int(workingSystem.channelTypes[3]), 0);
    QVERIFY(!linkButton(strip(3))->isEnabled());
}

void TestChOutRoute::greenFrameFollowsCurrentChannel()
{
    // Strip 0 is the current channel at the start, so only it draws the frame.
    row->host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row->host));
    QVERIFY(paintsFrame(strip(0)));
    for (int i = 1; i < outputChannelCount; ++i)
        QVERIFY2(!anyFramePixel(strip(i)), qPrintable(QString::number(i)));

    // The main window's selection, as far as the strips see it.
    QTest::mouseClick(part<myPushButton>(strip(4), "QButton_CH"), Qt::LeftButton);
    // The click sets the current channel, but the frame moves only once setSelected is called.
    QCOMPARE(currentOutputChannel, 4);
    strip(0)->setSelected(false);
    strip(4)->setSelected(true);
    QVERIFY(!anyFramePixel(strip(0)));
    QVERIFY(paintsFrame(strip(4)));
    QVERIFY(part<myPushButton>(strip(4), "QButton_CH")->selectState());
    QVERIFY(!part<myPushButton>(strip(0), "QButton_CH")->selectState());
}

void TestChOutRoute::retranslatesToEnglishAndBack()
{
    // Channel 1 in group 3 shows "3", and channel 2 at gain 0 shows the word for off.
    linkGroups[1] = 3;
    record(2).gain = 0;
    strip(2)->refreshStrip();
    QVERIFY(row->host.grab().save(outputPath(QStringLiteral("strips-chinese.png"))));
    const QImage chinesePolarity = polarityButton(strip(0))->grab().toImage();

    const auto switchTo = [this](int newLanguage) {
        // The global language, the language instance, the type names and then each strip are
        // switched, in that order.
        language = newLanguage;
        languageInstance()->setLanguage(newLanguage);
        retranslateChannelTypeNames();
        for (CH_OutRoute *each : row->strips)
            each->retranslateStrip();
    };
    switchTo(1);
    QCOMPARE(soloRadio(strip(0))->text(), QStringLiteral("Solo"));
    QCOMPARE(gainField(strip(2))->text(), QStringLiteral("OFF"));
    QCOMPARE(typeButton(strip(0))->text(), QStringLiteral("FL-Full"));
    QCOMPARE(linkButton(strip(1))->text(), QStringLiteral("3"));
    const QList<QAction *> rows = linkButton(strip(1))->linkGroupMenu()->actions();
    // The first row of the link menu is a QLabel in a QWidgetAction.
    QCOMPARE(qobject_cast<QLabel *>(qobject_cast<QWidgetAction *>(rows.first())->defaultWidget())
                 ->text(),
             QStringLiteral("Link 1"));
    const QImage englishPolarity = polarityButton(strip(0))->grab().toImage();
    // The polarity button changes its image with the language, keeps 21×23 px, and is the same
    // image again after switching back.
    QVERIFY(englishPolarity != chinesePolarity);
    QCOMPARE(englishPolarity.size(), QSize(21, 23));
    QVERIFY(part<myPushButton>(strip(0), "QButton_CH")->selectState());
    QVERIFY(row->host.grab().save(outputPath(QStringLiteral("strips-english.png"))));

    // Off in English is typed in English.
    record(2).gain = 300;
    strip(2)->refreshStrip();
    typeInto(gainField(strip(2)), QStringLiteral("OFF"));
    QCOMPARE(int(record(2).gain), 0);

    switchTo(2);
    QCOMPARE(soloRadio(strip(0))->text(), QStringLiteral("独奏"));
    QCOMPARE(gainField(strip(2))->text(), QStringLiteral("关闭"));
    QCOMPARE(typeButton(strip(0))->text(), QStringLiteral("前左全频"));
    QCOMPARE(polarityButton(strip(0))->grab().toImage(), chinesePolarity);
}

// All sixteen strips in the main window after a read-out from the simulated processor, in both
// languages: what the user sees first.
void TestChOutRoute::stripsInTheConnectedWindow()
{
    // The row and the fake window are dropped, so the window's sixteen are the only strips.
    row.reset();
    fake.reset();
    // The manual clock and the simulated HID backend stay installed until the end of the case,
    // then are removed.
    ManualLinkClock clock;
    setLinkClock(&clock);
    SimulatedHidBackend backend;
    setHidBackend(&backend);
    SimulatedProcessor &processor = backend.addProcessor(QStringLiteral("sim-1:1.0"));
    // No device is open yet, and the frame queues are emptied under commLock.
    currentDevicePath.clear();
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }

    PresetImage scene = processor.scene();
    writeFixedName(scene.name, 14, QStringLiteral("Strips"));
    for (int i = 0; i < outputChannelCount; ++i) {
        // Gains fall 37 a channel, so channel 1 shows 563 as "-3.7dB"; channel 15 is then set to 0
        // and reads as off.
        scene.outputs[i].gain = quint16(600 - 37 * i);
        // Phases rise 11 a channel, so channel 3 shows 53 as "66°".
        scene.outputs[i].bassPhase = quint16(20 + 11 * i);
    }
    scene.outputs[2].on = 0;
    scene.outputs[4].polarityInverted = 1;
    scene.outputs[15].gain = 0;
    processor.setScene(scene);
    SystemBlock system = processor.system();
    // Channel 10 holds 19 ("前中置高频"), and channel 11 holds 40, which shows the empty choice.
    const quint8 types[outputChannelCount] = { 1,  2,  3,  7,  8,  9,  13, 14,
                                               16, 17, 19, 40, 22, 23, 27, 28 };
    std::copy(std::begin(types), std::end(types), system.channelTypes);
    processor.setSystem(system);

    {
        // Answers any message box with "QB_next"; at the end, `texts` must be empty.
        MsgBoxAnswerer answerer(clickButton("QB_next"));
        Korrin window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTimer fadeFinisher;
        // Finishes every fade of the loading overlay on each 1 ms tick.
        fadeFinisher.setInterval(1);
        // The overlay's fades run to their end at once, from inside its modal loop.
        connect(&fadeFinisher, &QTimer::timeout, [] {
            const auto fades = loadingOverlay()->findChildren<QPropertyAnimation *>();
            for (QPropertyAnimation *fade : fades)
                fade->setCurrentTime(fade->duration());
        });
        fadeFinisher.start();
        // The slot is called by name on the window; in this thread that runs it directly.
        QMetaObject::invokeMethod(&window, "SLOT_AutoConnectUSB");
        QVERIFY(deviceConnected);
        auto *sceneName = window.findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
        // The scene name appears only after the read-out, so it is polled for.
        QTRY_COMPARE(sceneName->text(), QStringLiteral("当前音效：Strips"));

        const QList<CH_OutRoute *> shown = window.findChildren<CH_OutRoute *>();
        QCOMPARE(shown.size(), outputChannelCount);
        CH_OutRoute *strips[outputChannelCount] = {};
        // Strips are placed by their own channel, not by the order findChildren returns.
        for (CH_OutRoute *each : shown)
            strips[each->outputChannel()] = each;
        QTRY_VERIFY(loadingOverlay() && loadingOverlay()->isHidden());
        QCOMPARE(gainField(strips[1])->text(), QStringLiteral("-3.7dB"));
        QCOMPARE(gainField(strips[15])->text(), QStringLiteral("关闭"));
        QVERIFY(muteButton(strips[2])->selectState());
        QVERIFY(polarityButton(strips[4])->selectState());
        QCOMPARE(phaseField(strips[3])->text(), QStringLiteral("66°"));
        QCOMPARE(typeButton(strips[10])->text(), QStringLiteral("前中置高频"));
        QCOMPARE(typeButton(strips[11])->text(), QStringLiteral("空"));
        QVERIFY(paintsFrame(strips[0]));
        QVERIFY(window.grab().save(outputPath(QStringLiteral("strips-window-chinese.png"))));

        // Only the global and the language instance change here: the window's own handling of the
        // change must relabel the strips.
        language = 1;
        languageInstance()->setLanguage(1);
        QCOMPARE(soloRadio(strips[7])->text(), QStringLiteral("Solo"));
        QCOMPARE(typeButton(strips[0])->text(), QStringLiteral("FL-Tweeter"));
        QCOMPARE(gainField(strips[15])->text(), QStringLiteral("OFF"));
        QVERIFY(window.grab().save(outputPath(QStringLiteral("strips-window-english.png"))));
        language = 2;
        languageInstance()->setLanguage(2);
        QCOMPARE(typeButton(strips[0])->text(), QStringLiteral("前左高频"));

        // The program's own way out: the worker is joined and the device closed.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        // The loop runs until the posted quit, which takes the program's own way out.
        qApp->exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(answerer.texts, QStringList{});
    }
    // Deferred deletions from the closed window are flushed before the backend and clock are
    // removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
}

QTEST_MAIN(TestChOutRoute)
#include "tst_ch_outroute.moc"
