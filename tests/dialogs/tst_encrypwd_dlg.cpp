// The data lock: the password field, the three messages, lock, unlock and clearing in the model,
// the buttons when the lock state changes under an open dialog, and the frames that lock, unlock
// and clear the simulated processor.

#include "link/scenejobs.h"
#include "dialogs/encrypwd_dlg.h"
#include "dialogtesttools.h"
#include "fakemainwindow.h"
#include "msgboxanswer.h"
#include "simulatedconnection.h"

#include "link/deviceframe.h"
#include "link/transportstate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "model/tables.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QtTest>

#include <cstring>

namespace {

// Tests the password dialog that locks and unlocks the shared device data, first through the
// global model guarded by commLock and then through a simulated processor connection. The helpers
// in the anonymous namespace set up a locked state the way a read-out leaves it, read the model
// under the lock, predict the cleared scene and keep only the write requests from the processor's
// log. Each test starts from init's reset, unlocked and unconnected model, builds a dialog and
// drives it with clicks and keys. It checks message boxes through BoxRecorder or MsgBoxAnswerer,
// then compares the model or the bytes the processor received. Every lock here uses this
// six-character password.
const QByteArray password("aB3xY9");

// Finds the password field by its object name, so every test depends on the dialog's form keeping
// that name.
QLineEdit *edit(const EncryPwd_Dlg &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"));
}

// Looks up QB_skip, QB_next or QB_CloseDlg by object name rather than by position.
QPushButton *button(const EncryPwd_Dlg &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

// The data as a read-out of locked data leaves them, once the main window has refreshed.
void lockInTheModel(const QByteArray &secret)
{
    // Writes happen under commLock because these globals are shared with the communication side.
    // Only six bytes of secret are copied, so callers must pass at least six. The password goes
    // both into channel 0's record and into lockPassword, the reference an unlock is compared
    // with. dataLocked is set to match.
    QMutexLocker locker(&commLock);
    setLockMarkers(true);
    std::memcpy(workingImage.outputs[0].password, secret.constData(), 6);
    std::memcpy(lockPassword, secret.constData(), 6);
    dataLocked = 1;
}

// Any nonzero dataLocked counts as locked.
bool lockedInTheModel()
{
    QMutexLocker locker(&commLock);
    return dataLocked != 0;
}

// Returns by value, so a test holds a snapshot it can compare with the live image after an action.
PresetImage workingNow()
{
    QMutexLocker locker(&commLock);
    return workingImage;
}

// Wraps a channel's six password bytes in a QByteArray so QCOMPARE can compare and print them.
QByteArray passwordBytes(const OutputChannelRecord &channel)
{
    return QByteArray(reinterpret_cast<const char *>(channel.password), 6);
}

// Focus checks and key clicks need an active window, hence the wait. QVERIFY in a void helper
// returns only from the helper, so the calling test goes on after a failure here.
void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The sixteen channels as clearing leaves them: the defaults by channel type, unlocked.
PresetImage clearedScene(const PresetImage &before)
{
    // Starts from the given image so that fields outside the output channels, such as the scene
    // name, keep their values; only the outputs are rebuilt.
    PresetImage expected = before;
    // Each channel is refilled from the default table, then gets the crossover and mix defaults
    // for its type in workingSystem.channelTypes. The result therefore depends on the types set
    // before the call. The unlocked marker is written last so it stands whatever the fills left
    // there.
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        fillFromTable(expected.outputs[ch], defaultOutputChannel);
        applyDefaultCrossover(expected.outputs[ch], workingSystem.channelTypes[ch]);
        applyDefaultMix(expected.outputs[ch], workingSystem.channelTypes[ch]);
        expected.outputs[ch].lockMarker = lockMarkerUnlocked;
    }
    return expected;
}

// Compares only the outputs array, byte by byte, so the names and the other fields of the two
// images may differ.
bool sameChannels(const PresetImage &a, const PresetImage &b)
{
    return std::memcmp(a.outputs, b.outputs, sizeof a.outputs) == 0;
}

// Keeps the requests at index from or later whose direction is a write. Callers take from as the
// log size before an action, so only that action's writes are seen.
QVector<SimulatedProcessor::LoggedRequest> writesSince(const SimulatedProcessor &processor, int from)
{
    QVector<SimulatedProcessor::LoggedRequest> writes;
    const auto log = processor.requestLog();
    for (int i = from; i < log.size(); ++i) {
        if (log[i].direction == DirectionWrite)
            writes.append(log[i]);
    }
    return writes;
}

} // namespace

