#pragma once

// The firmware half of the communication worker. While upgradeMode is set the worker's thread runs
// these transactions in place of the normal ones: a connect pulse of one second, then one firmware
// frame per transaction, each answered by an echo of its command letter. After each restart into
// the loader ('6') the worker sleeps while the processor leaves the bus and comes back, then has
// the main window reopen it (ReOpenUSB, connected blocking). Every accepted echo advances the
// progress; the echo of the finish command ('9') completes it and ends the transfer
// (closeUpDateHex). The first failure is reported once (USB_Closed) and no frame follows it.
//
// The frames take their data from the firmware images of the model, which shrink as they are
// sent; the images, check bytes and sequence states (link/upgradestate.h) come from the upgrade
// dialog.

#include "link/hidbackend.h"

#include <QtGlobal>

class DataCommunication;

class FirmwareTransfer {
public:
    explicit FirmwareTransfer(DataCommunication &worker) : worker(worker) {}

    // One upgrade transaction, in the worker thread.
    void RunUpgradeTransaction();

    // When frameQueue is empty, queues the next frames: the connect pulse when it is due, else the
    // next frames of the panel, the DSP or the MCU image, the first that is not yet sent. Nothing
    // once every image has gone: the finish command was the last frame. The caller holds
    // commLock.
    void refill();

    // How long the processor may take to echo a command, in seconds.
    static int answerLimitSeconds(int command);

private:
    enum class Echo {
        Good,       // the echo of the frame, accepted: the frame leaves the queue
        Bad,        // a wrong echo, or a refused or broken one: the transfer has failed
        Again,      // a status the processor never sends, to a frame that may go twice: resent
        Ignored     // not an answer to a firmware frame (zeros, an unsolicited report)
    };

    bool WriteUpgradeFrame();
    void ReadUpgradeAnswer();
    void QueueConnectPulse();
    void QueuePanelUpgrade();
    void QueueDspUpgrade();
    void QueueMcuUpgrade();

    void queueFrame(int command, bool lastSlice = false, int lastLength = 0);
    void sendConnectPulse(HidHandle handle);
    Echo checkEcho(const quint8 *report);
    void acceptHead();
    void restartIntoLoader();
    void restartWithoutEcho();
    bool stopping() const;

    DataCommunication &worker;
    qint64 transactionStart = 0;    // link clock, microseconds
    // When the frame at the head was first sent, while it is being sent again; -1 otherwise. Its
    // answer limit runs from then, so that a processor that never answers it properly still ends
    // the transfer.
    qint64 resentSince = -1;
};
