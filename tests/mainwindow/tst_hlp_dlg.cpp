/*
 * Tests the crossover panel, which shows and edits a channel's high-pass and low-pass frequency,
 * slope and filter family, against the global preset image that the panel reads and writes. Before
 * each test, `init` resets the model, unlocks the data, links channel 0 with `partnerChannel` and
 * sets channel 0's crossover. Each test then builds a `Panel`, which records every `hlpChanged`
 * point the panel emits: 31 for high-pass, 32 for low-pass. The tests check how these values
 * spread to the linked channel, the clamping of frequencies, the data lock, the guard that drops
 * box changes for a while after a locked view or a language switch, the writes to a simulated
 * processor, and the link with the main window's graph.
 */
#include "mainwindow/eq/hlp_dlg.h"

#include "fakemainwindow.h"
#include "simulatedconnection.h"

#include "link/deviceframe.h"
#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/eqfilter.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/comboxbtn.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// `init` puts this channel in the same link group as channel 0, so the tests expect each edit on
// channel 0 to appear here as well.
constexpr int partnerChannel = 3;
const QRect shownArea(0, 0, 201, 140);

// Screenshots go to the directory named by `TARSEL_TEST_OUTPUT`, or to the temp directory if it is
// unset. `mkpath` creates the directory when it is missing.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Returns a reference into `workingImage`, so a write through it changes the model the panel
// reads.
OutputChannelRecord &channelAt(int channel)
{
    return workingImage.outputs[channel];
}

// Values are narrowed to the record's field widths. Slopes and families beyond the panel's lists,
// such as 9 or 255, are stored as given; the invalid-value tests rely on this.
void setCrossover(int channel, int hpf, int hpfType, int hpfSlope, int lpf, int lpfType,
                  int lpfSlope)
{
    OutputChannelRecord &c = channelAt(channel);
    c.hpfFrequency = quint16(hpf);
    c.hpfType = quint8(hpfType);
    c.hpfSlope = quint8(hpfSlope);
    c.lpfFrequency = quint16(lpf);
    c.lpfType = quint8(lpfType);
    c.lpfSlope = quint8(lpfSlope);
}

// Record 32 (the crossover) of every channel.
QByteArray crossoverRecords(const PresetImage &image)
{
    // Takes `recordSize` bytes starting at each channel's `hpfFrequency`, so comparing two results
    // checks every channel's crossover bytes at once.
    QByteArray all;
    for (const OutputChannelRecord &c : image.outputs)
        all.append(reinterpret_cast<const char *>(&c.hpfFrequency), recordSize);
    return all;
}

// Sets the text in the spin box's line edit, then commits it as a typed entry would be committed,
// without sending key events.
void type(NumSpin *field, const QString &text)
{
    field->findChild<QLineEdit *>()->setText(text);
    field->commitEditedText();
}

// Reads the text the box shows, which can differ from its current item, for example "空" or an
// empty text.
QString shownText(ComBoxBtn *box)
{
    return box->lineEdit()->text();
}

// The panel on a ground like the main window's, as much of it as the window shows.
struct Panel {
    // `refreshCrossover` loads the current channel into the panel before the controls are looked
    // up. The connection appends each emitted point to `changes`, so the tests can check both the
    // count and the order of emissions.
    Panel()
    {
        frame.setObjectName(QStringLiteral("frame"));
        frame.setStyleSheet(QStringLiteral("QWidget#frame{background:#2c2c2c}"));
        frame.resize(shownArea.size());
        widget.refreshCrossover();
        hiFreq = widget.findChild<NumSpin *>(QStringLiteral("QSP_Hi_Freq"));
        loFreq = widget.findChild<NumSpin *>(QStringLiteral("QSP_Lo_Freq"));
        hiType = widget.findChild<ComBoxBtn *>(QStringLiteral("QComBox_HiType"));
        loType = widget.findChild<ComBoxBtn *>(QStringLiteral("QComBox_LoType"));
        hiOct = widget.findChild<ComBoxBtn *>(QStringLiteral("QComBox_HiOct"));
        loOct = widget.findChild<ComBoxBtn *>(QStringLiteral("QComBox_LoOct"));
        QObject::connect(&widget, &HLP_Dlg::hlpChanged, [this](int point) { changes << point; });
    }

