// The device presets: the panel and its two buttons, the preset dialog's buttons and selection,
// the name dialog's limits, store, recall and delete in the model, and the three roads at the
// simulated processor.

#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/mcupresetdlg.h"
#include "dialogs/savedlg.h"
#include "dialogtesttools.h"
#include "fakemainwindow.h"
#include "msgboxanswer.h"
#include "simulatedconnection.h"

#include "link/deviceframe.h"
#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

myPushButton *presetButton(const QWidget &dialog, int number)
{
    // Preset buttons are named with 1-based numbers, QB_UserID1 up to userPresetCount.
    return dialog.findChild<myPushButton *>(QStringLiteral("QB_UserID%1").arg(number));
}

// What a preset button showing `text` looks like, drawn by a button of the same faces.
QImage expectedLook(const QString &text, bool selected)
{
    // A stand-alone button given the preset buttons' faces and colours. Pixel equality with its
    // grab means the same text, faces and state.
    myPushButton reference;
    const QString normal = themeButtonPath + QLatin1String("PG_BG_Normal");
    const QString hover = themeButtonPath + QLatin1String("PG_BG_Focus");
    const QString sel = themeButtonPath + QLatin1String("PG_BG_Sel");
    reference.setStatePixmaps(normal, hover, sel, sel);
    reference.setTextColors(QColor(QStringLiteral("#e2dadb")), QColor(QStringLiteral("#e2dadb")),
                            QColor(QStringLiteral("#fff")), QColor());
    reference.setButtonTexts(text, QString());
    reference.setSelectState(selected, false);
    return reference.grab().toImage();
}

bool looksLike(myPushButton *button, const QString &text, bool selected)
{
    // The selection state is compared first, then the whole rendered picture.
    return button->selectState() == selected
           && button->grab().toImage() == expectedLook(text, selected);
}

// Under commLock, the whole name field of preset number - 1 is cleared, then at most sceneNameSize
// bytes are copied. Shorter names stay zero-padded and longer ones are cut.
void setPresetName(int number, const QByteArray &gbkBytes)
{
    QMutexLocker locker(&commLock);
    std::memset(userPresets[number - 1].name, 0, sceneNameSize);
    std::memcpy(userPresets[number - 1].name, gbkBytes.constData(),
                size_t(qMin(int(gbkBytes.size()), sceneNameSize)));
}

QByteArray nameBytes(const quint8 *field)
{
    // The whole fixed field is returned, padding included, so any leftover byte after a name shows
    // in comparisons.
    return QByteArray(reinterpret_cast<const char *>(field), sceneNameSize);
}

QByteArray paddedName(const QByteArray &text)
{
    // Zero-pads to sceneNameSize. For example, "Live" becomes 4 bytes followed by sceneNameSize -
    // 4 zeros.
    return text + QByteArray(sceneNameSize - text.size(), '\0');
}

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Right press at a point of the dialog, as the toolkit delivers it: to the widget under the point,
// which gets the focus first and passes the press on when it does not take it.
void rightPress(QWidget &dialog, const QPoint &pos)
{
    // childAt returns the deepest child under the point. Background points fall back to the dialog
    // itself.
    QWidget *target = dialog.childAt(pos);
    if (!target)
        target = &dialog;
    // The point is mapped into the target's own coordinates, because QTest positions are local to
    // the widget receiving the event.
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, target->mapFrom(&dialog, pos));
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, target->mapFrom(&dialog, pos));
}

QPoint centreOf(QWidget &dialog, int number)
{
    myPushButton *button = presetButton(dialog, number);
    return button->mapTo(&dialog, button->rect().center());
}

// Types the name into the name dialog once it is up and confirms it.
WhenShown<SaveDlg> *nameTyper(const QString &name)
{
    // The caller owns the returned watcher. Each time a SaveDlg is shown, the lambda replaces the
    // whole name and clicks QB_next.
    return new WhenShown<SaveDlg>([name](SaveDlg *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
        edit->selectAll();
        typeText(edit, name);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    });
}

// Requests since `from`, polls left out, as "W 9/0 g2" or "R 4/7 g5".
QStringList requestsSince(const SimulatedProcessor &processor, int from)
{
    QStringList requests;
    const auto log = processor.requestLog();
    for (int i = from; i < log.size(); ++i) {
        const auto &r = log[i];
        // Leaving the status polls out keeps the list to the requests the dialog's actions cause.
        if (r.dataClass == ClassSystem && r.channel == SystemStatus)
            continue;
        // For example, a write of class 9, channel 0, group 2 becomes "W 9/0 g2".
        requests << QStringLiteral("%1 %2/%3 g%4")
                            .arg(r.direction == DirectionWrite ? QLatin1Char('W') : QLatin1Char('R'))
                            .arg(r.dataClass)
                            .arg(r.channel)
                            .arg(r.group);
    }
    return requests;
}

