#include "mainwindow/menus/presetfilebtn.h"

#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "widgets/mainwindowseam.h"
#include "widgets/qmsgbox.h"
#include "widgets/scenejobrefusal.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMutexLocker>
#include <QSettings>
#include <QShortcut>

namespace {

constexpr int messageMs = 2200;
// The name field holds 13 GBK bytes and the terminating zero.
constexpr int sceneNameField = 14;
constexpr int sceneNameBytes = 13;

// Starts the job of a file opened while connected, holding the change detection back while the
// file goes into the model; false when another job came first.
bool holdForFile(SceneJobs::Kind kind)
{
    QMutexLocker locker(&commLock);
    SceneJobs &jobs = sceneJobs();
    if (!jobs.mayBegin())
        return false;
    jobs.begin(kind);
    jobs.hold();
    return true;
}

void dropFileJob()
{
    QMutexLocker locker(&commLock);
    sceneJobs().drop();
}

void tell(const QString &text, int kind)
{
    showMsgBox(text, kind, MsgBoxButtons::OkOnly, messageMs);
}

QSettings fileSettings()
{
    return QSettings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppPcFile));
}

// Other platforms' dialogs add the filter's suffix to a typed name; not every dialog here does.
QString withSuffix(const QString &path, const char *suffix)
{
    const QLatin1String wanted(suffix);
    return path.endsWith(wanted, Qt::CaseInsensitive) ? path : path + wanted;
}

} // namespace

PresetFileBtn::PresetFileBtn(QWidget *parent)
    : QPushButton(parent),
      presetPathKey(QString::fromLatin1(settingsKeyPresetPath)),
      menu(nullptr),
      openSceneAction(nullptr),
      saveSceneAction(nullptr),
      openDeviceAction(nullptr),
      saveDeviceAction(nullptr)
{
    setCursor(Qt::PointingHandCursor);
    buildMenu();
}

void PresetFileBtn::buildMenu()
{
    menu = new QMenu(this);
    openSceneAction = new QAction(this);
    openSceneAction->setShortcut(QKeySequence::Open);
    saveSceneAction = new QAction(this);
    saveSceneAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    openDeviceAction = new QAction(this);
    saveDeviceAction = new QAction(this);
    menu->addAction(openSceneAction);
    menu->addAction(saveSceneAction);
    menu->addAction(openDeviceAction);
    menu->addAction(saveDeviceAction);
    retranslateMenu();

    connect(this, &QPushButton::clicked, this, &PresetFileBtn::popupmenu);
    connect(openSceneAction, &QAction::triggered, this, &PresetFileBtn::OnOpenSiglePreset);
    connect(saveSceneAction, &QAction::triggered, this, &PresetFileBtn::OnSaveSiglePreset);
    connect(openDeviceAction, &QAction::triggered, this, &PresetFileBtn::OnOpenAllPreset);
    connect(saveDeviceAction, &QAction::triggered, this, &PresetFileBtn::OnSaveAllPreset);
    // The menu's own shortcuts work only while it is open; these work while the window is active.
    auto *openKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+O")), this);
    openKey->setContext(Qt::WindowShortcut);
    connect(openKey, &QShortcut::activated, this, &PresetFileBtn::OnOpenSiglePreset);
    auto *saveKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    saveKey->setContext(Qt::WindowShortcut);
    connect(saveKey, &QShortcut::activated, this, &PresetFileBtn::OnSaveSiglePreset);

    setDeviceActionsEnabled(true);
    lastPresetDir = fileSettings().value(presetPathKey).toString();
    startInExistingFolder();
}

void PresetFileBtn::retranslateMenu()
{
    openSceneAction->setText(tr("加载 电脑上场景文件"));
    saveSceneAction->setText(tr("另存为 电脑上场景文件"));
    openDeviceAction->setText(tr("加载 整机场景"));
    saveDeviceAction->setText(tr("保存 整机场景"));
}

void PresetFileBtn::setDeviceActionsEnabled(bool enabled)
{
    openDeviceAction->setEnabled(enabled);
    saveDeviceAction->setEnabled(enabled);
}

void PresetFileBtn::refreshFromModel()
{
}

void PresetFileBtn::retranslate()
{
    retranslateMenu();
}

void PresetFileBtn::popupmenu()
{
    menu->exec(mapToGlobal(QPoint(0, height())));
}

// Without a folder of its own the dialog starts at home, where the user's files are, not at the
// root of the file system.
void PresetFileBtn::startInExistingFolder()
{
    if (!dirExists(lastPresetDir))
        lastPresetDir = QDir::homePath();
}

QString PresetFileBtn::askOpenFileName(const QString &caption, const char *filter)
{
    startInExistingFolder();
    return QFileDialog::getOpenFileName(this, caption, lastPresetDir, QString::fromLatin1(filter));
}

