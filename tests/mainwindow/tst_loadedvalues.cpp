// Values that arrive with a load of the model, in the main window against the simulated processor:
// an edit of a value beyond its field's range starts from what the field shows, a load asks its
// one data-error question whichever window shows the value and never about a value at the end of
// its range, and an open delay dialog follows a read-out.

#include "delay/newdelaydlg.h"
#include "delay/singledelayform.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/mixcontrol.h"
#include "files/jsonpresetfile.h"
#include "link/framequeue.h"
#include "link/transportstate.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/hlp_dlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "widgets/custombutton.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
#include "filedialoganswer.h"
#include "gatedlinkclock.h"
#include "linkidle.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QtTest>

#include <iterator>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
constexpr int band = 4;
constexpr int input = 0;

LoadDisplayDlg *overlay()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

// Answers every data-error question (the toolkit's own box) with "忽略" and notes what it said.
class DataErrorAnswerer {
public:
    DataErrorAnswerer()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answered || qobject_cast<QFileDialog *>(box->parentWidget()))
                return;
            answered = box;
            informative << box->informativeText();
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == QStringLiteral("忽略"))
                    button->click();
            }
        });
        poll.start(5);
    }

    QStringList informative;

private:
    QTimer poll;
    QPointer<QMessageBox> answered;
};

// The field each case edits, and the record values it stands for.
enum class Field { StripGain, BandGain, BassPhase, HighPassUnderLowPass, Delay, MixLevel };

// Channel 0 is edited; channel 1 is its partner (link group, or delay group A).
void store(Field field, OutputChannelRecord &own, OutputChannelRecord &partner, int ownValue,
           int partnerValue, bool muted)
{
    switch (field) {
    case Field::StripGain:
        own.gain = quint16(ownValue);
        partner.gain = quint16(partnerValue);
        own.on = partner.on = muted ? 0 : 1;
        break;
    case Field::BandGain:
        own.bands[band].gain = quint16(ownValue);
        partner.bands[band].gain = quint16(partnerValue);
        break;
    case Field::BassPhase:
        own.bassPhase = quint16(ownValue);
        partner.bassPhase = quint16(partnerValue);
        break;
    case Field::HighPassUnderLowPass:
        // The low-pass is the value out of range; the high-pass is edited under it.
        own.lpfFrequency = quint16(ownValue);
        own.hpfFrequency = 20;
        partner.hpfFrequency = quint16(partnerValue);
        break;
    case Field::Delay:
        own.delay = quint16(ownValue);
        partner.delay = quint16(partnerValue);
        break;
    case Field::MixLevel:
        own.mixLevels[input] = quint8(ownValue);
        break;
    }
}

// The values a load brings that the editor checks against the ranges of their fields.
enum class Loaded {
    MasterVolume, Attenuation, NoiseGate, Gain, BassPhase, Delay, HighPass, LowPass,
    BandFrequency, BandQ, BandGain
};

// Puts `value` into every place of the kind: all six master volumes, every channel, every band.
void loadEverywhere(Loaded which, int value, PresetImage &scene, SystemBlock &system)
{
    switch (which) {
    case Loaded::MasterVolume:
        for (quint8 &volume : system.masterVolume)
            volume = quint8(value);
        return;
    case Loaded::Attenuation:
        system.mainSourceDec = quint8(value);
        return;
    case Loaded::NoiseGate:
        system.noiseGate = quint8(value);
        return;
    default:
        break;
    }
    for (OutputChannelRecord &channel : scene.outputs) {
        switch (which) {
        case Loaded::Gain:
            channel.gain = quint16(value);
            break;
        case Loaded::BassPhase:
            channel.bassPhase = quint16(value);
            break;
        case Loaded::Delay:
            channel.delay = quint16(value);
            break;
        case Loaded::HighPass:
            channel.hpfFrequency = quint16(value);
            break;
        case Loaded::LowPass:
            channel.lpfFrequency = quint16(value);
            break;
        default:
            for (EqBandRecord &eqBand : channel.bands) {
                if (which == Loaded::BandFrequency)
                    eqBand.frequency = quint16(value);
                else if (which == Loaded::BandQ)
                    eqBand.qIndex = quint16(value);
                else
                    eqBand.gain = quint16(value);
            }
            break;
        }
    }
}

// The ranges of the checked values, as their fields are set up, with the word of the question.
struct CheckedRange {
    Loaded which;
    const char *name;
    int low;
    int high;
    const char *word;
};