    QPushButton *button(const char *name)
    {
        return widget.findChild<QPushButton *>(QLatin1String(name));
    }

    void show()
    {
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
    }

    // `frame` is declared before `widget` so that it exists as the parent when `widget` is built.
    // It is destroyed after `widget`, which has by then removed itself from the frame's children.
    QWidget frame;
    HLP_Dlg widget{ &frame };
    NumSpin *hiFreq;
    NumSpin *loFreq;
    ComBoxBtn *hiType;
    ComBoxBtn *loType;
    ComBoxBtn *hiOct;
    ComBoxBtn *loOct;
    // Points emitted by `hlpChanged`, in order. An edit that changes nothing must leave this list
    // empty.
    QList<int> changes;
};

// The global position is mapped from the target. `sendEvent` delivers the event at once, so no
// event loop has to run.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Centre of the rounded rect, with inclusive edges. For example, a 10,20 rect of size 11×11 has a
// right edge of 20, which gives x = 15.
QPoint centreOf(const QRectF &square)
{
    const QRect r = square.toRect();
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// Writes of output-channel records; -1 matches any channel or record.
int outputWrites(const SimulatedProcessor &processor, int channel, int record)
{
    int count = 0;
    for (const auto &request : processor.requestLog()) {
        if (request.direction == DirectionWrite && request.dataClass == ClassOutputChannel
            && (channel < 0 || request.channel == channel) && (record < 0 || request.record == record))
            ++count;
    }
    return count;
}

} // namespace

class TestHLP_Dlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsTheChannel();
    void sixDbShowsNullAndKeepsTheFamily();
    void offSlopeKeepsTheFamilyBox();
    void frequencyLimits_data();
    void frequencyLimits();
    void familyBoxesAndButtons_data();
    void familyBoxesAndButtons();
    void invalidSlopeOrFamilyLeavesRecordUntouched_data();
    void invalidSlopeOrFamilyLeavesRecordUntouched();
    void lockedViewAndItsGuard();
    void choiceDroppedAfterALanguageSwitch();
    void lockedEditsChangeNothing_data();
    void lockedEditsChangeNothing();
    void languageSwitchLeavesEveryRecordUnchanged();
    void filterHandleValue();
    void oneRecordWrittenPerChannelAndEdit();

    void windowKeepsGraphAndCrossoverInStep();

private:
    // A fresh fake main window for each test. It is built in `init` after the model is reset, and
    // destroyed in `cleanup`.
    std::unique_ptr<FakeMainWindow> fake;
};

void TestHLP_Dlg::initTestCase()
{
    applyTheme(currentThemeId);
}

// Language 2 is the one whose strings the tests compare in Chinese. Channel 0 gets a high-pass at
// 80 Hz with family 0 and slope 3, and a low-pass at 5000 Hz with family 1 and slope 5.
void TestHLP_Dlg::init()
{
    resetDeviceModel();
    language = 2;
    languageInstance()->setLanguage(2);
    suppressDataErrorBox = 1;
    dataLocked = 0;
    linkGroups[0] = 1;
    linkGroups[partnerChannel] = 1;
    setCrossover(0, 80, 0, 3, 5000, 1, 5);
    fake = std::make_unique<FakeMainWindow>();
}

void TestHLP_Dlg::cleanup()
{
    fake.reset();
}

void TestHLP_Dlg::showsTheChannel()
{
    Panel panel;
    QCOMPARE(panel.hiFreq->text(), QStringLiteral("80Hz"));
    QCOMPARE(panel.loFreq->text(), QStringLiteral("5000Hz"));
    // Slope index 3 shows "24dB/Oct". The list has nine items, and index 8 is off.
    QCOMPARE(panel.hiOct->currentIndex(), 3);
    QCOMPARE(shownText(panel.hiOct), QStringLiteral("24dB/Oct"));
    QCOMPARE(panel.loOct->currentIndex(), 5);
    QCOMPARE(shownText(panel.hiType), QStringLiteral("宁克-锐"));
    QCOMPARE(shownText(panel.loType), QStringLiteral("巴特沃斯"));
    QVERIFY(panel.hiType->isEnabled() && panel.loType->isEnabled());
    QCOMPARE(panel.hiOct->count(), 9);
    QCOMPARE(panel.hiOct->itemText(8), QStringLiteral("关闭"));
    // Only the two frequency fields take part in the focus walk.
    QCOMPARE(panel.widget.focusFields(false), (QList<NumSpin *>{ panel.hiFreq, panel.loFreq }));
    QVERIFY(!panel.widget.isRefreshGuarded());
    QVERIFY(panel.changes.isEmpty());

    panel.show();
    // `save` returns false if the file cannot be written, which fails the test.
    QVERIFY(panel.frame.grab().save(outputPath(QStringLiteral("hlp_dlg-chinese.png"))));
}

