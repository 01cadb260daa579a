#pragma once

// The work of one connection that a cut can leave half done: the full read-outs and device preset
// recalls, which write the model as their answers come; the factory reset, after which the
// processor no longer holds what the model held; and the device preset stores, which leave the
// processor with part of a preset.
//
// The queue lets frames go only when they are answered, and in order, so a frame is known by its
// place: the n-th frame queued in a connection has been answered once n frames have been. A later
// frame with the same bytes is no part of the work before it. Work begins when every frame queued
// before it has been answered; only then does the model hold what the work is to put back, also
// when it was queued while other work ran. Every call with commLock held.

#include "link/readoutsnapshot.h"
#include "model/devicemodel.h"

#include <QVector>

#include <optional>
#include <vector>

class ConnectionWork {
public:
    // What the end of the connection undid.
    struct Undone {
        bool modelPutBack = false;      // a read-out or recall was cut off, or a recall never ran
        int unfinishedPresetStore = 0;  // the device preset (1..6) whose store was cut off, or 0
        // The device presets whose store or delete was asked and never sent, in the order asked:
        // the processor's preset is as it was, and so is the model's. One preset request is under
        // way at a time, so there is at most one of them.
        QVector<int> unsentPresetStores;
        QVector<int> unsentPresetDeletes;
    };

    // The frames queued at places [from, to) of frameQueue, counted from its head, are the work.
    void addReadOut(int from, int to);
    // `ofRequest`: the frames are those of presetRequestUnderWay, which is sent once the first of
    // them has been written and ends once the last has been answered. Without it the request was
    // raised by its flags alone, with no record, and only the work is known.
    void addRecall(int from, int to, bool ofRequest);
    // The reset's own frame is the first, the read-out after it the rest.
    void addFactoryReset(int from, int to);
    void addPresetStore(int from, int to, int preset, bool ofRequest);
    void addPresetDelete(int from, int to, bool ofRequest);

    // Every report of the head frame has been written to the processor.
    void headFrameWritten();
    // The head frame has been answered and has left the queue.
    void frameAnswered();
    // A full read-out of this connection has ended: the model holds the processor's scene and the
    // names of its presets.
    bool readOutEnded() const { return readOutDone; }

    // The connection has ended: what was under way is undone, together with the preset request
    // under way when it never reached the processor (a recall: when it had not finished), the
    // latest change first, so that each puts back the model from before it. Afterwards no work is
    // left.
    Undone undo();

private:
    enum class Kind { ReadOut, Recall, FactoryReset, PresetStore, PresetDelete };
    struct Work {
        explicit Work(Kind kind) : kind(kind) {}
        Kind kind;
        qint64 firstFrame = 0;      // frame numbers in this connection, from 1
        qint64 lastFrame = 0;
        int preset = 0;
        bool ofRequest = false;
        // The model as the work began, until its last frame has been answered.
        std::optional<ReadOutSnapshot> modelBefore;
        qint64 modelBeforeOrder = 0;
        bool resetTaken = false;
    };

    void add(Work work, int from, int to);
    void beginDueWork();
    static bool writesModel(const Work &work)
    {
        return work.kind != Kind::PresetStore && work.kind != Kind::PresetDelete;
    }

    std::vector<Work> works;
    qint64 answeredFrames = 0;
    qint64 writtenFrames = 0;
    bool readOutDone = false;
};