const CheckedRange checkedRanges[] = {
    { Loaded::MasterVolume, "master volume", 0, 66, "主音量" },
    { Loaded::Attenuation, "attenuation", 0, 100, "" },
    { Loaded::NoiseGate, "noise gate", 0, 80, "" },
    { Loaded::Gain, "channel gain", 0, 600, "通道音量" },
    { Loaded::BassPhase, "bass phase", 20, 200, "低音相位" },
    { Loaded::Delay, "delay", 0, 960, "延时" },
    { Loaded::HighPass, "high-pass", 20, 20000, "高低通频率" },
    { Loaded::LowPass, "low-pass", 20, 20000, "高低通频率" },
    { Loaded::BandFrequency, "band frequency", 20, 20000, "EQ频率" },
    { Loaded::BandQ, "band Q", 0, 295, "Q值" },
    // -12 dB to +12 dB.
    { Loaded::BandGain, "band gain", 480, 720, "EQ增益" },
};

int edited(Field field, const OutputChannelRecord &record)
{
    switch (field) {
    case Field::StripGain:
        return record.gain;
    case Field::BandGain:
        return record.bands[band].gain;
    case Field::BassPhase:
        return record.bassPhase;
    case Field::HighPassUnderLowPass:
        return record.hpfFrequency;
    case Field::Delay:
        return record.delay;
    case Field::MixLevel:
        return record.mixLevels[input];
    }
    return -1;
}

OutputChannelRecord workingChannel(int channel)
{
    QMutexLocker locker(&commLock);
    return workingImage.outputs[channel];
}

int writesSince(const SimulatedProcessor &processor, int from)
{
    const auto log = processor.requestLog();
    int writes = 0;
    for (int i = from; i < log.size(); ++i)
        writes += log[i].direction == DirectionWrite ? 1 : 0;
    return writes;
}

QString typedText(NumSpin *field)
{
    return field->findChild<QLineEdit *>()->text();
}

// Closes the dialog when the scope ends, whatever the checks inside it did.
struct RejectOnExit {
    QPointer<QDialog> dialog;
    ~RejectOnExit()
    {
        if (dialog)
            dialog->reject();
    }
};

} // namespace

Q_DECLARE_METATYPE(Field)

class TestLoadedValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editsStartFromTheShownValue_data();
    void editsStartFromTheShownValue();
    void oneQuestionPerLoad_data();
    void oneQuestionPerLoad();
    void rangeEnds_data();
    void rangeEnds();
    void openDelayDialogFollowsAReconnect();

private:
    template <typename Panel>
    Panel *panel(std::function<bool(Panel *)> which) const;
    QLabel *sceneLabel() const;
    void connectAndReadOut();
    void letWorkerIdle();
    // Gives the field the focus, types over it (or leaves its text) and commits with Return.
    void commit(NumSpin *field, const QString &typed);
    int openDelayDialog(std::function<void(NewDelayDlg *)> act);

    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    QTimer fadeFinisher;
};

void TestLoadedValues::initTestCase()
{
    applyTheme(currentThemeId);
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [] {
        if (LoadDisplayDlg *shown = overlay()) {
            for (QPropertyAnimation *fade : shown->findChildren<QPropertyAnimation *>())
                fade->setCurrentTime(fade->duration());
        }
    });
}

void TestLoadedValues::init()
{
    processor = &startSimulatedSession(clock, backend, processorPath);
    language = 2;
    suppressDataErrorBox = 0;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
    {
        // The defaults the window starts with ask nothing. A question there is answered all the
        // same, so that a range check gone wrong fails the test instead of holding it.
        DataErrorAnswerer startAnswerer;
        mainWindow = std::make_unique<Korrin>();
        QCOMPARE(startAnswerer.informative, QStringList());
    }
    // As the program installs it: Return commits the focused field.
    qApp->installEventFilter(mainWindow.get());
    mainWindow->show();
    mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
    fadeFinisher.start();
}

void TestLoadedValues::cleanup()
{
    fadeFinisher.stop();
    clock->release();
    qApp->removeEventFilter(mainWindow.get());
    runExitPath();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
    backend = nullptr;
    processor = nullptr;
    clock = nullptr;
}

template <typename Panel>
Panel *TestLoadedValues::panel(std::function<bool(Panel *)> which) const
{
    for (Panel *found : mainWindow->findChildren<Panel *>()) {
        if (which(found))
            return found;
    }
    return nullptr;
}

QLabel *TestLoadedValues::sceneLabel() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
}

