/*
 * Drives the output EQ column widget OutEQControls against the global device model. Each test
 * writes band records into workingImage, builds one column or a whole Korrin window over it, and
 * acts as the user would through the fields, the slider, the bypass button or drags on the graph.
 * It then checks the widgets, the emitted signals and the raw bytes of the working, default and
 * bypass images. Channel 0 is the edited channel throughout. init links it with partnerChannel and
 * builds a FakeMainWindow before each test, and cleanup destroys that window; one test counts the
 * writes that reach a SimulatedProcessor, and two save screenshots under outputPath.
 */
#include "mainwindow/eq/outeqcontrols.h"

#include "fakemainwindow.h"
#include "simulatedconnection.h"

#include "link/deviceframe.h"
#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/eqfilter.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "model/tables.h"
#include "widgets/mypushbutton.h"
#include "widgets/numlabel.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Linked with channel 0 in init, so edits that follow links must reach it.
constexpr int partnerChannel = 3;
// Never put in a link group here, so it is the channel whose bytes must stay exactly as they were.
constexpr int otherChannel = 7;

// Uses TARSEL_TEST_OUTPUT when set, else the system temp directory, and creates the directory
// before the file path is handed back.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Returns a reference into the global working image, so a write here changes the very record the
// widget reads and edits.
EqBandRecord &bandAt(int channel, int band)
{
    return workingImage.outputs[channel].bands[band];
}

// Read-only view of the default image, used for what a column shows when locked or for a band of
// type 3.
const EqBandRecord &defaultBand(int channel, int band)
{
    return defaultImage.outputs[channel].bands[band];
}

// Narrows each value to the record's field width; type 0 is the plain band used by most tests.
void setBand(int channel, int band, int frequency, int qIndex, int gain, int type = 0)
{
    EqBandRecord &record = bandAt(channel, band);
    record.frequency = quint16(frequency);
    record.qIndex = quint16(qIndex);
    record.gain = quint16(gain);
    record.bandType = quint8(type);
}

// Raw byte copy of one channel record, so an equality check catches a change in any field,
// including fields that no assertion names.
QByteArray channelBytes(const PresetImage &image, int channel)
{
    return QByteArray(reinterpret_cast<const char *>(&image.outputs[channel]),
                      int(sizeof(OutputChannelRecord)));
}

QByteArray imageBytes(const PresetImage &image)
{
    // Same as channelBytes but over the whole image, for "nothing changed at all" checks.
    return QByteArray(reinterpret_cast<const char *>(&image), int(sizeof image));
}

// What the user does with a field: types a text and leaves it.
void type(NumSpin *field, const QString &text)
{
    // The text goes into the spin box's inner line edit, and commitEditedText then makes the field
    // parse and apply it.
    field->findChild<QLineEdit *>()->setText(text);
    field->commitEditedText();
}

QString gainText(int gain)
{
    // Gain records are tenths of a dB offset by 600: 645 gives "4.5" and 570 gives "-3.0".
    return QString::number((gain - 600) / 10.0, 'f', 1);
}

// One stand-alone column on one band and channel, with its child widgets found by object name and
// its signals logged as strings in the order they fire.
struct Column {
    explicit Column(int band, int channel = 0)
    {
        widget.setBand(band);
        widget.channel = channel;
        // refreshBand runs only after both band and channel are set, so the fields show that
        // pair's record from the start.
        widget.refreshBand();
        // findChild returns null if an object name changes, and every later use of that pointer
        // would then crash the test.
        frequency = widget.findChild<NumSpin *>(QStringLiteral("QSpin_Freq"));
        q = widget.findChild<NumSpin *>(QStringLiteral("QSpin_EQBW"));
        gain = widget.findChild<NumSpin *>(QStringLiteral("QSpin_EQDB"));
        slider = widget.findChild<PixmapSlider *>(QStringLiteral("QSlider_DB"));
        bypass = widget.findChild<myPushButton *>(QStringLiteral("QB_ByPass"));
        number = widget.findChild<NumLabel *>(QStringLiteral("QLabel_EQ_Number"));
        // Logging is done with lambdas that capture this, so a Column must not be copied or moved
        // while the widget lives.
        QObject::connect(&widget, &OutEQControls::eqChanged, [this](int b) {
            emitted << QStringLiteral("eqChanged %1").arg(b);
        });
        QObject::connect(&widget, &OutEQControls::submit_DB_Changed,
                         [this] { emitted << QStringLiteral("submit_DB_Changed"); });
    }

