#pragma once

// The data lock. Unlocked, it locks the tuning under a six-character password ("确定") or is
// cancelled ("取消"); locked, it unlocks with the same password ("确定") or clears the data back
// to the defaults ("清除数据"). The lock lives in the records themselves (the marker of record 36
// in every output channel, the password in channel 0's), so the change detection sends it like
// any other edit. The password travels and is stored in clear because the processor and the scene
// files hold it so; it never goes into a message or a log.

#include <QDialog>

class Ui_EncryPwd_Dlg;

class EncryPwd_Dlg : public QDialog {
    Q_OBJECT

public:
    explicit EncryPwd_Dlg(QWidget *parent = nullptr);
    ~EncryPwd_Dlg() override;

    // Brings the title and the buttons in line with the lock state, which a read-out may have
    // changed while the dialog is open; true when they changed.
    bool followLockState();

private slots:
    void on_QB_next_clicked();
    void on_QB_skip_clicked();

private:
    void InitControls();
    void applyLockLabels();
    void lockData(const QByteArray &password);
    void unlockData(const QByteArray &password);
    void clearData();

    Ui_EncryPwd_Dlg *ui;
    // The state the title and the buttons show; each button acts on it.
    bool shownLocked;
};
