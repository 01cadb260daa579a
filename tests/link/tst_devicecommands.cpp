// The device commands: which requests each one queues, in which order, with which progress
// values, and what they change in the model. The worker's thread is not started: the commands
// run in the GUI thread and only fill the queue.

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/scenejobs.h"
#include "model/devicemodel.h"

#include <QtTest>

#include <cstring>

namespace {

// "W 4 3 31 g0 L8": direction, class, channel or ID, record, group and payload length.
QString describe(const QByteArray &frame)
{
    FrameHeader header;
    QByteArray payload;
    if (!DeviceFrame::decode(frame, &header, &payload))
        return QStringLiteral("broken");
    return QStringLiteral("%1 %2 %3 %4 g%5 L%6")
        .arg(header.direction == DirectionWrite ? QLatin1Char('W') : QLatin1Char('R'))
        .arg(header.dataClass)
        .arg(header.channel)
        .arg(header.record)
        .arg(header.group)
        .arg(payload.size());
}

QStringList queuedRequests()
{
    QMutexLocker lock(&commLock);
    QStringList result;
    for (const QByteArray &frame : frameQueue)
        result.append(describe(frame));
    return result;
}

QList<int> queuedProgress()
{
    QMutexLocker lock(&commLock);
    return frameProgressQueue;
}

QList<int> countingFrom(int first, int last)
{
    QList<int> values;
    for (int v = first; v <= last; ++v)
        values.append(v);
    return values;
}

QString W(int dataClass, int id, int record, int group, int length)
{
    return QStringLiteral("W %1 %2 %3 g%4 L%5").arg(dataClass).arg(id).arg(record).arg(group).arg(length);
}

QString R(int dataClass, int id, int record, int group)
{
    return QStringLiteral("R %1 %2 %3 g%4 L8").arg(dataClass).arg(id).arg(record).arg(group);
}

const QString mute = W(9, 5, 0, 0, 8);

QStringList channelWrites(int group)
{
    QStringList list;
    for (int ch = 0; ch < 16; ++ch)
        list << W(4, ch, 0, group, 296);
    return list;
}

QStringList systemRecordWrites()
{
    QStringList list;
    for (int id : { 2, 5, 6, 7, 52, 8 })
        list << W(9, id, 0, 0, 8);
    return list;
}

QByteArray lastPayload()
{
    QMutexLocker lock(&commLock);
    QByteArray payload;
    DeviceFrame::decode(frameQueue.last(), nullptr, &payload);
    return payload;
}

QString workingName()
{
    QMutexLocker lock(&commLock);
    return QString::fromLatin1(reinterpret_cast<const char *>(workingImage.name));
}

} // namespace

class TestDeviceCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void bulkCommands_data();
    void bulkCommands();
    void unmuteKeepsTheMasterMute_data();
    void unmuteKeepsTheMasterMute();
    void singleRequests_data();
    void singleRequests();
    void factoryResetThenReadOut();
    void recordWriteOfAnEditedPreset_data();
    void recordWriteOfAnEditedPreset();
    void deletingAPreset_data();
    void deletingAPreset();
    void stoppedWorkerQueuesNothing();
};

void TestDeviceCommands::init()
{
    QMutexLocker lock(&commLock);
    resetDeviceModel();
    systemMirror = workingSystem;
    presetEdited = 0;
    sceneJobs().clear();
    clearFrameQueues();
}

