#pragma once

// The processor as the link knows it, for machines without one: it reassembles the reports the
// host writes into frames, checks them, answers reads with 'S' and the data, acknowledges writes
// with 'Q' and applies them to its own state, and keeps a log of the latest requests it decoded. On
// demand it misbehaves in the ways the link has to survive. Thread-safe: the host's writes come
// from the worker thread while a test looks at the state.

#include "link/deviceframe.h"
#include "model/records.h"
#include "simulator/requestlog.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QVector>

#include <functional>
#include <optional>

class SimulatedProcessor {
public:
    // What the next answers do wrong (see injectFault).
    enum class AnswerFault {
        None,
        Refuse,                 // 'R' in place of the answer; a write is not applied
        Silent,                 // no answer at all; a write is not applied
        FourthSyncByte,         // four sync bytes before the start byte
        CorruptCheck,           // a wrong check byte
        CorruptThenCorrect,     // a copy with a wrong check byte, then the correct answer
        OversizedLength,        // a length field (and payload) longer than any answer
        ChannelOutOfRange,      // the answer names a channel that does not exist
        ShortPayload,           // the payload cut to shortPayloadLength bytes
        UnknownStatus,          // a status byte other than 'S', 'Q' and 'R'
        UnknownClass,           // a data answer of a class that does not exist
        Acknowledge,            // 'Q' without data in place of the answer; a write is not applied
        OtherSystemId,          // a data answer that names system ID otherSystemId
        PaddedPayload,          // the payload followed by paddingLength bytes of paddingByte
        WrongEcho,              // a firmware frame echoed with another command letter
        LeaveBus,               // no answer: the processor leaves the bus as after '6'
        Unsolicited             // a status answer in a report of its own before the answer
    };

    using LoggedRequest = ::LoggedRequest;

    // What one written report made the processor do.
    struct Reaction {
        QVector<QByteArray> reports;    // answer reports, hidReportSize bytes each, in order
        qint64 delayUs = 0;             // extra time before the first of them is ready
        // Once the reports have been read (at once when there are none) the processor leaves the
        // bus, to come back as its firmware loader.
        bool restart = false;
    };

    static constexpr int identificationLength = 11;
    static constexpr int oversizedLength = 1000;
    static constexpr quint8 channelOutOfRange = 200;
    static constexpr int shortPayloadLength = 8;
    static constexpr quint8 unknownStatus = 'X';
    static constexpr quint8 unknownClass = 7;
    static constexpr quint8 otherSystemId = SystemStatus;
    static constexpr int paddingLength = 8;
    static constexpr char paddingByte = 0x5A;

    SimulatedProcessor();

    // The host side: one report of hidReportSize bytes, report ID first.
    Reaction receiveReport(const quint8 *report);
    // The processor has lost its power, as when it is unplugged: the request it was receiving is
    // gone, and the next report starts a request of its own, as after a fresh enumeration.
    void loseUnfinishedRequest();
    // Reports taken of a request not yet received whole; 0 between requests.
    int unfinishedRequestReports() const;

    // --- State -------------------------------------------------------------------------------
    PresetImage scene() const;
    void setScene(const PresetImage &image);
    PresetImage preset(int group) const;            // group 1..6
    void setPreset(int group, const PresetImage &image);
    SystemBlock system() const;
    void setSystem(const SystemBlock &block);
    // The status payload; empty restores the default, which follows the system block.
    QByteArray statusPayload() const;
    void setStatusPayload(const QByteArray &payload);
    QByteArray identification() const;
    void setIdentification(const QByteArray &text);
    // Back to the state it left the factory with (also what the factory-reset command does to
    // the scene and the system block).
    void resetToFactory();

    // --- Log ---------------------------------------------------------------------------------
    // The latest requests, indexed from the last clearLog (requestlog.h).
    RequestLog requestLog() const;
    void clearLog();
    // Frames that failed the sync, length, check or end byte test and were not answered.
    int rejectedFrames() const;

