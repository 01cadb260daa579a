// The file menu in the main window, against the simulated processor in virtual link time: its
// entries and shortcuts, opening scene and whole-device files offline and online (what reaches the
// processor, and what must not), refused files, saving with the scene's new name, and the
// whole-device save that waits for the user presets, also when the connection ends first.

#include "dialogs/loaddisplaydlg.h"
#include "files/jsonpresetfile.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "widgets/theme.h"
#include "filedialoganswer.h"
#include "gatedlinkclock.h"
#include "linkidle.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// Path of the one simulated processor, used to start the session and to unplug and plug it again.
const QString processorPath = QStringLiteral("sim-1:1.0");

// Each value is also the action's index in the button's menu, which entry() and actions[] rely on.
enum Entry { OpenScene, SaveScene, OpenDevice, SaveDevice };

// Everything a file can change, taken under the lock.
struct ModelState {
    // Snapshot of the shared model, compared byte for byte before and after an action.
    PresetImage working;
    PresetImage presets[userPresetCount];
    SystemBlock system;
    // Same order as the request flags read in now(): preset, send scene, send whole device, read
    // user presets, send name.
    quint8 flags[5];

    // Copies everything under commLock so the link worker cannot change the model halfway through
    // the snapshot.
    static ModelState now()
    {
        QMutexLocker locker(&commLock);
        ModelState s;
        s.working = workingImage;
        std::copy(std::begin(userPresets), std::end(userPresets), std::begin(s.presets));
        s.system = workingSystem;
        const quint8 f[5] = { presetRequest, sendSceneRequest, sendWholeDeviceRequest,
                              readUserPresetsRequest, sendNameRequest };
        std::copy(std::begin(f), std::end(f), std::begin(s.flags));
        return s;
    }

    // memcmp compares every byte of each block, so any changed field makes two snapshots unequal.
    bool operator==(const ModelState &o) const
    {
        return std::memcmp(&working, &o.working, sizeof working) == 0
               && std::memcmp(presets, o.presets, sizeof presets) == 0
               && std::memcmp(&system, &o.system, sizeof system) == 0
               && std::memcmp(flags, o.flags, sizeof flags) == 0;
    }
};

// True only when all five request flags read under the lock are zero.
bool noRequestRaised()
{
    QMutexLocker locker(&commLock);
    return !presetRequest && !sendSceneRequest && !sendWholeDeviceRequest && !readUserPresetsRequest
           && !sendNameRequest;
}

QString sceneName(const PresetImage &image)
{
    // Reads the name from the fixed byte field of sceneNameSize bytes.
    return stringFromFixedBytes(image.name, sceneNameSize);
}

// This is the store init clears and the tests read settingsKeyPresetPath from.
QSettings fileSettings()
{
    return QSettings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppPcFile));
}

QString storedPresetPath()
{
    // Empty when no folder has been stored yet.
    return fileSettings().value(QString::fromLatin1(settingsKeyPresetPath)).toString();
}

