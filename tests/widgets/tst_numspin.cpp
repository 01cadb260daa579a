/*
 * Tests NumSpin, a spin field that stores a raw device value and shows it in a unit chosen by a
 * numeric value kind, with a range, step, offset and special text. The tests cover conversion both
 * ways, stepping, focus styles and signals. They also cover what setCheckedValue does with a value
 * outside the range: it raises a modal question that either ignores the error or silences later
 * questions. When a device is connected, silencing also requests a factory reset. init resets the
 * shared globals suppressDataErrorBox, factoryResetRequest, deviceConnected and soundTemperature
 * before each test.
 */
#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "paintcounter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <limits>

namespace {

// One field's configuration, as the test windows give it: the value kind, raw range, step, offset
// and special text.
struct FieldSetup {
    int kind;
    int min;
    int max;
    double step;
    int offset;
    QString special;
};

} // namespace

Q_DECLARE_METATYPE(FieldSetup)

namespace {

// A step or offset of 0 stands for "not set by the window".
void setUp(NumSpin &spin, const FieldSetup &f)
{
    // With false the kind changes without redrawing the text, which setKindRedraws shows matters
    // once a value is on display.
    spin.setValueKind(f.kind, false);
    spin.setValueRange(f.min, f.max);
    if (f.step != 0)
        spin.setValueStep(f.step);
    spin.setValueOffset(f.offset);
    // An empty special text is still set, which clears any text left by an earlier setUp on the
    // same field.
    spin.setSpecialValueText(f.special);
}

// The fields as the windows set them up.
const FieldSetup eqQ{0, 0, 295, 1, 0, {}};
const FieldSetup eqFreq{1, 20, 20000, 1, 0, {}};
// Raw gains sit around an offset of 600 in tenths: raw 595 reads -0.5 and raw 480 reads -12.0, as
// shownText checks.
const FieldSetup eqGain{2, 480, 720, 10, 600, {}};
// Raw 0 shows the special text instead of a number, and raw 1 reads (1 - 600) / 10 = -59.9dB.
const FieldSetup channelGain{3, 0, 600, 10, 600, QStringLiteral("关闭")};
// 960 raw units span 20 ms, 48 per millisecond, so raw 480 reads 10.000.
const FieldSetup delayMs{4, 0, 960, 0, 0, {}};
const FieldSetup delayCm{5, 0, 960, 0, 0, {}};
const FieldSetup delayInch{6, 0, 960, 0, 0, {}};
const FieldSetup crossover{7, 20, 20000, 0, 0, {}};
// Whole decibels around an offset of 60: raw 1 reads -59dB and raw 66 reads 6dB.
const FieldSetup masterVolume{8, 0, 66, 1, 60, QStringLiteral("关闭")};
// Reversed: raw 30 reads 70 and raw 100 reads 0, and stepping up lowers the raw value.
const FieldSetup attenuation{9, 0, 100, 1, 100, {}};
const FieldSetup integerDb{10, 0, 20, 1, 10, {}};
const FieldSetup mixLevel{11, 0, 100, 0, 0, {}};
const FieldSetup plain{12, 0, 100, 0, 0, {}};
// Raw 20 to 200 read 0° to 360°, two degrees per raw unit, so raw 65 reads (65 - 20) × 2 = 90°.
const FieldSetup bassPhase{13, 20, 200, 0, 20, {}};
// One dB per raw unit below the offset of 120: raw 55 reads -65dBu and raw 80 reads -40dBu.
const FieldSetup noise{14, 0, 80, 1, 120, QStringLiteral("关闭")};
// One raw unit is half a shown unit: raw 30 shows 5 and raw 31 shows 5.5.
const FieldSetup level{15, 0, 100, 0.5, 10, {}};
const FieldSetup plainAlt{16, 0, 100, 0, 0, {}};
// A kind beyond the known ones shows null and reads any text as 0.
const FieldSetup unknownKind{17, 0, 100, 0, 0, {}};

// The spin box's own line edit, where typed text and selection live.
QLineEdit *editOf(NumSpin &spin)
{
    return spin.findChild<QLineEdit *>();
}

// Answers the data-error question once it is up: records what it shows, then lets `act` end it.
class BoxAnswer : public QObject {
public:
    // The poll starts at once and checks every 5 ms. The question is modal, and setCheckedValue
    // returns only after it is answered, so the answer must come from this timer firing while the
    // question is up.
    explicit BoxAnswer(std::function<void(QMessageBox *)> act)
        : act(std::move(act))
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The poll is stopped before acting, so each question is handled only once, even if
            // act runs an event loop of its own.
            poll.stop();
            seen = true;
            text = box->text();
            informative = box->informativeText();
            title = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            this->act(box);
        });
        poll.start(5);
    }

    // Clicks the button whose text equals label, and fails the test when no button matches.
    static void click(QMessageBox *box, const QString &label)
    {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == label) {
                b->click();
                return;
            }
        }
        QFAIL("the question has no such button");
    }

    std::function<void(QMessageBox *)> act;
    QTimer poll;
    // Set only when a modal question box was found. Tests that expect no question check that it
    // stays false.
    bool seen = false;
    QString text;
    QString informative;
    QString title;
    QStringList buttons;
};