// The processor receives `expected` after `from`, and nothing else once the worker has found
// nothing more to send.
bool receivesExactly(SimulatedConnection &link, int from, const QStringList &expected)
{
    // QTRY_COMPARE, QVERIFY and QCOMPARE return from the enclosing function on failure, which
    // needs a void function. The lambda provides one, and the helper reports the outcome through
    // currentTestFailed.
    [&] {
        // This waits up to 10 s for the expected list, lets the link run until idle, then compares
        // again, so any extra request sent later also fails.
        QTRY_COMPARE_WITH_TIMEOUT(requestsSince(*link.processor, from), expected, 10000);
        QVERIFY(link.runUntilIdle());
        QCOMPARE(requestsSince(*link.processor, from), expected);
    }();
    return !QTest::currentTestFailed();
}

QStringList channelRequests(char direction, int group)
{
    QStringList requests;
    // Builds one class-4 entry per output channel in the given group. For example, ('W', 2) gives
    // "W 4/0 g2" up to channel outputChannelCount - 1.
    for (int ch = 0; ch < outputChannelCount; ++ch)
        requests << QStringLiteral("%1 4/%2 g%3").arg(QLatin1Char(direction)).arg(ch).arg(group);
    return requests;
}

bool sameChannels(const PresetImage &a, const PresetImage &b)
{
    // Only the channel data is compared; names may differ.
    return std::memcmp(a.outputs, b.outputs, sizeof a.outputs) == 0;
}

} // namespace

class TestMCUPresetDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelAndItsButtons();
    void panelButtonReplacesTheDialog();
    void presetDialogForm_data();
    void presetDialogForm();
    void buttonTextsAndSelection_data();
    void buttonTextsAndSelection();
    void retranslationRereadsTheNames();
    void leftClickWhileDisconnected_data();
    void leftClickWhileDisconnected();

    void nameDialogForm();
    void returnAndEnterConfirmTheName_data();
    void returnAndEnterConfirmTheName();
    void nameTable_data();
    void nameTable();
    void nameFromTheProcessorShownWhole();
    void editLimitCutsWholeCharactersAndKeepsTheCaret();

    void storeCopiesTheMirror();
    void storeCancelledChangesNothing();
    void connectionLostWhileTheNameIsTyped();
    void recall_data();
    void recall();
    void deletePreset_data();
    void deletePreset();
    void deleteActsOnlyOnTheButtonUnderThePress();

    void storeRecallAndDeleteAtTheProcessor();

private:
    FakeMainWindow fakeWindow;
};

void TestMCUPresetDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestMCUPresetDlg::init()
{
    resetDeviceModel();
    deviceConnected = false;
    // The connections of these tests have their read-out behind them: deviceConnected alone
    // tells whether one runs.
    connectionReadOutEnded = true;
    QMutexLocker locker(&commLock);
    // Pending scene jobs are cleared, so none left by an earlier test is still waiting when this
    // test asks for a preset.
    sceneJobs().clear();
    // The name dialog writes an accepted name into presetNameEntry, so it starts each test zeroed.
    std::memset(presetNameEntry, 0, sizeof presetNameEntry);
}

