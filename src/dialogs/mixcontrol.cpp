/*
 * Keeps one mixer row in step with the level stored for its input in the current output channel of
 * workingImage, reading and writing it under commLock. The field, the slider and the on/off button
 * each write the model and then update the other two. ReloadMixValue goes the other way, from the
 * model to all three. UpdateAvailability veils the row when the main source in workingSystem does
 * not feed its input. While dataLocked is set, every edit turns into a reload that shows zero.
 */
#include "dialogs/mixcontrol.h"
#include "ui_mixcontrol.h"

#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/numspin.h"
#include "widgets/pixmapslider.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>

namespace {

// maxLevel bounds the field, the slider and the shown value; fullLevel is what switching on
// restores when no level was saved.
constexpr int maxLevel = 100;
constexpr int fullLevel = 100;
// Inputs 0..9 are the high-level ones; inputs 10..17 come in left/right pairs, one pair per other
// source.
constexpr int highLevelInputs = 10;
constexpr int fieldFontPoints = 6;

int storedLevel(int input)
{
    // The model is shared under commLock, so every read and write in this file holds it.
    QMutexLocker locker(&commLock);
    return workingImage.outputs[currentOutputChannel].mixLevels[input];
}

// A level above 100 is shown as 100: an edit compares with what the row shows.
int shownLevel(int input)
{
    return shownValue(storedLevel(input), 0, maxLevel);
}

void storeLevel(int input, int level)
{
    QMutexLocker locker(&commLock);
    // Stored as one byte; the only callers pass levels from the field, the slider or savedLevel,
    // all within 0..100.
    workingImage.outputs[currentOutputChannel].mixLevels[input] = quint8(level);
}

int mainSource()
{
    QMutexLocker locker(&commLock);
    return workingSystem.inputSource;
}

// Which inputs each main source feeds.
bool feeds(int source, int input)
{
    // Example: SourceLowLevel feeds inputs 10 and 11 only, and an unknown source feeds nothing, so
    // its rows would be veiled.
    switch (source) {
    case SourceHighLevel:
        return input >= 0 && input < highLevelInputs;
    case SourceLowLevel:
        return input == 10 || input == 11;
    case SourceOptical:
    case SourceCoaxial:
        return input == 12 || input == 13;
    case SourceBluetooth:
        return input == 14 || input == 15;
    case SourcePlayer:
        return input == 16 || input == 17;
    default:
        return false;
    }
}

} // namespace

MixControl::MixControl(QWidget *parent)
    : QWidget(parent),
      ui(new Ui_MixControl),
      inputIndex(-1),
      savedLevel(0),
      overlay(nullptr)
{
    ui->setupUi(this);
    InitControls();
}

MixControl::~MixControl()
{
    delete ui;
}

void MixControl::InitControls()
{
    // Inside a dialog a push button would click on Return; here Return moves between the fields.
    ui->QBtn_switchOnOff->setAutoDefault(false);

    NumSpin *field = ui->QSP_MixEdit;
    field->setValueKind(MixLevelKind, false);
    field->setValueRange(0, maxLevel);
    QFont small = field->font();
    small.setPointSize(fieldFontPoints);
    field->setFont(small);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setNormalImage(themeRootPath + QLatin1String("MixInput/Mixer_Data_Normal"));

    PixmapSlider *slider = ui->QSlider_Mix;
    slider->setRange(0, maxLevel);
    slider->setGroovePixmaps(themeRootPath + QLatin1String("MixInput/Mixer_SL_Normal"),
                             themeRootPath + QLatin1String("MixInput/Mixer_SL_Sel"));
    const QString thumb = themeRootPath + QLatin1String("MixInput/Mixer_thumb");
    slider->setHandlePixmaps(thumb, thumb);
    slider->setMargins(10, 7, 10, 0);
    slider->setFocusPolicy(Qt::StrongFocus);
    slider->setFocusTarget(field, true);

    overlay = new QLabel(this);
    overlay->setObjectName(QStringLiteral("overlay"));
    overlay->setStyleSheet(QStringLiteral("background:#99585858;"));
    // Sits above the row's controls and keeps the mouse from them while shown.
    overlay->setGeometry(0, 0, width(), height());
    overlay->raise();
    overlay->hide();

    connect(field, &NumSpin::spinValue_Changed, this, &MixControl::On_SPMIXEdit_Changed);
    connect(slider, &PixmapSlider::valueChanged, this, &MixControl::On_SliderMix_Changed);
}

NumSpin *MixControl::valueField() const
{
    return ui->QSP_MixEdit;
}

void MixControl::SetInputIndex(int input)
{
    inputIndex = input;
    ui->QLabel_MixerName->setText(nameOfInput(input));
}

