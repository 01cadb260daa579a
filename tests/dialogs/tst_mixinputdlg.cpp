// The input mixer: its eighteen rows, which of them the main source lets the user edit, levels
// shown and written (current channel only), the on/off memory of a row, the keys, the locked
// view, and the frames a level edit sends to the simulated processor.

#include "dialogs/mixcontrol.h"
#include "dialogs/mixinputdlg.h"
#include "link/deviceframe.h"
#include "model/devicemodel.h"
#include "widgets/numlabel.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"
#include "widgets/theme.h"
#include "fakemainwindow.h"
#include "simulatedconnection.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Pictures go to the folder named by TARSEL_TEST_OUTPUT, else to the system temporary folder. The
// folder is made first so that a save into a fresh folder can succeed; a folder that cannot be
// made shows up as a failed save.
QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// Reads one mix level of the working image under commLock, the same lock the tests take around
// every other access to the model.
int level(int channel, int input)
{
    QMutexLocker locker(&commLock);
    return workingImage.outputs[channel].mixLevels[input];
}

// The level is stored as quint8, so 150 is kept as 150 although a row only shows 0 to 100, while a
// value above 255 would wrap.
void setLevel(int channel, int input, int value)
{
    QMutexLocker locker(&commLock);
    workingImage.outputs[channel].mixLevels[input] = quint8(value);
}

// The main source set here decides which rows RefreshAvailability and InitMixData let the user
// edit. A value that names no source, such as 9, is used too.
void setMainSource(int source)
{
    QMutexLocker locker(&commLock);
    workingSystem.inputSource = quint8(source);
}

// These lookups go by the object names the rows' widgets carry, and return nullptr when a row has
// no child of that name and type.
QPushButton *onOff(MixControl *row)
{
    return row->findChild<QPushButton *>(QStringLiteral("QBtn_switchOnOff"));
}

NumSpin *field(MixControl *row)
{
    return row->findChild<NumSpin *>(QStringLiteral("QSP_MixEdit"));
}

PixmapSlider *slider(MixControl *row)
{
    return row->findChild<PixmapSlider *>(QStringLiteral("QSlider_Mix"));
}

NumLabel *name(MixControl *row)
{
    return row->findChild<NumLabel *>(QStringLiteral("QLabel_MixerName"));
}

// The veil is a label laid over the whole row; it is hidden on rows the main source can feed.
QLabel *overlay(MixControl *row)
{
    return row->findChild<QLabel *>(QStringLiteral("overlay"));
}

// What a row shows: level in the field and the slider, and the button.
struct Shown {
    // Value of the row's number field.
    int field;
    // Position of the row's slider, kept apart from the field so that a test sees when the two
    // disagree.
    int slider;
    // Whether the on/off button is checked; a row at level 0 shows it unchecked.
    bool on;
    // QCOMPARE needs this to compare two snapshots field by field.
    bool operator==(const Shown &o) const
    {
        return field == o.field && slider == o.slider && on == o.on;
    }
};

// Takes one snapshot of the three widgets, as they stand at the moment of the call.
Shown shown(MixControl *row)
{
    return { field(row)->value(), slider(row)->sliderValue(), onOff(row)->isChecked() };
}

// QTest picks this overload up for Shown, so a failed comparison prints both sides, such as "field
// 55 slider 55 on". The string it returns is freed by QTest.
char *toString(const Shown &s)
{
    return QTest::toString(QStringLiteral("field %1 slider %2 %3")
                               .arg(s.field)
                               .arg(s.slider)
                               .arg(s.on ? "on" : "off"));
}

// Records every data-error question a field asks, and answers it, so that a field that asks
// fails the test instead of waiting for an answer.
class DataErrorWatch {
public:
    // The timer fires only while an event loop runs. A modal box runs its own loop, so the poll
    // reaches the box while the field still waits inside its question, and clicking the first
    // button ends that loop.
    DataErrorWatch()
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box) {
                ++asked;
                box->buttons().first()->click();
            }
        });
        poll.start();
    }
    // Boxes answered so far; a test that wants no question compares this with 0.
    int asked = 0;

