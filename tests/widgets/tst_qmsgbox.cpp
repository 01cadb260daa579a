/*
 * Checks a themed message box. Each case either builds a QMsgBox directly and inspects its named
 * children, or runs showMsgBox with a MsgBoxAnswerer holding an action from answerFor, then
 * compares the returned result with what that action should give. Cases cover the result for each
 * button mode and input, labels and visibility per mode, titles and icons per kind, English
 * translations, plain-text display, the auto-close timer's lifetime, dragging by the top band,
 * saved renders, and keeping a modal dialog modal after a box over it closes. Children are found
 * by object name, so those names are part of what is tested.
 */
#include "msgboxanswer.h"

#include "model/devicemodel.h"
#include "widgets/modalhidefilter.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {

// Ways to answer a box. Each maps to one input in answerFor, and the data rows store it as an int.
enum Action {
    ClickNext,
    ClickCancel,
    ClickSkip,
    PressReturn,
    PressEnter,
    PressEscape,
    CloseWindow,
    FireTimer
};

// The auto-close delay in milliseconds. The timer case expects exactly this interval, and it is
// passed to showMsgBox only for FireTimer.
const int autoClose = 2200;

MsgBoxAnswer answerFor(int action)
{
    // Any value past the named cases falls through default to the timer branch.
    switch (action) {
    case ClickNext:
        return clickButton("QB_next");
    case ClickCancel:
        return clickButton("QB_cancel");
    case ClickSkip:
        return clickButton("QB_skip");
    case PressReturn:
        return pressKey(Qt::Key_Return);
    case PressEnter:
        return pressKey(Qt::Key_Enter, Qt::KeypadModifier);
    case PressEscape:
        return pressKey(Qt::Key_Escape);
    case CloseWindow:
        return [](QMsgBox *box) { box->close(); };
    case FireTimer:
    default:
        // The timer is checked as it is set up, then fired at once instead of waited for.
        return [](QMsgBox *box) {
            // QVERIFY and QCOMPARE inside the lambda return from it on failure, so the timer is
            // only fired once every check on it has passed.
            auto *timer = box->findChild<QTimer *>(QStringLiteral("autoCloseTimer"));
            QVERIFY(timer);
            QCOMPARE(timer->interval(), autoClose);
            QVERIFY(timer->isSingleShot());
            QVERIFY(timer->isActive());
            QVERIFY(box->isVisible());
            // Invoking the timeout signal by name emits it now, running the same handling as a
            // real timeout after 2200 ms.
            QMetaObject::invokeMethod(timer, "timeout");
        };
    }
}

QString buttonText(QMsgBox &box, const char *name)
{
    QPushButton *button = msgBoxButton(&box, name);
    // Hidden buttons read as "(hidden)", so one list compares visibility and label together. A
    // visible button with no text reads as an empty string.
    return button->isHidden() ? QStringLiteral("(hidden)") : button->text();
}

QImage iconOf(QMsgBox &box)
{
    // Reads the icon label's pixmap as an image, for a pixel comparison with the theme file.
    return box.findChild<QLabel *>(QStringLiteral("QMsg_ICON"))
        ->pixmap(Qt::ReturnByValue)
        .toImage();
}

void sendMouse(QWidget *window, QEvent::Type type, const QPointF &local, Qt::MouseButton button,
               Qt::MouseButtons buttons, const QPoint &globalShift = QPoint())
{
    // The global position is the window's screen origin plus the local point plus the shift. The
    // local point carries the same shift, so a move by (30, 40) looks like a pointer move of that
    // size in both local and global terms, while the press stays at the probed y.
    const QPointF global =
        QPointF(window->mapToGlobal(QPoint(0, 0))) + local + QPointF(globalShift);
    QMouseEvent event(type, local + QPointF(globalShift), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

} // namespace

class TestMsgBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void result_data();
    void result();
    void returnDoesNothingWithoutConfirmButton_data();
    void returnDoesNothingWithoutConfirmButton();
    void buttons_data();
    void buttons();
    void kinds_data();
    void kinds();
    void englishTexts_data();
    void englishTexts();
    void markupInATextIsShownAsItIs();
    void timerGoesWithTheBox();
    void noTimerWithoutAutoClose();
    void dragByTopBand_data();
    void dragByTopBand();
    void renderEachKind();
    void modalDialogStaysModalOnceABoxOverItCloses_data();
    void modalDialogStaysModalOnceABoxOverItCloses();
};

