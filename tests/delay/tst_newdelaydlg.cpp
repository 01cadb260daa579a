/*
 * Exercises the sixteen-row delay dialog (NewDelayDlg with its SingleDelayForm rows) against the
 * shared device model: workingImage and its commLock, delayGroups, currentOutputChannel and the
 * interface flags that init() resets. Each test builds a fresh dialog over prepared records,
 * drives it by direct slot calls, clicks, key events or synthesised mouse events, and then reads
 * the records back, along with the shown texts, slider positions and button highlights. Message
 * boxes are answered by poll-based helpers, so a modal question does not stall the test.
 * FakeMainWindow logs the calls the dialog makes outward. SimulatedConnection checks what actually
 * reaches the processor.
 */
#include "link/scenejobs.h"
#include "delay/newdelaydlg.h"
#include "delay/singledelayform.h"
#include "model/devicemodel.h"
#include "widgets/custombutton.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include "fakemainwindow.h"
#include "msgboxanswer.h"
#include "simulatedconnection.h"
#include "virtualtimeline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Screenshots go to the directory in TARSEL_TEST_OUTPUT, or the system temp directory if it is
// unset; mkpath creates it first so save() has a place to write.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

int delayOf(int channel)
{
    // workingImage is shared with the communication side, so every read and write here holds
    // commLock, just as the dialog has to.
    QMutexLocker locker(&commLock);
    return workingImage.outputs[channel].delay;
}

void setDelay(int channel, int raw)
{
    QMutexLocker locker(&commLock);
    // The record field is 16-bit; raw values such as 65535 in the load tests fit, larger ones
    // would wrap.
    workingImage.outputs[channel].delay = quint16(raw);
}

int onOf(int channel)
{
    QMutexLocker locker(&commLock);
    return workingImage.outputs[channel].on;
}

NumSpin *field(NewDelayDlg &dialog, int row, int unit)
{
    // The unit index relies on delayFields() listing the fields as ms, inch, cm, matching the Unit
    // enum below.
    return dialog.row(row)->delayFields().at(unit);
}

enum Unit { Ms = 0, Inch = 1, Cm = 2 };

QStringList shownTexts(NewDelayDlg &dialog, int row)
{
    QStringList texts;
    for (NumSpin *f : dialog.row(row)->delayFields())
        texts << f->text();
    return texts;
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

myPushButton *groupButton(NewDelayDlg &dialog, int row, int group)
{
    // Groups are numbered 1 to 4 and map to the name suffixes A to D, so group 1 finds
    // "QBtn_GroudA".
    const QString name = QStringLiteral("QBtn_Groud") + QChar('A' + group - 1);
    return dialog.row(row)->findChild<myPushButton *>(name);
}

PixmapSlider *slider(NewDelayDlg &dialog, int row)
{
    return child<PixmapSlider>(dialog.row(row), "QSlider_Delay");
}

bool sendKey(NewDelayDlg &dialog, Qt::Key key)
{
    // Calls KeyNavigate directly instead of posting the event, so the return value tells whether
    // the dialog consumed the key.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return dialog.KeyNavigate(&event);
}

// Answers every data-error question of the value fields (the toolkit's own message box) with
// the button named `choice`, and counts them.
class DataErrorAnswerer : public QObject {
public:
    // A 5 ms timer looks at the active modal widget. That lets the answer arrive while the code
    // under test is blocked in the box's own event loop.
    explicit DataErrorAnswerer(const QString &choice) : choice(choice)
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // answered remembers the last box handled, so a box still open between polls is
            // neither counted nor clicked twice; being a QPointer, it clears itself once that box
            // is deleted.
            if (!box || box == answered)
                return;
            answered = box;
            informative << box->informativeText();
            const QList<QAbstractButton *> buttons = box->buttons();
            for (QAbstractButton *button : buttons) {
                if (button->text() == this->choice)
                    button->click();
            }
        });
        poll.start(5);
    }

    QString choice;
    QStringList informative;

private:
    QTimer poll;
    QPointer<QMessageBox> answered;
};

void sendMouse(QWidget *target, QEvent::Type type, const QPointF &local, Qt::MouseButton button)
{
    // The event is sent straight to the widget, so the global position is built by hand from the
    // widget's screen origin plus the local point.
    const QPointF global = target->mapToGlobal(QPoint(0, 0)) + local;
    // A release reports no buttons still held, while press and move report the button as down, as
    // real mouse events do.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QVector<SimulatedProcessor::LoggedRequest> writesReceived(const SimulatedProcessor &processor)
{
    QVector<SimulatedProcessor::LoggedRequest> writes;
    // Keeps only write requests from the processor's log, so reads made during polling do not
    // affect the frame counts.
    const RequestLog log = processor.requestLog();
    for (const SimulatedProcessor::LoggedRequest &request : log) {
        if (request.direction == DirectionWrite)
            writes.append(request);
    }
    return writes;
}

int countWrites(const QVector<SimulatedProcessor::LoggedRequest> &log, int channel, int record)
{
    int n = 0;
    for (const SimulatedProcessor::LoggedRequest &r : log)
        n += r.dataClass == ClassOutputChannel && r.channel == channel && r.record == record;
    return n;
}

} // namespace

class TestNewDelayDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndRowPlaces();
    void grabBothLanguages();

    void threeDisplaysAtOnce_data();
    void threeDisplaysAtOnce();
    void typedCentimetresAreLimited();

    void groupMovesOnce_data();
    void groupMovesOnce();
    void joiningOrLeavingChangesNoDelay();
    void highlightAfterSpecialSequences_data();
    void highlightAfterSpecialSequences();
    void highlightAfterAnySequenceOfClicks();
    void channelButtonSelectsTheChannel();

    void muteActsOnOneChannel();
    void resetEndsGroupsOnly_data();
    void resetEndsGroupsOnly();

    void keys_data();
    void keys();

    void outOfRangeLoadAsksOnce_data();
    void outOfRangeLoadAsksOnce();
    void changeFromOutOfRangeStartsAtTheShownValue();

    void lockArrivingWhileOpenWritesNothing();
    void holdingPlusStopsUnderAModalBox();
    void dragByTheTopBand_data();
    void dragByTheTopBand();

    void oneFramePerChangeAtTheProcessor();

private:
    void verifyHighlight(NewDelayDlg &dialog);

    std::unique_ptr<FakeMainWindow> mainWindow;
};

void TestNewDelayDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestNewDelayDlg::init()
{
    // Each test starts from a fresh model; the flags below live outside the records, so they are
    // reset by hand.
    resetDeviceModel();
    // User-interface state that outlives a reset of the records.
    dataLocked = 0;
    suppressDataErrorBox = 0;
    factoryResetRequest = 0;
    delayDisplayUnit = DelayMsKind;
    // Language 2 is the one whose texts the assertions expect in Chinese, as grabBothLanguages
    // shows.
    language = 2;
    // A new fake main window per test means its calls log starts empty, so tests can compare it
    // against an exact list.
    mainWindow = std::make_unique<FakeMainWindow>();
}

void TestNewDelayDlg::cleanup()
{
    // Destroying the fake main window here keeps one test's call log from leaking into the next.
    mainWindow.reset();
}

// The channel button of row r is selected exactly for the current channel and for the rows that
// share its non-zero group; the group buttons show delayGroups.
void TestNewDelayDlg::verifyHighlight(NewDelayDlg &dialog)
{
    const int current = currentOutputChannel;
    for (int r = 0; r < NewDelayDlg::rowCount; ++r) {
        const bool expected = r == current
                              || (delayGroups[r] != 0 && delayGroups[r] == delayGroups[current]);
        // QFAIL and QCOMPARE only return from this helper, so callers that go on afterwards must
        // check QTest::currentTestFailed() themselves.
        if (dialog.row(r)->channelButton()->selectState() != expected)
            QFAIL(qPrintable(QStringLiteral("row %1: channel button %2").arg(r).arg(!expected)));
        // Exactly one group button per row may be selected, the one equal to delayGroups[r]; group
        // 0 leaves all four unselected.
        for (int g = 1; g <= 4; ++g)
            QCOMPARE(groupButton(dialog, r, g)->selectState(), delayGroups[r] == g);
    }
}

void TestNewDelayDlg::windowAndRowPlaces()
{
    NewDelayDlg dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.parentWidget(), nullptr);
    // The dialog is top-level and fixed in size, with its own title label and close button hidden
    // in favour of the window frame.
    QCOMPARE(dialog.size(), QSize(1130, 576));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("延时调节"));
    QVERIFY(child<QLabel>(&dialog, "QWidget_Title_Label")->isHidden());
    QVERIFY(child<QPushButton>(&dialog, "QB_CloseDlg")->isHidden());
    auto *reset = child<QPushButton>(&dialog, "QBtn_Reset_Link");
    QCOMPARE(reset->geometry(), QRect(520, 530, 80, 28));
    QCOMPARE(reset->text(), QStringLiteral("重置"));
    QCOMPARE(reset->cursor().shape(), Qt::PointingHandCursor);

    // Rows sit on two lines of eight: rows 0 to 7 at y 30, rows 8 to 15 at y 281, both using these
    // x positions; row 9, for example, is at (158, 281).
    const int xs[8] = { 20, 158, 296, 435, 573, 712, 850, 988 };
    for (int r = 0; r < NewDelayDlg::rowCount; ++r) {
        SingleDelayForm *row = dialog.row(r);
        QCOMPARE(row->parentWidget(), &dialog);
        QCOMPARE(row->channelNumber(), r);
        QCOMPARE(row->geometry(), QRect(xs[r % 8], r < 8 ? 30 : 281, 130, 210));
    }

    SingleDelayForm *row = dialog.row(0);
    QCOMPARE(row->channelButton()->geometry(), QRect(26, 0, 66, 24));
    QVERIFY(row->channelButton()->isCheckable());
    QCOMPARE(child<myPushButton>(row, "QCH_B_Mute")->geometry(), QRect(43, 30, 32, 17));
    QCOMPARE(child<CustomButton>(row, "QBtn_Delay_Add")->geometry(), QRect(15, 61, 15, 15));
    QCOMPARE(child<CustomButton>(row, "QBtn_Delay_Redu")->geometry(), QRect(13, 160, 15, 15));
    QCOMPARE(slider(dialog, 0)->geometry(), QRect(10, 77, 22, 84));
    QVERIFY(slider(dialog, 0)->isVertical());
    // The slider works in raw delay units with 960 as its top, the same 960 the value tests treat
    // as the limit.
    QCOMPARE(slider(dialog, 0)->sliderMaximum(), 960);
    QCOMPARE(field(dialog, 0, Ms)->geometry(), QRect(45, 61, 41, 18));
    QCOMPARE(field(dialog, 0, Inch)->geometry(), QRect(45, 105, 41, 18));
    QCOMPARE(field(dialog, 0, Cm)->geometry(), QRect(45, 146, 41, 18));
    const int groupXs[4] = { 9, 37, 64, 90 };
    for (int g = 1; g <= 4; ++g)
        QCOMPARE(groupButton(dialog, 0, g)->geometry(), QRect(groupXs[g - 1], 185, 20, 20));
}