QString MixControl::nameOfInput(int input)
{
    const QString space = QStringLiteral(" ");
    if (input >= 0 && input < highLevelInputs)
        return tr("高电平") + space + QString::number(input + 1);
    switch (input) {
    case 10:
    case 11:
        // Example: input 10 becomes 低电平 1 and input 11 becomes 低电平 2.
        return tr("低电平") + space + QString::number(input - 9);
    case 12:
        return tr("光纤/同轴左");
    case 13:
        return tr("光纤/同轴右");
    case 14:
        return tr("蓝牙左");
    case 15:
        return tr("蓝牙右");
    case 16:
        return tr("播放器左");
    case 17:
        return tr("播放器右");
    default:
        return QString();
    }
}

void MixControl::RetranslateTexts()
{
    ui->QBtn_switchOnOff->setText(QString());
    // The name is rebuilt from inputIndex, so a row that was never given an input gets an empty
    // name.
    ui->QLabel_MixerName->setText(nameOfInput(inputIndex));
}

void MixControl::ReloadMixValue()
{
    // The locked view shows every input off, whatever the channel holds.
    int level = 0;
    // inputIndex stays -1 until SetInputIndex, so an unset row shows zero instead of reading the
    // model at index -1.
    if (!dataLocked && inputIndex >= 0)
        level = shownLevel(inputIndex);
    showLevel(level);
    UpdateAvailability();
}

// Shows a level without writing it: a level above 100 in the model is shown as 100 and kept.
void MixControl::showLevel(int level)
{
    ui->QSlider_Mix->setSliderValue(level, false);
    ui->QSP_MixEdit->setCheckedValue(level);
    // The button shows on for any nonzero level.
    ui->QBtn_switchOnOff->setChecked(level != 0);
}

void MixControl::UpdateAvailability()
{
    const int source = mainSource();
    // An unknown source code leaves the rows as they were.
    if (source <= SourcePlayer)
        SetUnavailable(!feeds(source, inputIndex));
    update();
}

void MixControl::SetUnavailable(bool unavailable)
{
    ui->QSP_MixEdit->setEnabled(!unavailable);
    overlay->setVisible(unavailable);
    // Like the mouse, the keyboard stays out of a greyed row: a focus inside it goes, also the
    // window's remembered one that a dialog closing in front would hand back.
    QWidget *focused = window()->focusWidget();
    if (unavailable && focused && isAncestorOf(focused))
        focused->clearFocus();
}

void MixControl::On_SPMIXEdit_Changed(int nPos)
{
    // While the data are locked the row shows the locked view and edits nothing.
    if (dataLocked || inputIndex < 0) {
        ReloadMixValue();
        return;
    }
    // Example: the model holds 120 and the row shows 100. Choosing 100 matches shownLevel and
    // writes nothing, so 120 stays until a different value is chosen.
    if (nPos == shownLevel(inputIndex))
        return;
    storeLevel(inputIndex, nPos);
    // Set after the store, so if the slider's own handler runs, it finds its value equal to
    // shownLevel and writes nothing again.
    ui->QSlider_Mix->setSliderValue(nPos, false);
    ui->QBtn_switchOnOff->setChecked(nPos != 0);
}

void MixControl::On_SliderMix_Changed(int nPos)
{
    if (dataLocked || inputIndex < 0) {
        ReloadMixValue();
        return;
    }
    if (nPos == shownLevel(inputIndex))
        return;
    storeLevel(inputIndex, nPos);
    ui->QSP_MixEdit->setCheckedValue(nPos);
    ui->QBtn_switchOnOff->setChecked(nPos != 0);
}

void MixControl::on_QBtn_switchOnOff_clicked(bool checked)
{
    if (dataLocked || inputIndex < 0) {
        ReloadMixValue();
        return;
    }
    // Example: a row at 40 switched off saves 40 and stores 0; switched on again, it stores 40. A
    // row never switched off, or switched off at 0, comes back at fullLevel, 100.
    int level = 0;
    if (checked) {
        if (savedLevel == 0)
            savedLevel = fullLevel;
        level = savedLevel;
    } else {
        // Read before the field is set to zero below.
        savedLevel = ui->QSP_MixEdit->value();
    }
    ui->QSlider_Mix->setSliderValue(level, false);
    ui->QSP_MixEdit->setCheckedValue(level);
    storeLevel(inputIndex, level);
    // Focus goes back to the field, so the panel's arrow and Return keys act on this row next.
    ui->QSP_MixEdit->setFocus(Qt::OtherFocusReason);
}

void MixControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#4a4949")));
    painter.setBrush(QColor(QStringLiteral("#585858")));
    // Drawn two pixels short of the size, so the one-pixel outline stays inside the widget.
    painter.drawRect(0, 0, width() - 2, height() - 2);
}
