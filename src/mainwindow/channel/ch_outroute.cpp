/*
 * One output-channel strip of the main window, with polarity, mute, gain field and slider, bass
 * phase, channel type, link and solo controls. Edits write workingImage under commLock, move the
 * linked partners by the same delta and emit a signal for each partner so its strip can follow.
 * Refreshes copy what they show into plain values under the lock and set the widgets after
 * releasing it. While dataLocked is set, refreshes show defaultImage and edits are refused or put
 * back. setChannel gives the strip its channel, and setStripRow gives the solo code the other
 * strips.
 */
#include "mainwindow/channel/ch_outroute.h"
#include "ui_ch_outroute.h"

#include "delay/delaydlg.h"
#include "mainwindow/channel/ch_map_button.h"
#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/freelinkbutton.h"
#include "widgets/mainwindowseam.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"

#include <QColor>
#include <QMutexLocker>
#include <QPainter>

namespace {

// Gain and phase are stored as raw counts within these bounds; the fields and the slider get the
// same ranges, so a value from them is stored as it comes.
constexpr int gainLow = 0;
constexpr int gainHigh = 600;
constexpr int gainStep = 10;
constexpr int phaseLow = 20;
constexpr int phaseHigh = 200;
constexpr int linkMenuOutputMode = 4;
const QColor currentFrameColour(QStringLiteral("#26e617"));

// Guards every index into the per-channel arrays, since setChannel accepts any number.
bool isOutputChannel(int channel)
{
    return channel >= 0 && channel < outputChannelCount;
}

// What a refresh shows of a channel, read in one go under the lock.
struct StripView {
    bool inverted = false;
    bool muted = false;
    int gain = 0;
    int linkGroup = 0;
    int type = 0;
};

} // namespace

// ui is owned here and deleted in the destructor. The gain field and slider are wired to each
// other through changeGain, which stores nothing when the value equals the stored one, so an echo
// from the other widget changes nothing.
CH_OutRoute::CH_OutRoute(QWidget *parent)
    : QWidget(parent), ui(new Ui_CH_OutRoute), channel(0), gainDelta(0), phaseDelta(0)
{
    ui->setupUi(this);
    setUpFields();
    setUpSlider();
    ui->QCH_B_Mute->setStatePixmaps(themeOutputPath + QLatin1String("MUTENormal"),
                                    themeOutputPath + QLatin1String("MUTEFocus"),
                                    themeOutputPath + QLatin1String("MUTESel"),
                                    themeOutputPath + QLatin1String("MUTESel"));
    setPolarityPixmaps();

    connect(ui->QSpin_CH_Gain, &NumSpin::spinValue_Changed, this,
            &CH_OutRoute::On_Change_GainToSlider);
    connect(ui->QSlider_Gain, &PixmapSlider::valueChanged, this,
            &CH_OutRoute::On_Change_GainToSpin);
    connect(ui->QB_CH_TypeName, &CH_Map_Button::CHTypeChanged, this,
            &CH_OutRoute::On_CHType_Changed);
    connect(ui->QSP_Phase, &NumSpin::spinValue_Changed, this,
            &CH_OutRoute::SLOT_PhaseSpinvalueChanged);
    connect(ui->QBtn_Link, &FreeLinkButton::mouseClicked, this, &CH_OutRoute::Slot_LinkClicked);
}

CH_OutRoute::~CH_OutRoute()
{
    delete ui;
}

void CH_OutRoute::setUpFields()
{
    NumSpin *gain = ui->QSpin_CH_Gain;
    gain->setValueKind(ChannelGainKind, false);
    gain->setValueRange(gainLow, gainHigh);
    gain->setValueStep(gainStep);
    gain->setValueOffset(gainHigh);
    gain->setSpecialValueText(tr("关闭"));

    NumSpin *phase = ui->QSP_Phase;
    phase->setValueKind(BassPhaseKind, false);
    phase->setValueRange(phaseLow, phaseHigh);
    phase->setValueOffset(phaseLow);
    phase->keepStyle = true;
}

void CH_OutRoute::setUpSlider()
{
    PixmapSlider *slider = ui->QSlider_Gain;
    slider->setRange(gainLow, gainHigh);
    slider->setGroovePixmaps(themeOutputPath + QLatin1String("SLGAINBack2"),
                             themeOutputPath + QLatin1String("SLGAINBack"));
    slider->setHandlePixmaps(themeOutputPath + QLatin1String("EQ_Thumb"),
                             themeOutputPath + QLatin1String("EQ_Thumb"));
    slider->setMargins(5, 1, 0, 4);
}