private:
    // Held by value, so the polling stops when the watch leaves the test's scope.
    QTimer poll;
};

} // namespace

// Each test function runs between init and cleanup, which build a fresh host, panel and fake
// window and reset the model, so no test sees another test's levels, source or lock.
class TestMixInputDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAndRows();
    void inputNames_data();
    void inputNames();
    void availability_data();
    void availability();
    void unknownSourceKeepsTheRows();
    void reloadShowsTheModel();
    void levelAboveHundredKeptUntilEdited();
    void sliderAndFieldWriteTheLevel();
    void savedLevelAcrossOffAndOn();
    void savedLevelFollowsTheRowAcrossChannels();
    void keys_data();
    void keys();
    void returnCommitsTheTypedLevel();
    void dialogKeysNeverCloseThePanel();
    void lockArrivingWhileShownEditsNothing();
    void oneFramePerLevelChange_data();
    void oneFramePerLevelChange();
    void grabPanel();

private:
    // Mouse clicks and focus checks need the host to be the active window. A QVERIFY that fails
    // inside this helper returns only from the helper, though the failure is still recorded.
    void showAndActivate();
    // Row for an input index from 0 to 17, as the panel hands it out.
    MixControl *row(int input) const { return panel->row(input); }
    // Calls the panel's own key handler directly rather than posting an event, so the return value
    // tells whether the panel consumed the key.
    bool sendKey(int key);

    // Made before the panel and dropped after it in cleanup, so it exists for the panel's whole
    // life.
    std::unique_ptr<FakeMainWindow> fake;
    // Owns the panel as a child; resetting it deletes the panel.
    std::unique_ptr<QWidget> host;
    // Not owned here: it dies with host, and cleanup clears it so that no test reaches a deleted
    // panel.
    MixInputDlg *panel = nullptr;
};

void TestMixInputDlg::initTestCase()
{
    // The theme is applied once for the whole run; the field font size checked in formAndRows
    // comes from it.
    applyTheme(currentThemeId);
}

void TestMixInputDlg::init()
{
    // Brings the model back before every test; the lock, language and source below are then set to
    // the state each test assumes.
    resetDeviceModel();
    dataLocked = 0;
    language = 2;
    // High level is the source under which inputs 0 to 9 are usable, the set most tests work with.
    setMainSource(SourceHighLevel);
    fake = std::make_unique<FakeMainWindow>();
    // The panel lives inside the main window, as a child widget.
    host = std::make_unique<QWidget>();
    // The panel is placed 62 pixels down and is 438 pixels high, so it fills the 500-pixel host
    // below that band, at the full 1280 width.
    host->resize(1280, 500);
    panel = new MixInputDlg(host.get());
    panel->setGeometry(0, 62, 1280, 438);
}

void TestMixInputDlg::cleanup()
{
    // The host goes first, so the panel is deleted while the fake main window still exists.
    host.reset();
    panel = nullptr;
    fake.reset();
    // A test that locked the data leaves no lock behind for the next one.
    dataLocked = 0;
}

void TestMixInputDlg::showAndActivate()
{
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
}

bool TestMixInputDlg::sendKey(int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return panel->HandleKeyPress(&event);
}

