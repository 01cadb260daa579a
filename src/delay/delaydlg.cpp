/*
 * Sets up the speaker-position panel from its form: hidden channel controls, the delay unit box
 * and one picture button per position type, looked up by object name. refreshFromModel runs
 * BindPositionButtons, which copies the output channel types out of workingSystem under commLock
 * and shows the button of each type in range with that channel as its route; a click on one asks
 * the main window to make that channel current. A change of unit in the box sets delayDisplayUnit
 * and emits updateUint, except while retranslateGuard is up. RetranslateDelayDlg raises that guard
 * and starts a single-shot timer whose timeout lowers it again.
 */
#include "delay/delaydlg.h"
#include "ui_delaydlg.h"

#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "model/tables.h"
#include "widgets/mainwindowseam.h"

#include <QMutexLocker>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>

namespace {

// Length of the quiet time after a language switch during which a unit change in the box is
// dropped.
constexpr int retranslateGuardMs = 500;
// Upper bound of the hidden delay field, the same bound the delay rows use.
constexpr int maximumDelay = 960;

// Folder and base name of one picture family; the state suffixes are appended in
// loadPositionPictures.
struct PictureFamily {
    const char *folder;
    const char *name;
};

// One entry per row of delayPositionGroups: the pictures of the buttons of that row.
constexpr PictureFamily pictureFamilies[] = {
    { "Sound/Left/", "L_Hight" },  { "Sound/Left/", "L_Gen" },    { "Sound/Right/", "R_Hight" },
    { "Sound/Right/", "R_Gen" },   { "Sound/Center/", "C_Hight" }, { "Sound/Center/", "C_Gen" },
    { "Sound/Pass/", "L_Pass" },   { "Sound/Pass/", "R_Pass" },    { "Sound/Pass/", "Pass" },
    { "Sound/Center/", "RC_Gen" }, { "Sound/Center/", "R_Hight" },
};
// loadPositionPictures indexes both tables by the same row, so a family missing or extra would
// give a row the wrong pictures or read past the array.
static_assert(std::size(pictureFamilies) == std::tuple_size<decltype(delayPositionGroups)>::value,
              "a picture family for every row of the position table");

// Combo index 0..2 becomes a unit kind by offset from DelayMsKind; out-of-range indexes are
// clamped, so -1 gives DelayMsKind and 5 gives DelayMsKind + 2. This and indexOfUnit agree only
// when DelayCmKind and DelayInchKind are DelayMsKind + 1 and + 2.
int unitOfIndex(int index)
{
    return DelayMsKind + qBound(0, index, 2);
}

// Any unit other than centimetres and inches maps to the first entry of the box.
int indexOfUnit(int unit)
{
    switch (unit) {
    case DelayCmKind:
        return 1;
    case DelayInchKind:
        return 2;
    default:
        return 0;
    }
}

} // namespace

DelayDlg::DelayDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_DelayDlg),
      retranslateGuard(false)
{
    ui->setupUi(this);
    // Registers this panel as the one instance other code reaches; the destructor clears it only
    // if it still points here, so a newer panel's registration survives.
    delayDlgInstance = this;
    // A child panel, not a window of its own, whatever its base class.
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // Single-shot, so one timeout lowers the guard once; restarting it moves that timeout back by
    // the full interval.
    guardTimer.setSingleShot(true);
    guardTimer.setInterval(retranslateGuardMs);
    connect(&guardTimer, &QTimer::timeout, this, [this] { retranslateGuard = false; });
    // Runs after the timer is wired, since setting up the box may already reach the unit slot.
    InitDelayDlg();
}

DelayDlg::~DelayDlg()
{
    if (delayDlgInstance == this)
        delayDlgInstance = nullptr;
    delete ui;
}