// Qt Test runs each private slot as a test in declaration order, with init before and cleanup
// after each one. A slot ending in _data supplies the rows that QFETCH reads in the test of the
// same name.
class TestEncryPwdDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndForm_data();
    void windowAndForm();
    void fieldTakesSixLettersAndDigits_data();
    void fieldTakesSixLettersAndDigits();
    void refusedPasswords_data();
    void refusedPasswords();
    void lockPutsMarkersAndPassword();
    void unlockNeedsTheSamePassword();
    void returnAndEnterConfirm_data();
    void returnAndEnterConfirm();
    void refusedPasswordIsTypedOver_data();
    void refusedPasswordIsTypedOver();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void clearData_data();
    void clearData();
    void clearingWaitsForAJobUnderWay();
    void lockStateChangingUnderTheDialog();

    void lockUnlockAndClearAtTheProcessor();
    void readOutUnlockingUnderTheClearingQuestion_data();
    void readOutUnlockingUnderTheClearingQuestion();

private:
    // Lives as long as the test object. No test here touches it directly.
    FakeMainWindow fakeWindow;
};

void TestEncryPwdDlg::initTestCase()
{
    // Applied once, so geometry checks and grabs are all taken under the current theme.
    applyTheme(currentThemeId);
}

void TestEncryPwdDlg::init()
{
    // Every test starts unlocked, with a zeroed reference password and no connection. The three
    // request flags are reset under commLock, as the tests also read them under it.
    resetDeviceModel();
    dataLocked = 0;
    std::memset(lockPassword, 0, sizeof lockPassword);
    deviceConnected = false;
    QMutexLocker locker(&commLock);
    presetRequest = 0;
    sendSceneRequest = 0;
    sendNameRequest = 0;
}

void TestEncryPwdDlg::cleanup()
{
    // Runs even after a failed check, so no later test starts connected without setting it.
    deviceConnected = false;
}

void TestEncryPwdDlg::windowAndForm_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("skipText");
    QTest::addColumn<int>("skipWidth");
    // The wider "清除数据" grows to the left, keeping the gap of 11 to "确定".
    QTest::addColumn<int>("skipX");
    // In the locked rows the skip button widens from 80 to 90 and moves from x 120 to 110. Both
    // end at 200, 11 short of 确定 at x 211.
    QTest::newRow("unlocked") << false << false << "加密" << "取消" << 80 << 120;
    QTest::newRow("locked") << true << false << "解密" << "清除数据" << 90 << 110;
    QTest::newRow("unlocked, English") << false << true << "Encrypt" << "Cancel" << 80 << 120;
    QTest::newRow("locked, English") << true << true << "Decrypt" << "Clear data" << 90 << 110;
}

void TestEncryPwdDlg::windowAndForm()
{
    QFETCH(bool, locked);
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, skipText);
    QFETCH(int, skipWidth);
    QFETCH(int, skipX);
    // The lock must be in the model before construction, because title and skip text are read
    // right after it.
    if (locked)
        lockInTheModel(password);
    // Held in a unique_ptr, so the English texts are released when the test ends.
    std::unique_ptr<EnglishTexts> translation;
    if (english)
        translation = std::make_unique<EnglishTexts>();

    EncryPwd_Dlg dialog;
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.size(), QSize(318, 180));
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(button(dialog, "QB_skip")->text(), skipText);
    QCOMPARE(button(dialog, "QB_skip")->geometry(), QRect(skipX, 123, skipWidth, 24));
    QCOMPARE(button(dialog, "QB_next")->geometry(), QRect(211, 123, 80, 24));
    // 确定 is checked not to be autoDefault; returnAndEnterConfirm covers how Return confirms.
    QVERIFY(!button(dialog, "QB_next")->autoDefault());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->isHidden());
    QVERIFY(button(dialog, "QB_CloseDlg")->isHidden());
    // The field hides its text, takes at most six characters, has no frame and no context menu,
    // and starts empty in both lock states.
    QLineEdit *field = edit(dialog);
    QCOMPARE(field->geometry(), QRect(95, 50, 191, 28));
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->maxLength(), 6);
    QVERIFY(!field->hasFrame());
    QCOMPARE(field->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(field->text().isEmpty());

    showActive(dialog);
    field->setFocus();
    typeText(field, QStringLiteral("abc123"));
    // The name carries lock state and language, for example encrypwd_dlg-locked-english.png, so
    // the four rows keep separate grabs.
    const QString name = QStringLiteral("encrypwd_dlg-%1%2.png")
                                 .arg(locked ? QStringLiteral("locked") : QStringLiteral("unlocked"),
                                      english ? QStringLiteral("-english") : QString());
    dialog.grab().save(outputPath(name));
}

