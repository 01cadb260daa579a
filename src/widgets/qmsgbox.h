#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QTimer;

namespace Ui {
class QMsgBox;
}

// Title and icon of a message box; 0 and values above 6 show as Warning.
namespace MsgBoxKind {
enum : int {
    Warning = 1,
    Information = 2,
    Error = 3,
    UpgradeFailed = 4,
    UpgradeSucceeded = 5,
    UsbDisconnected = 6,
};
}

// Which buttons a message box shows and how they read; values above 6 show as FormButtons.
namespace MsgBoxButtons {
enum : int {
    OkOnly = 0,
    OkCancel = 1,
    FormButtons = 2,
    IgnoreOkCancel = 3,
    YesNo = 4,
    ClearDefaultCancel = 5,
    ExitOnly = 6,
};
}

// Shows a modal message box and waits for it. Returns 1 when it was confirmed and 0 otherwise;
// in ClearDefaultCancel mode it returns 1 for "清空", 2 for "默认" and 0 for anything else.
// An autoCloseMs above 0 closes the box by itself after that many milliseconds.
int showMsgBox(const QString &text, int kind = MsgBoxKind::Warning,
               int buttons = MsgBoxButtons::OkOnly, int autoCloseMs = 0);

// The program's own message box, used for every prompt instead of the toolkit's.
class QMsgBox : public QDialog {
    Q_OBJECT

public:
    QMsgBox(QWidget *parent, const QString &text, int kind, int buttons, int autoCloseMs);
    ~QMsgBox() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_QB_CloseDlg_clicked();
    void on_QB_skip_clicked();
    void on_QB_next_clicked();
    void on_QB_cancel_clicked();

private:
    friend int showMsgBox(const QString &text, int kind, int buttons, int autoCloseMs);

    void initBox();
    void applyKind();
    void applyButtons();

    Ui::QMsgBox *ui;
    int resultCode = 0;
    int buttonMode;
    int autoCloseMs;
    int kind;
    QString text;
    bool dragging = false;
    QPoint dragOffset;
    // A child of the box, so a box that was closed early is never touched by its timer.
    QTimer *autoCloseTimer = nullptr;
};