void DelayDlg::InitDelayDlg()
{
    // The title bar and window buttons are hidden because the panel lives inside the main window.
    ui->QWidget_Title_Label->hide();
    ui->QB_minimize->hide();
    ui->QB_CloseDlg->hide();
    setUpHiddenControls();

    const QString unitPictures = themeRootPath + QLatin1String("Delay_Uint/Delay_Group_");
    ui->QCOMBOX_DelayUint->setStatePixmaps(unitPictures + QLatin1String("Normal"),
                                           unitPictures + QLatin1String("Focus"));
    selectUnitInCombo();
    // Connected only now, so the initial selection changes nothing.
    connect(ui->QCOMBOX_DelayUint, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DelayDlg::On_DelayUint_CurChanged);

    // Buttons QBtn_CHDelay_1 to QBtn_CHDelay_31 are appended in number order, so entry n - 1
    // belongs to type n; the asserts check the names only in debug builds.
    for (int n = 1; n <= positionCount; ++n) {
        auto *button = findChild<myPushButton *>(QStringLiteral("QBtn_CHDelay_%1").arg(n));
        Q_ASSERT(button);
        positionButtons.append(button);
        connect(button, &QPushButton::clicked, this, &DelayDlg::DelayBtnClicked);
        positionFields.append(findChild<NumSpin *>(QStringLiteral("QSP_Delay_%1").arg(n)));
        Q_ASSERT(positionFields.last());
    }
    // Pictures are loaded only after the list is full, since they are assigned by type - 1.
    loadPositionPictures();
}

// The form's current-channel group lies outside the part of the panel the main window shows;
// only the delay field's unit and the delay button's signal take part.
void DelayDlg::setUpHiddenControls()
{
    // Gain field and slider share the 0..600 range; the field steps by 10 and is given an offset
    // of 600.
    ui->QSP_CH_Gain->setValueKind(ChannelGainKind, false);
    ui->QSP_CH_Gain->setValueRange(0, 600);
    ui->QSP_CH_Gain->setValueStep(10);
    ui->QSP_CH_Gain->setValueOffset(600);
    ui->QSlider_CH_Gain->setRange(0, 600);
    ui->QSlider_CH_Gain->setGroovePixmaps(themeOutputPath + QLatin1String("SLGAINBack2"),
                                          themeOutputPath + QLatin1String("SLGAINBack"));
    ui->QBtn_Mute->setStatePixmaps(themeOutputPath + QLatin1String("MUTENormal"),
                                   themeOutputPath + QLatin1String("MUTEFocus"),
                                   themeOutputPath + QLatin1String("MUTESel"),
                                   themeOutputPath + QLatin1String("MUTESel"));
    loadPolarityPictures();
    ui->QSP_Phase->setValueKind(BassPhaseKind, false);
    ui->QSP_Phase->setValueRange(20, 200);
    ui->QSP_Phase->setValueOffset(20);
    ui->QSP_Phase->hide();
    // The delay field starts in the program's current display unit and is bounded by maximumDelay
    // like the row fields.
    ui->QSP_CH_Delay->setValueKind(delayDisplayUnit, false);
    ui->QSP_CH_Delay->setValueRange(0, maximumDelay);
    connect(ui->QBtn_B_Delay, &QPushButton::clicked, this, &DelayDlg::openDelayDlg);
}

void DelayDlg::loadPolarityPictures()
{
    // Any language value other than 2 takes the EN_ pictures; 2 takes the CH_ ones and its own
    // selected picture.
    const bool english = language != 2;
    const QString prefix = themeOutputPath
                           + (english ? QLatin1String("EN_") : QLatin1String("CH_"));
    const QString selected = themeOutputPath
                             + (english ? QLatin1String("EN_Sel_Pol_Normal")
                                        : QLatin1String("Sel_CH_Pol_Normal"));
    ui->QBtn_PhaseDlg->setStatePixmaps(prefix + QLatin1String("Pol_Normal"),
                                       prefix + QLatin1String("Pol_Focus"), selected, selected);
}

// Every type listed in a row of delayPositionGroups gets that row's family; types are 1-based,
// hence type - 1.
void DelayDlg::loadPositionPictures()
{
    for (std::size_t row = 0; row < delayPositionGroups.size(); ++row) {
        const QString base = themeRootPath + QLatin1String(pictureFamilies[row].folder)
                             + QLatin1String(pictureFamilies[row].name);
        for (int type : delayPositionGroups[row]) {
            positionButtons[type - 1]->setStatePixmaps(base + QLatin1String("_Normal"),
                                                       base + QLatin1String("_Focus"),
                                                       base + QLatin1String("_Sel"),
                                                       base + QLatin1String("_Sel"));
        }
    }
}