// The polarity pictures carry a word, so they follow the language.
void CH_OutRoute::setPolarityPixmaps()
{
    // Language 2 takes the Chinese pictures; every other value takes the English ones.
    const bool chinese = language == 2;
    const QString normal = QLatin1String(chinese ? "CH_Pol_Normal" : "EN_Pol_Normal");
    const QString hover = QLatin1String(chinese ? "CH_Pol_Focus" : "EN_Pol_Focus");
    const QString selected = QLatin1String(chinese ? "Sel_CH_Pol_Normal" : "EN_Sel_Pol_Normal");
    ui->QCH_B_Pharse->setStatePixmaps(themeOutputPath + normal, themeOutputPath + hover,
                                      themeOutputPath + selected, themeOutputPath + selected);
}

void CH_OutRoute::setNumberPixmaps()
{
    // Picture names count from 1: channel 0 loads the pictures ending in 1.
    const QString n = QString::number(channel + 1);
    const QString folder = themeRootPath + QLatin1String("CH_TypeName/");
    ui->QButton_CH->setStatePixmaps(folder + QLatin1String("CHTypeName_Normal_") + n,
                                    folder + QLatin1String("CHTypeName_Focus_") + n,
                                    folder + QLatin1String("CHTypeName_Sel_") + n,
                                    folder + QLatin1String("CHTypeName_Sel_") + n);
}

// Hands the channel to the link and type buttons and refreshes the type label; the current
// channel's number button is selected again.
void CH_OutRoute::setChannel(int outputChannel)
{
    channel = outputChannel;
    ui->QBtn_Link->channel = channel;
    ui->QBtn_Link->linkMode = linkMenuOutputMode;
    setNumberPixmaps();
    ui->QB_CH_TypeName->setChannel(channel);
    ui->QB_CH_TypeName->refreshLabel();
    if (isCurrent())
        setSelected(true);
}

// showSoloReleased indexes this row by channel number, so it must hold the strips in channel
// order.
void CH_OutRoute::setStripRow(const QVector<CH_OutRoute *> &row)
{
    stripRow = row;
}

bool CH_OutRoute::isCurrent() const
{
    return channel == currentOutputChannel;
}

void CH_OutRoute::refreshStrip()
{
    if (!isOutputChannel(channel))
        return;
    StripView view;
    bool locked;
    {
        QMutexLocker locker(&commLock);
        // Taken under the same lock as the values, so the choice of image and the flag agree.
        locked = dataLocked != 0;
        // While the data are locked the strip shows the defaults, never the tuning.
        const OutputChannelRecord &shown =
            locked ? defaultImage.outputs[channel] : workingImage.outputs[channel];
        view.inverted = shown.polarityInverted != 0;
        view.muted = shown.on == 0;
        view.gain = shown.gain;
        // Link group and type come from the live model even while locked; only the channel record
        // switches to the defaults.
        view.linkGroup = linkGroups[channel];
        view.type = workingSystem.channelTypes[channel];
    }
    ui->QCH_B_Pharse->setSelectState(view.inverted, false);
    ui->QCH_B_Mute->setSelectState(view.muted, false);
    ui->QSpin_CH_Gain->setCheckedValue(view.gain);
    ui->QSlider_Gain->setSliderValue(view.gain, false);
    // Skipped while locked, when an unknown code is kept: a stored type 40 then stays in view.type
    // and leaves the link button enabled.
    if (!locked) {
        ui->QB_CH_TypeName->refreshLabel();
        // The label refresh replaces an unknown type by none.
        QMutexLocker locker(&commLock);
        view.type = workingSystem.channelTypes[channel];
    }
    if (isCurrent())
        setSelected(true);
    refreshPhaseSpin();
    ui->QBtn_Link->setChecked(view.linkGroup != 0);
    ui->QBtn_Link->refreshLinkText();
    // A channel typed none (0) cannot be linked.
    ui->QBtn_Link->setEnabled(view.type != 0);
}

void CH_OutRoute::refreshPhaseSpin()
{
    if (!isOutputChannel(channel))
        return;
    int phase;
    {
        QMutexLocker locker(&commLock);
        // While locked the field shows phaseLow, the bottom of the range, and never the tuning.
        phase = dataLocked ? phaseLow : workingImage.outputs[channel].bassPhase;
    }
    ui->QSP_Phase->setCheckedValue(phase);
}

void CH_OutRoute::refreshChannelType()
{
    ui->QB_CH_TypeName->refreshLabel();
}

void CH_OutRoute::setSelected(bool selected)
{
    ui->QButton_CH->setSelectState(selected, true);
    update();
}

void CH_OutRoute::setTypeLocked(bool locked)
{
    ui->QB_CH_TypeName->setLocked(locked);
}

void CH_OutRoute::repaintLinkButton()
{
    ui->QBtn_Link->update();
}