// Slope index 0 shows the family box as "空" and disables it, but `hpfType` stays 2. Choosing slope
// 1 enables the box again at index 2.
void TestHLP_Dlg::sixDbShowsNullAndKeepsTheFamily()
{
    setCrossover(0, 80, 2, 3, 5000, 1, 5);
    Panel panel;
    panel.hiOct->setCurrentIndex(0);
    QCOMPARE(int(channelAt(0).hpfSlope), 0);
    QCOMPARE(int(channelAt(partnerChannel).hpfSlope), 0);
    QCOMPARE(int(channelAt(0).hpfType), 2);
    QVERIFY(!panel.hiType->isEnabled());
    QCOMPARE(shownText(panel.hiType), QStringLiteral("空"));
    QCOMPARE(panel.changes, QList<int>{ 31 });

    // Shown again from the model, the box still says "空".
    panel.widget.refreshCrossover();
    QCOMPARE(shownText(panel.hiType), QStringLiteral("空"));
    QCOMPARE(int(channelAt(0).hpfType), 2);

    panel.hiOct->setCurrentIndex(1);
    QVERIFY(panel.hiType->isEnabled());
    QCOMPARE(panel.hiType->currentIndex(), 2);
    QCOMPARE(shownText(panel.hiType), QStringLiteral("贝塞尔"));
    QCOMPARE(int(channelAt(0).hpfSlope), 1);
    QCOMPARE(int(channelAt(partnerChannel).hpfSlope), 1);
    QCOMPARE(panel.changes, (QList<int>{ 31, 31 }));

    // The low-pass box alone follows the low-pass slope.
    panel.loOct->setCurrentIndex(0);
    // Only the low-pass family box follows the low-pass slope; the high-pass box stays as it was.
    QVERIFY(!panel.loType->isEnabled());
    QVERIFY(panel.hiType->isEnabled());
    QCOMPARE(panel.changes, (QList<int>{ 31, 31, 32 }));
}

void TestHLP_Dlg::offSlopeKeepsTheFamilyBox()
{
    Panel panel;
    // Slope 8 (off) still leaves the family box enabled and showing its family.
    panel.loOct->setCurrentIndex(8);
    QCOMPARE(int(channelAt(0).lpfSlope), 8);
    QCOMPARE(int(channelAt(partnerChannel).lpfSlope), 8);
    QVERIFY(panel.loType->isEnabled());
    QCOMPARE(shownText(panel.loType), QStringLiteral("巴特沃斯"));
    QCOMPARE(panel.changes, QList<int>{ 32 });
    // Choosing the slope it has changes nothing.
    panel.loOct->setCurrentIndex(8);
    // Choosing the current index again emits nothing.
    QCOMPARE(panel.changes, QList<int>{ 32 });
}

// A typed frequency past the channel's opposite frequency is clamped to it: a high-pass of 25000
// against a low-pass of 8000 stores 8000. The partner takes the same value even when that crosses
// its own opposite frequency.
void TestHLP_Dlg::frequencyLimits_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("otherFrequency");       // the channel's opposite crossover frequency
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("partnerOther");

    QTest::newRow("25000 against a low-pass of 8000") << true << "25000" << 8000 << 8000 << 300;
    QTest::newRow("25000 against a low-pass of 20000") << true << "25000" << 20000 << 20000 << 300;
    // The linked channel takes the value, not held by its own low-pass of 300 Hz.
    QTest::newRow("500, partner's low-pass 300") << true << "500" << 8000 << 500 << 300;
    QTest::newRow("low-pass 10 against a high-pass of 100") << false << "10" << 100 << 100 << 900;
    QTest::newRow("low-pass 300 against a high-pass of 500") << false << "300" << 500 << 500 << 900;
    QTest::newRow("low-pass 300, partner's high-pass 900") << false << "300" << 100 << 300 << 900;
}

