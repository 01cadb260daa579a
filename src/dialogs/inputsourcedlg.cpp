/*
 * Keeps the main-source and mixer-source boxes in step with workingSystem.inputSource and
 * workingSystem.mixerSource, which are always read and written under commLock. A refresh or
 * retranslate reads the model, sets both boxes and raises a timed guard. While the guard is up, an
 * index change that differs from the model is taken as the panel's own, and the box is put back. A
 * user's choice stores the new code, starts the main window's local-change timer and redraws the
 * conflict hint. A main-source choice also refreshes the master volume and the mixer availability.
 */
#include "dialogs/inputsourcedlg.h"
#include "ui_inputsourcedlg.h"

#include "model/devicemodel.h"
#include "widgets/mainwindowseam.h"

#include <QMutexLocker>
#include <QTimer>

namespace {

constexpr int refreshGuardMs = 800;
// Shorter than the 800 ms refresh guard that RetranslateTexts also starts. The earliest timer
// clears the flag, so the guard after a retranslate lasts 500 ms.
constexpr int retranslateGuardMs = 500;

// Item index to source code. The mixer table differs only at item 5 (SourceOff instead of
// SourcePlayer). indexOfCode must stay the inverse of both tables, so reordering the items means
// changing all three.
constexpr int mainSourceTable[] = { SourceHighLevel, SourceLowLevel, SourceOptical,
                                    SourceCoaxial,   SourceBluetooth, SourcePlayer };
constexpr int mixerSourceTable[] = { SourceHighLevel, SourceLowLevel,  SourceOptical,
                                     SourceCoaxial,   SourceBluetooth, SourceOff };
// By source code 0..5: the item that shows it (the same in both boxes).
constexpr int indexOfCode[] = { 2, 0, 4, 1, 3, 5 };
// Bounds both item indexes and source codes in the lookups below.
constexpr int itemCount = 6;
constexpr int mixerOffIndex = 5;

struct Sources {
    int main;
    int mixer;
};

// Both fields are read under one lock, so the pair is consistent with itself.
Sources currentSources()
{
    QMutexLocker locker(&commLock);
    return { workingSystem.inputSource, workingSystem.mixerSource };
}

} // namespace

InputSourceDlg::InputSourceDlg(QWidget *parent)
    : QWidget(parent),
      ui(new Ui_InputSourceDlg),
      refreshGuard(false)
{
    ui->setupUi(this);
    InitControls();
}

InputSourceDlg::~InputSourceDlg()
{
    delete ui;
}

void InputSourceDlg::InitControls()
{
    refreshGuard = false;
    digitalSources = { SourceOptical, SourceCoaxial, SourcePlayer };
    ui->label_disable->setStyleSheet(QStringLiteral("background:#494848;color:#F00;"));
    ui->label_disable->hide();
    const QString normal = themePublicPath + QLatin1String("InputSource_Normal");
    const QString hover = themePublicPath + QLatin1String("InputSource_Focus");
    ui->Qcom_InputSource->setStatePixmaps(normal, hover);
    ui->Qcom_MixerSource->setStatePixmaps(normal, hover);
}

int InputSourceDlg::mainSourceOfIndex(int index)
{
    // An index outside 0..5, such as -1 from an emptied box, maps to SourceOptical.
    return index >= 0 && index < itemCount ? mainSourceTable[index] : SourceOptical;
}

int InputSourceDlg::mixerSourceOfIndex(int index)
{
    return index >= 0 && index < itemCount ? mixerSourceTable[index] : SourceOptical;
}

int InputSourceDlg::indexOfMainSource(int code)
{
    // An unknown code shows item 0.
    return code >= 0 && code < itemCount ? indexOfCode[code] : 0;
}

// The mixer box has no player item: a player, "off" and any unknown code all show "off".
int InputSourceDlg::indexOfMixerSource(int code)
{
    return code >= 0 && code < itemCount ? indexOfCode[code] : mixerOffIndex;
}

// Each call clears the guard on its own timer, so the earliest one to expire wins.
void InputSourceDlg::holdOffChoices(int ms)
{
    // Each call makes its own single-shot timer, owned by the panel, which deletes itself after it
    // fires.
    refreshGuard = true;
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("refreshGuardTimer"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        refreshGuard = false;
        timer->deleteLater();
    });
    timer->start(ms);
}

void InputSourceDlg::RefreshFromModel()
{
    holdOffChoices(refreshGuardMs);
    const Sources sources = currentSources();
    // setCurrentIndex may re-enter the slots below. There they find the model's code and return.
    ui->Qcom_InputSource->setCurrentIndex(indexOfMainSource(sources.main));
    ui->Qcom_MixerSource->setCurrentIndex(indexOfMixerSource(sources.mixer));
    UpdateConflictHint();
}

void InputSourceDlg::RetranslateTexts()
{
    holdOffChoices(retranslateGuardMs);
    ui->retranslateUi(this);
    RefreshFromModel();
}

// The hint only informs: both sources stay as chosen and are sent as they are.
void InputSourceDlg::UpdateConflictHint()
{
    const Sources sources = currentSources();
    // Examples: main Optical with mixer Coaxial conflicts, since both are in digitalSources; main
    // HighLevel with mixer Optical does not.
    const bool conflict = sources.main == sources.mixer
                          || (digitalSources.contains(sources.main)
                              && digitalSources.contains(sources.mixer));
    ui->Qcom_MixerSource->setTextColor(conflict ? QStringLiteral("#f00") : QStringLiteral("#fff"));
    ui->label_disable->setVisible(conflict);
}

void InputSourceDlg::on_Qcom_InputSource_currentIndexChanged(int index)
{
    const int code = mainSourceOfIndex(index);
    const int shown = currentSources().main;
    // Ends the echo of the refresh's own setCurrentIndex, and of the restore below.
    if (code == shown)
        return;
    // A choice dropped by the guard must not stay on show while the model keeps its source.
    if (refreshGuard) {
        ui->Qcom_InputSource->setCurrentIndex(indexOfMainSource(shown));
        return;
    }
    // Started before the store, as in the master-volume panel.
    if (mainWindowInstance)
        mainWindowInstance->startLocalChangeTimer();
    {
        QMutexLocker locker(&commLock);
        workingSystem.inputSource = quint8(code);
    }
    // Called after the store, so anything that reads the model sees the new source.
    if (mainWindowInstance)
        mainWindowInstance->refreshMasterVolume();
    UpdateConflictHint();
    if (mainWindowInstance)
        mainWindowInstance->refreshMixerAvailability();
}

void InputSourceDlg::on_Qcom_MixerSource_currentIndexChanged(int index)
{
    const int code = mixerSourceOfIndex(index);
    const int shown = currentSources().mixer;
    if (code == shown)
        return;
    // Example: with a player in the model, the refresh shows "off", whose code differs. The guard
    // restores the box instead of storing SourceOff over the player.
    if (refreshGuard) {
        ui->Qcom_MixerSource->setCurrentIndex(indexOfMixerSource(shown));
        return;
    }
    if (mainWindowInstance)
        mainWindowInstance->startLocalChangeTimer();
    {
        QMutexLocker locker(&commLock);
        workingSystem.mixerSource = quint8(code);
    }
    UpdateConflictHint();
}

// The EditorPanel entry points only forward.
void InputSourceDlg::refreshFromModel()
{
    RefreshFromModel();
}

void InputSourceDlg::retranslate()
{
    RetranslateTexts();
}