    // --- Misbehaviour ------------------------------------------------------------------------
    // Applies `fault` to the next `answers` answers; a negative count keeps it until cleared.
    void injectFault(AnswerFault fault, int answers = 1);
    // Applies `fault` to every answer from the first request on that `when` picks (in the
    // processor's thread, with its lock held, so it only reads) until cleared.
    void injectFaultFrom(std::function<bool(const LoggedRequest &)> when, AnswerFault fault);
    void clearFaults();
    // Each answer starts this many bytes (0..63) into its first report, so that it straddles
    // report boundaries; 62 puts two sync bytes at the end of one report and the rest in the next.
    void setAnswerOffset(int bytes);
    // Reports of 64 zero bytes sent before each answer.
    void setZeroReportsBeforeAnswer(int count);

    // --- Firmware loader ---------------------------------------------------------------------
    // The firmware frames (class 9 writes of a command letter) are echoed with 'Q'. '6' restarts
    // the processor into its loader: it echoes, then leaves the bus (Reaction::restart). Only the
    // loader takes the other commands; it keeps what the frames carry and checks the check bytes
    // of '3' and '9', refusing ('R') a wrong one. The padding of the last panel or MCU frame is
    // 0xFF, as erased flash, and the loader cannot tell it from image bytes of that value: it takes
    // a check byte that fits with any number of the last frame's trailing 0xFF bytes left out.
    // '9' ends the loader. The connect pulse is swallowed and counted.

    // `fault` for the frame with `command` that comes after `skip` others with it.
    void injectFirmwareFault(int command, AnswerFault fault, int skip = 0);
    // The echo of every frame with `command` takes this long.
    void setFirmwareAnswerDelayUs(int command, qint64 us);
    bool inLoader() const;
    // The bytes of the panel ('1' then every '2', padding included) and MCU ('7' then every '8')
    // frames since the last '1' and '7'.
    QByteArray receivedPanel() const;
    QByteArray receivedMcu() const;
    // The DSP flash since the last erase, from address 0 (erased bytes 0xFF), and the address of
    // every DSP data frame in order.
    QByteArray receivedDsp() const;
    QVector<quint32> dspAddresses() const;
    int connectPulseReports() const;
    // Check bytes refused since the start.
    int refusedChecks() const;

private:
    struct FirmwareFault {
        int command;
        AnswerFault fault;
        int skip;
    };

    Reaction handleFrame(const QByteArray &frame);
    Reaction handleFirmwareFrame(const FrameHeader &header, const QByteArray &payload);
    bool applyFirmwareFrame(int command, const QByteArray &payload);
    AnswerFault takeFirmwareFault(int command);
    // The answer's payload, or nothing when the processor refuses the request.
    std::optional<QByteArray> answerRead(const FrameHeader &request);
    // Applies a write; false when the processor refuses it.
    bool answerWrite(const FrameHeader &request, const QByteArray &payload);
    PresetImage *imageOfGroup(int group);
    QByteArray derivedStatus() const;
    AnswerFault takeFault();
    QVector<QByteArray> layIntoReports(const QByteArray &bytes) const;
    void dropIncoming();

    mutable QMutex lock;
    PresetImage workingScene;
    PresetImage presets[userPresetCount];
    SystemBlock systemBlock;
    QByteArray statusOverride;
    QByteArray idText;
    RequestLog log;
    int rejected = 0;

    QByteArray incoming;        // the request frame being reassembled
    int incomingReports = 0;    // ... and the reports it came in
    AnswerFault fault = AnswerFault::None;
    int faultAnswers = 0;
    std::function<bool(const LoggedRequest &)> faultFrom;
    AnswerFault faultFromKind = AnswerFault::None;
    int answerOffset = 0;
    int zeroReports = 0;

    bool loader = false;
    bool erased = false;
    QByteArray panelBytes;
    QByteArray mcuBytes;
    QByteArray dspFlash;
    QVector<quint32> dspFrameAddresses;
    int pulseReports = 0;
    int refusedCheckBytes = 0;
    QVector<FirmwareFault> firmwareFaults;
    QHash<int, qint64> firmwareDelays;
};