void TestHLP_Dlg::frequencyLimits()
{
    QFETCH(bool, highPass);
    QFETCH(QString, typed);
    QFETCH(int, otherFrequency);
    QFETCH(int, stored);
    QFETCH(int, partnerOther);

    // Channel 0 and the partner get different opposite frequencies, so the rows can tell which
    // channel's limit applies.
    if (highPass) {
        setCrossover(0, 80, 0, 3, otherFrequency, 1, 5);
        setCrossover(partnerChannel, 60, 0, 3, partnerOther, 1, 5);
    } else {
        setCrossover(0, otherFrequency, 0, 3, 5000, 1, 5);
        setCrossover(partnerChannel, partnerOther, 0, 3, 6000, 1, 5);
    }
    // Snapshot taken before the panel exists, to check that the opposite frequency of each channel
    // is left as it was.
    const PresetImage before = workingImage;
    Panel panel;
    NumSpin *field = highPass ? panel.hiFreq : panel.loFreq;
    type(field, typed);

    QCOMPARE(field->text(), QStringLiteral("%1Hz").arg(stored));
    for (int channel : { 0, partnerChannel }) {
        const OutputChannelRecord &c = channelAt(channel);
        QCOMPARE(int(highPass ? c.hpfFrequency : c.lpfFrequency), stored);
        const OutputChannelRecord &was = before.outputs[channel];
        QCOMPARE(highPass ? c.lpfFrequency : c.hpfFrequency,
                 highPass ? was.lpfFrequency : was.hpfFrequency);
    }
    QCOMPARE(panel.changes, QList<int>{ highPass ? 31 : 32 });

    // Committing the value it now has emits nothing.
    type(field, QString::number(stored));
    // Committing the stored value again adds no emission.
    QCOMPARE(panel.changes.size(), 1);
}

// From the row names, family 0 is Linkwitz-Riley, 1 Butterworth and 2 Bessel. Channel 0 starts
// with high-pass 0 and low-pass 1, so choosing the family a filter already has changes nothing.
void TestHLP_Dlg::familyBoxesAndButtons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("changes");

    QTest::newRow("high-pass box: Bessel") << "QComBox_HiType" << true << 2 << true;
    QTest::newRow("high-pass box: its own family") << "QComBox_HiType" << true << 0 << false;
    QTest::newRow("low-pass box: Linkwitz-Riley") << "QComBox_LoType" << false << 0 << true;
    QTest::newRow("button Hi Bessel") << "QBtn_Hi_Bessel" << true << 2 << true;
    QTest::newRow("button Hi Butterworth") << "QBtn_Hi_ButterW" << true << 1 << true;
    QTest::newRow("button Hi Linkwitz-Riley, unchanged") << "QBtn_Hi_LinkRil" << true << 0 << false;
    QTest::newRow("button Lo Bessel") << "QBtn_Lo_Bessel" << false << 2 << true;
    QTest::newRow("button Lo Linkwitz-Riley") << "QBtn_Lo_LinkRil" << false << 0 << true;
}

