#pragma once

#include "model/records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Reads and writes scene files (".jssh": the working scene) and whole-device files (".jsah": the
// system block, the working scene and the six user presets). A file is one compact JSON document,
// scrambled byte by byte. The header objects of the last file accepted are written again into the
// next files, so a file passed on keeps its owner's data.
//
// The model is shared with the communication worker: commLock is held while the model is read or
// written, never while a file is read or written. A file that is refused changes nothing.
class JsonPresetFile {
public:
    struct CompanyRecord {
        QString companyBrand;
        QString companyBriefingEn;
        QString companyBriefingZh;
        QString companyContacts;
        QString companyName;
        QString companyQq;
        QString companyTel;
        QString companyWeb;
        QString companyWeixin;
    };

    struct DataInfoRecord {
        QString dataAndroidVersion;
        QString dataCarBrand;
        QString dataCarType;
        QString dataEffBriefing;
        QString dataEncryptionBool;
        int dataEncryptionByte = 0;
        QString dataGroupName;
        int dataGroupNum = 0;
        int dataHeadData = 0;
        QString dataIosVersion;
        QString dataJsonVersion;
        QString dataMachineType;
        QString dataMcuVersion;
        QString dataPcVersion;
        QString dataUploadTime;
        QString dataUserInfo;
        QString dataUserMailbox;
        QString dataUserName;
        QString dataUserTel;
    };

    // Larger files are refused unread: a whole-device file is well below 1 MiB.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    JsonPresetFile();

    // single: a scene file, else a whole-device file. False when nothing was written; the file
    // that stood at path before is then left as it was.
    bool SaveFile(const QString &path, bool single);
    // True when the file was accepted and applied.
    bool LoadFile(const QString &path, bool single);

    // The file's bytes without the file: what SaveFile writes and what LoadFile reads.
    QByteArray MakeFileBytes(bool single) const;
    bool LoadFileBytes(const QByteArray &fileBytes, bool single);

    const CompanyRecord &pylInfo() const { return PylInfo; }
    const CompanyRecord &clientInfo() const { return ClientInfo; }
    const DataInfoRecord &dataInfo() const { return DataInfo; }

private:
    // What a file is made from and applied to: copies of the shared model, so that the model is
    // locked only while they are taken or committed, and a refused file leaves it untouched.
    struct ModelCopy {
        PresetImage working;
        PresetImage presets[userPresetCount];
        SystemBlock system;
    };
    struct Headers {
        CompanyRecord pyl;
        CompanyRecord client;
        DataInfoRecord dataInfo;
    };

    // The caller holds commLock.
    static void CopyModel(ModelCopy &model);
    static std::optional<QJsonObject> ParseRoot(const QByteArray &text);

    QJsonObject MakePylObject() const;
    QJsonObject MakeClientObject() const;
    QJsonObject MakeDataInfoObject() const;
    // Group 0 is the working scene, groups 1..6 the user presets.
    static QJsonObject MakeGroupObject(const ModelCopy &model, int group);
    static QJsonObject MakeWorkingGroupObject(const ModelCopy &model) { return MakeGroupObject(model, 0); }
    QJsonObject MakeSingleFileObject(const ModelCopy &model) const;
    QJsonObject MakeCompleteFileObject(const ModelCopy &model) const;

    // "pyl" and "client" share one layout.
    static CompanyRecord ReadCompanyObject(const QJsonObject &object);
    static CompanyRecord ReadPylObject(const QJsonObject &object) { return ReadCompanyObject(object); }
    static CompanyRecord ReadClientObject(const QJsonObject &object) { return ReadCompanyObject(object); }
    static DataInfoRecord ReadDataInfoObject(const QJsonObject &object);

    static bool CheckHeader(const QJsonObject &root, const QString &fileType, Headers &headers);
    static bool ApplyGroup(const QJsonObject &group, PresetImage &image);
    static bool ApplyWorkingGroup(const QJsonObject &group, ModelCopy &model) { return ApplyGroup(group, model.working); }
    static bool LoadSingle(const QJsonObject &root, Headers &headers, ModelCopy &model);
    static bool LoadComplete(const QJsonObject &root, Headers &headers, ModelCopy &model);

    CompanyRecord PylInfo;
    CompanyRecord ClientInfo;
    DataInfoRecord DataInfo;
    int scrambleBlockLength;
};