QString outputPath(const QString &name)
{
    // Screenshots go to TARSEL_TEST_OUTPUT when it is set, otherwise to the temporary folder,
    // which is created if missing.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

LoadDisplayDlg *overlay()
{
    // Gives back the first top-level loading overlay, or null when none exists; the fade timer
    // checks for null before using it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

// A scene the processor does not hold: a gain, a band and a name of its own in every image.
void markModel(const QString &name, int seed)
{
    // The seed offsets every mark so its origin is plain: with seed 7, output 3's gain is 107,
    // preset index 2's output 2 gain is 200 + 10·2 + 7 = 227, and the noise gate is 27.
    QMutexLocker locker(&commLock);
    writeFixedName(workingImage.name, 14, name);
    workingImage.outputs[0].bands[5].gain = quint16(700 + seed);
    workingImage.outputs[3].gain = quint16(100 + seed);
    for (int g = 0; g < userPresetCount; ++g) {
        writeFixedName(userPresets[g].name, 14, QStringLiteral("P%1-%2").arg(g + 1).arg(seed));
        userPresets[g].outputs[2].gain = quint16(200 + 10 * g + seed);
    }
    workingSystem.noiseGate = quint8(20 + seed);
}

// Writes the model marked with `seed` into a file, then puts the defaults back.
QString writeFile(const QString &path, bool single, const QString &name, int seed)
{
    // Resetting first means the file holds only the defaults plus the marks; resetting again
    // afterwards leaves the test starting from the defaults.
    resetDeviceModel();
    markModel(name, seed);
    JsonPresetFile writer;
    // single picks a scene file over a whole-device file; a failed write gives an empty string,
    // which callers check.
    const bool written = writer.SaveFile(path, single);
    resetDeviceModel();
    return written ? path : QString();
}

int writesSince(const SimulatedProcessor &processor, int from)
{
    // Counts only write requests from index from on; callers take the log size before acting and
    // pass it in.
    const auto log = processor.requestLog();
    int writes = 0;
    for (int i = from; i < log.size(); ++i)
        writes += log[i].direction == DirectionWrite ? 1 : 0;
    return writes;
}

} // namespace

// Needed so Entry can serve as a QTest data column.
Q_DECLARE_METATYPE(Entry)

class TestPresetFileBtn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void entriesShortcutsAndPopup();

    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void startFolder();

    void openOffline_data();
    void openOffline();
    void openOnline_data();
    void openOnline();
    void refusedFileChangesNeitherModelNorScreen_data();
    void refusedFileChangesNeitherModelNorScreen();

    void saveSceneAndItsName_data();
    void saveSceneAndItsName();
    void unwritableSceneFile();
    void replacingAFileAsks_data();
    void replacingAFileAsks();

    void wholeDeviceSaveAfterReadOut();
    void wholeDeviceSaveLostWithTheConnection();
    void wholeDeviceSaveAfterTheConnectionEndedInTheDialog();

private:
    PresetFileBtn *fileMenu() const;
    QString sceneLabel() const;
    QAction *entry(Entry which) const;
    void run(Entry which);
    void connectAndReadOut();
    // Runs the link until the worker has found nothing more to send.
    bool letWorkerIdle();
    void shutDown();

    // Filled in by startSimulatedSession in init and deleted in cleanup.
    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    std::unique_ptr<QTemporaryDir> dir;
    // Timer that drives the overlay's fades to their end; see init.
    std::unique_ptr<QTimer> fadeFinisher;
};

void TestPresetFileBtn::initTestCase()
{
    applyTheme(currentThemeId);
    // The screen is compared before and after: no blinking text cursor may tell them apart.
    QApplication::setCursorFlashTime(0);
}

void TestPresetFileBtn::init()
{
    // Sets clock and backend as well as handing back the processor; cleanup deletes those two.
    processor = &startSimulatedSession(clock, backend, processorPath);
    // 2 selects the Chinese texts that the tests compare against; the entries test shows 1 giving
    // English.
    language = 2;
    {
        QMutexLocker locker(&commLock);
        // Clears the queues and request flags under the lock, so nothing left by an earlier test
        // reaches the worker.
        clearFrameQueues();
        presetRequest = sendSceneRequest = sendWholeDeviceRequest = 0;
        readUserPresetsRequest = sendNameRequest = 0;
    }
    QSettings settings = fileSettings();
    // Without a stored folder the dialogs start in the home folder, which cancelChangesNothing
    // expects.
    settings.clear();
    settings.sync();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());

    // The loading overlay's fades run to their end at once, from inside its modal loop.
    fadeFinisher = std::make_unique<QTimer>();
    // A 1 ms timer still fires inside the overlay's modal loop, so each fade reaches its end
    // without the test waiting for it.
    fadeFinisher->setInterval(1);
    connect(fadeFinisher.get(), &QTimer::timeout, [] {
        if (!overlay())
            return;
        const auto fades = overlay()->findChildren<QPropertyAnimation *>();
        for (QPropertyAnimation *fade : fades)
            fade->setCurrentTime(fade->duration());
    });
    fadeFinisher->start();

    // The window is created after the session and settings are reset, so it starts from that
    // cleared state.
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
}

void TestPresetFileBtn::shutDown()
{
    runExitPath();
}

void TestPresetFileBtn::cleanup()
{
    // A clock still held by a test would stall the exit path, so it is released first.
    clock->release();
    shutDown();
    mainWindow.reset();
    fadeFinisher.reset();
    // Objects scheduled with deleteLater are destroyed here, before the backend and clock are
    // unset and deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
    backend = nullptr;
    processor = nullptr;
    clock = nullptr;
    dir.reset();
}

QString TestPresetFileBtn::sceneLabel() const
{
    // Found by object name; it holds the scene prefix plus the name, and is empty while no scene
    // is shown.
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"))->text();
}

PresetFileBtn *TestPresetFileBtn::fileMenu() const
{
    return mainWindow->findChild<PresetFileBtn *>(QStringLiteral("QB_File_Menu"));
}

QAction *TestPresetFileBtn::entry(Entry which) const
{
    // The index is the action's position in the button's own menu, as fixed by Entry.
    return fileMenu()->findChild<QMenu *>()->actions().at(which);
}

