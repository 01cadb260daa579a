// Paints every picture of the theme and writes the resource file that bundles them.
//
// tarsel_picturegen --font <font file> --out <folder> --qrc <file> [--extra <alias>=<file>]...
//
// The pictures go to <folder>/Theme/Default/...; the resource file lists them together with the
// extra files (style sheet, translation, qt.conf), so the whole bundle is one resource file.
#include "drawing.h"
#include "picture.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

// The same relative path serves as the file location under --out and as the alias in the resource
// file.
const QString themeFolder = QStringLiteral("Theme/Default/");

// For example "a" becomes "a.png", and "a.png" is left as it is.
QString fileName(const Picture &pic)
{
    const QString name = QString::fromLatin1(pic.file);
    return name.endsWith(QLatin1String(".png")) ? name : name + QLatin1String(".png");
}

// This reads each scanline as 32-bit QRgb, so it relies on the 32-bit format that render()
// produces. It stops at the first pixel whose alpha is not 255; an empty image counts as opaque.
bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

// Filling with transparent means any pixel the recipe leaves untouched keeps alpha 0, which makes
// the picture non-opaque. painter.end() must run before the image is inspected or converted.
QImage render(const Picture &pic)
{
    QImage image(pic.width, pic.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    pic.recipe(painter, pic);
    painter.end();
    // Opaque pictures are stored without alpha: smaller, and the toolkit draws them faster.
    return isOpaque(image) ? image.convertToFormat(QImage::Format_RGB32)
                           : image.convertToFormat(QImage::Format_ARGB32);
}

// This returns an empty string when the font cannot be added, and main treats that as an error. If
// every family contains "Mono" or "Sharp" it takes the first one; an empty list yields an empty
// string through value(0).
QString loadFont(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return QString();
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // A font collection holds several faces; the plain proportional one reads best.
    for (const QString &family : families) {
        if (!family.contains(QLatin1String("Mono")) && !family.contains(QLatin1String("Sharp")))
            return family;
    }
    return families.value(0);
}

// QSaveFile replaces the target only on commit(), so a failed write leaves any earlier file
// untouched. Picture entries are relative paths, which rcc resolves against the resource file's
// folder, while extra entries are made absolute against the current directory.
bool writeResourceFile(const QString &path, const QStringList &pictures, const QStringList &extras)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString &picture : pictures)
        out << "    <file alias=\"" << picture << "\">" << picture << "</file>\n";
    for (const QString &extra : extras) {
        // The split is at the first '=', so the alias cannot contain '=' but the file path can.
        // main has already checked that '=' is present.
        const int split = extra.indexOf(QLatin1Char('='));
        out << "    <file alias=\"" << extra.left(split) << "\">"
            << QFileInfo(extra.mid(split + 1)).absoluteFilePath() << "</file>\n";
    }
    out << "</qresource>\n</RCC>\n";
    out.flush();
    return file.commit();
}

// It returns the process exit code, so every error path in main can simply return fail(...).
int fail(const QString &message)
{
    std::fprintf(stderr, "tarsel_picturegen: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the tool run without a display while QGuiApplication still
    // provides fonts and painting. A platform the caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption fontOption(QStringLiteral("font"), QStringLiteral("Font file."),
                                        QStringLiteral("file"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Output folder."),
                                       QStringLiteral("folder"));
    const QCommandLineOption qrcOption(QStringLiteral("qrc"), QStringLiteral("Resource file."),
                                       QStringLiteral("file"));
    const QCommandLineOption extraOption(QStringLiteral("extra"),
                                         QStringLiteral("Extra bundle file."),
                                         QStringLiteral("alias=file"));
    parser.addOptions({fontOption, outOption, qrcOption, extraOption});
    parser.addHelpOption();
    parser.process(app);
    if (!parser.isSet(fontOption) || !parser.isSet(outOption) || !parser.isSet(qrcOption))
        return fail(QStringLiteral("--font, --out and --qrc are required"));

    // The font must be registered before any picture is rendered, because recipes build their
    // fonts from this family.
    const QString family = loadFont(parser.value(fontOption));
    if (family.isEmpty())
        return fail(QStringLiteral("cannot load the font ") + parser.value(fontOption));
    setPictureFontFamily(family);

    const QStringList extras = parser.values(extraOption);
    // All extras are checked before any picture is written, so a malformed argument stops the run
    // with nothing produced.
    for (const QString &extra : extras) {
        if (!extra.contains(QLatin1Char('=')))
            return fail(QStringLiteral("bad extra file (want alias=file): ") + extra);
    }

    const QDir out(parser.value(outOption));
    QStringList written;
    QSet<QString> baseNames;
    // The run stops at the first failure. Pictures written before it stay on disk, and the
    // resource file is only written once every picture has been saved.
    for (const Picture &pic : pictureTable()) {
        const QString relative = themeFolder + fileName(pic);
        // Pictures are found by their name without extension, so one base name must not repeat.
        const QString base = relative.left(relative.lastIndexOf(QLatin1Char('.')));
        if (baseNames.contains(base))
            return fail(QStringLiteral("picture listed twice: ") + base);
        baseNames.insert(base);
        const QString path = out.filePath(relative);
        if (!out.mkpath(QFileInfo(path).path()))
            return fail(QStringLiteral("cannot create the folder of ") + path);
        if (!render(pic).save(path, "PNG"))
            return fail(QStringLiteral("cannot write ") + path);
        written << relative;
    }
    if (!writeResourceFile(parser.value(qrcOption), written, extras))
        return fail(QStringLiteral("cannot write ") + parser.value(qrcOption));
    return 0;
}