void CH_OutRoute::applyDelayUnit()
{
    ui->QSpin_CH_Delay->setValueKind(delayDisplayUnit, false);
}

void CH_OutRoute::retranslateStrip()
{
    ui->QBtn_Link->setText(QString());
    ui->QRbtn_Solo->setText(tr("独奏"));
    ui->QSpin_CH_Gain->setSpecialValueText(tr("关闭"));
    ui->QB_CH_TypeName->retranslateMenu();
    ui->QBtn_Link->rebuildLinkMenu();
    ui->QBtn_Link->refreshLinkText();
    setPolarityPixmaps();
    if (isCurrent())
        setSelected(true);
}

void CH_OutRoute::refreshFromModel()
{
    refreshStrip();
}

void CH_OutRoute::retranslate()
{
    retranslateStrip();
}

// The flag is ignored; the delay field is always listed with gain and phase.
QList<NumSpin *> CH_OutRoute::focusFields(bool) const
{
    return { ui->QSpin_CH_Gain, ui->QSP_Phase, ui->QSpin_CH_Delay };
}

void CH_OutRoute::on_QButton_CH_clicked()
{
    if (mainWindowInstance)
        mainWindowInstance->selectOutputChannel(channel);
}

// The model follows the button's state before the click: shown inverted stores 0 and shows normal.
// Only this channel changes, and no partner is told.
void CH_OutRoute::on_QCH_B_Pharse_clicked()
{
    if (!isOutputChannel(channel) || dataLocked)
        return;
    const bool inverted = ui->QCH_B_Pharse->selectState();
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[channel].polarityInverted = inverted ? 0 : 1;
    }
    ui->QCH_B_Pharse->setSelectState(!inverted, false);
}

// A selected mute button means muted; a click stores the opposite and shows it.
void CH_OutRoute::on_QCH_B_Mute_clicked()
{
    if (!isOutputChannel(channel) || dataLocked)
        return;
    const bool muted = ui->QCH_B_Mute->selectState();
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[channel].on = muted ? 1 : 0;
    }
    ui->QCH_B_Mute->setSelectState(!muted, false);
}

void CH_OutRoute::On_Change_GainToSlider(int m_Gain)
{
    changeGain(m_Gain, true);
}

void CH_OutRoute::On_Change_GainToSpin(int m_Gain)
{
    changeGain(m_Gain, false);
}

// fromField names the widget that moved, so only the other one is set afterwards and the strip
// ends with both showing the new value.
void CH_OutRoute::changeGain(int value, bool fromField)
{
    if (!isOutputChannel(channel))
        return;
    if (dataLocked) {
        // The field and the slider show the defaults; put them back instead of storing an edit.
        refreshStrip();
        return;
    }
    bool wasMuted;
    const LinkPartners partners(channel);
    {
        QMutexLocker locker(&commLock);
        OutputChannelRecord &record = workingImage.outputs[channel];
        // An unchanged value returns before anything is stored, which also leaves gainDelta as the
        // last real edit set it.
        const int shown = shownValue(record.gain, gainLow, gainHigh);
        if (value == shown)
            return;
        // Stored 300 and a new 350 give a delta of 50; each partner's gain is moved by heldShift
        // with that delta within 0 to 600.
        gainDelta = value - shown;
        record.gain = quint16(value);
        wasMuted = record.on == 0;
        // Any gain edit turns this channel and every partner on; this strip's mute button is
        // cleared below, the partners learn of it through update_LinkCHGain.
        record.on = 1;
        for (int partner : partners) {
            OutputChannelRecord &member = workingImage.outputs[partner];
            member.gain = quint16(heldShift(member.gain, gainDelta, gainLow, gainHigh));
            member.on = 1;
        }
    }
    if (fromField)
        ui->QSlider_Gain->setSliderValue(value, false);
    else
        ui->QSpin_CH_Gain->setCheckedValue(value);
    if (wasMuted)
        ui->QCH_B_Mute->setSelectState(false, false);
    // The signals go out after commLock is released, so their slots may read the model.
    for (int partner : partners)
        emit update_LinkCHGain(partner);
}

void CH_OutRoute::SLOT_PhaseSpinvalueChanged(int mphase)
{
    if (!isOutputChannel(channel))
        return;
    if (dataLocked) {
        refreshPhaseSpin();
        return;
    }
    const LinkPartners partners(channel);
    {
        QMutexLocker locker(&commLock);
        OutputChannelRecord &record = workingImage.outputs[channel];
        const int shown = shownValue(record.bassPhase, phaseLow, phaseHigh);
        if (mphase == shown)
            return;
        // Same scheme as the gain, but shiftLinkPartners moves each partner's bassPhase through
        // the reference the lambda returns, and no channel is unmuted.
        phaseDelta = mphase - shown;
        record.bassPhase = quint16(mphase);
        shiftLinkPartners(channel, phaseDelta, phaseLow, phaseHigh,
                          [](int partner) -> quint16 & {
                              return workingImage.outputs[partner].bassPhase;
                          });
    }
    for (int partner : partners)
        emit update_linkPhase(partner);
}