void TestPresetFileBtn::run(Entry which)
{
    entry(which)->trigger();
}

void TestPresetFileBtn::connectAndReadOut()
{
    // Called by slot name on the window; the connection is checked right away, and the read-out
    // counts as finished once the scene label is filled and the overlay is hidden.
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"))->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

bool TestPresetFileBtn::letWorkerIdle()
{
    return runLinkUntilIdle(*clock, *processor);
}

void TestPresetFileBtn::entriesShortcutsAndPopup()
{
    const QList<QAction *> actions = fileMenu()->findChild<QMenu *>()->actions();
    QCOMPARE(actions.size(), 4);
    const QStringList chinese = { QStringLiteral("加载 电脑上场景文件"), QStringLiteral("另存为 电脑上场景文件"),
                                  QStringLiteral("加载 整机场景"), QStringLiteral("保存 整机场景") };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(actions[i]->text(), chinese[i]);
    // Open uses the platform's standard key, which is Ctrl+O as the key-driven rows of
    // cancelChangesNothing show; Save is set as literal text.
    QCOMPARE(actions[OpenScene]->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(actions[SaveScene]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QVERIFY(actions[OpenDevice]->shortcut().isEmpty());
    QVERIFY(actions[SaveDevice]->shortcut().isEmpty());

    // The whole-device entries follow the connection; the scene entries work at any time.
    const auto enabled = [&actions] {
        QVector<bool> all;
        for (const QAction *action : actions)
            all << action->isEnabled();
        return all;
    };
    // Offline only the scene entries are enabled.
    const QVector<bool> offline = { true, true, false, false };
    const QVector<bool> online = { true, true, true, true };
    QCOMPARE(enabled(), offline);
    connectAndReadOut();
    QCOMPARE(enabled(), online);

    // The menu drops down under the button's bottom-left corner (with the window where the
    // small offscreen screen leaves room for it).
    mainWindow->move(0, 0);
    QMenu *menu = fileMenu()->findChild<QMenu *>();
    QPoint shownAt;
    // The click opens the menu in its own loop; this timer fires inside that loop, records where
    // the menu appeared, saves a screenshot and closes the menu so the click returns.
    QTimer::singleShot(50, [&] {
        shownAt = menu->pos();
        menu->grab().save(outputPath(QStringLiteral("filemenu-chinese.png")));
        menu->close();
    });
    QTest::mouseClick(fileMenu(), Qt::LeftButton);
    // The expected spot is the button's bottom-left corner in screen coordinates.
    QCOMPARE(shownAt, fileMenu()->mapToGlobal(QPoint(0, fileMenu()->height())));

    {
        // The recorder is scoped so that it catches only the one box this disconnect shows.
        BoxRecorder recorder;
        QMetaObject::invokeMethod(mainWindow.get(), "SLOT_USB_UnLink", Q_ARG(bool, true));
        QTRY_COMPARE(recorder.boxes.size(), 1);
    }
    QCOMPARE(enabled(), offline);

    // Both the global value and the language instance change before the texts follow; both are set
    // back to 2 at the end.
    language = 1;
    languageInstance()->setLanguage(1);
    const QStringList english = { QStringLiteral("Load PC Preset"), QStringLiteral("Save As PC Preset"),
                                  QStringLiteral("Load All Presets"), QStringLiteral("Save All Presets") };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(actions[i]->text(), english[i]);
    QTimer::singleShot(50, [&] {
        menu->grab().save(outputPath(QStringLiteral("filemenu-english.png")));
        menu->close();
    });
    QTest::mouseClick(fileMenu(), Qt::LeftButton);
    language = 2;
    languageInstance()->setLanguage(2);
    QCOMPARE(actions[OpenScene]->text(), chinese[0]);
}

void TestPresetFileBtn::cancelChangesNothing_data()
{
    QTest::addColumn<Entry>("which");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("save");
    const QString scenes = QStringLiteral("Config Files (*.jssh)");
    const QString devices = QStringLiteral("Config Files (*.jsah)");
    // Only the scene entries have shortcuts, so only those rows are run by key.
    QTest::newRow("open scene, Ctrl+O offline") << OpenScene << true << false
                                                << QStringLiteral("打开电脑上的场景文件") << scenes << false;
    QTest::newRow("open scene, menu online") << OpenScene << false << true
                                             << QStringLiteral("打开电脑上的场景文件") << scenes << false;
    QTest::newRow("save scene, Ctrl+S offline") << SaveScene << true << false
                                                << QStringLiteral("另存为电脑上的场景文件") << scenes << true;
    QTest::newRow("save scene, menu online") << SaveScene << false << true
                                             << QStringLiteral("另存为电脑上的场景文件") << scenes << true;
    // The whole-device rows run online only, because those entries are disabled offline.
    QTest::newRow("open whole device") << OpenDevice << false << true
                                       << QStringLiteral("打开电脑上整机场景") << devices << false;
    QTest::newRow("save whole device") << SaveDevice << false << true
                                       << QStringLiteral("保存整机场景") << devices << true;
}

void TestPresetFileBtn::cancelChangesNothing()
{
    QFETCH(Entry, which);
    QFETCH(bool, byKey);
    QFETCH(bool, connected);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    QFETCH(bool, save);
    if (connected)
        connectAndReadOut();
    // Model, screen and log size are all captured before acting, so that anything the action
    // changes shows up.
    const ModelState before = ModelState::now();
    const QImage screen = mainWindow->grab().toImage();
    const int logBefore = int(processor->requestLog().size());

    BoxRecorder recorder;
    // Gives the one dialog no file, which cancels it.
    FileDialogAnswerer answerer({ QString() });
    if (byKey) {
        // A shortcut only reaches the window while it is active.
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
        QTest::keyClick(mainWindow.get(), which == OpenScene ? Qt::Key_O : Qt::Key_S,
                        Qt::ControlModifier);
    } else {
        run(which);
    }
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].caption, caption);
    QCOMPARE(answerer.seen[0].nameFilters, QStringList{ filter });
    QCOMPARE(answerer.seen[0].save, save);
    // Nothing remembered: the user's home folder.
    QCOMPARE(answerer.seen[0].directory, QDir::homePath());

    // After the cancel, no model state, request flag, stored folder or pixel may have changed.
    QVERIFY(ModelState::now() == before);
    QVERIFY(noRequestRaised());
    QVERIFY(!fileSettings().contains(QString::fromLatin1(settingsKeyPresetPath)));
    QCOMPARE(mainWindow->grab().toImage(), screen);
    if (connected) {
        // Online, the worker is also run until idle to prove it writes nothing to the processor.
        QVERIFY(letWorkerIdle());
        QCOMPARE(writesSince(*processor, logBefore), 0);
    }
    QVERIFY(recorder.boxes.isEmpty());
}

// The dialogs start in the folder of the last save, as long as it exists; the folder a run
// starts in comes from the settings.
void TestPresetFileBtn::startFolder()
{
    QDir(dir->path()).mkdir(QStringLiteral("a"));
    const QString a = dir->filePath(QStringLiteral("a"));
    BoxRecorder recorder;
    // The answers are used in order: one save into folder a, then three opens that are cancelled.
    FileDialogAnswerer answerer({ a + QStringLiteral("/Bass Test"), QString(), QString(), QString() });
    run(SaveScene);
    // The folder is stored, not the file path.
    QCOMPARE(storedPresetPath(), a);
    run(OpenScene);
    QCOMPARE(answerer.seen[1].directory, a);

    // A separate button reads the start folder from the settings, not from the main window's
    // button.
    PresetFileBtn another;
    another.findChild<QMenu *>()->actions().at(OpenScene)->trigger();
    QCOMPARE(answerer.seen[2].directory, a);

    QVERIFY(QDir(a).removeRecursively());
    // With folder a removed, the dialog falls back to the home folder.
    run(OpenScene);
    QCOMPARE(answerer.seen[3].directory, QDir::homePath());
    // Only the save's success box appears; the cancelled opens show nothing.
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("保存场景成功！") });
}