    OutEQControls widget;
    NumSpin *frequency;
    NumSpin *q;
    NumSpin *gain;
    PixmapSlider *slider;
    myPushButton *bypass;
    NumLabel *number;
    QStringList emitted;
};

void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The global position is derived from the target, so the event's local and global coordinates
    // agree.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QPoint centreOf(const QRectF &square)
{
    // Uses the inclusive right and bottom edges: a 9 by 9 rect at (10,10) has right 18, so its
    // centre is (14,14).
    const QRect r = square.toRect();
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// Writes of output-channel records; -1 matches any channel or record.
int outputWrites(const SimulatedProcessor &processor, int channel, int record)
{
    // Walks the processor's whole request log since the last clearLog and counts only writes of
    // the output-channel class.
    int count = 0;
    for (const auto &request : processor.requestLog()) {
        if (request.direction == DirectionWrite && request.dataClass == ClassOutputChannel
            && (channel < 0 || request.channel == channel) && (record < 0 || request.record == record))
            ++count;
    }
    return count;
}

} // namespace

class TestOutEQControls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsWhatTheGraphDraws_data();
    void showsWhatTheGraphDraws();
    void unchangedCommitKeepsAValueOutOfRange();
    void frequencyEdit_data();
    void frequencyEdit();
    void qEdit_data();
    void qEdit();
    void gainEditHeldInLinkedChannels_data();
    void gainEditHeldInLinkedChannels();
    void bypassRoundTripOnTheCurrentChannelOnly();
    void graphicModeEditsTheGainOnly();
    void lockedEditsChangeNothing_data();
    void lockedEditsChangeNothing();
    void oneRecordWrittenPerChannelAndEdit_data();
    void oneRecordWrittenPerChannelAndEdit();
    void grabColumns();

    void windowKeepsGraphAndColumnsInStep();
    void windowFollowsABandEdit_data();
    void windowFollowsABandEdit();

private:
    std::unique_ptr<FakeMainWindow> fake;
};

void TestOutEQControls::initTestCase()
{
    // The theme is applied once for all tests; init does not reapply it.
    applyTheme(currentThemeId);
}

void TestOutEQControls::init()
{
    // Each test starts from a freshly reset global model, so no test sees another test's band
    // edits.
    resetDeviceModel();
    language = 2;
    // A value out of range would ask the user in a modal box; these tests load none.
    suppressDataErrorBox = 1;
    dataLocked = 0;
    // Both channels share group 1, which is what makes partnerChannel follow edits on channel 0.
    linkGroups[0] = 1;
    linkGroups[partnerChannel] = 1;
    fake = std::make_unique<FakeMainWindow>();
}

void TestOutEQControls::cleanup()
{
    fake.reset();
}

void TestOutEQControls::showsWhatTheGraphDraws_data()
{
    // Each row sets one band's type and lock state, then says whether the column shows the default
    // record and whether it shows the default frequency.
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("bandType");
    QTest::addColumn<bool>("showsDefaults");
    QTest::addColumn<bool>("showsDefaultFrequency");

    QTest::newRow("working band") << 5 << false << 0 << false << false;
    QTest::newRow("locked: the default band") << 5 << true << 0 << true << true;
    QTest::newRow("band 30 of type 3") << 30 << false << 3 << false << true;
    // The graph draws every band of type 3 at its default frequency, not band 30 alone.
    QTest::newRow("band 12 of type 3") << 12 << false << 3 << false << true;
    QTest::newRow("band 12 of type 1") << 12 << false << 1 << false << false;
}