void TestEncryPwdDlg::fieldTakesSixLettersAndDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Signs, blanks and Chinese characters are dropped as they are typed, and typing stops at six:
    // abcdefgh keeps abcdef.
    QTest::newRow("letters and digits") << "aB3xY9" << "aB3xY9";
    QTest::newRow("signs and blanks dropped") << "a-b c_1!" << "abc1";
    QTest::newRow("Chinese dropped") << "密码12" << "12";
    QTest::newRow("at most six") << "abcdefgh" << "abcdef";
}

void TestEncryPwdDlg::fieldTakesSixLettersAndDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    EncryPwd_Dlg dialog;
    showActive(dialog);
    edit(dialog)->setFocus();
    // Typed key by key rather than set, so each character passes the field's input filter.
    typeText(edit(dialog), typed);
    QCOMPARE(edit(dialog)->text(), kept);
}

void TestEncryPwdDlg::refusedPasswords_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    // Lock and unlock share the empty check and the six-character check, with empty reported
    // first. Only unlocking compares, case-sensitively and in order, so any other six characters
    // give 密码错误! under 错误.
    QTest::newRow("lock, empty") << false << "" << "密码不能为空！" << "警告";
    QTest::newRow("lock, five") << false << "aB3xY" << "请输入6位字符~" << "警告";
    QTest::newRow("lock, one") << false << "a" << "请输入6位字符~" << "警告";
    QTest::newRow("unlock, empty") << true << "" << "密码不能为空！" << "警告";
    QTest::newRow("unlock, five") << true << "aB3xY" << "请输入6位字符~" << "警告";
    QTest::newRow("unlock, other case") << true << "Ab3Xy9" << "密码错误!" << "错误";
    QTest::newRow("unlock, other order") << true << "9Yx3Ba" << "密码错误!" << "错误";
    QTest::newRow("unlock, all in capitals") << true << "AB3XY9" << "密码错误!" << "错误";
}

void TestEncryPwdDlg::refusedPasswords()
{
    QFETCH(bool, locked);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, title);
    if (locked)
        lockInTheModel(password);
    const PresetImage before = workingNow();

    EncryPwd_Dlg dialog;
    showActive(dialog);
    // setText puts the text in directly, so empty and short inputs reach the confirm step
    // unchanged.
    edit(dialog)->setText(typed);
    // Records each message box raised while it lives. Every refusal here raises exactly one box,
    // which closes by itself after 2200 ms.
    BoxRecorder recorder;
    QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, message);
    QCOMPARE(recorder.boxes[0].title, title);
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    // The dialog stays open with its text, and nothing has changed.
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit(dialog)->text(), typed);
    QCOMPARE(lockedInTheModel(), locked);
    // Compares the whole image, not just the outputs, so a refused try must leave every byte of
    // workingImage alone.
    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
}

void TestEncryPwdDlg::lockPutsMarkersAndPassword()
{
    EncryPwd_Dlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("加密"));
    showActive(dialog);
    edit(dialog)->setText(QString::fromLatin1(password));
    BoxRecorder recorder;
    QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
    QVERIFY(recorder.boxes.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    // Every channel gets the marker 0x21 at record byte 289, while the password goes into channel
    // 0 only; the other channels keep their default password bytes.
    const PresetImage after = workingNow();
    for (int ch = 0; ch < outputChannelCount; ++ch)
        QCOMPARE(recordBytes(after.outputs[ch])[289], quint8(0x21));
    // In typing order, as ASCII bytes, at bytes 290..295 of channel 0 only.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(recordBytes(after.outputs[0])) + 290, 6),
             password);
    for (int ch = 1; ch < outputChannelCount; ++ch)
        QCOMPARE(passwordBytes(after.outputs[ch]), passwordBytes(defaultImage.outputs[ch]));
    // The reference password and dataLocked change at once, without waiting for a later read-out.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(lockPassword), 6), password);
    QVERIFY(lockedInTheModel());
    QVERIFY(anyLockMarker());
    // A lock is no edit of the sound: the scene keeps its preset.
    QCOMPARE(presetEdited, quint8(0));
}

