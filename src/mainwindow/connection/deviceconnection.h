#pragma once

// When a connection to the processor exists: it opens one at start, on the USB button or when a
// device arrives, creates the worker of each connection and filters what a stopped worker still
// sends, ends the connection on the button, on the worker's failure report and on removal of the
// open device, runs the loading overlay, and adopts the processor's status into the model except
// during the second after a local change. It also runs the firmware connection that the upgrade
// dialog asks for, inside the modal progress window. The main window owns it and shows what it
// announces.

#include "link/hid_usbtool.h"
#include "link/scenejobs.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class DataCommunication;
class LoadDisplayDlg;
class QTimer;
class QWidget;
class UpgradeProcessDlg;

class DeviceConnection : public QObject {
    Q_OBJECT

public:
    // What a status answer changed in the model.
    struct StatusChanges {
        bool inputSource = false;
        bool mixerSource = false;
        bool masterVolume = false;
    };

    // `window` is the main window: the overlay covers it.
    explicit DeviceConnection(QWidget *window);
    void setLoadingOverlay(LoadDisplayDlg *overlay);

    HID_UsbTool &usb() { return usbTool; }
    DataCommunication *currentWorker() const;
    // A connection is on its way: the previous worker is still leaving the device.
    bool isOpening() const { return bool(pendingOpen); }
    // A worker that has been stopped may still deliver signals it sent just before; they must not
    // act on the connection that followed it.
    bool isStaleWorker(const QObject *sender) const;

    // Finds and opens the processor; unless silent, tells the user when there is none.
    void connectToDevice(bool silent);
    // Ends a running connection; showDisconnected tells the user about it.
    void disconnectDevice(bool showDisconnected);
    // The way out of the program: the worker is stopped and joined, the device closed and the
    // stored path removed.
    void shutDown();

    // Runs the loading overlay modally until the read-out's last step.
    void runLoadingOverlay();

    void startLocalChangeTimer();
    // Takes the processor's last status answer into the model, unless a local change holds it off.
    StatusChanges adoptStatus();

    // --- The firmware connection ------------------------------------------------------------
    // Runs the progress window modally; a second after it opens, the firmware connection starts.
    void showUpgradeProgress();
    // Opens the processor chosen in the upgrade dialog and starts a worker in firmware mode.
    void openFirmwareConnection();
    // The worker has waited out the processor's restart into its loader; called blocking.
    void reopenAfterLoaderRestart();
    // The finish command has been answered.
    void finishFirmwareTransfer();
    void showFirmwareProgress(int answered);
    void showFirmwareText(const QString &text);
    void closeUpgradeProgress();
    UpgradeProcessDlg *upgradeProgress() const;
    // The desktop session is ending. During a transfer, when the session lets the user be asked
    // (mayAsk), the end is refused with a message and the transfer goes on: true, the caller
    // cancels the logout. When it cannot be refused the transfer stops (stopFirmwareForSessionEnd),
    // and mayTell says whether the session lets the user be told of it.
    bool answerSessionEnd(bool mayAsk, bool mayTell);
    // The last end of the session was refused for the transfer that still runs: the windows stay.
    bool holdsSessionOpen() const;
    // The desktop session is ending during a transfer and cannot be refused: no frame goes out
    // after the one under way, the connection ends, and the user hears of the incomplete firmware
    // when the session lets him be told (mayTellUser), the log in any case.
    void stopFirmwareForSessionEnd(bool mayTellUser);

signals:
    // Emitted as a connection starts and as it ends, before the device is closed.
    void sessionStarting();
    void sessionEnding();
    // The connection has ended and the device is closed; any message comes after this.
    void sessionEnded();
    // The connection ended during a full read-out or a device preset recall, and the model is
    // back as it was before it began (at the defaults when a factory reset had been taken): the
    // windows show it again. Emitted before sessionEnded.
    void readOutUndone();

    // The current worker's announcements; a stopped worker's late ones are dropped.
    void workerClosed();
    void readOutFinished();
    void statusAnswered();
    void wholeDeviceRead();
    void sceneNameChanged();
    void presetFileSent(bool refresh);

private:
    void startSession();
    void stopCommunication();
    void tellFinishedReadOuts();
    // What an ended connection leaves to be told.
    struct SessionEnd {
        bool firmware = false;          // it was a firmware connection
        std::optional<SceneJobs::Cut> cutJob;
    };
    // What the user is told of the scene job that an ended connection cut off: what the processor
    // holds of it. Empty where the processor holds what the windows show.
    static QString cutJobText(const SceneJobs::Cut &cut);

    void endSession(bool showDisconnected);
    // Stops the worker and closes the device.
    SessionEnd closeSession();
    void startFirmwareSession();
    void failFirmwareConnection();
    void showFirmwareFailure();
    // Late signals of an ended worker, and every signal once the program is leaving.
    bool ignoreWorker(const QObject *sender) const;
    // Waits for the worker's thread; a blocking reopen it is waiting in is answered meanwhile.
    bool waitForWorker(unsigned long ms);
    // Runs `open` once the previous worker has left the device (at once when it has).
    void whenPreviousWorkerLeft(std::function<void()> open);
    void previousWorkerLeft();
    void onDeviceArrived(const QString &path);
    void onDeviceRemoved(const QString &path);

    QWidget *window;
    LoadDisplayDlg *loadingOverlay = nullptr;
    HID_UsbTool usbTool;
    // The worker deletes itself when its thread ends; a guarded pointer never dangles after it.
    QPointer<DataCommunication> worker;
    QTimer *localChangeTimer;
    // The second between the progress window and the firmware connection.
    QTimer *firmwareConnectTimer;
    QPointer<UpgradeProcessDlg> upgradeProgressDialog;
    // Said with "固件更新失败" when the reason is known.
    QString firmwareFailureDetail;
    int firmwareAnswered = 0;
    std::function<void()> pendingOpen;
    // The current worker's read-outs whose end the window has been told of.
    int readOutsTold = 0;
    bool overlayRunning = false;
    bool shutDownDone = false;
    bool sessionEndRefused = false;
};
