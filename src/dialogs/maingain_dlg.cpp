/*
 * The master-volume panel builds its widgets in code and couples the slider and the value field.
 * An edit in either one stores the volume for the current main source in
 * workingSystem.masterVolume, unmutes if needed, and mirrors the value to the other control. The
 * mute button flips workingSystem.masterOn. RefreshFromModel copies the model into all three
 * controls without storing anything.
 */
#include "dialogs/maingain_dlg.h"

#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/mainwindowseam.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace {

// Volume range 0..66. The value 60 is passed to the field as its value offset.
constexpr int maxVolume = 66;
constexpr int zeroDbVolume = 60;
// masterVolume is indexed by a main-source code below this count.
constexpr int sourceCount = 6;

// The volume of the main source; a source code without a volume has none (0).
int mainSourceVolume()
{
    QMutexLocker locker(&commLock);
    const int source = workingSystem.inputSource;
    // What the field shows: an edit that keeps it stores nothing.
    return source < sourceCount ? shownValue(workingSystem.masterVolume[source], 0, maxVolume) : 0;
}

bool masterOn()
{
    QMutexLocker locker(&commLock);
    return workingSystem.masterOn != 0;
}

template <typename W>
W *place(QWidget *parent, const char *name, int x, int y, int w, int h)
{
    W *widget = new W(parent);
    // Object names matter: connectSlotsByName binds the on_<name>_clicked slots by them.
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace

MainGain_Dlg::MainGain_Dlg(QWidget *parent)
    : QWidget(parent)
{
    BuildForm();
    InitControls();
    // Must follow BuildForm, since the named children have to exist.
    QMetaObject::connectSlotsByName(this);
}

void MainGain_Dlg::BuildForm()
{
    setObjectName(QStringLiteral("MainGain_Dlg"));
    resize(840, 202);
    QSP_Gain = place<NumSpin>(this, "QSP_Gain", 32, 4, 40, 16);
    QBtn_Redu = place<myPushButton>(this, "QBtn_Redu", 90, 0, 16, 16);
    QSlider_Gain = place<PixmapSlider>(this, "QSlider_Gain", 117, 0, 161, 16);
    QBtn_Add = place<myPushButton>(this, "QBtn_Add", 302, 0, 16, 16);
    QButton_GainMute = place<myPushButton>(this, "QButton_GainMute", 335, 3, 42, 20);
    QButton_GainMute->setFocusPolicy(Qt::NoFocus);
}

void MainGain_Dlg::InitControls()
{
    QSP_Gain->setValueKind(MasterVolumeKind, false);
    QSP_Gain->setValueRange(0, maxVolume);
    QSP_Gain->setValueStep(1);
    QSP_Gain->setValueOffset(zeroDbVolume);
    QSP_Gain->setSpecialValueText(tr("关闭"));

    QSlider_Gain->setRange(0, maxVolume);
    QSlider_Gain->setGroovePixmaps(themeOutputPath + QLatin1String("MainVol_Back"),
                                   themeOutputPath + QLatin1String("MainVol_Back2"));
    const QString handle = themeOutputPath + QLatin1String("MainGainSlider");
    QSlider_Gain->setHandlePixmaps(handle, handle);
    QSlider_Gain->setMargins(5, 3, 6, 0);
    QSlider_Gain->setFocusTarget(QSP_Gain, true);

    const QString sub = themeOutputPath + QLatin1String("Gain_Sub_Normal");
    QBtn_Redu->setStatePixmaps(sub, themeOutputPath + QLatin1String("Gain_Sub_Focus"), sub,
                               QString());
    const QString add = themeOutputPath + QLatin1String("Gain_Add_Normal");
    QBtn_Add->setStatePixmaps(add, themeOutputPath + QLatin1String("Gain_Add_Focus"), add,
                              QString());
    // Selected means sound on; unselected shows the muted picture.
    const QString muted = themeOutputPath + QLatin1String("MUTESel");
    QButton_GainMute->setStatePixmaps(muted, muted, themeOutputPath + QLatin1String("MUTENormal"),
                                      themeOutputPath + QLatin1String("MUTEFocus"));

    connect(QSlider_Gain, &PixmapSlider::valueChanged, this, &MainGain_Dlg::SLOT_UpdateGainToEdit);
    // If the other control signals back, StoreMasterVolume finds the value equal and returns, so
    // the echo stops there.
    connect(QSP_Gain, &NumSpin::spinValue_Changed, this, &MainGain_Dlg::SLOT_UpdateGainToSlider);
}

void MainGain_Dlg::RefreshFromModel()
{
    const int volume = mainSourceVolume();
    QSlider_Gain->setSliderValue(volume, false);
    QSP_Gain->setCheckedValue(volume);
    QButton_GainMute->setSelectState(masterOn(), false);
}

void MainGain_Dlg::RetranslateTexts()
{
    QSP_Gain->setSpecialValueText(tr("关闭"));
}

void MainGain_Dlg::StoreMasterVolume(int value)
{
    // This also keeps echoes and refreshes from starting the local-change timer.
    if (value == mainSourceVolume())
        return;
    // The processor reports the volumes in its status too; the next second belongs to this edit.
    if (mainWindowInstance)
        mainWindowInstance->startLocalChangeTimer();
    bool unmuted = false;
    {
        QMutexLocker locker(&commLock);
        // Example: source 2 and value 45 set masterVolume[2] to 45. A muted device also gets
        // masterOn 1. For a source of 6 or more, no volume is stored, but unmuting still happens.
        const int source = workingSystem.inputSource;
        if (source < sourceCount)
            workingSystem.masterVolume[source] = quint8(value);
        // Turning the volume is meant to be heard.
        if (workingSystem.masterOn == 0) {
            workingSystem.masterOn = 1;
            unmuted = true;
        }
    }
    // The button is updated after the lock is released.
    if (unmuted)
        QButton_GainMute->setSelectState(true, false);
}

void MainGain_Dlg::SLOT_UpdateGainToEdit(int mGain)
{
    StoreMasterVolume(mGain);
    QSP_Gain->setCheckedValue(mGain);
}

void MainGain_Dlg::SLOT_UpdateGainToSlider(int mGain)
{
    StoreMasterVolume(mGain);
    QSlider_Gain->setSliderValue(mGain, false);
}

void MainGain_Dlg::on_QButton_GainMute_clicked()
{
    if (mainWindowInstance)
        mainWindowInstance->startLocalChangeTimer();
    // Selected means sound on, so the click inverts the state. Selected gives masterOn 0 and an
    // unselected button; unselected gives masterOn 1.
    const bool soundOn = QButton_GainMute->selectState();
    {
        QMutexLocker locker(&commLock);
        workingSystem.masterOn = soundOn ? 0 : 1;
    }
    QButton_GainMute->setSelectState(!soundOn, false);
}

void MainGain_Dlg::on_QBtn_Redu_clicked()
{
    // Nothing is stored here. A store happens only if stepping emits the slider's valueChanged.
    QSlider_Gain->stepDown();
}

void MainGain_Dlg::on_QBtn_Add_clicked()
{
    QSlider_Gain->stepUp();
}

void MainGain_Dlg::refreshFromModel()
{
    RefreshFromModel();
}

void MainGain_Dlg::retranslate()
{
    RetranslateTexts();
}

QList<NumSpin *> MainGain_Dlg::focusFields(bool) const
{
    // geqMode is ignored; the value field is the only focus field.
    return { QSP_Gain };
}