void TestMsgBox::initTestCase()
{
    applyTheme(0);
}

void TestMsgBox::result_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("expected");
    using namespace MsgBoxButtons;
    // In this mode the skip button is 清空 (1), cancel is 默认 (2) and next is 取消 (0). So Return and
    // Enter answer 0 here, the same as next.
    QTest::newRow("clear/default/cancel: 清空") << int(ClearDefaultCancel) << int(ClickSkip) << 1;
    QTest::newRow("clear/default/cancel: 默认") << int(ClearDefaultCancel) << int(ClickCancel) << 2;
    QTest::newRow("clear/default/cancel: 取消") << int(ClearDefaultCancel) << int(ClickNext) << 0;
    QTest::newRow("clear/default/cancel: Return")
        << int(ClearDefaultCancel) << int(PressReturn) << 0;
    QTest::newRow("clear/default/cancel: Enter") << int(ClearDefaultCancel) << int(PressEnter) << 0;
    QTest::newRow("clear/default/cancel: Escape")
        << int(ClearDefaultCancel) << int(PressEscape) << 0;
    QTest::newRow("clear/default/cancel: close")
        << int(ClearDefaultCancel) << int(CloseWindow) << 0;
    QTest::newRow("clear/default/cancel: timer") << int(ClearDefaultCancel) << int(FireTimer) << 0;
    QTest::newRow("ok: 确定") << int(OkOnly) << int(ClickNext) << 1;
    QTest::newRow("ok: Return") << int(OkOnly) << int(PressReturn) << 1;
    QTest::newRow("ok: Enter") << int(OkOnly) << int(PressEnter) << 1;
    // Escape, closing and the timer answer 0 in every mode tried, even where the only button would
    // give 1.
    QTest::newRow("ok: Escape") << int(OkOnly) << int(PressEscape) << 0;
    QTest::newRow("ok: close") << int(OkOnly) << int(CloseWindow) << 0;
    QTest::newRow("ok: timer") << int(OkOnly) << int(FireTimer) << 0;
    QTest::newRow("ok/cancel: 确定") << int(OkCancel) << int(ClickNext) << 1;
    QTest::newRow("ok/cancel: 取消") << int(OkCancel) << int(ClickCancel) << 0;
    QTest::newRow("ok/cancel: Return") << int(OkCancel) << int(PressReturn) << 1;
    QTest::newRow("ignore/ok/cancel: 忽略") << int(IgnoreOkCancel) << int(ClickSkip) << 0;
    QTest::newRow("ignore/ok/cancel: 取消") << int(IgnoreOkCancel) << int(ClickCancel) << 0;
    QTest::newRow("ignore/ok/cancel: 确定") << int(IgnoreOkCancel) << int(ClickNext) << 1;
    QTest::newRow("yes/no: 是") << int(YesNo) << int(ClickNext) << 1;
    QTest::newRow("yes/no: 否") << int(YesNo) << int(ClickCancel) << 0;
    QTest::newRow("yes/no: Enter") << int(YesNo) << int(PressEnter) << 1;
    QTest::newRow("exit: 退出") << int(ExitOnly) << int(ClickSkip) << 0;
    QTest::newRow("exit: timer") << int(ExitOnly) << int(FireTimer) << 0;
    QTest::newRow("form buttons: next") << int(FormButtons) << int(ClickNext) << 1;
    QTest::newRow("form buttons: skip") << int(FormButtons) << int(ClickSkip) << 0;
    // Mode 7, which has no name, behaves like the form buttons.
    QTest::newRow("mode 7 as form buttons: next") << 7 << int(ClickNext) << 1;
}

void TestMsgBox::result()
{
    QFETCH(int, mode);
    QFETCH(int, action);
    QFETCH(int, expected);
    // The answerer holds the action to apply to the box that showMsgBox opens; its texts and
    // leftOpen are read after the call.
    MsgBoxAnswerer answerer(answerFor(action));

    const int answer = showMsgBox(QStringLiteral("继续？"), MsgBoxKind::Information, mode,
                                  action == FireTimer ? autoClose : 0);

    // Exactly one box with this text was answered, and none is left open.
    QCOMPARE(answerer.texts, QStringList{QStringLiteral("继续？")});
    QCOMPARE(answerer.leftOpen, 0);
    QCOMPARE(answer, expected);
}

