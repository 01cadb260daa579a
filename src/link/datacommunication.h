#pragma once

#include <QThread>


class BufDataProce;

// The worker of one connection: its thread exchanges frames with the processor; its command
// members, run in the GUI thread, build requests and queue them.
class DataCommunication : public QThread {
    Q_OBJECT
public:
    explicit DataCommunication(QObject *parent = nullptr);
    ~DataCommunication() override;

    // Builds a write request into frameQueue: class, channel or system ID, record, group
    // (0 working scene, 1..6 user preset), whole channel or one record, progress to report when
    // it is answered. A request outside the model is not queued. The caller holds commLock.
    void SendWriteRequest(int dataClass, int channelOrId, int record, int group, bool whole, int progress);
    // The same for a read, with eight zero payload bytes.
    void SendReadRequest(int dataClass, int channelOrId, int record, int group, int progress);
    // Forces the master-on byte of systemMirror to `on` and queues system record 5, numbered
    // with the next request count. The caller holds commLock.
    void SendOutputEnable(bool on);

    int GetRequestCount() const { return requestCount; }

private:
    void fillRequestHeader(quint8 direction, int dataClass, int channelOrId, int record, int group, int length);

    BufDataProce *bufProc;
    int requestCount = 0;
};
