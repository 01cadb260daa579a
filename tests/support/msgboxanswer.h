#pragma once

// Answers the message boxes that the code under test opens. A QMsgBox runs modally inside
// showMsgBox, so the answer has to come from within its event loop: the answerer watches the
// top-level windows and, once a box is up and active, records what it says and runs the answer.
//
//     MsgBoxAnswerer answerer(clickButton("QB_next"));
//     QCOMPARE(functionThatAsks(), expected);
//     QCOMPARE(answerer.texts, QStringList{"..."});

#include "widgets/qmsgbox.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTest>
#include <QTimer>
#include <QVector>

#include <functional>

using MsgBoxAnswer = std::function<void(QMsgBox *box)>;

inline QMsgBox *openMsgBox()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *box = qobject_cast<QMsgBox *>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}

inline QString msgBoxText(QMsgBox *box)
{
    return box->findChild<QLabel *>(QStringLiteral("QMSG_content"))->text();
}

inline QPushButton *msgBoxButton(QMsgBox *box, const char *objectName)
{
    return box->findChild<QPushButton *>(QLatin1String(objectName));
}

// Clicks one of "QB_next", "QB_cancel" and "QB_skip" with the mouse.
inline MsgBoxAnswer clickButton(const char *objectName)
{
    return [objectName](QMsgBox *box) {
        QTest::mouseClick(msgBoxButton(box, objectName), Qt::LeftButton);
    };
}

inline MsgBoxAnswer pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [key, modifiers](QMsgBox *box) { QTest::keyClick(box, key, modifiers); };
}

class MsgBoxAnswerer {
public:
    // Answers every box that opens while the answerer lives, each with the same answer.
    explicit MsgBoxAnswerer(MsgBoxAnswer answer) : answer(std::move(answer))
    {
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [this] { poll(); });
        watcher.start();
    }

    QStringList texts; // the text of every box answered, in order
    QStringList titles;
    int leftOpen = 0; // boxes the answer did not close; closed then, so no test hangs

private:
    void poll()
    {
        // The waits below run the event loop, and with it this timer: a box still becoming active
        // would otherwise be recorded and answered once more from within the first answer.
        if (polling)
            return;
        const QScopedValueRollback<bool> busy(polling, true);
        QMsgBox *box = openMsgBox();
        if (!box || box == answered.data())
            return;
        box->activateWindow();
        if (!QTest::qWaitForWindowActive(box))
            return;
        answered = box;
        texts << msgBoxText(box);
        titles << box->windowTitle();
        answer(box);
        // A button's shortcut clicks it a moment later (animateClick), so give it that moment,
        // also on a loaded machine, where the moment may be long.
        if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 5000)) {
            ++leftOpen;
            box->close();
        }
    }

    MsgBoxAnswer answer;
    QTimer watcher;
    QPointer<QMsgBox> answered;
    bool polling = false;
};

// What one answered box said, with its auto-close time (0 for none).
struct BoxSeen {
    QString text;
    QString title;
    int autoCloseMs = 0;
};

// Answers every message box with one button and records what each said.
class BoxRecorder {
public:
    explicit BoxRecorder(const char *button = "QB_next")
        : answerer([this, button](QMsgBox *box) {
              auto *timer = box->findChild<QTimer *>(QStringLiteral("autoCloseTimer"));
              boxes.append({ msgBoxText(box), box->windowTitle(), timer ? timer->interval() : 0 });
              clickButton(button)(box);
          })
    {
    }

    QStringList texts() const
    {
        QStringList all;
        for (const BoxSeen &box : boxes)
            all << box.text;
        return all;
    }

    QStringList titles() const
    {
        QStringList all;
        for (const BoxSeen &box : boxes)
            all << box.title;
        return all;
    }

    QList<int> autoCloseTimes() const
    {
        QList<int> all;
        for (const BoxSeen &box : boxes)
            all << box.autoCloseMs;
        return all;
    }

    QVector<BoxSeen> boxes;

private:
    MsgBoxAnswerer answerer;
};
