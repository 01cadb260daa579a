/*
 * Tests JsonPresetFile's reading and writing of scene files ("single") and whole-device files
 * ("complete"), both stored as scrambled compact JSON. Each file has client, pyl and data_info
 * headers and a data member: one group in a scene file, an array of seven groups in a whole-device
 * file, which also has a 48-value system array. The helpers scramble and unscramble bytes and edit
 * a parsed root by key path, so each test builds foreign or malformed files from what the writer
 * itself produces. The device model is global: init resets it and makes a fresh temporary folder
 * before each test, and fillDistinctModel fills it with byte patterns so that any byte a load
 * writes, or fails to write, shows in a raw comparison.
 */
#include "files/jsonpresetfile.h"
#include "files/scenescramble.h"
#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray unscrambled(QByteArray bytes)
{
    // The same call serves both directions: the tests treat the scramble as its own inverse, and
    // the decoding loop in fileIsScrambledCompactJson shows it is an XOR with a key that repeats
    // over a block.
    scrambleSceneBytes(bytes);
    return bytes;
}

QByteArray scrambledText(const QByteArray &text)
{
    return unscrambled(text);
}

QJsonObject rootOf(const QByteArray &fileBytes)
{
    // Text that does not parse gives a null document, so callers see an empty object rather than
    // an error.
    return QJsonDocument::fromJson(unscrambled(fileBytes)).object();
}

QByteArray textOf(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray fileOf(const QJsonObject &root)
{
    return scrambledText(textOf(root));
}

// Sets (or, with an undefined value, removes) the member at a path of object keys.
QJsonObject withMember(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
    // Base case: the last key is set or removed here. Otherwise the function recurses one level
    // down, and a missing intermediate member comes back from toObject as an empty object that is
    // then filled. For example, {"data_info","data_user_name"} recurses once and writes the name
    // into data_info.
    if (path.size() == 1) {
        if (value.isUndefined())
            object.remove(path.first());
        else
            object.insert(path.first(), value);
        return object;
    }
    object.insert(path.first(), withMember(object.value(path.first()).toObject(), path.mid(1), value));
    return object;
}

QJsonObject withGroup(QJsonObject root, int index, const QJsonObject &group)
{
    // Only for whole-device roots, whose data member is an array; index must name an existing
    // group, since replace does not grow the array.
    QJsonArray groups = root.value(QLatin1String("data")).toArray();
    groups.replace(index, group);
    root.insert(QLatin1String("data"), groups);
    return root;
}

template <typename T>
void fillPattern(T &record, int seed)
{
    // Byte i gets the low 8 bits of seed + 13*i + (i >> 8). The shift term makes the pattern
    // differ from one 256-byte stretch to the next: with seed 1, byte 0 is 1, byte 1 is 14 and
    // byte 256 is 2 rather than 1 again.
    quint8 *bytes = recordBytes(record);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = quint8(seed + 13 * i + (i >> 8));
}

// Every byte of the model a file may touch, mirrors included.
QByteArray modelBytes()
{
    QByteArray bytes;
    auto add = [&bytes](const auto &record) {
        // Raw bytes of each record, so a comparison catches changes to padding and reserved areas
        // too.
        bytes.append(reinterpret_cast<const char *>(recordBytes(record)), int(sizeof record));
    };
    add(workingImage);
    add(deviceMirror);
    for (const PresetImage &preset : userPresets)
        add(preset);
    add(workingSystem);
    add(systemMirror);
    return bytes;
}

QStringList headerTexts(const JsonPresetFile &file)
{
    QStringList texts;
    // Flattens both company records and the data_info record into one list in a fixed order, so a
    // single QCOMPARE shows whether a load altered any header field.
    for (const JsonPresetFile::CompanyRecord *company : { &file.pylInfo(), &file.clientInfo() })
        texts << company->companyBrand << company->companyBriefingEn << company->companyBriefingZh
              << company->companyContacts << company->companyName << company->companyQq
              << company->companyTel << company->companyWeb << company->companyWeixin;
    const JsonPresetFile::DataInfoRecord &d = file.dataInfo();
    texts << d.dataAndroidVersion << d.dataCarBrand << d.dataCarType << d.dataEffBriefing
          << d.dataEncryptionBool << QString::number(d.dataEncryptionByte) << d.dataGroupName
          << QString::number(d.dataGroupNum) << QString::number(d.dataHeadData) << d.dataIosVersion
          << d.dataJsonVersion << d.dataMachineType << d.dataMcuVersion << d.dataPcVersion
          << d.dataUploadTime << d.dataUserInfo << d.dataUserMailbox << d.dataUserName
          << d.dataUserTel;
    return texts;
}

// A model in which every byte differs from the defaults, so that a file applied in part shows.
void fillDistinctModel(int seed)
{
    // Each record gets its own seed, so records differ from the defaults and from one another, and
    // a group loaded into the wrong record would still show up.
    fillPattern(workingImage, seed);
    fillPattern(deviceMirror, seed + 1);
    for (int p = 0; p < userPresetCount; ++p)
        fillPattern(userPresets[p], seed + 2 + p);
    fillPattern(workingSystem, seed + 9);
    fillPattern(systemMirror, seed + 10);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Fails on an open error or a short write, so the tests can rely on the exact bytes being on
    // disk.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty, which no comparison against real content will match.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files as another user's editor wrote them: with header values of its own.
QJsonObject foreignRoot(bool single)
{
    JsonPresetFile writer;
    // Starts from what the writer makes of the current model, then replaces one value in each
    // header. A load that takes its header from the file can then be told apart from one that
    // keeps its own.
    QJsonObject root = rootOf(writer.MakeFileBytes(single));
    root = withMember(root, { "data_info", "data_user_name" }, QStringLiteral("Other user"));
    root = withMember(root, { "pyl", "company_name" }, QStringLiteral("Other Co"));
    return withMember(root, { "client", "company_tel" }, QStringLiteral("123"));
}

QByteArray cutAfter(const QByteArray &text, const char *marker, int extra)
{
    // The marker must be present; the result keeps everything up to the end of the first marker
    // plus extra more bytes.
    const int at = text.indexOf(marker);
    Q_ASSERT(at >= 0);
    return text.left(at + int(std::strlen(marker)) + extra);
}

} // namespace

class TestJsonPresetFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void defaultSceneFile();
    void fileIsScrambledCompactJson();
    void roundTrip_data();
    void roundTrip();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void strayBytesAfterTheEndAreCut();
    void headerCarriedIntoNextSave();
    void sceneValuesWithinCapacities();
    void wholeDeviceGroupsAndSystem();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void unicodeFileName();
    void lockFreeWhileFileIsRead();

private:
    // Every file a test touches lives in the per-test temporary folder.
    QString pathOf(const QString &name) const { return dir->filePath(name); }

    // Replaced in init, so each test starts in an empty folder and the previous folder is removed
    // when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
};

