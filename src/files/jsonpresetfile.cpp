/*
 * Turns the shared device model into scrambled JSON files and applies such files back to it. To
 * save, MakeFileBytes copies the model under commLock and builds a root object: a scene file holds
 * one group object, and a whole-device file holds the system bytes and an array of groups. The
 * root is then compacted and scrambled, and SaveFile writes it. To load, LoadFileBytes unscrambles
 * with the same function and parses the root, repairing a tail if needed. CheckHeader then
 * validates it, the groups go into a fresh copy of the model, and only an accepted file is
 * committed to the working image, the mirrors and the header members. Tables of JSON keys and
 * member pointers drive both the writing and the reading of the header objects, so each key is
 * written and read through the same field.
 */
#include "files/jsonpresetfile.h"

#include "files/scenescramble.h"
#include "model/devicemodel.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1String>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

using Company = JsonPresetFile::CompanyRecord;
using DataInfoRec = JsonPresetFile::DataInfoRecord;

// Shared by makeCompanyObject and ReadCompanyObject. A field added here is therefore both written
// and read, under the same key, for "pyl" and for "client" alike.
const std::pair<QLatin1String, QString Company::*> companyFields[] = {
    { QLatin1String("company_brand"), &Company::companyBrand },
    { QLatin1String("company_briefing_en"), &Company::companyBriefingEn },
    { QLatin1String("company_briefing_zh"), &Company::companyBriefingZh },
    { QLatin1String("company_contacts"), &Company::companyContacts },
    { QLatin1String("company_name"), &Company::companyName },
    { QLatin1String("company_qq"), &Company::companyQq },
    { QLatin1String("company_tel"), &Company::companyTel },
    { QLatin1String("company_web"), &Company::companyWeb },
    { QLatin1String("company_weixin"), &Company::companyWeixin },
};

// Named on its own because MakeDataInfoObject writes this key a second time, after the table loop,
// replacing the stored value with the current time.
const QLatin1String uploadTimeKey("data_upload_time");

// Every field here is written and read as a JSON string, data_encryption_bool included.
const std::pair<QLatin1String, QString DataInfoRec::*> dataInfoTextFields[] = {
    { QLatin1String("data_android_version"), &DataInfoRec::dataAndroidVersion },
    { QLatin1String("data_car_brand"), &DataInfoRec::dataCarBrand },
    { QLatin1String("data_car_type"), &DataInfoRec::dataCarType },
    { QLatin1String("data_eff_briefing"), &DataInfoRec::dataEffBriefing },
    { QLatin1String("data_encryption_bool"), &DataInfoRec::dataEncryptionBool },
    { QLatin1String("data_group_name"), &DataInfoRec::dataGroupName },
    { QLatin1String("data_ios_version"), &DataInfoRec::dataIosVersion },
    { QLatin1String("data_json_version"), &DataInfoRec::dataJsonVersion },
    { QLatin1String("data_machine_type"), &DataInfoRec::dataMachineType },
    { QLatin1String("data_mcu_version"), &DataInfoRec::dataMcuVersion },
    { QLatin1String("data_pc_version"), &DataInfoRec::dataPcVersion },
    { uploadTimeKey, &DataInfoRec::dataUploadTime },
    { QLatin1String("data_user_info"), &DataInfoRec::dataUserInfo },
    { QLatin1String("data_user_mailbox"), &DataInfoRec::dataUserMailbox },
    { QLatin1String("data_user_name"), &DataInfoRec::dataUserName },
    { QLatin1String("data_user_tel"), &DataInfoRec::dataUserTel },
};

// Written as JSON numbers and read back through integerValue, so a missing or malformed value
// loads as 0.
const std::pair<QLatin1String, int DataInfoRec::*> dataInfoNumberFields[] = {
    { QLatin1String("data_encryption_byte"), &DataInfoRec::dataEncryptionByte },
    { QLatin1String("data_group_num"), &DataInfoRec::dataGroupNum },
    { QLatin1String("data_head_data"), &DataInfoRec::dataHeadData },
};