void TestMCUPresetDlg::cleanup()
{
    deviceConnected = false;
    connectionReadOutEnded = false;
    // Preset and name dialogs are opened without a parent and outlive their test function.
    // deleteLater followed by sending DeferredDelete events destroys them before the next test.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (qobject_cast<MCUPreset_Load_Save_Dlg *>(window) || qobject_cast<SaveDlg *>(window))
            window->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMCUPresetDlg::panelAndItsButtons()
{
    QWidget bar;
    bar.resize(200, 40);
    // The panel is parented to the stack bar and destroyed with it.
    auto *panel = new MCUPresetDlg(&bar);
    QCOMPARE(panel->size(), QSize(374, 93));
    // The panel is shrunk to 115 x 32, but its children keep their places. The label at (330, 70)
    // lies outside that area.
    panel->setGeometry(40, 4, 115, 32);
    auto *read = panel->findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset"));
    auto *write = panel->findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset"));
    auto *label = panel->findChild<QLabel *>(QStringLiteral("MCUPresetlabel"));
    QCOMPARE(read->text(), QStringLiteral("调用"));
    QCOMPARE(write->text(), QStringLiteral("存储"));
    QCOMPARE(label->text(), QStringLiteral("预置"));
    QCOMPARE(read->geometry(), QRect(12, 4, 42, 20));
    QCOMPARE(write->geometry(), QRect(60, 4, 42, 20));
    QCOMPARE(label->geometry(), QRect(330, 70, 51, 20));
    for (QPushButton *button : { read, write }) {
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(button->toolTip().isEmpty());
    }
    bar.setStyleSheet(QStringLiteral("background:#2b2b2b"));
    showActive(bar);
    bar.grab().save(outputPath(QStringLiteral("mcupresetdlg-panel.png")));

    // While this object lives, retranslate() switches the panel to the English texts.
    EnglishTexts english;
    QVERIFY(english.loaded);
    panel->retranslate();
    QCOMPARE(read->text(), QStringLiteral("Load"));
    QCOMPARE(write->text(), QStringLiteral("Save"));
    QCOMPARE(label->text(), QStringLiteral("Preset"));
    bar.grab().save(outputPath(QStringLiteral("mcupresetdlg-panel-english.png")));
}

void TestMCUPresetDlg::panelButtonReplacesTheDialog()
{
    MCUPresetDlg panel;
    auto *read = panel.findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset"));
    auto *write = panel.findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset"));
    // A left press opens a parentless, non-modal preset dialog, which shownWindow then finds among
    // the windows.
    QTest::mouseClick(read, Qt::LeftButton);
    QPointer<MCUPreset_Load_Save_Dlg> first = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(first);
    QVERIFY(!first->isModal());
    QVERIFY(!first->parent());
    QCOMPARE(first->windowTitle(), QStringLiteral("加载机器预置场景"));

    // The second press destroys the first dialog, which the QPointer shows by going null, and
    // opens a new one in store mode.
    QTest::mouseClick(write, Qt::LeftButton);
    QVERIFY(!first);
    auto *second = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(second);
    QCOMPARE(second->windowTitle(), QStringLiteral("另存为机器预置场景"));

    // Closed by the title bar it only hides; the next press replaces it.
    QPointer<MCUPreset_Load_Save_Dlg> hidden = second;
    second->close();
    QVERIFY(hidden);
    QTest::mouseClick(read, Qt::LeftButton);
    QVERIFY(!hidden);
    int open = 0;
    // Counting every top-level preset dialog proves the replaced one is really gone.
    for (QWidget *window : QApplication::topLevelWidgets())
        open += qobject_cast<MCUPreset_Load_Save_Dlg *>(window) ? 1 : 0;
    QCOMPARE(open, 1);
}

void TestMCUPresetDlg::presetDialogForm_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("firstButton");
    // Mode 0 is store and mode 1 is recall, as the English titles show. Both modes share the note
    // and the numbered button text.
    QTest::newRow("store") << 0 << false << "另存为机器预置场景" << "注：鼠标右键可删除内置音效。" << "预置1";
    QTest::newRow("recall") << 1 << false << "加载机器预置场景" << "注：鼠标右键可删除内置音效。" << "预置1";
    QTest::newRow("store, English") << 0 << true << "Save as device preset"
                                    << "Note: right-click a preset to delete it." << "Preset 1";
    QTest::newRow("recall, English") << 1 << true << "Load device preset"
                                     << "Note: right-click a preset to delete it." << "Preset 1";
}

void TestMCUPresetDlg::presetDialogForm()
{
    QFETCH(int, mode);
    QFETCH(bool, english);
    QFETCH(QString, title);
    QFETCH(QString, note);
    QFETCH(QString, firstButton);
    // The translation is set up before the dialog is built, so its constructor already picks the
    // English texts.
    std::unique_ptr<EnglishTexts> translation;
    if (english)
        translation = std::make_unique<EnglishTexts>();
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(mode);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QCOMPARE(dialog.size(), QSize(388, 204));
    QCOMPARE(dialog.windowTitle(), title);
    auto *noteLabel = dialog.findChild<QLabel *>(QStringLiteral("Qlabel_MCUFile"));
    QCOMPARE(noteLabel->text(), note);
    QCOMPARE(noteLabel->geometry(), QRect(22, 160, 321, 41));
    // The dialog's own title label and close button are hidden. The window frame supplies the
    // close button, as the flags require.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->isHidden());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("QB_CloseDlg"))->isHidden());
    showActive(dialog);
    for (int n = 1; n <= userPresetCount; ++n) {
        myPushButton *button = presetButton(dialog, n);
        QCOMPARE(button->size(), QSize(110, 38));
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
        // The preset label is not the QPushButton text, so it is checked through looksLike
        // instead.
        QVERIFY(button->text().isEmpty());
    }
    QCOMPARE(presetButton(dialog, 1)->mapTo(&dialog, QPoint(0, 0)).y(), 41);
    // Buttons 1 and 4 start rows 60 px apart, at y 41 and y 101.
    QCOMPARE(presetButton(dialog, 4)->mapTo(&dialog, QPoint(0, 0)).y(), 101);
    QVERIFY(looksLike(presetButton(dialog, 1), firstButton, false));
    const QString name = QStringLiteral("mcupreset_load_save_dlg-%1%2.png")
                                 .arg(mode == 0 ? QStringLiteral("store") : QStringLiteral("recall"),
                                      english ? QStringLiteral("-english") : QString());
    dialog.grab().save(outputPath(name));
}

void TestMCUPresetDlg::buttonTextsAndSelection_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("currentPreset");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("selected");
    // Names appear only when connected. Blank or all-space names fall back to the numbered text,
    // and "  Club mix   " is shown trimmed. A button is selected only when connected and
    // currentPreset is non-zero.
    const QStringList numbered = { "预置1", "预置2", "预置3", "预置4", "预置5", "预置6" };
    const QStringList names = { "Rock", "预置2", "爵士乐", "Club mix", "预置5", "Talk" };
    QTest::newRow("disconnected, names known") << false << true << 4 << numbered << 0;
    QTest::newRow("connected, blank names") << true << false << 0 << numbered << 0;
    QTest::newRow("connected, blank names, preset 2") << true << false << 2 << numbered << 2;
    QTest::newRow("connected, names, preset 4") << true << true << 4 << names << 4;
    QTest::newRow("connected, names, no preset") << true << true << 0 << names << 0;
}