void TestMsgBox::returnDoesNothingWithoutConfirmButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestMsgBox::returnDoesNothingWithoutConfirmButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    bool stayedOpen = false;
    MsgBoxAnswerer answerer([&](QMsgBox *box) {
        // ExitOnly shows only the 退出 button on the skip side and has no confirm button for Return
        // or Enter, so the box must still be visible after the key.
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        stayedOpen = box->isVisible();
        box->close();
    });

    // Closing the window answers 0.
    QCOMPARE(showMsgBox(QStringLiteral("退出？"), MsgBoxKind::Warning, MsgBoxButtons::ExitOnly, 0),
             0);
    QVERIFY(stayedOpen);
}

void TestMsgBox::buttons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("texts"); // QB_skip, QB_cancel, QB_next
    const QString hidden = QStringLiteral("(hidden)");
    QTest::newRow("0") << 0 << QStringList{hidden, hidden, "确定"};
    QTest::newRow("1") << 1 << QStringList{hidden, "取消", "确定"};
    // Mode 2 shows all three buttons with empty labels, and mode 9 behaves like it.
    QTest::newRow("2") << 2 << QStringList{"", "", ""};
    QTest::newRow("3") << 3 << QStringList{"忽略", "取消", "确定"};
    QTest::newRow("4") << 4 << QStringList{hidden, "否", "是"};
    QTest::newRow("5") << 5 << QStringList{"清空", "默认", "取消"};
    QTest::newRow("6") << 6 << QStringList{"退出", hidden, hidden};
    QTest::newRow("9 as 2") << 9 << QStringList{"", "", ""};
}

void TestMsgBox::buttons()
{
    QFETCH(int, mode);
    QFETCH(QStringList, texts);
    QMsgBox box(nullptr, QStringLiteral("文本"), MsgBoxKind::Warning, mode, 0);

    const QStringList shown{buttonText(box, "QB_skip"), buttonText(box, "QB_cancel"),
                            buttonText(box, "QB_next")};
    QCOMPARE(shown, texts);
    // The close button and the title label inside the box stay hidden in every mode; the window
    // title carries the text instead.
    QVERIFY(msgBoxButton(&box, "QB_CloseDlg")->isHidden());
    QVERIFY(box.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->isHidden());
    QCOMPARE(msgBoxText(&box), QStringLiteral("文本"));
    // The toolkit adds the title and system-menu hints that a close button needs.
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    // The box has a fixed size of 340 x 200.
    QCOMPARE(box.size(), QSize(340, 200));
}

// A file or scene name can carry markup; the box shows the characters.
void TestMsgBox::markupInATextIsShownAsItIs()
{
    const QString text = QStringLiteral("文件“<h1>BIG</h1>.jssh”已存在，是否替换？");
    QMsgBox box(nullptr, text, MsgBoxKind::Warning, MsgBoxButtons::YesNo, 0);
    auto *content = box.findChild<QLabel *>(QStringLiteral("QMSG_content"));
    QVERIFY(content);
    // PlainText format makes markup show as typed characters, and the text must come back
    // unchanged.
    QCOMPARE(content->textFormat(), Qt::PlainText);
    QCOMPARE(content->text(), text);
}

void TestMsgBox::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    // Kinds 0 and 7 fall back to the warning title and icon.
    QTest::newRow("0 as warning") << 0 << "警告"
                                  << "MsgBox/Warn_ico";
    QTest::newRow("1") << 1 << "警告"
                       << "MsgBox/Warn_ico";
    QTest::newRow("2") << 2 << "提示"
                       << "MsgBox/Info_ico";
    QTest::newRow("3") << 3 << "错误"
                       << "MsgBox/Error_ico";
    QTest::newRow("4") << 4 << "固件更新失败"
                       << "MsgBox/Upgrade_fail";
    QTest::newRow("5") << 5 << "固件更新成功"
                       << "MsgBox/Upgrade_success";
    QTest::newRow("6") << 6 << "USB连接已断开"
                       << "MsgBox/CloseUSB";
    QTest::newRow("7 as warning") << 7 << "警告"
                                  << "MsgBox/Warn_ico";
}

void TestMsgBox::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, icon);
    QMsgBox box(nullptr, QString(), kind, MsgBoxButtons::OkOnly, 0);

    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->text(), title);
    const QImage expected(themeRootPath + icon);
    QVERIFY(!expected.isNull());
    // The expected image is converted to the label image's format, so the comparison is by pixels
    // and not by storage format.
    QCOMPARE(iconOf(box), expected.convertToFormat(iconOf(box).format()));
}