// QtTest calls this before every test and every data row, so each one starts from the default
// model.
void TestJsonPresetFile::init()
{
    resetDeviceModel();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestJsonPresetFile::defaultSceneFile()
{
    JsonPresetFile file;
    // QJsonObject::keys comes back sorted, so the expected list is in alphabetical order.
    const QJsonObject root = rootOf(file.MakeFileBytes(true));

    QCOMPARE(root.keys(), QStringList({ "client", "data", "data_info", "fileType", "pyl" }));
    QCOMPARE(root.value("fileType").toString(), QStringLiteral("single"));

    const QJsonObject client = root.value("client").toObject();
    QCOMPARE(client.size(), 9);
    QCOMPARE(client.value("company_brand").toString(), QLatin1String(clientBrandCode));
    QCOMPARE(client.value("company_briefing_en").toString(), QStringLiteral("Oxl"));
    QCOMPARE(client.value("company_name").toString(), QLatin1String(organizationName));
    QCOMPARE(client.value("company_web").toString(), QLatin1String(organizationDomain));
    QCOMPARE(client.value("company_weixin").toString(), QStringLiteral("WEIXIN"));
    QCOMPARE(root.value("pyl").toObject().size(), 9);

    const QJsonObject info = root.value("data_info").toObject();
    QCOMPARE(info.size(), 19);
    QCOMPARE(info.value("data_android_version").toString(), QStringLiteral("(Beta V1.02)"));
    QCOMPARE(info.value("data_eff_briefing").toString(), QStringLiteral("木吉他"));
    QCOMPARE(info.value("data_encryption_bool").toString(), QStringLiteral("0"));
    QCOMPARE(info.value("data_head_data").toInt(), 94);
    QVERIFY(info.value("data_group_num").isDouble());
    QCOMPARE(info.value("data_json_version").toString(), QStringLiteral("JsonV1.00"));
    QCOMPARE(info.value("data_machine_type").toString(), QLatin1String(applicationName));
    QCOMPARE(info.value("data_mcu_version").toString(), QLatin1String(expectedDeviceId));
    QCOMPARE(info.value("data_pc_version").toString(), QLatin1String(softwareVersion));
    QCOMPARE(info.value("data_user_mailbox").toString(), QString());

    const QJsonObject group = root.value("data").toObject();
    QCOMPARE(group.value("group_name").toArray().size(), 16);
    const QJsonArray music = group.value("music").toObject().value("music").toArray();
    QCOMPARE(music.size(), 1);
    QCOMPARE(music.at(0).toArray().size(), 112);
    QCOMPARE(music.at(0).toArray().at(0).toInt(), 31);     // first input band: 31 Hz
    const QJsonArray outputs = group.value("output").toObject().value("output").toArray();
    QCOMPARE(outputs.size(), 16);
    for (const QJsonValue &channel : outputs)
        QCOMPARE(channel.toArray().size(), 296);
    // Gain 600 is stored as two bytes, low first: 600 & 0xFF is 88 and 600 >> 8 is 2.
    QCOMPARE(outputs.at(0).toArray().at(250).toInt(), 600 & 0xFF);   // gain 600, low byte first
    QCOMPARE(outputs.at(0).toArray().at(251).toInt(), 600 >> 8);
}

// The file is exactly the scrambled text: the text is compact, its keys ascending and its
// numbers integers, which is what writing the parsed document again gives.
void TestJsonPresetFile::fileIsScrambledCompactJson()
{
    JsonPresetFile file;
    fillPattern(workingSystem, 3);
    QVERIFY(file.SaveFile(pathOf("all.jsah"), false));
    const QByteArray stored = readFile(pathOf("all.jsah"));

    QByteArray text(stored.size(), '\0');
    // Decodes independently of scrambleSceneBytes, so the test also pins the on-disk form: a key
    // of sceneScrambleBlockLength bytes is applied again for every block.
    for (int i = 0; i < stored.size(); ++i)
        text[i] = char(quint8(stored[i]) ^ sceneScrambleKey[i % sceneScrambleBlockLength]);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Reserializing the parsed document reproduces the text exactly, which it can do only when the
    // text is already compact with sorted keys.
    QCOMPARE(document.toJson(QJsonDocument::Compact), text);
    int last = -1;
    // Fragments that must appear in ascending order, which checks the member order and that
    // company_brand is the first client member.
    for (const char *member : { "{\"client\":{\"company_brand\":\"", "\",\"company_briefing_en\":",
                                "},\"data\":[", "}}],\"data_info\":{", "},\"fileType\":\"complete\"",
                                ",\"pyl\":{", "},\"system\":[" }) {
        const int at = text.indexOf(member);
        QVERIFY2(at > last, member);
        last = at;
    }
    // 10 is the length of "system":[ so systemValues holds just the numbers between the brackets.
    const int system = text.indexOf("\"system\":[") + 10;
    const QByteArray systemValues = text.mid(system, text.indexOf(']', system) - system);
    // Exactly 48 unsigned integers separated by bare commas, with no spaces, decimals or
    // exponents.
    QVERIFY2(QRegularExpression("^[0-9]+(,[0-9]+){47}$").match(QString::fromLatin1(systemValues)).hasMatch(),
             systemValues.constData());
    QCOMPARE(document.object().value("data").toArray().size(), 7);
    QCOMPARE(document.object().value("system").toArray().size(), 48);
}

void TestJsonPresetFile::roundTrip_data()
{
    QTest::addColumn<bool>("single");
    QTest::newRow("scene file") << true;
    QTest::newRow("whole-device file") << false;
}

// What a file holds comes back byte for byte; the reserved bytes of a scene are not in the file
// and keep what they held before the file was read.
void TestJsonPresetFile::roundTrip()
{
    QFETCH(bool, single);
    // Pattern seed 1 before the save and seed 100 before the load, so every byte the load does not
    // write keeps a value that differs from the saved one.
    fillDistinctModel(1);
    QVERIFY(writeFixedName(workingImage.name, 14, QStringLiteral("低音 Test")));
    const PresetImage savedScene = workingImage;
    PresetImage savedPresets[userPresetCount];
    std::copy(std::begin(userPresets), std::end(userPresets), std::begin(savedPresets));
    const SystemBlock savedSystem = workingSystem;

    JsonPresetFile file;
    const QString path = pathOf(single ? "scene.jssh" : "device.jsah");
    QVERIFY(file.SaveFile(path, single));

    fillDistinctModel(100);
    // The 280 reserved bytes are not in the file, so after the load they must still hold the
    // seed-100 pattern.
    const QByteArray reservedBefore(reinterpret_cast<const char *>(workingImage.reserved), 280);
    const SystemBlock systemBefore = workingSystem;
    PresetImage presetsBefore[userPresetCount];
    std::copy(std::begin(userPresets), std::end(userPresets), std::begin(presetsBefore));
    QVERIFY(file.LoadFile(path, single));

    auto sameBytes = [](const auto &a, const auto &b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    // Compares only the parts a file carries: name, input and outputs. The reserved bytes are
    // checked separately against the values held before the load.
    auto sameStored = [&sameBytes](const PresetImage &a, const PresetImage &b) {
        return std::memcmp(a.name, b.name, sizeof a.name) == 0 && sameBytes(a.input, b.input)
            && sameBytes(a.outputs, b.outputs);
    };
    QVERIFY(sameStored(workingImage, savedScene));
    QCOMPARE(stringFromFixedBytes(workingImage.name, 16), QStringLiteral("低音 Test"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(workingImage.reserved), 280), reservedBefore);
    // Loading also updates the device mirror, so the mirror and the working image end up equal.
    QVERIFY(sameBytes(deviceMirror, workingImage));
    if (single) {
        // A scene file touches only the working image and its mirror; the system block and the
        // user presets keep the seed-100 values.
        QVERIFY(sameBytes(workingSystem, systemBefore));
        QVERIFY(sameBytes(userPresets, presetsBefore));
    } else {
        QVERIFY(sameBytes(workingSystem, savedSystem));
        QVERIFY(sameBytes(systemMirror, savedSystem));
        for (int p = 0; p < userPresetCount; ++p) {
            QVERIFY2(sameStored(userPresets[p], savedPresets[p]), qPrintable(QString::number(p)));
            QVERIFY(std::memcmp(userPresets[p].reserved, presetsBefore[p].reserved, 280) == 0);
        }
    }
}

void TestJsonPresetFile::refusedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<bool>("single");

    // QtTest runs data functions before init, so the model is reset here to give foreignRoot
    // default contents.
    resetDeviceModel();
    workingSystem.mixDelayOpen = 123;   // the last value of the file: more than one digit to cut
    const QJsonObject scene = foreignRoot(true);
    const QJsonObject device = foreignRoot(false);
    const QByteArray sceneText = textOf(scene);
    const QByteArray deviceText = textOf(device);
    const QJsonObject sceneGroup = scene.value("data").toObject();
    const QJsonObject thirdGroup = device.value("data").toArray().at(2).toObject();

    // Each row holds file bytes and the mode to open them in. Every row must be refused with no
    // change to the model or the headers.
    QTest::newRow("empty file") << QByteArray() << true;
    // Unscrambling plain text turns it into bytes that do not parse.
    QTest::newRow("not scrambled") << sceneText << true;
    QTest::newRow("not an object") << scrambledText("[1,2,3]") << true;
    QTest::newRow("scene file opened as whole device") << fileOf(scene) << false;
    QTest::newRow("whole-device file opened as scene") << fileOf(device) << true;
    // The file type is compared case-sensitively.
    QTest::newRow("file type in other case") << fileOf(withMember(scene, { "fileType" }, "Single")) << true;
    QTest::newRow("wrong brand")
        << fileOf(withMember(scene, { "client", "company_brand" }, "XX")) << true;
    QTest::newRow("wrong machine type")
        << fileOf(withMember(device, { "data_info", "data_machine_type" }, "Other")) << false;
    QTest::newRow("no data_info") << fileOf(withMember(scene, { "data_info" }, QJsonValue::Undefined)) << true;
    QTest::newRow("empty client") << fileOf(withMember(scene, { "client" }, QJsonObject())) << true;
    QTest::newRow("no pyl") << fileOf(withMember(device, { "pyl" }, QJsonValue::Undefined)) << false;
    QTest::newRow("empty pyl") << fileOf(withMember(scene, { "pyl" }, QJsonObject())) << true;
    QTest::newRow("empty system") << fileOf(withMember(device, { "system" }, QJsonArray())) << false;
    QTest::newRow("empty data array") << fileOf(withMember(device, { "data" }, QJsonArray())) << false;
    QTest::newRow("empty data object") << fileOf(withMember(scene, { "data" }, QJsonObject())) << true;
    QTest::newRow("empty group_name")
        << fileOf(withMember(scene, { "data", "group_name" }, QJsonArray())) << true;
    QTest::newRow("group_name not an array")
        << fileOf(withMember(scene, { "data", "group_name" }, "Bass")) << true;
    // Going by the row name, group_name is applied before the missing music is found, so this row
    // checks that such a partial write does not survive.
    QTest::newRow("no music, name applied first")
        << fileOf(withMember(scene, { "data", "music" }, QJsonValue::Undefined)) << true;
    QTest::newRow("empty output") << fileOf(withMember(scene, { "data", "output" }, QJsonObject())) << true;
    QTest::newRow("third group broken")
        << fileOf(withGroup(device, 2, withMember(thirdGroup, { "output" }, QJsonObject()))) << false;
    QTest::newRow("last group broken")
        << fileOf(withGroup(device, 6, withMember(sceneGroup, { "group_name" }, QJsonArray()))) << false;
    // The cut falls 700 bytes into the first output row, leaving an array that is never closed.
    QTest::newRow("cut inside output")
        << scrambledText(cutAfter(sceneText, "\"output\":{\"output\":[[", 700)) << true;
    // The trailing comma is dropped so that the cut text ends on a digit, like a value that might
    // be complete.
    QByteArray cutSystem = cutAfter(deviceText, "\"system\":[", 20);
    if (cutSystem.endsWith(','))
        cutSystem.chop(1);
    QTest::newRow("cut inside system") << scrambledText(cutSystem) << false;
    // Keys are sorted, so system is the last member and the text ends "123]}". Dropping 3 bytes
    // leaves "12", a shorter number that still parses as digits.
    QTest::newRow("cut inside the last system value")
        << scrambledText(deviceText.left(deviceText.size() - 3)) << false;
    // Dropping 2 bytes keeps the full value 123 but loses the closing "]}".
    QTest::newRow("cut before its closing brackets")
        << scrambledText(deviceText.left(deviceText.size() - 2)) << false;
    QByteArray padded = deviceText;
    // Spaces are valid JSON whitespace, so this file is refused by its size alone and not by its
    // syntax.
    padded.append(int(JsonPresetFile::maxFileSize), ' ');
    QTest::newRow("larger than any device file") << scrambledText(padded) << false;
}

// A refused file leaves the model, its mirrors and the header records as they were, however far
// the file got.
void TestJsonPresetFile::refusedFileChangesNothing()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(bool, single);
    QVERIFY(writeFile(pathOf("refused"), fileBytes));

    JsonPresetFile file;
    // Taken from a fresh JsonPresetFile before the load, so a refused file that copied any header
    // value would change the list.
    const QStringList headersBefore = headerTexts(file);
    fillDistinctModel(7);
    const QByteArray before = modelBytes();

    QVERIFY(!file.LoadFile(pathOf("refused"), single));
    // Covers the working image, every preset, both mirrors and the system block.
    QVERIFY(modelBytes() == before);
    QCOMPARE(headerTexts(file), headersBefore);
}

