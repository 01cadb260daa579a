#include "dialogs/mcupreset_load_save_dlg.h"
#include "ui_mcupreset_load_save_dlg.h"

#include "dialogs/savedlg.h"
#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/defaultbuttons.h"
#include "widgets/mypushbutton.h"
#include "widgets/qmsgbox.h"
#include "widgets/scenejobrefusal.h"
#include "widgets/theme.h"

#include <QColor>
#include <QMouseEvent>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int messageMs = 2200;

// The processor's presets may be asked for once the connection's read-out has ended. Before that
// the model holds the presets and the scene of the last connection, which the read-out is about
// to replace: the dialog answers as it does with no processor.
bool presetsReachable()
{
    return deviceConnected && connectionReadOutEnded;
}

} // namespace

MCUPreset_Load_Save_Dlg::MCUPreset_Load_Save_Dlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_MCUPreset_Load_Save_Dlg),
      mode(RecallMode)
{
    ui->setupUi(this);
    InitControls();
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

MCUPreset_Load_Save_Dlg::~MCUPreset_Load_Save_Dlg()
{
    delete ui;
}

void MCUPreset_Load_Save_Dlg::InitControls()
{
    ui->QWidget_Title_Label->hide();
    ui->QB_CloseDlg->hide();
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    buttonPrefix = tr("预置");
    presetButtons = { ui->QB_UserID1, ui->QB_UserID2, ui->QB_UserID3,
                      ui->QB_UserID4, ui->QB_UserID5, ui->QB_UserID6 };
    const QString normal = themeButtonPath + QLatin1String("PG_BG_Normal");
    const QString hover = themeButtonPath + QLatin1String("PG_BG_Focus");
    const QString selected = themeButtonPath + QLatin1String("PG_BG_Sel");
    for (myPushButton *button : qAsConst(presetButtons)) {
        button->setStatePixmaps(normal, hover, selected, selected);
        // No selected-hover colour of its own: the hover colour applies.
        button->setTextColors(QColor(QStringLiteral("#e2dadb")), QColor(QStringLiteral("#e2dadb")),
                              QColor(QStringLiteral("#fff")), QColor());
        connect(button, &QPushButton::clicked, this, &MCUPreset_Load_Save_Dlg::OnClickPresetBtn);
    }
    RefreshPresetButtons();
}

void MCUPreset_Load_Save_Dlg::SetMode(int m)
{
    mode = m;
    applyModeTitle();
}

void MCUPreset_Load_Save_Dlg::applyModeTitle()
{
    const QString title = mode == StoreMode ? tr("另存为机器预置场景") : tr("加载机器预置场景");
    ui->QWidget_Title_Label->setText(title);
    setWindowTitle(title);
}

QString MCUPreset_Load_Save_Dlg::numberedName(int index) const
{
    return buttonPrefix + QString::number(index + 1);
}

void MCUPreset_Load_Save_Dlg::showPresetText(int index, const QString &text)
{
    presetButtons[index]->setButtonTexts(text, QString());
}

void MCUPreset_Load_Save_Dlg::RefreshPresetButtons()
{
    if (!presetsReachable()) {
        for (int k = 0; k < presetButtons.size(); ++k)
            showPresetText(k, numberedName(k));
        return;
    }
    QString names[userPresetCount];
    int current;
    {
        QMutexLocker locker(&commLock);
        for (int k = 0; k < userPresetCount; ++k)
            names[k] = stringFromFixedBytes(userPresets[k].name, sceneNameSize);
        current = workingSystem.currentPreset;
    }
    for (int k = 0; k < presetButtons.size(); ++k)
        showPresetText(k, names[k].isEmpty() ? numberedName(k) : names[k]);
    SelectPresetButton(current - 1);
}

void MCUPreset_Load_Save_Dlg::SelectPresetButton(int index)
{
    for (int k = 0; k < presetButtons.size(); ++k)
        presetButtons[k]->setSelectState(k == index, true);
}

void MCUPreset_Load_Save_Dlg::RetranslateTexts()
{
    ui->Qlabel_MCUFile->setText(tr("注：鼠标右键可删除内置音效。"));
    buttonPrefix = tr("预置");
    RefreshPresetButtons();
    applyModeTitle();
}

void MCUPreset_Load_Save_Dlg::OnClickPresetBtn()
{
    if (!presetsReachable()) {
        showMsgBox(tr("未连接设备！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    // One job at a time: a second one asked while the first runs would change what the first
    // recalls or stores, or what its end has to put back.
    if (SceneJobRefusal::refused())
        return;
    const int k = int(presetButtons.indexOf(qobject_cast<myPushButton *>(sender())));
    if (k < 0)
        return;
    if (mode == StoreMode)
        SaveDevicePreset(k + 1);
    else
        LoadDevicePreset(k);
}

void MCUPreset_Load_Save_Dlg::LoadDevicePreset(int index)
{
    if (index < 0 || index >= userPresetCount)
        return;
    {
        QMutexLocker locker(&commLock);
        SceneJobs &jobs = sceneJobs();
        const bool reachable = presetsReachable();
        if (reachable && !jobs.mayBegin())
            return;
        // A recall that never finishes puts the scene's own name and number back.
        if (reachable)
            jobs.begin(SceneJobs::Kind::PresetRecall, index + 1);
        std::memcpy(workingImage.name, userPresets[index].name, sceneNameSize);
        selectedDevicePreset = index + 1;
        workingSystem.currentPreset = quint8(index + 1);
        if (reachable)
            jobs.raise();
    }
    SelectPresetButton(index);
}

void MCUPreset_Load_Save_Dlg::SaveDevicePreset(int number)
{
    if (number < 1 || number > userPresetCount)
        return;
    const auto nameDialog = std::make_unique<SaveDlg>(nullptr);
    nameDialog->SetPresetNumber(number);
    if (nameDialog->exec() != QDialog::Accepted)
        return;
    {
        QMutexLocker locker(&commLock);
        SceneJobs &jobs = sceneJobs();
        const bool reachable = presetsReachable();
        if (reachable && !jobs.mayBegin())
            return;
        // A store that is never sent puts the preset and the scene's name and number back.
        if (reachable)
            jobs.begin(SceneJobs::Kind::PresetStore, number);
        PresetImage &preset = userPresets[number - 1];
        std::memcpy(workingImage.name, presetNameEntry, sizeof presetNameEntry);
        std::memset(workingImage.name + sizeof presetNameEntry, 0,
                    sceneNameSize - sizeof presetNameEntry);
        std::memcpy(preset.name, workingImage.name, sceneNameSize);
        selectedDevicePreset = number;
        workingSystem.currentPreset = quint8(number);
        // The connection may have ended while the name was being typed: then the name stays
        // here and nothing is sent.
        if (reachable) {
            // What the processor holds, not the edits that have not reached it yet.
            std::copy(std::begin(deviceMirror.outputs), std::end(deviceMirror.outputs),
                      std::begin(preset.outputs));
            jobs.raise();
        }
    }
    showPresetText(number - 1, nameDialog->EnteredName());
    SelectPresetButton(number - 1);
}

void MCUPreset_Load_Save_Dlg::DeleteDevicePreset(int number)
{
    if (number < 1 || number > userPresetCount)
        return;
    if (presetsReachable() && SceneJobRefusal::refused())
        return;
    const QString question = tr("是否删除第") + QString::number(number) + tr("组预置场景？");
    if (!showMsgBox(question, MsgBoxKind::Warning, MsgBoxButtons::OkCancel, 0))
        return;
    if (!presetsReachable()) {
        showMsgBox(tr("未找到设备！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, messageMs);
        return;
    }
    {
        QMutexLocker locker(&commLock);
        SceneJobs &jobs = sceneJobs();
        if (!jobs.mayBegin())
            return;
        // A delete that is never sent gives the preset its name back.
        jobs.begin(SceneJobs::Kind::PresetDelete, number);
        std::memset(userPresets[number - 1].name, 0, sceneNameSize);
        if (workingSystem.currentPreset == number)
            presetEdited = 1;
        jobs.raise();
    }
    showPresetText(number - 1, numberedName(number - 1));
    presetButtons[number - 1]->setSelectState(false, true);
}

int MCUPreset_Load_Save_Dlg::buttonUnder(const QPoint &pos) const
{
    for (int k = 0; k < presetButtons.size(); ++k) {
        const myPushButton *button = presetButtons[k];
        if (button->isVisible() && button->rect().contains(button->mapFrom(this, pos)))
            return k;
    }
    return -1;
}

// A right press on a preset button reaches the dialog, since the button takes only the left
// one. Only the button under the press is deleted: the one holding the focus may be another.
void MCUPreset_Load_Save_Dlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    const int k = buttonUnder(event->pos());
    if (k >= 0)
        DeleteDevicePreset(k + 1);
}
