#pragma once

// The editor's one main window: a frameless, fixed-layout 1280 x 730 window drawn over a background
// picture. It owns every panel, places each at its fixed rectangle, wires their signals to its own
// slots and refreshes them all from the device model. Panels and dialogs reach it through its seam.

#include "mainwindow/shell/paneltable.h"
#include "widgets/mainwindowseam.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPoint>

class AdvDlg;
class CH_OutRoute;
class Channel_LineDlg;
class DataCommunication;
class DelayDlg;
class DeviceConnection;
class EncryPwd_Dlg;
class HLP_Dlg;
class InputSourceDlg;
class KeyRouter;
class LoadDisplayDlg;
class MainGain_Dlg;
class MCUPresetDlg;
class MixInputDlg;
class NewDelayDlg;
class NumSpin;
class OutEQControls;
class QLabel;
class QPropertyAnimation;
class Ui_Korrin;

class Korrin : public QDialog, public MainWindowSeam {
    Q_OBJECT

public:
    // The worker of the running connection, or null.
    DataCommunication *currentWorker() const;
    explicit Korrin(QWidget *parent = nullptr);
    ~Korrin() override;

    // The seam of the panels and dialogs.
    void selectOutputChannel(int channel) override;
    void refreshFromModel(bool keepStrips) override;
    void refreshChannelStrip(int channel) override;
    void highlightCurrentLinkGroup() override;
    void startLocalChangeTimer() override;
    void openAdvancedDialog() override;
    void showUpgradeProgress() override;
    void refreshMasterVolume() override;
    void refreshMixerAvailability() override;

    void updateLockOverlay();
    void loadButtonPixmaps();
    void retranslateMainWindow();
    void highlightLinkGroup(int channel);
    void unhighlightLinkGroup(int channel);
    void unlinkAll();

public slots:
    void SLOT_Show_CurEffName();
    void SLOT_USB_UnLink(bool mShowDlg) override;
    void SLOT_USB_UnLink();

private slots:
    void OpenUpdateHex_Usb_Connect();
    void SLOT_AutoConnectUSB();
    void SLOT_LinkUSB_Func(bool mFlag);
    void SLOT_PresetFile_Func(bool mFlag);
    void SLOT_showProcessBar();
    void SLOT_ReDataOver();
    void SLOT_ReLampDataOver();
    void on_btnMenu_Min_clicked();
    void on_btnMenu_Close_clicked();
    void SLOT_CloseWindows();
    void SLOT_UpdateLink_CHGain(int mRouteID);
    void SLOT_UpdateLink_Phase(int mRouteID);
    void on_QB_Reset_map_clicked();
    void on_QBtn_EQ_Reset_clicked();
    void on_QBtn_EQ_Bypass_clicked();
    void SLOT_CheckEQByPass();
    void SLOT_UpdateEQData(int mEQ_Num, bool updateEQMap);
    void SLOT_UpdateEQData(int mEQ_Num);
    void SLOT_Update_EQMap(int mEQ_Num);
    void SLOT_Update_EQMap();
    void SLOT_UpData_ReOpenUSB();
    void SLOT_Close_UpdateHex_Func();
    void SLOT_SetHexPersent(int mPos);
    void SLOT_SetHexProcess(QString str);
    void on_QBtn_LinkUSB_clicked();
    void on_QBtn_PEQ_GEQ_clicked();
    void on_QBtn_Mixer_clicked();
    void on_QBtn_entry_clicked();
    void SLOT_Show_NewDelayDlg();
    void Slot_Update_RouteDelayUint();
    void on_QBtn_DelayDlg_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupMainWindow();
    void setupTopBarFaces();
    void createPanels();
    void buildFocusLists();
    void scaleAndCentre();
    void buildPanelTable();
    void configureGraph();
    void startFadeOut();
    void shutDownSession();
    // The answer to a command under the lock cover; true while the data are locked.
    bool refuseWhileLocked();
    void askAboutLoadedValues();
    void refreshBandColumns();
    void refreshPhaseFields();
    void setupConnection();

    MainGain_Dlg *masterVolumePanel;
    CH_OutRoute *strips[16];
    MixInputDlg *mixerPanel;
    Ui_Korrin *ui;
    LoadDisplayDlg *loadingOverlay;
    // The worker, the device and hot-plug: when a connection exists.
    DeviceConnection *connection;
    MCUPresetDlg *devicePresetPanel;
    OutEQControls *bandColumns[31];
    InputSourceDlg *inputSourcePanel;
    HLP_Dlg *crossoverPanel;
    Channel_LineDlg *curveSelector;
    DelayDlg *speakerPositionPanel;
    NewDelayDlg *delayDialog;
    AdvDlg *advancedDialog;
    EncryPwd_Dlg *passwordDialog;
    QLabel *lockOverlay;
    QPoint pressGlobalPos;
    QPoint pressWindowPos;
    bool dragging;
    bool bypassAllowed;
    bool geqMode;
    PanelTable panels;
    QList<NumSpin *> focusList;
    int bandBlockStart;
    int bandBlockEnd;
    int firstQField;
    int firstGainField;
    int lastFreqField;
    int lastQField;

    // Decoding the 1280 x 730 background on every paint costs more than the paint itself.
    QPixmap background;
    int backgroundLanguage;
    QPropertyAnimation *fadeOut;
    bool sessionShutDown;
    // Every key, wheel turn and focus change the application filter sees goes here.
    KeyRouter *keys;
};