void TestJsonPresetFile::strayBytesAfterTheEndAreCut()
{
    fillPattern(workingSystem, 40);
    const SystemBlock saved = workingSystem;
    JsonPresetFile writer;
    const QByteArray text = unscrambled(writer.MakeFileBytes(false));
    // A whole-device text ends with the system array's "]" and the root's "}".
    QVERIFY(text.endsWith("]}"));
    resetDeviceModel();

    // The length is given explicitly because the literal holds a NUL. The trailer includes a
    // second "]}" and a stray "{", and the load must still succeed with the system values intact.
    QByteArray stray("\n\x01\0garbage]}{", 13);
    QVERIFY(writeFile(pathOf("stray.jsah"), scrambledText(text + stray)));
    JsonPresetFile file;
    QVERIFY(file.LoadFile(pathOf("stray.jsah"), false));
    QVERIFY(std::memcmp(&workingSystem, &saved, sizeof saved) == 0);
}

void TestJsonPresetFile::headerCarriedIntoNextSave()
{
    QJsonObject root = foreignRoot(true);
    // On top of foreignRoot's changes: a new user name and an old upload time, two members
    // removed, a non-integer group number and a numeric company_qq.
    root = withMember(root, { "data_info", "data_user_name" }, QStringLiteral("A"));
    root = withMember(root, { "data_info", "data_upload_time" }, QStringLiteral("2001.02.03 04:05:06.007 Sat"));
    root = withMember(root, { "data_info", "data_car_type" }, QJsonValue::Undefined);
    root = withMember(root, { "data_info", "data_head_data" }, QJsonValue::Undefined);
    root = withMember(root, { "data_info", "data_group_num" }, 3.5);
    root = withMember(root, { "pyl", "company_qq" }, 12345);
    QVERIFY(writeFile(pathOf("in.jssh"), fileOf(root)));

    JsonPresetFile file;
    QVERIFY(file.LoadFile(pathOf("in.jssh"), true));
    // Saving must stamp the current time. The 1 ms margins allow for the millisecond rounding of
    // the written stamp.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    QVERIFY(file.SaveFile(pathOf("out.jsah"), false));
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    const QJsonObject saved = rootOf(readFile(pathOf("out.jsah")));
    const QJsonObject info = saved.value("data_info").toObject();
    QCOMPARE(info.value("data_user_name").toString(), QStringLiteral("A"));
    QCOMPARE(saved.value("pyl").toObject().value("company_name").toString(), QStringLiteral("Other Co"));
    QCOMPARE(saved.value("client").toObject().value("company_tel").toString(), QStringLiteral("123"));
    // Members the file lacked or held in another type come back empty or 0.
    QCOMPARE(info.value("data_car_type").toString(), QString());
    QVERIFY(info.value("data_car_type").isString());
    // toInt(-1) returns -1 for a missing or non-integer value, so 0 here means an integer 0 was
    // written.
    QCOMPARE(info.value("data_head_data").toInt(-1), 0);
    QCOMPARE(info.value("data_group_num").toInt(-1), 0);
    // The default "x" is returned only when the member is not a string, so this checks that an
    // empty string was written in place of the number.
    QCOMPARE(saved.value("pyl").toObject().value("company_qq").toString(QStringLiteral("x")), QString());

    const QString written = info.value("data_upload_time").toString();
    // The first 23 characters are the date and time to milliseconds, after which a weekday
    // follows. The 2001 stamp read from the file must not come back.
    const QDateTime stamp = QDateTime::fromString(written.left(23), QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
    QVERIFY2(stamp.isValid() && stamp >= before && stamp <= after, qPrintable(written));
}

// Values past a record's end are ignored, values a file lacks leave their bytes alone, and every
// value is taken as an integer, of which the low 8 bits are stored.
void TestJsonPresetFile::sceneValuesWithinCapacities()
{
    QJsonObject root = foreignRoot(true);
    QJsonObject group = root.value("data").toObject();
    group.insert("group_name", QJsonArray{ 65, 66, 67 });
    QJsonArray row0;
    // Expected stored bytes: 256 gives 0 and 300 gives 44 (low 8 bits), while -1 gives 255. 1.5,
    // "7", null, 1e12 and 2^32+1 give 0, so 2^32+1 is not wrapped to 1.
    const QJsonArray values{ 256, -1, 1.5, "7", 300, QJsonValue::Null, 1e12, 4294967297.0 };
    // 300 values for a 296-byte channel; the filler 9 reaches the last byte, and the 4 past it are
    // ignored.
    for (int i = 0; i < 300; ++i)
        row0.append(i < values.size() ? values.at(i) : QJsonValue(9));
    QJsonArray outputs = group.value("output").toObject().value("output").toArray();
    outputs.replace(0, row0);
    // Channel 1 gets only two values, so only its first two bytes change.
    outputs.replace(1, QJsonArray{ 1, 2 });
    outputs.append(QJsonArray{ 5, 5, 5 });                  // a 17th channel
    group.insert("output", QJsonObject{ { "output", outputs } });
    QJsonArray music = group.value("music").toObject().value("music").toArray();
    // Only the first input row and the first 16 output channels have a place in the record, so
    // these extras must be ignored.
    music.append(QJsonArray{ 77, 77 });                      // a second input row
    group.insert("music", QJsonObject{ { "music", music } });
    root.insert("data", group);
    QVERIFY(writeFile(pathOf("capacity.jssh"), fileOf(root)));

    fillDistinctModel(50);
    const PresetImage before = workingImage;
    JsonPresetFile file;
    QVERIFY(file.LoadFile(pathOf("capacity.jssh"), true));

    QCOMPARE(QByteArray(reinterpret_cast<const char *>(workingImage.name), 16),
             QByteArray("ABC") + QByteArray(reinterpret_cast<const char *>(before.name) + 3, 13));
    const quint8 *channel0 = recordBytes(workingImage.outputs[0]);
    const QList<int> expected{ 0, 255, 0, 0, 44, 0, 0, 0 };
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(int(channel0[i]), expected.at(i));
    QCOMPARE(int(channel0[295]), 9);
    // Two bytes read as a little-endian frequency: 1 | 2 << 8 is 513.
    QCOMPARE(int(workingImage.outputs[1].bands[0].frequency), 1 | 2 << 8);
    QVERIFY(std::memcmp(recordBytes(workingImage.outputs[1]) + 2, recordBytes(before.outputs[1]) + 2, 294) == 0);
    // The first music row still comes from the default model (31 Hz), so input bands are taken
    // from row 0.
    QCOMPARE(int(workingImage.input.bands[0].frequency), 31);
    QVERIFY(std::memcmp(workingImage.reserved, before.reserved, 280) == 0);
}

void TestJsonPresetFile::wholeDeviceGroupsAndSystem()
{
    QJsonObject root = foreignRoot(false);
    QJsonArray system;
    // 50 values for a 48-byte system block; the last two must be ignored.
    for (int i = 0; i < 50; ++i)
        system.append(i);
    root.insert("system", system);
    QJsonArray groups = root.value("data").toArray();
    // Keeps three groups. A whole-device file with fewer groups still loads, and records past the
    // last group are left alone.
    while (groups.size() > 3)
        groups.removeLast();
    root.insert("data", groups);
    QVERIFY(writeFile(pathOf("three.jsah"), fileOf(root)));
    QJsonArray nine = groups;
    // Groups 4 to 7 are copies of group 1, and groups 8 and 9 are empty objects. An empty group is
    // refused elsewhere, so a successful load shows that groups past the seventh are not read.
    for (int i = 3; i < 9; ++i)
        nine.append(i < 7 ? groups.at(0) : QJsonValue(QJsonObject()));
    QVERIFY(writeFile(pathOf("nine.jsah"), fileOf(withMember(root, { "data" }, nine))));

    fillDistinctModel(60);
    PresetImage before[userPresetCount];
    std::copy(std::begin(userPresets), std::end(userPresets), std::begin(before));
    JsonPresetFile file;
    QVERIFY(file.LoadFile(pathOf("three.jsah"), false));
    for (int i = 0; i < 48; ++i)
        QCOMPARE(int(recordBytes(workingSystem)[i]), i);
    QVERIFY(std::memcmp(&systemMirror, &workingSystem, sizeof workingSystem) == 0);
    // With three groups loaded, userPresets[1] takes the third group; every preset from index 2 on
    // keeps the seed-60 pattern.
    QVERIFY(std::memcmp(userPresets[1].outputs, before[1].outputs, sizeof before[1].outputs) != 0);
    for (int p = 2; p < userPresetCount; ++p)
        QVERIFY(std::memcmp(&userPresets[p], &before[p], sizeof before[p]) == 0);

    // Groups past the seventh are ignored, broken or not.
    QVERIFY(file.LoadFile(pathOf("nine.jsah"), false));
}

void TestJsonPresetFile::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("single");
    QTest::newRow("folder missing") << "missing" << true;
    QTest::newRow("folder is a file") << "file" << false;
    QTest::newRow("read-only folder") << "readonly" << true;
    QTest::newRow("disk full, scene file") << "full" << true;
    QTest::newRow("disk full, whole-device file") << "full" << false;
}

