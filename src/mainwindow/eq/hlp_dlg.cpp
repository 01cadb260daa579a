#include "mainwindow/eq/hlp_dlg.h"
#include "ui_hlp_dlg.h"

#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/comboxbtn.h"
#include "widgets/numspin.h"

#include <QMutexLocker>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

constexpr int guardMs = 500;
constexpr int lowestFrequency = 20;
constexpr int highestFrequency = 20000;
constexpr int sixDbSlope = 0;

enum Family { LinkwitzRiley = 0, Butterworth = 1, Bessel = 2 };

// The crossover of a channel as the panel shows it.
struct Crossover {
    int hpfFrequency;
    int hpfType;
    int hpfSlope;
    int lpfFrequency;
    int lpfType;
    int lpfSlope;
};

Crossover crossoverOf(const OutputChannelRecord &record)
{
    return { record.hpfFrequency, record.hpfType, record.hpfSlope,
             record.lpfFrequency, record.lpfType, record.lpfSlope };
}

OutputChannelRecord &currentRecord()
{
    return workingImage.outputs[currentOutputChannel];
}

// A frequency as its field shows it: the edits compare with it and keep to it as the limit.
int shownFrequency(int stored)
{
    return shownValue(stored, lowestFrequency, highestFrequency);
}

// Sets a box from the model. An index the box lacks (a slope above 8 or a family above 2 from the
// processor or a file) leaves it showing nothing; the model keeps its value.
void showIndex(ComBoxBtn *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    // The box may still show the "空" of the 6 dB/oct slope though its index did not change.
    box->setEditText(box->itemText(box->currentIndex()));
}

} // namespace

HLP_Dlg::HLP_Dlg(QWidget *parent)
    : QWidget(parent), ui(new Ui_HLP_Dlg), refreshGuard(false), showingModel(false)
{
    ui->setupUi(this);
    setupCrossover();
}

HLP_Dlg::~HLP_Dlg()
{
    delete ui;
}

void HLP_Dlg::setupCrossover()
{
    hlpPicturePath = themeRootPath + QLatin1String("HLP/");
    refreshGuard = false;
    for (ComBoxBtn *box : { ui->QComBox_HiType, ui->QComBox_LoType, ui->QComBox_HiOct,
                            ui->QComBox_LoOct }) {
        box->setCursor(Qt::PointingHandCursor);
        box->setStatePixmaps(hlpPicturePath + QLatin1String("CH_Map_Normal"),
                             hlpPicturePath + QLatin1String("CH_Map_Focus"));
    }
    for (NumSpin *field : { ui->QSP_Hi_Freq, ui->QSP_Lo_Freq }) {
        field->setValueKind(CrossoverFrequencyKind, false);
        field->setValueRange(lowestFrequency, highestFrequency);
    }
    connect(ui->QSP_Hi_Freq, &NumSpin::spinValue_Changed, this, &HLP_Dlg::SLOT_HiFreq_SpinChanged);
    connect(ui->QSP_Lo_Freq, &NumSpin::spinValue_Changed, this, &HLP_Dlg::SLOT_LoFreq_SpinChanged);
}

void HLP_Dlg::holdRefreshGuard()
{
    refreshGuard = true;
    QTimer::singleShot(guardMs, this, [this] { refreshGuard = false; });
}

void HLP_Dlg::refreshCrossover()
{
    const bool locked = dataLocked != 0;
    Crossover shown;
    {
        QMutexLocker locker(&commLock);
        shown = crossoverOf(locked ? defaultImage.outputs[currentOutputChannel] : currentRecord());
    }
    if (locked)
        holdRefreshGuard();

    // Outside the lock: a frequency out of range asks the user, in an event loop of its own.
    const QScopedValueRollback<bool> quiet(showingModel, true);
    ui->QSP_Hi_Freq->setCheckedValue(shown.hpfFrequency);
    showIndex(ui->QComBox_HiOct, shown.hpfSlope);
    ui->QSP_Lo_Freq->setCheckedValue(shown.lpfFrequency);
    showIndex(ui->QComBox_LoOct, shown.lpfSlope);
    if (locked) {
        showIndex(ui->QComBox_HiType, shown.hpfType);
        showIndex(ui->QComBox_LoType, shown.lpfType);
    } else {
        updateTypeCombos();
    }
}

