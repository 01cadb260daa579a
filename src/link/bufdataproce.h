#pragma once

#include <QByteArray>
#include <QObject>

// The frame builder and report cutter of one connection, owned by its worker.
class BufDataProce : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The frame that requestHeader describes, its payload taken from the model for a write.
    // Empty when the header addresses something outside the model (a channel above 15, an
    // output record above 36 or input record above 13, a group above 6): such a frame would
    // read past the scene image. The caller holds commLock.
    QByteArray BuildFrame(bool lastSlice, int lastLength);

    // Starts cutting `frame` into reports.
    void LoadFrame(const QByteArray &frame);
    // Fills writeReport with the next report of the loaded frame (report ID 0, up to 64 frame
    // bytes, zero-padded); false once the whole frame has been cut.
    bool NextReport();

private:
    QByteArray sendBuffer;      // the frame being written, whatever its length
    int sendPosition = 0;       // next unsent byte of sendBuffer
};
