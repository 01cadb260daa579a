/*
 * Drives the time alignment panel inside a real main window. Before each test a fresh Korrin is
 * built and shown, and it is destroyed after the test. The panel is found as the window's DelayDlg
 * child, and its openDelayDlg signal is emitted to reach the NewDelayDlg. A polling closer handles
 * that dialog from inside whatever loop is running it: it counts how often the dialog came up,
 * notes whether it was modal with no parent, and saves a picture of it. Shared device data is
 * changed under commLock before the window is told to refresh or to select a channel.
 */
#include "delay/delaydlg.h"
#include "delay/newdelaydlg.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"

#include "msgboxanswer.h"

#include <QApplication>
#include <QDir>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QString outputPath(const QString &name)
{
    // Pictures go to the directory named by TARSEL_TEST_OUTPUT, or to the system temp directory
    // when that variable is unset; mkpath creates the directory if it is missing.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

NewDelayDlg *openDelayDialog()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Only a visible dialog counts, so a dialog that has been rejected but not yet deleted is
        // skipped.
        if (auto *dialog = qobject_cast<NewDelayDlg *>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Closes the delay dialog as soon as it is up, after noting how it runs; so no test waits on it.
class DelayDialogCloser {
public:
    DelayDialogCloser()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            NewDelayDlg *dialog = openDelayDialog();
            if (!dialog)
                return;
            ++opened;
            modal = dialog->isModal() && dialog->parentWidget() == nullptr;
            dialog->grab().save(outputPath(QStringLiteral("newdelaydlg_from_window.png")));
            dialog->reject();
        });
        // A 5 ms timer also fires from inside a nested modal loop, so the dialog is handled while
        // the emit that opened it is still running.
        poll.start(5);
    }

    int opened = 0;
    bool modal = false;

private:
    QTimer poll;
};

} // namespace

class TestTimeAlignmentInWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelOpensTheDialogModally();
    void lockedDataRefuseTheDialog();
    void grabWindowWithPositions();

private:
    DelayDlg *panel() const { return window->findChild<DelayDlg *>(); }

    std::unique_ptr<Korrin> window;
};

void TestTimeAlignmentInWindow::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestTimeAlignmentInWindow::init()
{
    resetDeviceModel();
    language = 2;
    window = std::make_unique<Korrin>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestTimeAlignmentInWindow::cleanup()
{
    window.reset();
}

void TestTimeAlignmentInWindow::panelOpensTheDialogModally()
{
    DelayDialogCloser closer;
    emit panel()->openDelayDlg();
    // opened is already 1 once the emit returns, so the signal runs the dialog to its end before
    // it returns.
    QCOMPARE(closer.opened, 1);
    QVERIFY(closer.modal);
    // Disposed of once closed.
    QTRY_VERIFY(!window->findChild<NewDelayDlg *>() && !openDelayDialog());
}

// Every way to the dialog meets the lock, not only the main window's own button.
void TestTimeAlignmentInWindow::lockedDataRefuseTheDialog()
{
    {
        QMutexLocker locker(&commLock);
        setLockMarkers(true);
    }
    // Refreshing makes the window take up the lock markers set just above, which the next check
    // sees in dataLocked.
    window->refreshFromModel(false);
    QVERIFY(dataLocked);
    DelayDialogCloser closer;
    // The answerer clicks the QB_next button of each message box and records its text; exactly one
    // box with that text must appear, and the delay dialog must never open.
    MsgBoxAnswerer answerer(clickButton("QB_next"));
    emit panel()->openDelayDlg();
    QCOMPARE(answerer.texts, QStringList{ "数据已加密" });
    QCOMPARE(closer.opened, 0);
}

void TestTimeAlignmentInWindow::grabWindowWithPositions()
{
    {
        QMutexLocker locker(&commLock);
        const quint8 types[outputChannelCount] = { 1, 2, 3, 7, 8, 9, 13, 14, 16, 17, 19, 20, 22, 23, 24, 0 };
        // Exactly outputChannelCount types are copied over the model's channel types; which
        // position buttons show depends on these types and on the selected channel.
        std::copy(std::begin(types), std::end(types), workingSystem.channelTypes);
    }
    window->selectOutputChannel(4);
    const QList<myPushButton *> &buttons = panel()->positionButtonList();
    QVERIFY(buttons[7]->isVisible());
    QVERIFY(buttons[7]->selectState());
    QVERIFY(!buttons[3]->isVisible());
    QVERIFY(window->grab().save(outputPath(QStringLiteral("korrin-speaker-positions.png"))));
}

QTEST_MAIN(TestTimeAlignmentInWindow)
#include "tst_timealignmentinwindow.moc"