// Keys of the root and group objects. The file type strings are compared exactly by CheckHeader.
const QLatin1String fileTypeKey("fileType");
const QLatin1String singleFileType("single");
const QLatin1String completeFileType("complete");
const QLatin1String pylKey("pyl");
const QLatin1String clientKey("client");
const QLatin1String dataInfoKey("data_info");
const QLatin1String systemKey("system");
const QLatin1String dataKey("data");
const QLatin1String groupNameKey("group_name");
const QLatin1String musicKey("music");
const QLatin1String outputKey("output");
const QLatin1String machineTypeKey("data_machine_type");
const QLatin1String brandKey("company_brand");

const QLatin1String uploadTimeFormat("yyyy.MM.dd hh:mm:ss.zzz ddd");

// A whole number in the range of int; anything else (fractions, strings, arrays, huge numbers)
// reads as 0.
int integerValue(const QJsonValue &value)
{
    // JSON numbers are doubles. For example, 3.0 gives 3, 2.5 gives 0, the string "7" gives 0, and
    // 3e10 gives 0 because it exceeds the int range.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (number != std::trunc(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return 0;
    // The range check above keeps this conversion defined.
    return int(number);
}

QJsonArray byteArray(const quint8 *bytes, int count)
{
    // Each byte becomes a JSON number from 0 to 255, and the array has exactly count entries.
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(int(bytes[i]));
    return array;
}

// Values beyond the record's capacity are ignored; bytes the file does not reach keep their value.
void storeBytes(const QJsonArray &values, quint8 *bytes, int capacity)
{
    // For example, 20 values for a 16-byte record fill bytes 0..15. 5 values fill bytes 0..4 and
    // leave 5..15 as the model copy had them.
    const int count = std::min(int(values.size()), capacity);
    for (int i = 0; i < count; ++i)
        bytes[i] = quint8(integerValue(values.at(i)) & 0xFF);
}

} // namespace

// Starts the headers with fixed defaults, so files saved before any file has been loaded still
// carry complete pyl, client and data_info objects. The block length is the format's own.
JsonPresetFile::JsonPresetFile()
    : scrambleBlockLength(sceneScrambleBlockLength)
{
    PylInfo.companyBrand = QLatin1String(organizationName);
    PylInfo.companyBriefingEn =
        QStringLiteral("VZ designs car-audio signal processors and the software that tunes them.");
    PylInfo.companyBriefingZh = QStringLiteral("VZ 专注于车载音频数字信号处理器及其调音软件。");
    PylInfo.companyContacts = QStringLiteral("VZ Service");
    PylInfo.companyName = QStringLiteral("VZ Audio Technology Co., Ltd.");
    PylInfo.companyQq = QStringLiteral("VZ-Audio");
    PylInfo.companyTel = QStringLiteral("020-00000000");
    PylInfo.companyWeb = QLatin1String(organizationDomain);
    PylInfo.companyWeixin = QStringLiteral("VZAUDIO");

    ClientInfo.companyBrand = QLatin1String(clientBrandCode);
    ClientInfo.companyBriefingEn = QStringLiteral("Oxl");
    ClientInfo.companyBriefingZh = QStringLiteral("Oxl");
    ClientInfo.companyContacts = QStringLiteral("020-XXXXXXXX");
    ClientInfo.companyName = QLatin1String(organizationName);
    ClientInfo.companyQq = QStringLiteral("QQ");
    ClientInfo.companyTel = QStringLiteral("020-XXXXXXXX");
    ClientInfo.companyWeb = QLatin1String(organizationDomain);
    ClientInfo.companyWeixin = QStringLiteral("WEIXIN");

    DataInfo.dataAndroidVersion = QStringLiteral("(Beta V1.02)");
    DataInfo.dataCarBrand = QStringLiteral("2016-02-30");
    DataInfo.dataCarType = QStringLiteral("Universal");
    DataInfo.dataEffBriefing = QStringLiteral("木吉他");
    DataInfo.dataEncryptionBool = QStringLiteral("0");
    DataInfo.dataEncryptionByte = 0;
    DataInfo.dataGroupName = QStringLiteral("Share");
    DataInfo.dataGroupNum = 0;
    DataInfo.dataHeadData = 94;
    DataInfo.dataIosVersion = QStringLiteral("(Beta V");
    DataInfo.dataJsonVersion = QStringLiteral("JsonV1.00");
    DataInfo.dataMachineType = QLatin1String(applicationName);
    DataInfo.dataMcuVersion = QLatin1String(expectedDeviceId);
    DataInfo.dataPcVersion = QLatin1String(softwareVersion);
    DataInfo.dataUserInfo = QStringLiteral("MC");
    DataInfo.dataUserMailbox = QString();
    DataInfo.dataUserName = QStringLiteral("User");
    DataInfo.dataUserTel = QStringLiteral("000-00000000");
}