// A shown, active window with the field and a neighbour that can take the focus from it.
struct Window {
    QWidget host;
    NumSpin *spin;
    QLineEdit *other;

    // setActiveWindow makes the host active, so setFocus moves the focus at once, which the
    // focus-out tests rely on.
    Window()
    {
        auto *layout = new QVBoxLayout(&host);
        spin = new NumSpin(&host);
        other = new QLineEdit(&host);
        layout->addWidget(spin);
        layout->addWidget(other);
        host.show();
        QApplication::setActiveWindow(&host);
    }
};

} // namespace

class TestNumSpin : public QObject {
    Q_OBJECT

private slots:
    void init();

    void shownText_data();
    void shownText();
    void readBack_data();
    void readBack();
    void validator_data();
    void validator();
    void steps_data();
    void steps();
    void setKindRedraws();
    void loadOfTheShownValuePaintsNothing();

    void focusRoundTripKeepsDelays();
    void focusStylesAndSignals();
    void committedEditEmitsEvenUnchanged();
    void typedTextIsReadBeforeStepping_data();
    void typedTextIsReadBeforeStepping();
    void typedCommaNeverReachesTheField();
    void wheelOnlyWhileFocused();

    void inRangeLoadAsksNothing();
    void ignoreWarnsAgain();
    void restoreSilencesAndResetsWhenConnected_data();
    void restoreSilencesAndResetsWhenConnected();
    void escapeAndCloseDoNotEndTheQuestion();
    void loadNeverEmits();
};

// Each test starts with questions enabled, no reset requested and no device connected, so one
// test's answer or connection cannot leak into the next.
void TestNumSpin::init()
{
    suppressDataErrorBox = 0;
    factoryResetRequest = 0;
    deviceConnected = false;
    soundTemperature = 75;
}

// Each row sets up a field, loads a raw value with setValue and expects the exact text. Past the
// end of the Q table the last entry is shown: with the range raised to 400, raw 350 still reads
// 0.404.
void TestNumSpin::shownText_data()
{
    QTest::addColumn<FieldSetup>("field");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Q first") << eqQ << 0 << "28.852";
    QTest::newRow("Q 14") << eqQ << 14 << "7.588";
    QTest::newRow("Q last") << eqQ << 295 << "0.404";
    QTest::newRow("Q beyond the table") << FieldSetup{0, 0, 400, 1, 0, {}} << 350 << "0.404";
    QTest::newRow("EQ freq") << eqFreq << 1000 << "1000";
    QTest::newRow("EQ gain 0") << eqGain << 600 << "0.0";
    QTest::newRow("EQ gain -0.5") << eqGain << 595 << "-0.5";
    QTest::newRow("EQ gain max") << eqGain << 720 << "12.0";
    QTest::newRow("EQ gain min") << eqGain << 480 << "-12.0";
    QTest::newRow("gain 0dB") << channelGain << 600 << "0.0dB";
    QTest::newRow("gain -0.5dB") << channelGain << 595 << "-0.5dB";
    // Raw 0 on a field with a special text shows that text instead of a number.
    QTest::newRow("gain off") << channelGain << 0 << "关闭";
    QTest::newRow("gain 1") << channelGain << 1 << "-59.9dB";
    QTest::newRow("ms 0") << delayMs << 0 << "0.000";
    // The text is rounded to three decimals: 1 / 48 ms is 0.0208, shown as 0.021.
    QTest::newRow("ms 1") << delayMs << 1 << "0.021";
    QTest::newRow("ms 959") << delayMs << 959 << "19.979";
    QTest::newRow("ms max") << delayMs << 960 << "20.000";
    QTest::newRow("cm 0") << delayCm << 0 << "0";
    QTest::newRow("cm 1") << delayCm << 1 << "1";
    QTest::newRow("cm 480") << delayCm << 480 << "346";
    QTest::newRow("cm 959") << delayCm << 959 << "691";
    QTest::newRow("cm max") << delayCm << 960 << "692";
    QTest::newRow("inch 1") << delayInch << 1 << "0";
    QTest::newRow("inch 959") << delayInch << 959 << "272";
    QTest::newRow("inch max") << delayInch << 960 << "273";
    QTest::newRow("crossover") << crossover << 1000 << "1000Hz";
    QTest::newRow("master 0dB") << masterVolume << 60 << "0dB";
    QTest::newRow("master max") << masterVolume << 66 << "6dB";
    QTest::newRow("master 1") << masterVolume << 1 << "-59dB";
    QTest::newRow("master off") << masterVolume << 0 << "关闭";
    QTest::newRow("attenuation 0") << attenuation << 0 << "100";
    QTest::newRow("attenuation 30") << attenuation << 30 << "70";
    QTest::newRow("attenuation 100") << attenuation << 100 << "0";
    QTest::newRow("integer dB") << integerDb << 4 << "-6dB";
    QTest::newRow("mix") << mixLevel << 55 << "55";
    QTest::newRow("plain") << plain << 7 << "7";
    QTest::newRow("plain 16") << plainAlt << 7 << "7";
    QTest::newRow("phase 0") << bassPhase << 20 << "0°";
    QTest::newRow("phase 90") << bassPhase << 65 << "90°";
    QTest::newRow("phase 360") << bassPhase << 200 << "360°";
    QTest::newRow("noise -65") << noise << 55 << "-65dBu";
    QTest::newRow("noise max") << noise << 80 << "-40dBu";
    QTest::newRow("noise off") << noise << 0 << "关闭";
    QTest::newRow("level") << level << 30 << "5";
    QTest::newRow("level fraction") << level << 31 << "5.5";
    QTest::newRow("unknown kind") << unknownKind << 5 << "null";
}

