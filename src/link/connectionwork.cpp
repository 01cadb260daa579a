#include "link/connectionwork.h"

#include <algorithm>
#include <functional>

void ConnectionWork::addReadOut(int from, int to)
{
    add(Work(Kind::ReadOut), from, to);
}

void ConnectionWork::addRecall(int from, int to, bool ofRequest)
{
    Work work(Kind::Recall);
    work.ofRequest = ofRequest;
    add(std::move(work), from, to);
}

void ConnectionWork::addFactoryReset(int from, int to)
{
    add(Work(Kind::FactoryReset), from, to);
}

void ConnectionWork::addPresetStore(int from, int to, int preset, bool ofRequest)
{
    Work work(Kind::PresetStore);
    work.preset = preset;
    work.ofRequest = ofRequest;
    add(std::move(work), from, to);
}

void ConnectionWork::addPresetDelete(int from, int to, bool ofRequest)
{
    Work work(Kind::PresetDelete);
    work.ofRequest = ofRequest;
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
        if (work.firstFrame > answeredFrames + 1)
            continue;
        if (!writesModel(work) || work.modelBefore)
            continue;
        work.modelBefore = ReadOutSnapshot::take();
        work.modelBeforeOrder = nextModelChangeOrder();
    }
}

void ConnectionWork::headFrameWritten()
{
    writtenFrames = std::max(writtenFrames, answeredFrames + 1);
    for (const Work &work : works) {
        if (work.ofRequest && work.firstFrame <= writtenFrames && presetRequestUnderWay)
            presetRequestUnderWay->sent = true;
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
    const auto finished = [this](const Work &work) { return work.lastFrame <= answeredFrames; };
    for (const Work &work : works) {
        if (!finished(work))
            continue;
        if (work.kind == Kind::ReadOut)
            readOutDone = true;
        if (work.ofRequest)
            presetRequestUnderWay.reset();
    }
    works.erase(std::remove_if(works.begin(), works.end(), finished), works.end());
    beginDueWork();
}

ConnectionWork::Undone ConnectionWork::undo()
{
    Undone undone;
    struct Change {
        qint64 order;
        std::function<void()> putBack;
    };
    std::vector<Change> changes;

    for (const Work &work : works) {
        if (work.modelBefore) {
            const ReadOutSnapshot &before = *work.modelBefore;
            changes.push_back({ work.modelBeforeOrder, [&before] { before.restore(); } });
            undone.modelPutBack = true;
        }
        // Its first frame went out: the processor holds part of the preset.
        if (work.kind == Kind::PresetStore && work.firstFrame <= writtenFrames && undone.unfinishedPresetStore == 0)
            undone.unfinishedPresetStore = work.preset;
    }
    // A recall that has not finished leaves channels of two scenes; a store or delete whose first
    // frame never went out reached nothing of the processor.
    const std::optional<PresetRequestRecord> request = presetRequestUnderWay;
    const bool recall = request && request->kind == PresetRequestRecord::Kind::Recall;
    if (request && (recall || !request->sent)) {
        changes.push_back({ request->order, [&request] { putBackPresetRequest(*request); } });
        if (recall)
            undone.modelPutBack = true;
        else if (request->kind == PresetRequestRecord::Kind::Store)
            undone.unsentPresetStores.append(request->preset);
        else
            undone.unsentPresetDeletes.append(request->preset);
    }
    // The latest first: the change made first puts back the model from before all of them.
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.order > b.order; });
    for (const Change &change : changes)
        change.putBack();
    presetRequestUnderWay.reset();
    works.clear();
    return undone;
}
