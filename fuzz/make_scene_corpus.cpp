// Writes the seed corpus of the scene-file fuzzers: files as the writer makes them, small files
// that are still accepted, and the refusal cases. First argument: folder for the files as stored
// (scrambled); second: folder for their plain JSON texts.
#include "files/jsonpresetfile.h"
#include "files/scenescramble.h"
#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Compact JSON text is the plain form every seed is built, edited and cut in; only writeSeed turns
// it into the stored form.
QByteArray textOf(const QJsonObject &root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The call writeSeed uses to scramble plain text is applied here to the writer's stored bytes
// before parsing, so these seeds depend on it undoing itself; bytes that do not parse give an
// empty object.
QJsonObject rootOf(QByteArray fileBytes)
{
    scrambleSceneBytes(fileBytes);
    return QJsonDocument::fromJson(fileBytes).object();
}

// Returns a copy with the member at the path set, or removed when the value is undefined,
// rebuilding each enclosing object on the way back; a missing or non-object step becomes an empty
// object. For example, {"client","company_brand"} with "XX" replaces only company_brand inside a
// copy of client.
QJsonObject withMember(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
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

// Keeps the text through the end of the marker plus extra bytes, so "\"system\":[" (10 characters)
// with extra 9 ends nine bytes into the array. If the marker is absent, indexOf's -1 still yields
// a prefix of qstrlen(marker) - 1 + extra bytes.
QByteArray cutAfter(const QByteArray &text, const char *marker, int extra)
{
    return text.left(text.indexOf(marker) + int(qstrlen(marker)) + extra);
}

// Each seed goes under the same name into both folders, scrambled in the first and plain in the
// second. The && chain stops at the first failed open or short write, so the JSON file is not
// written when the stored one fails.
bool writeSeed(const QString &fileDir, const QString &jsonDir, const QString &name, const QByteArray &text)
{
    QByteArray stored = text;
    scrambleSceneBytes(stored);
    QFile file(QDir(fileDir).filePath(name));
    QFile json(QDir(jsonDir).filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(stored) == stored.size()
        && json.open(QIODevice::WriteOnly) && json.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE-DIR JSON-DIR\n", argv[0]);
        return 2;
    }
    const QString fileDir = QString::fromLocal8Bit(argv[1]);
    const QString jsonDir = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(fileDir) || !QDir().mkpath(jsonDir))
        return 1;

    // The model is reset before the writer runs, so the two default seeds come from the reset
    // state and not from whatever the model held.
    resetDeviceModel();
    JsonPresetFile writer;
    const QJsonObject scene = rootOf(writer.MakeFileBytes(true));
    const QJsonObject device = rootOf(writer.MakeFileBytes(false));

    QList<QPair<QString, QByteArray>> seeds;
    seeds.append({ "default-scene", textOf(scene) });
    seeds.append({ "default-device", textOf(device) });

    // Presets and system block are changed before the third write so edited-device differs from
    // default-device. Each byte of workingSystem gets i * 37 kept to eight bits, e.g. byte 7 gets
    // 259, stored as 3.
    for (int p = 0; p < userPresetCount; ++p)
        writeFixedName(userPresets[p].name, 14, QStringLiteral("预设 %1").arg(p + 1));
    for (int i = 0; i < int(sizeof workingSystem); ++i)
        recordBytes(workingSystem)[i] = quint8(i * 37);
    seeds.append({ "edited-device", textOf(rootOf(writer.MakeFileBytes(false))) });

    // A group whose arrays hold a single entry each; it becomes the whole data of the small scene
    // and both entries of the small device's data.
    const QJsonObject smallGroup{ { "group_name", QJsonArray{ 66 } },
                                  { "music", QJsonObject{ { "music", QJsonArray{ QJsonArray{ 1 } } } } },
                                  { "output", QJsonObject{ { "output", QJsonArray{ QJsonArray{ 2, 3 } } } } } };
    const QJsonObject smallScene = withMember(scene, { "data" }, smallGroup);
    seeds.append({ "small-scene", textOf(smallScene) });
    QJsonObject smallDevice = withMember(device, { "data" }, QJsonArray{ smallGroup, smallGroup });
    smallDevice = withMember(smallDevice, { "system" }, QJsonArray{ 1, 2 });
    seeds.append({ "small-device", textOf(smallDevice) });
    // The explicit length of 8 keeps the NUL and the bytes after it; a bare literal would end at
    // the NUL.
    seeds.append({ "stray-bytes-after-end", textOf(smallDevice) + QByteArray("\n\0tail]}", 8) });

    // The refusal seeds below each start from a small or default seed and change one member, so
    // any refusal comes from that member alone.
    seeds.append({ "empty", QByteArray() });
    seeds.append({ "wrong-brand", textOf(withMember(smallScene, { "client", "company_brand" }, "XX")) });
    seeds.append({ "wrong-machine-type",
                   textOf(withMember(smallDevice, { "data_info", "data_machine_type" }, "Other")) });
    seeds.append({ "no-pyl", textOf(withMember(smallScene, { "pyl" }, QJsonValue::Undefined)) });
    seeds.append({ "empty-data", textOf(withMember(smallDevice, { "data" }, QJsonArray())) });
    seeds.append({ "empty-group-name",
                   textOf(withMember(smallScene, { "data", "group_name" }, QJsonArray())) });
    // These two are cut from the full default texts so that input ends inside the output and
    // system arrays.
    seeds.append({ "cut-inside-output", cutAfter(textOf(scene), "\"output\":{\"output\":[[", 200) });
    seeds.append({ "cut-inside-system", cutAfter(textOf(device), "\"system\":[", 9) });

    // The first seed that cannot be written ends the run with 1; a wrong argument count gives 2.
    for (const auto &seed : seeds) {
        if (!writeSeed(fileDir, jsonDir, seed.first, seed.second)) {
            std::fprintf(stderr, "cannot write seed %s\n", qPrintable(seed.first));
            return 1;
        }
    }
    return 0;
}