void DelayDlg::refreshFromModel()
{
    BindPositionButtons();
}

void DelayDlg::retranslate()
{
    RetranslateDelayDlg();
}

void DelayDlg::BindPositionButtons()
{
    // Every button is cleared and hidden first, so a type no channel uses any more stays hidden
    // and unselected.
    for (myPushButton *button : qAsConst(positionButtons)) {
        button->setSelectState(false, false);
        button->hide();
    }
    for (NumSpin *field : qAsConst(positionFields))
        field->hide();

    // Types are copied out under the lock and used after it is released, so showing buttons never
    // holds the worker's lock.
    quint8 types[outputChannelCount];
    {
        QMutexLocker locker(&commLock);
        const quint8 *from = workingSystem.channelTypes;
        std::copy(from, from + outputChannelCount, types);
    }
    // Ascending: where two channels carry one type, the button stands for the higher one.
    for (int c = 0; c < outputChannelCount; ++c) {
        const int type = types[c];
        // Type 0 and types above positionCount have no button, and their channels get no entry on
        // the panel.
        if (type < 1 || type > positionCount)
            continue;
        myPushButton *button = positionButtons[type - 1];
        button->routeNumber = c;
        button->show();
        if (c == currentOutputChannel)
            button->setSelectState(true, false);
    }
    // Runs last, adding the link partners' selection on top of the current channel's.
    SelectLinkedPositions();
}

void DelayDlg::SelectLinkedPositions()
{
    // Only selects, never clears; it relies on BindPositionButtons having cleared every button
    // before.
    for (int partner : LinkPartners(currentOutputChannel)) {
        for (myPushButton *button : qAsConst(positionButtons)) {
            if (button->routeNumber == partner)
                button->setSelectState(true, false);
        }
    }
}

void DelayDlg::DelayBtnClicked()
{
    auto *button = qobject_cast<myPushButton *>(sender());
    // A negative routeNumber or the absence of a main window ends the click without changing the
    // current channel.
    if (!button || button->routeNumber < 0 || !mainWindowInstance)
        return;
    mainWindowInstance->selectOutputChannel(button->routeNumber);
}

// Index -1 (an empty box) and reselecting the unit already in use change nothing; index 1, for
// example, gives DelayMsKind + 1.
void DelayDlg::On_DelayUint_CurChanged(int index)
{
    const int unit = unitOfIndex(index);
    if (index < 0 || unit == delayDisplayUnit)
        return;
    // A choice dropped by the guard must not stay on show while the delays keep their unit.
    if (retranslateGuard) {
        // Setting the index back re-enters this slot, which then returns because the unit equals
        // delayDisplayUnit.
        selectUnitInCombo();
        return;
    }
    delayDisplayUnit = unit;
    ui->QSP_CH_Delay->setValueKind(unit, true);
    emit updateUint();
}

void DelayDlg::RetranslateDelayDlg()
{
    // The guard goes up before the box is refilled, so a stray selection during the refill is
    // undone rather than taken.
    retranslateGuard = true;
    // Restarted by every switch, so a second switch gets its full quiet time too.
    guardTimer.start();
    setWindowTitle(tr("延时设置"));
    ui->QWidget_Title_Label->setText(tr("延时设置"));
    ui->QBtn_B_Delay->setText(tr("延时"));
    loadPolarityPictures();
    fillUnitCombo();
}

void DelayDlg::fillUnitCombo()
{
    {
        // The box is empty and half filled on the way: no unit to choose from until it is whole.
        const QSignalBlocker quiet(ui->QCOMBOX_DelayUint);
        ui->QCOMBOX_DelayUint->clear();
        ui->QCOMBOX_DelayUint->addItem(tr("毫秒"));
        ui->QCOMBOX_DelayUint->addItem(tr("厘米"));
        ui->QCOMBOX_DelayUint->addItem(tr("英寸"));
    }
    // Runs after the blocker is gone: the refill leaves entry 0 current, so for centimetres this
    // emits a change to index 1, which the slot ignores because the unit already matches.
    selectUnitInCombo();
}

void DelayDlg::selectUnitInCombo()
{
    ui->QCOMBOX_DelayUint->setCurrentIndex(indexOfUnit(delayDisplayUnit));
}