void TestNewDelayDlg::grabBothLanguages()
{
    // Sets up a mixed state for the screenshots: current channel 2 in group 3 with rows 5 and 9,
    // rows 0 and 1 in group 1, delays rising by 60 per row, and row 3 muted.
    currentOutputChannel = 2;
    delayGroups[2] = delayGroups[5] = delayGroups[9] = 3;
    delayGroups[0] = delayGroups[1] = 1;
    for (int c = 0; c < outputChannelCount; ++c)
        setDelay(c, c * 60);
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[3].on = 0;
    }
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/Language/QT_English.qm")));
    // Chinese runs first, without a translator; the English translator is installed only for the
    // second pass and removed at the end, so later tests see untranslated texts.
    for (const int lang : { 2, 1 }) {
        language = lang;
        if (lang == 1)
            QCoreApplication::installTranslator(&english);
        NewDelayDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(child<QPushButton>(&dialog, "QBtn_Reset_Link")->text(),
                 lang == 2 ? QStringLiteral("重置") : QStringLiteral("Reset"));
        QCOMPARE(dialog.windowTitle(),
                 lang == 2 ? QStringLiteral("延时调节") : QStringLiteral("Delay adjustment"));
        verifyHighlight(dialog);
        dialog.grab().save(outputPath(lang == 2 ? QStringLiteral("newdelaydlg_chinese.png")
                                                : QStringLiteral("newdelaydlg_english.png")));
    }
    QCoreApplication::removeTranslator(&english);
}

void TestNewDelayDlg::threeDisplaysAtOnce_data()
{
    // The ms text is raw / 48 with three decimals: 48 shows 1.000 and 959 shows 19.979 (959 / 48 =
    // 19.979...). 960, the top, shows 20.000.
    QTest::addColumn<int>("raw");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("raw 48") << 48 << QStringList{ "1.000", "14", "35" };
    QTest::newRow("raw 959") << 959 << QStringList{ "19.979", "272", "691" };
    QTest::newRow("raw 960") << 960 << QStringList{ "20.000", "273", "692" };
}

void TestNewDelayDlg::threeDisplaysAtOnce()
{
    QFETCH(int, raw);
    QFETCH(QStringList, texts);
    setDelay(7, raw);
    NewDelayDlg dialog;
    QCOMPARE(shownTexts(dialog, 7), texts);
    QCOMPARE(slider(dialog, 7)->sliderValue(), raw);

    // The same value reached by an edit in another row of the group shows the same way.
    setDelay(7, 0);
    delayGroups[7] = delayGroups[8] = 2;
    NewDelayDlg edited;
    slider(edited, 8)->setSliderValue(raw, true);
    QCOMPARE(delayOf(7), raw);
    QCOMPARE(shownTexts(edited, 7), texts);
    QCOMPARE(shownTexts(edited, 8), texts);
}

void TestNewDelayDlg::typedCentimetresAreLimited()
{
    NewDelayDlg dialog;
    NumSpin *cm = field(dialog, 4, Cm);
    // 700 cm lies above the 692 cm shown at the top raw value, so committing it has to clamp the
    // record to 960 and redisplay all three units at their maximum.
    cm->findChild<QLineEdit *>()->setText(QStringLiteral("700"));
    cm->commitEditedText();
    QCOMPARE(delayOf(4), 960);
    QCOMPARE(shownTexts(dialog, 4), (QStringList{ "20.000", "273", "692" }));
    QCOMPARE(slider(dialog, 4)->sliderValue(), 960);
}

