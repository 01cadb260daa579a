/*
 * Edits one output channel's delay, held as one raw value shown in three unit fields and a slider,
 * plus its mute state and its delay group among A to D. Any field or slider change goes through
 * takeNewDelay, which writes workingImage under commLock, sets the other controls to match and
 * shifts every other channel of the same group by the same delta. Rows reach one another through
 * the parent NewDelayDlg; without that parent the sibling calls find no rows and the lock check
 * reads dataLocked directly. A group of 0 in delayGroups means the channel is in no group; the
 * channel button makes its channel current through the main window and highlights the rows of its
 * group.
 */
#include "delay/singledelayform.h"
#include "ui_singledelayform.h"

#include "delay/newdelaydlg.h"
#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/mainwindowseam.h"

#include <QMutexLocker>

namespace {

// The same raw bound as the position panel's delay field; the slider and all three fields share
// it.
constexpr int maximumDelay = 960;
// Group numbers run 1 to 4 on buttons A to D; 0 in delayGroups means no group.
constexpr int groupCount = 4;

} // namespace

// channel stays -1 until SetChannel, and the handlers that check it do nothing before then.
SingleDelayForm::SingleDelayForm(QWidget *parent)
    : QWidget(parent),
      ui(new Ui_SingleDelayForm),
      delayUintPath(themeRootPath + QLatin1String("Delay_Uint/")),
      channel(-1),
      lastDelta(0)
{
    ui->setupUi(this);
    InitControls();
}

SingleDelayForm::~SingleDelayForm()
{
    delete ui;
}

void SingleDelayForm::InitControls()
{
    ui->QCH_B_Mute->setStatePixmaps(themeOutputPath + QLatin1String("MUTENormal"),
                                    themeOutputPath + QLatin1String("MUTEFocus"),
                                    themeOutputPath + QLatin1String("MUTESel"),
                                    themeOutputPath + QLatin1String("MUTESel"));

    ui->QSlider_Delay->setRange(0, maximumDelay);
    ui->QSlider_Delay->setGroovePixmaps(delayUintPath + QLatin1String("Delay_SL_Focus"),
                                        delayUintPath + QLatin1String("Delay_SL_Normal"));
    const QString thumb = themeOutputPath + QLatin1String("EQ_Thumb");
    ui->QSlider_Delay->setHandlePixmaps(thumb, thumb);
    ui->QSlider_Delay->setMargins(4, 4, 0, 4);

    // All three fields show the same raw value, each in its own unit kind, within the same
    // 0..maximumDelay raw range.
    ui->QSpin_DelayMS->setValueKind(DelayMsKind, false);
    ui->QSpin_DelayINCH->setValueKind(DelayInchKind, false);
    ui->QSpin_DelayCM->setValueKind(DelayCmKind, false);
    for (NumSpin *field : delayFields())
        field->setValueRange(0, maximumDelay);

    for (int group = 1; group <= groupCount; ++group) {
        // Group 3, for example, gives 'A' + 2, the C pictures.
        const QString letter = themeButtonPath + QChar('A' + group - 1);
        groupButton(group)->setStatePixmaps(letter + QLatin1String("_Normal"),
                                            letter + QLatin1String("_Focus"),
                                            letter + QLatin1String("_Sel"),
                                            letter + QLatin1String("_Sel"));
    }

    // Each field and the slider reach takeNewDelay through their own slot, which tells it the
    // source of the change.
    connect(ui->QBtn_CH_DelayBTN, &QPushButton::clicked, this, &SingleDelayForm::Click_CH_DelayBTN);
    connect(ui->QSpin_DelayMS, &NumSpin::spinValue_Changed, this,
            &SingleDelayForm::SLOT_SpinMSDelayChanged);
    connect(ui->QSpin_DelayINCH, &NumSpin::spinValue_Changed, this,
            &SingleDelayForm::SLOT_SpinINCHDelayChanged);
    connect(ui->QSpin_DelayCM, &NumSpin::spinValue_Changed, this,
            &SingleDelayForm::SLOT_SpinCMDelayChanged);
    connect(ui->QSlider_Delay, &PixmapSlider::valueChanged, this,
            &SingleDelayForm::SLOT_SliderDelayChanged);
    connect(ui->QBtn_Delay_Add, &CustomButton::mouseClicked, this, &SingleDelayForm::SLOT_DelayAdd);
    connect(ui->QBtn_Delay_Redu, &CustomButton::mouseClicked, this,
            &SingleDelayForm::SLOT_DelayRedu);
}

