#include "link/scenejobs.h"

#include "link/transportstate.h"

#include <algorithm>
#include <cstring>

namespace {

bool isPresetNumber(int preset)
{
    return preset >= 1 && preset <= userPresetCount;
}

bool sameScene(const SceneIdentity &a, const SceneIdentity &b)
{
    return a.currentPreset == b.currentPreset && std::memcmp(a.name, b.name, sceneNameSize) == 0;
}

bool samePreset(const PresetImage &a, const PresetImage &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Gives the scene back its name and number, unless something after the job has renamed it.
void putBackScene(const SceneIdentity &before, const SceneIdentity &set)
{
    if (sameScene(sceneIdentity(), set))
        restoreSceneIdentity(before);
}

// The three jobs that the scene transfer carries.
bool isSceneTransfer(SceneJobs::Kind kind)
{
    return kind == SceneJobs::Kind::SceneFile || kind == SceneJobs::Kind::DeviceFile
           || kind == SceneJobs::Kind::ClearData;
}

} // namespace

SceneJobs &sceneJobs()
{
    static SceneJobs jobs;
    return jobs;
}

bool SceneJobs::mayBegin() const
{
    return !job && deviceConnected.load() && connectionReadOutEnded.load();
}

std::optional<SceneJobs::Kind> SceneJobs::kindUnderWay() const
{
    if (!job)
        return std::nullopt;
    return job->kind;
}

bool SceneJobs::isUnderWay(Kind kind) const
{
    return job && job->kind == kind;
}

int SceneJobs::preset() const
{
    return job ? job->preset : 0;
}

void SceneJobs::begin(Kind kind, int preset)
{
    Job started;
    started.kind = kind;
    started.preset = isPresetNumber(preset) ? preset : 0;
    started.sceneBefore = sceneIdentity();
    if (started.preset != 0)
        started.presetBefore = userPresets[started.preset - 1];
    job = started;
}

void SceneJobs::hold()
{
    if (!job)
        return;
    job->stage = Stage::Holding;
    presetRequest = 1;
}

void SceneJobs::raise()
{
    if (!job)
        return;
    job->stage = Stage::Raised;
    job->sceneSet = sceneIdentity();
    if (job->preset != 0)
        job->presetSet = userPresets[job->preset - 1];
    switch (job->kind) {
    case Kind::PresetRecall:
        selectedDevicePreset = job->preset;
        presetRequest = 1;
        recallDevicePresetRequest = 1;
        break;
    case Kind::PresetStore:
        selectedDevicePreset = job->preset;
        presetRequest = 1;
        storeDevicePresetRequest = 1;
        break;
    case Kind::PresetDelete:
        deletePresetRequest = job->preset;
        break;
    case Kind::SceneFile:
    case Kind::ClearData:
        presetRequest = 1;
        sendSceneRequest = 1;
        break;
    case Kind::DeviceFile:
        presetRequest = 1;
        sendWholeDeviceRequest = 1;
        break;
    case Kind::FactoryReset:
        factoryResetRequest = 1;
        break;
    case Kind::PresetsRead:
        readUserPresetsRequest = 1;
        break;
    }
}

void SceneJobs::drop()
{
    if (!job)
        return;
    if (job->stage == Stage::Holding)
        presetRequest = 0;
    end();
}

bool SceneJobs::renamesScene() const
{
    return job && isSceneTransfer(job->kind);
}

bool SceneJobs::ownsCommand(Kind kind) const
{
    if (!job)
        return false;
    // The scene transfer serves the files and the cleared data alike.
    if (isSceneTransfer(kind))
        return isSceneTransfer(job->kind);
    return job->kind == kind;
}

void SceneJobs::served(Kind kind)
{
    if (ownsCommand(kind) && job->stage == Stage::Raised)
        job->stage = Stage::Served;
}

bool SceneJobs::awaitsItsFrames() const
{
    return job && job->stage == Stage::Served;
}

void SceneJobs::queued(Kind kind, qint64 first, qint64 last)
{
    if (!ownsCommand(kind) || job->stage == Stage::Queued || job->stage == Stage::Holding)
        return;
    job->stage = Stage::Queued;
    job->firstFrame = first;
    job->lastFrame = last;
    job->lastWritten = first - 1;
    // Their answers write the model: a cut puts back what was there before.
    if (job->kind == Kind::PresetRecall || job->kind == Kind::FactoryReset)
        job->modelBefore = ReadOutSnapshot::take();
    if (last < first)
        end();
}

void SceneJobs::renamedScene(const SceneIdentity &before)
{
    if (!job)
        return;
    job->sceneBeforeRename = before;
    job->sceneRenamed = sceneIdentity();
}

void SceneJobs::frameGoingOut(qint64 frame)
{
    if (job && job->stage == Stage::Queued && frame >= job->firstFrame && frame <= job->lastFrame)
        job->lastWritten = std::max(job->lastWritten, frame);
}

void SceneJobs::frameNotTaken(qint64 frame)
{
    if (job && job->stage == Stage::Queued && frame >= job->firstFrame && frame <= job->lastWritten)
        job->lastWritten = frame - 1;
}

void SceneJobs::frameAnswered(qint64 frame)
{
    if (!job || job->stage != Stage::Queued)
        return;
    if (job->kind == Kind::FactoryReset && frame == job->firstFrame && job->modelBefore) {
        // What the processor held before is gone: a cut read-out leaves the defaults.
        job->resetTaken = true;
        job->modelBefore->becomeFactoryDefaults();
    }
    if (frame >= job->lastFrame)
        end();
}

void SceneJobs::linkIdle()
{
    if (job && job->stage == Stage::Queued)
        end();
}

bool SceneJobs::taken() const
{
    return job && job->stage == Stage::Queued && job->lastWritten >= job->firstFrame;
}

std::optional<SceneJobs::Cut> SceneJobs::cut()
{
    std::optional<Cut> result;
    if (job) {
        Cut cut;
        cut.kind = job->kind;
        cut.preset = job->preset;
        cut.taken = taken();
        cut.resetAnswered = job->resetTaken;
        if (job->modelBefore) {
            // The answers came into the scene itself: channels of two scenes would pass for one,
            // on the screen and in a scene file. What the processor holds is told instead.
            job->modelBefore->restore();
            cut.modelPutBack = true;
        }
        if (job->kind == Kind::PresetRecall) {
            putBackScene(job->sceneBefore, job->sceneSet);
            cut.modelPutBack = true;
        } else if (!cut.taken) {
            putBackUnsent();
        }
        result = cut;
    }
    end();
    lowerRequestFlags();
    return result;
}

// A store or delete that never reached the processor: the preset and the scene are as the
// processor still has them.
void SceneJobs::putBackUnsent()
{
    PresetImage *preset = job->preset != 0 ? &userPresets[job->preset - 1] : nullptr;
    switch (job->kind) {
    case Kind::PresetStore:
        putBackScene(job->sceneBefore, job->sceneSet);
        if (preset && samePreset(*preset, job->presetSet))
            *preset = job->presetBefore;
        break;
    case Kind::PresetDelete:
        if (job->sceneBeforeRename)
            putBackScene(*job->sceneBeforeRename, job->sceneRenamed);
        if (preset && std::memcmp(preset->name, job->presetSet.name, sceneNameSize) == 0)
            std::memcpy(preset->name, job->presetBefore.name, sceneNameSize);
        break;
    default:
        // A file or the cleared data stays in the model: it is what the user opened or asked
        // for, and the user is told that the processor does not hold it.
        break;
    }
}

void SceneJobs::clear()
{
    end();
    lowerRequestFlags();
}

void SceneJobs::end()
{
    job.reset();
}