void TestEncryPwdDlg::unlockNeedsTheSamePassword()
{
    lockInTheModel(password);
    EncryPwd_Dlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("解密"));
    showActive(dialog);
    BoxRecorder recorder;
    // Differs from the password only in the case of one letter, so it is refused with one box and
    // the data stay locked.
    edit(dialog)->setText(QStringLiteral("aB3xy9"));
    QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
    QCOMPARE(recorder.boxes.size(), 1);
    QVERIFY(lockedInTheModel());

    // The second try matches: no further box appears, the count stays at one, and the dialog
    // accepts.
    edit(dialog)->setText(QString::fromLatin1(password));
    QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!lockedInTheModel());
    const PresetImage after = workingNow();
    // Unlocking rewrites the marker of every channel to 0x20, not only channel 0's.
    for (int ch = 0; ch < outputChannelCount; ++ch)
        QCOMPARE(after.outputs[ch].lockMarker, quint8(0x20));
    // The password stays in channel 0.
    QCOMPARE(passwordBytes(after.outputs[0]), password);
    QVERIFY(!anyLockMarker());
}

void TestEncryPwdDlg::returnAndEnterConfirm_data()
{
    QTest::addColumn<int>("key");
    // The main Return key and the keypad Enter must both confirm; Enter is sent with
    // KeypadModifier, as a keypad press carries it.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestEncryPwdDlg::returnAndEnterConfirm()
{
    QFETCH(int, key);
    EncryPwd_Dlg dialog;
    showActive(dialog);
    edit(dialog)->setFocus();
    typeText(edit(dialog), QString::fromLatin1(password));
    QTest::keyClick(edit(dialog), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Polls, so the dialog may close after a queued step rather than within the key click.
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(lockedInTheModel());
}

void TestEncryPwdDlg::refusedPasswordIsTypedOver_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("Return in the field") << false;
    QTest::newRow("click on 确定") << true;
}

// After "密码错误!" the refused six characters are selected in the field, which has the focus:
// the next try replaces them, and Return sends that one.
void TestEncryPwdDlg::refusedPasswordIsTypedOver()
{
    QFETCH(bool, byClick);
    lockInTheModel(password);
    EncryPwd_Dlg dialog;
    showActive(dialog);
    QLineEdit *field = edit(dialog);
    field->setFocus();
    typeText(field, QStringLiteral("Ab3Xy9"));
    {
        BoxRecorder recorder;
        // In the other row, Return goes to the window and from there to the focused field.
        if (byClick)
            QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
        else
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("密码错误!") });
    }
    QVERIFY(dialog.isVisible());
    QVERIFY(lockedInTheModel());
    // Activated again after the message box, so the focus check reflects the dialog's own focus.
    showActive(dialog);
    QVERIFY(field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("Ab3Xy9"));
    // The refused text is selected, so the first key replaces it and the field ends with exactly
    // these six characters.
    for (char c : password)
        QTest::keyClick(dialog.windowHandle(), c);
    QCOMPARE(field->text(), QString::fromLatin1(password));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!lockedInTheModel());
}

void TestEncryPwdDlg::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("取消") << false;
    QTest::newRow("the title bar's close") << true;
}

void TestEncryPwdDlg::cancelChangesNothing()
{
    QFETCH(bool, byTitleBar);
    const PresetImage before = workingNow();
    EncryPwd_Dlg dialog;
    showActive(dialog);
    edit(dialog)->setText(QString::fromLatin1(password));
    // A zero-delay timer runs the close inside exec's event loop; called before exec, it would
    // leave exec waiting.
    QTimer::singleShot(0, &dialog, [&] {
        if (byTitleBar)
            dialog.close();
        else
            QTest::mouseClick(button(dialog, "QB_skip"), Qt::LeftButton);
    });
    // Both 取消 and the title bar's close end in Rejected, and neither locks nor changes
    // workingImage.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(!lockedInTheModel());
    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
}

void TestEncryPwdDlg::clearData_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("connected") << true << true;
    QTest::newRow("not connected: local only") << false << true;
    QTest::newRow("cancelled") << true << false;
}