void TestOutEQControls::showsWhatTheGraphDraws()
{
    QFETCH(int, band);
    QFETCH(bool, locked);
    QFETCH(int, bandType);
    QFETCH(bool, showsDefaults);
    QFETCH(bool, showsDefaultFrequency);

    // The stored band is 1010 Hz, Q index 14 and 4.5 dB; the snapshot is taken before the column
    // exists, to prove that building and refreshing writes nothing.
    setBand(0, band, 1010, 14, 645, bandType);
    dataLocked = locked ? 1 : 0;
    const PresetImage before = workingImage;
    Column column(band);

    // When locked, the whole default record is expected; a type-3 band keeps its stored Q and gain
    // but shows the default frequency.
    const EqBandRecord &shown = showsDefaults ? defaultBand(0, band) : bandAt(0, band);
    const int frequency = showsDefaultFrequency ? defaultBand(0, band).frequency : 1010;
    QCOMPARE(column.frequency->text(), QString::number(frequency));
    QCOMPARE(column.q->text(), QString::number(qTable[shown.qIndex], 'f', 3));
    QCOMPARE(column.gain->text(), gainText(shown.gain));
    QCOMPARE(column.slider->sliderValue(), int(shown.gain));
    // The bypass button is lit only when the working band with its 645 gain is shown, and never on
    // the defaults.
    QCOMPARE(column.bypass->selectState(), !showsDefaults);
    if (!showsDefaults) {
        QCOMPARE(column.q->text(), QStringLiteral("7.588"));
        QCOMPARE(column.gain->text(), QStringLiteral("4.5"));
    }
    QVERIFY(column.emitted.isEmpty());
    QVERIFY(imageBytes(workingImage) == imageBytes(before));

    // The graph's curve model stands the marker at the same frequency.
    EQFilter filter;
    // In the locked row the expected marker frequency is the stored 1010, even though the column
    // shows the default.
    filter.configure(QRect(40, 10, 927, 176), 0);
    QCOMPARE(filter.bandFrequency[band], locked ? 1010 : frequency);
}

// A frequency or Q index beyond its field's range is shown at the limit: committing what is shown
// is no edit.
void TestOutEQControls::unchangedCommitKeepsAValueOutOfRange()
{
    // 25000 and 400 lie above the frequency and Q fields' limits, so the fields show 20000 and 295
    // while the record keeps the larger values.
    setBand(0, 7, 25000, 400, 600);
    const PresetImage before = workingImage;
    Column column(7);
    QCOMPARE(column.frequency->value(), 20000);
    QCOMPARE(column.q->value(), 295);
    // Committing the clamped text must not write 20000 or 295 back over the stored values.
    column.frequency->commitEditedText();
    column.q->commitEditedText();
    QVERIFY(column.emitted.isEmpty());
    QVERIFY(imageBytes(workingImage) == imageBytes(before));
}

void TestOutEQControls::frequencyEdit_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("bandType");
    QTest::addColumn<QString>("typed");      // "default": the band's default frequency
    QTest::addColumn<bool>("changes");

    QTest::newRow("unchanged commit") << 5 << 0 << "1010" << false;
    QTest::newRow("new frequency") << 5 << 0 << "1500" << true;
    QTest::newRow("band 30 of type 3") << 30 << 3 << "15000" << true;
    QTest::newRow("band 30 of type 3, its default frequency") << 30 << 3 << "default" << false;
    // Band 30 drops any type on a frequency edit, not type 3 alone.
    QTest::newRow("band 30 of type 1") << 30 << 1 << "15000" << true;
    QTest::newRow("band 12 of type 3, its default frequency") << 12 << 3 << "default" << false;
    // The column showed the default, so the stored frequency typed in is a change.
    QTest::newRow("band 12 of type 3, its stored frequency") << 12 << 3 << "1010" << true;
}

void TestOutEQControls::frequencyEdit()
{
    QFETCH(int, band);
    QFETCH(int, bandType);
    QFETCH(QString, typed);
    QFETCH(bool, changes);

    // The three channels hold different values, so a write leaking into the wrong channel shows up
    // as a mismatch.
    setBand(0, band, 1010, 20, 600, bandType);
    setBand(partnerChannel, band, 800, 30, 650, bandType);
    setBand(otherChannel, band, 900, 30, 650, bandType);
    const PresetImage before = workingImage;
    // "default" is turned into channel 0's default frequency for that band before anything is
    // typed.
    if (typed == QLatin1String("default"))
        typed = QString::number(defaultBand(0, band).frequency);
    const int frequency = typed.toInt();

    Column column(band);
    type(column.frequency, typed);

    // The field must keep exactly the typed text, whether or not it counts as an edit.
    QCOMPARE(column.frequency->text(), typed);
    if (!changes) {
        QVERIFY(column.emitted.isEmpty());
        QVERIFY(imageBytes(workingImage) == imageBytes(before));
        return;
    }
    QCOMPARE(column.emitted, QStringList{ QStringLiteral("eqChanged %1").arg(band) });
    // Both linked channels take the new frequency and drop to type 0, while their gain and Q index
    // stay at what each channel had before.
    for (int channel : { 0, partnerChannel }) {
        QCOMPARE(int(bandAt(channel, band).frequency), frequency);
        QCOMPARE(int(bandAt(channel, band).bandType), 0);
        QCOMPARE(bandAt(channel, band).gain, before.outputs[channel].bands[band].gain);
        QCOMPARE(bandAt(channel, band).qIndex, before.outputs[channel].bands[band].qIndex);
    }
    QVERIFY(channelBytes(workingImage, otherChannel) == channelBytes(before, otherChannel));
}