bool JsonPresetFile::SaveFile(const QString &path, bool single)
{
    // Nothing is opened or created at path when no bytes were made.
    const QByteArray bytes = MakeFileBytes(single);
    if (bytes.isEmpty())
        return false;
    // Written beside the old file and renamed over it only once complete, so that a full disk
    // or a broken write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // commit() overlooks a flush that wrote only part of the buffer (a disk filling up), so
    // flush here, where a short write is seen.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    // commit() replaces the file at path only now, and its result is the result of the save.
    return file.commit();
}

bool JsonPresetFile::LoadFile(const QString &path, bool single)
{
    QFile file(path);
    // An unreadable or missing file is refused before any model state is touched.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte more than allowed tells a file that is too large from one that just fits, also
    // for files whose size the system does not report.
    const QByteArray bytes = file.read(maxFileSize + 1);
    // A read error is refused here rather than handing partial bytes to the parser.
    if (file.error() != QFileDevice::NoError)
        return false;
    // A read of maxFileSize + 1 bytes is refused there by its size check.
    return LoadFileBytes(bytes, single);
}

QByteArray JsonPresetFile::MakeFileBytes(bool single) const
{
    // The copy is taken in its own scope so that commLock is released before the JSON is built and
    // scrambled.
    const auto model = std::make_unique<ModelCopy>();
    {
        QMutexLocker lock(&commLock);
        CopyModel(*model);
    }
    const QJsonObject root = single ? MakeSingleFileObject(*model) : MakeCompleteFileObject(*model);
    if (root.isEmpty())
        return {};
    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // XOR with the key is its own inverse, so LoadFileBytes undoes this layer with the same call.
    scrambleSceneBytes(bytes, scrambleBlockLength);
    return bytes;
}

bool JsonPresetFile::LoadFileBytes(const QByteArray &fileBytes, bool single)
{
    // The size is checked before any work, so an oversized file costs no parsing.
    if (fileBytes.size() > maxFileSize)
        return false;
    QByteArray text = fileBytes;
    // The bytes are unscrambled in a copy, because the input is const.
    scrambleSceneBytes(text, scrambleBlockLength);
    const std::optional<QJsonObject> root = ParseRoot(text);
    if (!root)
        return false;

    Headers headers;
    // The lock is taken before the copy and held until the commit. The worker therefore cannot
    // change the model in between and have that change overwritten by the stale copy. Records the
    // file does not reach keep the model's current values.
    const auto model = std::make_unique<ModelCopy>();
    QMutexLocker lock(&commLock);
    CopyModel(*model);
    const bool accepted = single ? LoadSingle(*root, headers, *model)
                                 : LoadComplete(*root, headers, *model);
    // On refusal the copy is dropped and the QMutexLocker releases the lock, so the model is
    // unchanged.
    if (!accepted)
        return false;
    // The mirrors take the file too: the caller asks for it to be sent as a whole, and the change
    // detection must not send it a second time record by record.
    workingImage = model->working;
    deviceMirror = model->working;
    // A scene file carries only the working scene, so the user presets and the system block stay
    // as they were.
    if (!single) {
        std::copy(std::begin(model->presets), std::end(model->presets), std::begin(userPresets));
        workingSystem = model->system;
        systemMirror = model->system;
    }
    // The headers belong to this object, not to the shared model, so they are set after the worker
    // is released.
    lock.unlock();

    PylInfo = headers.pyl;
    ClientInfo = headers.client;
    DataInfo = headers.dataInfo;
    return true;
}

void JsonPresetFile::CopyModel(ModelCopy &model)
{
    // Copies the working image, every user preset and the working system block. Mirrors are not
    // copied, because files are made from and applied to the working state.
    model.working = workingImage;
    std::copy(std::begin(userPresets), std::end(userPresets), std::begin(model.presets));
    model.system = workingSystem;
}

