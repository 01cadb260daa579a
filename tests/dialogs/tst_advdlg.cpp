// The advanced settings: the two fields' texts and steps, their key handling, and the edits
// reaching the simulated processor as system records 8 and 5.

#include "dialogs/advdlg.h"
#include "dialogtesttools.h"
#include "fakemainwindow.h"
#include "simulatedconnection.h"

#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QtTest>

namespace {

NumSpin *field(const AdvDlg &dialog, const char *name)
{
    // Finds a field by object name; the dialog's two NumSpin fields are QSpin_MainSourceDec and
    // QSpin_noise.
    return dialog.findChild<NumSpin *>(QLatin1String(name));
}

void setSystem(int mainSourceDec, int noiseGate)
{
    // The dialog reads and writes workingSystem, which is shared with the communication side, so
    // tests touch it only under commLock.
    QMutexLocker locker(&commLock);
    workingSystem.mainSourceDec = quint8(mainSourceDec);
    workingSystem.noiseGate = quint8(noiseGate);
}

SystemBlock systemNow()
{
    QMutexLocker locker(&commLock);
    // Returns a copy taken under the lock, so each comparison sees one consistent record.
    return workingSystem;
}

bool press(AdvDlg &dialog, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // Calls the dialog's key handler directly; its return value says whether the dialog used the
    // key, and false means the key is left for the main window.
    return dialog.HandleKeyPress(&event);
}

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    // Focus checks need an active window; if activation does not come, the QVERIFY records a
    // failure.
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

class TestAdvDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowAndForm();
    void fieldsShowTheModel_data();
    void fieldsShowTheModel();
    void typedTextCommitsToTheModel_data();
    void typedTextCommitsToTheModel();
    void unchangedCommitKeepsAValueOutOfRange();
    void keysWalkAndStepTheFields();
    void keysWithoutAFocusedFieldGoToTheMainWindow_data();
    void keysWithoutAFocusedFieldGoToTheMainWindow();
    void escapeNeverClosesTheDialog();
    void editsReachTheProcessor();

private:
    FakeMainWindow fakeWindow;
};

void TestAdvDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestAdvDlg::init()
{
    resetDeviceModel();
    // suppressDataErrorBox starts at 0 in each test; only the out-of-range test sets it to 1.
    suppressDataErrorBox = 0;
}

void TestAdvDlg::windowAndForm()
{
    setSystem(30, 55);
    AdvDlg dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("高级"));
    QCOMPARE(dialog.size(), QSize(270, 153));
    QCOMPARE(field(dialog, "QSpin_MainSourceDec")->geometry(), QRect(179, 40, 51, 20));
    QCOMPARE(field(dialog, "QSpin_noise")->geometry(), QRect(180, 90, 51, 20));
    auto *attenuationLabel = dialog.findChild<QLabel *>(QStringLiteral("label_Noise_3"));
    auto *noiseLabel = dialog.findChild<QLabel *>(QStringLiteral("label_Noise"));
    QCOMPARE(attenuationLabel->text(), QStringLiteral("主音量衰减值："));
    QCOMPARE(attenuationLabel->geometry(), QRect(10, 40, 151, 21));
    QCOMPARE(noiseLabel->text(), QStringLiteral("系统噪声门限："));
    QCOMPARE(noiseLabel->geometry(), QRect(13, 90, 151, 20));
    showActive(dialog);
    dialog.grab().save(outputPath(QStringLiteral("advdlg-chinese.png")));

    // The English translator is installed for the rest of this test only; with a noise gate of 0
    // the field then shows OFF.
    EnglishTexts english;
    QVERIFY(english.loaded);
    setSystem(30, 0);
    AdvDlg translated;
    QCOMPARE(translated.windowTitle(), QStringLiteral("Advanced"));
    QCOMPARE(field(translated, "QSpin_noise")->text(), QStringLiteral("OFF"));
    showActive(translated);
    translated.grab().save(outputPath(QStringLiteral("advdlg-english.png")));
}

void TestAdvDlg::fieldsShowTheModel_data()
{
    QTest::addColumn<int>("mainSourceDec");
    QTest::addColumn<int>("noiseGate");
    QTest::addColumn<QString>("attenuationText");
    QTest::addColumn<QString>("noiseText");
    // The attenuation field shows 100 minus the raw value as a percentage, so 30 shows 70%. The
    // gate field shows the raw value minus 120 in dBu, so 55 shows -65dBu, and 0 shows the off
    // word.
    QTest::newRow("defaults") << 0 << 55 << "100%" << "-65dBu";
    QTest::newRow("gate off, 30 down") << 30 << 0 << "70%" << "关闭";
    QTest::newRow("gate 1, all down") << 100 << 1 << "0%" << "-119dBu";
    QTest::newRow("gate at its top") << 10 << 80 << "90%" << "-40dBu";
}

