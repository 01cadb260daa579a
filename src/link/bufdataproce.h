#pragma once

#include "model/devicemodel.h"

#include <QByteArray>
#include <QObject>

// The frame builder, report cutter and change detection of one connection, owned by its worker.
class BufDataProce : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // One run of the change detection, in the worker thread with commLock held: serves the first
    // raised request flag, or copies the first record that differs between the working records
    // and their mirrors into the mirror and asks for it to be written, or asks for the status.
    // The signals reach the worker's command slots queued.
    void CheckDirtyData();
    // The status poll asked for has been queued; the detection may ask for the next one. The
    // caller holds commLock.
    void statusPollQueued() { statusPollWaiting = false; }

    // The frame that requestHeader describes, its payload taken from the model for a write.
    // Empty when the header addresses something outside the model (a channel above 15, an
    // output record above 36 or input record above 13, a group above 6): such a frame would
    // read past the scene image. The caller holds commLock.
    // During a firmware upgrade a class-9 frame of a command letter takes its payload from the
    // front of the firmware images instead; the last data frame of an image (lastSlice) carries
    // lastLength bytes and its padding.
    QByteArray BuildFrame(bool lastSlice, int lastLength);

    // Starts cutting `frame` into reports.
    void LoadFrame(const QByteArray &frame);
    // Fills writeReport with the next report of the loaded frame (report ID 0, up to 64 frame
    // bytes, zero-padded); false once the whole frame has been cut.
    bool NextReport();

signals:
    void sendSYSData(int systemId);
    void delPGGroup(int preset);
    void sendMusicData(int channel, int record);
    void sendOutputData(int channel, int record);
    void sendPresetFile();
    void getAllUserProgrom();
    void setDownMCUPreset();
    void setUpMCUPreset();

private:
    bool serveRequestFlags();
    bool checkSystemRecords();
    bool checkInputChannel();
    bool checkOutputBands();
    bool checkOutputSettings();
    bool checkOutputChannelSettings(int channel);
    void requestStatusPoll();

    // A status poll was asked for and the GUI thread has not queued it yet (commLock).
    bool statusPollWaiting = false;
    QByteArray sendBuffer;      // the frame being written, whatever its length
    int sendPosition = 0;       // next unsent byte of sendBuffer
};