QList<NumSpin *> SingleDelayForm::delayFields() const
{
    // NewDelayDlg's key navigation depends on this order: milliseconds, inches, centimetres.
    return { ui->QSpin_DelayMS, ui->QSpin_DelayINCH, ui->QSpin_DelayCM };
}

myPushButton *SingleDelayForm::channelButton() const
{
    return ui->QBtn_CH_DelayBTN;
}

myPushButton *SingleDelayForm::groupButton(int group) const
{
    // Any number other than 1 to 3 gives the D button.
    switch (group) {
    case 1:
        return ui->QBtn_GroudA;
    case 2:
        return ui->QBtn_GroudB;
    case 3:
        return ui->QBtn_GroudC;
    default:
        return ui->QBtn_GroudD;
    }
}

NewDelayDlg *SingleDelayForm::dialog() const
{
    // Null when the parent is not a NewDelayDlg, as for a row used on its own.
    return qobject_cast<NewDelayDlg *>(parentWidget());
}

SingleDelayForm *SingleDelayForm::sibling(int r) const
{
    NewDelayDlg *owner = dialog();
    return owner ? owner->row(r) : nullptr;
}

void SingleDelayForm::SetChannel(int ch)
{
    channel = ch;
    // Picture names carry channel + 1, so channel 0 uses the _1 pictures.
    loadChannelPictures();
    if (channel == currentOutputChannel)
        ui->QBtn_CH_DelayBTN->setSelectState(true, false);
    UpdateRow();
}

void SingleDelayForm::loadChannelPictures()
{
    const QString number = QString::number(channel + 1);
    const QString folder = themeRootPath + QLatin1String("CH_TypeName/");
    ui->QBtn_CH_DelayBTN->setStatePixmaps(folder + QLatin1String("CHTypeName_Normal_") + number,
                                          folder + QLatin1String("CHTypeName_Focus_") + number,
                                          folder + QLatin1String("CHTypeName_Sel_") + number,
                                          folder + QLatin1String("CHTypeName_Sel_") + number);
}

void SingleDelayForm::showField(NumSpin *field, int raw)
{
    // Inside a dialog the value goes through showLoadedDelay, so it follows the pass's rule for
    // out-of-range questions.
    if (NewDelayDlg *owner = dialog())
        owner->showLoadedDelay(field, raw);
    else
        field->setCheckedValue(raw);
}

void SingleDelayForm::ShowDelay()
{
    if (channel < 0)
        return;
    int delay;
    bool muted;
    {
        // Read under the lock, shown after it: an out-of-range value asks the user in a box of
        // its own, and the worker must not wait for that answer.
        QMutexLocker locker(&commLock);
        delay = workingImage.outputs[channel].delay;
        // An on value of 0 is shown as the mute button selected.
        muted = workingImage.outputs[channel].on == 0;
    }
    // With no dialog the pass is given null and does nothing.
    NewDelayDlg::LoadPass pass(dialog());
    showField(ui->QSpin_DelayCM, delay);
    showField(ui->QSpin_DelayINCH, delay);
    showField(ui->QSpin_DelayMS, delay);
    ui->QSlider_Delay->setSliderValue(delay, false);
    ui->QCH_B_Mute->setSelectState(muted, false);
}

void SingleDelayForm::UpdateRow()
{
    ShowDelay();
    // The group buttons are set from delayGroups, so exactly one of them is selected when the
    // channel is in a group and none when it is 0.
    for (int group = 1; group <= groupCount; ++group)
        groupButton(group)->setSelectState(delayGroups[channel] == group, false);
    if (channel != currentOutputChannel)
        ui->QBtn_CH_DelayBTN->setSelectState(false, false);
    // Only the last channel's row highlights the group, so the rows updated earlier in the pass
    // cannot clear it again.
    if (channel == outputChannelCount - 1)
        HighlightGroupRows();
}