void TestMCUPresetDlg::buttonTextsAndSelection()
{
    QFETCH(bool, connected);
    QFETCH(bool, named);
    QFETCH(int, currentPreset);
    QFETCH(QStringList, texts);
    QFETCH(int, selected);
    if (named) {
        setPresetName(1, "Rock");
        // Non-ASCII names are held in the model as GBK bytes.
        setPresetName(3, toGbk(QStringLiteral("爵士乐")));
        setPresetName(4, "  Club mix   ");
        setPresetName(6, "Talk");
        setPresetName(5, QByteArray(15, ' '));
    }
    {
        QMutexLocker locker(&commLock);
        workingSystem.currentPreset = quint8(currentPreset);
    }
    deviceConnected = connected;
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(1);
    showActive(dialog);
    for (int n = 1; n <= userPresetCount; ++n)
        QVERIFY2(looksLike(presetButton(dialog, n), texts[n - 1], n == selected),
                 qPrintable(QStringLiteral("preset %1").arg(n)));
    if (connected && named && currentPreset == 4)
        dialog.grab().save(outputPath(QStringLiteral("mcupreset_load_save_dlg-named.png")));
}

void TestMCUPresetDlg::retranslationRereadsTheNames()
{
    deviceConnected = true;
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(0);
    showActive(dialog);
    // An open dialog does not follow the model until the language is switched.
    setPresetName(2, "Later");
    QVERIFY(looksLike(presetButton(dialog, 2), QStringLiteral("预置2"), false));
    EnglishTexts english;
    dialog.RetranslateTexts();
    QVERIFY(looksLike(presetButton(dialog, 2), QStringLiteral("Later"), false));
    QVERIFY(looksLike(presetButton(dialog, 3), QStringLiteral("Preset 3"), false));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save as device preset"));
}

void TestMCUPresetDlg::leftClickWhileDisconnected_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("store") << 0;
    QTest::newRow("recall") << 1;
}

void TestMCUPresetDlg::leftClickWhileDisconnected()
{
    QFETCH(int, mode);
    // Whole-image snapshot, so any change a disconnected click made would show.
    const PresetImage before = workingImage;
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(mode);
    showActive(dialog);
    BoxRecorder recorder;
    // Any name dialog that opened would be rejected and counted. times staying 0 proves none
    // opened.
    WhenShown<SaveDlg> nameDialogs([](SaveDlg *d) { d->reject(); });
    QTest::mouseClick(presetButton(dialog, 3), Qt::LeftButton);
    QCOMPARE(recorder.texts(), QStringList{ "未连接设备！" });
    QCOMPARE(recorder.titles(), QStringList{ "警告" });
    // The warning closes itself after 2200 ms.
    QCOMPARE(recorder.autoCloseTimes(), QList<int>{ 2200 });
    QCOMPARE(nameDialogs.times, 0);
    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
    QCOMPARE(int(workingSystem.currentPreset), 0);
    QVERIFY(looksLike(presetButton(dialog, 3), QStringLiteral("预置3"), false));
}

void TestMCUPresetDlg::nameDialogForm()
{
    setPresetName(3, "Rock");
    SaveDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("请输入场景名"));
    // Setting the number switches the title to the numbered one and loads preset 3's stored name
    // into the edit.
    dialog.SetPresetNumber(3);
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QCOMPARE(dialog.size(), QSize(348, 180));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("序号:3"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("QLabel_Name"))->text(), QStringLiteral("序号:3"));
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
    QCOMPARE(edit->text(), QStringLiteral("Rock"));
    QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!edit->acceptDrops());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->isHidden());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("QB_CloseDlg"))->isHidden());
    showActive(dialog);
    // Checked after showing, once the layout has placed its widget.
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("layoutWidget"))->geometry(), QRect(10, 130, 321, 30));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("QB_next"))->height(), 24);
    dialog.grab().save(outputPath(QStringLiteral("savedlg.png")));

    EnglishTexts english;
    SaveDlg translated;
    translated.SetPresetNumber(5);
    QCOMPARE(translated.windowTitle(), QStringLiteral("No.5"));
    showActive(translated);
    translated.grab().save(outputPath(QStringLiteral("savedlg-english.png")));
}

void TestMCUPresetDlg::returnAndEnterConfirmTheName_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestMCUPresetDlg::returnAndEnterConfirmTheName()
{
    QFETCH(int, key);
    SaveDlg dialog;
    dialog.SetPresetNumber(4);
    showActive(dialog);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
    edit->setFocus();
    edit->selectAll();
    typeText(edit, QStringLiteral("Club"));
    // Keypad Enter is sent with KeypadModifier, as the keypad delivers it.
    QTest::keyClick(edit, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // QTRY_VERIFY polls until the dialog hides, in case the hiding comes through an event.
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The first 14 bytes of the entry hold "Club" followed by 10 zeros.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(presetNameEntry), 14), QByteArray("Club") + QByteArray(10, '\0'));
}

