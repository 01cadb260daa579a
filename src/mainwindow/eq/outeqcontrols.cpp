/*
 * One EQ band column for the current output channel: frequency, Q index and gain fields, a gain
 * slider and a bypass button. Every edit first checks dataLocked; if it is set, the edit is
 * refused and the defaults are shown again. Otherwise the edit writes the band in workingImage,
 * and in the channels linked to it, under commLock, then emits eqChanged(band) so the window
 * redraws. Gain edits also emit submit_DB_Changed. refreshFromModel copies currentOutputChannel
 * into channel, and every later edit writes that channel. setBand chooses which band of it the
 * column shows.
 */
#include "mainwindow/eq/outeqcontrols.h"
#include "ui_outeqcontrols.h"

#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "model/tables.h"
#include "widgets/numspin.h"

#include <QMutexLocker>

namespace {

constexpr int lastBand = outputBandCount - 1;
// A band of this type is drawn at the frequency of the same band in defaultImage.
constexpr quint8 defaultFrequencyType = 3;
// Stored gain with 600 as 0 dB; the gain field subtracts it for display through setValueOffset,
// and the bypass button and the bypass toggle compare against it.
constexpr int zeroDbGain = 600;
// The gain range is 120 units either side of 600, shared by the field, the slider and the link
// shift.
constexpr int lowestGain = 480;
constexpr int highestGain = 720;
constexpr int lowestFrequency = 20;
constexpr int highestFrequency = 20000;
constexpr int highestQIndex = 295;

const char highlightedColor[] = "#26e617";
const char plainColor[] = "#babbba";

// What the graph draws for the band, so what the column shows and compares an edit with.
int shownFrequency(const EqBandRecord &record, int outputChannel, int band)
{
    // Such a band draws at defaultImage's frequency, so the column shows that one too; an edit
    // equal to it is then no change.
    if (record.bandType == defaultFrequencyType)
        return defaultImage.outputs[outputChannel].bands[band].frequency;
    return record.frequency;
}

// A frequency edit ends the default-frequency drawing. Band 30 drops any type, as it always has.
void clearTypeOnFrequencyEdit(EqBandRecord &record, int band)
{
    // Example: band 5 of type 3 drops to type 0 and keeps its other types; band 30 drops type 3
    // and every other type.
    if (band == lastBand || record.bandType == defaultFrequencyType)
        record.bandType = 0;
}

} // namespace

OutEQControls::OutEQControls(QWidget *parent)
    : QWidget(parent), channel(0), ui(new Ui_OutEQControls), band(0)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    // The theme's picture behind the column is a style-sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setupColumn();
    connectControls();
    setBand(0);
}

OutEQControls::~OutEQControls()
{
    delete ui;
}

void OutEQControls::setupColumn()
{
    ui->QSpin_Freq->setValueKind(EqFrequencyKind, false);
    ui->QSpin_Freq->setValueRange(lowestFrequency, highestFrequency);
    ui->QSpin_Freq->setValueStep(1);

    ui->QSpin_EQBW->setValueKind(EqQKind, false);
    ui->QSpin_EQBW->setValueRange(0, highestQIndex);
    ui->QSpin_EQBW->setValueStep(1);

    ui->QSpin_EQDB->setValueKind(EqGainKind, false);
    ui->QSpin_EQDB->setValueRange(lowestGain, highestGain);
    ui->QSpin_EQDB->setValueStep(10);
    ui->QSpin_EQDB->setValueOffset(zeroDbGain);

    ui->QSlider_DB->setRange(lowestGain, highestGain);
    ui->QSlider_DB->setGroovePixmaps(themeOutputPath + QLatin1String("EQ2"),
                                     themeOutputPath + QLatin1String("EQ"));
    ui->QSlider_DB->setHandlePixmaps(themeOutputPath + QLatin1String("EQ_Thumb"),
                                     themeOutputPath + QLatin1String("EQ_Thumb"));
    ui->QSlider_DB->setMargins(8, 3, 0, 3);
    ui->QSlider_DB->setFocusTarget(ui->QSpin_EQDB, true);

    const QString normal = themeOutputPath + QLatin1String("EQByPass_Normal");
    const QString selected = themeOutputPath + QLatin1String("EQByPass_Sel");
    ui->QB_ByPass->setStatePixmaps(normal, normal, selected, selected, QString(), QString());

    ui->QLabel_EQ_Number->setTextColor(QLatin1String(plainColor));
}