void SingleDelayForm::HighlightGroupRows()
{
    const int current = currentOutputChannel;
    // Nothing happens when the current channel is out of range or in no group; this only selects,
    // never clears.
    if (current < 0 || current >= outputChannelCount || delayGroups[current] == 0)
        return;
    for (int i = 0; i < outputChannelCount; ++i) {
        SingleDelayForm *row = sibling(i);
        // For example, with channel 2 current in group 1 and channels 5 and 9 also in group 1, the
        // buttons of rows 5 and 9 are selected.
        if (row && i != current && delayGroups[i] == delayGroups[current])
            row->channelButton()->setSelectState(true, false);
    }
}

void SingleDelayForm::UpdateGroupHighlight()
{
    const int current = currentOutputChannel;
    // On the current row, a group change clears the rows of every other nonzero group; rows in no
    // group keep their state.
    if (channel == current) {
        for (int i = 0; i < outputChannelCount; ++i) {
            SingleDelayForm *row = sibling(i);
            if (row && delayGroups[i] != 0 && delayGroups[i] != delayGroups[channel])
                row->channelButton()->setSelectState(false, false);
        }
    } else if (current < 0 || current >= outputChannelCount
               || delayGroups[channel] != delayGroups[current]) {
        // On any other row the button is cleared once its group no longer matches the current
        // channel's, or when no channel is current.
        ui->QBtn_CH_DelayBTN->setSelectState(false, false);
    }
}

bool SingleDelayForm::refusedWhileLocked() const
{
    NewDelayDlg *owner = dialog();
    // Without a dialog there is no once-only box: a nonzero dataLocked simply refuses.
    return owner ? owner->refuseWhileLocked() : dataLocked != 0;
}

void SingleDelayForm::SLOT_SpinMSDelayChanged(int nDelay)
{
    takeNewDelay(nDelay, Source::Milliseconds);
}

void SingleDelayForm::SLOT_SpinINCHDelayChanged(int nDelay)
{
    takeNewDelay(nDelay, Source::Inches);
}

void SingleDelayForm::SLOT_SpinCMDelayChanged(int nDelay)
{
    takeNewDelay(nDelay, Source::Centimetres);
}

void SingleDelayForm::SLOT_SliderDelayChanged(int nDelay)
{
    takeNewDelay(nDelay, Source::Slider);
}

void SingleDelayForm::takeNewDelay(int nDelay, Source source)
{
    if (channel < 0 || refusedWhileLocked())
        return;
    {
        QMutexLocker locker(&commLock);
        quint16 &delay = workingImage.outputs[channel].delay;
        // A stored delay beyond the range is shown as the maximum: committing it changes nothing,
        // and the change the group receives is the one the user made to what the row showed.
        const int shown = shownValue(delay, 0, maximumDelay);
        // An equal value ends here; a field set by followNewDelay that reports its value back
        // stops at this check.
        if (nDelay == shown)
            return;
        // For example, stored 100 and a new 120 give lastDelta 20, which every other group member
        // then receives.
        lastDelta = nDelay - shown;
        delay = quint16(nDelay);
    }
    // The other controls and the group are updated after the lock is released, since sibling rows
    // take the lock again to show their delays.
    followNewDelay(nDelay, source);
    ApplyDeltaToGroup(channel);
}

// The field that made the change is left alone; every other control is set to match, and the
// slider only when it did not make it.
void SingleDelayForm::followNewDelay(int nDelay, Source source)
{
    QList<NumSpin *> fields;
    switch (source) {
    case Source::Milliseconds:
        fields = { ui->QSpin_DelayCM, ui->QSpin_DelayINCH };
        break;
    case Source::Inches:
        fields = { ui->QSpin_DelayMS, ui->QSpin_DelayCM };
        break;
    case Source::Centimetres:
        fields = { ui->QSpin_DelayINCH, ui->QSpin_DelayMS };
        break;
    case Source::Slider:
        fields = { ui->QSpin_DelayINCH, ui->QSpin_DelayMS, ui->QSpin_DelayCM };
        break;
    }
    for (NumSpin *field : fields)
        field->setCheckedValue(nDelay);
    if (source != Source::Slider)
        ui->QSlider_Delay->setSliderValue(nDelay, false);
}

