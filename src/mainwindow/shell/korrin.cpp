/*
 * Runs the editor's frameless main window. It builds every panel and strip, orders them in a panel
 * table, and redraws them from the shared working image, which it reads and writes only under
 * commLock. Setup runs in a fixed order. The UI and the device connection come first, then the
 * panels, the table and the focus lists. Only then is the KeyRouter built, because it keeps
 * references to the focus list, the band layout, the mode and the two dialog pointers. Connection
 * work is handed to DeviceConnection, and keys are handed to the router. Every way out (close
 * button fade, session end, aboutToQuit) reaches shutDownSession, which acts only once.
 */
#include "mainwindow/shell/korrin.h"
#include "ui_korrin.h"

#include "delay/delaydlg.h"
#include "delay/newdelaydlg.h"
#include "dialogs/advdlg.h"
#include "dialogs/encrypwd_dlg.h"
#include "dialogs/inputsourcedlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/maingain_dlg.h"
#include "dialogs/mcupresetdlg.h"
#include "dialogs/mixinputdlg.h"
#include "link/datacommunication.h"
#include "link/transportstate.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/channel/channeltypenames.h"
#include "mainwindow/connection/deviceconnection.h"
#include "mainwindow/eq/channel_linedlg.h"
#include "mainwindow/eq/hlp_dlg.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/keyrouter.h"
#include "mainwindow/shell/loadcheck.h"
#include "mainwindow/shell/startup.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "model/linkrule.h"
#include "widgets/defaultbuttons.h"
#include "widgets/numspin.h"
#include "widgets/qmsgbox.h"
#include "widgets/theme.h"

#include <QCloseEvent>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int topBandHeight = 29;       // a left press on this row or above it moves the window
// Length of the closing fade; SLOT_CloseWindows runs when the animation finishes, so this is also
// the delay before the program exits.
constexpr int fadeOutMs = 1000;
// Passed by refuseWhileLocked as the last showMsgBox argument; the other prompts pass 0, and the
// delay dialog's refusal passes its own 2200.
constexpr int lockedAnswerMs = 2000;

// Sets four state pixmaps, leaving the last two empty. The text colours come from whiteTextColor,
// where selected and selected-hover share entry 2.
void setWhiteTextFace(myPushButton *button, const QString &normal, const QString &hover,
                      const QString &selected, const QString &selectedHover)
{
    button->setStatePixmaps(normal, hover, selected, selectedHover, QString(), QString());
    button->setTextColors(QColor(whiteTextColor[0]), QColor(whiteTextColor[1]),
                          QColor(whiteTextColor[2]), QColor(whiteTextColor[2]));
}