// Runs after the type button has stored a new type. The current channel makes the main window
// refresh everything shown for it, and the delay dialog, when open, binds its position buttons
// again.
void CH_OutRoute::On_CHType_Changed()
{
    if (isCurrent() && mainWindowInstance)
        mainWindowInstance->refreshFromModel(true);
    if (auto *positions = qobject_cast<DelayDlg *>(delayDlgInstance))
        positions->BindPositionButtons();
    int type;
    {
        QMutexLocker locker(&commLock);
        type = workingSystem.channelTypes[channel];
    }
    // A type set back to none disables linking, as in refreshStrip.
    ui->QBtn_Link->setEnabled(type != 0);
}

void CH_OutRoute::Slot_LinkClicked()
{
    // Runs after the link button has handled its own click; a nonzero group means linked.
    const bool linked = linkGroups[channel] != 0;
    ui->QBtn_Link->setChecked(linked);
    if (mainWindowInstance)
        mainWindowInstance->highlightCurrentLinkGroup();
    // The type of a linked channel stays until it is unlinked.
    ui->QB_CH_TypeName->setEnabled(!linked);
}

void CH_OutRoute::on_QRbtn_Solo_clicked()
{
    if (!isOutputChannel(channel))
        return;
    if (dataLocked) {
        // While locked the radio button is put back to the stored flag, and no solo changes.
        ui->QRbtn_Solo->setChecked(soloFlags[channel] != 0);
        return;
    }
    if (soloFlags[channel] != 0)
        soloOff();
    else
        soloOn();
}

// With channels 0 and 2 soloed and 0 released, otherSolo is true and channel 0 is switched off.
// With only 0 soloed and released, every other unsoloed channel is switched on, and channel 0's
// own state stays.
void CH_OutRoute::soloOff()
{
    bool otherSolo = false;
    for (int i = 0; i < outputChannelCount; ++i)
        otherSolo = otherSolo || (i != channel && soloFlags[i] != 0);
    soloFlags[channel] = 0;
    QVector<int> released;
    {
        QMutexLocker locker(&commLock);
        if (otherSolo) {
            // Another channel is still soloed, so this one falls silent with the rest.
            workingImage.outputs[channel].on = 0;
        } else {
            for (int i = 0; i < outputChannelCount; ++i) {
                if (i != channel && soloFlags[i] == 0) {
                    workingImage.outputs[i].on = 1;
                    released.append(i);
                }
            }
        }
    }
    if (otherSolo)
        ui->QCH_B_Mute->setSelectState(true, false);
    // Each switched-on strip clears its solo button and shows its new mute state.
    for (int i : released)
        showSoloReleased(i);
    // A radio button clicked again stays checked by itself.
    ui->QRbtn_Solo->setChecked(false);
}

// Switches every unsoloed channel off and this one on; channels already soloed keep their state,
// so several solos add up.
void CH_OutRoute::soloOn()
{
    soloFlags[channel] = 1;
    QVector<int> silenced;
    {
        QMutexLocker locker(&commLock);
        for (int i = 0; i < outputChannelCount; ++i) {
            if (i != channel && soloFlags[i] == 0) {
                workingImage.outputs[i].on = 0;
                silenced.append(i);
            }
        }
        workingImage.outputs[channel].on = 1;
    }
    // The silenced strips refresh to show their mute; their solo buttons are cleared, though they
    // were not soloed.
    for (int i : silenced)
        showSoloReleased(i);
    // This strip refreshes as well, since its own channel may have been off before the solo.
    refreshStrip();
}

// Another channel left out of the solo (or let go by its end) shows it on its own strip.
void CH_OutRoute::showSoloReleased(int other)
{
    // value() answers null for a channel outside the row, and a strip never refreshes itself this
    // way.
    CH_OutRoute *strip = stripRow.value(other, nullptr);
    if (!strip || strip == this)
        return;
    strip->ui->QRbtn_Solo->setChecked(false);
    strip->refreshStrip();
}

// Only the current channel draws a frame; stopping two pixels short keeps the one-pixel outline
// inside the widget.
void CH_OutRoute::paintEvent(QPaintEvent *)
{
    if (!isCurrent())
        return;
    QPainter painter(this);
    painter.setPen(QPen(currentFrameColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, width() - 2, height() - 2);
}