void SingleDelayForm::ApplyDeltaToGroup(int ch)
{
    // Reads lastDelta, which takeNewDelay has just set, so it is called only right after a change
    // on this row.
    if (ch < 0 || ch >= outputChannelCount || delayGroups[ch] == 0)
        return;
    const int group = delayGroups[ch];
    for (int i = 0; i < outputChannelCount; ++i) {
        if (i == ch || delayGroups[i] != group)
            continue;
        {
            QMutexLocker locker(&commLock);
            quint16 &delay = workingImage.outputs[i].delay;
            // Each member takes the lock on its own and gets the delta through heldShift with the
            // 0 and maximumDelay bounds.
            delay = quint16(heldShift(delay, lastDelta, 0, maximumDelay));
        }
        // Shown without a signal, so the change goes no further than the group.
        if (SingleDelayForm *row = sibling(i))
            row->ShowDelay();
    }
}

void SingleDelayForm::SLOT_DelayAdd()
{
    // Goes through the slider, whose valueChanged is connected to SLOT_SliderDelayChanged, so a
    // step is stored and spread like a drag.
    ui->QSlider_Delay->stepUp();
}

void SingleDelayForm::SLOT_DelayRedu()
{
    ui->QSlider_Delay->stepDown();
}

void SingleDelayForm::on_QBtn_GroudA_clicked()
{
    groupButtonClicked(1);
}

void SingleDelayForm::on_QBtn_GroudB_clicked()
{
    groupButtonClicked(2);
}

void SingleDelayForm::on_QBtn_GroudC_clicked()
{
    groupButtonClicked(3);
}

void SingleDelayForm::on_QBtn_GroudD_clicked()
{
    groupButtonClicked(4);
}

void SingleDelayForm::groupButtonClicked(int group)
{
    if (channel < 0)
        return;
    myPushButton *button = groupButton(group);
    // A click on the selected group leaves the channel in no group; a click on another picks that
    // group and clears the other three buttons.
    if (button->selectState()) {
        delayGroups[channel] = 0;
        button->setSelectState(false, false);
    } else {
        for (int other = 1; other <= groupCount; ++other) {
            if (other != group)
                groupButton(other)->setSelectState(false, false);
        }
        delayGroups[channel] = group;
        button->setSelectState(true, false);
    }
    // The row's own highlight is updated first, then the rows of the current group are selected
    // again.
    UpdateGroupHighlight();
    HighlightGroupRows();
}

void SingleDelayForm::Click_CH_DelayBTN()
{
    if (channel < 0)
        return;
    // The main window changes the current channel first, then every row's button is selected only
    // for this row.
    if (mainWindowInstance)
        mainWindowInstance->selectOutputChannel(channel);
    for (int i = 0; i < outputChannelCount; ++i) {
        if (SingleDelayForm *row = sibling(i))
            row->channelButton()->setSelectState(row == this, false);
    }
    ui->QBtn_CH_DelayBTN->setSelectState(true, false);
    // The other rows of this channel's group are then added to the highlight.
    HighlightGroupRows();
}

void SingleDelayForm::on_QCH_B_Mute_clicked()
{
    if (channel < 0 || refusedWhileLocked())
        return;
    // A selected mute button means muted, so a click on it sets on to 1, and on an unmuted channel
    // sets it to 0.
    const bool wasMuted = ui->QCH_B_Mute->selectState();
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[channel].on = wasMuted ? 1 : 0;
    }
    ui->QCH_B_Mute->setSelectState(!wasMuted, false);
    // The main window's strip for this channel is refreshed so it shows the new mute state too.
    if (mainWindowInstance)
        mainWindowInstance->refreshChannelStrip(channel);
}
