// Which channels move with an edited one, and how far a shared change may take each of them.

#include "model/devicemodel.h"
#include "model/linkrule.h"

#include <QtTest>

#include <algorithm>
#include <vector>

// Tests the link rule over the global link-group table. LinkPartners and isLinkedTo must agree on
// which channels share a nonzero group with a given one. heldShift must clamp one value moved by a
// step into its limits. shiftLinkPartners must move each partner's value by that step, each
// clamped alone. Every test function starts from resetDeviceModel(), and setGroups then writes the
// groups of the leading channels; std::vector<int> is declared as a metatype so it can serve as a
// data column.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Zeroes the whole table first, so channels past the end of groups land in group 0 and nothing is
// left over from an earlier row; groups must be no longer than linkGroups.
void setGroups(const std::vector<int> &groups)
{
    std::fill(std::begin(linkGroups), std::end(linkGroups), 0);
    std::copy(groups.begin(), groups.end(), std::begin(linkGroups));
}

// Collects the channels the LinkPartners range yields, in the order it yields them, so the rows
// check order as well as membership.
std::vector<int> partnersOf(int channel)
{
    const LinkPartners partners(channel);
    return std::vector<int>(partners.begin(), partners.end());
}

} // namespace

class TestLinkRule : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so the device model the link rule reads starts over every
    // time.
    void init() { resetDeviceModel(); }

    void partners_data();
    void partners();
    void heldShiftStaysWithinLimits_data();
    void heldShiftStaysWithinLimits();
    void shiftMovesEveryPartnerOnce();
};

void TestLinkRule::partners_data()
{
    QTest::addColumn<std::vector<int>>("groups");
    QTest::addColumn<int>("channel");
    QTest::addColumn<std::vector<int>>("expected");

    const std::vector<int> none;
    QTest::newRow("nobody linked") << std::vector<int>{} << 3 << none;
    // Group 0 is no group, however many channels carry it.
    QTest::newRow("group 0 has no partners") << std::vector<int>{ 0, 0, 0, 0 } << 1 << none;
    QTest::newRow("alone in its group") << std::vector<int>{ 0, 2, 0, 0 } << 1 << none;
    // Channels 0, 2 and 15 share group 5; asking for channel 2 yields 0 then 15, so the edited
    // channel is left out and the order is ascending.
    QTest::newRow("ascending, itself excluded")
        << std::vector<int>{ 5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 } << 2
        << std::vector<int>{ 0, 15 };
    // Channel 3 is in group 2 with channels 1 and 5; channels 0, 2 and 4 are in group 1 and are
    // not its partners.
    QTest::newRow("other groups left out")
        << std::vector<int>{ 1, 2, 1, 2, 1, 2 } << 3 << std::vector<int>{ 1, 5 };
    QTest::newRow("all sixteen in one group")
        << std::vector<int>(16, 7) << 8
        << std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15 };
    // Out-of-range channels get no partners, even when every channel shares one group.
    QTest::newRow("channel below range") << std::vector<int>(16, 1) << -1 << none;
    QTest::newRow("channel above range") << std::vector<int>(16, 1) << 16 << none;
}

void TestLinkRule::partners()
{
    QFETCH(std::vector<int>, groups);
    QFETCH(int, channel);
    QFETCH(std::vector<int>, expected);
    setGroups(groups);
    QCOMPARE(partnersOf(channel), expected);
    // isLinkedTo is checked against the same expectation for every channel, the edited one
    // included, so isLinkedTo(channel, channel) must be false.
    for (int other = 0; other < outputChannelCount; ++other) {
        const bool partner = std::find(expected.begin(), expected.end(), other) != expected.end();
        QCOMPARE(isLinkedTo(channel, other), partner);
    }
}

void TestLinkRule::heldShiftStaysWithinLimits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("expected");

    // The limits of the shared changes: channel gain, bass phase, band gain.
    QTest::newRow("gain within") << 300 << 50 << 0 << 600 << 350;
    // 580 + 50 would be 630, which is held at the high limit of 600.
    QTest::newRow("gain held at the top") << 580 << 50 << 0 << 600 << 600;
    QTest::newRow("gain held at the bottom") << 20 << -50 << 0 << 600 << 0;
    // 550 + 50 lands exactly on 600, which is kept as it is.
    QTest::newRow("gain exactly at the top") << 550 << 50 << 0 << 600 << 600;
    QTest::newRow("phase held at 20") << 30 << -40 << 20 << 200 << 20;
    QTest::newRow("phase held at 200") << 190 << 40 << 20 << 200 << 200;
    // Band gain's range does not start at zero: 500 - 120 would be 380, which is held at 480.
    QTest::newRow("band gain held at 480") << 500 << -120 << 480 << 720 << 480;
    QTest::newRow("band gain held at 720") << 700 << 120 << 480 << 720 << 720;
    QTest::newRow("no change") << 123 << 0 << 0 << 600 << 123;
}

void TestLinkRule::heldShiftStaysWithinLimits()
{
    QFETCH(int, value);
    QFETCH(int, delta);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, expected);
    QCOMPARE(heldShift(value, delta, low, high), expected);
}

// The edited channel keeps its own value; each partner moves by the same step, each held alone,
// so a partner at a limit does not hold back the others.
void TestLinkRule::shiftMovesEveryPartnerOnce()
{
    // Channels 0, 2, 3 and 5 share group 3, while channels 1 and 4 are in no group; channel 0 is
    // the one being edited.
    setGroups({ 3, 0, 3, 3, 0, 3 });
    workingImage.outputs[0].gain = 400;
    workingImage.outputs[1].gain = 100;
    workingImage.outputs[2].gain = 590;
    workingImage.outputs[3].gain = 200;
    workingImage.outputs[5].gain = 0;

    // The getter and setter let one routine move any field; here they read and write the gain in
    // the working image, and the setter narrows to quint16.
    shiftLinkPartners(
        0, 30, 0, 600, [](int channel) { return workingImage.outputs[channel].gain; },
        [](int channel, int gain) { workingImage.outputs[channel].gain = quint16(gain); });

    QCOMPARE(int(workingImage.outputs[0].gain), 400);
    QCOMPARE(int(workingImage.outputs[1].gain), 100);
    // 590 + 30 = 620 is held at 600, while channels 3 and 5 still move by the full 30 (200 to 230,
    // 0 to 30).
    QCOMPARE(int(workingImage.outputs[2].gain), 600);
    QCOMPARE(int(workingImage.outputs[3].gain), 230);
    QCOMPARE(int(workingImage.outputs[5].gain), 30);
}

QTEST_GUILESS_MAIN(TestLinkRule)
#include "tst_linkrule.moc"