void TestHLP_Dlg::familyBoxesAndButtons()
{
    QFETCH(QString, control);
    QFETCH(bool, highPass);
    QFETCH(int, family);
    QFETCH(bool, changes);

    const PresetImage before = workingImage;
    Panel panel;
    panel.show();
    // A button's name finds no `ComBoxBtn`, so that row takes the button path.
    if (auto *box = panel.widget.findChild<ComBoxBtn *>(control)) {
        box->setCurrentIndex(family);
    } else {
        QPushButton *button = panel.widget.findChild<QPushButton *>(control);
        QTest::mouseClick(button, Qt::LeftButton);
        // One button of the filter is checked: the one pressed.
        const QString prefix = control.left(control.lastIndexOf(QLatin1Char('_')) + 1);
        for (QPushButton *other : panel.widget.findChildren<QPushButton *>()) {
            if (other->objectName().startsWith(prefix))
                QCOMPARE(other->isChecked(), other == button);
        }
    }

    // An unchanged family must neither emit nor alter any channel's crossover bytes.
    if (!changes) {
        QVERIFY(panel.changes.isEmpty());
        QVERIFY(crossoverRecords(workingImage) == crossoverRecords(before));
        return;
    }
    QCOMPARE(panel.changes, QList<int>{ highPass ? 31 : 32 });
    for (int channel : { 0, partnerChannel }) {
        const OutputChannelRecord &c = channelAt(channel);
        QCOMPARE(int(highPass ? c.hpfType : c.lpfType), family);
    }
    ComBoxBtn *box = highPass ? panel.hiType : panel.loType;
    QCOMPARE(box->currentIndex(), family);
    // The box shows the chosen family's own text.
    QCOMPARE(shownText(box), box->itemText(family));
}

// Valid slopes are 0..8 and valid families 0..2; each row puts at least one value past its list.
void TestHLP_Dlg::invalidSlopeOrFamilyLeavesRecordUntouched_data()
{
    QTest::addColumn<int>("hpfType");
    QTest::addColumn<int>("hpfSlope");
    QTest::addColumn<int>("lpfType");
    QTest::addColumn<int>("lpfSlope");

    QTest::newRow("high-pass slope 9") << 0 << 9 << 1 << 5;
    QTest::newRow("low-pass slope 200") << 0 << 3 << 1 << 200;
    QTest::newRow("high-pass family 3") << 3 << 3 << 1 << 5;
    QTest::newRow("low-pass family 255") << 0 << 3 << 255 << 5;
    QTest::newRow("everything beyond its list") << 7 << 12 << 9 << 255;
}

// Both a refresh and a retranslate run over the invalid values. The test then waits for the guard
// to lapse and flushes queued events before checking that nothing was written.
void TestHLP_Dlg::invalidSlopeOrFamilyLeavesRecordUntouched()
{
    QFETCH(int, hpfType);
    QFETCH(int, hpfSlope);
    QFETCH(int, lpfType);
    QFETCH(int, lpfSlope);

    setCrossover(0, 80, hpfType, hpfSlope, 5000, lpfType, lpfSlope);
    setCrossover(partnerChannel, 80, hpfType, hpfSlope, 5000, lpfType, lpfSlope);
    const PresetImage before = workingImage;
    Panel panel;
    panel.widget.refreshCrossover();
    panel.widget.retranslateCrossover();
    QTRY_VERIFY(!panel.widget.isRefreshGuarded());
    QCoreApplication::processEvents();

    QVERIFY(crossoverRecords(workingImage) == crossoverRecords(before));
    QVERIFY(panel.changes.isEmpty());
    // A value the box lacks shows nothing rather than another value.
    if (hpfSlope > 8)
        QCOMPARE(shownText(panel.hiOct), QString());
    // A family beyond 2 likewise shows an empty text.
    if (hpfType > 2)
        QCOMPARE(shownText(panel.hiType), QString());

    // The user's choice still counts, and leaves the other fields as they came.
    panel.loOct->setCurrentIndex(2);
    // Choosing a slope writes only `lpfSlope`; the other fields keep even their invalid values.
    QCOMPARE(int(channelAt(0).lpfSlope), 2);
    QCOMPARE(int(channelAt(0).lpfType), lpfType);
    QCOMPARE(int(channelAt(0).hpfSlope), hpfSlope);
    QCOMPARE(int(channelAt(0).hpfType), hpfType);
}

