/*
 * Decides whether a scene job must wait. busyText reads the connection and job state while holding
 * commLock. It returns an empty string when the job may begin, or a message naming the job under
 * way. refused shows that message in a warning box that closes by itself.
 */
#include "widgets/scenejobrefusal.h"

#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/devicemodel.h"
#include "widgets/qmsgbox.h"

#include <QMutexLocker>

namespace {

constexpr int messageMs = 2200;

} // namespace

bool SceneJobRefusal::refused()
{
    const QString text = busyText();
    if (text.isEmpty())
        return false;
    // The call blocks until the box is dismissed or closes itself after messageMs, 2.2 s.
    showMsgBox(text, MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
    return true;
}

QString SceneJobRefusal::busyText()
{
    QMutexLocker locker(&commLock);
    const SceneJobs &jobs = sceneJobs();
    if (!deviceConnected || jobs.mayBegin())
        return QString();
    const std::optional<SceneJobs::Kind> kind = jobs.kindUnderWay();
    // Busy with no job kind means the processor's read-out is still running.
    if (!kind)
        return tr("正在读取处理器数据，请稍候！");
    switch (*kind) {
    case SceneJobs::Kind::PresetRecall:
    case SceneJobs::Kind::PresetStore:
    case SceneJobs::Kind::PresetDelete:
        return tr("预置场景正在处理中，请稍候！");
    case SceneJobs::Kind::SceneFile:
        return tr("场景文件正在发送中，请稍候！");
    case SceneJobs::Kind::DeviceFile:
        return tr("整机场景正在发送中，请稍候！");
    case SceneJobs::Kind::FactoryReset:
        return tr("恢复出厂设置正在处理中，请稍候！");
    case SceneJobs::Kind::ClearData:
        return tr("清除数据正在处理中，请稍候！");
    case SceneJobs::Kind::PresetsRead:
        return tr("整机场景正在读取中，请稍候！");
    }
    return QString();
}