// X11 and offscreen runs move a window with move(); Wayland ignores move() on a top-level window
// and lets only the compositor move it.
bool onlyCompositorMovesWindows()
{
    // A prefix test, so any platform name that starts with "wayland" counts.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

// Every pointer starts null, keys included. Until the router exists, eventFilter and keyPressEvent
// therefore fall through to QDialog while setupMainWindow builds the window.
Korrin::Korrin(QWidget *parent)
    : QDialog(parent),
      masterVolumePanel(nullptr),
      strips{},
      mixerPanel(nullptr),
      ui(new Ui_Korrin),
      loadingOverlay(nullptr),
      connection(nullptr),
      devicePresetPanel(nullptr),
      bandColumns{},
      inputSourcePanel(nullptr),
      crossoverPanel(nullptr),
      curveSelector(nullptr),
      speakerPositionPanel(nullptr),
      delayDialog(nullptr),
      advancedDialog(nullptr),
      passwordDialog(nullptr),
      lockOverlay(nullptr),
      dragging(false),
      bypassAllowed(false),
      geqMode(false),
      bandBlockStart(0),
      bandBlockEnd(0),
      firstQField(0),
      firstGainField(0),
      lastFreqField(0),
      lastQField(0),
      backgroundLanguage(-1),
      fadeOut(nullptr),
      sessionShutDown(false),
      keys(nullptr)
{
    setupMainWindow();
    // First fill of every panel from the model, with keepStrips false so the curve, the delay
    // dialog and the out-of-range question are handled too.
    refreshFromModel(false);
}

Korrin::~Korrin()
{
    // Hidden while still whole: the focused field commits on the way out, and the change it
    // announces reaches this window's slots.
    hide();
    // The loading overlay and both dialogs are made without a parent, so nothing else deletes
    // them.
    delete loadingOverlay;
    delete delayDialog;
    delete advancedDialog;
    delete ui;
    // Nulled after deletion so that an event reaching eventFilter during the rest of teardown
    // takes the no-router path.
    delete keys;
    keys = nullptr;
    // Cleared only while it still names this window, so a newer main window keeps its entry.
    if (mainWindowInstance == this)
        mainWindowInstance = nullptr;
}

void Korrin::setupMainWindow()
{
    ui->setupUi(this);
    connection = new DeviceConnection(this);
    // A path left behind by a run that ended abnormally must not lock the device.
    connection->usb().UnlockUsbPath();
    readFirmwareFileSettings();
    retranslateChannelTypeNames();
    // Each later language switch re-runs retranslateMainWindow.
    connect(languageInstance(), &SetLanguage::LanguageChaned, this,
            [this] { retranslateMainWindow(); });

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowTitle(QString::fromLatin1(applicationName));

    // Native from here on, so that the window has its platform handle before anything asks for it.
    winId();
    // Published only after winId(), so code reaching the window through this pointer finds the
    // native handle already made.
    mainWindowInstance = this;
    connection->usb().RegisterUsbNotify();

    // Stays off until the connection's sessionStarting signal turns it on; sessionEnding turns it
    // off again.
    ui->QB_File_Menu->setDeviceActionsEnabled(false);
    loadButtonPixmaps();

    setWhiteTextFace(ui->QBtn_LinkUSB, themeButtonPath + QLatin1String("LinkUSB_Normal"),
                     themeButtonPath + QLatin1String("LinkUSB_Focus"),
                     themeButtonPath + QLatin1String("LinkUSB_Sel"),
                     themeButtonPath + QLatin1String("LinkUSB_SelFocus"));
    // The first text is for the unselected state and the second for the selected one;
    // sessionStarting selects the button and sessionEnding deselects it.
    ui->QBtn_LinkUSB->setButtonTexts(tr("未连接"), tr("已连接"));
    ui->QBtn_LinkUSB->setTextTopOffset(-1);

    // The order matters. The table needs the panel pointers, the focus lists need the table, and
    // the router needs the focus lists.
    createPanels();
    buildPanelTable();
    clearDefaultButtons(this);
    buildFocusLists();
    // focusList, bandBlockStart, geqMode, delayDialog and advancedDialog go in as references, so
    // the router sees later rebuilds and the dialogs while they are open. mixerPanel is copied,
    // since it is set once in createPanels.
    keys = new KeyRouter(KeyRouter::MainWindow{ this, focusList, bandBlockStart, geqMode, mixerPanel,
                                                delayDialog, advancedDialog });
    scaleAndCentre();
    setupConnection();

    // Every way out of the event loop, the end of the session included, passes here.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { shutDownSession(); });
}

// Places every panel at fixed coordinates and wires its change signals; scaleAndCentre runs after
// this.
void Korrin::createPanels()
{
    masterVolumePanel = new MainGain_Dlg(this);
    masterVolumePanel->setGeometry(889, 33, 380, 38);
    masterVolumePanel->show();

    inputSourcePanel = new InputSourceDlg(this);
    inputSourcePanel->setGeometry(230, 15, 290, 60);
    inputSourcePanel->show();

    devicePresetPanel = new MCUPresetDlg(this);
    devicePresetPanel->setGeometry(40, 32, 115, 32);
    devicePresetPanel->show();

    speakerPositionPanel = new DelayDlg(this);
    speakerPositionPanel->setGeometry(0, 245, 205, 257);
    speakerPositionPanel->show();
    // A delay unit change re-applies the unit on every strip; the panel's open request goes
    // through the lock check in SLOT_Show_NewDelayDlg.
    connect(speakerPositionPanel, &DelayDlg::updateUint, this, &Korrin::Slot_Update_RouteDelayUint);
    connect(speakerPositionPanel, &DelayDlg::openDelayDlg, this, &Korrin::SLOT_Show_NewDelayDlg);

    configureGraph();
    // The graph's signal goes to the two-argument overload, so it can ask for a column refresh
    // instead of a curve refresh.
    connect(ui->QOutputEQ_Map, &CDovStatic::eqChanged, this,
            QOverload<int, bool>::of(&Korrin::SLOT_UpdateEQData));

    for (int i = 0; i < outputChannelCount; ++i) {
        CH_OutRoute *strip = new CH_OutRoute(this);
        strip->setChannel(i);
        // Fractional spacing, truncated: strip 0 at x 7, strip 1 at int(86.3) = 86, strip 2 at
        // int(165.6) = 165.
        strip->setGeometry(int(i * 79.3 + 7), 505, 78, 220);
        strip->show();
        connect(strip, &CH_OutRoute::update_LinkCHGain, this, &Korrin::SLOT_UpdateLink_CHGain);
        connect(strip, &CH_OutRoute::update_linkPhase, this, &Korrin::SLOT_UpdateLink_Phase);
        strips[i] = strip;
    }
    // Built only after the loop, so every strip gets the full row of all its siblings.
    const QVector<CH_OutRoute *> stripRow(std::begin(strips), std::end(strips));
    for (CH_OutRoute *strip : strips)
        strip->setStripRow(stripRow);

    setupTopBarFaces();

    for (int i = 0; i < outputBandCount; ++i) {
        OutEQControls *column = new OutEQControls(this);
        column->setBand(i);
        // Same truncation: column 0 at x 250, column 1 at int(282.79) = 282, column 2 at
        // int(315.58) = 315.
        column->setGeometry(int(i * 32.79 + 250), 305, 33, 186);
        column->show();
        connect(column, &OutEQControls::eqChanged, this,
                QOverload<int>::of(&Korrin::SLOT_UpdateEQData));
        bandColumns[i] = column;
    }

    crossoverPanel = new HLP_Dlg(this);
    crossoverPanel->setGeometry(8, 80, 201, 140);
    crossoverPanel->show();
    connect(crossoverPanel, &HLP_Dlg::hlpChanged, this,
            QOverload<int>::of(&Korrin::SLOT_Update_EQMap));

    curveSelector = new Channel_LineDlg(this);
    curveSelector->setGeometry(1193, 75, 90, 234);
    curveSelector->show();
    connect(curveSelector, &Channel_LineDlg::updateEQMap, this,
            QOverload<>::of(&Korrin::SLOT_Update_EQMap));

    // Spans the full window width and is raised but hidden; on_QBtn_Mixer_clicked shows and hides
    // it.
    mixerPanel = new MixInputDlg(this);
    mixerPanel->setGeometry(0, 62, width(), 438);
    mixerPanel->raise();
    mixerPanel->hide();

    // Raised after the mixer panel, so the lock cover lies above it when both are visible;
    // updateLockOverlay decides when it shows.
    lockOverlay = new QLabel(this);
    lockOverlay->setObjectName(QStringLiteral("LabelEncryDlg"));
    lockOverlay->setGeometry(0, 58, width(), 672);
    lockOverlay->setText(tr("数据已加密"));
    lockOverlay->setAlignment(Qt::AlignCenter);
    lockOverlay->raise();
    lockOverlay->hide();

    // Parentless, so the destructor deletes it; the connection only gets the pointer to drive it.
    loadingOverlay = new LoadDisplayDlg(nullptr);
    loadingOverlay->hide();
    connection->setLoadingOverlay(loadingOverlay);
}

// Where each panel stands in the full refresh, the language switch and the focus order.
void Korrin::buildPanelTable()
{
    using Row = PanelTable::Row;
    // Wraps a single panel so one-panel rows and grouped rows (strips, band columns) share the Row
    // shape.
    const auto one = [](EditorPanel *panel) { return QVector<EditorPanel *>{ panel }; };
    //           panels                                   refresh  strips  translate  focus
    panels.add(Row{ one(ui->QB_File_Menu),                      0, false,  1,         0 });
    panels.add(Row{ one(ui->QB_Option_Menu),                    0, false,  2,         0 });
    panels.add(Row{ PanelTable::group(strips),                  1, true,   3,         4 });
    panels.add(Row{ one(masterVolumePanel),                     2, true,   4,         1 });
    panels.add(Row{ one(inputSourcePanel),                      3, true,   8,         0 });
    panels.add(Row{ PanelTable::group(bandColumns),             4, false,  0,         3 });
    panels.add(Row{ one(crossoverPanel),                        5, false,  5,         2 });
    panels.add(Row{ one(mixerPanel),                            6, false,  10,        0 });
    panels.add(Row{ one(speakerPositionPanel),                  7, false,  9,         0 });
    panels.add(Row{ one(curveSelector),                         0, false,  6,         0 });
    panels.add(Row{ one(devicePresetPanel),                     0, false,  7,         0 });
}

void Korrin::setupTopBarFaces()
{
    // All four top-bar buttons share one background set and have no selected-hover image.
    const QString normal = themeButtonPath + QLatin1String("BtnBK_Normal");
    const QString hover = themeButtonPath + QLatin1String("BtnBK_Focus");
    const QString selected = themeButtonPath + QLatin1String("BtnBK_Sel");

    setWhiteTextFace(ui->QBtn_entry, normal, hover, selected, QString());
    ui->QBtn_entry->setButtonTexts(tr("加密"), tr("解密"));

    setWhiteTextFace(ui->QBtn_Mixer, normal, hover, selected, QString());
    ui->QBtn_Mixer->setButtonTexts(tr("混音"), tr("EQ"));
    ui->QBtn_Mixer->setTextTopOffset(-1);

    setWhiteTextFace(ui->QB_Reset_map, normal, hover, selected, QString());
    ui->QB_Reset_map->setButtonTexts(tr("重置"), QString());
    ui->QB_Reset_map->setTextTopOffset(-1);

    setWhiteTextFace(ui->QBtn_DelayDlg, normal, hover, selected, QString());
    ui->QBtn_DelayDlg->setButtonTexts(tr("延时"), QString());
    ui->QBtn_DelayDlg->setTextTopOffset(-1);
}

void Korrin::loadButtonPixmaps()
{
    // Language 2 adds the "CH/" subfolder. Setup and every language switch call this, so the
    // images follow the language.
    const QString folder = themeRootPath + QLatin1String("ByPass/")
                           + (language == 2 ? QLatin1String("CH/") : QLatin1String(""));
    ui->QBtn_EQ_Bypass->setStatePixmaps(folder + QLatin1String("No_EQ_ALLBY_Normal"),
                                        folder + QLatin1String("No_EQ_ALLBY_Focus"),
                                        folder + QLatin1String("Sel_AllBY_Normal"),
                                        folder + QLatin1String("Sel_EQ_ALLBY_Focus"),
                                        QString(), QString());
    ui->QBtn_PEQ_GEQ->setStatePixmaps(folder + QLatin1String("PEQ_Normal"),
                                      folder + QLatin1String("PEQ_Focus"),
                                      folder + QLatin1String("GEQ_Normal"),
                                      folder + QLatin1String("GEQ_Focus"), QString(), QString());
    // The focus image serves both as hover and as selected face.
    ui->QBtn_EQ_Reset->setStatePixmaps(folder + QLatin1String("ReSet_Normal"),
                                       folder + QLatin1String("ReSet_Focus"),
                                       folder + QLatin1String("ReSet_Focus"), QString(), QString(),
                                       QString());
}

void Korrin::buildFocusLists()
{
    // Rebuilt whenever geqMode changes, since each panel's focus fields depend on the mode.
    focusList = panels.focusFields(geqMode);
    // The band block follows the master-volume field and the crossover's two frequencies.
    bandBlockStart = int(masterVolumePanel->focusFields(geqMode).size()
                         + crossoverPanel->focusFields(geqMode).size());
    bandBlockEnd = bandBlockStart + 93;
    firstQField = bandBlockStart + 1;
    firstGainField = bandBlockStart + 2;
    lastFreqField = bandBlockStart + 90;
    lastQField = bandBlockStart + 91;
}

void Korrin::configureGraph()
{
    // Uses the graph widget's own current edges and currentOutputChannel. It is called again after
    // scaling and on every channel change so both stay current.
    const QRect g = ui->QOutputEQ_Map->geometry();
    ui->QOutputEQ_Map->configureGraph(g.left(), g.top(), g.right(), g.bottom(), 4,
                                      currentOutputChannel);
}

void Korrin::scaleAndCentre()
{
    scaleWindowGeometry(this, uiScaleFactor);
    configureGraph();

    // Only the size of the available area counts, not where it starts.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Only the area's size is used. For an area of 1920×1040 and a window of 1280×730 this gives
    // move(320, 155).
    move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
}

// The model is read in one locked block, and the widgets are updated after the lock is released.
// keepStrips true stops after the panel and bypass refresh, skipping the curve, the delay dialog
// and the loaded-value question.
void Korrin::refreshFromModel(bool keepStrips)
{
    bool channelInGeq;
    {
        QMutexLocker locker(&commLock);
        channelInGeq = workingImage.outputs[currentOutputChannel].geqMode != 0;
        // Copies exactly sizeof lockPassword bytes, always from output 0, whatever channel is
        // current.
        std::memcpy(lockPassword, workingImage.outputs[0].password, sizeof lockPassword);
        dataLocked = anyLockMarker() ? 1 : 0;
    }
    // The focus lists are rebuilt only when the stored mode differs from the shown one.
    const bool modeChanged = channelInGeq != geqMode;
    geqMode = channelInGeq;
    // Passes false, where the PEQ/GEQ button passes true.
    ui->QOutputEQ_Map->setGeqMode(geqMode, false);
    ui->QBtn_PEQ_GEQ->setSelectState(geqMode, true);
    if (modeChanged)
        buildFocusLists();

    // Runs before the panels refresh, so the cover and the released focus are in place first.
    updateLockOverlay();
    panels.refreshFromModel(keepStrips);
    SLOT_CheckEQByPass();
    if (keepStrips)
        return;
    ui->QOutputEQ_Map->refreshCurve(-1);
    // An open delay dialog follows the model too. While the data are locked it keeps its view:
    // it refuses every edit then and closes.
    if (delayDialog && !dataLocked)
        delayDialog->refreshRows();
    askAboutLoadedValues();
}

// A load asks once about its values out of range, also when none of them is one this window
// shows (a delay, another channel's EQ, an advanced setting). Locked data are not shown, so they
// wait for the refresh that unlocks them.
void Korrin::askAboutLoadedValues()
{
    if (dataLocked || !NumSpin::loadAwaitsReport())
        return;
    const ValueOutOfRange found = firstValueOutOfRange();
    // A negative kind means no value was out of range, so nothing is reported.
    if (found.kind >= 0)
        NumSpin::reportLoadedValue(found.kind, found.value);
}

void Korrin::updateLockOverlay()
{
    // Below the top bar nothing takes the mouse while the data are locked; the bar stays usable.
    lockOverlay->setVisible(dataLocked != 0);
    // Runs after every visibility change, so a focused field that the cover now hides gives up the
    // keyboard.
    keys->releaseCoveredFocus();
    ui->QBtn_entry->setSelectState(dataLocked != 0, true);
    // A read-out may lock or unlock the data under an open password dialog.
    if (passwordDialog)
        passwordDialog->followLockState();
}

void Korrin::retranslateMainWindow()
{
    retranslateChannelTypeNames();
    ui->QBtn_LinkUSB->setButtonTexts(tr("未连接"), tr("已连接"));
    ui->QB_Reset_map->setButtonTexts(tr("重置"), QString());
    ui->QBtn_DelayDlg->setButtonTexts(tr("延时"), QString());
    ui->QBtn_Mixer->setButtonTexts(tr("混音"), tr("EQ"));
    ui->QBtn_entry->setButtonTexts(tr("加密"), tr("解密"));
    lockOverlay->setText(tr("数据已加密"));
    // The two menus first, then the strips and the other panels, in the table's order.
    panels.retranslate();
    ui->retranslateUi(this);
    // The scene name line is rewritten only while a device is connected; otherwise it stays as
    // sessionEnded cleared it.
    if (deviceConnected)
        SLOT_Show_CurEffName();
    loadButtonPixmaps();
    // The group is highlighted again after the panels retranslate.
    highlightLinkGroup(currentOutputChannel);
    update();
}

void Korrin::highlightLinkGroup(int channel)
{
    for (int partner : LinkPartners(channel))
        strips[partner]->setSelected(true);
}

void Korrin::unhighlightLinkGroup(int channel)
{
    for (int partner : LinkPartners(channel))
        strips[partner]->setSelected(false);
}

// With no partners, the current strip is only repainted and keeps its selection; with partners it
// is selected. Every other strip ends up selected exactly when it is a partner.
void Korrin::highlightCurrentLinkGroup()
{
    const int current = currentOutputChannel;
    const LinkPartners partners(current);
    for (int i = 0; i < outputChannelCount; ++i) {
        if (i == current)
            partners.isEmpty() ? strips[i]->update() : strips[i]->setSelected(true);
        else
            strips[i]->setSelected(partners.contains(i));
    }
}

void Korrin::unlinkAll()
{
    // Unhighlighted while the groups still exist, so the strips named as partners are the ones
    // that get cleared.
    unhighlightLinkGroup(currentOutputChannel);
    clearLinkGroups();
    for (CH_OutRoute *strip : strips) {
        strip->setTypeLocked(false);
        strip->update();
        strip->repaintLinkButton();
    }
}

void Korrin::selectOutputChannel(int channel)
{
    // Out-of-range channels are ignored, with no change.
    if (channel < 0 || channel >= outputChannelCount)
        return;
    // The old strip and its group are cleared before currentOutputChannel changes, since both are
    // looked up by the current channel.
    strips[currentOutputChannel]->setSelected(false);
    unhighlightLinkGroup(currentOutputChannel);
    currentOutputChannel = channel;
    strips[channel]->setSelected(true);
    highlightLinkGroup(channel);
    // The band stays current, but no column is highlighted until the next band edit.
    if (currentEqBand >= 0 && currentEqBand < outputBandCount)
        bandColumns[currentEqBand]->setHighlighted(false);
    configureGraph();
    // keepStrips is true: the graph, panels and bypass state follow the new channel without the
    // full refresh.
    refreshFromModel(true);
}

void Korrin::refreshChannelStrip(int channel)
{
    if (channel >= 0 && channel < outputChannelCount)
        strips[channel]->refreshStrip();
}

void Korrin::startLocalChangeTimer()
{
    connection->startLocalChangeTimer();
}

void Korrin::refreshMasterVolume()
{
    masterVolumePanel->RefreshFromModel();
}

void Korrin::refreshMixerAvailability()
{
    mixerPanel->RefreshAvailability();
}

void Korrin::on_QBtn_entry_clicked()
{
    // Kept in the member while exec runs, so a lock change from a read-out can reach the open
    // dialog through updateLockOverlay.
    passwordDialog = new EncryPwd_Dlg(nullptr);
    if (passwordDialog->exec() == QDialog::Accepted) {
        refreshFromModel(false);
        // Clearing the data makes the scene "Custom".
        if (deviceConnected)
            SLOT_Show_CurEffName();
    }
    delete passwordDialog;
    passwordDialog = nullptr;
}

void Korrin::openAdvancedDialog()
{
    advancedDialog = new AdvDlg(nullptr);
    advancedDialog->exec();
    // Deleted later rather than now, but the pointer is nulled at once, so the router stops
    // routing keys to it.
    advancedDialog->deleteLater();
    advancedDialog = nullptr;
}

void Korrin::SLOT_Show_CurEffName()
{
    QString name;
    {
        QMutexLocker locker(&commLock);
        // The fixed-size name is copied under the lock; an empty name or the custom preset name is
        // shown as the translated custom label.
        name = stringFromFixedBytes(workingImage.name, sceneNameSize);
    }
    if (name.isEmpty() || name == QLatin1String(customPresetName))
        name = tr("自定义");
    ui->QLabel_CurEffName->setText(tr("当前音效：") + name);
}

void Korrin::on_btnMenu_Min_clicked()
{
    showMinimized();
}

void Korrin::on_btnMenu_Close_clicked()
{
    startFadeOut();
}

void Korrin::startFadeOut()
{
    // A second close request during the fade is ignored, so only one animation and one exit occur.
    if (fadeOut)
        return;
    // Without a compositor the fade is invisible, but its end still ends the program.
    fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
    fadeOut->setDuration(fadeOutMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, &Korrin::SLOT_CloseWindows);
    fadeOut->start();
}

void Korrin::SLOT_CloseWindows()
{
    shutDownSession();
    QCoreApplication::exit(0);
}

// Ends the connection before the event loop ends, so that no worker thread outlives the window
// and races the static destructors, and no stored path keeps the device locked.
void Korrin::shutDownSession()
{
    // The flag makes connection->shutDown run once, whether the close fade, the session end or
    // aboutToQuit arrives first.
    if (sessionShutDown)
        return;
    sessionShutDown = true;
    connection->shutDown();
}

void Korrin::SLOT_UpdateLink_CHGain(int mRouteID)
{
    strips[mRouteID]->refreshStrip();
}

void Korrin::SLOT_UpdateLink_Phase(int mRouteID)
{
    strips[mRouteID]->refreshStrip();
}

// Both checks run for the current channel in one locked block.
void Korrin::SLOT_CheckEQByPass()
{
    bool hasGain;
    bool savedGain;
    {
        QMutexLocker locker(&commLock);
        hasGain = channelHasEqGain(currentOutputChannel, 4);
        savedGain = bypassHasEqGain(currentOutputChannel, 4);
    }
    ui->QOutputEQ_Map->setBypassDisplay(!hasGain);
    ui->QBtn_EQ_Bypass->setSelectState(hasGain, true);
    // Allowed while either current or saved gains exist, so the button can both bypass and
    // restore.
    bypassAllowed = hasGain || savedGain;
}

void Korrin::refreshBandColumns()
{
    for (OutEQControls *column : bandColumns)
        column->refreshBand();
}

void Korrin::refreshPhaseFields()
{
    for (CH_OutRoute *strip : strips)
        strip->refreshPhaseSpin();
}

void Korrin::on_QBtn_EQ_Reset_clicked()
{
    if (refuseWhileLocked())
        return;
    // A cancelled confirmation leaves the EQ unchanged.
    if (!showMsgBox(tr("确认重置所有均衡？"), MsgBoxKind::Warning, MsgBoxButtons::OkCancel, 0))
        return;
    ui->QOutputEQ_Map->resetEq();
    SLOT_CheckEQByPass();
    ui->QOutputEQ_Map->refreshCurve(-1);
    refreshBandColumns();
    refreshPhaseFields();
}

void Korrin::on_QBtn_EQ_Bypass_clicked()
{
    if (refuseWhileLocked() || !bypassAllowed)
        return;
    const bool wasSelected = ui->QBtn_EQ_Bypass->selectState();
    const QString question = wasSelected ? tr("是否直通所有均衡?") : tr("是否恢复所有均衡?");
    if (!showMsgBox(question, MsgBoxKind::Warning, MsgBoxButtons::YesNo, 0))
        return;
    // Selected: some band is away from 0 dB, so the press bypasses; otherwise it restores.
    ui->QOutputEQ_Map->setEqBypass(!wasSelected);
    refreshBandColumns();
    {
        QMutexLocker locker(&commLock);
        // Link partners take the same band gains under the lock, before the curve is redrawn.
        copyBandGainsToLinkPartners(currentOutputChannel);
    }
    ui->QOutputEQ_Map->refreshCurve(-1);
    ui->QBtn_EQ_Bypass->setSelectState(!wasSelected, true);
}

void Korrin::on_QBtn_PEQ_GEQ_clicked()
{
    if (refuseWhileLocked())
        return;
    // geqMode changes before the question and is put back on cancel, so a refused switch leaves
    // the old mode in place.
    const bool oldMode = geqMode;
    const bool graphic = !ui->QBtn_PEQ_GEQ->selectState();
    geqMode = graphic;
    const QString question = graphic ? tr("确认PEQ转GEQ模式？") : tr("确认GEQ转PEQ模式？");
    if (!showMsgBox(question, MsgBoxKind::Warning, MsgBoxButtons::OkCancel, 0)) {
        geqMode = oldMode;
        return;
    }
    {
        // Only the current channel's stored mode is written here; the link group follows after
        // setGeqMode.
        QMutexLocker locker(&commLock);
        workingImage.outputs[currentOutputChannel].geqMode = graphic ? 1 : 0;
    }
    // Locks or frees the band frequencies and resets the bands of the channel and its group.
    ui->QOutputEQ_Map->setGeqMode(graphic, true);
    {
        QMutexLocker locker(&commLock);
        setEqModeOfLinkGroup(currentOutputChannel, graphic);
    }
    for (OutEQControls *column : bandColumns) {
        column->refreshBand();
        // Frequency and Q stay editable only in parametric mode.
        column->setFreqQEditable(!graphic);
    }
    SLOT_CheckEQByPass();
    refreshPhaseFields();
    ui->QOutputEQ_Map->refreshCurve(-1);
    ui->QBtn_PEQ_GEQ->setSelectState(graphic, true);
    // Runs last, because the new mode changes which fields each panel offers to the focus walk.
    buildFocusLists();
}

void Korrin::on_QBtn_Mixer_clicked()
{
    if (refuseWhileLocked())
        return;
    // The button's select state mirrors the panel's visibility, so each press flips both.
    const bool show = !ui->QBtn_Mixer->selectState();
    mixerPanel->setVisible(show);
    keys->releaseCoveredFocus();
    ui->QBtn_Mixer->setSelectState(show, true);
}

// The buttons under the cover take no mouse while the data are locked, but a key or the program
// may still press them; none of them may touch the locked tuning.
bool Korrin::refuseWhileLocked()
{
    if (!dataLocked)
        return false;
    showMsgBox(tr("数据已加密"), MsgBoxKind::Information, MsgBoxButtons::OkOnly, lockedAnswerMs);
    return true;
}

void Korrin::on_QB_Reset_map_clicked()
{
    if (refuseWhileLocked())
        return;
    const int choice = showMsgBox(tr("输出配置清空或恢复默认"), MsgBoxKind::Information,
                                  MsgBoxButtons::ClearDefaultCancel, 0);
    // Any answer other than 1 or 2 leaves everything unchanged. 1 zeroes every channel type, and 2
    // restores the default types.
    if (choice != 1 && choice != 2)
        return;
    {
        QMutexLocker locker(&commLock);
        if (choice == 1)
            std::fill(std::begin(workingSystem.channelTypes), std::end(workingSystem.channelTypes), 0);
        else
            setDefaultChannelTypes();
    }
    for (int i = 0; i < outputChannelCount; ++i) {
        // Each strip reads its new type outside the lock; the lock is then taken per channel for
        // the mix and crossover defaults.
        strips[i]->refreshChannelType();
        QMutexLocker locker(&commLock);
        setDefaultMix(i);
        setDefaultCrossover(i);
    }
    // After the model is reset, every strip's type lock is cleared and every link group is
    // dropped.
    refreshFromModel(false);
    for (CH_OutRoute *strip : strips)
        strip->setTypeLocked(false);
    unlinkAll();
}

void Korrin::SLOT_UpdateEQData(int mEQ_Num, bool updateEQMap)
{
    // Numbers above 30 are handed to the crossover panel's handle display; negatives are ignored;
    // the rest index bandColumns.
    if (mEQ_Num > 30) {
        crossoverPanel->showFilterHandleValue(mEQ_Num);
        return;
    }
    if (mEQ_Num < 0)
        return;
    SLOT_CheckEQByPass();
    strips[currentOutputChannel]->refreshPhaseSpin();
    for (int partner : LinkPartners(currentOutputChannel))
        strips[partner]->refreshPhaseSpin();
    // false comes from the graph: the column re-reads its band and takes the keyboard on its gain
    // field instead of redrawing the curve.
    if (updateEQMap) {
        ui->QOutputEQ_Map->refreshCurve(mEQ_Num);
    } else {
        bandColumns[mEQ_Num]->refreshBand();
        bandColumns[mEQ_Num]->focusGainSpin();
    }
    // A step keeps its band: its label is not styled twice over.
    if (currentEqBand != mEQ_Num && currentEqBand >= 0 && currentEqBand < outputBandCount)
        bandColumns[currentEqBand]->setHighlighted(false);
    bandColumns[mEQ_Num]->setHighlighted(true);
    currentEqBand = mEQ_Num;
}

void Korrin::SLOT_UpdateEQData(int mEQ_Num)
{
    SLOT_UpdateEQData(mEQ_Num, true);
}

void Korrin::SLOT_Update_EQMap(int mEQ_Num)
{
    ui->QOutputEQ_Map->refreshCurve(mEQ_Num);
}

void Korrin::SLOT_Update_EQMap()
{
    SLOT_Update_EQMap(-1);
}

void Korrin::SLOT_Show_NewDelayDlg()
{
    // Every way of opening the dialog passes here, so the lock is kept here, not at one button.
    if (dataLocked) {
        showMsgBox(tr("数据已加密"), MsgBoxKind::Information, MsgBoxButtons::OkOnly, 2200);
        return;
    }
    // The pointer is set for the whole modal exec, so the router and refreshFromModel can reach
    // the open dialog, and it is nulled after deletion.
    delayDialog = new NewDelayDlg(nullptr);
    delayDialog->exec();
    delete delayDialog;
    delayDialog = nullptr;
}

// The lock's answer is given where every way of opening the dialog passes.
void Korrin::on_QBtn_DelayDlg_clicked()
{
    SLOT_Show_NewDelayDlg();
}

void Korrin::Slot_Update_RouteDelayUint()
{
    for (CH_OutRoute *strip : strips)
        strip->applyDelayUnit();
}

void Korrin::mousePressEvent(QMouseEvent *event)
{
    // The y value is rounded first: 29.4 gives 29 and starts a move, while 29.5 gives 30 and does
    // not.
    if (event->button() == Qt::LeftButton && qRound(event->localPos().y()) <= topBandHeight) {
        if (onlyCompositorMovesWindows() && windowHandle()) {
            windowHandle()->startSystemMove();
        } else {
            pressWindowPos = pos();
            pressGlobalPos = event->screenPos().toPoint();
            dragging = true;
        }
    }
    QDialog::mousePressEvent(event);
}

void Korrin::mouseMoveEvent(QMouseEvent *event)
{
    // The window follows the mouse's shift since the press. A window at (100,50) pressed at
    // (300,60), with the mouse now at (340,80), moves to (140,70).
    if (dragging)
        move(pressWindowPos + (event->screenPos().toPoint() - pressGlobalPos));
    QDialog::mouseMoveEvent(event);
}

// Any button's release ends the drag.
void Korrin::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
    releaseMouse();
}