void TestJsonPresetFile::failedSaveKeepsOldFile()
{
    QFETCH(QString, failure);
    QFETCH(bool, single);
    const QByteArray old("the old file");
    QString path = pathOf("old.jssh");
    QVERIFY(writeFile(path, old));

    // Stays zeroed except in the disk-full case, where it holds the limit to restore.
    struct rlimit savedLimit {};
    if (failure == "missing") {
        path = pathOf("no/such/folder.jssh");
    } else if (failure == "file") {
        // Uses the existing old.jssh as if it were a folder.
        path = path + "/scene.jssh";
    } else if (failure == "readonly") {
        if (geteuid() == 0)
            QSKIP("permissions do not bind the superuser");
        QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // A file-size limit makes every write past it fail as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
        struct rlimit small = savedLimit;
        // 100 bytes is small enough that both file kinds overrun it.
        small.rlim_cur = 100;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }

    JsonPresetFile file;
    const bool written = file.SaveFile(path, single);
    // The limit and the permissions are restored before any check, because a failing QVERIFY
    // returns at once and would leave them set for later tests and for removing the folder.
    if (failure == "full")
        setrlimit(RLIMIT_FSIZE, &savedLimit);
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!written);
    QCOMPARE(readFile(pathOf("old.jssh")), old);
    // Hidden files are listed too, so no temporary or partial file may be left next to the old
    // one.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ "old.jssh" });
}

