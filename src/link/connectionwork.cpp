#include "link/connectionwork.h"

#include <algorithm>

void ConnectionWork::addReadOut(int from, int to)
{
    add(Work(Kind::ReadOut), from, to);
}

void ConnectionWork::addRecall(int from, int to, const std::optional<SceneIdentity> &before)
{
    Work work(Kind::Recall);
    work.sceneBefore = before;
    add(std::move(work), from, to);
}

void ConnectionWork::addFactoryReset(int from, int to)
{
    add(Work(Kind::FactoryReset), from, to);
}

void ConnectionWork::addPresetStore(int from, int to, int preset)
{
    Work work(Kind::PresetStore);
    work.preset = preset;
    add(std::move(work), from, to);
}

void ConnectionWork::add(Work work, int from, int to)
{
    if (to <= from)
        return;
    work.firstFrame = answeredFrames + from + 1;
    work.lastFrame = answeredFrames + to;
    works.push_back(std::move(work));
    beginDueWork();
}

void ConnectionWork::beginDueWork()
{
    for (Work &work : works) {
        if (!writesModel(work) || work.modelBefore || work.firstFrame > answeredFrames + 1)
            continue;
        work.modelBefore = ReadOutSnapshot::take();
        // The preset dialog wrote the preset's name and number before the recall was queued.
        if (work.sceneBefore)
            work.modelBefore->keepSceneIdentity(*work.sceneBefore);
    }
}

void ConnectionWork::frameAnswered()
{
    ++answeredFrames;
    for (Work &work : works) {
        if (work.kind == Kind::FactoryReset && !work.resetTaken && work.firstFrame <= answeredFrames) {
            work.resetTaken = true;
            if (work.modelBefore)
                work.modelBefore->becomeFactoryDefaults();
        }
    }
    // Finished: the processor holds the whole of it, and the model is the processor's.
    works.erase(std::remove_if(works.begin(), works.end(),
                               [this](const Work &work) { return work.lastFrame <= answeredFrames; }),
                works.end());
    beginDueWork();
}

ConnectionWork::Undone ConnectionWork::undo()
{
    Undone undone;
    for (auto it = works.rbegin(); it != works.rend(); ++it) {
        if (it->kind == Kind::PresetStore) {
            undone.unfinishedPresetStore = it->preset;
        } else if (it->modelBefore) {
            it->modelBefore->restore();
            undone.modelPutBack = true;
        } else if (it->sceneBefore) {
            // Not begun: only the name and number had changed.
            restoreSceneIdentity(*it->sceneBefore);
            undone.modelPutBack = true;
        }
    }
    works.clear();
    return undone;
}