void TestOutEQControls::qEdit_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("bandType");
    QTest::addColumn<int>("qIndex");
    QTest::addColumn<bool>("emits");

    QTest::newRow("new Q") << 5 << 0 << 40 << true;
    QTest::newRow("unchanged Q") << 5 << 0 << 20 << false;
    QTest::newRow("band 30 of type 3") << 30 << 3 << 40 << true;
    // The band is fixed at the frequency it was drawn at, even when the Q stays.
    QTest::newRow("band 30 of type 3, unchanged Q") << 30 << 3 << 20 << false;
    QTest::newRow("band 12 of type 3") << 12 << 3 << 40 << true;
}

void TestOutEQControls::qEdit()
{
    QFETCH(int, band);
    QFETCH(int, bandType);
    QFETCH(int, qIndex);
    QFETCH(bool, emits);

    setBand(0, band, 1010, 20, 600, bandType);
    setBand(partnerChannel, band, 800, 20, 650, bandType);
    const PresetImage before = workingImage;
    Column column(band);
    // Sets the Q field to an index, then commits it the same way a typed value is committed.
    column.q->setCheckedValue(qIndex);
    column.q->commitEditedText();

    QCOMPARE(column.emitted.isEmpty(), !emits);
    if (emits)
        QCOMPARE(column.emitted, QStringList{ QStringLiteral("eqChanged %1").arg(band) });
    // These checks run for every row, including the silent ones: a type-3 band on the edited
    // channel becomes type 0 at the default frequency even when no signal fires.
    const int defaultFrequency = defaultBand(0, band).frequency;
    QCOMPARE(int(bandAt(0, band).qIndex), qIndex);
    QCOMPARE(int(bandAt(0, band).bandType), 0);
    QCOMPARE(int(bandAt(0, band).frequency), bandType == 3 ? defaultFrequency : 1010);

    const EqBandRecord &partner = bandAt(partnerChannel, band);
    if (!emits) {
        // Without a signal the partner is not touched at all, including its type and frequency.
        QVERIFY(channelBytes(workingImage, partnerChannel)
                == channelBytes(before, partnerChannel));
        return;
    }
    QCOMPARE(int(partner.qIndex), qIndex);
    QCOMPARE(int(partner.bandType), 0);
    // A partner of type 3 takes the edited channel's default frequency.
    QCOMPARE(int(partner.frequency), bandType == 3 ? defaultFrequency : 800);
}

void TestOutEQControls::gainEditHeldInLinkedChannels_data()
{
    // Each row gives the new gain for channel 0 and the partner's gain before and after the edit.
    QTest::addColumn<bool>("bySlider");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("partnerBefore");
    QTest::addColumn<int>("partnerAfter");

    // The partner moves by the same step as channel 0, but these rows hold it at 720 and 480:
    // 710+30 is held to 720, 490-30 to 480, 650+15 gives 665, and 480+120 gives 600.
    QTest::newRow("+3 dB, partner at +11 dB") << false << 630 << 710 << 720;
    QTest::newRow("-3 dB, partner at -11 dB") << false << 570 << 490 << 480;
    QTest::newRow("+1.5 dB, partner at +5 dB") << false << 615 << 650 << 665;
    QTest::newRow("slider +3 dB, partner at +11 dB") << true << 630 << 710 << 720;
    QTest::newRow("slider to +12 dB, partner at -12 dB") << true << 720 << 480 << 600;
    QTest::newRow("unchanged gain") << false << 600 << 710 << 710;
    QTest::newRow("slider on the same gain") << true << 600 << 710 << 710;
}