void TestDeviceCommands::bulkCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QString>("signal");
    // The preset of the job under way, asked before `preset` was chosen; 0 with none.
    QTest::addColumn<int>("asked");
    // A file opened: the job renames the scene.
    QTest::addColumn<bool>("fileJob");
    // The current preset of the working scene as the job left it; the processor's is 0.
    QTest::addColumn<int>("numbered");

    QStringList readOut;
    for (int id : { 2, 5, 6, 7, 52, 8 })
        readOut << R(9, id, 0, 0);
    for (int g = 0; g <= 6; ++g)
        readOut << R(9, 0, 0, g);
    for (int ch = 0; ch < 16; ++ch)
        readOut << R(4, ch, 0x77, 0);
    QTest::newRow("read-out") << "readOut" << 0 << readOut << "" << 0 << false << 0;

    QTest::newRow("scene transfer") << "scene" << 0 << (QStringList() << mute << channelWrites(0) << mute)
                                    << "sendDownPresetFile(true)" << 0 << false << 0;
    // The file's name goes with it, before the outputs come back.
    QTest::newRow("scene file opened")
        << "scene" << 0 << (QStringList() << mute << channelWrites(0) << W(9, 0, 0, 0, 16) << mute)
        << "sendDownPresetFile(true)" << 0 << true << 0;

    QStringList whole = QStringList() << mute << systemRecordWrites() << channelWrites(0);
    for (int g = 1; g <= 6; ++g)
        whole << W(9, 0, 0, g, 16) << channelWrites(g);
    QTest::newRow("whole-device transfer") << "device" << 0 << (QStringList(whole) << mute)
                                           << "sendDownPresetFile(true)" << 0 << false << 0;
    QTest::newRow("whole-device file opened") << "device" << 0 << (whole << W(9, 0, 0, 0, 16) << mute)
                                              << "sendDownPresetFile(true)" << 0 << true << 0;

    QStringList presets;
    for (int g = 1; g <= 6; ++g) {
        for (int ch = 0; ch < 16; ++ch)
            presets << R(4, ch, 0x77, g);
    }
    QTest::newRow("read the presets") << "presets" << 0 << presets << "sendDownPresetFile(false)" << 0
                                      << false << 0;

    const QStringList storeThree = QStringList() << W(9, 0, 0, 3, 16) << W(9, 0, 0, 0, 16) << channelWrites(3);
    QTest::newRow("store preset 3") << "store" << 3 << storeThree << "showProcessBar+updateEffName" << 0
                                    << false << 0;
    // The scene is preset 3 once all of it is there.
    QTest::newRow("store preset 3, the scene numbered 3")
        << "store" << 3 << (QStringList(storeThree) << W(9, 52, 0, 0, 8)) << "showProcessBar+updateEffName" << 3
        << false << 3;

    QStringList recallNone;
    for (int ch = 0; ch < 16; ++ch)
        recallNone << R(4, ch, 0, 0);
    QTest::newRow("recall preset 0") << "recall" << 0 << recallNone << "showProcessBar+updateEffName" << 0
                                     << false << 0;

    QStringList recallTwo = QStringList() << mute;
    for (int ch = 0; ch < 16; ++ch)
        recallTwo << R(4, ch, 0, 2);
    QStringList recallTwoNumbered = recallTwo;
    recallTwo << W(9, 0, 0, 0, 16) << mute;
    recallTwoNumbered << W(9, 0, 0, 0, 16) << W(9, 52, 0, 0, 8) << mute;
    QTest::newRow("recall preset 2") << "recall" << 2 << recallTwo << "showProcessBar+updateEffName" << 0
                                     << false << 0;
    // The name and number go before the outputs come back, within the recall.
    QTest::newRow("recall preset 2, the scene numbered 2")
        << "recall" << 2 << recallTwoNumbered << "showProcessBar+updateEffName" << 2 << false << 2;
    // What the user asked for is what is sent, whatever is chosen in the dialog since.
    QTest::newRow("recall of preset 2 asked, preset 5 chosen since")
        << "recall" << 5 << recallTwo << "showProcessBar+updateEffName" << 2 << false << 0;
    QTest::newRow("store on preset 3 asked, preset 5 chosen since")
        << "store" << 5 << storeThree << "showProcessBar+updateEffName" << 3 << false << 0;
}