void TestNewDelayDlg::groupMovesOnce_data()
{
    QTest::addColumn<QVector<int>>("groups");   // channel, group pairs
    QTest::addColumn<QVector<int>>("delays");   // channel, raw pairs
    QTest::addColumn<int>("row");
    QTest::addColumn<QVector<int>>("steps");    // one step per entry: +1 or -1, in order
    QTest::addColumn<QVector<int>>("expected"); // channel, raw pairs after the steps

    // In "held at 960", row 4 stops at 960 while row 0 goes on climbing to 120; on the way down,
    // row 4 falls from 960 to 940 instead of returning to its old 950 offset.
    const QVector<int> up20(20, 1);
    const QVector<int> down20(20, -1);
    QTest::newRow("held at 960") << QVector<int>{ 0, 1, 4, 1 } << QVector<int>{ 0, 100, 4, 950 } << 0
                                 << up20 << QVector<int>{ 0, 120, 4, 960 };
    QTest::newRow("held at 960, then down") << QVector<int>{ 0, 1, 4, 1 } << QVector<int>{ 0, 100, 4, 950 }
                                            << 0 << (up20 + down20) << QVector<int>{ 0, 100, 4, 940 };
    // Mirrors the top limit at the bottom: ten steps down move row 3 from 500 to 490, while row 12
    // stops at 0 after five.
    QTest::newRow("held at 0") << QVector<int>{ 3, 2, 12, 2 } << QVector<int>{ 3, 500, 12, 5 } << 3
                               << QVector<int>(10, -1) << QVector<int>{ 3, 490, 12, 0 };
    QTest::newRow("only the own group") << QVector<int>{ 0, 1, 1, 1, 2, 2, 3, 2 }
                                        << QVector<int>{ 0, 10, 1, 20, 2, 30, 3, 40 } << 0
                                        << QVector<int>{ 1, 1, 1 }
                                        << QVector<int>{ 0, 13, 1, 23, 2, 30, 3, 40 };
    QTest::newRow("no group moves no other row") << QVector<int>{ 0, 1, 1, 1 }
                                                 << QVector<int>{ 0, 10, 1, 20, 5, 50 } << 5
                                                 << QVector<int>{ 1, 1 }
                                                 << QVector<int>{ 0, 10, 1, 20, 5, 52 };
    // Every partner receives the change once, however many partners there are.
    QTest::newRow("no cascade") << QVector<int>{ 2, 4, 6, 4, 10, 4, 15, 4 }
                                << QVector<int>{ 2, 100, 6, 200, 10, 300, 15, 400 } << 6
                                << QVector<int>{ 1, 1, 1, 1, 1 }
                                << QVector<int>{ 2, 105, 6, 205, 10, 305, 15, 405 };
}

void TestNewDelayDlg::groupMovesOnce()
{
    QFETCH(QVector<int>, groups);
    QFETCH(QVector<int>, delays);
    QFETCH(int, row);
    QFETCH(QVector<int>, steps);
    QFETCH(QVector<int>, expected);
    for (int i = 0; i < groups.size(); i += 2)
        delayGroups[groups[i]] = groups[i + 1];
    for (int i = 0; i < delays.size(); i += 2)
        setDelay(delays[i], delays[i + 1]);

    NewDelayDlg dialog;
    // A partner pushed out of the range would have its field ask about the value.
    DataErrorAnswerer questions(QStringLiteral("忽略"));
    // Steps go through the row's plus and minus slots, one call per step, so each entry moves the
    // row by exactly one raw unit.
    for (int step : steps) {
        if (step > 0)
            dialog.row(row)->SLOT_DelayAdd();
        else
            dialog.row(row)->SLOT_DelayRedu();
    }
    // Checks each listed channel on three sides: the record, the slider and the ms field all have
    // to agree after the steps.
    for (int i = 0; i < expected.size(); i += 2) {
        const int channel = expected[i];
        QCOMPARE(delayOf(channel), expected[i + 1]);
        QCOMPARE(slider(dialog, channel)->sliderValue(), expected[i + 1]);
        QCOMPARE(field(dialog, channel, Ms)->value(), expected[i + 1]);
    }
    QCOMPARE(questions.informative, QStringList());
}

void TestNewDelayDlg::joiningOrLeavingChangesNoDelay()
{
    setDelay(1, 100);
    setDelay(2, 300);
    delayGroups[2] = 1;
    NewDelayDlg dialog;
    // Clicking an unselected group button moves the row into that group; clicking the selected one
    // again sets the group to 0.
    groupButton(dialog, 1, 1)->click();
    QCOMPARE(delayGroups[1], 1);
    groupButton(dialog, 1, 3)->click();
    QCOMPARE(delayGroups[1], 3);
    QVERIFY(!groupButton(dialog, 1, 1)->selectState());
    QVERIFY(groupButton(dialog, 1, 3)->selectState());
    groupButton(dialog, 1, 3)->click();
    QCOMPARE(delayGroups[1], 0);
    QVERIFY(!groupButton(dialog, 1, 3)->selectState());
    // Joining group 1, where row 2 holds 300, must not copy that delay to row 1, and no call may
    // reach the main window.
    QCOMPARE(delayOf(1), 100);
    QCOMPARE(delayOf(2), 300);
    QCOMPARE(mainWindow->calls, QStringList());
}