void TestOutEQControls::gainEditHeldInLinkedChannels()
{
    QFETCH(bool, bySlider);
    QFETCH(int, gain);
    QFETCH(int, partnerBefore);
    QFETCH(int, partnerAfter);

    setBand(0, 4, 1000, 20, 600);
    // otherChannel sits at 700 here so that any stray shift into it would be caught by the byte
    // check below.
    setBand(partnerChannel, 4, 1000, 20, partnerBefore);
    setBand(otherChannel, 4, 1000, 20, 700);
    const PresetImage before = workingImage;
    Column column(4);
    if (bySlider)
        column.slider->setSliderValue(gain, true);
    else
        type(column.gain, gainText(gain));

    QCOMPARE(int(bandAt(0, 4).gain), gain);
    QCOMPARE(int(bandAt(partnerChannel, 4).gain), partnerAfter);
    QVERIFY(channelBytes(workingImage, otherChannel) == channelBytes(before, otherChannel));
    QCOMPARE(column.gain->text(), gainText(gain));
    QCOMPARE(column.slider->sliderValue(), gain);
    // The column's bypass button is lit exactly when the band's gain is off 600, that is off 0 dB.
    QCOMPARE(column.bypass->selectState(), gain != 600);
    // A real gain edit emits eqChanged and then submit_DB_Changed, in that order; a commit at the
    // same gain emits nothing.
    if (gain == 600)
        QVERIFY(column.emitted.isEmpty());
    else
        QCOMPARE(column.emitted,
                 (QStringList{ QStringLiteral("eqChanged 4"), QStringLiteral("submit_DB_Changed") }));
}

void TestOutEQControls::bypassRoundTripOnTheCurrentChannelOnly()
{
    setBand(0, 4, 1000, 20, 645);
    setBand(partnerChannel, 4, 1000, 20, 700);
    // Read before any click, so the check at the end proves the clicks saved nothing for the
    // partner.
    const quint16 partnerKept = bandBypassImage.outputs[partnerChannel].bands[4].gain;
    Column column(4);
    column.widget.show();
    QVERIFY(column.bypass->selectState());

    // The first click flattens channel 0's band to 600 and keeps its 645 in bandBypassImage.
    QTest::mouseClick(column.bypass, Qt::LeftButton);
    QCOMPARE(int(bandAt(0, 4).gain), 600);
    QCOMPARE(int(bandBypassImage.outputs[0].bands[4].gain), 645);
    QCOMPARE(column.gain->text(), QStringLiteral("0.0"));
    QCOMPARE(column.slider->sliderValue(), 600);
    QVERIFY(!column.bypass->selectState());

    // The second click puts the kept 645 back, and the fields and the slider follow it.
    QTest::mouseClick(column.bypass, Qt::LeftButton);
    QCOMPARE(int(bandAt(0, 4).gain), 645);
    QCOMPARE(column.gain->text(), QStringLiteral("4.5"));
    QCOMPARE(column.slider->sliderValue(), 645);
    QVERIFY(column.bypass->selectState());
    // Each click emits one eqChanged and no submit_DB_Changed, unlike a gain edit.
    QCOMPARE(column.emitted, (QStringList{ QStringLiteral("eqChanged 4"),
                                           QStringLiteral("eqChanged 4") }));

    // The linked channel keeps its gain, and nothing is kept for it.
    QCOMPARE(int(bandAt(partnerChannel, 4).gain), 700);
    QCOMPARE(bandBypassImage.outputs[partnerChannel].bands[4].gain, partnerKept);

    // A band at 0 dB takes back what is kept: 600 after the defaults.
    Column flat(9);
    flat.widget.show();
    QTest::mouseClick(flat.bypass, Qt::LeftButton);
    QCOMPARE(int(bandAt(0, 9).gain), 600);
    QVERIFY(!flat.bypass->selectState());
}

void TestOutEQControls::graphicModeEditsTheGainOnly()
{
    setBand(0, 4, 1000, 20, 600);
    Column column(4);
    // Focus order is frequency, Q, then gain; passing true leaves only the gain field in the list.
    QCOMPARE(column.widget.focusFields(false),
             (QList<NumSpin *>{ column.frequency, column.q, column.gain }));
    QCOMPARE(column.widget.focusFields(true), QList<NumSpin *>{ column.gain });

    // geqMode is written straight into the model, so refreshFromModel is needed before the column
    // disables frequency and Q.
    workingImage.outputs[0].geqMode = 1;
    column.widget.refreshFromModel();
    QVERIFY(!column.frequency->isEnabled());
    QVERIFY(!column.q->isEnabled());
    QVERIFY(column.gain->isEnabled());
    // 2.0 dB is stored as 600+20 = 620, and the slider follows it.
    type(column.gain, QStringLiteral("2.0"));
    QCOMPARE(int(bandAt(0, 4).gain), 620);
    QCOMPARE(column.slider->sliderValue(), 620);

    workingImage.outputs[0].geqMode = 0;
    column.widget.refreshFromModel();
    QVERIFY(column.frequency->isEnabled());
    QVERIFY(column.q->isEnabled());
}

