#include "datacommunication.h"

#include "bufdataproce.h"
#include "deviceframe.h"
#include "framequeue.h"

#include "model/devicemodel.h"

DataCommunication::DataCommunication(QObject *parent)
    : QThread(parent)
    , bufProc(new BufDataProce)
{
}

DataCommunication::~DataCommunication()
{
    requestInterruption();
    quit();
    wait();
    delete bufProc;
}

void DataCommunication::fillRequestHeader(quint8 direction, int dataClass, int channelOrId, int record, int group,
                                          int length)
{
    requestHeader.direction = direction;
    requestHeader.address = deviceAddress;
    requestHeader.group = quint8(group);
    requestHeader.dataClass = quint8(dataClass);
    requestHeader.channel = quint8(channelOrId);
    requestHeader.record = quint8(record);
    requestHeader.reserved[0] = 0;
    requestHeader.reserved[1] = 0;
    requestHeader.length = quint16(length);
}

namespace {

int writeLength(int dataClass, int channelOrId, bool whole)
{
    switch (dataClass) {
    case ClassOutputChannel:
        return whole ? int(sizeof(OutputChannelRecord)) : recordSize;
    case ClassInputChannel:
        return whole ? int(sizeof(MusicChannelRecord)) : recordSize;
    case ClassSystem:
        return channelOrId == SystemSceneName ? sceneNameSize : recordSize;
    default:
        return recordSize;
    }
}

// Byte values that do not fit the frame's byte fields would be cut silently into another
// channel, record or group.
bool fitsFrame(int dataClass, int channelOrId, int record, int group)
{
    auto isByte = [](int v) { return v >= 0 && v <= 0xFF; };
    return isByte(dataClass) && isByte(channelOrId) && isByte(record) && isByte(group);
}

} // namespace

void DataCommunication::SendWriteRequest(int dataClass, int channelOrId, int record, int group, bool whole,
                                         int progress)
{
    if (!fitsFrame(dataClass, channelOrId, record, group))
        return;
    fillRequestHeader(DirectionWrite, dataClass, channelOrId, record, group, writeLength(dataClass, channelOrId, whole));
    const QByteArray frame = bufProc->BuildFrame(false, 0);
    if (!frame.isEmpty())
        queueRequestFrame(frame, progress);
}

void DataCommunication::SendReadRequest(int dataClass, int channelOrId, int record, int group, int progress)
{
    if (!fitsFrame(dataClass, channelOrId, record, group))
        return;
    fillRequestHeader(DirectionRead, dataClass, channelOrId, record, group, recordSize);
    queueRequestFrame(bufProc->BuildFrame(false, 0), progress);
}

void DataCommunication::SendOutputEnable(bool on)
{
    ++requestCount;
    systemMirror.masterOn = on ? 1 : 0;
    SendWriteRequest(ClassSystem, SystemGateMaster, 0, 0, false, requestCount);
}