// The locked view shows the defaults; for 500 ms after it the boxes' changes are not written.
void TestHLP_Dlg::lockedViewAndItsGuard()
{
    // High-pass slope 0 disables the high-pass family box; the low-pass slope is 8.
    setCrossover(0, 80, 0, 0, 5000, 1, 8);
    Panel panel;
    QVERIFY(!panel.hiType->isEnabled());

    // A refresh while locked shows `defaultImage` values instead of the channel's and starts the
    // guard.
    dataLocked = 1;
    panel.widget.refreshCrossover();
    const OutputChannelRecord &defaults = defaultImage.outputs[0];
    QCOMPARE(panel.hiFreq->text(), QStringLiteral("%1Hz").arg(defaults.hpfFrequency));
    QCOMPARE(panel.loFreq->text(), QStringLiteral("%1Hz").arg(defaults.lpfFrequency));
    QCOMPARE(panel.hiOct->currentIndex(), int(defaults.hpfSlope));
    QCOMPARE(panel.loOct->currentIndex(), int(defaults.lpfSlope));
    QCOMPARE(panel.hiType->currentIndex(), int(defaults.hpfType));
    QCOMPARE(shownText(panel.hiType), panel.hiType->itemText(defaults.hpfType));
    QCOMPARE(panel.loType->currentIndex(), int(defaults.lpfType));
    QVERIFY(panel.widget.isRefreshGuarded());

    // Unlocked while the guard holds: box changes are still not written, and the box shows the
    // model's item again.
    dataLocked = 0;
    const PresetImage before = workingImage;
    // Under the guard the change is not written, and the box returns to 8, the model's `lpfSlope`.
    panel.loOct->setCurrentIndex(4);
    QVERIFY(crossoverRecords(workingImage) == crossoverRecords(before));
    QVERIFY(panel.changes.isEmpty());
    QCOMPARE(panel.loOct->currentIndex(), 8);

    // `QTRY_VERIFY` polls with the event loop running until the guard ends.
    QTRY_VERIFY(!panel.widget.isRefreshGuarded());
    panel.loOct->setCurrentIndex(3);
    QCOMPARE(int(channelAt(0).lpfSlope), 3);
    QCOMPARE(panel.changes, QList<int>{ 32 });
}

// Within 500 ms of a language switch a slope or family chosen is dropped, and the box does not go
// on showing it.
void TestHLP_Dlg::choiceDroppedAfterALanguageSwitch()
{
    // Model values that the reverted boxes are checked against: high-pass slope 3, low-pass family
    // 2.
    setCrossover(0, 80, 1, 3, 5000, 2, 4);
    Panel panel;
    panel.widget.retranslateCrossover();
    QVERIFY(panel.widget.isRefreshGuarded());
    const PresetImage before = workingImage;
    panel.hiOct->setCurrentIndex(6);
    panel.loType->setCurrentIndex(0);
    QVERIFY(crossoverRecords(workingImage) == crossoverRecords(before));
    QVERIFY(panel.changes.isEmpty());
    // The boxes return to the model's values rather than keeping the choice.
    QCOMPARE(panel.hiOct->currentIndex(), 3);
    QCOMPARE(panel.loType->currentIndex(), 2);
    QCOMPARE(shownText(panel.loType), panel.loType->itemText(2));
}

void TestHLP_Dlg::lockedEditsChangeNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("high-pass frequency") << "hiFreq";
    QTest::newRow("low-pass frequency") << "loFreq";
    QTest::newRow("high-pass slope") << "hiOct";
    QTest::newRow("low-pass family") << "loType";
    QTest::newRow("family button") << "button";
}

void TestHLP_Dlg::lockedEditsChangeNothing()
{
    QFETCH(QString, edit);

    // Locked before the panel is built, so its constructor already shows the defaults.
    dataLocked = 1;
    Panel panel;
    panel.show();
    // Past the locked view's guard: only the lock itself keeps the edits out.
    QTRY_VERIFY(!panel.widget.isRefreshGuarded());
    // Snapshot taken after the guard ends, so any write here would come from the edit itself.
    const PresetImage before = workingImage;

    if (edit == QLatin1String("hiFreq"))
        type(panel.hiFreq, QStringLiteral("150"));
    else if (edit == QLatin1String("loFreq"))
        type(panel.loFreq, QStringLiteral("3000"));
    else if (edit == QLatin1String("hiOct"))
        panel.hiOct->setCurrentIndex(6);
    else if (edit == QLatin1String("loType"))
        panel.loType->setCurrentIndex(0);
    else
        QTest::mouseClick(panel.button("QBtn_Hi_Bessel"), Qt::LeftButton);

    // After the edit, the fields still show the defaults.
    QVERIFY(crossoverRecords(workingImage) == crossoverRecords(before));
    QVERIFY(panel.changes.isEmpty());
    const OutputChannelRecord &defaults = defaultImage.outputs[0];
    QCOMPARE(panel.hiFreq->text(), QStringLiteral("%1Hz").arg(defaults.hpfFrequency));
    QCOMPARE(panel.loFreq->text(), QStringLiteral("%1Hz").arg(defaults.lpfFrequency));
    QCOMPARE(panel.hiOct->currentIndex(), int(defaults.hpfSlope));
    QCOMPARE(panel.loType->currentIndex(), int(defaults.lpfType));
}