void OutEQControls::connectControls()
{
    connect(ui->QSpin_Freq, &NumSpin::spinValue_Changed, this, &OutEQControls::On_Change_EQFreq);
    connect(ui->QSpin_EQBW, &NumSpin::spinValue_Changed, this, &OutEQControls::On_Change_EQBW);
    connect(ui->QSpin_EQDB, &NumSpin::spinValue_Changed, this, &OutEQControls::On_Change_EditDB);
    connect(ui->QSlider_DB, &PixmapSlider::valueChanged, this, &OutEQControls::On_ChangeSliderDB);
}

void OutEQControls::setBand(int shown)
{
    // Out-of-range bands are clamped: -1 shows band 0 and 40 shows band 30. The label counts from
    // 1.
    band = qBound(0, shown, lastBand);
    ui->QLabel_EQ_Number->setText(QString::number(band + 1));
}

EqBandRecord &OutEQControls::bandOf(int outputChannel) const
{
    return workingImage.outputs[outputChannel].bands[band];
}

void OutEQControls::refreshBand()
{
    int frequency;
    int qIndex;
    int gain;
    const bool locked = dataLocked != 0;
    {
        QMutexLocker locker(&commLock);
        // While locked, the defaults are shown as stored; the default-frequency rule is not
        // applied to them.
        const EqBandRecord &shown = locked ? defaultImage.outputs[channel].bands[band]
                                           : bandOf(channel);
        frequency = locked ? shown.frequency : shownFrequency(shown, channel, band);
        qIndex = shown.qIndex;
        gain = shown.gain;
    }
    // Outside the lock: a value out of range asks the user, in an event loop of its own.
    ui->QSpin_EQBW->setCheckedValue(qIndex);
    ui->QSpin_EQDB->setCheckedValue(gain);
    ui->QSpin_Freq->setCheckedValue(frequency);
    ui->QSlider_DB->setSliderValue(gain, false);
    // While locked, the bypass button is always shown unselected, whatever gain the defaults hold.
    if (locked)
        ui->QB_ByPass->setSelectState(false, true);
    else
        updateBypassButton();
}

void OutEQControls::setFreqQEditable(bool editable)
{
    ui->QSpin_Freq->setEnabled(editable);
    ui->QSpin_EQBW->setEnabled(editable);
}

void OutEQControls::setHighlighted(bool on)
{
    ui->QLabel_EQ_Number->setTextColor(QLatin1String(on ? highlightedColor : plainColor));
}

void OutEQControls::focusGainSpin()
{
    ui->QSpin_EQDB->setFocus(Qt::OtherFocusReason);
}

void OutEQControls::updateBypassButton()
{
    bool hasGain;
    {
        QMutexLocker locker(&commLock);
        // The button is selected whenever the band's gain is off 0 dB, so it reads as "band
        // active".
        hasGain = bandOf(channel).gain != zeroDbGain;
    }
    ui->QB_ByPass->setSelectState(hasGain, true);
}

bool OutEQControls::refusedWhileLocked()
{
    if (!dataLocked)
        return false;
    refreshBand();
    return true;
}

void OutEQControls::On_Change_EQFreq(int m_Freq)
{
    if (refusedWhileLocked())
        return;
    bool changed = false;
    {
        QMutexLocker locker(&commLock);
        EqBandRecord &own = bandOf(channel);
        // The comparison uses the value the field shows, clamped to 20..20000. A value equal to it
        // writes nothing to this channel or its partners and emits nothing.
        const int shown =
            shownValue(shownFrequency(own, channel, band), lowestFrequency, highestFrequency);
        if (m_Freq != shown) {
            clearTypeOnFrequencyEdit(own, band);
            own.frequency = quint16(m_Freq);
            for (int partner : LinkPartners(channel)) {
                EqBandRecord &linked = bandOf(partner);
                clearTypeOnFrequencyEdit(linked, band);
                linked.frequency = quint16(m_Freq);
            }
            changed = true;
        }
    }
    if (changed)
        emit eqChanged(band);
    // The field is set to the new value whether or not the model changed.
    ui->QSpin_Freq->setCheckedValue(m_Freq);
}