void TestAdvDlg::fieldsShowTheModel()
{
    QFETCH(int, mainSourceDec);
    QFETCH(int, noiseGate);
    QFETCH(QString, attenuationText);
    QFETCH(QString, noiseText);
    setSystem(mainSourceDec, noiseGate);
    AdvDlg dialog;
    QCOMPARE(field(dialog, "QSpin_MainSourceDec")->text(), attenuationText);
    QCOMPARE(field(dialog, "QSpin_noise")->text(), noiseText);
    // Loading the fields is no edit.
    QCOMPARE(systemNow().mainSourceDec, quint8(mainSourceDec));
    QCOMPARE(systemNow().noiseGate, quint8(noiseGate));
}

void TestAdvDlg::typedTextCommitsToTheModel_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("mainSourceDec");
    QTest::addColumn<int>("noiseGate");
    QTest::addColumn<QString>("shown");
    // Typed text is clamped to the field's range before it is stored: 150% becomes 100%, which is
    // raw 0, and -10dBu becomes -40dBu, which is raw 80. The percent sign and the off word are
    // both accepted.
    QTest::newRow("attenuation 70%") << "QSpin_MainSourceDec" << "70" << 30 << 55 << "70%";
    QTest::newRow("attenuation with its sign") << "QSpin_MainSourceDec" << "25%" << 75 << 55 << "25%";
    QTest::newRow("attenuation above 100%") << "QSpin_MainSourceDec" << "150" << 0 << 55 << "100%";
    QTest::newRow("gate off by its word") << "QSpin_noise" << "关闭" << 0 << 0 << "关闭";
    QTest::newRow("gate -100dBu") << "QSpin_noise" << "-100" << 0 << 20 << "-100dBu";
    QTest::newRow("gate above its top") << "QSpin_noise" << "-10" << 0 << 80 << "-40dBu";
}

void TestAdvDlg::typedTextCommitsToTheModel()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(int, mainSourceDec);
    QFETCH(int, noiseGate);
    QFETCH(QString, shown);
    AdvDlg dialog;
    NumSpin *spin = field(dialog, fieldName.toLatin1().constData());
    // Sets the inner line edit's text directly and then commits it, the way a typed value is
    // taken.
    spin->findChild<QLineEdit *>()->setText(typed);
    spin->commitEditedText();
    QCOMPARE(systemNow().mainSourceDec, quint8(mainSourceDec));
    QCOMPARE(systemNow().noiseGate, quint8(noiseGate));
    QCOMPARE(spin->text(), shown);
}

// Values beyond the fields' ranges are shown at the limits: committing what is shown keeps them.
void TestAdvDlg::unchangedCommitKeepsAValueOutOfRange()
{
    // Set before the dialog loads 150 and 95, which lie outside both fields' ranges.
    suppressDataErrorBox = 1;
    setSystem(150, 95);
    AdvDlg dialog;
    for (const char *name : { "QSpin_MainSourceDec", "QSpin_noise" })
        field(dialog, name)->commitEditedText();
    QCOMPARE(systemNow().mainSourceDec, quint8(150));
    QCOMPARE(systemNow().noiseGate, quint8(95));
    // A real step starts from the shown limit: 95 is shown as -40dBu, which is raw 80, and one
    // step down stores 79.
    field(dialog, "QSpin_noise")->stepDownOnce();
    QCOMPARE(systemNow().noiseGate, quint8(79));
}