bool Korrin::eventFilter(QObject *watched, QEvent *event)
{
    // Until the router is there the window is still being built and takes no keys.
    if (keys && keys->route(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void Korrin::keyPressEvent(QKeyEvent *event)
{
    if (!keys || !keys->mainWindowKey(event))
        QDialog::keyPressEvent(event);
}

void Korrin::paintEvent(QPaintEvent *)
{
    // backgroundLanguage starts at -1, so the first paint loads the image; after that it reloads
    // only when the language has changed.
    if (backgroundLanguage != language) {
        background = scaledPixmap(themeRootPath
                                  + (language == 2 ? QLatin1String("Face/CH_Main")
                                                   : QLatin1String("Face/EN_Main")));
        backgroundLanguage = language;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), background);
}

void Korrin::showEvent(QShowEvent *event)
{
    // A frameless window restored from the task bar repaints only when marked mapped.
    setAttribute(Qt::WA_Mapped);
    QDialog::showEvent(event);
}

void Korrin::closeEvent(QCloseEvent *event)
{
    // The session manager closes every window before the session ends and cancels the logout
    // when one refuses; there is no time for the fade then.
    if (qApp->isSavingSession()) {
        // A firmware transfer has refused this end of the session already, and goes on.
        if (connection->holdsSessionOpen()) {
            event->ignore();
            return;
        }
        shutDownSession();
        event->accept();
        QCoreApplication::exit(0);
        return;
    }
    // A normal close is turned into the fade; the fade's end then exits the program.
    event->ignore();
    startFadeOut();
}

DataCommunication *Korrin::currentWorker() const
{
    return connection->currentWorker();
}

// --- Connection: the rules live in DeviceConnection; these are the window's answers -----------

void Korrin::setupConnection()
{
    connect(connection, &DeviceConnection::sessionStarting, this, [this] {
        ui->QB_File_Menu->setDeviceActionsEnabled(true);
        ui->QBtn_LinkUSB->setSelectState(true, true);
    });
    connect(connection, &DeviceConnection::sessionEnding, this, [this] {
        ui->QBtn_LinkUSB->setSelectState(false, true);
        ui->QB_File_Menu->setDeviceActionsEnabled(false);
    });
    connect(connection, &DeviceConnection::sessionEnded, this, [this] {
        ui->QLabel_CurEffName->clear();
        update();
        ui->QB_File_Menu->connectionEnded();
    });
    // Goes to the no-argument overload, which drops signals from a stale worker.
    connect(connection, &DeviceConnection::workerClosed, this,
            QOverload<>::of(&Korrin::SLOT_USB_UnLink));
    connect(connection, &DeviceConnection::readOutFinished, this, &Korrin::SLOT_ReDataOver);
    // An undone read-out redraws the whole window from the restored model.
    connect(connection, &DeviceConnection::readOutUndone, this, [this] { refreshFromModel(false); });
    connect(connection, &DeviceConnection::statusAnswered, this, &Korrin::SLOT_ReLampDataOver);
    connect(connection, &DeviceConnection::wholeDeviceRead, ui->QB_File_Menu,
            &PresetFileBtn::SaveAllPresetFile);
    connect(connection, &DeviceConnection::sceneNameChanged, this, &Korrin::SLOT_Show_CurEffName);
    connect(ui->QB_File_Menu, &PresetFileBtn::sceneNamed, this, &Korrin::SLOT_Show_CurEffName);
    connect(connection, &DeviceConnection::presetFileSent, this, &Korrin::SLOT_PresetFile_Func);
}

void Korrin::on_QBtn_LinkUSB_clicked()
{
    // The button is selected exactly while a connection runs.
    SLOT_LinkUSB_Func(!ui->QBtn_LinkUSB->selectState());
}

void Korrin::SLOT_LinkUSB_Func(bool mFlag)
{
    if (mFlag)
        connection->connectToDevice(false);
    else
        SLOT_USB_UnLink(true);
}

void Korrin::SLOT_AutoConnectUSB()
{
    connection->connectToDevice(true);
}

void Korrin::SLOT_USB_UnLink()
{
    // Signals from a worker other than the connection's current one are dropped.
    if (connection->isStaleWorker(sender()))
        return;
    SLOT_USB_UnLink(true);
}

void Korrin::SLOT_USB_UnLink(bool mShowDlg)
{
    connection->disconnectDevice(mShowDlg);
}

void Korrin::SLOT_showProcessBar()
{
    if (connection->isStaleWorker(sender()))
        return;
    connection->runLoadingOverlay();
}

void Korrin::SLOT_PresetFile_Func(bool mFlag)
{
    // Drops stale senders. Shows the loading overlay, and when mFlag is set also redraws
    // everything from the model.
    if (connection->isStaleWorker(sender()))
        return;
    SLOT_showProcessBar();
    if (mFlag)
        refreshFromModel(false);
}

void Korrin::SLOT_ReDataOver()
{
    if (connection->isStaleWorker(sender()))
        return;
    // Called before the refresh, whose askAboutLoadedValues asks NumSpin::loadAwaitsReport whether
    // to report.
    NumSpin::beginModelLoad();
    // A fresh read-out starts without links and delay groups.
    unlinkAll();
    refreshFromModel(false);
    if (deviceConnected)
        SLOT_Show_CurEffName();
}

void Korrin::SLOT_ReLampDataOver()
{
    if (connection->isStaleWorker(sender()))
        return;
    // Only the parts the status marks as changed are redrawn; a changed input source also reloads
    // the mixer data.
    const DeviceConnection::StatusChanges changed = connection->adoptStatus();
    if (changed.inputSource) {
        masterVolumePanel->RefreshFromModel();
        inputSourcePanel->RefreshFromModel();
        mixerPanel->InitMixData();
    }
    if (changed.mixerSource)
        inputSourcePanel->RefreshFromModel();
    if (changed.masterVolume)
        masterVolumePanel->RefreshFromModel();
}

// The firmware slots from here on pass straight to the connection, which holds that state.
void Korrin::showUpgradeProgress()
{
    connection->showUpgradeProgress();
}

void Korrin::OpenUpdateHex_Usb_Connect()
{
    connection->openFirmwareConnection();
}

void Korrin::SLOT_UpData_ReOpenUSB()
{
    connection->reopenAfterLoaderRestart();
}

void Korrin::SLOT_Close_UpdateHex_Func()
{
    connection->finishFirmwareTransfer();
}

void Korrin::SLOT_SetHexPersent(int mPos)
{
    connection->showFirmwareProgress(mPos);
}

void Korrin::SLOT_SetHexProcess(QString str)
{
    connection->showFirmwareText(str);
}
