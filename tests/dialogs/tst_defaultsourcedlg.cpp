// The power-on source dialog: its window, the tables between its five items and the source
// codes, what opening it leaves stored, and its drag by the top band.

#include "dialogs/defaultsourcedlg.h"
#include "model/devicemodel.h"
#include "widgets/comboxbtn.h"
#include "widgets/theme.h"
#include "fakemainwindow.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QString outputPath(const QString &name)
{
    // Pictures go to the directory named by TARSEL_TEST_OUTPUT, or to the temp directory, which is
    // created if it is missing.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

int bootSource()
{
    // bootSource lives in workingSystem, which is shared with the communication side, so it is
    // read and written under commLock.
    QMutexLocker locker(&commLock);
    return workingSystem.bootSource;
}

void setBootSource(int code)
{
    QMutexLocker locker(&commLock);
    workingSystem.bootSource = quint8(code);
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button)
{
    const QPointF global = target->mapToGlobal(QPoint(0, 0)) + QPointF(local);
    // A release reports no buttons held; presses and moves report the given button as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestDefaultSourceDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowAndForm();
    void openingShowsTheStoredSource_data();
    void openingShowsTheStoredSource();
    void choiceStoresCode_data();
    void choiceStoresCode();
    void dragByTopBand_data();
    void dragByTopBand();
    void englishTexts();

private:
    static ComBoxBtn *box(DefaultSourceDlg &dialog)
    {
        return dialog.findChild<ComBoxBtn *>(QStringLiteral("QCombo_DefSource"));
    }

    // Rebuilt in init, so its calls list starts empty in every test.
    std::unique_ptr<FakeMainWindow> fake;
};

void TestDefaultSourceDlg::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestDefaultSourceDlg::init()
{
    resetDeviceModel();
    fake = std::make_unique<FakeMainWindow>();
}

void TestDefaultSourceDlg::windowAndForm()
{
    DefaultSourceDlg dialog;
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.size(), QSize(348, 190));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("开机默认音源"));
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("QWidget_Title_Label"));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("QB_CloseDlg"));
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("QLabel_BootSourceText"));
    QVERIFY(title && close && text);
    QVERIFY(title->isHidden());
    QVERIFY(close->isHidden());
    QCOMPARE(text->geometry(), QRect(20, 60, 311, 31));
    QCOMPARE(text->text(), QStringLiteral("请选择开机默认音源："));
    // The state pictures give the box their own size.
    QCOMPARE(box(dialog)->pos(), QPoint(130, 101));
    QCOMPARE(box(dialog)->size(), QSize(69, 22));
    QStringList items;
    for (int i = 0; i < box(dialog)->count(); ++i)
        items << box(dialog)->itemText(i);
    // The item order differs from the order of the source codes; the tests below map each item to
    // its code.
    QCOMPARE(items, (QStringList{ "高电平", "低电平", "光纤", "同轴", "播放器" }));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(outputPath(QStringLiteral("defaultsourcedlg-chinese.png"))));
    // The close button, hidden as it is, still closes the dialog.
    QMetaObject::invokeMethod(close, "clicked");
    QVERIFY(!dialog.isVisible());
}

void TestDefaultSourceDlg::openingShowsTheStoredSource_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("optical") << 0 << "光纤";
    QTest::newRow("high level") << 1 << "高电平";
    QTest::newRow("bluetooth, which has no item") << 2 << "高电平";
    QTest::newRow("low level") << 3 << "低电平";
    QTest::newRow("coaxial") << 4 << "同轴";
    QTest::newRow("player") << 5 << "播放器";
    // Stored codes map to items as follows: 0 is optical at index 2, 1 is high level at 0, 3 is
    // low level at 1, 4 is coaxial at 3, and 5 is player at 4. Code 2 and any unknown code fall
    // back to item 0.
    QTest::newRow("unknown") << 9 << "高电平";
}

void TestDefaultSourceDlg::openingShowsTheStoredSource()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    setBootSource(stored);
    DefaultSourceDlg dialog;
    QCOMPARE(box(dialog)->currentText(), shown);
    // Showing the fallback item does not store its code: a stored 2 or 9 stays as it was.
    QCOMPARE(bootSource(), stored);
    // Opening the dialog records no call on the main window.
    QVERIFY(fake->calls.isEmpty());
}

void TestDefaultSourceDlg::choiceStoresCode_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::newRow("high level") << 5 << 0 << 1;
    QTest::newRow("low level") << 1 << 1 << 3;
    QTest::newRow("optical") << 1 << 2 << 0;
    QTest::newRow("coaxial") << 1 << 3 << 4;
    QTest::newRow("player") << 1 << 4 << 5;
    QTest::newRow("a stored bluetooth, then another item") << 2 << 3 << 4;
    // Choosing index i stores that item's code, so index 1 stores 3; setting index -1 clears the
    // box and stores 0, the optical code.
    QTest::newRow("no item") << 1 << -1 << 0;
}

void TestDefaultSourceDlg::choiceStoresCode()
{
    QFETCH(int, stored);
    QFETCH(int, index);
    QFETCH(int, code);
    setBootSource(stored);
    DefaultSourceDlg dialog;
    // setCurrentIndex stores the code at once, with no dialog accept needed.
    box(dialog)->setCurrentIndex(index);
    QCOMPARE(bootSource(), code);
    // The status answer does not carry the power-on source: nothing to hold off.
    QVERIFY(fake->calls.isEmpty());
}

void TestDefaultSourceDlg::dragByTopBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    QTest::newRow("y 0") << 0 << true;
    QTest::newRow("y 24") << 24 << true;
    // The band covers y 0 to 24 inclusive; a press at 25 leaves the dialog where it was.
    QTest::newRow("y 25") << 25 << false;
}

void TestDefaultSourceDlg::dragByTopBand()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    DefaultSourceDlg dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    const QPoint press(150, pressY);
    sendMouse(&dialog, QEvent::MouseButtonPress, press, Qt::LeftButton);
    sendMouse(&dialog, QEvent::MouseMove, press + QPoint(30, 20), Qt::LeftButton);
    QCOMPARE(dialog.pos(), moves ? start + QPoint(30, 20) : start);
    sendMouse(&dialog, QEvent::MouseButtonRelease, press + QPoint(30, 20), Qt::LeftButton);
    const QPoint released = dialog.pos();
    // The left button is still reported as held here, yet the dialog stays put, because the
    // release ended the drag.
    sendMouse(&dialog, QEvent::MouseMove, press + QPoint(80, 80), Qt::LeftButton);
    QCOMPARE(dialog.pos(), released);
}

void TestDefaultSourceDlg::englishTexts()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Language/QT_English.qm")));
    // Installed before the dialog is built, so its constructor picks up the English texts.
    QCoreApplication::installTranslator(&translator);
    {
        DefaultSourceDlg dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Boot default source"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("QLabel_BootSourceText"))->text(),
                 QStringLiteral("Please select the default source for powering up:"));
        QStringList items;
        for (int i = 0; i < box(dialog)->count(); ++i)
            items << box(dialog)->itemText(i);
        QCOMPARE(items, (QStringList{ "Hi.Level", "AUX", "Optical", "Coaxial", "Player" }));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(outputPath(QStringLiteral("defaultsourcedlg-english.png"))));
    }
    // Removed only after the inner scope has destroyed the dialog, so later tests build Chinese
    // dialogs again.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestDefaultSourceDlg)
#include "tst_defaultsourcedlg.moc"
