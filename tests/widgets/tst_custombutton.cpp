/*
 * Checks the stepping button. A left press gives one mouseClicked step after 100 ms, and further
 * steps every 200 ms while it is held. The button never looks pressed and never emits clicked. The
 * press and repeat timers run under a virtual timeline, and sync is called after each event that
 * may start or stop them. The tests check step times against that timeline, and check that
 * repetition ends when the release can no longer arrive.
 */
#include "widgets/custombutton.h"

#include "virtualtimeline.h"

#include <QDialog>
#include <QSignalSpy>
#include <QtTest>

class TestCustomButton : public QObject {
    Q_OBJECT

private slots:
    void holdGivesSteps_data();
    void holdGivesSteps();
    void pressLooksNothing();
    void otherButtonsDoNotStep();
    void rightReleaseReportsGlobalPosition();
    void repetitionEndsWhenTheReleaseCannotCome_data();
    void repetitionEndsWhenTheReleaseCannotCome();
    void spaceStepsOnce_data();
    void spaceStepsOnce();
};

void TestCustomButton::holdGivesSteps_data() {
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<QList<qint64>>("stepTimes");
    // Even a 50 ms press gives its single step at 100 ms and not at the press itself. A release at
    // 199 ms ends the steps before the first repeat.
    QTest::newRow("release within 50 ms") << 50 << QList<qint64>{100};
    QTest::newRow("release at 150 ms") << 150 << QList<qint64>{100};
    QTest::newRow("release just before 200 ms") << 199 << QList<qint64>{100};
    // The step due at 200 ms still counts when the release comes at 200, since the advance reaches
    // that time before the release is sent.
    QTest::newRow("hold 200 ms") << 200 << QList<qint64>{100, 200};
    QTest::newRow("hold 450 ms") << 450 << QList<qint64>{100, 200, 400};
    // Repeats fall every 200 ms after the first: 200, 400, 600, 800 and 1000.
    QTest::newRow("hold 1 s") << 1000 << QList<qint64>{100, 200, 400, 600, 800, 1000};
}

void TestCustomButton::holdGivesSteps() {
    QFETCH(int, holdMs);
    QFETCH(QList<qint64>, stepTimes);
    CustomButton button;
    VirtualTimeline timeline{button.firstClickTimer(), button.holdRepeatTimer()};
    QList<qint64> seen;
    connect(&button, &CustomButton::mouseClicked, [&] { seen.append(timeline.now()); });
    QSignalSpy clicked(&button, &QPushButton::clicked);

    QTest::mousePress(&button, Qt::LeftButton);
    timeline.sync();
    timeline.advance(holdMs);
    QTest::mouseRelease(&button, Qt::LeftButton);
    timeline.sync();
    // 2000 ms after the release, no late step may arrive.
    timeline.advance(2000);

    QCOMPARE(seen, stepTimes);
    QCOMPARE(clicked.count(), 0);
}

void TestCustomButton::pressLooksNothing() {
    CustomButton button;
    QTest::mousePress(&button, Qt::LeftButton);
    // A press leaves the button drawn as not down.
    QVERIFY(!button.isDown());
    QCOMPARE(button.firstClickTimer()->interval(), 100);
    QCOMPARE(button.holdRepeatTimer()->interval(), 200);
    QTest::mouseRelease(&button, Qt::LeftButton);
}

void TestCustomButton::otherButtonsDoNotStep() {
    CustomButton button;
    VirtualTimeline timeline{button.firstClickTimer(), button.holdRepeatTimer()};
    QSignalSpy steps(&button, &CustomButton::mouseClicked);
    // Right and middle buttons held for 500 ms each must give no step.
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&button, other);
        timeline.sync();
        timeline.advance(500);
        QTest::mouseRelease(&button, other);
    }
    QCOMPARE(steps.count(), 0);
}

void TestCustomButton::rightReleaseReportsGlobalPosition() {
    QWidget window;
    window.move(120, 80);
    auto *button = new CustomButton(&window);
    button->setGeometry(15, 61, 15, 15);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy right(button, &CustomButton::rightButtonClicked);
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(4, 6));
    QCOMPARE(right.count(), 1);
    // The signal carries the release point in screen coordinates, not the button's own.
    QCOMPARE(right.at(0).at(0).toPoint(), button->mapToGlobal(QPoint(4, 6)));
}

void TestCustomButton::repetitionEndsWhenTheReleaseCannotCome_data() {
    QTest::addColumn<QString>("interruption");
    QTest::newRow("hidden") << "hide";
    QTest::newRow("disabled") << "disable";
    QTest::newRow("modal box opened") << "modal";
}

// A release that never arrives must not step the value on for ever.
void TestCustomButton::repetitionEndsWhenTheReleaseCannotCome() {
    QFETCH(QString, interruption);
    QWidget window;
    auto *button = new CustomButton(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    VirtualTimeline timeline{button->firstClickTimer(), button->holdRepeatTimer()};
    QSignalSpy steps(button, &CustomButton::mouseClicked);

    QTest::mousePress(button, Qt::LeftButton);
    timeline.sync();
    timeline.advance(250);
    // Within 250 ms of the press, the steps at 100 and 200 ms have come.
    QCOMPARE(steps.count(), 2);

    // The dialog is declared outside the branches so that, in the modal case, it stays open
    // through the rest of the test.
    QDialog box;
    if (interruption == "hide") {
        button->hide();
    } else if (interruption == "disable") {
        button->setEnabled(false);
    } else {
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
    timeline.sync();
    timeline.advance(2000);
    QCOMPARE(steps.count(), 2);
    // After the interruption, 2000 ms pass with no further step, and the repeat timer has stopped.
    QVERIFY(!button->holdRepeatTimer()->isActive());
}

void TestCustomButton::spaceStepsOnce_data() {
    QTest::addColumn<int>("repeats");
    QTest::newRow("pressed and let go") << 0;
    QTest::newRow("held, the key repeating") << 3;
}

// A key press steps at once and once: held, the key repeats no step; it arms no timer that would
// step later, and the button neither looks pressed nor clicks.
void TestCustomButton::spaceStepsOnce() {
    QFETCH(int, repeats);
    CustomButton button;
    VirtualTimeline timeline{button.firstClickTimer(), button.holdRepeatTimer()};
    QSignalSpy steps(&button, &CustomButton::mouseClicked);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy pressed(&button, &QPushButton::pressed);

    QTest::keyPress(&button, Qt::Key_Space);
    // The step comes at the press itself, before any virtual time has passed.
    QCOMPARE(steps.count(), 1);
    for (int i = 0; i < repeats; ++i) {
        // The last argument marks these presses as the key's auto-repeat.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(&button, &repeat);
    }
    QVERIFY(!button.isDown());
    QTest::keyRelease(&button, Qt::Key_Space);
    timeline.sync();
    timeline.advance(2000);

    QCOMPARE(steps.count(), 1);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!button.firstClickTimer()->isActive());
    QVERIFY(!button.holdRepeatTimer()->isActive());
}

QTEST_MAIN(TestCustomButton)
#include "tst_custombutton.moc"
