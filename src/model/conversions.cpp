/*
 * Converts between raw device units, EQ-graph coordinates and text, and encodes and decodes the
 * name fields in GBK. The graph maps use width/3 pixels per decade from 20 Hz and height/24 pixels
 * per dB downward from +12 dB. Every frequency passes through clampToAxis before log10. All GBK
 * text goes through one codec looked up once.
 */
#include "model/conversions.h"

#include "model/devicemodel.h"
#include "model/tables.h"

#include <QDir>
#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QTextCodec *gbkCodec()
{
    // A function-local static, so the codec is looked up once, on first use.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

QString decodeGbk(const char *bytes, int length)
{
    // Decoding stops at the first NUL, or at length if there is none.
    const int end = int(std::find(bytes, bytes + length, '\0') - bytes);
    return gbkCodec()->toUnicode(bytes, end);
}

// Frequencies come from the processor and from files; keep them on the axis before taking log10.
double clampToAxis(double hz)
{
    if (std::isnan(hz))
        return 20.0;
    return std::clamp(hz, 20.0, 20000.0);
}

} // namespace

double gainRawToDb(int raw)
{
    // Raw 600 is 0 dB; 720 gives +12.0 and 480 gives -12.0.
    return (raw - 600) / 10.0;
}

int dbToY(double dB, int height)
{
    // Height 240 gives 10 px per dB, so 0 dB lands on row 120. Adding 0.5 before truncating rounds
    // to the nearest row for non-negative results.
    return int(std::trunc(height / 24.0 * (12.0 - dB) + 0.5));
}

float dbToYF(double dB, int height)
{
    return float(height) / 24.0f * (12.0f - float(dB));
}

double yToDb(int row, int height)
{
    // With height 240, row 115 gives 0.5, returned as 1.0. A height of 0 gives -0.5.
    const double x = height > 0 ? 12.0 - row * 24.0 / height : 0.0;
    return x > 0 ? x + 0.5 : x - 0.5;
}

int freqToX(double hz, int width)
{
    // width / 3 is integer division. Width 600 gives 200 px per decade, so 2000 Hz, which is
    // log10(100) = 2 decades, lands at x = 400.
    return int(std::trunc(std::log10(clampToAxis(hz) / 20.0) * (width / 3)));
}

float freqToXF(double hz, int width)
{
    return float(std::log10(clampToAxis(hz) / 20.0)) * float(width / 3);
}

int xToFreq(int x, int width)
{
    const int decade = width / 3;
    // A width below 3 leaves no pixels per decade; 20 Hz is returned instead of dividing by zero.
    if (decade == 0)
        return 20;
    // For example, x = 400 at width 600 gives 20 x 10^2 = 2000 Hz.
    const double v = 20.0 * std::pow(10.0, double(x) / decade);
    if (v > 20000.0)
        return 20000;
    if (v < 20.0)
        return 20;
    return int(v);
}

int qIndexForValue(double q)
{
    // Returns the first index whose qTable entry is at most q. The last entry is never compared;
    // it is the result when no earlier entry matches.
    if (q >= qTable[0])
        return 0;
    for (int i = 1; i < qTableSize - 1; ++i) {
        if (q >= qTable[i])
            return i;
    }
    return qTableSize - 1;
}

int freqGridIndex(double hz)
{
    if (std::isnan(hz) || hz <= frequencyGrid[0])
        return 0;
    if (hz > frequencyGrid[frequencyGridSize - 1])
        return frequencyGridSize - 1;
    int k = 1;
    // The scan assumes frequencyGrid ascends; because hz is at most the last entry, it stops
    // inside the table.
    while (frequencyGrid[k] < hz)
        ++k;
    // The result is the nearer neighbour, and a tie goes to the upper one, k.
    return (hz - frequencyGrid[k - 1] < frequencyGrid[k] - hz) ? k - 1 : k;
}

double roundHalfUp(double x, int decimals)
{
    const int k = std::max(decimals, 0) + 1;
    const double scale = std::pow(10.0, k);
    // One extra digit is kept and then rounded on. For example, 2.45 with 1 decimal gives 245; the
    // digit 5 makes it 250, so 2.5 is returned. For negative x, r is negative and the digit is
    // just dropped.
    double v = std::trunc(x * scale);
    const double r = std::fmod(v, 10.0);
    v -= r;
    if (r >= 5)
        v += 10;
    return v / scale;
}

QString stringFromFixedBytes(const quint8 *field, int length)
{
    if (!field || length <= 0)
        return QString();
    QByteArray copy(reinterpret_cast<const char *>(field), length);
    // The copy lets the last byte be forced to NUL without touching the field, so an unterminated
    // field still decodes. trimmed then removes padding spaces, such as those in the user preset
    // names after a reset.
    copy[length - 1] = '\0';
    return decodeGbk(copy.constData(), length).trimmed();
}

QByteArray toGbk(const QString &text)
{
    QString untilNul = text;
    const int nul = untilNul.indexOf(QChar(0));
    if (nul >= 0)
        untilNul.truncate(nul);
    return gbkCodec()->fromUnicode(QString::fromUtf8(untilNul.toUtf8()));
}

bool writeFixedName(quint8 *field, int size, const QString &text)
{
    const QByteArray b = toGbk(text);
    // At least one byte must stay for a terminating zero; a 16-byte field takes up to 15 GBK
    // bytes, and the rest is zero-filled.
    if (!field || b.size() >= size)
        return false;
    std::memcpy(field, b.constData(), size_t(b.size()));
    std::memset(field + b.size(), 0, size_t(size - b.size()));
    return true;
}

QString truncateGbk(const QString &text, int n)
{
    const QByteArray b = toGbk(text);
    // n counts GBK bytes, not characters. Text that already fits is returned unchanged.
    if (n >= b.size())
        return text;
    if (n <= 0)
        return QString();
    return decodeGbk(b.constData(), n);
}

bool isNan(double value)
{
    return std::isnan(value);
}

bool isInfinite(double value)
{
    return std::isinf(value);
}

bool dirExists(const QString &path)
{
    return !path.isEmpty() && QDir(path).exists();
}

double parseNumber(const QString &text)
{
    static const QByteArray allowed("0123456789.-");
    QString kept;
    // Every character outside the digits, '.' and '-' is dropped. For example, "-12.5 dB" becomes
    // -12.5, while "1.2.3" fails to convert and gives 0.0.
    for (char c : text.toLatin1()) {
        if (allowed.contains(c))
            kept.append(QLatin1Char(c));
    }
    bool ok = false;
    const double v = kept.toDouble(&ok);
    return ok ? v : 0.0;
}

QPixmap scaledPixmap(const QString &path)
{
    if (path.isEmpty())
        return QPixmap();
    QPixmap pixmap(path);
    if (pixmap.isNull())
        return pixmap;
    const int w = int(pixmap.width() * uiScaleFactor);
    const int h = int(pixmap.height() * uiScaleFactor);
    // At a scale of 1, the pixmap is returned without scaling.
    if (w == pixmap.width() && h == pixmap.height())
        return pixmap;
    return pixmap.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
