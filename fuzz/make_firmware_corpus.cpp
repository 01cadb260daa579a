// Writes the seed corpus of the firmware-file fuzzer into the folder given as the argument: files
// of both families and sizes with each mix of parts, and files at the edges of the parts' places.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr int large = 0x40004;     // the smallest large file

struct Tag {
    int at;
    const char *text;
};

// Bytes that hold no tag by chance, with the tags written in.
QByteArray firmware(int size, std::initializer_list<Tag> tags)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + 5) % 0x40);
    for (const Tag &tag : tags)
        data.replace(tag.at, 4, tag.text);
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir))
        return 1;

    const QList<QPair<QString, QByteArray>> seeds {
        { "small-mcu", firmware(10, { { 0, "WMCU" } }) },
        { "small-mcu-and-panel", firmware(300, { { 0, "DMCU" }, { 100, "DPAN" } }) },
        { "small-panel", firmware(80, { { 10, "DPAN" } }) },
        { "largest-small", firmware(0x40003, { { 0, "DDSP" }, { 0x40004 - 8, "DMCU" } }) },
        { "large-all-three", firmware(0x40008 + 464, { { 0, "WDSP" }, { 0x40004, "WMCU" }, { 0x40008 + 200, "WPAN" } }) },
        { "large-dsp-only", firmware(large + 100, { { 0, "DDSP" } }) },
        { "large-panel-after-dsp", firmware(large + 100, { { 0, "DDSP" }, { 0x3FFFF, "DPAN" } }) },
        { "large-panel-on-dsp-end", firmware(large + 100, { { 0, "DDSP" }, { 0x3FFFE, "DPAN" } }) },
        { "mcu-of-3-bytes", firmware(100, { { 0, "DMCU" }, { 7, "DPAN" } }) },
        { "mcu-of-4-bytes", firmware(100, { { 0, "DMCU" }, { 8, "DPAN" } }) },
        { "panel-in-the-last-bytes", firmware(100, { { 0, "DMCU" }, { 93, "DPAN" } }) },
        { "large-mcu-only", firmware(large + 100, { { 0x40004, "DMCU" } }) },
    };
    for (const auto &seed : seeds) {
        QFile file(QDir(dir).filePath(seed.first));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.second) != seed.second.size()) {
            std::fprintf(stderr, "cannot write seed %s\n", qPrintable(seed.first));
            return 1;
        }
    }
    return 0;
}