void TestNumSpin::shownText()
{
    QFETCH(FieldSetup, field);
    QFETCH(int, raw);
    QFETCH(QString, shown);

    NumSpin spin;
    setUp(spin, field);
    spin.setValue(raw);
    // setValue keeps the raw value as given, so any difference in the text comes from the display
    // alone.
    QCOMPARE(spin.value(), raw);
    QCOMPARE(spin.text(), shown);
}

// valueFromDisplayText turns typed or shown text, with or without its unit, back into a raw value.
// Some kinds limit to their range and some do not: 25 ms reads 960, but an EQ gain of 20 reads 600
// + 20 × 10 = 800. Overlong numbers saturate at the int limits. The special word reads as the
// range minimum even on fields without a special text, such as EQ gain (480) and attenuation (0).
void TestNumSpin::readBack_data()
{
    QTest::addColumn<FieldSetup>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("raw");

    const int intMax = std::numeric_limits<int>::max();
    const int intMin = std::numeric_limits<int>::min();

    // Text above the first entry of the Q table reads raw 0, and text below the last entry reads
    // raw 295.
    QTest::newRow("Q above the table") << eqQ << "30" << 0;
    QTest::newRow("Q 7.588") << eqQ << "7.588" << 14;
    QTest::newRow("Q below the table") << eqQ << "0.1" << 295;
    QTest::newRow("EQ freq truncates") << eqFreq << "1000.7" << 1000;
    QTest::newRow("EQ freq empty") << eqFreq << "" << 0;
    QTest::newRow("EQ gain -3") << eqGain << "-3" << 570;
    QTest::newRow("EQ gain off word") << eqGain << "关闭" << 480;
    QTest::newRow("EQ gain out of range") << eqGain << "20" << 800;
    QTest::newRow("gain -3.5") << channelGain << "-3.5" << 565;
    QTest::newRow("gain shown text") << channelGain << "-0.5dB" << 595;
    // Empty or unreadable text reads as 0 dB, which is the offset 600, not the special raw 0.
    QTest::newRow("gain empty") << channelGain << "" << 600;
    QTest::newRow("gain letters") << channelGain << "abc" << 600;
    QTest::newRow("gain off") << channelGain << "关闭" << 0;
    QTest::newRow("gain own special text")
        << FieldSetup{3, 0, 600, 10, 600, QStringLiteral("Off")} << "Off" << 0;
    QTest::newRow("gain many digits") << channelGain << "999999999999" << intMax;
    QTest::newRow("gain many negative digits") << channelGain << "-999999999999" << intMin;
    QTest::newRow("ms 0.021") << delayMs << "0.021" << 1;
    // 1.5 ms × 48 raw units per ms = 72.
    QTest::newRow("ms 1.5") << delayMs << "1.5" << 72;
    QTest::newRow("ms 20") << delayMs << "20" << 960;
    QTest::newRow("ms 25") << delayMs << "25" << 960;
    QTest::newRow("ms negative") << delayMs << "-1" << 0;
    QTest::newRow("ms many digits") << delayMs << "999999999.999999999" << 960;
    QTest::newRow("cm 1") << delayCm << "1" << 1;
    QTest::newRow("cm 100") << delayCm << "100" << 139;
    QTest::newRow("cm 691") << delayCm << "691" << 959;
    QTest::newRow("cm 692") << delayCm << "692" << 960;
    QTest::newRow("cm beyond") << delayCm << "5000" << 960;
    QTest::newRow("cm negative") << delayCm << "-5" << 0;
    QTest::newRow("inch 100") << delayInch << "100" << 352;
    QTest::newRow("inch 272") << delayInch << "272" << 958;
    QTest::newRow("inch 273") << delayInch << "273" << 960;
    QTest::newRow("crossover") << crossover << "1000Hz" << 1000;
    QTest::newRow("crossover many digits") << crossover << "99999999999" << intMax;
    QTest::newRow("master -60") << masterVolume << "-60" << 0;
    QTest::newRow("master 3") << masterVolume << "3" << 63;
    QTest::newRow("master off") << masterVolume << "关闭" << 0;
    QTest::newRow("attenuation") << attenuation << "70" << 30;
    QTest::newRow("attenuation off") << attenuation << "关闭" << 0;
    QTest::newRow("integer dB") << integerDb << "-6dB" << 4;
    // Text with no number reads as 0 dB, which is the offset 10.
    QTest::newRow("integer dB none") << integerDb << "x" << 10;
    QTest::newRow("mix") << mixLevel << "55" << 55;
    // Phase divides by two and truncates toward zero before adding 20. So 91 gives 45 + 20 = 65,
    // and -91 gives -45 + 20 = -25, a value below the range that nothing limits.
    QTest::newRow("phase 91") << bassPhase << "91" << 65;
    QTest::newRow("phase shown") << bassPhase << "360°" << 200;
    QTest::newRow("phase negative") << bassPhase << "-91" << -25;
    QTest::newRow("noise") << noise << "-65dBu" << 55;
    QTest::newRow("noise off") << noise << "关闭" << 0;
    QTest::newRow("level") << level << "5" << 30;
    QTest::newRow("unknown kind") << unknownKind << "123" << 0;
}