void TestMixInputDlg::formAndRows()
{
    // The panel is embedded as a widget, not a window, yet it keeps its dialog flags.
    QCOMPARE(panel->windowType(), Qt::Widget);
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(panel->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!panel->isWindow());
    QCOMPARE(panel->objectName(), QStringLiteral("MixInputDlg"));
    QCOMPARE(panel->windowTitle(), QStringLiteral("混音混频"));
    auto *title = panel->findChild<QLabel *>(QStringLiteral("label_MixerName"));
    QVERIFY(title);
    QCOMPARE(title->geometry(), QRect(620, 37, 221, 31));
    QCOMPARE(title->text(), QStringLiteral("混音&混频设置"));
    // The title label keeps its place in the form but stays hidden.
    QVERIFY(title->isHidden());

    // findChildren searches all descendants, so a count of exactly 18 also proves that no extra
    // row is nested anywhere.
    const auto rows = panel->findChildren<MixControl *>();
    QCOMPARE(rows.size(), 18);
    for (int i = 0; i < 18; ++i) {
        MixControl *r = row(i);
        QCOMPARE(r->input(), i);
        QCOMPARE(r->geometry(), QRect(i % 2 ? 660 : 35, 14 + 46 * (i / 2), 584, 40));
        QVERIFY(!r->isHidden());
    }

    MixControl *r = row(0);
    QCOMPARE(onOff(r)->geometry(), QRect(110, 10, 42, 20));
    QVERIFY(onOff(r)->isCheckable());
    QCOMPARE(onOff(r)->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!onOff(r)->autoDefault());
    QCOMPARE(field(r)->geometry(), QRect(192, 11, 41, 18));
    QCOMPARE(field(r)->minimum(), 0);
    QCOMPARE(field(r)->maximum(), 100);
    QCOMPARE(field(r)->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QVERIFY(!field(r)->hasFrame());
    // The theme's size for these fields wins over the form's own.
    QCOMPARE(field(r)->font().pixelSize(), 11);
    QCOMPARE(slider(r)->geometry(), QRect(280, 4, 191, 20));
    QCOMPARE(slider(r)->sliderMinimum(), 0);
    QCOMPARE(slider(r)->sliderMaximum(), 100);
    QVERIFY(!slider(r)->isVertical());
    QCOMPARE(slider(r)->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(name(r)->geometry(), QRect(0, 9, 91, 21));
    QCOMPARE(name(r)->alignment(), Qt::AlignCenter);
    QCOMPARE(overlay(r)->geometry(), QRect(0, 0, 584, 40));
    // The colour is written as #AARRGGBB, so the veil's alpha is 0x99 out of 0xFF over the whole
    // 584 by 40 row.
    QCOMPARE(overlay(r)->styleSheet(), QStringLiteral("background:#99585858;"));
}

// The rows sampled are the first and last high-level inputs, both low-level inputs and both sides
// of each stereo pair.
void TestMixInputDlg::inputNames_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("0") << 0 << "高电平 1" << "Hi.Level 1";
    QTest::newRow("9") << 9 << "高电平 10" << "Hi.Level 10";
    QTest::newRow("10") << 10 << "低电平 1" << "AUX 1";
    QTest::newRow("11") << 11 << "低电平 2" << "AUX 2";
    QTest::newRow("12") << 12 << "光纤/同轴左" << "Opt/Coa-L";
    QTest::newRow("13") << 13 << "光纤/同轴右" << "Opt/Coa-R";
    QTest::newRow("14") << 14 << "蓝牙左" << "BLE-L";
    QTest::newRow("15") << 15 << "蓝牙右" << "BLE-R";
    QTest::newRow("16") << 16 << "播放器左" << "Player-L";
    QTest::newRow("17") << 17 << "播放器右" << "Player-R";
}

void TestMixInputDlg::inputNames()
{
    QFETCH(int, input);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QCOMPARE(name(row(input))->text(), chinese);

    // The translator lives on the stack and is removed before it goes out of scope.
    // RetranslateTexts is what makes the rows take up the change, in both directions.
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Language/QT_English.qm")));
    QCoreApplication::installTranslator(&translator);
    panel->RetranslateTexts();
    QCOMPARE(name(row(input))->text(), english);
    QCOMPARE(panel->windowTitle(), QStringLiteral("Mixer"));
    QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("label_MixerName"))->text(),
             QStringLiteral("Mix & mixing setting"));
    // The on/off button has no text in either language.
    QVERIFY(onOff(row(input))->text().isEmpty());

    QCoreApplication::removeTranslator(&translator);
    panel->RetranslateTexts();
    QCOMPARE(name(row(input))->text(), chinese);
}

void TestMixInputDlg::availability_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QList<int>>("usable");
    QTest::newRow("high level") << int(SourceHighLevel) << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    QTest::newRow("low level") << int(SourceLowLevel) << QList<int>{ 10, 11 };
    QTest::newRow("optical") << int(SourceOptical) << QList<int>{ 12, 13 };
    // Optical and coaxial feed the same two rows, 12 and 13.
    QTest::newRow("coaxial") << int(SourceCoaxial) << QList<int>{ 12, 13 };
    QTest::newRow("bluetooth") << int(SourceBluetooth) << QList<int>{ 14, 15 };
    QTest::newRow("player") << int(SourcePlayer) << QList<int>{ 16, 17 };
}