std::optional<QJsonObject> JsonPresetFile::ParseRoot(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // Stray bytes may follow the document's closing "]}" after a line feed; only those are
        // cut away. A text without that end was cut off, and closing it here would accept the
        // file with its last array short.
        const int nul = text.indexOf('\0');
        const QString whole = QString::fromUtf8(nul < 0 ? text : text.left(nul));
        const int end = whole.indexOf(QLatin1String("]}\n"));
        if (end < 0)
            return std::nullopt;
        const QString repaired = whole.left(end) + QLatin1String("]}");
        document = QJsonDocument::fromJson(repaired.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
    }
    // A valid JSON array at the root is refused, because every key lookup needs an object.
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

QJsonObject makeCompanyObject(const Company &company)
{
    QJsonObject object;
    for (const auto &field : companyFields)
        object.insert(field.first, company.*field.second);
    return object;
}

} // namespace

QJsonObject JsonPresetFile::MakePylObject() const
{
    return makeCompanyObject(PylInfo);
}

QJsonObject JsonPresetFile::MakeClientObject() const
{
    return makeCompanyObject(ClientInfo);
}

QJsonObject JsonPresetFile::MakeDataInfoObject() const
{
    QJsonObject object;
    for (const auto &field : dataInfoTextFields)
        object.insert(field.first, DataInfo.*field.second);
    for (const auto &field : dataInfoNumberFields)
        object.insert(field.first, DataInfo.*field.second);
    object.insert(uploadTimeKey, QDateTime::currentDateTime().toString(uploadTimeFormat));
    return object;
}

QJsonObject JsonPresetFile::MakeGroupObject(const ModelCopy &model, int group)
{
    // Callers pass 0..userPresetCount: group 0 is the working image, and group g is presets[g -
    // 1].
    const PresetImage &image = group == 0 ? model.working : model.presets[group - 1];
    QJsonArray outputs;
    for (const OutputChannelRecord &channel : image.outputs)
        outputs.append(byteArray(recordBytes(channel), int(sizeof channel)));

    QJsonObject object;
    object.insert(groupNameKey, byteArray(image.name, sceneNameSize));
    // The music part nests one level: {"music": {"music": [[input bytes]]}}. ApplyGroup reads only
    // the first row.
    object.insert(musicKey, QJsonObject{ { musicKey, QJsonArray{ byteArray(recordBytes(image.input),
                                                                            int(sizeof image.input)) } } });
    // The output part nests the same way: {"output": {"output": [[channel 0 bytes], ...]}}.
    object.insert(outputKey, QJsonObject{ { outputKey, outputs } });
    return object;
}

QJsonObject JsonPresetFile::MakeSingleFileObject(const ModelCopy &model) const
{
    QJsonObject root;
    root.insert(pylKey, MakePylObject());
    root.insert(clientKey, MakeClientObject());
    root.insert(dataInfoKey, MakeDataInfoObject());
    // In a scene file, "data" is a single group object; in a whole-device file it is an array.
    root.insert(dataKey, MakeWorkingGroupObject(model));
    root.insert(fileTypeKey, singleFileType);
    return root;
}

QJsonObject JsonPresetFile::MakeCompleteFileObject(const ModelCopy &model) const
{
    QJsonArray groups;
    // The loop includes userPresetCount, so the array holds one more group than there are user
    // presets, with the working scene first.
    for (int group = 0; group <= userPresetCount; ++group)
        groups.append(MakeGroupObject(model, group));

    QJsonObject root;
    root.insert(fileTypeKey, completeFileType);
    root.insert(pylKey, MakePylObject());
    root.insert(clientKey, MakeClientObject());
    root.insert(dataInfoKey, MakeDataInfoObject());
    // The system block is written as one flat byte array, not as a group.
    root.insert(systemKey, byteArray(recordBytes(model.system), int(sizeof model.system)));
    root.insert(dataKey, groups);
    return root;
}

JsonPresetFile::CompanyRecord JsonPresetFile::ReadCompanyObject(const QJsonObject &object)
{
    CompanyRecord company;
    for (const auto &field : companyFields)
        company.*field.second = object.value(field.first).toString();
    return company;
}