void TestNewDelayDlg::highlightAfterSpecialSequences_data()
{
    QTest::addColumn<int>("removedRow");
    QTest::addColumn<QVector<int>>("selected");
    // With 2, 5 and 9 in group 3 and 2 current, the current row leaving keeps only its own
    // highlight, while a partner leaving keeps 2 and 9 lit.
    QTest::newRow("current leaves its group") << 2 << QVector<int>{ 2 };
    QTest::newRow("a partner leaves") << 5 << QVector<int>{ 2, 9 };
}

void TestNewDelayDlg::highlightAfterSpecialSequences()
{
    QFETCH(int, removedRow);
    QFETCH(QVector<int>, selected);
    currentOutputChannel = 2;
    delayGroups[2] = delayGroups[5] = delayGroups[9] = 3;
    delayGroups[7] = 2;
    NewDelayDlg dialog;
    for (int r = 0; r < NewDelayDlg::rowCount; ++r)
        QCOMPARE(dialog.row(r)->channelButton()->selectState(), r == 2 || r == 5 || r == 9);
    groupButton(dialog, removedRow, 3)->click();
    for (int r = 0; r < NewDelayDlg::rowCount; ++r)
        QCOMPARE(dialog.row(r)->channelButton()->selectState(), selected.contains(r));
    verifyHighlight(dialog);
}

void TestNewDelayDlg::highlightAfterAnySequenceOfClicks()
{
    NewDelayDlg dialog;
    // A fixed seed makes the 600 clicks repeat exactly: about 75% group buttons, 24% channel
    // buttons and 1% reset, with a full highlight check after each.
    QRandomGenerator random(19);
    // Reset asks for confirmation; QB_next accepts it. The last check proves at least one reset
    // actually ran.
    MsgBoxAnswerer answerer(clickButton("QB_next"));
    for (int click = 0; click < 600; ++click) {
        const int row = int(random.bounded(NewDelayDlg::rowCount));
        const int what = int(random.bounded(100));
        QString step;
        if (what < 75) {
            const int group = 1 + int(random.bounded(4));
            groupButton(dialog, row, group)->click();
            step = QStringLiteral("group %1 of row %2").arg(group).arg(row);
        } else if (what < 99) {
            dialog.row(row)->channelButton()->click();
            QCOMPARE(currentOutputChannel, row);
            step = QStringLiteral("channel button of row %1").arg(row);
        } else {
            child<QPushButton>(&dialog, "QBtn_Reset_Link")->click();
            step = QStringLiteral("reset");
        }
        verifyHighlight(dialog);
        // verifyHighlight's own failure only leaves that helper, so the loop stops here and
        // reports which click broke the highlight.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after click %1, %2").arg(click).arg(step)));
    }
    QVERIFY(!answerer.texts.isEmpty());
}

void TestNewDelayDlg::channelButtonSelectsTheChannel()
{
    delayGroups[6] = delayGroups[11] = 4;
    NewDelayDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A real mouse click goes through the button's press and release handling, not just its
    // clicked signal; the dialog has to report the choice to the main window exactly once.
    QTest::mouseClick(dialog.row(6)->channelButton(), Qt::LeftButton);
    QCOMPARE(mainWindow->calls, QStringList{ "selectOutputChannel 6" });
    QCOMPARE(currentOutputChannel, 6);
    for (int r = 0; r < NewDelayDlg::rowCount; ++r)
        QCOMPARE(dialog.row(r)->channelButton()->selectState(), r == 6 || r == 11);
}

void TestNewDelayDlg::muteActsOnOneChannel()
{
    // Rows 3 and 4 share both a delay group and a link group, yet muting row 3 must leave row 4's
    // on flag at 1.
    delayGroups[3] = delayGroups[4] = 1;
    linkGroups[3] = linkGroups[4] = 2;
    NewDelayDlg dialog;
    auto *mute = child<myPushButton>(dialog.row(3), "QCH_B_Mute");
    QVERIFY(!mute->selectState());
    mute->click();
    QCOMPARE(onOf(3), 0);
    QCOMPARE(onOf(4), 1);
    QVERIFY(mute->selectState());
    QCOMPARE(mainWindow->calls, QStringList{ "refreshChannelStrip 3" });
    mute->click();
    QCOMPARE(onOf(3), 1);
    QVERIFY(!mute->selectState());
    // Each mute toggle asks the main window to refresh that channel's strip once, so two clicks
    // give two refresh calls.
    QCOMPARE(mainWindow->count(QStringLiteral("refreshChannelStrip 3")), 2);
}

