// Writes the seed corpus of the worker-answer fuzzer into the folder given as the argument: whole
// conversations as the processor holds them (the handshake and read-out, a firmware transfer's
// echoes) and answers of every kind, laid into reports as the processor sends them.
#include "link/deviceframe.h"
#include "model/devicemodel.h"
#include "model/records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// These are the first byte of each seed. The worker-answer fuzzer takes that byte modulo 3 to
// choose the handshake, the immediate read-out or a firmware transfer, so these three values reach
// each case once.
constexpr char handshakeStart = 0;
constexpr char readOutStart = 1;
constexpr char firmwareStart = 2;
constexpr int reportBytes = 64;

// The status goes into the header's direction field, and the frame is addressed to deviceAddress
// with the given class, channel, record and group.
QByteArray answer(quint8 status, int dataClass, int channel, int record, int group, const QByteArray &payload)
{
    FrameHeader header = DeviceFrame::emptyHeader();
    header.direction = status;
    header.address = deviceAddress;
    header.group = quint8(group);
    header.dataClass = quint8(dataClass);
    header.channel = quint8(channel);
    header.record = quint8(record);
    return DeviceFrame::compose(header, payload);
}

QByteArray data(int dataClass, int channel, int record, int group, const QByteArray &payload)
{
    return answer(StatusData, dataClass, channel, record, group, payload);
}

// Each answer starts a report of its own, `offset` bytes in, and the last report is padded.
QByteArray reports(const QList<QByteArray> &answers, int offset = 0)
{
    QByteArray bytes;
    for (const QByteArray &frame : answers) {
        QByteArray laid = QByteArray(offset, '\0') + frame;
        // Pads to the next multiple of reportBytes: a 70-byte frame gets (64 − 70 % 64) % 64 = 58
        // zeros and fills two reports, while a 64-byte frame gets none.
        laid.append(QByteArray((reportBytes - laid.size() % reportBytes) % reportBytes, '\0'));
        bytes += laid;
    }
    return bytes;
}

QByteArray pattern(int size, int seed)
{
    // Byte i is (7i + seed) & 0xFF, so the contents are reproducible and shift with the seed.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

QList<QByteArray> readOutAnswers()
{
    QList<QByteArray> answers;
    for (const int id : { SystemSourceVolume, SystemGateMaster, SystemChannelTypesLow, SystemChannelTypesHigh,
                          SystemCurrentPreset, SystemMixer })
        answers << data(ClassSystem, id, 0, 0, pattern(recordSize, id));
    // Scene names for groups 0 through userPresetCount, one more than the count, each followed by
    // eight zero bytes.
    for (int group = 0; group <= userPresetCount; ++group)
        answers << data(ClassSystem, SystemSceneName, 0, group, QByteArray("Preset ") + char('0' + group) + QByteArray(8, '\0'));
    for (int channel = 0; channel < outputChannelCount; ++channel)
        answers << data(ClassOutputChannel, channel, WholeChannel, 0, pattern(int(sizeof(OutputChannelRecord)), channel));
    return answers;
}

QList<QByteArray> firmwareEchoes()
{
    QList<QByteArray> echoes;
    // Each character of the string, in order, becomes the channel field of one acknowledged system
    // answer with no payload.
    for (const char command : QByteArray("6612236:;;;67889"))
        echoes << answer(StatusAcknowledged, ClassSystem, quint8(command), 0, 0, QByteArray());
    return echoes;
}

bool writeSeed(const QString &dir, const QString &name, char start, const QByteArray &bytes)
{
    QFile file(QDir(dir).filePath(name));
    // The start byte comes first, then the reports; success needs the whole seed written.
    const QByteArray seed = start + bytes;
    return file.open(QIODevice::WriteOnly) && file.write(seed) == seed.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir))
        return 1;

    // The expected identification, zero-padded to sceneNameSize like a name field.
    const QByteArray identification = data(ClassSystem, SystemIdentification, 0, 0,
                                           QByteArray(expectedDeviceId).leftJustified(sceneNameSize, '\0'));
    const QByteArray status = data(ClassSystem, SystemStatus, 0, 0, pattern(statusValueCount, 3));
    // A copy of the status frame with its second-to-last byte flipped by 0x5A, laid later directly
    // before an intact status frame so that one chunk holds both.
    const QByteArray broken = [&] {
        QByteArray frame = status;
        frame[frame.size() - 2] = char(frame.at(frame.size() - 2) ^ 0x5A);
        return frame;
    }();

    QList<QPair<QString, QPair<char, QByteArray>>> seeds;
    seeds.append({ "handshake-and-read-out", { handshakeStart, reports(QList<QByteArray> { identification } + readOutAnswers()) } });
    // An identification text other than the expected one, with no padding.
    seeds.append({ "another-processor",
                   { handshakeStart, reports({ data(ClassSystem, SystemIdentification, 0, 0, QByteArray("OTHER-DEVICE")) }) } });
    // An offset of 50 makes every answer longer than 14 bytes cross into the next report.
    seeds.append({ "read-out-straddling-reports", { readOutStart, reports(readOutAnswers(), 50) } });
    // Every answer kind in one stream: a status, an acknowledgement, whole and single records, a
    // full-length scene name, a report of zeros, the broken frame followed by an intact status,
    // and a refusal.
    seeds.append({ "answers-of-every-kind",
                   { readOutStart,
                     reports({ status, answer(StatusAcknowledged, ClassSystem, SystemGateMaster, 0, 0, QByteArray()),
                               data(ClassInputChannel, 0, WholeChannel, 0, pattern(int(sizeof(MusicChannelRecord)), 9)),
                               data(ClassInputChannel, 0, 11, 2, pattern(recordSize, 4)),
                               data(ClassOutputChannel, 15, WholeChannel, userPresetCount,
                                    pattern(int(sizeof(OutputChannelRecord)), 1)),
                               data(ClassOutputChannel, 4, 31, 0, pattern(recordSize, 2)),
                               data(ClassSystem, SystemSceneName, 0, 3, QByteArray("0123456789ABCDEF")),
                               QByteArray(reportBytes, '\0'), broken + status,
                               answer(StatusRefused, ClassOutputChannel, 0, WholeChannel, 0, QByteArray()) }) } });
    seeds.append({ "firmware-echoes", { firmwareStart, reports(firmwareEchoes()) } });

    // Exit code 2 means wrong usage, and 1 means a folder or a seed that could not be written.
    for (const auto &seed : seeds) {
        if (!writeSeed(dir, seed.first, seed.second.first, seed.second.second)) {
            std::fprintf(stderr, "cannot write seed %s\n", qPrintable(seed.first));
            return 1;
        }
    }
    return 0;
}