void TestMixInputDlg::availability()
{
    QFETCH(int, source);
    QFETCH(QList<int>, usable);
    setMainSource(source);
    // Only the enabled state and the veils are refreshed here; levels are not reloaded.
    panel->RefreshAvailability();

    QList<NumSpin *> expectedFocus;
    for (int i = 0; i < 18; ++i) {
        const bool on = usable.contains(i);
        MixControl *r = row(i);
        QCOMPARE(field(r)->isEnabled(), on);
        QCOMPARE(overlay(r)->isHidden(), on);
        // The veil lies over the button and the slider; they stay enabled beneath it.
        QVERIFY(onOff(r)->isEnabled());
        QVERIFY(slider(r)->isEnabled());
        // Fields are collected in row order, so the comparison also checks the order in which the
        // panel hands out its focus fields.
        if (on)
            expectedFocus << field(r);
    }
    // focusFields(false) lists only the enabled fields.
    QCOMPARE(panel->focusFields(false), expectedFocus);
}

void TestMixInputDlg::unknownSourceKeepsTheRows()
{
    // Source 9 matches no row set. Neither RefreshAvailability nor InitMixData changes what the
    // last known source, bluetooth, made editable, so rows 14 and 15 stay the only ones.
    setMainSource(SourceBluetooth);
    panel->RefreshAvailability();
    setMainSource(9);
    panel->RefreshAvailability();
    panel->InitMixData();
    for (int i = 0; i < 18; ++i)
        QCOMPARE(field(row(i))->isEnabled(), i == 14 || i == 15);
}

void TestMixInputDlg::reloadShowsTheModel()
{
    // The levels go to channel 2 and the current channel is set to 2, so the rows must show that
    // channel and not channel 0.
    setLevel(2, 0, 0);
    setLevel(2, 1, 55);
    setLevel(2, 2, 100);
    currentOutputChannel = 2;
    panel->InitMixData();
    // A level of 0 is shown with the button off; any other level shows it on.
    QCOMPARE(shown(row(0)), (Shown{ 0, 0, false }));
    QCOMPARE(shown(row(1)), (Shown{ 55, 55, true }));
    QCOMPARE(shown(row(2)), (Shown{ 100, 100, true }));
    // The field's text shows the plain number.
    QCOMPARE(field(row(1))->text(), QStringLiteral("55"));

    // The locked view: every input off, whatever the channel holds, and nothing written.
    dataLocked = 1;
    panel->InitMixData();
    for (int i = 0; i < 18; ++i)
        QCOMPARE(shown(row(i)), (Shown{ 0, 0, false }));
    // The locked view shows zeros without writing them back into the model.
    QCOMPARE(level(2, 1), 55);
    QCOMPARE(level(2, 2), 100);
}

void TestMixInputDlg::levelAboveHundredKeptUntilEdited()
{
    // Made first, so that any data-error question raised during the test is answered and counted.
    DataErrorWatch questions;
    setLevel(0, 4, 150);
    panel->InitMixData();
    // The row clamps 150 to its maximum of 100 for display only. The model keeps 150, and a second
    // reload does not write the clamped value back.
    QCOMPARE(shown(row(4)), (Shown{ 100, 100, true }));
    QCOMPARE(level(0, 4), 150);
    panel->InitMixData();
    QCOMPARE(level(0, 4), 150);

    // The row shows 100: the slider moved there changes nothing, a move from there is an edit.
    slider(row(4))->setSliderValue(100, true);
    QCOMPARE(level(0, 4), 150);
    slider(row(4))->setSliderValue(90, true);
    QCOMPARE(level(0, 4), 90);
    // A level above the field's range raises no data-error question.
    QCOMPARE(questions.asked, 0);
}