void TestEncryPwdDlg::clearData()
{
    QFETCH(bool, connected);
    QFETCH(bool, confirmed);
    // Channels 3 and 7 get non-default values and channel 7 gets type 13, with preset 3 and the
    // name Rock. All of it is copied to deviceMirror, so clearing has something to reset and the
    // mirror shows whether a transfer was prepared.
    lockInTheModel(password);
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[3].gain = 123;
        workingImage.outputs[7].bands[4].gain = 650;
        workingSystem.channelTypes[7] = 13;
        workingSystem.currentPreset = 3;
        writeFixedName(workingImage.name, 14, QStringLiteral("Rock"));
        deviceMirror = workingImage;
    }
    deviceConnected = connected;
    // The connection's read-out has ended, and no other job is under way.
    connectionReadOutEnded = connected;
    {
        QMutexLocker lock(&commLock);
        // An empty job list, so the clearing is not refused the way it is in
        // clearingWaitsForAJobUnderWay.
        sceneJobs().clear();
    }
    const PresetImage before = workingNow();
    const PresetImage mirrorBefore = deviceMirror;
    // Computed after channel 7 became type 13, so its crossover defaults are those of that type:
    // hpfFrequency 5000, checked below.
    const PresetImage expected = clearedScene(workingNow());

    EncryPwd_Dlg dialog;
    showActive(dialog);
    // The recorder answers the clearing question with QB_next to confirm or QB_cancel to decline.
    BoxRecorder recorder(confirmed ? "QB_next" : "QB_cancel");
    // Without a password, but not without asking.
    QTest::mouseClick(button(dialog, "QB_skip"), Qt::LeftButton);
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("是否清除所有通道的数据？") });
    // The question has autoCloseMs 0, against 2200 for the password messages.
    QCOMPARE(recorder.boxes[0].autoCloseMs, 0);
    // Declined: the dialog stays open, still locked, with image, preset and request flags as
    // before.
    if (!confirmed) {
        QVERIFY(dialog.isVisible());
        QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
        QVERIFY(lockedInTheModel());
        QCOMPARE(int(workingSystem.currentPreset), 3);
        QVERIFY(!presetRequest && !sendSceneRequest && !sendNameRequest);
        return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // Held to the end, so the flags, image and mirror are all read under one lock.
    QMutexLocker locker(&commLock);
    QVERIFY(sameChannels(workingImage, expected));
    QCOMPARE(workingImage.outputs[7].hpfFrequency, quint16(5000));
    QCOMPARE(dataLocked, quint8(0));
    // The preset and scene requests are raised only when connected; without a connection the
    // clearing stays in the model.
    QCOMPARE(presetRequest, quint8(connected));
    QCOMPARE(sendSceneRequest, quint8(connected));
    // The cleared scene is "Custom", as after any edit, and the processor is told so with the
    // transfer itself, not by a request of its own.
    QCOMPARE(stringFromFixedBytes(workingImage.name, sceneNameSize), QStringLiteral("Custom"));
    QCOMPARE(int(workingSystem.currentPreset), 0);
    QCOMPARE(sendNameRequest, quint8(0));
    // A ClearData job is under way only in the connected row.
    QCOMPARE(sceneJobs().isUnderWay(SceneJobs::Kind::ClearData), connected);
    // Connected, the scene transfer sends the mirror: it holds the cleared scene.
    QVERIFY(sameChannels(deviceMirror, connected ? expected : mirrorBefore));
    // The reference password is read back from channel 0 by the main window's refresh.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(lockPassword), 6), password);
}