void TestHLP_Dlg::languageSwitchLeavesEveryRecordUnchanged()
{
    // Every kind of crossover on some channel: 6 dB/oct, off, values beyond the lists.
    setCrossover(0, 80, 2, 0, 5000, 1, 8);
    // Channel 1 has a low-pass that is off; channel 2 has high-pass family 9 and low-pass slope
    // 11; channel 5 has low-pass family 3 and a high-pass above its low-pass.
    setCrossover(1, 200, 1, 7, 9000, 0, 0);
    setCrossover(2, 20, 9, 4, 20000, 2, 11);
    setCrossover(5, 1000, 0, 8, 800, 3, 2);
    const PresetImage before = workingImage;
    Panel panel;
    panel.show();

    // Language 1 gives the English texts checked below.
    languageInstance()->setLanguage(1);
    panel.widget.retranslate();
    QCOMPARE(shownText(panel.hiType), QStringLiteral("NULL"));
    QVERIFY(!panel.hiType->isEnabled());
    QCOMPARE(shownText(panel.loType), QStringLiteral("Butter-W"));
    QCOMPARE(panel.loType->itemText(0), QStringLiteral("Link-Ril"));
    QCOMPARE(panel.loType->itemText(2), QStringLiteral("Bessel"));
    QCOMPARE(shownText(panel.loOct), QStringLiteral("OFF"));
    QCOMPARE(panel.hiOct->itemText(3), QStringLiteral("24dB/Oct"));
    QCOMPARE(panel.widget.findChild<QLabel *>(QStringLiteral("Qlabel_HiFreq_Text"))->text(),
             QStringLiteral("Hi-P Freq"));
    QCOMPARE(panel.button("QBtn_Lo_ButterW")->text(), QStringLiteral("Butter-W"));
    QVERIFY(panel.frame.grab().save(outputPath(QStringLiteral("hlp_dlg-english.png"))));

    // Every channel shown under the guard and past it: nothing is written.
    for (int channel = 0; channel < outputChannelCount; ++channel) {
        // Each channel is shown in turn, while the guard from the language switch is still active.
        currentOutputChannel = channel;
        panel.widget.refreshCrossover();
    }
    currentOutputChannel = 0;
    panel.widget.refreshCrossover();
    QTRY_VERIFY(!panel.widget.isRefreshGuarded());
    QCoreApplication::processEvents();

    // Switching back must again show the null and off texts without writing anything.
    languageInstance()->setLanguage(2);
    panel.widget.retranslate();
    QCOMPARE(shownText(panel.hiType), QStringLiteral("空"));
    QCOMPARE(shownText(panel.loOct), QStringLiteral("关闭"));
    QTRY_VERIFY(!panel.widget.isRefreshGuarded());
    QCoreApplication::processEvents();

    QVERIFY(crossoverRecords(workingImage) == crossoverRecords(before));
    QVERIFY(panel.changes.isEmpty());
}