void TestMCUPresetDlg::nameTable_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("stored");
    // The limit is 13 GBK bytes. "摇滚乐现场版A" is 6 x 2 + 1 = 13 bytes. Blanks around a name are
    // trimmed, and blank or empty names are refused with a warning.
    QTest::newRow("13 ASCII") << "ABCDEFGHIJKLM" << true << "" << QByteArray("ABCDEFGHIJKLM");
    QTest::newRow("6 CJK and a letter")
            << "摇滚乐现场版A" << true << "" << toGbk(QStringLiteral("摇滚乐现场版A"));
    QTest::newRow("blanks around") << "  Live  " << true << "" << QByteArray("Live");
    QTest::newRow("blanks only") << "     " << false << "名称不能为空！" << QByteArray();
    QTest::newRow("empty") << "" << false << "名称不能为空！" << QByteArray();
    QTest::newRow("too long: cut as it is typed")
            << "ABCDEFGHIJKLMNOP" << true << "" << QByteArray("ABCDEFGHIJKLM");
}

void TestMCUPresetDlg::nameTable()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    QFETCH(QByteArray, stored);
    // Filling with 0x55 shows both cases. A refused name leaves it untouched, and an accepted one
    // overwrites it with the name and zero padding.
    std::memset(presetNameEntry, 0x55, sizeof presetNameEntry);
    SaveDlg dialog;
    dialog.SetPresetNumber(1);
    showActive(dialog);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
    edit->selectAll();
    typeText(edit, typed);
    BoxRecorder recorder;
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    if (accepted) {
        QVERIFY(recorder.texts().isEmpty());
        // The first 14 bytes hold the stored bytes, then zeros up to 14.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(presetNameEntry), 14),
                 stored + QByteArray(14 - stored.size(), '\0'));
        // EnteredName returns the trimmed text, limited to 13 characters.
        QCOMPARE(dialog.EnteredName(), QString(typed.trimmed()).left(13));
    } else {
        QCOMPARE(recorder.texts(), QStringList{ message });
        QCOMPARE(recorder.titles(), QStringList{ "警告" });
        QVERIFY(dialog.isVisible());
        QCOMPARE(edit->text(), typed);
        QCOMPARE(presetNameEntry[0], quint8(0x55));
    }
}

void TestMCUPresetDlg::nameFromTheProcessorShownWhole()
{
    // 15 GBK bytes, as the processor may hold them: shown whole, refused as they stand.
    const QByteArray fifteen = toGbk(QStringLiteral("ABCDEFGHIJK摇滚"));
    // 11 ASCII bytes plus 2 CJK characters at 2 bytes each make 15.
    QCOMPARE(fifteen.size(), 15);
    setPresetName(2, fifteen);
    SaveDlg dialog;
    dialog.SetPresetNumber(2);
    showActive(dialog);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
    QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJK摇滚"));
    BoxRecorder recorder;
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    // Too many bytes raises an error box rather than a warning, and the dialog stays open with the
    // text untouched.
    QCOMPARE(recorder.texts(), QStringList{ "字符长度错误！" });
    QCOMPARE(recorder.titles(), QStringList{ "错误" });
    QCOMPARE(recorder.autoCloseTimes(), QList<int>{ 2200 });
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->text(), QStringLiteral("ABCDEFGHIJK摇滚"));

    // The first edit cuts it: the two-byte character that would pass byte 13 goes whole.
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    // Deleting "A" leaves 10 + 2 x 2 = 14 bytes, one over 13. The last character goes whole,
    // leaving 12 bytes.
    QCOMPARE(edit->text(), QStringLiteral("BCDEFGHIJK摇"));
    QCOMPARE(toGbk(edit->text()).size(), 12);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestMCUPresetDlg::editLimitCutsWholeCharactersAndKeepsTheCaret()
{
    SaveDlg dialog;
    dialog.SetPresetNumber(1);
    showActive(dialog);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
    edit->setFocus();
    edit->selectAll();
    typeText(edit, QStringLiteral("ABCDEFGHIJK"));

    // A text that fits is left alone: the caret stays where it was typed.
    edit->setCursorPosition(3);
    typeText(edit, QStringLiteral("x"));
    // 12 ASCII bytes fit, so the text and caret are left as typed.
    QCOMPARE(edit->text(), QStringLiteral("ABCxDEFGHIJK"));
    QCOMPARE(edit->cursorPosition(), 4);

    // 12 bytes and a two-byte character make 14: the character does not fit and is not split.
    edit->setCursorPosition(12);
    typeText(edit, QStringLiteral("摇"));
    QCOMPARE(edit->text(), QStringLiteral("ABCxDEFGHIJK"));

    // Typed in the middle, the text is cut at its end and the caret stays after the typing.
    edit->setCursorPosition(2);
    typeText(edit, QStringLiteral("yz"));
    // "yz" at position 2 makes 14 bytes. The last "K" is cut to reach 13, and the caret stays at
    // 4, right after "yz".
    QCOMPARE(edit->text(), QStringLiteral("AByzCxDEFGHIJ"));
    QCOMPARE(edit->cursorPosition(), 4);
    QCOMPARE(toGbk(edit->text()).size(), 13);
}