void TestNewDelayDlg::resetEndsGroupsOnly_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("reset");
    QTest::newRow("确定") << QByteArray("QB_next") << true;
    QTest::newRow("取消") << QByteArray("QB_cancel") << false;
}

void TestNewDelayDlg::resetEndsGroupsOnly()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, reset);
    currentOutputChannel = 1;
    // The first and the last row take part, so the pass has to cover every row.
    delayGroups[0] = delayGroups[1] = delayGroups[2] = 1;
    delayGroups[8] = delayGroups[15] = 4;
    const QVector<int> groups(std::begin(delayGroups), std::end(delayGroups));
    setDelay(2, 77);
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[8].on = 0;
    }
    NewDelayDlg dialog;
    MsgBoxAnswerer answerer(clickButton(answer.constData()));
    child<QPushButton>(&dialog, "QBtn_Reset_Link")->click();
    QCOMPARE(answerer.texts, QStringList{ "是否重置延时联调设置？" });
    QCOMPARE(QVector<int>(std::begin(delayGroups), std::end(delayGroups)),
             reset ? QVector<int>(NewDelayDlg::rowCount, 0) : groups);
    // Reset touches only the group assignments: the delay of row 2 and the mute of row 8 survive
    // either answer.
    QCOMPARE(delayOf(2), 77);
    QCOMPARE(onOf(8), 0);
    verifyHighlight(dialog);
}

void TestNewDelayDlg::keys_data()
{
    QTest::addColumn<int>("row");        // the focused field, -1 for none
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("focusRow");   // where the focus is afterwards, -1 for nowhere
    QTest::addColumn<int>("focusUnit");
    QTest::addColumn<int>("delayOfRow"); // the row's delay afterwards

    // Focus moves ms, inch, cm, then to the next row's ms, wrapping from row 15's cm to row 0's
    // ms; Left from row 0's ms wraps back to row 15's cm.
    QTest::newRow("Right from row 16's cm") << 15 << int(Cm) << int(Qt::Key_Right) << true << 0 << int(Ms) << 5;
    QTest::newRow("Return from row 16's cm") << 15 << int(Cm) << int(Qt::Key_Return) << true << 0 << int(Ms) << 5;
    QTest::newRow("Enter from ms to inch") << 3 << int(Ms) << int(Qt::Key_Enter) << true << 3 << int(Inch) << 5;
    QTest::newRow("Right from inch to cm") << 3 << int(Inch) << int(Qt::Key_Right) << true << 3 << int(Cm) << 5;
    QTest::newRow("Right from cm to the next row") << 3 << int(Cm) << int(Qt::Key_Right) << true << 4 << int(Ms) << 5;
    QTest::newRow("Left from row 1's ms") << 0 << int(Ms) << int(Qt::Key_Left) << true << 15 << int(Cm) << 5;
    // Up and Down on a focused field step that row's delay by one raw unit, whichever unit the
    // field shows.
    QTest::newRow("Up on cm, display unchanged") << 6 << int(Cm) << int(Qt::Key_Up) << true << 6 << int(Cm) << 6;
    QTest::newRow("Down on inch") << 6 << int(Inch) << int(Qt::Key_Down) << true << 6 << int(Inch) << 4;
    QTest::newRow("other key on a field") << 6 << int(Ms) << int(Qt::Key_A) << false << 6 << int(Ms) << 5;
    // Escape and Return are consumed even without a focused field, and Escape does not close the
    // dialog; Up is left unhandled when no field has focus.
    QTest::newRow("Escape, no focus") << -1 << 0 << int(Qt::Key_Escape) << true << -1 << 0 << 5;
    QTest::newRow("Return, no focus") << -1 << 0 << int(Qt::Key_Return) << true << -1 << 0 << 5;
    QTest::newRow("Up, no focus") << -1 << 0 << int(Qt::Key_Up) << false << -1 << 0 << 5;
    QTest::newRow("Escape on a field") << 2 << int(Ms) << int(Qt::Key_Escape) << true << 2 << int(Ms) << 5;
}

void TestNewDelayDlg::keys()
{
    QFETCH(int, row);
    QFETCH(int, unit);
    QFETCH(int, key);
    QFETCH(bool, consumed);
    QFETCH(int, focusRow);
    QFETCH(int, focusUnit);
    QFETCH(int, delayOfRow);
    // All rows start at 5, so a single step shows up as 6 or 4 in the row's record.
    for (int c = 0; c < outputChannelCount; ++c)
        setDelay(c, 5);
    NewDelayDlg dialog;
    dialog.show();
    // Waits for an active window, not just an exposed one, since setFocus and the focus checks
    // need the dialog to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (row >= 0) {
        field(dialog, row, unit)->setFocus(Qt::OtherFocusReason);
        QVERIFY(field(dialog, row, unit)->hasFocus());
    }
    // Row 6's centimetre text is read before the key, so the Up rows can compare it afterwards.
    const QString cmBefore = field(dialog, 6, Cm)->text();

    QCOMPARE(sendKey(dialog, Qt::Key(key)), consumed);

    QVERIFY(dialog.isVisible());
    if (focusRow >= 0)
        QVERIFY(field(dialog, focusRow, focusUnit)->hasFocus());
    else
        QVERIFY(!qobject_cast<NumSpin *>(QApplication::focusWidget()));
    if (row >= 0)
        QCOMPARE(delayOf(row), delayOfRow);
    // One raw step is 0.72 cm: from 5 to 6 the centimetres read 4 both times.
    if (key == Qt::Key_Up)
        QCOMPARE(field(dialog, 6, Cm)->text(), cmBefore);
}