void TestLoadedValues::connectAndReadOut()
{
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

void TestLoadedValues::letWorkerIdle()
{
    QVERIFY(runLinkUntilIdle(*clock, *processor));
}

void TestLoadedValues::commit(NumSpin *field, const QString &typed)
{
    QVERIFY(field);
    // A question closed before leaves no window active.
    field->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(field->window()));
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    // The field selects its whole text a moment after the focus came.
    auto *edit = field->findChild<QLineEdit *>();
    QTRY_COMPARE(edit->selectedText(), edit->text());
    if (!typed.isEmpty())
        QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!field->hasFocus());
}

int TestLoadedValues::openDelayDialog(std::function<void(NewDelayDlg *)> act)
{
    WhenShown<NewDelayDlg> runner([&act](NewDelayDlg *dialog) {
        RejectOnExit closer{ dialog };
        act(dialog);
    });
    QTest::mouseClick(mainWindow->findChild<myPushButton *>(QStringLiteral("QBtn_DelayDlg")),
                      Qt::LeftButton);
    return runner.times;
}

void TestLoadedValues::editsStartFromTheShownValue_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("partner");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("ownAfter");
    QTest::addColumn<int>("partnerAfter");

    // An empty text commits what the field shows: nothing may change, nothing may be sent.
    QTest::newRow("strip gain 700 muted, unchanged") << Field::StripGain << 700 << 500 << true
                                                     << "" << 700 << 500;
    QTest::newRow("strip gain 700, typed -1.0") << Field::StripGain << 700 << 500 << true
                                                << "-1.0" << 590 << 490;
    QTest::newRow("band gain 800, unchanged") << Field::BandGain << 800 << 600 << false << ""
                                              << 800 << 600;
    QTest::newRow("band gain 800, typed 11.0") << Field::BandGain << 800 << 600 << false
                                               << "11.0" << 710 << 590;
    QTest::newRow("bass phase 250, unchanged") << Field::BassPhase << 250 << 150 << false << ""
                                               << 250 << 150;
    QTest::newRow("bass phase 250, typed 350") << Field::BassPhase << 250 << 150 << false << "350"
                                               << 195 << 145;
    QTest::newRow("high-pass under a low-pass of 0, unchanged")
        << Field::HighPassUnderLowPass << 0 << 50 << false << "" << 20 << 50;
    QTest::newRow("high-pass under a low-pass of 0, typed 100")
        << Field::HighPassUnderLowPass << 0 << 50 << false << "100" << 20 << 20;
    QTest::newRow("delay 1200, unchanged") << Field::Delay << 1200 << 300 << false << "" << 1200
                                           << 300;
    QTest::newRow("delay 1200, typed 19 ms") << Field::Delay << 1200 << 300 << false << "19"
                                             << 912 << 252;
    QTest::newRow("mix level 150, unchanged") << Field::MixLevel << 150 << -1 << false << ""
                                              << 150 << -1;
    QTest::newRow("mix level 150, typed 90") << Field::MixLevel << 150 << -1 << false << "90"
                                             << 90 << -1;
}

void TestLoadedValues::editsStartFromTheShownValue()
{
    QFETCH(Field, field);
    QFETCH(int, own);
    QFETCH(int, partner);
    QFETCH(bool, muted);
    QFETCH(QString, typed);
    QFETCH(int, ownAfter);
    QFETCH(int, partnerAfter);

    PresetImage scene = processor->scene();
    store(field, scene.outputs[0], scene.outputs[1], own, partner < 0 ? 0 : partner, muted);
    processor->setScene(scene);
    SystemBlock system = processor->system();
    system.inputSource = SourceHighLevel;
    processor->setSystem(system);

    DataErrorAnswerer answerer;
    connectAndReadOut();
    // Mixer levels above 100 are shown as 100 without a question.
    QCOMPARE(answerer.informative.size(), field == Field::MixLevel ? 0 : 1);
    if (partner >= 0) {
        // Partners after the read-out, which starts without any.
        if (field == Field::Delay)
            delayGroups[0] = delayGroups[1] = 1;
        else
            linkGroups[0] = linkGroups[1] = 1;
    }
    const int logBefore = int(processor->requestLog().size());

    switch (field) {
    case Field::StripGain:
    case Field::BassPhase: {
        auto *strip = panel<CH_OutRoute>([](CH_OutRoute *s) { return s->outputChannel() == 0; });
        commit(strip->focusFields(false).at(field == Field::StripGain ? 0 : 1), typed);
        break;
    }
    case Field::BandGain: {
        auto *column = panel<OutEQControls>([](OutEQControls *c) { return c->shownBand() == band; });
        commit(column->focusFields(false).at(2), typed);
        break;
    }
    case Field::HighPassUnderLowPass:
        commit(mainWindow->findChild<HLP_Dlg *>()->focusFields(false).at(0), typed);
        break;
    case Field::Delay:
        QCOMPARE(openDelayDialog([&](NewDelayDlg *dialog) {
                     commit(dialog->row(0)->delayFields().at(0), typed);
                 }),
                 1);
        break;
    case Field::MixLevel: {
        QTest::mouseClick(mainWindow->findChild<myPushButton *>(QStringLiteral("QBtn_Mixer")),
                          Qt::LeftButton);
        auto *row = panel<MixControl>([](MixControl *r) { return r->input() == input; });
        commit(row->valueField(), typed);
        break;
    }
    }
    letWorkerIdle();

    QCOMPARE(edited(field, workingChannel(0)), ownAfter);
    if (partner >= 0)
        QCOMPARE(edited(field, workingChannel(1)), partnerAfter);
    if (field == Field::StripGain) {
        // Only a change un-mutes, the partner's too.
        const quint8 on = typed.isEmpty() && muted ? 0 : 1;
        QCOMPARE(workingChannel(0).on, on);
        QCOMPARE(workingChannel(1).on, on);
    }
    // What the processor holds now: nothing sent for an unchanged commit, the changes otherwise.
    if (typed.isEmpty())
        QCOMPARE(writesSince(*processor, logBefore), 0);
    QCOMPARE(edited(field, processor->scene().outputs[0]), ownAfter);
    if (partner >= 0)
        QCOMPARE(edited(field, processor->scene().outputs[1]), partnerAfter);
    QCOMPARE(answerer.informative.size(), field == Field::MixLevel ? 0 : 1);
}