void TestOutEQControls::lockedEditsChangeNothing_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("frequency") << "frequency";
    QTest::newRow("Q") << "q";
    QTest::newRow("gain field") << "gain";
    QTest::newRow("slider") << "slider";
    QTest::newRow("bypass") << "bypass";
}

void TestOutEQControls::lockedEditsChangeNothing()
{
    QFETCH(QString, edit);

    setBand(0, 4, 1000, 20, 645);
    // Locks both through the channel's lock marker and the global dataLocked flag before the
    // column is built.
    workingImage.outputs[0].lockMarker = lockMarkerLocked;
    dataLocked = 1;
    const PresetImage working = workingImage;
    // The bypass image is copied too, so a locked bypass click that kept a gain would also fail
    // the test.
    const PresetImage kept = bandBypassImage;
    Column column(4);
    column.widget.show();

    if (edit == QLatin1String("frequency"))
        type(column.frequency, QStringLiteral("3000"));
    else if (edit == QLatin1String("q"))
        type(column.q, QStringLiteral("2.0"));
    else if (edit == QLatin1String("gain"))
        type(column.gain, QStringLiteral("-6.0"));
    else if (edit == QLatin1String("slider"))
        column.slider->setSliderValue(700, true);
    else
        QTest::mouseClick(column.bypass, Qt::LeftButton);

    // No kind of edit emits a signal or changes either image, and afterwards the column falls back
    // to showing the defaults with bypass off.
    QVERIFY(column.emitted.isEmpty());
    QVERIFY(imageBytes(workingImage) == imageBytes(working));
    QVERIFY(imageBytes(bandBypassImage) == imageBytes(kept));
    // The column shows the defaults again.
    const EqBandRecord &defaults = defaultBand(0, 4);
    QCOMPARE(column.frequency->text(), QString::number(defaults.frequency));
    QCOMPARE(column.gain->text(), gainText(defaults.gain));
    QCOMPARE(column.slider->sliderValue(), int(defaults.gain));
    QVERIFY(!column.bypass->selectState());
}

void TestOutEQControls::oneRecordWrittenPerChannelAndEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QList<int>>("channels");
    QTest::newRow("gain, linked") << "gain" << QList<int>{ 0, partnerChannel };
    QTest::newRow("frequency, linked") << "frequency" << QList<int>{ 0, partnerChannel };
    QTest::newRow("bypass, this channel only") << "bypass" << QList<int>{ 0 };
}

void TestOutEQControls::oneRecordWrittenPerChannelAndEdit()
{
    QFETCH(QString, edit);
    QFETCH(QList<int>, channels);

    SimulatedConnection connection;
    // The test fails early if the simulated link cannot connect and read the device out.
    QVERIFY(connection.connectAndReadOut());
    SimulatedProcessor &processor = *connection.processor;
    {
        // The model is shared with the link, so it is changed only while commLock is held.
        QMutexLocker locker(&commLock);
        linkGroups[0] = 1;
        linkGroups[partnerChannel] = 1;
        bandAt(0, 6).gain = 645;
        bandAt(partnerChannel, 6).gain = 645;
    }
    // Wait for the set-up to reach the processor before counting.
    QTRY_COMPARE(processor.scene().outputs[partnerChannel].bands[6].gain, quint16(645));
    QVERIFY(connection.runUntilIdle());
    processor.clearLog();

    Column column(6);
    column.widget.show();
    if (edit == QLatin1String("gain"))
        type(column.gain, QStringLiteral("-2.5"));
    else if (edit == QLatin1String("frequency"))
        type(column.frequency, QStringLiteral("2222"));
    else
        QTest::mouseClick(column.bypass, Qt::LeftButton);

    // First waits for the expected count, then drains the link and checks again, so a late extra
    // write also fails the test.
    QTRY_COMPARE(outputWrites(processor, -1, -1), channels.size());
    QVERIFY(connection.runUntilIdle());
    QCOMPARE(outputWrites(processor, -1, -1), channels.size());
    for (int channel : channels) {
        // Each listed channel gets exactly one write, and that write carries record 6, the edited
        // band.
        QCOMPARE(outputWrites(processor, channel, 6), 1);
        // Held again because workingImage is read while the link may still touch it.
        QMutexLocker locker(&commLock);
        // The processor's copy of each written channel must match the working image byte for byte.
        QVERIFY(channelBytes(processor.scene(), channel) == channelBytes(workingImage, channel));
    }
}