// File names are UTF-8 on this system and reach the file system as they are.
void TestJsonPresetFile::unicodeFileName()
{
    JsonPresetFile file;
    const QString name = QStringLiteral("整机 场景 1.jsah");
    QVERIFY(file.SaveFile(pathOf(name), false));
    // The folder holds exactly one file under the given name, not a re-encoded one.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{ name });
    QVERIFY(file.LoadFile(pathOf(name), false));
}

// commLock is free while the file is read: a file that is slow to arrive does not stall the
// communication worker.
void TestJsonPresetFile::lockFreeWhileFileIsRead()
{
    const QString fifo = pathOf("slow.jssh");
    // A FIFO blocks the reader's open and read until this thread writes, which holds the load in
    // the middle of reading the file.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QJsonObject root = foreignRoot(true);
    // A minimal group: one name byte and empty music and output rows, which a load accepts and
    // applies.
    root.insert("data", QJsonObject{ { "group_name", QJsonArray{ 66 } },
                                     { "music", QJsonObject{ { "music", QJsonArray() } } },
                                     { "output", QJsonObject{ { "output", QJsonArray() } } } });
    const QByteArray bytes = fileOf(root);
    QVERIFY(bytes.size() < 4096);     // one write into the pipe

    JsonPresetFile file;
    bool loaded = false;
    // Captures by reference, so the thread must finish before this function returns; the wait
    // comes before the checks that could return early.
    std::unique_ptr<QThread> reader(QThread::create([&] { loaded = file.LoadFile(fifo, true); }));
    reader->start();
    QFile writer(fifo);
    QVERIFY(writer.open(QIODevice::WriteOnly));     // returns once the reader has opened its end
    // Probed while the reader is still waiting for data; it is released at once so the load can
    // take it later.
    const bool lockWasFree = commLock.tryLock();
    if (lockWasFree)
        commLock.unlock();
    writer.write(bytes);
    writer.close();
    // Sixty seconds bounds the wait in case the load never finishes.
    QVERIFY(reader->wait(60000));
    QVERIFY(lockWasFree);
    QVERIFY(loaded);
    // 66 is the only name value in the file, which shows the load finished and applied it.
    QCOMPARE(int(workingImage.name[0]), 66);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestJsonPresetFile)
#include "tst_jsonpresetfile.moc"
