// The main window's password button against the simulated processor: locking covers the window
// and travels to the processor and back with the next read-out, unlocking needs the password.

#include "dialogs/encrypwd_dlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "msgboxanswer.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"

#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "simulator/simulatedhidbackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
const QByteArray password("aB3xY9");

LoadDisplayDlg *overlay()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

void clickDialogButton(QWidget *dialog, const char *name)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

void setPasswordText(QWidget *dialog, const QString &text)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"))->setText(text);
}

bool lockedScene(const PresetImage &scene)
{
    for (const OutputChannelRecord &channel : scene.outputs) {
        if (channel.lockMarker != lockMarkerLocked)
            return false;
    }
    return true;
}

} // namespace

class TestLockAndPresets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockCoversTheWindowAndComesBackWithTheReadOut();
    void refreshTellsAnOpenPasswordDialog();

private:
    myPushButton *button(const char *name) const;
    QLabel *sceneLabel() const;
    QLabel *lockCover() const;
    void connectAndReadOut();
    void reconnect();

    ManualLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    // The overlay's fades run to their end at once, from inside its modal loop.
    QTimer fadeFinisher;
};

void TestLockAndPresets::initTestCase()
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

void TestLockAndPresets::init()
{
    clock = new ManualLinkClock;
    setLinkClock(clock);
    backend = new SimulatedHidBackend;
    setHidBackend(backend);
    processor = &backend->addProcessor(processorPath);
    resetDeviceModel();
    dataLocked = 0;
    currentDevicePath.clear();
    language = 2;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    fadeFinisher.start();
}

void TestLockAndPresets::cleanup()
{
    fadeFinisher.stop();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
}

myPushButton *TestLockAndPresets::button(const char *name) const
{
    return mainWindow->findChild<myPushButton *>(QLatin1String(name));
}

QLabel *TestLockAndPresets::sceneLabel() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
}

QLabel *TestLockAndPresets::lockCover() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("LabelEncryDlg"));
}

void TestLockAndPresets::connectAndReadOut()
{
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

void TestLockAndPresets::reconnect()
{
    MsgBoxAnswerer answerer(clickButton("QB_next"));
    QTest::mouseClick(button("QBtn_LinkUSB"), Qt::LeftButton);
    QTRY_VERIFY(!deviceConnected);
    QTRY_COMPARE(answerer.texts.size(), 1);
    // Edits of the last connection that never reached the processor are forgotten with it.
    resetDeviceModel();
    mainWindow->refreshFromModel(false);
    QVERIFY(lockCover()->isHidden());
    QTest::mouseClick(button("QBtn_LinkUSB"), Qt::LeftButton);
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

void TestLockAndPresets::lockCoversTheWindowAndComesBackWithTheReadOut()
{
    connectAndReadOut();
    QVERIFY(lockCover()->isHidden());
    QVERIFY(!button("QBtn_entry")->selectState());

    // Locking: accepted, the window refreshed and covered below the top bar.
    {
        WhenShown<EncryPwd_Dlg> locker([](EncryPwd_Dlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("加密"));
            setPasswordText(dialog, QString::fromLatin1(password));
            clickDialogButton(dialog, "QB_next");
        });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(locker.times, 1);
    }
    QVERIFY(lockCover()->isVisible());
    QCOMPARE(lockCover()->geometry(), QRect(0, 58, 1280, 672));
    QVERIFY(button("QBtn_entry")->selectState());
    QVERIFY(!shownWindow<EncryPwd_Dlg>());
    QTRY_VERIFY(lockedScene(processor->scene()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(processor->scene().outputs[0].password), 6),
             password);
    mainWindow->grab().save(outputPath(QStringLiteral("korrin-locked.png")));

    // The lock lives in the processor's data: the next read-out brings it back.
    reconnect();
    QVERIFY(lockCover()->isVisible());
    QVERIFY(button("QBtn_entry")->selectState());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(lockPassword), 6), password);

    // Unlocking: a wrong password is refused and keeps the cover, the right one removes it.
    QStringList refusals;
    {
        WhenShown<EncryPwd_Dlg> unlocker([&refusals](EncryPwd_Dlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("解密"));
            {
                MsgBoxAnswerer answerer(clickButton("QB_next"));
                setPasswordText(dialog, QStringLiteral("AB3XY9"));
                clickDialogButton(dialog, "QB_next");
                refusals = answerer.texts;
            }
            QVERIFY(dialog->isVisible());
            setPasswordText(dialog, QString::fromLatin1(password));
            clickDialogButton(dialog, "QB_next");
        });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(unlocker.times, 1);
    }
    QCOMPARE(refusals, QStringList{ "密码错误!" });
    QVERIFY(lockCover()->isHidden());
    QVERIFY(!button("QBtn_entry")->selectState());
    QTRY_COMPARE(processor->scene().outputs[15].lockMarker, quint8(lockMarkerUnlocked));
    mainWindow->grab().save(outputPath(QStringLiteral("korrin-unlocked.png")));

    // Cancelling changes nothing and refreshes nothing.
    {
        WhenShown<EncryPwd_Dlg> canceller([](EncryPwd_Dlg *dialog) { clickDialogButton(dialog, "QB_skip"); });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(canceller.times, 1);
    }
    QVERIFY(lockCover()->isHidden());
    QVERIFY(!anyLockMarker());
}

void TestLockAndPresets::refreshTellsAnOpenPasswordDialog()
{
    connectAndReadOut();
    QString titleAfter;
    QString skipAfter;
    bool stillOpen = false;
    WhenShown<EncryPwd_Dlg> watcher([&](EncryPwd_Dlg *dialog) {
        // Locked data arrive while the dialog is open, as a read-out brings them.
        {
            QMutexLocker locker(&commLock);
            setLockMarkers(true);
        }
        mainWindow->refreshFromModel(false);
        titleAfter = dialog->windowTitle();
        skipAfter = dialog->findChild<QPushButton *>(QStringLiteral("QB_skip"))->text();
        // What is labelled "清除数据" now clears; nothing was cleared before.
        stillOpen = dialog->isVisible();
        dialog->close();
    });
    QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
    QCOMPARE(watcher.times, 1);
    QVERIFY(stillOpen);
    QCOMPARE(titleAfter, QStringLiteral("解密"));
    QCOMPARE(skipAfter, QStringLiteral("清除数据"));
    QVERIFY(lockCover()->isVisible());
}

QTEST_MAIN(TestLockAndPresets)
#include "tst_lockandpresets.moc"