void TestMCUPresetDlg::storeCopiesTheMirror()
{
    deviceConnected = true;
    {
        QMutexLocker locker(&commLock);
        workingSystem.currentPreset = 4;
        // An edit that has not reached the processor yet.
        workingImage.outputs[6].gain = 111;
        workingImage.outputs[0].bands[3].gain = 700;
        deviceMirror.outputs[6].gain = 222;
    }
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(0);
    showActive(dialog);
    // currentPreset 4 shows button 4 selected before the store.
    QVERIFY(looksLike(presetButton(dialog, 4), QStringLiteral("预置4"), true));
    std::unique_ptr<WhenShown<SaveDlg>> typer(nameTyper(QStringLiteral("Live")));
    QTest::mouseClick(presetButton(dialog, 2), Qt::LeftButton);
    QCOMPARE(typer->times, 1);

    QMutexLocker locker(&commLock);
    QCOMPARE(nameBytes(userPresets[1].name), paddedName("Live"));
    QCOMPARE(nameBytes(workingImage.name), paddedName("Live"));
    QVERIFY(sameChannels(userPresets[1], deviceMirror));
    QCOMPARE(userPresets[1].outputs[6].gain, quint16(222));
    QCOMPARE(userPresets[1].outputs[0].bands[3].gain, quint16(600));
    QCOMPARE(int(workingSystem.currentPreset), 2);
    // The store sets the general preset request and the store request for the worker, and leaves
    // the recall request clear.
    QCOMPARE(selectedDevicePreset, 2);
    QCOMPARE(presetRequest, quint8(1));
    QCOMPARE(storeDevicePresetRequest, quint8(1));
    QCOMPARE(recallDevicePresetRequest, quint8(0));
    locker.unlock();
    for (int n = 1; n <= userPresetCount; ++n) {
        const QString text = n == 2 ? QStringLiteral("Live") : QStringLiteral("预置%1").arg(n);
        QVERIFY2(looksLike(presetButton(dialog, n), text, n == 2), qPrintable(text));
    }
}

void TestMCUPresetDlg::storeCancelledChangesNothing()
{
    deviceConnected = true;
    setPresetName(2, "Old");
    const PresetImage preset = userPresets[1];
    const PresetImage working = workingImage;
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(0);
    showActive(dialog);
    // QB_skip cancels after typing. The model, the current preset and the requests must all stay
    // as they were.
    WhenShown<SaveDlg> canceller([](SaveDlg *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
        typeText(edit, QStringLiteral("New"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("QB_skip")), Qt::LeftButton);
    });
    QTest::mouseClick(presetButton(dialog, 2), Qt::LeftButton);
    QCOMPARE(canceller.times, 1);
    // The whole PresetImage is compared, name and channels alike.
    QVERIFY(std::memcmp(&preset, &userPresets[1], sizeof preset) == 0);
    QVERIFY(std::memcmp(&working, &workingImage, sizeof working) == 0);
    QCOMPARE(int(workingSystem.currentPreset), 0);
    QCOMPARE(presetRequest, quint8(0));
    QVERIFY(looksLike(presetButton(dialog, 2), QStringLiteral("Old"), false));
}

void TestMCUPresetDlg::connectionLostWhileTheNameIsTyped()
{
    deviceConnected = true;
    const PresetImage preset = userPresets[2];
    {
        QMutexLocker locker(&commLock);
        deviceMirror.outputs[1].gain = 77;
    }
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(0);
    showActive(dialog);
    WhenShown<SaveDlg> typer([](SaveDlg *d) {
        // The connection drops while the name dialog is open. The name is still kept, but the copy
        // and the requests are skipped.
        deviceConnected = false;
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
        edit->selectAll();
        typeText(edit, QStringLiteral("Gone"));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
    });
    QTest::mouseClick(presetButton(dialog, 3), Qt::LeftButton);
    QCOMPARE(typer.times, 1);
    // The name is kept here and the preset made current, but no channel is copied or sent.
    QMutexLocker locker(&commLock);
    QCOMPARE(nameBytes(userPresets[2].name), paddedName("Gone"));
    QCOMPARE(nameBytes(workingImage.name), paddedName("Gone"));
    QVERIFY(sameChannels(userPresets[2], preset));
    QCOMPARE(int(workingSystem.currentPreset), 3);
    QCOMPARE(presetRequest, quint8(0));
    QCOMPARE(storeDevicePresetRequest, quint8(0));
}

void TestMCUPresetDlg::recall_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected") << true;
    QTest::newRow("disconnected") << false;
}