// Every request of a bulk command is numbered from 1, and the count is the progress maximum.
void TestDeviceCommands::bulkCommands()
{
    QFETCH(QString, command);
    QFETCH(int, preset);
    QFETCH(QStringList, requests);
    QFETCH(QString, signal);
    QFETCH(int, asked);
    QFETCH(bool, fileJob);
    QFETCH(int, numbered);

    DataCommunication worker;
    QStringList emitted;
    connect(&worker, &DataCommunication::sendDownPresetFile, this,
            [&emitted](bool down) { emitted << QStringLiteral("sendDownPresetFile(%1)").arg(down ? "true" : "false"); });
    connect(&worker, &DataCommunication::showProcessBar, this, [&emitted] { emitted << "showProcessBar"; });
    connect(&worker, &DataCommunication::updateEffName, this, [&emitted] { emitted << "updateEffName"; });
    {
        QMutexLocker lock(&commLock);
        SceneJobs &jobs = sceneJobs();
        if (asked != 0)
            jobs.begin(command == QLatin1String("store") ? SceneJobs::Kind::PresetStore
                                                         : SceneJobs::Kind::PresetRecall, asked);
        else if (fileJob)
            jobs.begin(command == QLatin1String("scene") ? SceneJobs::Kind::SceneFile : SceneJobs::Kind::DeviceFile);
        jobs.raise();
        presetRequest = recallDevicePresetRequest = storeDevicePresetRequest = 0;
        workingSystem.currentPreset = quint8(numbered);
        selectedDevicePreset = preset;
        sendSceneRequest = command == QLatin1String("scene");
        sendWholeDeviceRequest = command == QLatin1String("device");
    }

    if (command == QLatin1String("readOut"))
        worker.ReadAllDeviceData();
    else if (command == QLatin1String("scene") || command == QLatin1String("device"))
        worker.DownPresetFile();
    else if (command == QLatin1String("presets"))
        worker.GetAllUserProgroms();
    else if (command == QLatin1String("store"))
        worker.DownMCUPreset();
    else
        worker.UpMCUPreset();

    QCOMPARE(queuedRequests(), requests);
    QCOMPARE(queuedProgress(), countingFrom(1, requests.size()));
    QCOMPARE(worker.GetRequestCount(), requests.size());
    QCOMPARE(emitted.join(QLatin1Char('+')), signal);
    QMutexLocker lock(&commLock);
    QCOMPARE(int(sendSceneRequest), 0);
    QCOMPARE(int(sendWholeDeviceRequest), 0);
}

void TestDeviceCommands::unmuteKeepsTheMasterMute_data()
{
    QTest::addColumn<int>("masterOn");
    QTest::newRow("master on") << 1;
    QTest::newRow("master muted") << 0;
}

// The outputs are muted for the transfer and then back to what the user set, so a muted device
// does not sound for a moment, and the change detection has nothing to send afterwards.
void TestDeviceCommands::unmuteKeepsTheMasterMute()
{
    QFETCH(int, masterOn);
    {
        QMutexLocker lock(&commLock);
        workingSystem.masterOn = quint8(masterOn);
        systemMirror = workingSystem;
        sendSceneRequest = 1;
    }
    DataCommunication worker;
    worker.DownPresetFile();
    {
        QMutexLocker lock(&commLock);
        QByteArray first;
        DeviceFrame::decode(frameQueue.first(), nullptr, &first);
        QCOMPARE(int(first.at(6)), 0);
    }
    QCOMPARE(int(lastPayload().at(6)), masterOn);
    QMutexLocker lock(&commLock);
    QCOMPARE(int(systemMirror.masterOn), masterOn);
}

void TestDeviceCommands::singleRequests_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("request");

    QTest::newRow("status poll") << "sys" << 3 << 0 << R(9, 3, 0, 0);
    QTest::newRow("scene name") << "sys" << 0 << 0 << W(9, 0, 0, 0, 16);
    QTest::newRow("system record 52") << "sys" << 52 << 0 << W(9, 52, 0, 0, 8);
    QTest::newRow("output record") << "out" << 3 << 31 << W(4, 3, 31, 0, 8);
    QTest::newRow("input record") << "in" << 0 << 13 << W(3, 0, 13, 0, 8);
    QTest::newRow("handshake") << "handshake" << 0 << 0 << R(9, 4, 0, 0);
}

void TestDeviceCommands::singleRequests()
{
    QFETCH(QString, slot);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(QString, request);

    DataCommunication worker;
    if (slot == QLatin1String("handshake")) {
        // The handshake starts from an empty queue.
        worker.SendSYSID(3);
        worker.StartHandshake();
    } else if (slot == QLatin1String("sys")) {
        worker.SendSYSID(a);
    } else if (slot == QLatin1String("out")) {
        worker.SendOutDataID(a, b);
    } else {
        worker.SendMusicDataID(a, b);
    }
    QCOMPARE(queuedRequests(), QStringList() << request);
    QCOMPARE(queuedProgress(), QList<int>() << 0);
}