void TestPresetFileBtn::openOffline_data()
{
    QTest::addColumn<Entry>("which");
    QTest::newRow("scene") << OpenScene;
    QTest::newRow("whole device") << OpenDevice;
}

// Offline a file goes into the model and onto the screen, keeps the name it carries, and raises
// no request: the next processor connected keeps what it holds.
void TestPresetFileBtn::openOffline()
{
    QFETCH(Entry, which);
    const bool single = which == OpenScene;
    // Seed 7 is behind the values checked below: 107, 227 and 27.
    const QString path = writeFile(dir->filePath(single ? QStringLiteral("Rock.jssh")
                                                        : QStringLiteral("Car.jsah")),
                                   single, QStringLiteral("FromFile"), 7);
    QVERIFY(!path.isEmpty());
    const QImage screen = mainWindow->grab().toImage();
    // The processor's own state is captured so the test can show, after connecting, that nothing
    // from the file reached it.
    const PresetImage processorScene = processor->scene();
    const PresetImage processorPreset = processor->preset(3);
    const SystemBlock processorSystem = processor->system();

    const ModelState before = ModelState::now();
    BoxRecorder recorder;
    FileDialogAnswerer answerer({ path });
    if (single)
        run(which);
    else
        QMetaObject::invokeMethod(fileMenu(), "OnOpenAllPreset");  // the entry is greyed out offline
    QCOMPARE(answerer.seen.size(), 1);
    const ModelState after = ModelState::now();
    // 100 + 7.
    QCOMPARE(after.working.outputs[3].gain, quint16(107));
    QCOMPARE(sceneName(after.working), QStringLiteral("FromFile"));
    // A scene file leaves the user presets and system block alone; a whole-device file brings
    // preset index 2's gain of 227 and a noise gate of 27.
    QCOMPARE(after.presets[2].outputs[2].gain, single ? before.presets[2].outputs[2].gain : quint16(227));
    QCOMPARE(after.system.noiseGate, single ? before.system.noiseGate : quint8(27));
    QVERIFY(noRequestRaised());
    // Offline nothing is left marked as a pending local change.
    QCOMPARE(localChangePending, quint8(0));
    QVERIFY(recorder.boxes.isEmpty());
    // The band of the current channel shows in the graph.
    QVERIFY(mainWindow->grab().toImage() != screen);

    // Processor presets are numbered from 1, so preset(3) is the one that userPresets[2] mirrors;
    // it, the scene and the noise gate all keep what the processor held before.
    connectAndReadOut();
    QVERIFY(letWorkerIdle());
    const PresetImage scene = processor->scene();
    QCOMPARE(std::memcmp(&scene, &processorScene, sizeof scene), 0);
    const PresetImage preset = processor->preset(3);
    QCOMPARE(std::memcmp(&preset, &processorPreset, sizeof preset), 0);
    const SystemBlock system = processor->system();
    QCOMPARE(system.noiseGate, processorSystem.noiseGate);
    QVERIFY(recorder.boxes.isEmpty());
}