void TestNumSpin::readBack()
{
    QFETCH(FieldSetup, field);
    QFETCH(QString, text);
    QFETCH(int, raw);

    NumSpin spin;
    setUp(spin, field);
    QCOMPARE(spin.valueFromDisplayText(text), raw);
}

// The validator accepts digits with one point and a leading minus, as well as the empty or
// lone-minus text a user passes through while typing. Commas, letters and a second point are
// refused.
void TestNumSpin::validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("decimal") << "1.5" << true;
    QTest::newRow("negative decimal") << "-12.5" << true;
    QTest::newRow("lone minus") << "-" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("comma") << "1,5" << false;
    QTest::newRow("letter between digits") << "1x5" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("letters") << "abc" << false;
}

void TestNumSpin::validator()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    NumSpin spin;
    setUp(spin, delayMs);
    QString copy = text;
    int pos = copy.size();
    // validate is public in QAbstractSpinBox, and the cast reaches it through that base. The text
    // must come back unchanged, because the validator only refuses text and never fixes it up.
    const QValidator::State state = static_cast<QAbstractSpinBox &>(spin).validate(copy, pos);
    QCOMPARE(state == QValidator::Acceptable, accepted);
    QCOMPARE(copy, text);
}

// Crossover steps move along a fixed ladder of frequencies rather than by one raw unit: 52 goes up
// to 54, and 1000 goes up to 1030 or down to 972. The range still limits the step, so with a
// maximum of 1010 a step up from 1000 stops at 1010. Other kinds step one raw unit, with
// attenuation reversed. Q goes up to the next raw index, which is the next lower Q.
void TestNumSpin::steps_data()
{
    QTest::addColumn<FieldSetup>("field");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("result");

    QTest::newRow("crossover 50 up") << crossover << 50 << true << 51;
    QTest::newRow("crossover 51 up") << crossover << 51 << true << 52;
    QTest::newRow("crossover 52 up") << crossover << 52 << true << 54;
    QTest::newRow("crossover 1000 up") << crossover << 1000 << true << 1030;
    QTest::newRow("crossover 19585 up") << crossover << 19585 << true << 20000;
    QTest::newRow("crossover 20000 up") << crossover << 20000 << true << 20000;
    QTest::newRow("crossover 1000 down") << crossover << 1000 << false << 972;
    QTest::newRow("crossover 51 down") << crossover << 51 << false << 49;
    QTest::newRow("crossover 50 down") << crossover << 50 << false << 49;
    QTest::newRow("crossover 20 down") << crossover << 20 << false << 20;
    QTest::newRow("crossover below grid step") << FieldSetup{7, 20, 1010, 0, 0, {}} << 1000 << true
                                               << 1010;
    QTest::newRow("Q up is the next lower Q") << eqQ << 14 << true << 15;
    QTest::newRow("gain one raw unit") << channelGain << 600 << false << 599;
    QTest::newRow("gain at max") << channelGain << 600 << true << 600;
    QTest::newRow("reversed up lowers raw") << attenuation << 30 << true << 29;
    QTest::newRow("reversed down raises raw") << attenuation << 30 << false << 31;
    QTest::newRow("delay one raw step") << delayCm << 100 << true << 101;
    QTest::newRow("mix at min") << mixLevel << 0 << false << 0;
}