void OutEQControls::On_Change_EQBW(int m_BW)
{
    if (refusedWhileLocked())
        return;
    bool changed = false;
    {
        QMutexLocker locker(&commLock);
        // A bandwidth edit fixes the band at the frequency the graph has been drawing.
        const quint16 defaultFrequency = defaultImage.outputs[channel].bands[band].frequency;
        EqBandRecord &own = bandOf(channel);
        if (own.bandType == defaultFrequencyType) {
            own.bandType = 0;
            own.frequency = defaultFrequency;
        }
        // Example: a stored Q index of 300 shows as 295, so an edit to 295 writes nothing. The
        // type-3 fix on this channel above is kept even when nothing else changes.
        if (m_BW != shownValue(own.qIndex, 0, highestQIndex)) {
            own.qIndex = quint16(m_BW);
            for (int partner : LinkPartners(channel)) {
                EqBandRecord &linked = bandOf(partner);
                if (linked.bandType == defaultFrequencyType) {
                    linked.bandType = 0;
                    linked.frequency = defaultFrequency;
                }
                linked.qIndex = quint16(m_BW);
            }
            changed = true;
        }
    }
    if (changed)
        emit eqChanged(band);
}

void OutEQControls::On_Change_EditDB(int m_dB)
{
    if (refusedWhileLocked())
        return;
    applyGain(m_dB);
    ui->QSlider_DB->setSliderValue(m_dB, false);
}

void OutEQControls::On_ChangeSliderDB(int m_dB)
{
    if (refusedWhileLocked())
        return;
    applyGain(m_dB);
    ui->QSpin_EQDB->setCheckedValue(m_dB);
}

void OutEQControls::applyGain(int gain)
{
    {
        QMutexLocker locker(&commLock);
        EqBandRecord &own = bandOf(channel);
        // Clamped to 480..720 like the field, so an out-of-range stored gain compared as its limit
        // writes nothing on a matching edit.
        const int old = shownValue(own.gain, lowestGain, highestGain);
        // An unchanged gain returns before the signals and before the bypass button update.
        if (gain == old)
            return;
        own.gain = quint16(gain);
        // Linked channels move by the same difference rather than taking the value. Example: this
        // band goes 600→650, so a partner at 620 is handed +50, with 480 and 720 as the limits.
        shiftLinkPartners(
            channel, gain - old, lowestGain, highestGain,
            [this](int partner) { return bandOf(partner).gain; },
            [this](int partner, int shifted) { bandOf(partner).gain = quint16(shifted); });
    }
    emit eqChanged(band);
    updateBypassButton();
    // Gain edits, from the field or from the slider, also emit this signal; the bypass toggle and
    // the frequency and Q edits do not.
    emit submit_DB_Changed();
}

// The band's own bypass: a band off 0 dB keeps its gain aside and goes to 0 dB; a band at 0 dB
// takes the kept gain back. Linked channels keep theirs.
void OutEQControls::on_QB_ByPass_clicked()
{
    if (refusedWhileLocked())
        return;
    int gain;
    {
        QMutexLocker locker(&commLock);
        EqBandRecord &own = bandOf(channel);
        quint16 &kept = bandBypassImage.outputs[channel].bands[band].gain;
        // Example: at 650 a click keeps 650 in bandBypassImage and sets 600; the next click
        // restores 650. A band that starts at 0 dB takes whatever bandBypassImage already holds.
        if (own.gain != zeroDbGain) {
            kept = own.gain;
            own.gain = zeroDbGain;
        } else {
            own.gain = kept;
        }
        gain = own.gain;
    }
    // The field and slider are set here because the toggle does not pass through applyGain.
    showGain(gain);
    updateBypassButton();
    emit eqChanged(band);
}

void OutEQControls::showGain(int gain)
{
    ui->QSpin_EQDB->setCheckedValue(gain);
    ui->QSlider_DB->setSliderValue(gain, false);
}

void OutEQControls::refreshFromModel()
{
    bool graphic;
    {
        QMutexLocker locker(&commLock);
        graphic = workingImage.outputs[currentOutputChannel].geqMode != 0;
    }
    // channel must be set before refreshBand, which reads it; the GEQ flag was read for the new
    // channel already.
    channel = currentOutputChannel;
    refreshBand();
    // In GEQ mode only the gain stays editable; frequency and Q are disabled.
    setFreqQEditable(!graphic);
}

// The column shows only numbers; the window never hands it a language switch.
void OutEQControls::retranslate()
{
}

QList<NumSpin *> OutEQControls::focusFields(bool geqMode) const
{
    // Matches setFreqQEditable: in GEQ mode the gain field is the only one offered for focus.
    if (geqMode)
        return { ui->QSpin_EQDB };
    return { ui->QSpin_Freq, ui->QSpin_EQBW, ui->QSpin_EQDB };
}