void TestPresetFileBtn::openOnline_data()
{
    QTest::addColumn<Entry>("which");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("scene") << OpenScene << QStringLiteral("Bass Test.jssh");
    // A name without a suffix and one with a capitalised suffix are both opened as typed, since
    // writeFile wrote to that exact path.
    QTest::newRow("scene without suffix") << OpenScene << QStringLiteral("Rock");
    QTest::newRow("whole device") << OpenDevice << QStringLiteral("Car Full.JSAH");
}

// Online the file reaches the processor whole, and its name becomes the scene's name there.
void TestPresetFileBtn::openOnline()
{
    QFETCH(Entry, which);
    QFETCH(QString, fileName);
    const bool single = which == OpenScene;
    // Seed 3 gives 103, 703, 223, 23 and the preset name "P1-3".
    const QString path = writeFile(dir->filePath(fileName), single, QStringLiteral("FromFile"), 3);
    QVERIFY(!path.isEmpty());
    connectAndReadOut();
    // Taken beforehand to show that opening a scene file leaves the processor's presets alone.
    const quint16 presetGain = processor->preset(3).outputs[2].gain;

    BoxRecorder recorder;
    FileDialogAnswerer answerer({ path });
    run(which);
    QCOMPARE(answerer.seen.size(), 1);
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(workingImage.outputs[3].gain, quint16(103));
        // The scene takes the file's complete base name, not the "FromFile" name written inside
        // it.
        QCOMPARE(sceneName(workingImage), QFileInfo(fileName).completeBaseName());
    }
    QCOMPARE(answerer.seen[0].nameFilters,
             QStringList{ single ? QStringLiteral("Config Files (*.jssh)")
                                 : QStringLiteral("Config Files (*.jsah)") });
    if (!single)
        QCOMPARE(localChangePending, quint8(1));

    const QString name = QFileInfo(fileName).completeBaseName();
    QCOMPARE(sceneLabel(), QStringLiteral("当前音效：") + name);
    // The worker sends on its own schedule, so the test waits for the name to arrive.
    QTRY_COMPARE(sceneName(processor->scene()), name);
    QTRY_VERIFY(overlay()->isHidden());
    QVERIFY(letWorkerIdle());
    QCOMPARE(processor->scene().outputs[3].gain, quint16(103));
    // 700 + 3.
    QCOMPARE(processor->scene().outputs[0].bands[5].gain, quint16(703));
    // 200 + 10·2 + 3, and only for a whole-device file.
    QCOMPARE(processor->preset(3).outputs[2].gain, single ? presetGain : quint16(223));
    if (!single) {
        // Processor preset 1 holds userPresets[0], which markModel named "P1-3".
        QCOMPARE(sceneName(processor->preset(1)), QStringLiteral("P1-3"));
        QCOMPARE(processor->system().noiseGate, quint8(23));
    }
    // Once everything is sent, no request remains raised.
    QVERIFY(noRequestRaised());
    QVERIFY(recorder.boxes.isEmpty());
}