// Connected, with a preset recall under way, the clearing is refused with what is under way: the
// data stay locked, the scene keeps its name, and the recall's requests are the only ones raised.
void TestEncryPwdDlg::clearingWaitsForAJobUnderWay()
{
    lockInTheModel(password);
    deviceConnected = true;
    connectionReadOutEnded = true;
    {
        QMutexLocker locker(&commLock);
        writeFixedName(workingImage.name, 14, QStringLiteral("Rock"));
        sceneJobs().clear();
        // A preset recall is begun and raised, so a job is under way when 清除数据 is confirmed.
        sceneJobs().begin(SceneJobs::Kind::PresetRecall, 1);
        sceneJobs().raise();
    }
    const PresetImage before = workingNow();

    EncryPwd_Dlg dialog;
    showActive(dialog);
    BoxRecorder recorder("QB_next");
    QTest::mouseClick(button(dialog, "QB_skip"), Qt::LeftButton);
    // The recorder confirms the question, then records the busy message as a second box.
    QCOMPARE(recorder.texts(), (QStringList{ QStringLiteral("是否清除所有通道的数据？"),
                                             QStringLiteral("预置场景正在处理中，请稍候！") }));
    QVERIFY(dialog.isVisible());
    QVERIFY(lockedInTheModel());
    const PresetImage after = workingNow();
    // Every byte of the image is unchanged, the name Rock included.
    QVERIFY(std::memcmp(&before, &after, sizeof before) == 0);
    QMutexLocker locker(&commLock);
    // The recall's own requests stay raised, and the clearing adds none of its own.
    QVERIFY(!sendSceneRequest && !sendNameRequest);
    QVERIFY(presetRequest && recallDevicePresetRequest);
    QVERIFY(sceneJobs().isUnderWay(SceneJobs::Kind::PresetRecall));
    // The job list is shared, so the recall is cleared here to keep it out of later tests.
    sceneJobs().clear();
}

void TestEncryPwdDlg::lockStateChangingUnderTheDialog()
{
    // Built unlocked; a read-out then brings locked data, and the main window has not told the
    // dialog: "取消" still only cancels, and the dialog turns into the unlock dialog.
    EncryPwd_Dlg dialog;
    showActive(dialog);
    lockInTheModel(password);
    const PresetImage locked = workingNow();
    // The click on 取消 cancels nothing: the dialog stays open and the channels are untouched.
    QTest::mouseClick(button(dialog, "QB_skip"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(sameChannels(workingNow(), locked));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("解密"));
    QCOMPARE(button(dialog, "QB_skip")->text(), QStringLiteral("清除数据"));
    QCOMPARE(button(dialog, "QB_skip")->width(), 90);
    QCOMPARE(button(dialog, "QB_skip")->geometry(), QRect(110, 123, 90, 24));

    // Unlocked again while open, now told by the main window's refresh: "确定" with a new
    // password locks, it does not compare.
    {
        QMutexLocker locker(&commLock);
        setLockMarkers(false);
        dataLocked = 0;
    }
    // Returns true when the form changed and false on a repeat with nothing new, so repeated
    // refreshes do not disturb it.
    QVERIFY(dialog.followLockState());
    QVERIFY(!dialog.followLockState());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("加密"));
    QCOMPARE(button(dialog, "QB_skip")->text(), QStringLiteral("取消"));
    QCOMPARE(button(dialog, "QB_skip")->geometry(), QRect(120, 123, 80, 24));

    // Locked under it once more: "确定" in the lock dialog must not replace the password that
    // locked the data.
    lockInTheModel(password);
    // Six valid characters, so only the lock state can stop them from locking.
    edit(dialog)->setText(QStringLiteral("zzzzzz"));
    QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(passwordBytes(workingNow().outputs[0]), password);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("解密"));
    // Now an unlock dialog, it compares.
    BoxRecorder recorder;
    // The field still holds zzzzzz, which is now compared and refused.
    QTest::mouseClick(button(dialog, "QB_next"), Qt::LeftButton);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("密码错误!"));
    QVERIFY(lockedInTheModel());

    // And its "清除数据" clears.
    QTest::mouseClick(button(dialog, "QB_skip"), Qt::LeftButton);
    // The recorder is still alive and answers the clearing question; with no connection the
    // clearing is done in the model and the dialog accepts.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!lockedInTheModel());
    QVERIFY(!anyLockMarker());
}