void TestOutEQControls::grabColumns()
{
    // Band 0 takes the highest gain seen here, band 2 the field limits and the lowest gain, and
    // band 3 keeps its reset values.
    setBand(0, 0, 31, 20, 720);
    setBand(0, 1, 1000, 14, 645);
    setBand(0, 2, 20000, 295, 480);
    QWidget strip;
    strip.setObjectName(QStringLiteral("strip"));
    strip.setStyleSheet(QStringLiteral("QWidget#strip{background:#343533}"));
    // Four 33-pixel columns side by side, each 186 high, on a fixed dark background.
    strip.resize(4 * 33, 186);
    OutEQControls *columns[4];
    for (int i = 0; i < 4; ++i) {
        columns[i] = new OutEQControls(&strip);
        columns[i]->setBand(i);
        columns[i]->channel = 0;
        columns[i]->setGeometry(i * 33, 0, 33, 186);
        columns[i]->refreshBand();
    }
    // Column 1 is highlighted and column 3 has frequency and Q made read-only, so the saved
    // picture shows both states.
    columns[1]->setHighlighted(true);
    columns[3]->setFreqQEditable(false);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const QImage picture = strip.grab().toImage();
    QVERIFY(picture.save(outputPath(QStringLiteral("outeqcontrols-columns.png"))));

    // The highlighted number is green, the others grey. The strokes of a thin font may miss the
    // exact colour by a step or two even where they cover a pixel whole.
    auto hasColour = [&picture](int column, QRgb colour) {
        const auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) <= 4 && qAbs(qGreen(a) - qGreen(b)) <= 4
                && qAbs(qBlue(a) - qBlue(b)) <= 4;
        };
        for (int y = 6; y < 26; ++y) {
            for (int x = column * 33 + 2; x < column * 33 + 33; ++x) {
                if (near(picture.pixel(x, y), colour))
                    return true;
            }
        }
        return false;
    };
    QVERIFY(hasColour(1, qRgb(0x26, 0xe6, 0x17)));
    QVERIFY(!hasColour(0, qRgb(0x26, 0xe6, 0x17)));
    QVERIFY(hasColour(0, qRgb(0xba, 0xbb, 0xba)));
}

