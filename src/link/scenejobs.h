#pragma once

// The jobs that rewrite what the processor and the windows hold of the scene: a device preset
// recall, store or delete, a scene or whole-device file opened, the factory reset, the unlock
// dialog's clearing of the data, and the reading of the six presets for a whole-device save. Two
// of them at once would serve each other's flags, write over each other's frames and put back
// each other's model, so one runs at a time, from the user's click to its end.
//
// This is the jobs' one owner. It records a job as the user asks for it, starts it by raising the
// request flags that hand it to the worker, learns from the worker which frames of the queue are
// the job's and how far they went, ends it once its last frame has been answered, and at the end
// of a connection decides what the cut job puts back. The change detection lowers a flag as it
// serves it; nothing else lowers the flags of a job.
//
// Frames are known by their number in the connection, from 1, as the queue lets them go only
// answered and in order. A frame on its way to the processor may have been taken by it from its
// first report on, unless its write failed or the processor refused it; one never sent was not.
//
// Every call with commLock held.

#include "link/readoutsnapshot.h"
#include "model/devicemodel.h"

#include <optional>

class SceneJobs {
public:
    enum class Kind {
        PresetRecall,
        PresetStore,
        PresetDelete,
        SceneFile,
        DeviceFile,
        FactoryReset,
        ClearData,
        PresetsRead
    };

    // What the end of a connection left of the job it cut.
    struct Cut {
        Kind kind = Kind::PresetRecall;
        int preset = 0;
        // Some of its frames may have reached the processor: it holds part of the job.
        bool taken = false;
        // The processor answered the factory reset: it holds its defaults, and so does the model.
        bool resetAnswered = false;
        // The model's scene was put back: the windows are to show it again.
        bool modelPutBack = false;
    };

    // A job may begin: the connection's read-out has ended and no other job is under way.
    bool mayBegin() const;
    std::optional<Kind> kindUnderWay() const;
    bool isUnderWay(Kind kind) const;
    // The device preset (1..6) of the job under way, 0 for the other jobs.
    int preset() const;

    // Records the job as the user asks for it, before the model is changed for it: what a job
    // that never reaches the processor gives back. Nothing is handed to the worker yet.
    void begin(Kind kind, int preset = 0);
    // A file job while its file goes into the model: the change detection holds every edit back.
    void hold();
    // The model has been changed for the job: its flags hand it to the worker.
    void raise();
    // The job ends before anything was handed over: a file that failed to open.
    void drop();
    // The scene's new name (and number) travel with the job's own frames: a file or the cleared
    // data names the scene.
    bool renamesScene() const;

    // The change detection has served the flags of a job of this kind.
    void served(Kind kind);
    // Served, the job's command has not yet queued its frames. Until it has, the change detection
    // holds every edit back: a difference it sent now, such as the number the job is to write,
    // would go out on its own, outside the job.
    bool awaitsItsFrames() const;
    // The command of a job of this kind has queued its frames, numbered first..last in the
    // connection; last < first when it queued none.
    void queued(Kind kind, qint64 first, qint64 last);
    // The current scene was renamed ("Custom", no current preset) by the queuing of the job's
    // frames, from `before`: the delete of the current preset.
    void renamedScene(const SceneIdentity &before);

    // The frame's reports are on their way: the processor may take it, whatever ends the
    // connection before the write is known to have failed.
    void frameGoingOut(qint64 frame);
    // The frame never reached the processor whole (its write failed), or the processor refused
    // it: it took nothing of it, and no frame after it follows.
    void frameNotTaken(qint64 frame);
    void frameAnswered(qint64 frame);
    // The worker's queue has run empty with every flag served: whatever was queued is over.
    void linkIdle();

    // The connection has ended: what the job under way changed in the model and never reached
    // the processor is put back, unless it has been changed again since, and every request flag
    // is lowered. Afterwards no job is under way.
    std::optional<Cut> cut();
    // A new connection: no job and no flag of the last one.
    void clear();

private:
    enum class Stage { Holding, Raised, Served, Queued };
    struct Job {
        Kind kind = Kind::PresetRecall;
        int preset = 0;
        Stage stage = Stage::Raised;
        SceneIdentity sceneBefore {};
        SceneIdentity sceneSet {};      // as the click left it
        PresetImage presetBefore {};    // the preset's record as the click found it
        PresetImage presetSet {};       // ... and as it left it
        // The delete of the current preset: the scene before and after its queuing renamed it.
        std::optional<SceneIdentity> sceneBeforeRename;
        SceneIdentity sceneRenamed {};
        qint64 firstFrame = 0;
        qint64 lastFrame = 0;
        qint64 lastWritten = 0;         // the last of its frames the processor may have taken
        // A recall or reset: the model as it was before the job's answers wrote it.
        std::optional<ReadOutSnapshot> modelBefore;
        bool resetTaken = false;
    };

    bool taken() const;
    bool ownsCommand(Kind kind) const;
    void putBackUnsent();
    void end();

    std::optional<Job> job;
};

// The one owner of the program's scene jobs.
SceneJobs &sceneJobs();