// The reset changes everything the windows show: the full read-out follows it, under the loading
// overlay as after connecting.
void TestDeviceCommands::factoryResetThenReadOut()
{
    DataCommunication worker;
    QSignalSpy overlay(&worker, &DataCommunication::showProcessBar);
    worker.SendSYSID(SystemFactoryReset);
    QStringList expected = QStringList() << W(9, 96, 0, 0, 8);
    for (int id : { 2, 5, 6, 7, 52, 8 })
        expected << R(9, id, 0, 0);
    for (int g = 0; g <= 6; ++g)
        expected << R(9, 0, 0, g);
    for (int ch = 0; ch < 16; ++ch)
        expected << R(4, ch, 0x77, 0);
    QCOMPARE(queuedRequests(), expected);
    QCOMPARE(queuedProgress(), QList<int>() << 0 << countingFrom(1, 29));
    QCOMPARE(worker.GetRequestCount(), 29);
    QCOMPARE(overlay.count(), 1);
}

void TestDeviceCommands::recordWriteOfAnEditedPreset_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("edited preset") << true;
    QTest::newRow("nothing edited") << false;
}

// A record write of an edited preset turns the scene into "Custom" with no current preset, and
// queues the name and the number ahead of the record, so that the processor never holds the edit
// under the preset's name; the name field's last two bytes are not part of the name and keep
// their values.
void TestDeviceCommands::recordWriteOfAnEditedPreset()
{
    QFETCH(bool, edited);
    {
        QMutexLocker lock(&commLock);
        std::memcpy(workingImage.name, "Preset two\0\0\0\0\x55\x66", sceneNameSize);
        workingSystem.currentPreset = 2;
        systemMirror.currentPreset = 2;
        presetEdited = edited;
    }
    DataCommunication worker;
    QSignalSpy renamed(&worker, &DataCommunication::updateEffName);
    worker.SendOutDataID(3, 5);

    QCOMPARE(renamed.count(), edited ? 1 : 0);
    QCOMPARE(workingName(), edited ? QStringLiteral("Custom") : QStringLiteral("Preset two"));
    const QStringList rename{ W(9, 0, 0, 0, 16), W(9, 52, 0, 0, 8) };
    QCOMPARE(queuedRequests(), (edited ? rename : QStringList()) + QStringList{ W(4, 3, 5, 0, 8) });
    QMutexLocker lock(&commLock);
    QCOMPARE(int(presetEdited), 0);
    QCOMPARE(int(workingSystem.currentPreset), edited ? 0 : 2);
    if (edited)
        QCOMPARE(int(systemMirror.currentPreset), 0);
    QCOMPARE(int(sendNameRequest), 0);
    QCOMPARE(int(workingImage.name[14]), 0x55);
    QCOMPARE(int(workingImage.name[15]), 0x66);
}

void TestDeviceCommands::deletingAPreset_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<bool>("custom");
    QTest::newRow("the current preset") << 2 << true;
    QTest::newRow("another preset") << 5 << false;
}

void TestDeviceCommands::deletingAPreset()
{
    QFETCH(int, deleted);
    QFETCH(bool, custom);
    {
        QMutexLocker lock(&commLock);
        std::memcpy(workingImage.name, "Preset two", 11);
        workingSystem.currentPreset = 2;
        systemMirror.currentPreset = 2;
    }
    DataCommunication worker;
    QSignalSpy renamed(&worker, &DataCommunication::updateEffName);
    worker.DelPGGroupID(deleted);

    // The scene's new name and number follow the delete at once.
    const QStringList rename{ W(9, 0, 0, 0, 16), W(9, 52, 0, 0, 8) };
    QCOMPARE(queuedRequests(), QStringList{ W(9, 0, 0, deleted, 16) } + (custom ? rename : QStringList()));
    QCOMPARE(renamed.count(), custom ? 1 : 0);
    QCOMPARE(workingName(), custom ? QStringLiteral("Custom") : QStringLiteral("Preset two"));
    QMutexLocker lock(&commLock);
    QCOMPARE(int(workingSystem.currentPreset), custom ? 0 : 2);
    QCOMPARE(int(sendNameRequest), 0);
}

// Signals of the change detection still on their way after the disconnect must not refill the
// queue that the next connection starts from.
void TestDeviceCommands::stoppedWorkerQueuesNothing()
{
    DataCommunication worker;
    worker.SendSYSID(3);
    worker.StopCommunication();
    QCOMPARE(queuedRequests(), QStringList());
    worker.SendSYSID(3);
    worker.SendOutDataID(0, 31);
    worker.DelPGGroupID(1);
    QCOMPARE(queuedRequests(), QStringList());
}

QTEST_GUILESS_MAIN(TestDeviceCommands)
#include "tst_devicecommands.moc"