// In the main window a drag on the graph moves the column's fields, and an edit in a column
// redraws the curve.
void TestOutEQControls::windowKeepsGraphAndColumnsInStep()
{
    // The fake window is dropped before a real Korrin is built.
    fake.reset();
    // Unlinked, so edits in this test stay on channel 0 only.
    linkGroups[0] = linkGroups[partnerChannel] = 0;
    // These bands and the channel's filter values give the saved picture a shaped curve.
    setBand(0, 3, 100, 40, 660);
    setBand(0, 10, 1000, 14, 560);
    setBand(0, 20, 8000, 60, 640);
    workingImage.outputs[0].hpfFrequency = 60;
    workingImage.outputs[0].hpfSlope = 3;
    workingImage.outputs[0].lpfFrequency = 12000;
    workingImage.outputs[0].lpfSlope = 1;
    Korrin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *graph = window.findChild<CDovStatic *>();
    const auto columns = window.findChildren<OutEQControls *>();
    // The window has 31 columns, and this test takes list index 10 as band 10.
    QCOMPARE(columns.size(), 31);
    auto gainOf = [](OutEQControls *c) {
        return c->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB"));
    };
    // 560 is shown as (560-600)/10 = "-4.0".
    QCOMPARE(gainOf(columns[10])->text(), QStringLiteral("-4.0"));

    // Drag band 11's marker 3 dB up (the plot has 176 rows for 24 dB).
    const QPoint from = centreOf(graph->curveModel().pointRects[10]);
    // 176 rows span 24 dB, so 3 dB is 176/24*3 = 22 rows; the drag moves 560 to 590, which is
    // "-1.0".
    const QPoint to = from - QPoint(0, 22);
    // A move without buttons comes first, so the press lands on a marker the graph already has
    // under the pointer.
    sendMouse(graph, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    sendMouse(graph, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(graph, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(graph, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    const EqBandRecord dragged = bandAt(0, 10);
    QCOMPARE(int(dragged.gain), 590);
    QCOMPARE(gainOf(columns[10])->text(), QStringLiteral("-1.0"));
    QCOMPARE(columns[10]->findChild<NumSpin *>(QStringLiteral("QSpin_Freq"))->text(),
             QString::number(dragged.frequency));
    QCOMPARE(columns[10]->findChild<PixmapSlider *>()->sliderValue(), 590);

    // An edit in a column: the graph's curve model follows at once.
    type(gainOf(columns[20]), QStringLiteral("6.0"));
    // Typing 6.0 over band 20's 640 stores 660, and the graph's current point moves to that band.
    QCOMPARE(graph->curveModel().bandGain[20], 660);
    QCOMPARE(graph->currentPoint(), 20);
    const QImage picture = window.grab().toImage();
    QVERIFY(picture.save(outputPath(QStringLiteral("outeqcontrols-window-tuned.png"))));
}

void TestOutEQControls::windowFollowsABandEdit_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("onTheGraph"); // dragged on the graph, else typed into its column
    QTest::newRow("band 1 in its column") << 0 << false;
    QTest::newRow("band 31 in its column") << 30 << false;
    QTest::newRow("band 11 on the graph") << 10 << true;
    QTest::newRow("band 31 on the graph") << 30 << true;
}

// Every band edit, the last band's too, re-evaluates the bypass, updates the side the edit did not
// come from and moves the highlight to the band's column.
void TestOutEQControls::windowFollowsABandEdit()
{
    QFETCH(int, band);
    QFETCH(bool, onTheGraph);
    fake.reset();
    linkGroups[0] = linkGroups[partnerChannel] = 0;
    // Band 5 starts as the current band and is highlighted below, so the test can see the
    // highlight move away.
    currentEqBand = 5;
    Korrin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *graph = window.findChild<CDovStatic *>();
    auto *bypassAll = window.findChild<myPushButton *>(QStringLiteral("QBtn_EQ_Bypass"));
    QVERIFY(!bypassAll->selectState());
    const auto columns = window.findChildren<OutEQControls *>();
    // Finds the column by the band it shows, so no assumption is made about the order of
    // findChildren.
    const auto columnOf = [&columns](int b) {
        return *std::find_if(columns.begin(), columns.end(),
                             [b](OutEQControls *c) { return c->shownBand() == b; });
    };
    const auto highlighted = [&columnOf](int b) {
        // A column counts as highlighted when its number label's style sheet holds the green
        // colour.
        return columnOf(b)->findChild<NumLabel *>()->styleSheet().contains(QLatin1String("#26e617"));
    };
    columnOf(5)->setHighlighted(true);
    NumSpin *gain = columnOf(band)->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB"));

    if (onTheGraph) {
        // 3 dB up: the plot has 176 rows for 24 dB.
        const QPoint from = centreOf(graph->curveModel().pointRects[band]);
        const QPoint to = from - QPoint(0, 22);
        sendMouse(graph, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        sendMouse(graph, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(graph, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        sendMouse(graph, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    } else {
        type(gain, QStringLiteral("3.0"));
    }
    // Both paths must land at 630, that is +3 dB, shown as "3.0".
    QCOMPARE(int(bandAt(0, band).gain), 630);
    QCOMPARE(graph->curveModel().bandGain[band], 630);
    QCOMPARE(graph->currentPoint(), band);
    QCOMPARE(gain->text(), QStringLiteral("3.0"));
    QCOMPARE(columnOf(band)->findChild<PixmapSlider *>()->sliderValue(), 630);
    // The window-wide bypass button, unlit at the start, is lit once the band carries gain.
    QVERIFY(bypassAll->selectState());
    QCOMPARE(currentEqBand, band);
    QVERIFY(highlighted(band));
    QVERIFY(!highlighted(5));
}

// QTEST_MAIN creates the QApplication that the widget tests need and runs every private slot in
// declaration order.
QTEST_MAIN(TestOutEQControls)
#include "tst_outeqcontrols.moc"
