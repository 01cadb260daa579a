#pragma once

// The delay dialog: the time alignment of all sixteen output channels in one window, one row per
// channel. The main window opens it on demand, runs it modally and hands it its key presses while
// it is open. It writes only the working records and the delay groups; the worker sends the
// changed delays.

#include <QDialog>
#include <QList>
#include <QPoint>

class NumSpin;
class QKeyEvent;
class SingleDelayForm;
class Ui_NewDelayDlg;

class NewDelayDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int rowCount = 16;

    explicit NewDelayDlg(QWidget *parent = nullptr);
    ~NewDelayDlg() override;

    // True when the key press was handled here and is consumed.
    bool KeyNavigate(QKeyEvent *event);

    SingleDelayForm *row(int r) const;

    // Every row shows the model again (delays, mute, groups and the channel highlight), after a
    // read-out or any other full refresh of the main window while the dialog is open.
    void refreshRows();

    // One pass of the rows over the model's delays. Within a pass only the first delay out of
    // range asks the user (with the value field's own question); the rest of the pass keeps quiet,
    // and the answer given stands afterwards. Passes nest; the outermost one counts.
    class LoadPass {
    public:
        explicit LoadPass(NewDelayDlg *dialog);
        ~LoadPass();
        LoadPass(const LoadPass &) = delete;
        LoadPass &operator=(const LoadPass &) = delete;

    private:
        NewDelayDlg *dialog;
    };
    void showLoadedDelay(NumSpin *field, int raw);

    // While the data are locked nothing here may reach the tuning: the first edit after a lock
    // arrived tells the user and closes the dialog, and every later one is refused quietly.
    bool refuseWhileLocked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_QB_CloseDlg_clicked();
    void on_QBtn_Reset_Link_clicked();

private:
    void InitRows();
    void moveFocusTo(int index);

    Ui_NewDelayDlg *ui;
    SingleDelayForm *rows[rowCount];
    bool dragging;
    QPoint dragOffset;
    QList<NumSpin *> delayFields;
    int loadDepth;
    bool dataErrorAsked;
    bool refused;
};