void TestMixInputDlg::sliderAndFieldWriteTheLevel()
{
    // Channel 0 is the current channel after init, so every write below lands there.
    setLevel(0, 5, 30);
    panel->InitMixData();
    MixControl *r = row(5);

    slider(r)->setSliderValue(64, true);
    QCOMPARE(level(0, 5), 64);
    QCOMPARE(shown(r), (Shown{ 64, 64, true }));

    // One step down from 64 gives 63, and the slider follows the field.
    field(r)->stepDownOnce();
    QCOMPARE(level(0, 5), 63);
    QCOMPARE(shown(r), (Shown{ 63, 63, true }));

    // A level of 0 is "off"; only the other channels stay as they were.
    slider(r)->setSliderValue(0, true);
    QCOMPARE(level(0, 5), 0);
    QCOMPARE(shown(r), (Shown{ 0, 0, false }));
    // Channels 1 and up must hold exactly what the default image holds for input 5.
    for (int channel = 1; channel < outputChannelCount; ++channel) {
        QMutexLocker locker(&commLock);
        QCOMPARE(workingImage.outputs[channel].mixLevels[5], defaultImage.outputs[channel].mixLevels[5]);
    }
}

void TestMixInputDlg::savedLevelAcrossOffAndOn()
{
    setLevel(0, 3, 80);
    // Input 6 starts at 0, so it has no remembered level.
    setLevel(0, 6, 0);
    panel->InitMixData();
    showAndActivate();
    MixControl *r = row(3);

    // Switching off writes 0 and moves the focus to the row's own field.
    QTest::mouseClick(onOff(r), Qt::LeftButton);
    QCOMPARE(level(0, 3), 0);
    QCOMPARE(shown(r), (Shown{ 0, 0, false }));
    QCOMPARE(QApplication::focusWidget(), field(r));

    // Switching back on restores the 80 the row held before.
    QTest::mouseClick(onOff(r), Qt::LeftButton);
    QCOMPARE(level(0, 3), 80);
    QCOMPARE(shown(r), (Shown{ 80, 80, true }));

    // Moving the slider to 0 switches the row off but keeps what it remembers.
    slider(r)->setSliderValue(0, true);
    QVERIFY(!onOff(r)->isChecked());
    QTest::mouseClick(onOff(r), Qt::LeftButton);
    QCOMPARE(level(0, 3), 80);

    // A row that was never on before comes on at full level.
    QTest::mouseClick(onOff(row(6)), Qt::LeftButton);
    QCOMPARE(level(0, 6), 100);
    QCOMPARE(shown(row(6)), (Shown{ 100, 100, true }));
}

void TestMixInputDlg::savedLevelFollowsTheRowAcrossChannels()
{
    // The remembered level belongs to the row, not to the channel. Channel 1's row 3 holds 0, yet
    // switching it on there brings back the 80 remembered on channel 0, while channel 0 keeps its
    // 0.
    setLevel(0, 3, 80);
    setLevel(1, 3, 0);
    panel->InitMixData();
    QTest::mouseClick(onOff(row(3)), Qt::LeftButton);
    QCOMPARE(level(0, 3), 0);

    // After a channel change, InitMixData is what shows that channel's levels.
    currentOutputChannel = 1;
    panel->InitMixData();
    QCOMPARE(shown(row(3)), (Shown{ 0, 0, false }));
    QTest::mouseClick(onOff(row(3)), Qt::LeftButton);
    QCOMPARE(level(1, 3), 80);
    QCOMPARE(level(0, 3), 0);
}