void TestMsgBox::englishTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");
    const QString hidden = QStringLiteral("(hidden)");
    QTest::newRow("warning, ok") << 1 << 0 << "Warning" << QStringList{hidden, hidden, "Yes"};
    QTest::newRow("tips, ok/cancel") << 2 << 1 << "Tips" << QStringList{hidden, "Cancel", "Yes"};
    QTest::newRow("error, ignore") << 3 << 3 << "Error" << QStringList{"Ignore", "Cancel", "Yes"};
    QTest::newRow("failed, yes/no")
        << 4 << 4 << "Firmware update failed" << QStringList{hidden, "No", "Yes"};
    QTest::newRow("completed, clear")
        << 5 << 5 << "Firmware update completed" << QStringList{"Clear", "Default", "Cancel"};
    // The expected USB title keeps its trailing space, because the comparison is exact.
    QTest::newRow("usb, exit") << 6 << 6 << "USB disconnected! "
                               << QStringList{"Quit", hidden, hidden};
}

void TestMsgBox::englishTexts()
{
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QTranslator english;
    // The English translation comes from the program's resources. The translator is installed only
    // while the box is built, so the box must fix its texts at construction.
    QVERIFY(english.load(QStringLiteral(":/Language/QT_English.qm")));
    QApplication::installTranslator(&english);
    QMsgBox box(nullptr, QString(), kind, mode, 0);
    QApplication::removeTranslator(&english);

    QCOMPARE(box.windowTitle(), title);
    const QStringList shown{buttonText(box, "QB_skip"), buttonText(box, "QB_cancel"),
                            buttonText(box, "QB_next")};
    QCOMPARE(shown, texts);
}

void TestMsgBox::timerGoesWithTheBox()
{
    // QPointer turns null once its QTimer is destroyed, which lets the test see whether the timer
    // was deleted with the box.
    QPointer<QTimer> timer;
    MsgBoxAnswerer answerer([&timer](QMsgBox *box) {
        timer = box->findChild<QTimer *>(QStringLiteral("autoCloseTimer"));
        QTest::mouseClick(msgBoxButton(box, "QB_next"), Qt::LeftButton);
    });

    QCOMPARE(showMsgBox(QStringLiteral("完成"), MsgBoxKind::Information, MsgBoxButtons::OkOnly,
                        autoClose),
             1);
    QVERIFY(answerer.texts.size() == 1);
    // The box closed before its time; its timer went with it and can no longer fire.
    QVERIFY(timer.isNull());
}

void TestMsgBox::noTimerWithoutAutoClose()
{
    QMsgBox box(nullptr, QString(), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, 0);
    // An auto-close time of 0 must create no timer child at all.
    QVERIFY(!box.findChild<QTimer *>(QStringLiteral("autoCloseTimer")));
}

void TestMsgBox::dragByTopBand_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("drags");
    // The drag band covers rows 0 to 24 of the box once the y position is rounded, and only the
    // left button drags.
    QTest::newRow("y 24") << 24.0 << int(Qt::LeftButton) << true;
    QTest::newRow("y 24.4 rounds to 24") << 24.4 << int(Qt::LeftButton) << true;
    QTest::newRow("y 0") << 0.0 << int(Qt::LeftButton) << true;
    QTest::newRow("y 24.6 rounds to 25") << 24.6 << int(Qt::LeftButton) << false;
    QTest::newRow("y 25") << 25.0 << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << 10.0 << int(Qt::RightButton) << false;
}