void TestMCUPresetDlg::recall()
{
    QFETCH(bool, connected);
    deviceConnected = true;
    setPresetName(5, "Jazz");
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(1);
    showActive(dialog);
    // The dialog is built while connected, so names are shown, then set to the row's state before
    // the recall.
    deviceConnected = connected;
    const PresetImage channelsBefore = workingImage;
    // A recall from code, as a click does it once connected.
    dialog.LoadDevicePreset(4);
    QMutexLocker locker(&commLock);
    QCOMPARE(nameBytes(workingImage.name), paddedName("Jazz"));
    // A recall changes only the working name at once. The channels come later, through the
    // worker's reads.
    QVERIFY(sameChannels(workingImage, channelsBefore));
    QCOMPARE(selectedDevicePreset, 5);
    QCOMPARE(int(workingSystem.currentPreset), 5);
    // The name and current preset change either way. The requests are set only while connected.
    QCOMPARE(presetRequest, quint8(connected));
    QCOMPARE(recallDevicePresetRequest, quint8(connected));
    QCOMPARE(storeDevicePresetRequest, quint8(0));
    locker.unlock();
    QVERIFY(looksLike(presetButton(dialog, 5), QStringLiteral("Jazz"), true));
    QVERIFY(looksLike(presetButton(dialog, 1), QStringLiteral("预置1"), false));
}

void TestMCUPresetDlg::deletePreset_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("currentPreset");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("the current preset") << 2 << 2 << true << true;
    QTest::newRow("another preset") << 5 << 2 << true << true;
    QTest::newRow("declined") << 2 << 2 << true << false;
    QTest::newRow("not connected") << 6 << 6 << false << true;
}

void TestMCUPresetDlg::deletePreset()
{
    QFETCH(int, number);
    QFETCH(int, currentPreset);
    QFETCH(bool, connected);
    QFETCH(bool, confirm);
    // With every preset named "Scene n", a deletion shows up as the numbered fallback text.
    for (int n = 1; n <= userPresetCount; ++n)
        setPresetName(n, QByteArray("Scene ") + QByteArray::number(n));
    {
        QMutexLocker locker(&commLock);
        workingSystem.currentPreset = quint8(currentPreset);
    }
    deviceConnected = true;
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(0);
    showActive(dialog);
    deviceConnected = connected;
    const QByteArray nameBefore = nameBytes(userPresets[number - 1].name);

    // The recorder answers the question with the given button: QB_next confirms and QB_cancel
    // declines.
    BoxRecorder recorder(confirm ? "QB_next" : "QB_cancel");
    WhenShown<SaveDlg> nameDialogs([](SaveDlg *d) { d->reject(); });
    rightPress(dialog, centreOf(dialog, number));
    const QString question = QStringLiteral("是否删除第%1组预置场景？").arg(number);
    QCOMPARE(recorder.texts().value(0), question);
    // The delete question does not close by itself.
    QCOMPARE(recorder.autoCloseTimes().value(0), 0);
    QCOMPARE(nameDialogs.times, 0);
    // A deletion needs both a confirmation and a connection. Confirming while disconnected brings
    // a second box instead.
    const bool deleted = confirm && connected;
    if (confirm && !connected)
        QCOMPARE(recorder.texts(), QStringList({ question, "未找到设备！" }));
    else
        QCOMPARE(recorder.texts().size(), 1);

    QMutexLocker locker(&commLock);
    QCOMPARE(nameBytes(userPresets[number - 1].name), deleted ? QByteArray(16, '\0') : nameBefore);
    QCOMPARE(deletePresetRequest, deleted ? number : 0);
    // presetEdited is set only when the deleted preset is the current one. currentPreset itself
    // keeps its number in the model.
    QCOMPARE(presetEdited, quint8(deleted && number == currentPreset));
    QCOMPARE(int(workingSystem.currentPreset), currentPreset);
    locker.unlock();
    const QString text = deleted ? QStringLiteral("预置%1").arg(number)
                                 : QStringLiteral("Scene %1").arg(number);
    // A deleted current preset loses its selection along with its name.
    QVERIFY(looksLike(presetButton(dialog, number), text, !deleted && number == currentPreset));
}

void TestMCUPresetDlg::deleteActsOnlyOnTheButtonUnderThePress()
{
    deviceConnected = true;
    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(1);
    showActive(dialog);
    // A left click recalls preset 3 and leaves the focus on its button; it never deletes.
    BoxRecorder recorder("QB_cancel");
    QTest::mouseClick(presetButton(dialog, 3), Qt::LeftButton);
    // The left click leaves the focus on button 3, which the right press must not act on.
    QVERIFY(presetButton(dialog, 3)->hasFocus());
    QVERIFY(recorder.texts().isEmpty());
    QCOMPARE(recallDevicePresetRequest, quint8(1));
    {
        // The recall has run to its end: a preset may be asked for again.
        QMutexLocker locker(&commLock);
        sceneJobs().clear();
    }

    // A right press on the background asks nothing.
    rightPress(dialog, QPoint(5, 5));
    // Neither point is on a preset button, so no delete question comes.
    rightPress(dialog, QPoint(200, 90));
    QVERIFY(recorder.texts().isEmpty());

    // A right press on preset 4 asks about preset 4, not the focused preset 3.
    rightPress(dialog, centreOf(dialog, 4));
    QCOMPARE(recorder.texts(), QStringList{ "是否删除第4组预置场景？" });
    // The right press moves the focus to the button under it, since rightPress delivers the event
    // to that button.
    QCOMPARE(dialog.focusWidget(), presetButton(dialog, 4));
}