void TestPresetFileBtn::refusedFileChangesNeitherModelNorScreen_data()
{
    QTest::addColumn<Entry>("which");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("message");
    QTest::newRow("scene offline") << OpenScene << false << QStringLiteral("场景文件错误！");
    QTest::newRow("scene online") << OpenScene << true << QStringLiteral("场景文件错误！");
    QTest::newRow("whole device online") << OpenDevice << true << QStringLiteral("加载整机场景错误！");
}

void TestPresetFileBtn::refusedFileChangesNeitherModelNorScreen()
{
    QFETCH(Entry, which);
    QFETCH(bool, connected);
    QFETCH(QString, message);
    // A scene file where a whole-device file is asked for is refused too.
    const QString garbage = dir->filePath(QStringLiteral("broken.jssh"));
    {
        // A scene suffix with broken JSON inside.
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not a scene");
    }
    // A valid scene file given a whole-device suffix.
    const QString wrongKind = writeFile(dir->filePath(QStringLiteral("scene.jsah")), true,
                                        QStringLiteral("Scene"), 1);
    if (connected)
        connectAndReadOut();
    const ModelState before = ModelState::now();
    const QImage screen = mainWindow->grab().toImage();
    const int logBefore = int(processor->requestLog().size());

    BoxRecorder recorder;
    // A scene open gets the broken file, and a whole-device open gets the wrong kind; offline
    // whole-device open has no row because the entry is disabled then.
    FileDialogAnswerer answerer({ which == OpenScene ? garbage : wrongKind });
    run(which);
    QCOMPARE(answerer.seen.size(), 1);
    // Each refusal shows exactly one error box, which closes on its own after 2200 ms.
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, message);
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    QVERIFY(ModelState::now() == before);
    QVERIFY(noRequestRaised());
    QCOMPARE(mainWindow->grab().toImage(), screen);
    if (connected) {
        // The hold-off is lowered again: the worker goes back to polling, and sends nothing.
        QVERIFY(letWorkerIdle());
        QCOMPARE(writesSince(*processor, logBefore), 0);
    }
}

void TestPresetFileBtn::saveSceneAndItsName_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("name");
    // The suffix is added only when the typed name lacks it, in any case; the scene name is the
    // written file's complete base name, cut to 13 bytes, so "Mix.v2.jssh" gives "Mix.v2".
    QTest::newRow("online") << true << "Bass Test.jssh" << "Bass Test.jssh" << "Bass Test";
    QTest::newRow("typed without suffix") << true << "Bass Test" << "Bass Test.jssh" << "Bass Test";
    QTest::newRow("suffix in capitals") << true << "Loud.JSSH" << "Loud.JSSH" << "Loud";
    QTest::newRow("dot in the name") << true << "Mix.v2" << "Mix.v2.jssh" << "Mix.v2";
    QTest::newRow("longer than 13 bytes") << true << "ABCDEFGHIJKLMNOPQ" << "ABCDEFGHIJKLMNOPQ.jssh"
                                          << "ABCDEFGHIJKLM";
    // Offline the file is written, but the scene keeps its old name.
    QTest::newRow("offline keeps the name") << false << "Bass Test" << "Bass Test.jssh" << "Custom";
}