// Each case gives input i a level of 10 x i, so levelAfter traces directly. Input 2 at 20 goes to
// 21 on Up and to 19 on Down. Input 0 at 0 stays there on Down. Under the optical source, inputs
// 12 and 13 hold 100, because 120 and 130 are capped.
void TestMixInputDlg::keys_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("focused");   // input whose field has the focus, -1 none
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<int>("levelAfter"); // of the input focused before

    const int hi = SourceHighLevel;
    QTest::newRow("Right moves on") << hi << 4 << int(Qt::Key_Right) << true << 5 << 40;
    // Right and Left wrap around among the usable fields: from input 9 Right reaches 0, and from 0
    // Left reaches 9.
    QTest::newRow("Right from the last goes to the first") << hi << 9 << int(Qt::Key_Right) << true << 0 << 90;
    QTest::newRow("Left from the first goes to the last") << hi << 0 << int(Qt::Key_Left) << true << 9 << 0;
    QTest::newRow("Return moves on") << hi << 2 << int(Qt::Key_Return) << true << 3 << 20;
    QTest::newRow("Enter from the last wraps") << hi << 9 << int(Qt::Key_Enter) << true << 0 << 90;
    QTest::newRow("Up steps the field") << hi << 2 << int(Qt::Key_Up) << true << 2 << 21;
    QTest::newRow("Down steps the field") << hi << 2 << int(Qt::Key_Down) << true << 2 << 19;
    QTest::newRow("Down at 0 stays") << hi << 0 << int(Qt::Key_Down) << true << 0 << 0;
    // Escape on a field is consumed without moving the focus or changing the level.
    QTest::newRow("Escape on a field") << hi << 5 << int(Qt::Key_Escape) << true << 5 << 50;
    QTest::newRow("other key on a field") << hi << 5 << int(Qt::Key_A) << false << 5 << 50;
    // With no field focused, Escape, Return and Enter are still consumed, while Right and Up are
    // passed on.
    QTest::newRow("Escape without a field") << hi << -1 << int(Qt::Key_Escape) << true << -1 << 0;
    QTest::newRow("Return without a field") << hi << -1 << int(Qt::Key_Return) << true << -1 << 0;
    QTest::newRow("Enter without a field") << hi << -1 << int(Qt::Key_Enter) << true << -1 << 0;
    QTest::newRow("Right without a field") << hi << -1 << int(Qt::Key_Right) << false << -1 << 0;
    QTest::newRow("Up without a field") << hi << -1 << int(Qt::Key_Up) << false << -1 << 0;
    const int optical = SourceOptical;
    // Under the optical source only 12 and 13 are enabled, so Right from 13 skips every disabled
    // field and wraps to 12.
    QTest::newRow("disabled fields are skipped: Right") << optical << 13 << int(Qt::Key_Right) << true << 12 << 100;
    QTest::newRow("disabled fields are skipped: Left") << optical << 12 << int(Qt::Key_Left) << true << 13 << 100;
}

void TestMixInputDlg::keys()
{
    QFETCH(int, source);
    QFETCH(int, focused);
    QFETCH(int, key);
    QFETCH(bool, consumed);
    QFETCH(int, focusAfter);
    QFETCH(int, levelAfter);

    // Input i holds 10 x i, within 0..100 where it can.
    for (int i = 0; i < 18; ++i)
        setLevel(0, i, qMin(10 * i, 100));
    // The source must be set before InitMixData, which decides the enabled fields the keys walk
    // over.
    setMainSource(source);
    panel->InitMixData();
    showAndActivate();
    if (focused >= 0) {
        field(row(focused))->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), field(row(focused)));
    } else {
        // With no field focused the host holds the focus, and the expected focus afterwards is the
        // host again.
        host->setFocus();
    }

    QCOMPARE(sendKey(key), consumed);
    QWidget *expected = focusAfter >= 0 ? static_cast<QWidget *>(field(row(focusAfter))) : host.get();
    QCOMPARE(QApplication::focusWidget(), expected);
    // The level checked belongs to the input focused before the key, not the one focused after it.
    if (focused >= 0)
        QCOMPARE(level(0, focused), levelAfter);
}

void TestMixInputDlg::returnCommitsTheTypedLevel()
{
    // Typing alone writes nothing. Only Return commits the typed 33, moves the slider, and moves
    // the focus on to input 8.
    setLevel(0, 7, 70);
    panel->InitMixData();
    showAndActivate();
    NumSpin *edit = field(row(7));
    edit->setFocus(Qt::OtherFocusReason);
    // Selecting all first makes the typed digits replace 70 rather than join it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("33"));
    QCOMPARE(level(0, 7), 70);
    QVERIFY(sendKey(Qt::Key_Return));
    QCOMPARE(level(0, 7), 33);
    QCOMPARE(slider(row(7))->sliderValue(), 33);
    QCOMPARE(QApplication::focusWidget(), field(row(8)));
}