// `showFilterHandleValue` reloads only the named field from the model and focuses it: 31 the
// high-pass, 32 the low-pass. Any other point, such as 5, changes neither the fields nor the
// focus.
void TestHLP_Dlg::filterHandleValue()
{
    Panel panel;
    panel.show();
    // The window must be active for `hasFocus` to report true.
    panel.frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel.frame));

    channelAt(0).hpfFrequency = 120;
    channelAt(0).lpfFrequency = 7000;
    panel.widget.showFilterHandleValue(31);
    QCOMPARE(panel.hiFreq->text(), QStringLiteral("120Hz"));
    QVERIFY(panel.hiFreq->hasFocus());
    // The low-pass field still shows 5000, because point 31 reloads only the high-pass.
    QCOMPARE(panel.loFreq->text(), QStringLiteral("5000Hz"));

    panel.widget.showFilterHandleValue(32);
    QCOMPARE(panel.loFreq->text(), QStringLiteral("7000Hz"));
    QVERIFY(panel.loFreq->hasFocus());

    channelAt(0).hpfFrequency = 130;
    panel.widget.showFilterHandleValue(5);
    // 130 is not shown, because point 5 reloads nothing.
    QCOMPARE(panel.hiFreq->text(), QStringLiteral("120Hz"));
    QVERIFY(panel.loFreq->hasFocus());
    // Shown values emit nothing, and leaving the field commits what the model holds.
    QVERIFY(panel.changes.isEmpty());
}

// Each edit on the linked pair writes one record 32 to each channel: two writes per edit, four in
// all.
void TestHLP_Dlg::oneRecordWrittenPerChannelAndEdit()
{
    SimulatedConnection connection;
    QVERIFY(connection.connectAndReadOut());
    SimulatedProcessor &processor = *connection.processor;
    {
        // The link between channel 0 and the partner is set again after the readout, with
        // `commLock` held while writing the shared table.
        QMutexLocker locker(&commLock);
        linkGroups[0] = 1;
        linkGroups[partnerChannel] = 1;
    }
    // Clears the log so that only the panel's writes are counted.
    processor.clearLog();

    Panel panel;
    type(panel.hiFreq, QStringLiteral("155"));
    // Polls until the first edit's two writes arrive.
    QTRY_COMPARE(outputWrites(processor, -1, -1), 2);
    panel.hiOct->setCurrentIndex(6);
    QTRY_COMPARE(outputWrites(processor, -1, -1), 4);
    // After the connection goes idle, the count is still four, so no further writes were made.
    QVERIFY(connection.runUntilIdle());

    QCOMPARE(outputWrites(processor, -1, -1), 4);
    for (int channel : { 0, partnerChannel }) {
        QCOMPARE(outputWrites(processor, channel, 32), 2);
        QCOMPARE(int(processor.scene().outputs[channel].hpfFrequency), 155);
        QCOMPARE(int(processor.scene().outputs[channel].hpfSlope), 6);
    }
}

// In the main window a drag of the graph's high-pass handle shows in the crossover field, and an
// edit in the panel redraws the curve with the handle selected.
void TestHLP_Dlg::windowKeepsGraphAndCrossoverInStep()
{
    // The fake window is dropped so that the test uses a real main window. With the channels
    // unlinked, only channel 0 changes.
    fake.reset();
    linkGroups[0] = linkGroups[partnerChannel] = 0;
    setCrossover(0, 100, 0, 3, 8000, 1, 0);
    Korrin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *graph = window.findChild<CDovStatic *>();
    auto *panel = window.findChild<HLP_Dlg *>();
    auto *hiFreq = panel->findChild<NumSpin *>(QStringLiteral("QSP_Hi_Freq"));
    QCOMPARE(hiFreq->text(), QStringLiteral("100Hz"));

    // Point 31 is the high-pass handle. Dragging it 100 px to the right raises the frequency above
    // 100.
    const QPoint from = centreOf(graph->curveModel().pointRects[31]);
    const QPoint to = from + QPoint(100, 0);
    // A hover move comes before the press, then a drag and a release, all delivered at once.
    sendMouse(graph, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(graph, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(graph, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(graph, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const int dragged = channelAt(0).hpfFrequency;
    QVERIFY(dragged > 100);
    QCOMPARE(hiFreq->text(), QStringLiteral("%1Hz").arg(dragged));

    // Typing a low-pass frequency updates the curve model and selects point 32.
    type(panel->findChild<NumSpin *>(QStringLiteral("QSP_Lo_Freq")), QStringLiteral("3000"));
    QCOMPARE(graph->curveModel().lowPassFrequency, 3000);
    QCOMPARE(graph->currentPoint(), 32);
    QVERIFY(window.grab().save(outputPath(QStringLiteral("hlp_dlg-window.png"))));
}

QTEST_MAIN(TestHLP_Dlg)
#include "tst_hlp_dlg.moc"