void TestLoadedValues::oneQuestionPerLoad_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("gain");
    QTest::addColumn<QStringList>("asked");
    const QString gainWord = QStringLiteral("通道音量Pos数据错误：700");
    const QString delayWord = QStringLiteral("延时Pos数据错误：1200");
    QTest::newRow("read-out, a gain and a delay") << false << true << 700 << QStringList{ gainWord };
    QTest::newRow("read-out, a delay only") << false << true << 600 << QStringList{ delayWord };
    QTest::newRow("scene file online, a gain and a delay") << true << true << 700
                                                           << QStringList{ gainWord };
    QTest::newRow("scene file offline, a gain and a delay") << true << false << 700
                                                            << QStringList{ gainWord };
    QTest::newRow("scene file online, a delay only") << true << true << 600
                                                     << QStringList{ delayWord };
}

// A gain out of range shows in a strip, a delay only in the delay dialog: either way the load asks
// once, the stacked second question of the file's transfer included, and the dialog opened later
// asks nothing more.
void TestLoadedValues::oneQuestionPerLoad()
{
    QFETCH(bool, fromFile);
    QFETCH(bool, connected);
    QFETCH(int, gain);
    QFETCH(QStringList, asked);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Loud.jssh"));
    PresetImage scene = processor->scene();
    scene.outputs[3].gain = quint16(gain);
    scene.outputs[5].delay = 1200;
    if (fromFile) {
        PresetImage kept;
        {
            QMutexLocker locker(&commLock);
            kept = workingImage;
            workingImage = scene;
        }
        JsonPresetFile writer;
        QVERIFY(writer.SaveFile(file, true));
        QMutexLocker locker(&commLock);
        workingImage = kept;
    } else {
        processor->setScene(scene);
    }

    DataErrorAnswerer answerer;
    if (connected)
        connectAndReadOut();
    QCOMPARE(answerer.informative, fromFile ? QStringList() : asked);
    if (fromFile) {
        BoxRecorder recorder;
        FileDialogAnswerer files({ file });
        auto *fileMenu = mainWindow->findChild<PresetFileBtn *>(QStringLiteral("QB_File_Menu"));
        fileMenu->findChild<QMenu *>()->actions().at(0)->trigger();
        QCOMPARE(files.seen.size(), 1);
        if (connected)
            QTRY_COMPARE(processor->scene().outputs[5].delay, quint16(1200));
        QTRY_COMPARE(answerer.informative, asked);
        if (connected)
            letWorkerIdle();
        QCOMPARE(recorder.boxes.size(), 0);
    }
    QCOMPARE(answerer.informative, asked);
    QCOMPARE(openDelayDialog([](NewDelayDlg *dialog) {
                 QCOMPARE(typedText(dialog->row(5)->delayFields().at(0)), QStringLiteral("20.000"));
             }),
             1);
    QCOMPARE(answerer.informative, asked);
}

