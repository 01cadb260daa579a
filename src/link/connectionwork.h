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

#include <optional>
#include <vector>

class ConnectionWork {
public:
    // What the end of the connection undid.
    struct Undone {
        bool modelPutBack = false;      // a read-out or recall was cut off, or a recall never ran
        int unfinishedPresetStore = 0;  // the device preset (1..6) whose store was cut off, or 0
    };

    // The frames queued at places [from, to) of frameQueue, counted from its head, are the work.
    void addReadOut(int from, int to);
    // `before`: the scene's name and number from before the recall wrote the preset's.
    void addRecall(int from, int to, const std::optional<SceneIdentity> &before);
    // The reset's own frame is the first, the read-out after it the rest.
    void addFactoryReset(int from, int to);
    void addPresetStore(int from, int to, int preset);

    // The head frame has been answered and has left the queue.
    void frameAnswered();

    // The connection has ended: what was under way is undone, the latest first, so that the work
    // that came first puts back the model from before it. Afterwards no work is left.
    Undone undo();

private:
    enum class Kind { ReadOut, Recall, FactoryReset, PresetStore };
    struct Work {
        explicit Work(Kind kind) : kind(kind) {}
        Kind kind;
        qint64 firstFrame = 0;      // frame numbers in this connection, from 1
        qint64 lastFrame = 0;
        int preset = 0;
        std::optional<SceneIdentity> sceneBefore;
        // The model as the work began, until its last frame has been answered.
        std::optional<ReadOutSnapshot> modelBefore;
        bool resetTaken = false;
    };

    void add(Work work, int from, int to);
    void beginDueWork();
    static bool writesModel(const Work &work) { return work.kind != Kind::PresetStore; }

    std::vector<Work> works;
    qint64 answeredFrames = 0;
};