void TestNewDelayDlg::outOfRangeLoadAsksOnce_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("suppressedAfter");
    QTest::newRow("忽略 keeps warning") << QStringLiteral("忽略") << 0;
    QTest::newRow("恢复出厂 silences") << QStringLiteral("恢复出厂") << 1;
}

// Three rows out of range: nine fields that would each ask, one question per load.
void TestNewDelayDlg::outOfRangeLoadAsksOnce()
{
    QFETCH(QString, choice);
    QFETCH(int, suppressedAfter);
    // Rows 1, 9 and 15 hold values above 960; the question text names only the first, 1200 from
    // row 1.
    setDelay(1, 1200);
    setDelay(9, 1000);
    setDelay(15, 65535);
    // A connected device with its read-out finished and the scene job queue empty is the state the
    // out-of-range question is tested under.
    deviceConnected = true;
    // The connection's read-out has ended, and no other job is under way.
    connectionReadOutEnded = true;
    {
        QMutexLocker lock(&commLock);
        sceneJobs().clear();
    }
    {
        DataErrorAnswerer answerer(choice);
        NewDelayDlg dialog;
        QCOMPARE(answerer.informative, QStringList{ QStringLiteral("延时Pos数据错误：1200") });
        // Answering "恢复出厂" sets both suppressDataErrorBox and factoryResetRequest to 1; answering
        // "忽略" leaves both at 0.
        QCOMPARE(int(suppressDataErrorBox), suppressedAfter);
        QCOMPARE(int(factoryResetRequest), suppressedAfter);
        // Out-of-range rows are shown at the maximum: row 9 reads the 960 texts, and row 15's
        // slider sits at 960.
        QCOMPARE(shownTexts(dialog, 9), (QStringList{ "20.000", "273", "692" }));
        QCOMPARE(slider(dialog, 15)->sliderValue(), 960);
        // The records keep their values until a change.
        QCOMPARE(delayOf(1), 1200);

        // "重置" shows the rows again: one more load, so at most one more question.
        MsgBoxAnswerer confirm(clickButton("QB_next"));
        child<QPushButton>(&dialog, "QBtn_Reset_Link")->click();
        // The reset reloads the rows, so "忽略" produces a second question while the silenced case
        // stays at one.
        QCOMPARE(answerer.informative.size(), suppressedAfter ? 1 : 2);
    }
    // A reopened dialog is a new load: "忽略" asks again, "恢复出厂" stays silent.
    DataErrorAnswerer again(choice);
    NewDelayDlg reopened;
    QCOMPARE(again.informative.size(), suppressedAfter ? 0 : 1);
    deviceConnected = false;
}

void TestNewDelayDlg::changeFromOutOfRangeStartsAtTheShownValue()
{
    // The out-of-range question is silenced beforehand, so the dialog opens without a box.
    suppressDataErrorBox = 1;
    setDelay(0, 1200);
    setDelay(1, 500);
    delayGroups[0] = delayGroups[1] = 1;
    NewDelayDlg dialog;
    // "+" at the shown maximum changes nothing of what is shown, so it stores nothing.
    dialog.row(0)->SLOT_DelayAdd();
    QCOMPARE(delayOf(0), 1200);
    QCOMPARE(delayOf(1), 500);
    // Minus starts from the shown 960, not the stored 1200, giving 959; partner row 1 moves by the
    // same single step, from 500 to 499.
    dialog.row(0)->SLOT_DelayRedu();
    QCOMPARE(delayOf(0), 959);
    QCOMPARE(delayOf(1), 499);

    // A partner out of range is held to the range by the shared change.
    setDelay(3, 2000);
    delayGroups[2] = delayGroups[3] = 2;
    // Row 2's plus carries row 3 along with it, and row 3's 2000 comes out clamped to 960 instead
    // of rising to 2001.
    dialog.row(2)->SLOT_DelayAdd();
    QCOMPARE(delayOf(3), 960);
}