void TestPresetFileBtn::saveSceneAndItsName()
{
    QFETCH(bool, connected);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, name);
    if (connected) {
        connectAndReadOut();
    } else {
        QMutexLocker locker(&commLock);
        // A known name, so the offline row can show that it is left unchanged.
        writeFixedName(workingImage.name, 14, QStringLiteral("Custom"));
    }
    QDir(dir->path()).mkdir(QStringLiteral("a"));
    const QString folder = dir->filePath(QStringLiteral("a"));
    {
        QMutexLocker locker(&commLock);
        // A mark that the reloaded file must carry.
        workingImage.outputs[3].gain = 444;
    }

    BoxRecorder recorder;
    FileDialogAnswerer answerer({ folder + QLatin1Char('/') + typed });
    run(SaveScene);
    QCOMPARE(answerer.seen.size(), 1);
    // Exactly one file, named as written.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{ written });
    QCOMPARE(storedPresetPath(), folder);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("保存场景成功！"));
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("提示"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(sceneName(workingImage), name);
    }
    // Online the worker sends the new name, and the window shows it; offline nothing waits to be
    // sent and no scene is shown.
    if (connected) {
        QCOMPARE(sceneLabel(), QStringLiteral("当前音效：") + name);
        QTRY_COMPARE(sceneName(processor->scene()), name);
    } else {
        QVERIFY(noRequestRaised());
        QVERIFY(sceneLabel().isEmpty());
    }

    // The file holds the scene as it was, under the name it had before.
    resetDeviceModel();
    // LoadFile with true reads a scene file back into the model that was just reset.
    JsonPresetFile reader;
    QVERIFY(reader.LoadFile(folder + QLatin1Char('/') + written, true));
    QMutexLocker locker(&commLock);
    QCOMPARE(workingImage.outputs[3].gain, quint16(444));
}

void TestPresetFileBtn::unwritableSceneFile()
{
    connectAndReadOut();
    BoxRecorder recorder;
    // No file can be created under /proc, so the write itself fails.
    const QString target = QStringLiteral("/proc/tarsel-scene.jssh");
    FileDialogAnswerer answerer({ target });
    const ModelState before = ModelState::now();
    run(SaveScene);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.refused, 0);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("另存为电脑上场景保存错误！"));
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    // The failed save leaves the model untouched, its name included.
    QVERIFY(ModelState::now() == before);
}

void TestPresetFileBtn::replacingAFileAsks_data()
{
    QTest::addColumn<Entry>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("replace");
    // The dialog itself sees no file of the typed name: the suffix comes after it.
    QTest::newRow("scene with a dot, yes") << SaveScene << "Mix.v2" << "Mix.v2.jssh" << true;
    QTest::newRow("scene with a dot, no") << SaveScene << "Mix.v2" << "Mix.v2.jssh" << false;
    QTest::newRow("scene, yes") << SaveScene << "Mix" << "Mix.jssh" << true;
    QTest::newRow("whole device with a dot, yes") << SaveDevice << "Car.v2" << "Car.v2.jsah"
                                                  << true;
    QTest::newRow("whole device with a dot, no") << SaveDevice << "Car.v2" << "Car.v2.jsah"
                                                 << false;
}

// Through the dialog's own accept: a file that exists under the name really written is replaced
// only when the user says so; "否" leads back to the dialog, where cancelling writes nothing.
void TestPresetFileBtn::replacingAFileAsks()
{
    QFETCH(Entry, which);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, replace);
    connectAndReadOut();
    // A file already stands under the name that will really be written, suffix included.
    const QString target = dir->filePath(written);
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }

    QStringList asked;
    // Called for each box: the first is saved as a screenshot, and every text is recorded before
    // the chosen button is clicked.
    MsgBoxAnswerer answerer([&asked, replace](QMsgBox *box) {
        if (asked.isEmpty())
            box->grab().save(outputPath(QStringLiteral("presetfilebtn-replace-question.png")));
        asked << msgBoxText(box);
        clickButton(replace ? "QB_next" : "QB_cancel")(box);
    });
    FileDialogAnswerer files({ dir->filePath(typed) });
    run(which);
    // The question names the file as written, suffix included.
    QCOMPARE(asked.value(0), QStringLiteral("文件“%1”已存在，是否替换？").arg(written));
    QCOMPARE(files.questions, QStringList());
    // Answering no brings the file dialog back a second time.
    QCOMPARE(files.seen.size(), replace ? 1 : 2);
    if (replace) {
        const QString done = which == SaveScene ? QStringLiteral("保存场景成功！")
                                                : QStringLiteral("保存整机场景成功！");
        // The success box also goes through the answerer; a whole-device save finishes only after
        // the read-out, so the test waits for it.
        QTRY_COMPARE(asked, (QStringList{ asked.value(0), done }));
        JsonPresetFile reader;
        // true reads a scene file and false a whole-device file, so the replaced file must be of
        // the right kind.
        QVERIFY(reader.LoadFile(target, which == SaveScene));
    } else {
        // Running the worker to idle shows that no late write replaces the old file.
        letWorkerIdle();
        QCOMPARE(asked.size(), 1);
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
    // No other file appears next to it.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{ written });
}

