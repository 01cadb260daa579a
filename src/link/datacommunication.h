#pragma once

#include "link/connectionwork.h"
#include "link/firmwaretransfer.h"
#include "link/scenejobs.h"

#include <QThread>
#include <QVector>

#include <atomic>
#include <optional>

class BufDataProce;

// The worker of one connection. Its thread repeats transactions with the processor: it writes the
// head of frameQueue as HID reports and reads until one complete answer has been assembled,
// checked and parsed into the model; with an empty queue it runs the change detection instead.
//
// The object and its bufProc belong to the GUI thread: the command members and slots run there
// and hold commLock while they build and queue; only run() runs in the worker thread, so every
// signal that run() or bufProc emits reaches its receivers queued. Never call a command member
// with commLock held.
class DataCommunication : public QThread {
    Q_OBJECT
public:
    explicit DataCommunication(QObject *parent = nullptr);
    // Stops the thread and waits a bounded time: a device that never answers cannot hold the
    // program at its exit.
    ~DataCommunication() override;

    // Empties the queues and lets the thread leave run() after the transaction under way; the
    // worker then starts no more transactions and its command slots queue nothing. Does not wait,
    // except for commLock: a pass of the worker that has not taken the lock by then finds the
    // connection stopped and leaves the queues, the model and the flags as they are.
    // Every request flag is lowered: nothing asked of this connection reaches the next. A full
    // read-out or a device preset recall that has not finished is undone: the model goes back to
    // what it held before it began (a recall's scene name and number with it), or to the defaults
    // once the processor has taken a factory reset.
    void StopCommunication();
    // After StopCommunication: a full read-out or a device preset recall was cut off or never
    // ran, and the model was put back.
    bool ReadOutUndone() const { return readOutUndone; }
    // How many times the working scene's last channel has been read (each reDataOver). Once the
    // worker is stopped, no more follow; the main window compares it with the news it has had.
    int FinishedReadOuts() const { return finishedReadOuts.load(); }
    // After StopCommunication: the scene job that the stop cut off, if one was under way. What of
    // it never reached the processor has been put back.
    std::optional<SceneJobs::Cut> CutSceneJob() const { return cutJob; }
    // The number of requests of the last bulk command: the maximum of the loading progress.
    int GetRequestCount() const { return requestCount.load(); }

    // Empties the queues, lowers every request flag and queues the identification request; its
    // answer starts the read-out.
    void StartHandshake();
    // Queues the full read-out: the system records, the seven scene names and the sixteen output
    // channels, 29 requests with progress 1..29.
    void ReadAllDeviceData();
    // When an edit has changed a stored device preset, the working scene becomes "Custom"
    // (current preset 0), and its name and number are queued.
    void CheckPresetEdited();

    // Builds a write request into frameQueue: class, channel or system ID, record, group
    // (0 working scene, 1..6 user preset), whole channel or one record, progress to report when
    // it is answered. A request outside the model is not queued. The caller holds commLock.
    void SendWriteRequest(int dataClass, int channelOrId, int record, int group, bool whole, int progress);
    // The same for a read, with eight zero payload bytes.
    void SendReadRequest(int dataClass, int channelOrId, int record, int group, int progress);
    // Forces the master-on byte of systemMirror to `on` and queues system record 5, numbered
    // with the next request count. The caller holds commLock.
    void SendOutputEnable(bool on);

public slots:
    void SendSYSID(int mID);
    void SendOutDataID(int nChannelID, int nDataID);
    void SendMusicDataID(int nChannelID, int nDataID);
    // Sends the scene or the whole device that a file put into the mirrors, outputs muted.
    void DownPresetFile();
    void GetAllUserProgroms();
    void DownMCUPreset();
    void UpMCUPreset();
    void DelPGGroupID(int mPGID);

signals:
    // The connection has failed; emitted once per worker.
    void USB_Closed();
    void showProcessBar();
    void submitPersent(int value);
    void readOutAllData();
    void reLampDataOver();
    void reDataOver();
    void sendDownPresetFile(bool down);
    void showHexProcess(const QString &text);
    void ReOpenUSB();
    void closeUpDateHex();
    void updateEffName();

protected:
    void run() override;

private:
    // The firmware transactions share the worker's state, its stop and its failure report.
    friend class FirmwareTransfer;