void TestNewDelayDlg::lockArrivingWhileOpenWritesNothing()
{
    setDelay(3, 100);
    delayGroups[3] = delayGroups[4] = 1;
    setDelay(4, 200);
    NewDelayDlg dialog;
    // Application modality matches how the dialog runs in use and lets the locked-data box close
    // it.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // A read-out meanwhile brings locked data.
    dataLocked = 1;
    MsgBoxAnswerer answerer(clickButton("QB_next"));
    dialog.row(3)->SLOT_DelayAdd();
    QCOMPARE(answerer.texts, QStringList{ "数据已加密" });
    QCOMPARE(delayOf(3), 100);
    QCOMPARE(delayOf(4), 200);
    QVERIFY(!dialog.isVisible());
    // After the notice the dialog rejects itself and hides, and neither grouped row's delay is
    // written.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Whatever still arrives is refused without another box.
    field(dialog, 4, Ms)->stepUpOnce();
    child<myPushButton>(dialog.row(5), "QCH_B_Mute")->click();
    QCOMPARE(delayOf(4), 200);
    QCOMPARE(onOf(5), 1);
    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(mainWindow->calls, QStringList());
}

void TestNewDelayDlg::holdingPlusStopsUnderAModalBox()
{
    NewDelayDlg dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *plus = child<CustomButton>(dialog.row(3), "QBtn_Delay_Add");
    // The virtual timeline takes over the button's first-click and hold-repeat timers, so time
    // advances on demand instead of by waiting.
    VirtualTimeline timeline{ plus->firstClickTimer(), plus->holdRepeatTimer() };

    QTest::mousePress(plus, Qt::LeftButton);
    timeline.sync();
    // 250 virtual milliseconds of holding give two steps, so row 3 reads 2.
    timeline.advance(250);
    QCOMPARE(delayOf(3), 2);

    // The main window tells of a lost connection while the button is held.
    QMsgBox box(nullptr, QStringLiteral("USB连接已断开！"), MsgBoxKind::UsbDisconnected,
                MsgBoxButtons::OkOnly, 0);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    timeline.sync();
    timeline.advance(2000);
    QCOMPARE(delayOf(3), 2);
    QVERIFY(!plus->holdRepeatTimer()->isActive());
    box.close();
}

void TestNewDelayDlg::dragByTheTopBand_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<bool>("drags");
    // Only a press within the top band drags the window: y 24 is still inside it, y 25 is outside.
    QTest::newRow("y 24") << 24.0 << true;
    QTest::newRow("y 25") << 25.0 << false;
}

void TestNewDelayDlg::dragByTheTopBand()
{
    QFETCH(qreal, y);
    QFETCH(bool, drags);
    NewDelayDlg dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    const QPointF press(600, y);
    sendMouse(&dialog, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // A move of (30, 40) with the button held must move the dialog by the same amount when the
    // press was in the band, and not at all otherwise.
    sendMouse(&dialog, QEvent::MouseMove, press + QPointF(30, 40), Qt::LeftButton);
    QCOMPARE(dialog.pos(), drags ? start + QPoint(30, 40) : start);
    sendMouse(&dialog, QEvent::MouseButtonRelease, press + QPointF(30, 40), Qt::LeftButton);
}

// Every change reaches the processor as one frame per channel it changed; groups, highlights and
// the rows' own echo of a value send nothing.
void TestNewDelayDlg::oneFramePerChangeAtTheProcessor()
{
    // The simulated link connects and reads out first; clearing the log afterwards leaves only the
    // writes this test causes.
    SimulatedConnection link;
    QVERIFY(link.connectAndReadOut());
    link.processor->clearLog();

    NewDelayDlg dialog;
    // Rows 0 and 4 join group 1 (no write expected), then one plus on row 0 sets both delays to 1,
    // and row 2 is muted.
    groupButton(dialog, 0, 1)->click();
    groupButton(dialog, 4, 1)->click();
    dialog.row(0)->SLOT_DelayAdd();
    child<myPushButton>(dialog.row(2), "QCH_B_Mute")->click();
    // Polls the processor's scene until both delays and the mute have arrived; 10 seconds allows
    // for the link's own timing.
    const auto arrived = [&] {
        const PresetImage scene = link.processor->scene();
        return scene.outputs[0].delay == 1 && scene.outputs[4].delay == 1 && scene.outputs[2].on == 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(arrived(), 10000);

    // A later edit of another record marks the point by which anything else would have come.
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[9].gain = 480;
    }
    QTRY_COMPARE_WITH_TIMEOUT(link.processor->scene().outputs[9].gain, quint16(480), 10000);
    const QVector<SimulatedProcessor::LoggedRequest> writes = writesReceived(*link.processor);
    // Four writes in all, one each for channels 0, 4, 2 and 9 of record 31; a duplicate frame, or
    // any frame for a group or highlight change, would raise the total.
    QCOMPARE(writes.size(), 4);
    QCOMPARE(countWrites(writes, 0, 31), 1);
    QCOMPARE(countWrites(writes, 4, 31), 1);
    QCOMPARE(countWrites(writes, 2, 31), 1);
    QCOMPARE(countWrites(writes, 9, 31), 1);
}

QTEST_MAIN(TestNewDelayDlg)
#include "tst_newdelaydlg.moc"