// The file is written only once the six user presets have come from the processor, and holds them.
void TestPresetFileBtn::wholeDeviceSaveAfterReadOut()
{
    // Processor presets are numbered from 1; each gets its own name and a gain of 300 + g before
    // the connection reads them out.
    for (int g = 1; g <= userPresetCount; ++g) {
        PresetImage preset = processor->preset(g);
        writeFixedName(preset.name, 14, QStringLiteral("Stored %1").arg(g));
        preset.outputs[4].gain = quint16(300 + g);
        processor->setPreset(g, preset);
    }
    connectAndReadOut();
    const QString path = dir->filePath(QStringLiteral("Car.jsah"));

    BoxRecorder recorder;
    // Typed without a suffix, it is written as Car.jsah.
    FileDialogAnswerer answerer({ dir->filePath(QStringLiteral("Car")) });
    run(SaveDevice);
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(storedPresetPath(), dir->path());
    // Nothing is written before the presets have come.
    QVERIFY(!QFile::exists(path));
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("保存整机场景成功！"));
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("提示"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    // The processor's scene takes the file's base name.
    QTRY_COMPARE(sceneName(processor->scene()), QStringLiteral("Car"));
    QCOMPARE(sceneLabel(), QStringLiteral("当前音效：Car"));

    // The file holds the presets as the processor gave them.
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_USB_UnLink", Q_ARG(bool, false));
    QVERIFY(!deviceConnected);
    {
        QMutexLocker locker(&commLock);
        // Emptying the model's presets proves the values below come from the file.
        std::fill(std::begin(userPresets), std::end(userPresets), PresetImage{});
    }
    JsonPresetFile reader;
    QVERIFY(reader.LoadFile(path, false));
    for (int g = 1; g <= userPresetCount; ++g) {
        QMutexLocker locker(&commLock);
        // userPresets is indexed from 0, while the processor's presets are numbered from 1.
        QCOMPARE(sceneName(userPresets[g - 1]), QStringLiteral("Stored %1").arg(g));
        QCOMPARE(userPresets[g - 1].outputs[4].gain, quint16(300 + g));
    }

    // A read-out that no save asked for writes nothing.
    QVERIFY(QFile::remove(path));
    // Called directly, as after a read-out that no save asked for.
    fileMenu()->SaveAllPresetFile();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(recorder.boxes.size(), 1);
}

// A save lost to a disconnect is reported and forgotten: the next connection writes no old file.
void TestPresetFileBtn::wholeDeviceSaveLostWithTheConnection()
{
    connectAndReadOut();
    const QString path = dir->filePath(QStringLiteral("Lost.jsah"));
    BoxRecorder recorder;
    FileDialogAnswerer answerer({ path });
    // The worker stays in its turn until the processor has gone.
    clock->hold();
    run(SaveDevice);
    QCOMPARE(answerer.seen.size(), 1);
    // The processor goes while the worker is held, so the save's read-out cannot finish.
    backend->unplug(processorPath);
    // The save's error box comes first, then the box for the lost connection.
    QTRY_COMPARE(recorder.boxes.size(), 2);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("保存整机场景错误！"));
    QCOMPARE(recorder.boxes[0].title, QStringLiteral("错误"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    QCOMPARE(recorder.boxes[1].text, QStringLiteral("USB连接已断开！"));
    // The lost save leaves no request raised.
    QVERIFY(noRequestRaised());
    clock->release();

    // Plugging back in starts a fresh connection and read-out.
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(!mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"))->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
    const int logBefore = int(processor->requestLog().size());
    QVERIFY(letWorkerIdle());
    const auto log = processor->requestLog();
    // After reconnecting, only group 0 is requested, so the lost save's read-out is not resumed.
    for (int i = logBefore; i < log.size(); ++i)
        QCOMPARE(int(log[i].group), 0);
    // A direct call now finds no pending save and writes nothing.
    fileMenu()->SaveAllPresetFile();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(recorder.boxes.size(), 2);
}

void TestPresetFileBtn::wholeDeviceSaveAfterTheConnectionEndedInTheDialog()
{
    BoxRecorder recorder;
    FileDialogAnswerer answerer({ dir->filePath(QStringLiteral("Late.jsah")) });
    // The slot is invoked directly, because the entry is disabled while offline.
    QMetaObject::invokeMethod(fileMenu(), "OnSaveAllPreset");
    QCOMPARE(answerer.seen.size(), 1);
    // With no connection the dialog still runs, then reports an error without raising a request or
    // writing the file.
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("保存整机场景错误！") });
    QVERIFY(noRequestRaised());
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("Late.jsah"))));
}

QTEST_MAIN(TestPresetFileBtn)
#include "tst_presetfilebtn.moc"