void TestLoadedValues::rangeEnds_data()
{
    // The value of each kind that the row loads; -1 leaves the kind as the processor has it.
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<QStringList>("asked");
    constexpr int kinds = int(std::size(checkedRanges));
    QVector<int> lows;
    QVector<int> highs;
    for (const CheckedRange &range : checkedRanges) {
        lows.append(range.low);
        highs.append(range.high);
    }
    QTest::newRow("every value at the low end of its range") << lows << QStringList();
    QTest::newRow("every value at the high end of its range") << highs << QStringList();
    for (int i = 0; i < kinds; ++i) {
        const CheckedRange &range = checkedRanges[i];
        for (const int beyond : { range.low - 1, range.high + 1 }) {
            if (beyond < 0)
                continue;
            QVector<int> values(kinds, -1);
            values[i] = beyond;
            QTest::addRow("%s at %d", range.name, beyond)
                << values
                << QStringList{ QString::fromUtf8(range.word) + QStringLiteral("Pos数据错误：")
                                + QString::number(beyond) };
        }
    }
}

// The ends of every range a read-out is checked against are values like any other; one step
// beyond either end asks the load's question. Each value stands in every channel, band and
// source, so that the fields the window shows and its look through the whole model both meet it.
void TestLoadedValues::rangeEnds()
{
    QFETCH(QVector<int>, values);
    QFETCH(QStringList, asked);
    PresetImage scene = processor->scene();
    SystemBlock system = processor->system();
    for (int i = 0; i < values.size(); ++i) {
        if (values[i] >= 0)
            loadEverywhere(checkedRanges[i].which, values[i], scene, system);
    }
    processor->setScene(scene);
    processor->setSystem(system);

    DataErrorAnswerer answerer;
    connectAndReadOut();
    letWorkerIdle();
    QCOMPARE(answerer.informative, asked);
}

// With the delay dialog open the processor is unplugged, changed and plugged back: the dialog shows
// what the read-out brought, without the groups it cleared, and the next step starts from there.
void TestLoadedValues::openDelayDialogFollowsAReconnect()
{
    connectAndReadOut();
    BoxRecorder recorder;
    QString msBefore;
    QStringList msAfter;
    bool groupLitAfter = true;
    QCOMPARE(openDelayDialog([&](NewDelayDlg *dialog) {
                 SingleDelayForm *first = dialog->row(0);
                 QTest::mouseClick(first->findChild<myPushButton *>(QStringLiteral("QBtn_GroudA")),
                                   Qt::LeftButton);
                 QTest::mouseClick(dialog->row(1)->findChild<myPushButton *>(
                                       QStringLiteral("QBtn_GroudA")),
                                   Qt::LeftButton);
                 QCOMPARE(delayGroups[1], 1);
                 msBefore = typedText(first->delayFields().at(0));

                 backend->unplug(processorPath);
                 QTRY_VERIFY(!deviceConnected);
                 PresetImage changed = processor->scene();
                 changed.outputs[0].delay = 300;
                 changed.outputs[1].delay = 400;
                 processor->setScene(changed);
                 backend->plug(processorPath);
                 QTRY_VERIFY(deviceConnected);
                 QTRY_COMPARE(workingChannel(1).delay, quint16(400));
                 // Channel 1's answer comes long before the end of the read-out, whose full
                 // refresh the dialog follows: wait for what it shows.
                 QTRY_COMPARE(typedText(dialog->row(1)->delayFields().at(0)), QStringLiteral("8.333"));
                 QTRY_VERIFY(overlay()->isHidden());

                 msAfter = QStringList{ typedText(first->delayFields().at(0)),
                                        typedText(dialog->row(1)->delayFields().at(0)) };
                 groupLitAfter = first->findChild<myPushButton *>(QStringLiteral("QBtn_GroudA"))
                                     ->selectState();
                 QTest::mouseClick(first->findChild<CustomButton *>(QStringLiteral("QBtn_Delay_Add")),
                                   Qt::LeftButton);
                 // The button takes its first step a moment after the press.
                 QTRY_COMPARE(workingChannel(0).delay, quint16(301));
             }),
             1);
    QCOMPARE(msBefore, QStringLiteral("0.000"));
    QCOMPARE(msAfter, (QStringList{ QStringLiteral("6.250"), QStringLiteral("8.333") }));
    QVERIFY(!groupLitAfter);
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    // One step up from what the dialog showed; the former partner keeps its own delay.
    QCOMPARE(workingChannel(0).delay, quint16(301));
    QCOMPARE(workingChannel(1).delay, quint16(400));
    QTRY_COMPARE(processor->scene().outputs[0].delay, quint16(301));
    letWorkerIdle();
    QCOMPARE(processor->scene().outputs[1].delay, quint16(400));
}

QTEST_MAIN(TestLoadedValues)
#include "tst_loadedvalues.moc"