void HLP_Dlg::updateTypeCombos()
{
    updateTypeCombo(HighPass);
    updateTypeCombo(LowPass);
}

// At 6 dB/oct the panel offers no family: the box says "空" and is disabled, while the record
// keeps the family (the curve still draws with it) for a steeper slope chosen later.
void HLP_Dlg::updateTypeCombo(int point)
{
    int slope;
    int family;
    {
        QMutexLocker locker(&commLock);
        const OutputChannelRecord &record = currentRecord();
        slope = point == HighPass ? record.hpfSlope : record.lpfSlope;
        family = point == HighPass ? record.hpfType : record.lpfType;
    }
    ComBoxBtn *box = point == HighPass ? ui->QComBox_HiType : ui->QComBox_LoType;
    const QScopedValueRollback<bool> quiet(showingModel, true);
    if (slope == sixDbSlope) {
        box->setEnabled(false);
        box->setEditText(tr("空"));
        return;
    }
    showIndex(box, family);
    if (!box->isEnabled())
        box->setEnabled(true);
}

void HLP_Dlg::showFilterHandleValue(int point)
{
    NumSpin *field;
    int frequency;
    {
        QMutexLocker locker(&commLock);
        if (point == HighPass) {
            field = ui->QSP_Hi_Freq;
            frequency = currentRecord().hpfFrequency;
        } else if (point == LowPass) {
            field = ui->QSP_Lo_Freq;
            frequency = currentRecord().lpfFrequency;
        } else {
            return;
        }
    }
    field->setCheckedValue(frequency);
    field->setFocus(Qt::OtherFocusReason);
}

// The form's texts overwrite what the family boxes show ("空" included), so the channel is shown
// again after them; while the data are locked that is the defaults, never the channel's families.
void HLP_Dlg::retranslateCrossover()
{
    holdRefreshGuard();
    {
        const QScopedValueRollback<bool> quiet(showingModel, true);
        ui->retranslateUi(this);
    }
    refreshCrossover();
}

bool HLP_Dlg::refusedWhileLocked()
{
    if (!dataLocked)
        return false;
    refreshCrossover();
    return true;
}

// The high-pass stays at or below the channel's own low-pass; a linked channel takes the value as
// it is.
void HLP_Dlg::SLOT_HiFreq_SpinChanged(int mHifreq)
{
    if (refusedWhileLocked())
        return;
    int frequency = mHifreq;
    {
        QMutexLocker locker(&commLock);
        OutputChannelRecord &record = currentRecord();
        if (frequency == shownFrequency(record.hpfFrequency))
            return;
        frequency = qMin(frequency, shownFrequency(record.lpfFrequency));
        record.hpfFrequency = quint16(frequency);
        for (int partner : LinkPartners(currentOutputChannel))
            workingImage.outputs[partner].hpfFrequency = quint16(frequency);
    }
    if (frequency != mHifreq)
        ui->QSP_Hi_Freq->setCheckedValue(frequency);
    emit hlpChanged(HighPass);
}

void HLP_Dlg::SLOT_LoFreq_SpinChanged(int mLoFreq)
{
    if (refusedWhileLocked())
        return;
    int frequency = mLoFreq;
    {
        QMutexLocker locker(&commLock);
        OutputChannelRecord &record = currentRecord();
        if (frequency == shownFrequency(record.lpfFrequency))
            return;
        frequency = qMax(frequency, shownFrequency(record.hpfFrequency));
        record.lpfFrequency = quint16(frequency);
        for (int partner : LinkPartners(currentOutputChannel))
            workingImage.outputs[partner].lpfFrequency = quint16(frequency);
    }
    if (frequency != mLoFreq)
        ui->QSP_Lo_Freq->setCheckedValue(frequency);
    emit hlpChanged(LowPass);
}

bool HLP_Dlg::ignoresBoxChange(int index)
{
    // The toolkit reports -1 for a box that shows nothing; that is never a choice of the user.
    if (index < 0 || showingModel)
        return true;
    if (!refreshGuard)
        return false;
    refreshCrossover();
    return true;
}

void HLP_Dlg::on_QComBox_HiOct_currentIndexChanged(int index)
{
    applySlope(HighPass, index);
}