void TestAdvDlg::keysWalkAndStepTheFields()
{
    setSystem(10, 55);
    AdvDlg dialog;
    showActive(dialog);
    NumSpin *attenuation = field(dialog, "QSpin_MainSourceDec");
    NumSpin *noise = field(dialog, "QSpin_noise");

    // Up raises the shown percentage, which lowers the raw value.
    attenuation->setFocus(Qt::OtherFocusReason);
    QVERIFY(press(dialog, Qt::Key_Up));
    // Raw 10 shows 90%; Up makes it 91%, which is raw 9, and two Downs then reach raw 11, shown as
    // 89%.
    QCOMPARE(systemNow().mainSourceDec, quint8(9));
    QCOMPARE(attenuation->text(), QStringLiteral("91%"));
    QVERIFY(press(dialog, Qt::Key_Down));
    QVERIFY(press(dialog, Qt::Key_Down));
    QCOMPARE(systemNow().mainSourceDec, quint8(11));

    // Right and Left both reach the other field of the two, from either end.
    QVERIFY(press(dialog, Qt::Key_Right));
    QVERIFY(noise->hasFocus());
    QVERIFY(press(dialog, Qt::Key_Right));
    QVERIFY(attenuation->hasFocus());
    QVERIFY(press(dialog, Qt::Key_Left));
    QVERIFY(noise->hasFocus());
    QVERIFY(press(dialog, Qt::Key_Left));
    QVERIFY(attenuation->hasFocus());

    // Return commits what was typed and moves on; Enter does the same from the last field.
    attenuation->findChild<QLineEdit *>()->setText(QStringLiteral("40"));
    QVERIFY(press(dialog, Qt::Key_Return));
    // A typed 40% stores raw 60, since the raw value is 100 minus the percentage.
    QCOMPARE(systemNow().mainSourceDec, quint8(60));
    QVERIFY(noise->hasFocus());
    QVERIFY(press(dialog, Qt::Key_Up));
    QCOMPARE(systemNow().noiseGate, quint8(56));
    noise->findChild<QLineEdit *>()->setText(QStringLiteral("-90"));
    QVERIFY(press(dialog, Qt::Key_Enter));
    // A typed -90dBu stores 30, which is the dBu value plus 120; Enter on the last field wraps
    // focus to the first field.
    QCOMPARE(systemNow().noiseGate, quint8(30));
    QVERIFY(attenuation->hasFocus());

    // Keys the dialog does not use go to the main window.
    QVERIFY(!press(dialog, Qt::Key_Tab));
    QVERIFY(!press(dialog, Qt::Key_A));
}

void TestAdvDlg::keysWithoutAFocusedFieldGoToTheMainWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Left") << int(Qt::Key_Left);
    QTest::newRow("Right") << int(Qt::Key_Right);
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Down") << int(Qt::Key_Down);
}

void TestAdvDlg::keysWithoutAFocusedFieldGoToTheMainWindow()
{
    QFETCH(int, key);
    AdvDlg dialog;
    showActive(dialog);
    dialog.setFocus(Qt::OtherFocusReason);
    QVERIFY(!press(dialog, Qt::Key(key)));
    // Nothing was stepped or committed, so both values keep the reset defaults, raw 0 and 55.
    QCOMPARE(systemNow().mainSourceDec, quint8(0));
    QCOMPARE(systemNow().noiseGate, quint8(55));
}

void TestAdvDlg::escapeNeverClosesTheDialog()
{
    AdvDlg dialog;
    showActive(dialog);
    // The main window hands Escape to the dialog, with or without a focused field: used both times.
    dialog.setFocus(Qt::OtherFocusReason);
    QVERIFY(press(dialog, Qt::Key_Escape));
    field(dialog, "QSpin_noise")->setFocus(Qt::OtherFocusReason);
    QVERIFY(press(dialog, Qt::Key_Escape));
    // And an Escape that reaches the dialog itself does not close it either.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(field(dialog, "QSpin_noise"), Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
}

void TestAdvDlg::editsReachTheProcessor()
{
    SimulatedConnection link;
    QVERIFY(link.connectAndReadOut());
    {
        AdvDlg dialog;
        showActive(dialog);
        field(dialog, "QSpin_MainSourceDec")->setFocus(Qt::OtherFocusReason);
        QVERIFY(press(dialog, Qt::Key_Down));
        QVERIFY(press(dialog, Qt::Key_Right));
        QVERIFY(press(dialog, Qt::Key_Up));
    }
    // Down takes raw 0 to 1, and Up takes the gate from 55 to 56. QTRY waits because the worker
    // sends the writes after the key presses, and the dialog is already destroyed by then.
    QTRY_COMPARE(link.processor->system().mainSourceDec, quint8(1));
    QTRY_COMPARE(link.processor->system().noiseGate, quint8(56));
    const auto log = link.processor->requestLog();
    QStringList writes;
    for (const auto &request : log) {
        if (request.direction == DirectionWrite)
            writes << QStringLiteral("%1/%2").arg(request.dataClass).arg(request.channel);
    }
    // One write of each record, in whichever order the worker found them.
    writes.sort();
    QCOMPARE(writes, QStringList({ "9/5", "9/8" }));
}

QTEST_MAIN(TestAdvDlg)
#include "tst_advdlg.moc"