void TestNumSpin::steps()
{
    QFETCH(FieldSetup, field);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, result);

    NumSpin spin;
    setUp(spin, field);
    spin.setValue(start);
    // The spy is attached after setValue, which emits nothing, so the one signal counted belongs
    // to the step.
    QSignalSpy changed(&spin, &NumSpin::spinValue_Changed);
    if (up)
        spin.stepUpOnce();
    else
        spin.stepDownOnce();
    QCOMPARE(spin.value(), result);
    // A step emits spinValue_Changed once, with the new raw value and -1 as the second argument,
    // even at a limit where the value stays the same.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), result);
    QCOMPARE(changed.at(0).at(1).toInt(), -1);
}

// setValueKind with true redraws the text in the new unit, while with false the old text stays
// until the next redraw. The raw 960 never changes and reads 20.000 ms, 692 cm and 273 inches.
void TestNumSpin::setKindRedraws()
{
    NumSpin spin;
    setUp(spin, delayMs);
    spin.setValue(960);
    QCOMPARE(spin.text(), QStringLiteral("20.000"));
    spin.setValueKind(DelayCmKind, true);
    QCOMPARE(spin.text(), QStringLiteral("692"));
    spin.setValueKind(DelayInchKind, false);
    QCOMPARE(spin.text(), QStringLiteral("692"));
    spin.setValueKind(DelayInchKind, true);
    QCOMPARE(spin.text(), QStringLiteral("273"));
    QCOMPARE(spin.value(), 960);
}

// A refresh loads every field of a panel, most of them with the value they show: those are not
// painted again. Typed text and a unit changed without a redraw still give way to the value.
void TestNumSpin::loadOfTheShownValuePaintsNothing()
{
    // The field takes the focus with its window: its text cursor must not blink, or each blink
    // paints it in real time, whatever the test waits for.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    auto restoreFlash = qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
    NumSpin spin;
    setUp(spin, delayMs);
    spin.setCheckedValue(960);
    PaintCounter paints;
    spin.installEventFilter(&paints);
    auto *edit = spin.findChild<QLineEdit *>();
    edit->installEventFilter(&paints);
    // The known point: active (a change of activation repaints the field in the palette of its
    // new state), focused with its text selected (the focus selects it a moment later), and
    // whatever that left to paint painted now, so that no update is pending.
    spin.show();
    spin.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&spin));
    QTRY_VERIFY(edit->hasFocus() && edit->selectedText() == edit->text());
    spin.repaint();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    paints.count = 0;

    spin.setCheckedValue(960);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(paints.count, 0);
    spin.setCheckedValue(480);
    QCOMPARE(spin.text(), QStringLiteral("10.000"));
    QTRY_VERIFY(paints.count > 0);

    edit->setText(QStringLiteral("7"));
    spin.setCheckedValue(480);
    QCOMPARE(spin.text(), QStringLiteral("10.000"));
    // The unit changed without a redraw, so reloading raw 480 must still redraw it, now as 346.
    spin.setValueKind(DelayCmKind, false);
    spin.setCheckedValue(480);
    QCOMPARE(spin.text(), QStringLiteral("346"));
}