    // What one assembled frame did to the transaction.
    enum class Answer {
        Pending,    // no complete acceptable answer yet: keep reading
        Accepted,   // the answer was handled: the read step ends
        Refused     // the request stays at the head; nothing more is accepted in this transaction
    };

    void fillRequestHeader(quint8 direction, int dataClass, int channelOrId, int record, int group, int length);

    void RunNormalTransaction();
    bool WriteRequestFrame();
    void ReadAnswer();
    Answer AssembleChunk(const quint8 *data);
    Answer CheckAnswer();
    void ResetAssembler();
    bool AnswerFits() const;
    // An answer to the identification request that is not the identification (commLock).
    bool AnswersIdentificationAmiss() const;
    void RejectIdentification();
    void ParseOutputChannel();
    void ParseInputChannel();
    void ParseSystem();
    void ParseIdentification(const quint8 *payload, int length);
    void WaitForThread();

    // These expect commLock to be held by the caller.
    // Queues the read-out's 29 requests; the caller notes them as work.
    void queueReadOutFrames();
    void queueReadOut();
    // The head request has been answered: it leaves the queue, and the work it ends is over.
    void takeAnsweredFrame();
    // When an edit has changed a stored preset, the scene becomes "Custom" with no current preset
    // and both are queued at once; true when it did.
    bool consumePresetEdited();
    // Queues the working scene's name and, when it has changed, its current-preset record;
    // `counted`: numbered as requests of the bulk command under way.
    void queueSceneRename(bool counted = false);
    void queueCurrentPreset(bool counted);
    // The frames from place `from` of the queue to its end are the scene job's of that kind.
    void noteJobFrames(SceneJobs::Kind kind, int from);
    // Queues a record write of the working scene, behind the rename it causes.
    void queueRecordWrite(int dataClass, int channel, int record);
    void queueUnmute();
    int nextProgress() { return ++requestCount; }

    // The first StopCommunication's part: the requests lowered, unfinished work put back, the
    // preset store noted (commLock).
    void undoUnfinishedWork();
    // Emits USB_Closed the first time only; the worker then starts no more transactions, so a
    // failing device cannot flood the main window with the signal.
    void reportClosed();
    // A write of the head frame failed: the frame was not sent, and the connection is over.
    void notSent();

    BufDataProce *bufProc;
    std::atomic<bool> stopped { false };
    // Numbers the requests of a bulk command; written under commLock.
    std::atomic<int> requestCount { 0 };
    qint64 transactionStart = 0;        // link clock, microseconds
    int currentCommand = 0;             // the firmware command being written and answered

    static constexpr int chunkSize = 64;
    static constexpr int assemblySize = 400;
    quint8 chunk[chunkSize] = {};
    // The answer being assembled, from its start byte on (index = frame byte index - 3).
    quint8 assembly[assemblySize] = {};
    bool inFrame = false;
    int syncCount = 0;
    int assembled = 0;
    int expected = 0;
    int readIndex = 11;

    std::atomic<bool> closeReported { false };
    bool refusedThisTransaction = false;
    // The identification matched and the read-out is queued; the change detection may run
    // (commLock).
    bool identified = false;
    // The frames of this connection and its read-out (commLock).
    ConnectionWork work;
    std::atomic<int> finishedReadOuts { 0 };
    // What StopCommunication found (GUI thread).
    bool readOutUndone = false;
    std::optional<SceneJobs::Cut> cutJob;

    // Runs the transactions while upgradeMode is set.
    FirmwareTransfer firmware { *this };
};