void HLP_Dlg::on_QComBox_LoOct_currentIndexChanged(int index)
{
    applySlope(LowPass, index);
}

void HLP_Dlg::applySlope(Filter filter, int index)
{
    if (ignoresBoxChange(index) || refusedWhileLocked())
        return;
    {
        QMutexLocker locker(&commLock);
        quint8 &slope = filter == HighPass ? currentRecord().hpfSlope : currentRecord().lpfSlope;
        if (index == slope)
            return;
        slope = quint8(index);
    }
    updateTypeCombo(filter);
    updateTypeCombos();
    {
        QMutexLocker locker(&commLock);
        for (int partner : LinkPartners(currentOutputChannel)) {
            OutputChannelRecord &linked = workingImage.outputs[partner];
            (filter == HighPass ? linked.hpfSlope : linked.lpfSlope) = quint8(index);
        }
    }
    emit hlpChanged(filter);
}

void HLP_Dlg::on_QComBox_HiType_currentIndexChanged(int index)
{
    if (!ignoresBoxChange(index))
        applyType(HighPass, index);
}

void HLP_Dlg::on_QComBox_LoType_currentIndexChanged(int index)
{
    if (!ignoresBoxChange(index))
        applyType(LowPass, index);
}

bool HLP_Dlg::applyType(Filter filter, int index)
{
    if (refusedWhileLocked())
        return false;
    {
        QMutexLocker locker(&commLock);
        OutputChannelRecord &record = currentRecord();
        quint8 &family = filter == HighPass ? record.hpfType : record.lpfType;
        if (index == family)
            return false;
        family = quint8(index);
        for (int partner : LinkPartners(currentOutputChannel)) {
            OutputChannelRecord &linked = workingImage.outputs[partner];
            (filter == HighPass ? linked.hpfType : linked.lpfType) = quint8(index);
        }
    }
    emit hlpChanged(filter);
    return true;
}

// The family box shows what a button chose.
void HLP_Dlg::applyHighPassType(int family)
{
    if (applyType(HighPass, family))
        updateTypeCombo(HighPass);
}

void HLP_Dlg::applyLowPassType(int family)
{
    if (applyType(LowPass, family))
        updateTypeCombo(LowPass);
}

void HLP_Dlg::checkFamilyButton(Filter filter, int family)
{
    QPushButton *const highPass[] = { ui->QBtn_Hi_LinkRil, ui->QBtn_Hi_ButterW, ui->QBtn_Hi_Bessel };
    QPushButton *const lowPass[] = { ui->QBtn_Lo_LinkRil, ui->QBtn_Lo_ButterW, ui->QBtn_Lo_Bessel };
    QPushButton *const *buttons = filter == HighPass ? highPass : lowPass;
    for (int i = 0; i < 3; ++i)
        buttons[i]->setChecked(i == family);
}

void HLP_Dlg::on_QBtn_Hi_ButterW_clicked()
{
    checkFamilyButton(HighPass, Butterworth);
    applyHighPassType(Butterworth);
}

void HLP_Dlg::on_QBtn_Hi_Bessel_clicked()
{
    checkFamilyButton(HighPass, Bessel);
    applyHighPassType(Bessel);
}

void HLP_Dlg::on_QBtn_Hi_LinkRil_clicked()
{
    checkFamilyButton(HighPass, LinkwitzRiley);
    applyHighPassType(LinkwitzRiley);
}

void HLP_Dlg::on_QBtn_Lo_ButterW_clicked()
{
    checkFamilyButton(LowPass, Butterworth);
    applyLowPassType(Butterworth);
}

void HLP_Dlg::on_QBtn_Lo_Bessel_clicked()
{
    checkFamilyButton(LowPass, Bessel);
    applyLowPassType(Bessel);
}

void HLP_Dlg::on_QBtn_Lo_LinkRil_clicked()
{
    checkFamilyButton(LowPass, LinkwitzRiley);
    applyLowPassType(LinkwitzRiley);
}

void HLP_Dlg::refreshFromModel()
{
    refreshCrossover();
}

void HLP_Dlg::retranslate()
{
    retranslateCrossover();
}

QList<NumSpin *> HLP_Dlg::focusFields(bool) const
{
    return { ui->QSP_Hi_Freq, ui->QSP_Lo_Freq };
}