// Focus out reads the text back, so every raw value from 0 to 960 is loaded, focused and left for
// each delay kind, and must come back unchanged. Rounding to three decimals, or to whole
// centimetres and inches, may not move it to a neighbour. Each focus out emits once even when
// nothing changed, giving 3 kinds × 961 values.
void TestNumSpin::focusRoundTripKeepsDelays()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.host));
    QSignalSpy changed(w.spin, &NumSpin::spinValue_Changed);
    for (const FieldSetup &field : {delayMs, delayCm, delayInch}) {
        setUp(*w.spin, field);
        for (int raw = 0; raw <= 960; ++raw) {
            w.spin->setCheckedValue(raw);
            w.spin->setFocus();
            w.other->setFocus();
            if (w.spin->value() != raw)
                QFAIL(qPrintable(QStringLiteral("kind %1: raw %2 became %3")
                                     .arg(field.kind).arg(raw).arg(w.spin->value())));
        }
    }
    QCOMPARE(changed.count(), 3 * 961);
    QCOMPARE(changed.last().at(0).toInt(), 960);
}

// Focusing sets a highlight style and selects the text, and leaving clears the style. The signals
// arrive as spinClicked, then spinValue_Changed with the unchanged 595, then spinFocusOut.
void TestNumSpin::focusStylesAndSignals()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.host));
    setUp(*w.spin, channelGain);
    w.spin->setCheckedValue(595);

    QStringList order;
    connect(w.spin, &NumSpin::spinClicked, this, [&] { order << "clicked"; });
    connect(w.spin, &NumSpin::spinValue_Changed, this,
            [&](int v, int route) { order << QStringLiteral("changed %1 %2").arg(v).arg(route); });
    connect(w.spin, &NumSpin::spinFocusOut, this, [&] { order << "focus out"; });

    QVERIFY(w.spin->styleSheet().isEmpty());
    w.spin->setFocus();
    QCOMPARE(w.spin->styleSheet(), QStringLiteral("background:#505e75"));
    QLineEdit *edit = editOf(*w.spin);
    QTRY_COMPARE(edit->selectedText(), QStringLiteral("-0.5dB"));
    w.other->setFocus();
    // Unfocused, the theme's rule for the field's name gives its look again.
    QVERIFY(w.spin->styleSheet().isEmpty());
    QCOMPARE(order, QStringList({"clicked", "changed 595 -1", "focus out"}));

    // With a normal image set, the field's style is the border image before and after a focus
    // round trip.
    w.spin->setNormalImage(QStringLiteral(":/Theme/Default/MixInput/Mixer_Data_Normal"));
    const QString pictured = QStringLiteral("border-image:url(:/Theme/Default/MixInput/Mixer_Data_Normal)");
    QCOMPARE(w.spin->styleSheet(), pictured);
    w.spin->setFocus();
    w.other->setFocus();
    QCOMPARE(w.spin->styleSheet(), pictured);
    // Disabled while focused: the picture goes with the focus.
    w.spin->setFocus();
    w.spin->setEnabled(false);
    QCOMPARE(w.spin->styleSheet(), QStringLiteral("background:transparent"));
    w.spin->setEnabled(true);

    // keepStyle leaves a style sheet set from outside untouched through focus in and out.
    w.spin->keepStyle = true;
    w.spin->setStyleSheet(QStringLiteral("color:#123"));
    w.spin->setFocus();
    w.other->setFocus();
    QCOMPARE(w.spin->styleSheet(), QStringLiteral("color:#123"));
}

