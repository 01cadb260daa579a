/*
 * Checks that NumLabel takes its text colour by writing a one-rule style sheet and emits
 * doubleClicked only for a left-button double click.
 */
#include "widgets/numlabel.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

class TestNumLabel : public QObject {
    Q_OBJECT

private slots:
    void colourComesFromTheStyleSheet();
    void onlyLeftDoubleClickSignals();
};

void TestNumLabel::colourComesFromTheStyleSheet()
{
    NumLabel label;
    QVERIFY(label.styleSheet().isEmpty());
    // setTextColor replaces the whole style sheet with a single color rule holding the given text.
    label.setTextColor(QStringLiteral("#20a12d"));
    QCOMPARE(label.styleSheet(), QStringLiteral("color:#20a12d"));
}

void TestNumLabel::onlyLeftDoubleClickSignals()
{
    NumLabel label;
    QSignalSpy doubleClicked(&label, &NumLabel::doubleClicked);
    const QPointF at(2, 2);
    // A right-button double click is ignored, and only the left one counts.
    QMouseEvent right(QEvent::MouseButtonDblClick, at, at, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&label, &right);
    QCOMPARE(doubleClicked.count(), 0);
    QMouseEvent left(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&label, &left);
    QCOMPARE(doubleClicked.count(), 1);
}

QTEST_MAIN(TestNumLabel)
#include "tst_numlabel.moc"
