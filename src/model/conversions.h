#pragma once

// Conversions between the raw device units of the model and what the windows draw and show, and
// the GBK handling of the processor's fixed-size name fields.
//
// The EQ graph spans three decades (20 Hz at x = 0, 20 kHz at x = width) and +12 dB at row 0 to
// -12 dB at row = height.

#include <QByteArray>
#include <QPixmap>
#include <QString>

#include <QtGlobal>

double gainRawToDb(int raw);
int dbToY(double dB, int height);
float dbToYF(double dB, int height);
// Rounded half a dB away from zero, so that callers truncating it get the nearest whole dB.
double yToDb(int row, int height);
int freqToX(double hz, int width);
float freqToXF(double hz, int width);
int xToFreq(int x, int width);

int qIndexForValue(double q);
int freqGridIndex(double hz);

double roundHalfUp(double x, int decimals);

// Name fields hold GBK text; these encode and decode it explicitly, whatever the locale codec is.
QString stringFromFixedBytes(const quint8 *field, int length);
QByteArray toGbk(const QString &text);
bool writeFixedName(quint8 *field, int size, const QString &text);
QString truncateGbk(const QString &text, int n);

bool isNan(double value);
bool isInfinite(double value);
bool dirExists(const QString &path);
double parseNumber(const QString &text);
QPixmap scaledPixmap(const QString &path);