// A commit emits spinValue_Changed even when the value does not change. On raw 0 the shown text is
// the special text, which must read back as 0 rather than as a number.
void TestNumSpin::committedEditEmitsEvenUnchanged()
{
    NumSpin spin;
    setUp(spin, channelGain);
    spin.setValue(0);
    QSignalSpy changed(&spin, &NumSpin::spinValue_Changed);
    // The field shows the special text: committing it keeps the muted value.
    spin.commitEditedText();
    QCOMPARE(spin.value(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 0);

    // The same with a special text that the field's own context would not translate to.
    spin.setSpecialValueText(QStringLiteral("Off"));
    spin.setValue(0);
    spin.commitEditedText();
    QCOMPARE(spin.value(), 0);
}

// The typed text is read first and the action is applied to that reading. On EQ gain, -3 reads
// 570, so a step up gives 571; on master volume, -3 reads 57, so up gives 58. A typed 10 dB on
// channel gain reads 700 and is limited to the maximum of 600.
void TestNumSpin::typedTextIsReadBeforeStepping_data()
{
    QTest::addColumn<FieldSetup>("field");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("action"); // 0 commit, 1 step up, -1 step down
    QTest::addColumn<int>("result");

    QTest::newRow("EQ gain commit") << eqGain << 600 << "-3" << 0 << 570;
    QTest::newRow("EQ gain up") << eqGain << 600 << "-3" << 1 << 571;
    QTest::newRow("EQ gain down") << eqGain << 600 << "-3" << -1 << 569;
    QTest::newRow("master up") << masterVolume << 60 << "-3" << 1 << 58;
    QTest::newRow("ms up") << delayMs << 0 << "1.5" << 1 << 73;
    QTest::newRow("cm commit") << delayCm << 0 << "100" << 0 << 139;
    QTest::newRow("gain limited to range") << channelGain << 300 << "10" << 0 << 600;
}

void TestNumSpin::typedTextIsReadBeforeStepping()
{
    QFETCH(FieldSetup, field);
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(int, action);
    QFETCH(int, result);

    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.host));
    setUp(*w.spin, field);
    w.spin->setCheckedValue(start);
    w.spin->setFocus();
    QLineEdit *edit = editOf(*w.spin);
    // Focusing selects the whole text a moment later, and typing before that would insert instead
    // of replace.
    QTRY_VERIFY(edit->hasSelectedText());
    QTest::keyClicks(w.spin, typed);
    QCOMPARE(w.spin->text(), typed);

    QSignalSpy changed(w.spin, &NumSpin::spinValue_Changed);
    if (action == 0)
        w.spin->commitEditedText();
    else if (action > 0)
        w.spin->stepUpOnce();
    else
        w.spin->stepDownOnce();
    QCOMPARE(w.spin->value(), result);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), result);
}

void TestNumSpin::typedCommaNeverReachesTheField()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.host));
    setUp(*w.spin, delayMs);
    w.spin->setFocus();
    QTRY_VERIFY(editOf(*w.spin)->hasSelectedText());
    QTest::keyClicks(w.spin, QStringLiteral("1,5"));
    // The comma is refused as it is typed: what the user sees is what is read.
    QCOMPARE(w.spin->text(), QStringLiteral("15"));
    w.other->setFocus();
    // Focus out reads the 15 that was left, and 15 ms at 48 raw units per ms gives 720.
    QCOMPARE(w.spin->value(), 720);
}

// An unfocused field refuses the wheel event. It leaves the event unaccepted so it can go on to
// the parent, and leaves the value alone.
void TestNumSpin::wheelOnlyWhileFocused()
{
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.host));
    setUp(*w.spin, delayMs);
    w.spin->setValue(50);
    const QPointF at(5, 5);
    QWheelEvent unfocused(at, QPointF(w.spin->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.spin, &unfocused);
    QVERIFY(!unfocused.isAccepted());
    QCOMPARE(w.spin->value(), 50);

    // While focused the toolkit steps, from the typed text rather than its own reading of it.
    w.spin->setFocus();
    QTRY_VERIFY(editOf(*w.spin)->hasSelectedText());
    QTest::keyClicks(w.spin, QStringLiteral("1.5"));
    QWheelEvent focused(at, QPointF(w.spin->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.spin, &focused);
    // The typed 1.5 reads 72, and one wheel notch of 120 steps it to 73.
    QCOMPARE(w.spin->value(), 73);
}

// The bounds themselves are in range, so loading 720 and 480 on EQ gain raises no question.
void TestNumSpin::inRangeLoadAsksNothing()
{
    NumSpin spin;
    setUp(spin, eqGain);
    BoxAnswer answer([](QMessageBox *box) { BoxAnswer::click(box, QStringLiteral("忽略")); });
    spin.setCheckedValue(720);
    spin.setCheckedValue(480);
    QCoreApplication::processEvents();
    QVERIFY(!answer.seen);
    QCOMPARE(spin.value(), 480);
}

// Ignoring limits the value to the nearer bound, 750 to 720 and -4 to 480, and leaves questions
// enabled, so the next bad value asks again. The question has an empty title, and its informative
// text names the kind's word and the raw value.
void TestNumSpin::ignoreWarnsAgain()
{
    NumSpin spin;
    setUp(spin, eqGain);
    {
        BoxAnswer answer([](QMessageBox *box) { BoxAnswer::click(box, QStringLiteral("忽略")); });
        spin.setCheckedValue(750);
        QVERIFY(answer.seen);
        QCOMPARE(answer.text, QStringLiteral("检测到数据错误！"));
        QCOMPARE(answer.informative, QStringLiteral("EQ增益Pos数据错误：750"));
        QCOMPARE(answer.buttons, QStringList({"忽略", "恢复出厂"}));
        QVERIFY(answer.title.isEmpty());
    }
    QCOMPARE(spin.value(), 720);
    QCOMPARE(suppressDataErrorBox, quint8(0));
    {
        BoxAnswer answer([](QMessageBox *box) { BoxAnswer::click(box, QStringLiteral("忽略")); });
        spin.setCheckedValue(-4);
        QVERIFY(answer.seen);
        QCOMPARE(answer.informative, QStringLiteral("EQ增益Pos数据错误：-4"));
    }
    QCOMPARE(spin.value(), 480);
    QCOMPARE(factoryResetRequest, quint8(0));

    // Kinds without a word of their own say only where.
    setUp(spin, attenuation);
    BoxAnswer answer([](QMessageBox *box) { BoxAnswer::click(box, QStringLiteral("忽略")); });
    spin.setCheckedValue(101);
    QCOMPARE(answer.informative, QStringLiteral("Pos数据错误：101"));
}

void TestNumSpin::restoreSilencesAndResetsWhenConnected_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected") << true;
    QTest::newRow("not connected") << false;
}

