#include "link/connectionwork.h"

#include <algorithm>
#include <functional>

void ConnectionWork::addReadOut(int from, int to)
{
    add(Work(Kind::ReadOut), from, to);
}

void ConnectionWork::addRecall(int from, int to, const std::optional<AskedPresetRequest> &asked)
{
    Work work(Kind::Recall);
    work.asked = asked;
    add(std::move(work), from, to);
}

void ConnectionWork::addFactoryReset(int from, int to)
{
    add(Work(Kind::FactoryReset), from, to);
}

void ConnectionWork::addPresetStore(int from, int to, int preset, const std::optional<AskedPresetRequest> &asked)
{
    Work work(Kind::PresetStore);
    work.preset = preset;
    work.asked = asked;
    add(std::move(work), from, to);
}

void ConnectionWork::addPresetDelete(int from, int to, const std::optional<AskedPresetRequest> &asked)
{
    Work work(Kind::PresetDelete);
    work.asked = asked;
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
        if (!writesModel(work)) {
            // Its first frame is on its way: the processor may take some of it from now on.
            work.asked.reset();
            continue;
        }
        if (work.modelBefore)
            continue;
        work.modelBefore = ReadOutSnapshot::take();
        work.modelBeforeOrder = nextModelChangeOrder();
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
        if (work.kind == Kind::ReadOut && finished(work))
            readOutDone = true;
    }
    works.erase(std::remove_if(works.begin(), works.end(), finished), works.end());
    beginDueWork();
}

ConnectionWork::Undone ConnectionWork::undo(const QVector<AskedPresetRequest> &unqueued)
{
    Undone undone;
    struct Change {
        qint64 order;
        std::function<void()> putBack;
    };
    std::vector<Change> changes;
    QVector<AskedPresetRequest> unsent;

    for (const Work &work : works) {
        if (work.modelBefore) {
            const ReadOutSnapshot &before = *work.modelBefore;
            changes.push_back({ work.modelBeforeOrder, [&before] { before.restore(); } });
            undone.modelPutBack = true;
        }
        if (work.asked) {
            unsent.append(*work.asked);
        } else if (work.kind == Kind::PresetStore && undone.unfinishedPresetStore == 0) {
            undone.unfinishedPresetStore = work.preset;
        }
    }
    unsent += unqueued;
    std::sort(unsent.begin(), unsent.end(),
              [](const AskedPresetRequest &a, const AskedPresetRequest &b) { return a.order < b.order; });
    for (const AskedPresetRequest &asked : qAsConst(unsent)) {
        changes.push_back({ asked.order, [&asked] { putBackAskedPresetRequest(asked); } });
        switch (asked.kind) {
        case AskedPresetRequest::Kind::Recall:
            undone.modelPutBack = true;
            break;
        case AskedPresetRequest::Kind::Store:
            undone.unsentPresetStores.append(asked.preset);
            break;
        case AskedPresetRequest::Kind::Delete:
            undone.unsentPresetDeletes.append(asked.preset);
            break;
        }
    }
    // The latest first: the change made first puts back the model from before all of them.
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.order > b.order; });
    for (const Change &change : changes)
        change.putBack();
    works.clear();
    return undone;
}