void TestMsgBox::dragByTopBand()
{
    QFETCH(qreal, y);
    QFETCH(int, button);
    QFETCH(bool, drags);
    QMsgBox box(nullptr, QStringLiteral("拖动"), MsgBoxKind::Information, MsgBoxButtons::OkOnly, 0);
    box.move(100, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPoint start = box.pos();
    const auto pressed = Qt::MouseButton(button);

    // Press, move and release all use the button from the row. The move and the release carry the
    // (30, 40) shift, and a dragged box must follow it exactly.
    sendMouse(&box, QEvent::MouseButtonPress, QPointF(150, y), pressed, pressed);
    sendMouse(&box, QEvent::MouseMove, QPointF(150, y), Qt::NoButton, pressed, QPoint(30, 40));
    sendMouse(&box, QEvent::MouseButtonRelease, QPointF(150, y), pressed, Qt::NoButton,
              QPoint(30, 40));

    QCOMPARE(box.pos(), drags ? start + QPoint(30, 40) : start);
    // Once released, moving the mouse no longer drags.
    sendMouse(&box, QEvent::MouseMove, QPointF(150, y), Qt::NoButton, Qt::LeftButton,
              QPoint(60, 60));
    QCOMPARE(box.pos(), drags ? start + QPoint(30, 40) : start);
}

void TestMsgBox::renderEachKind()
{
    // Renders go to the folder named in TARSEL_TEST_OUTPUT, or to the system temp folder when it
    // is unset, and each file is named after its kind number.
    const QString folder = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QVERIFY(QDir().mkpath(folder));
    const struct {
        int kind;
        int mode;
        const char *text;
    } samples[] = {
        {MsgBoxKind::Warning, MsgBoxButtons::YesNo, "是否直通所有均衡?"},
        {MsgBoxKind::Information, MsgBoxButtons::ClearDefaultCancel, "输出配置清空或恢复默认"},
        {MsgBoxKind::Error, MsgBoxButtons::OkOnly, "文件格式错误，无法打开该文件。"},
        {MsgBoxKind::UpgradeFailed, MsgBoxButtons::OkOnly, "固件更新失败"},
        {MsgBoxKind::UpgradeSucceeded, MsgBoxButtons::OkCancel, "固件更新完成！"},
        {MsgBoxKind::UsbDisconnected, MsgBoxButtons::IgnoreOkCancel, "USB连接已断开！"},
    };
    // Each box is shown and exposed before grab, so the saved picture holds the painted window.
    for (const auto &sample : samples) {
        QMsgBox box(nullptr, QString::fromUtf8(sample.text), sample.kind, sample.mode, 0);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QString file = QStringLiteral("%1/msgbox-kind-%2.png").arg(folder).arg(sample.kind);
        QVERIFY(box.grab().save(file));
    }
}

void TestMsgBox::modalDialogStaysModalOnceABoxOverItCloses_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("closed by 确定") << int(ClickNext);
    QTest::newRow("closed by its timer") << int(FireTimer);
}

// The program hides every modal window as a plain one (ModalHideFilter): a box that closes over a
// modal dialog must leave the dialog modal, so that the main window behind it still takes no input.
void TestMsgBox::modalDialogStaysModalOnceABoxOverItCloses()
{
    QFETCH(int, action);
    // The filter is installed before any window here is shown.
    ModalHideFilter::install();
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("按钮"), &mainWindow);
    button->setGeometry(10, 10, 100, 30);
    QSignalSpy clicks(button, &QPushButton::clicked);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // Through the window system's input, which a modal window blocks.
    const auto clickMainWindow = [&] {
        QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->geometry().center());
    };
    clickMainWindow();
    // Before any dialog opens, the click reaches the button.
    QCOMPARE(clicks.count(), 1);

    QDialog dialog;
    Qt::WindowModality modalityAfter = Qt::NonModal;
    QWidget *modalAfter = nullptr;
    int clicksAfter = -1;
    // A zero-delay timer runs the body once dialog.exec() has entered its event loop with the
    // dialog already modal. The answerer sits in its own block, so it is gone before the checks
    // that follow.
    QTimer::singleShot(0, &dialog, [&] {
        {
            MsgBoxAnswerer answerer(answerFor(action));
            showMsgBox(QStringLiteral("继续？"), MsgBoxKind::Information, MsgBoxButtons::OkOnly,
                       action == FireTimer ? autoClose : 0);
        }
        // The results are stored here and compared after exec returns, because a failing check
        // inside the lambda would return before reject and leave the dialog open.
        modalityAfter = dialog.windowHandle()->modality();
        modalAfter = QApplication::activeModalWidget();
        clickMainWindow();
        // Subtracting the click made earlier leaves 0 when the main window's click was blocked.
        clicksAfter = clicks.count() - 1;
        // reject ends exec so the test can go on.
        dialog.reject();
    });
    dialog.exec();
    QCOMPARE(modalityAfter, Qt::ApplicationModal);
    QCOMPARE(modalAfter, &dialog);
    QCOMPARE(clicksAfter, 0);
    // Closed, the dialog blocks nothing.
    clickMainWindow();
    // With the dialog closed, the main window takes the second click.
    QCOMPARE(clicks.count(), 2);
}

QTEST_MAIN(TestMsgBox)
#include "tst_qmsgbox.moc"
