#pragma once

// Which key is whose in every window of the editor. The main window, installed as the
// application's event filter, hands this router every key press and release, shortcut override,
// wheel turn, focus change and window showing: the router walks and steps the main window's value
// fields, hands keys to the mixer panel and to the delay and advanced dialogs while they are in
// front, keeps Return, Enter and Escape from every window of the editor, frames what Tab reached,
// lets no window open with a control holding the focus unseen and makes a held Space one press on
// every button.

#include "mainwindow/shell/focuswalk.h"

#include <QList>

class AdvDlg;
class FocusFrame;
class MixInputDlg;
class NewDelayDlg;
class NumSpin;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QObject;
class QPushButton;
class QWheelEvent;
class QWidget;

class KeyRouter {
public:
    // What the router reads of the main window, each for as long as the window lives: its walk
    // of value fields with the first band field and the band layout, its mixer panel, and the
    // delay and advanced dialogs, each set while it is open.
    struct MainWindow {
        QWidget *window;
        const QList<NumSpin *> &focusList;
        const int &bandBlockStart;
        const bool &geqMode;
        MixInputDlg *mixerPanel;
        NewDelayDlg *const &delayDialog;
        AdvDlg *const &advancedDialog;
    };

    explicit KeyRouter(const MainWindow &mainWindow);

    // An event the application filter saw; true when it is consumed.
    bool route(QObject *watched, QEvent *event);
    // A key that reached the main window itself; true when it is consumed.
    bool mainWindowKey(QKeyEvent *event);
    // A cover that comes over the focused widget takes the keyboard from it.
    void releaseCoveredFocus();

private:
    bool isRepeatOnButton(const QWidget *target, const QKeyEvent *event) const;
    bool repeatsHeldKey(const QKeyEvent *event) const;
    void noteKeyRelease(const QKeyEvent *event);
    // `front`: the window the key was sent to.
    bool handleKeyPress(QWidget *front, QKeyEvent *event);
    bool handleMainWindowKey(QKeyEvent *event);
    bool handleNavigationKey(QKeyEvent *event, const QList<NumSpin *> &list);
    void moveFocusAlong(const QList<NumSpin *> &list, int from, FocusWalk::Move move);
    bool moveTabFocus(QWidget *window, QKeyEvent *event);
    bool wheelStepFocused(QWheelEvent *event);
    // Keys and the wheel reach only what the user sees: nothing under the lock cover or the mixer
    // panel, nothing outside the part of a form a panel shows, no disabled field.
    static bool isReachable(const QWidget *field);
    template <typename Field>
    static QList<Field *> reachableFields(const QList<Field *> &fields);
    void followFocus(QObject *watched, QFocusEvent *event);
    void keepNoFocusUnseen(QObject *watched);
    bool frameUnseenFocus(QWidget *target, const QKeyEvent *event);
    FocusFrame *frameOf(QWidget *window, bool create);
    QPushButton *framedButtonFor(QWidget *window, const QKeyEvent *event);

    MainWindow main;
    FocusFrame *mainFrame;
    // Set while a Tab or Backtab key press moves the focus.
    bool movingByTab;
    // The window system's code of the key last let go (0: none known), and when it came up.
    quint32 releasedKeyCode = 0;
    ulong releasedAt = 0;
};