// Restoring limits 1000 to 960 and silences all later questions by setting suppressDataErrorBox to
// 1. It requests a factory reset only when a device is connected, and commLock must be free once
// the answer is given.
void TestNumSpin::restoreSilencesAndResetsWhenConnected()
{
    QFETCH(bool, connected);
    deviceConnected = connected;
    // The connection's read-out has ended, and no other job is under way.
    connectionReadOutEnded = connected;
    {
        QMutexLocker lock(&commLock);
        sceneJobs().clear();
    }

    NumSpin spin;
    setUp(spin, delayMs);
    {
        BoxAnswer answer([](QMessageBox *box) { BoxAnswer::click(box, QStringLiteral("恢复出厂")); });
        spin.setCheckedValue(1000);
        QVERIFY(answer.seen);
        QCOMPARE(answer.informative, QStringLiteral("延时Pos数据错误：1000"));
    }
    QCOMPARE(spin.value(), 960);
    QCOMPARE(suppressDataErrorBox, quint8(1));
    QCOMPARE(factoryResetRequest, quint8(connected ? 1 : 0));
    // tryLock succeeds only if nothing still holds commLock after the restore.
    QVERIFY(commLock.tryLock());
    commLock.unlock();

    // Silenced: every field now limits quietly.
    BoxAnswer answer([](QMessageBox *box) { BoxAnswer::click(box, QStringLiteral("忽略")); });
    NumSpin other;
    setUp(other, channelGain);
    // A load of 700 on channel gain limits to 600, and -1 on the delay limits to 0, without a
    // question, because suppressDataErrorBox is global and shared by every field.
    other.setCheckedValue(700);
    spin.setCheckedValue(-1);
    QCoreApplication::processEvents();
    QVERIFY(!answer.seen);
    QCOMPARE(other.value(), 600);
    QCOMPARE(spin.value(), 0);
}

// Escape and closing the window do not dismiss the question, which is still visible afterwards, so
// only a button ends it. The phase question names 201, and ignoring it limits the value to 200.
void TestNumSpin::escapeAndCloseDoNotEndTheQuestion()
{
    NumSpin spin;
    setUp(spin, bassPhase);
    bool stillOpen = false;
    BoxAnswer answer([&](QMessageBox *box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // Lets the key and the close take effect before the visibility is read.
        QCoreApplication::processEvents();
        stillOpen = box->isVisible();
        BoxAnswer::click(box, QStringLiteral("忽略"));
    });
    spin.setCheckedValue(201);
    QVERIFY(answer.seen);
    QVERIFY(stillOpen);
    QCOMPARE(answer.informative, QStringLiteral("低音相位Pos数据错误：201"));
    QCOMPARE(spin.value(), 200);
}

// setCheckedValue and setValue never emit spinValue_Changed, even when a silenced load limits 900
// to 600. The other tests show the reports coming from steps, commits and focus out.
void TestNumSpin::loadNeverEmits()
{
    NumSpin spin;
    setUp(spin, channelGain);
    QSignalSpy changed(&spin, &NumSpin::spinValue_Changed);
    spin.setCheckedValue(300);
    spin.setValue(200);
    // Silenced, so the out-of-range load below limits quietly instead of asking.
    suppressDataErrorBox = 1;
    spin.setCheckedValue(900);
    QCOMPARE(spin.value(), 600);
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(TestNumSpin)
#include "tst_numspin.moc"