// Keys the main window lets through reach the panel from its rows; as a dialog it would hide
// itself on Escape and click a button on Return.
void TestMixInputDlg::dialogKeysNeverCloseThePanel()
{
    setLevel(0, 2, 20);
    panel->InitMixData();
    showAndActivate();
    // Counts clicks of input 2's button, which a dialog's default-button handling of Return or
    // Enter would cause.
    QSignalSpy clicked(onOff(row(2)), &QPushButton::clicked);
    const Qt::Key keys[] = { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter };
    for (Qt::Key key : keys) {
        // Each key goes to the panel, then to a field, then to the focused button.
        QTest::keyClick(panel, key);
        QTest::keyClick(field(row(2)), key);
        onOff(row(2))->setFocus();
        QTest::keyClick(onOff(row(2)), key);
    }
    QVERIFY(panel->isVisible());
    // result() stays 0, so neither accept nor reject ran.
    QCOMPARE(panel->result(), 0);
    QVERIFY(clicked.isEmpty());
    // No key changed input 2's level either.
    QCOMPARE(level(0, 2), 20);
}

void TestMixInputDlg::lockArrivingWhileShownEditsNothing()
{
    setLevel(3, 1, 80);
    setLevel(3, 2, 40);
    // Channel 3 is shown, so the lock marker on channel 9 lies on a channel other than the one
    // being edited.
    currentOutputChannel = 3;
    panel->InitMixData();
    showAndActivate();
    // Remembered before the lock.
    QTest::mouseClick(onOff(row(1)), Qt::LeftButton);
    QCOMPARE(level(3, 1), 0);

    // A read-out meanwhile brings locked data; the window refreshes its panels.
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[9].lockMarker = lockMarkerLocked;
        // dataLocked is derived from whether any channel carries the marker, set here as a
        // read-out would set it.
        dataLocked = anyLockMarker() ? 1 : 0;
    }
    panel->InitMixData();
    // Row 2 shows the locked view, zero and off, although the model holds 40.
    QCOMPARE(shown(row(2)), (Shown{ 0, 0, false }));

    // Every edit path is tried under the lock: the slider, both buttons, a key step, and a typed
    // level committed with Return.
    slider(row(2))->setSliderValue(70, true);
    QTest::mouseClick(onOff(row(2)), Qt::LeftButton);
    QTest::mouseClick(onOff(row(1)), Qt::LeftButton);
    QTest::mouseClick(onOff(row(1)), Qt::LeftButton);
    field(row(2))->setFocus(Qt::OtherFocusReason);
    QVERIFY(sendKey(Qt::Key_Up));
    field(row(2))->selectAll();
    QTest::keyClicks(field(row(2)), QStringLiteral("90"));
    QVERIFY(sendKey(Qt::Key_Return));
    // None of those paths wrote to the model.
    QCOMPARE(level(3, 2), 40);
    QCOMPARE(level(3, 1), 0);
    for (int i = 0; i < 18; ++i)
        QCOMPARE(shown(row(i)), (Shown{ 0, 0, false }));

    // Unlocked again, the row still remembers the level it had before the lock.
    dataLocked = 0;
    panel->InitMixData();
    // Once unlocked, the reload shows the model's 40 again.
    QCOMPARE(shown(row(2)), (Shown{ 40, 40, true }));
    QTest::mouseClick(onOff(row(1)), Qt::LeftButton);
    // Row 1's two clicks under the lock left its remembered 80 alone.
    QCOMPARE(level(3, 1), 80);
}

void TestMixInputDlg::oneFramePerLevelChange_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("input");
    // The record column is the number that every write frame for that source's row must carry.
    QTest::addColumn<int>("record");
    QTest::newRow("high level 3 in record 33") << int(SourceHighLevel) << 3 << 33;
    QTest::newRow("optical 12 in record 34") << int(SourceOptical) << 12 << 34;
    QTest::newRow("player 16 in record 35") << int(SourcePlayer) << 16 << 35;
}

