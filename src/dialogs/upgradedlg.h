#pragma once

// The firmware dialog: the user chooses a firmware file and presses "更新". The dialog checks the
// file and cuts it into the images the transfer sends (FirmwareFile), ends the running connection
// quietly, finds the processors and, with several, offers them in a menu on the button; then it
// announces that the firmware is ready (openProcess), and the main window runs the firmware
// connection in its progress window.

#include "link/hid_usbtool.h"

#include <QDialog>
#include <QPoint>
#include <QString>

class QAction;
class Ui_UpgradeDlg;

class UpgradeDlg : public QDialog {
    Q_OBJECT

public:
    explicit UpgradeDlg(QWidget *parent = nullptr);
    ~UpgradeDlg() override;

    // Reads the file named in the edit and puts its images into the transfer state; tells the
    // user and returns false when it cannot be sent.
    bool ParseFirmwareFile();

signals:
    // The images are ready and the processor chosen.
    void openProcess();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_m_bBrowse_clicked();
    void on_QButton_Upgrade_clicked();
    void on_QB_CloseDlg_clicked();
    void on_QButton_Cancle_clicked();
    void On_Select_USB(QAction *mAct);

private:
    void InitControls();
    void offerDevices();
    void announceReady();
    void releaseSession();

    Ui_UpgradeDlg *ui;
    // Lists the processors; any instance serves the one transport state.
    HID_UsbTool usbTool;
    QString chosenPath;
    bool dragging = false;
    QPoint dragOffset;
    // This dialog has made arrivals wait for the firmware connection (upgradeSession).
    bool sessionClaimed = false;
    bool ready = false;
};