JsonPresetFile::DataInfoRecord JsonPresetFile::ReadDataInfoObject(const QJsonObject &object)
{
    DataInfoRecord info;
    for (const auto &field : dataInfoTextFields)
        info.*field.second = object.value(field.first).toString();
    // Fractions, strings and out-of-range numbers read as 0 (see integerValue).
    for (const auto &field : dataInfoNumberFields)
        info.*field.second = integerValue(object.value(field.first));
    return info;
}

bool JsonPresetFile::CheckHeader(const QJsonObject &root, const QString &fileType, Headers &headers)
{
    // Each check refuses the file: data_info and client must be non-empty objects, the file type
    // must match, the machine type must equal applicationName and the brand must equal
    // clientBrandCode. A scene file offered as a whole-device file fails at the file type.
    const QJsonObject dataInfo = root.value(dataInfoKey).toObject();
    if (dataInfo.isEmpty())
        return false;
    const QJsonObject client = root.value(clientKey).toObject();
    if (client.isEmpty())
        return false;
    if (root.value(fileTypeKey).toString() != fileType)
        return false;
    if (dataInfo.value(machineTypeKey).toString() != QLatin1String(applicationName))
        return false;
    if (client.value(brandKey).toString() != QLatin1String(clientBrandCode))
        return false;
    // pyl is checked last. headers is filled only once every check has passed.
    const QJsonObject pyl = root.value(pylKey).toObject();
    if (pyl.isEmpty())
        return false;
    headers.pyl = ReadPylObject(pyl);
    headers.client = ReadClientObject(client);
    headers.dataInfo = ReadDataInfoObject(dataInfo);
    return true;
}

bool JsonPresetFile::ApplyGroup(const QJsonObject &group, PresetImage &image)
{
    // All three parts must be present and non-empty before any byte is stored, so a group missing
    // one leaves its image untouched.
    const QJsonArray name = group.value(groupNameKey).toArray();
    if (name.isEmpty())
        return false;
    const QJsonObject music = group.value(musicKey).toObject();
    if (music.isEmpty())
        return false;
    const QJsonObject output = group.value(outputKey).toObject();
    if (output.isEmpty())
        return false;

    storeBytes(name, image.name, sceneNameSize);
    const QJsonArray musicRows = music.value(musicKey).toArray();
    // An empty music list is accepted and keeps the input record as it was.
    if (!musicRows.isEmpty())
        storeBytes(musicRows.first().toArray(), recordBytes(image.input), int(sizeof image.input));
    const QJsonArray outputRows = output.value(outputKey).toArray();
    // Extra rows are ignored. With fewer rows than channels, the remaining channels keep their
    // bytes.
    const int rows = std::min(int(outputRows.size()), outputChannelCount);
    for (int c = 0; c < rows; ++c)
        storeBytes(outputRows.at(c).toArray(), recordBytes(image.outputs[c]),
                   int(sizeof image.outputs[c]));
    return true;
}

bool JsonPresetFile::LoadSingle(const QJsonObject &root, Headers &headers, ModelCopy &model)
{
    // The data value is read as an object. An array there reads as an empty object, so ApplyGroup
    // refuses it.
    return CheckHeader(root, singleFileType, headers)
        && ApplyWorkingGroup(root.value(dataKey).toObject(), model);
}

bool JsonPresetFile::LoadComplete(const QJsonObject &root, Headers &headers, ModelCopy &model)
{
    if (!CheckHeader(root, completeFileType, headers))
        return false;
    // A missing or empty system array refuses the file. Because only the copy is written, storing
    // the system bytes before the groups are checked leaves nothing behind on refusal.
    const QJsonArray system = root.value(systemKey).toArray();
    if (system.isEmpty())
        return false;
    storeBytes(system, recordBytes(model.system), int(sizeof model.system));
    const QJsonArray groups = root.value(dataKey).toArray();
    if (groups.isEmpty())
        return false;
    // Groups beyond the working scene and the user presets are ignored. A shorter array leaves the
    // remaining presets as they are.
    const int count = std::min(int(groups.size()), 1 + userPresetCount);
    for (int j = 0; j < count; ++j) {
        PresetImage &image = j == 0 ? model.working : model.presets[j - 1];
        // One malformed group refuses the whole file, including the groups already applied to the
        // copy.
        if (!ApplyGroup(groups.at(j).toObject(), image))
            return false;
    }
    return true;
}
