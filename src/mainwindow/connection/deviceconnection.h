#pragma once

// When a connection to the processor exists: it opens one at start, on the USB button or when a
// device arrives, creates the worker of each connection and filters what a stopped worker still
// sends, ends the connection on the button, on the worker's failure report and on removal of the
// open device, runs the loading overlay, and adopts the processor's status into the model except
// during the second after a local change. The main window owns it and shows what it announces.

#include "link/hid_usbtool.h"

#include <QObject>
#include <QPointer>

#include <functional>

class DataCommunication;
class LoadDisplayDlg;
class QTimer;
class QWidget;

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

signals:
    // Emitted as a connection starts and as it ends, before the device is closed.
    void sessionStarting();
    void sessionEnding();
    // The connection has ended and the device is closed; any message comes after this.
    void sessionEnded();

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
    void endSession(bool showDisconnected);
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
    std::function<void()> pendingOpen;
    bool overlayRunning = false;
    bool shutDownDone = false;
};