QString PresetFileBtn::askSaveFileName(const QString &caption, const char *filter,
                                       const char *suffix)
{
    startInExistingFolder();
    QString typed;
    for (;;) {
        QFileDialog dialog(this, caption, lastPresetDir, QString::fromLatin1(filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QString::fromLatin1(suffix).mid(1));
        // The dialog would ask about the name as typed; a name with a dot of its own ("Mix.v2")
        // gets the suffix only here, so the question is asked here, about the file written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!typed.isEmpty())
            dialog.selectFile(typed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        typed = dialog.selectedFiles().constFirst();
        if (typed.isEmpty())
            return QString();
        const QString path = withSuffix(typed, suffix);
        // Declined, the user chooses again, as in the dialog's own question.
        if (mayReplace(path))
            return path;
    }
}

bool PresetFileBtn::mayReplace(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return true;
    return showMsgBox(tr("文件“%1”已存在，是否替换？").arg(file.fileName()), MsgBoxKind::Warning,
                      MsgBoxButtons::YesNo, 0)
           != 0;
}

void PresetFileBtn::rememberFolderOf(const QString &path)
{
    lastPresetDir = QFileInfo(path).absolutePath();
    QSettings settings = fileSettings();
    settings.setValue(presetPathKey, lastPresetDir);
}

void PresetFileBtn::OnOpenSiglePreset()
{
    openFile(false);
}

// Offline the file only goes into the model: requests left raised would push its system block
// and presets to whichever processor is connected next.
void PresetFileBtn::OnOpenAllPreset()
{
    openFile(true);
}

// Connected, opening a file is a job that rewrites the scene: it waits for none, and the one under
// way is refused before a file is even asked for.
void PresetFileBtn::openFile(bool wholeDevice)
{
    if (SceneJobRefusal::refused())
        return;
    const QString path = wholeDevice ? askOpenFileName(tr("打开电脑上整机场景"), deviceFileFilter)
                                     : askOpenFileName(tr("打开电脑上的场景文件"), sceneFileFilter);
    if (path.isEmpty())
        return;
    const SceneJobs::Kind kind = wholeDevice ? SceneJobs::Kind::DeviceFile : SceneJobs::Kind::SceneFile;
    const bool connected = deviceConnected;
    // The connection's read-out or another job may have begun while the dialog was open.
    if (connected && !holdForFile(kind)) {
        SceneJobRefusal::refused();
        return;
    }
    if (connected && wholeDevice)
        mainWindowInstance->startLocalChangeTimer();
    if (!presetFile.LoadFile(path, !wholeDevice)) {
        if (connected)
            dropFileJob();
        tell(wholeDevice ? tr("加载整机场景错误！") : tr("场景文件错误！"), MsgBoxKind::Error);
        return;
    }
    if (connected) {
        {
            // The file's name is the scene's, sent with the file.
            QMutexLocker locker(&commLock);
            nameSceneAfter(path, wholeDevice);
            sceneJobs().raise();
        }
        emit sceneNamed();
    }
    NumSpin::beginModelLoad();
    mainWindowInstance->refreshFromModel(false);
}

// Connected, a saved file names the scene after itself; while a job rewrites the scene, or before
// the processor's scene has been read, the file would hold a scene that is no one's, under a name
// the job is about to replace. So it is refused as a job would be, before its dialog and after.
void PresetFileBtn::OnSaveSiglePreset()
{
    if (SceneJobRefusal::refused())
        return;
    const QString path = askSaveFileName(tr("另存为电脑上的场景文件"), sceneFileFilter,
                                         sceneFileExtension);
    if (path.isEmpty() || SceneJobRefusal::refused())
        return;
    rememberFolderOf(path);
    if (!presetFile.SaveFile(path, true)) {
        tell(tr("另存为电脑上场景保存错误！"), MsgBoxKind::Error);
        return;
    }
    adoptFileName(path, false);
    tell(tr("保存场景成功！"), MsgBoxKind::Information);
}

void PresetFileBtn::OnSaveAllPreset()
{
    if (SceneJobRefusal::refused())
        return;
    const QString path = askSaveFileName(tr("保存整机场景"), deviceFileFilter, deviceFileExtension);
    if (path.isEmpty())
        return;
    rememberFolderOf(path);
    // The connection may have ended while the dialog was open: no presets will come to write.
    if (!deviceConnected) {
        tell(tr("保存整机场景错误！"), MsgBoxKind::Error);
        return;
    }
    {
        QMutexLocker locker(&commLock);
        SceneJobs &jobs = sceneJobs();
        if (jobs.mayBegin()) {
            jobs.begin(SceneJobs::Kind::PresetsRead);
            jobs.raise();
            pendingDevicePath = path;
            return;
        }
    }
    SceneJobRefusal::refused();
}

void PresetFileBtn::SaveAllPresetFile()
{
    // Only a save from this menu asks for the presets; a read-out without one writes nothing.
    if (pendingDevicePath.isEmpty())
        return;
    const QString path = pendingDevicePath;
    pendingDevicePath.clear();
    if (!presetFile.SaveFile(path, false)) {
        tell(tr("保存整机场景错误！"), MsgBoxKind::Error);
        return;
    }
    adoptFileName(path, true);
    tell(tr("保存整机场景成功！"), MsgBoxKind::Information);
}

void PresetFileBtn::connectionEnded()
{
    if (pendingDevicePath.isEmpty())
        return;
    // The read it asked for ended with the connection.
    pendingDevicePath.clear();
    tell(tr("保存整机场景错误！"), MsgBoxKind::Error);
}

void PresetFileBtn::adoptFileName(const QString &path, bool wholeDevice)
{
    if (!deviceConnected)
        return;
    {
        QMutexLocker locker(&commLock);
        // A job that began since would send, or put back, a name of its own.
        if (!sceneJobs().mayBegin())
            return;
        nameSceneAfter(path, wholeDevice);
        sendNameRequest = 1;
    }
    emit sceneNamed();
}

void PresetFileBtn::nameSceneAfter(const QString &path, bool wholeDevice)
{
    QString name = QFileInfo(path).fileName();
    // Only a real suffix goes; a name the user gave without one stays whole.
    const QLatin1String suffix(wholeDevice ? deviceFileExtension : sceneFileExtension);
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());
    writeFixedName(workingImage.name, sceneNameField, truncateGbk(name, sceneNameBytes));
}