void TestEncryPwdDlg::lockUnlockAndClearAtTheProcessor()
{
    SimulatedConnection link;
    // A gain of 345 on channel 2 is put on the device before connecting, so the cleared scene
    // later shows it back at 600.
    PresetImage onDevice = link.processor->scene();
    onDevice.outputs[2].gain = 345;
    link.processor->setScene(onDevice);
    QVERIFY(link.connectAndReadOut());
    QVERIFY(link.runUntilIdle());
    // A fresh dialog each time takes the current lock state. With skip set, it clicks 清除数据 and
    // expects only the clearing question; otherwise it expects no box.
    const auto runDialog = [](const QString &typed, bool skip) {
        EncryPwd_Dlg dialog;
        dialog.show();
        edit(dialog)->setText(typed);
        BoxRecorder yes;
        QTest::mouseClick(button(dialog, skip ? "QB_skip" : "QB_next"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(yes.boxes.size(), skip ? 1 : 0);
    };

    // Lock: record 36 of every channel, channel 0's with the password; no "Custom".
    int from = link.processor->requestLog().size();
    // from marks the log size before the step; the wait allows the worker up to 10 s to send all
    // sixteen writes.
    runDialog(QString::fromLatin1(password), false);
    QTRY_COMPARE_WITH_TIMEOUT(writesSince(*link.processor, from).size(), outputChannelCount, 10000);
    QVERIFY(link.runUntilIdle());
    auto writes = writesSince(*link.processor, from);
    QCOMPARE(writes.size(), outputChannelCount);
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        QCOMPARE(int(writes[ch].dataClass), int(ClassOutputChannel));
        QCOMPARE(int(writes[ch].channel), ch);
        QCOMPARE(int(writes[ch].record), 36);
        QCOMPARE(int(writes[ch].group), 0);
        // Each lock write is record 36, group 0, with eight bytes. Byte 1 carries the marker and
        // bytes 2 to 7 the password: the same fields lockPutsMarkersAndPassword finds at record
        // bytes 289 and 290 to 295.
        QCOMPARE(writes[ch].payload.size(), 8);
        QCOMPARE(quint8(writes[ch].payload[1]), quint8(0x21));
    }
    QCOMPARE(writes[0].payload, QByteArray("\x20\x21", 2) + password);
    // Channel 5 sends its own password bytes back unchanged around the new marker.
    QCOMPARE(writes[5].payload, QByteArray::fromHex("202120202020" "2000"));
    PresetImage scene = link.processor->scene();
    QCOMPARE(passwordBytes(scene.outputs[0]), password);
    QCOMPARE(scene.outputs[9].lockMarker, quint8(0x21));

    // Unlock with the same six characters: the markers back to blanks, the password kept.
    from = link.processor->requestLog().size();
    runDialog(QString::fromLatin1(password), false);
    QTRY_COMPARE_WITH_TIMEOUT(writesSince(*link.processor, from).size(), outputChannelCount, 10000);
    QVERIFY(link.runUntilIdle());
    writes = writesSince(*link.processor, from);
    QCOMPARE(writes.size(), outputChannelCount);
    // The same sixteen writes, now with marker 0x20 and the password still in channel 0.
    QCOMPARE(writes[0].payload, QByteArray("\x20\x20", 2) + password);
    scene = link.processor->scene();
    QCOMPARE(scene.outputs[15].lockMarker, quint8(0x20));
    QCOMPARE(passwordBytes(scene.outputs[0]), password);

    // Locked again, then cleared: the cleared scene and its name in one muted transfer.
    from = link.processor->requestLog().size();
    runDialog(QString::fromLatin1(password), false);
    QTRY_COMPARE_WITH_TIMEOUT(writesSince(*link.processor, from).size(), outputChannelCount, 10000);
    QVERIFY(link.runUntilIdle());
    // Taken after the re-lock has settled, so the expected scene uses the channel types the
    // read-out brought.
    const PresetImage expected = clearedScene(workingNow());
    from = link.processor->requestLog().size();
    runDialog(QString(), true);
    // Clearing sends 1 + 16 + 1 + 1 = 19 writes: the gate master with payload byte 6 at 0, the
    // sixteen full channel records, the scene name, then the gate master with byte 6 at 1.
    QTRY_COMPARE_WITH_TIMEOUT(writesSince(*link.processor, from).size(), 19, 10000);
    QVERIFY(link.runUntilIdle());
    writes = writesSince(*link.processor, from);
    QCOMPARE(writes.size(), 19);
    QCOMPARE(int(writes.first().channel), int(SystemGateMaster));
    QCOMPARE(quint8(writes.first().payload[6]), quint8(0));
    QCOMPARE(int(writes[17].dataClass), int(ClassSystem));
    QCOMPARE(int(writes[17].channel), int(SystemSceneName));
    QCOMPARE(int(writes.last().channel), int(SystemGateMaster));
    QCOMPARE(quint8(writes.last().payload[6]), quint8(1));
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        QCOMPARE(int(writes[1 + ch].dataClass), int(ClassOutputChannel));
        QCOMPARE(int(writes[1 + ch].channel), ch);
        // Full records this time, not the eight-byte lock record.
        QCOMPARE(writes[1 + ch].payload.size(), int(sizeof(OutputChannelRecord)));
    }
    scene = link.processor->scene();
    QVERIFY(sameChannels(scene, expected));
    // Channel 2's gain of 345 from before the connection is back at the default 600.
    QCOMPARE(scene.outputs[2].gain, quint16(600));
}