void TestMCUPresetDlg::storeRecallAndDeleteAtTheProcessor()
{
    SimulatedConnection link;
    PresetImage onDevice = link.processor->scene();
    // The scene and preset 5 get values that differ from each other, so which one reaches the
    // model or the processor can be traced.
    onDevice.outputs[4].gain = 432;
    writeFixedName(onDevice.name, 14, QStringLiteral("Start"));
    link.processor->setScene(onDevice);
    PresetImage fifth = link.processor->preset(5);
    fifth.outputs[9].gain = 99;
    fifth.outputs[0].bands[2].gain = 640;
    link.processor->setPreset(5, fifth);
    // The read-out fills the model and mirror from the processor, and running until idle lets the
    // worker finish any pending sends.
    QVERIFY(link.connectAndReadOut());
    QVERIFY(link.runUntilIdle());

    MCUPreset_Load_Save_Dlg dialog;
    dialog.SetMode(0);
    showActive(dialog);
    QVERIFY(looksLike(presetButton(dialog, 2), QStringLiteral("Preset 2"), false));

    // Store preset 2: its name, the working name and the sixteen channels of the mirror, then the
    // current preset as system record 52.
    int from = link.processor->requestLog().size();
    {
        std::unique_ptr<WhenShown<SaveDlg>> typer(nameTyper(QStringLiteral("Live")));
        QTest::mouseClick(presetButton(dialog, 2), Qt::LeftButton);
        QCOMPARE(typer->times, 1);
    }
    QVERIFY(receivesExactly(link, from,
                            QStringList({ "W 9/0 g2", "W 9/0 g0" }) + channelRequests('W', 2)
                                    + QStringList{ "W 9/52 g0" }));
    PresetImage stored = link.processor->preset(2);
    QCOMPARE(stringFromFixedBytes(stored.name, sceneNameSize), QStringLiteral("Live"));
    // The stored channels equal the processor's scene as read out, i.e. the mirror.
    QVERIFY(sameChannels(stored, onDevice));
    QCOMPARE(stringFromFixedBytes(link.processor->scene().name, sceneNameSize), QStringLiteral("Live"));
    QCOMPARE(link.processor->system().currentPreset, quint8(2));

    // Recall preset 5: muted around the sixteen reads, the name and number written, unmuted.
    dialog.SetMode(1);
    from = link.processor->requestLog().size();
    QTest::mouseClick(presetButton(dialog, 5), Qt::LeftButton);
    QVERIFY(receivesExactly(link, from,
                            QStringList{ "W 9/5 g0" } + channelRequests('R', 5)
                                    + QStringList({ "W 9/0 g0", "W 9/52 g0", "W 9/5 g0" })));
    {
        QMutexLocker locker(&commLock);
        QVERIFY(sameChannels(workingImage, fifth));
        QVERIFY(sameChannels(deviceMirror, fifth));
        QCOMPARE(stringFromFixedBytes(workingImage.name, sceneNameSize), QStringLiteral("Preset 5"));
    }
    // After the recall, the processor ends unmuted with preset 5 current.
    QCOMPARE(link.processor->system().masterOn, quint8(1));
    QCOMPARE(link.processor->system().currentPreset, quint8(5));
    QCOMPARE(stringFromFixedBytes(link.processor->scene().name, sceneNameSize), QStringLiteral("Preset 5"));

    // Delete the current preset: its name cleared on the processor, the scene turned "Custom".
    from = link.processor->requestLog().size();
    {
        BoxRecorder recorder;
        rightPress(dialog, centreOf(dialog, 5));
        QCOMPARE(recorder.texts(), QStringList{ "是否删除第5组预置场景？" });
    }
    // Deleting the current preset writes the cleared name in group 5, then the scene name and
    // record 52 in group 0.
    QVERIFY(receivesExactly(link, from, QStringList({ "W 9/0 g5", "W 9/0 g0", "W 9/52 g0" })));
    QCOMPARE(nameBytes(link.processor->preset(5).name), QByteArray(16, '\0'));
    // Only the name is cleared on the processor; preset 5's channels stay as they were.
    QVERIFY(sameChannels(link.processor->preset(5), fifth));
    QCOMPARE(stringFromFixedBytes(link.processor->scene().name, sceneNameSize), QStringLiteral("Custom"));
    QCOMPARE(link.processor->system().currentPreset, quint8(0));

    // Deleting another preset leaves the scene as it is.
    from = link.processor->requestLog().size();
    {
        BoxRecorder recorder;
        rightPress(dialog, centreOf(dialog, 2));
    }
    // A preset that is not current takes a single name write.
    QVERIFY(receivesExactly(link, from, QStringList{ "W 9/0 g2" }));
    QCOMPARE(stringFromFixedBytes(link.processor->scene().name, sceneNameSize), QStringLiteral("Custom"));
}

QTEST_MAIN(TestMCUPresetDlg)
#include "tst_mcupresetdlg.moc"