// Two level changes on channel 2, linked with channel 3: two frames of the one record, none for
// the partner.
void TestMixInputDlg::oneFramePerLevelChange()
{
    QFETCH(int, source);
    QFETCH(int, input);
    QFETCH(int, record);

    // The source is set in the simulated processor before connecting, so the read-out brings it
    // into workingSystem, which the block below checks.
    SimulatedConnection link;
    SystemBlock system = link.processor->system();
    system.inputSource = quint8(source);
    link.processor->setSystem(system);
    QVERIFY(link.connectAndReadOut());
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(int(workingSystem.inputSource), source);
        currentOutputChannel = 2;
        // Channels 2 and 3 share link group 1, so the test also shows that the linked partner gets
        // no frame and no change.
        linkGroups[2] = linkGroups[3] = 1;
    }
    const int partnerBefore = level(3, input);
    panel->InitMixData();
    MixControl *r = row(input);
    QVERIFY(field(r)->isEnabled());
    // Neither 37 nor 36 may already be the level, so each of the two edits is a real change and
    // must send a frame.
    QVERIFY(level(2, input) != 37 && level(2, input) != 36);

    slider(r)->setSliderValue(37, true);
    // The write reaches the processor asynchronously, so the comparison is retried for up to ten
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(int(link.processor->scene().outputs[2].mixLevels[input]), 37, 10000);
    field(r)->stepDownOnce();
    QTRY_COMPARE_WITH_TIMEOUT(int(link.processor->scene().outputs[2].mixLevels[input]), 36, 10000);
    // No frame may still be in flight when the log is counted.
    QVERIFY(link.runUntilIdle());

    int frames = 0;
    const auto log = link.processor->requestLog();
    for (const SimulatedProcessor::LoggedRequest &request : log) {
        // Only writes of output-channel data are counted; reads and other data classes are
        // skipped.
        if (request.direction != DirectionWrite || request.dataClass != ClassOutputChannel)
            continue;
        QCOMPARE(int(request.channel), 2);
        QCOMPARE(int(request.record), record);
        ++frames;
    }
    // One frame per level change, and no more.
    QCOMPARE(frames, 2);
    QCOMPARE(level(3, input), partnerBefore);
    QCOMPARE(int(link.processor->scene().outputs[3].mixLevels[input]), partnerBefore);
}

void TestMixInputDlg::grabPanel()
{
    // The levels spread over 0 to 100; input 3, for example, gets 111 mod 101 = 10.
    for (int i = 0; i < 18; ++i)
        setLevel(0, i, (i * 37) % 101);
    // Input 5 is forced to 0, so the picture holds a row that is off.
    setLevel(0, 5, 0);
    panel->InitMixData();
    showAndActivate();
    const QImage chinese = panel->grab().toImage();
    QVERIFY(chinese.save(outputPath(QStringLiteral("mixinputdlg-chinese.png"))));

    // The background picture shows where no row lies; the veil greys the value fields of the
    // rows the source cannot feed.
    const QImage background(QStringLiteral(":/Theme/Default/MixInput/Mixer_BG"));
    // Rows start at y 14, so the pixel (10, 5) lies above every row and must match the background
    // picture.
    QCOMPARE(chinese.pixel(10, 5), background.pixel(10, 5));
    // Two pixels inside the field, which starts at (192, 11) within its row.
    const QPoint inField(194, 13);
    // Under the high-level source, row 12 is veiled and row 2 is not.
    const QRgb veiled = chinese.pixel(row(12)->geometry().topLeft() + inField);
    const QRgb clear = chinese.pixel(row(2)->geometry().topLeft() + inField);
    QVERIFY2(qGray(veiled) > qGray(clear) + 20,
             qPrintable(QStringLiteral("%1 %2").arg(qGray(veiled)).arg(qGray(clear))));

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Language/QT_English.qm")));
    QCoreApplication::installTranslator(&translator);
    panel->RetranslateTexts();
    const QImage english = panel->grab().toImage();
    QVERIFY(english.save(outputPath(QStringLiteral("mixinputdlg-english.png"))));
    // The English picture must differ from the Chinese one.
    QVERIFY(english != chinese);
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestMixInputDlg)
#include "tst_mixinputdlg.moc"