void TestEncryPwdDlg::readOutUnlockingUnderTheClearingQuestion_data()
{
    QTest::addColumn<bool>("dialogTold");
    QTest::newRow("the refresh has told the dialog") << true;
    QTest::newRow("the refresh has not told the dialog") << false;
}

// The clearing question is open when a read-out brings the data unlocked, with a tuning of their
// own. "确定" then clears nothing: the tuning the read-out brought stays, and the dialog shows the
// unlocked data, whether the main window's refresh has told it already or not.
void TestEncryPwdDlg::readOutUnlockingUnderTheClearingQuestion()
{
    QFETCH(bool, dialogTold);
    SimulatedConnection link;
    PresetImage locked = link.processor->scene();
    for (OutputChannelRecord &channel : locked.outputs)
        channel.lockMarker = lockMarkerLocked;
    // The device starts locked, with the password in channel 0 and a gain of 250 on channel 3.
    std::memcpy(locked.outputs[0].password, password.constData(), 6);
    locked.outputs[3].gain = 250;
    link.processor->setScene(locked);
    QVERIFY(link.connectAndReadOut());
    QVERIFY(link.runUntilIdle());
    // The main window's part of every read-out: the lock state taken from the records.
    const auto deriveLock = [] {
        QMutexLocker locker(&commLock);
        std::memcpy(lockPassword, workingImage.outputs[0].password, 6);
        // Any channel's marker makes the data locked.
        dataLocked = anyLockMarker() ? 1 : 0;
    };
    deriveLock();

    EncryPwd_Dlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("解密"));
    int refreshes = 0;
    // Runs at the end of each read-out. With the dialog as context, the connection goes when the
    // dialog does; dialogTold decides whether the dialog hears of the new state.
    QObject::connect(link.worker.get(), &DataCommunication::reDataOver, &dialog, [&] {
        deriveLock();
        if (dialogTold)
            dialog.followLockState();
        ++refreshes;
    });
    // The device's scene then becomes unlocked with gain 321, which only the read-out started
    // below brings into the model.
    PresetImage unlocked = locked;
    for (OutputChannelRecord &channel : unlocked.outputs)
        channel.lockMarker = lockMarkerUnlocked;
    unlocked.outputs[3].gain = 321;
    link.processor->setScene(unlocked);
    showActive(dialog);

    const int from = link.processor->requestLog().size();
    // While the clearing question is open, the answerer starts a full read-out, waits up to 10 s
    // for the refresh, and only then confirms. 确定 thus lands after the data arrived unlocked.
    MsgBoxAnswerer answerer([&](QMsgBox *box) {
        link.worker->ReadAllDeviceData();
        QVERIFY(QTest::qWaitFor([&refreshes] { return refreshes > 0; }, 10000));
        clickButton("QB_next")(box);
    });
    QTest::mouseClick(button(dialog, "QB_skip"), Qt::LeftButton);
    QCOMPARE(answerer.texts, QStringList{ QStringLiteral("是否清除所有通道的数据？") });
    // Exactly one refresh ran: the one started from inside the question.
    QCOMPARE(refreshes, 1);

    {
        QMutexLocker locker(&commLock);
        // The model holds what the read-out brought, gain 321 included, and no clearing request
        // was raised.
        QVERIFY(sameChannels(workingImage, unlocked));
        QVERIFY(!presetRequest && !sendSceneRequest && !sendNameRequest);
    }
    QVERIFY(!lockedInTheModel());
    QVERIFY(dialog.isVisible());
    // Both rows end in the lock form, including the one where followLockState was never called.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("加密"));
    QCOMPARE(button(dialog, "QB_skip")->text(), QStringLiteral("取消"));
    QVERIFY(link.runUntilIdle());
    // No write reached the processor after the question opened.
    QVERIFY(writesSince(*link.processor, from).isEmpty());
    QVERIFY(sameChannels(link.processor->scene(), unlocked));
    dialog.close();
}

QTEST_MAIN(TestEncryPwdDlg)
#include "tst_encrypwd_dlg.moc"
