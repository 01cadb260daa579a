/*
 * Checks the about box: its window flags, size, texts and layout, and the device version it copies
 * from the shared device id. It also checks the wider left margin of its rows in Chinese and
 * moving the box by dragging its top band. Helpers set the device id under commLock, read a label
 * by object name, and send mouse events straight to the dialog, bypassing window system input.
 * Before each test, init resets the model and sets language 2.
 */
#include "dialogs/aboutdlg.h"
#include "model/devicemodel.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QtTest>

namespace {

void setDeviceId(const QString &text)
{
    // deviceIdText is shared with the communication side, so it is written under commLock.
    QMutexLocker locker(&commLock);
    deviceIdText = text;
}

QString label(const AboutDlg &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

void sendMouse(QWidget *target, QEvent::Type type, const QPointF &local, Qt::MouseButton button)
{
    const QPointF global = target->mapToGlobal(QPoint(0, 0)) + local;
    // A release reports no buttons held; a press or a move reports the given button as held, which
    // is what a drag needs.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    // sendEvent delivers the event at once, so the dialog's position can be checked on the next
    // line.
    QApplication::sendEvent(target, &event);
}

QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class TestAboutDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowAndTexts();
    void deviceVersionFollowsTheLastConnection_data();
    void deviceVersionFollowsTheLastConnection();
    void chineseRowsStartFurtherRight();
    void dragByTheTopBand_data();
    void dragByTheTopBand();
};

void TestAboutDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestAboutDlg::init()
{
    resetDeviceModel();
    language = 2;
}

void TestAboutDlg::windowAndTexts()
{
    AboutDlg dialog;
    // The toolkit adds the title and system-menu hints that a close button needs.
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(dialog.size(), QSize(340, 200));
    // The dialog's own title label and close button stay hidden; the window frame supplies the
    // title and the close button checked above.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"))->isHidden());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("QB_CloseDlg"))->isHidden());
    QCOMPARE(label(dialog, "QLabel_About_softwareTitle"), QStringLiteral("软件版本："));
    QCOMPARE(label(dialog, "QLabel_About_DrivceTitle"), QStringLiteral("设备版本："));
    QCOMPARE(label(dialog, "QLabel_About_softwareVersion"), QStringLiteral("ZODI-FV1.01"));
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("layoutWidget"))->geometry(),
             QRect(70, 110, 261, 41));

    setDeviceId(QStringLiteral("VZDSP16-A01"));
    // A second box is built after a device id is set, so the saved picture shows a filled-in
    // device version.
    AboutDlg connected;
    connected.show();
    QVERIFY(QTest::qWaitForWindowExposed(&connected));
    connected.grab().save(outputPath(QStringLiteral("aboutdlg.png")));
}

void TestAboutDlg::deviceVersionFollowsTheLastConnection_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::newRow("before any connection") << QString();
    QTest::newRow("after a connection") << QStringLiteral("VZDSP16-B07");
    // An empty id, as before any connection or after a failed identification, shows an empty
    // device version.
    QTest::newRow("after a failed identification") << QString();
}

void TestAboutDlg::deviceVersionFollowsTheLastConnection()
{
    QFETCH(QString, deviceId);
    setDeviceId(deviceId);
    AboutDlg dialog;
    QCOMPARE(label(dialog, "QLabel_About_DrivceVersion"), deviceId);
    // The texts are taken when the box is built.
    setDeviceId(QStringLiteral("changed"));
    QCOMPARE(label(dialog, "QLabel_About_DrivceVersion"), deviceId);
}

void TestAboutDlg::chineseRowsStartFurtherRight()
{
    const auto titleX = [](int lang) {
        // language is global and is read when the dialog is built, so it is set before each
        // construction; init sets it back to 2 for the next test.
        language = lang;
        AboutDlg dialog;
        dialog.show();
        dialog.layout();
        auto *grid = dialog.findChild<QWidget *>(QStringLiteral("layoutWidget"))->layout();
        // Activating the grid lays it out now, so the label geometry is final without waiting for
        // the event loop.
        grid->activate();
        return QPair<int, int>(grid->contentsMargins().left(),
                               dialog.findChild<QLabel *>(QStringLiteral("QLabel_About_DrivceTitle"))
                                       ->geometry().left());
    };
    const auto english = titleX(1);
    const auto chinese = titleX(2);
    QCOMPARE(english.first, 0);
    QCOMPARE(chinese.first, 20);
    // Chinese uses a left margin of 20 where English uses 0, so the title column starts further
    // right.
    QVERIFY(chinese.second > english.second);
}

void TestAboutDlg::dragByTheTopBand_data()
{
    QTest::addColumn<qreal>("y");
    QTest::addColumn<bool>("drags");
    QTest::newRow("y 24") << 24.0 << true;
    QTest::newRow("y 24.4") << 24.4 << true;
    // A press at 24.4 still drags and one at 25 does not, so the band ends below y 25.
    QTest::newRow("y 25") << 25.0 << false;
}

void TestAboutDlg::dragByTheTopBand()
{
    QFETCH(qreal, y);
    QFETCH(bool, drags);
    AboutDlg dialog;
    dialog.move(200, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    const QPointF press(100, y);
    sendMouse(&dialog, QEvent::MouseButtonPress, press, Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseMove, press + QPointF(30, 40), Qt::LeftButton);
    // While the button is held, the dialog follows the pointer by the same offset, here 30 right
    // and 40 down.
    QCOMPARE(dialog.pos(), drags ? start + QPoint(30, 40) : start);
    sendMouse(&dialog, QEvent::MouseButtonRelease, press + QPointF(30, 40), Qt::LeftButton);
    const QPoint afterRelease = dialog.pos();
    sendMouse(&dialog, QEvent::MouseMove, press + QPointF(80, 80), Qt::NoButton);
    // After the release, moving with no button held must leave the dialog where it was.
    QCOMPARE(dialog.pos(), afterRelease);
}

QTEST_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
