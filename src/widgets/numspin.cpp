#include "widgets/numspin.h"

#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "model/tables.h"
#include "widgets/scenejobrefusal.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

constexpr double delayStepsPerMs = 48;
constexpr double maximumDelayMs = 20;
constexpr double inchesPerMetre = 3.2808 * 12;
constexpr int selectAllDelayMs = 20;

// Speed of sound in m/s for the cm and inch units.
double speedOfSound(double base)
{
    return base + 0.6 * (soundTemperature - 50);
}

// Truncates toward zero into the int range: typed numbers of many digits must not overflow.
int truncToInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(x);
}

int clampToInt(qint64 x)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), x, std::numeric_limits<int>::max()));
}

// Where the current load of the model stands with its one data-error question.
enum class LoadReport { NoLoad, Awaited, Given };
LoadReport loadReport = LoadReport::NoLoad;

// printf's %g: at most six significant digits, the shorter of fixed and exponent notation.
QString general(double x)
{
    return QString::number(x, 'g', 6);
}

} // namespace

NumSpin::NumSpin(QWidget *parent)
    : QSpinBox(parent)
    , validator(new QRegExpValidator(QRegExp(QStringLiteral("-?[0-9]{0,9}\\.?[0-9]{0,9}")), this))
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFocusPolicy(Qt::ClickFocus);
}

void NumSpin::setValueKind(int kind, bool refresh)
{
    valueKind = kind;
    if (refresh)
        setValue(value());
}

void NumSpin::setValueRange(int min, int max)
{
    minimumValue = min;
    maximumValue = max;
    setRange(min, max);
}

void NumSpin::setValueStep(double s)
{
    step = s;
    setSingleStep(truncToInt(s));
}

void NumSpin::setValueOffset(double o)
{
    offset = truncToInt(o);
}

void NumSpin::setNormalImage(const QString &path)
{
    normalImageStyle = QStringLiteral("border-image:url(") + path + QStringLiteral(")");
    setStyleSheet(normalImageStyle);
}

void NumSpin::setCheckedValue(int v)
{
    pendingValue = v;
    if (v >= minimumValue && v <= maximumValue) {
        // A refresh finds most fields showing their value already: the box would only be painted
        // again.
        if (v != value() || text() != shownTextFor(v))
            setValue(v);
        return;
    }
    QPointer<NumSpin> alive(this);
    // Claimed before the question: its event loop may show more of the same load, which must
    // not stack a second question on the first.
    if (!suppressDataErrorBox && mayAskAboutLoad())
        reportDataError(valueKind, v);
    // The question runs an event loop of its own, in which the window may have gone.
    if (alive)
        setValue(v);
}

void NumSpin::beginModelLoad()
{
    loadReport = LoadReport::Awaited;
}

bool NumSpin::loadAwaitsReport()
{
    return loadReport == LoadReport::Awaited;
}

void NumSpin::reportLoadedValue(int kind, int v)
{
    if (!suppressDataErrorBox && mayAskAboutLoad())
        reportDataError(kind, v);
}

bool NumSpin::mayAskAboutLoad()
{
    switch (loadReport) {
    case LoadReport::NoLoad:
        return true;
    case LoadReport::Awaited:
        loadReport = LoadReport::Given;
        return true;
    case LoadReport::Given:
        break;
    }
    return false;
}

// A reset the program cannot start yet (another job rewrites the scene, or the processor is still
// being read) is told as such, and the question is asked again: the user's choice is neither lost
// nor taken for done, and the warnings are silenced only once the reset is under way.
void NumSpin::reportDataError(int kind, int v)
{
    for (;;) {
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        QPushButton *ignore = box.addButton(tr("忽略"), QMessageBox::ActionRole);
        QPushButton *restore = box.addButton(tr("恢复出厂"), QMessageBox::ActionRole);
        box.setText(tr("检测到数据错误！"));
        box.setInformativeText(dataErrorWord(kind) + tr("Pos数据错误：") + QString::number(v));
        // Two action buttons and no escape button: only a choice ends the question.
        box.exec();

        if (box.clickedButton() == ignore) {
            suppressDataErrorBox = 0;
            return;
        }
        if (box.clickedButton() != restore)
            return;
        if (!deviceConnected || startFactoryReset()) {
            suppressDataErrorBox = 1;
            return;
        }
    }
}

bool NumSpin::startFactoryReset()
{
    if (SceneJobRefusal::refused())
        return false;
    QMutexLocker lock(&commLock);
    SceneJobs &jobs = sceneJobs();
    // The connection may have ended meanwhile: nothing to reset, and nothing to ask again.
    if (!jobs.mayBegin())
        return !deviceConnected;
    jobs.begin(SceneJobs::Kind::FactoryReset);
    jobs.raise();
    return true;
}

QString NumSpin::dataErrorWord(int kind)
{
    switch (kind) {
    case EqQKind:
        return tr("Q值");
    case EqFrequencyKind:
        return tr("EQ频率");
    case EqGainKind:
        return tr("EQ增益");
    case ChannelGainKind:
        return tr("通道音量");
    case DelayMsKind:
    case DelayCmKind:
    case DelayInchKind:
        return tr("延时");
    case CrossoverFrequencyKind:
        return tr("高低通频率");
    case MasterVolumeKind:
        return tr("主音量");
    case MixLevelKind:
        return tr("混音");
    case BassPhaseKind:
        return tr("低音相位");
    default:
        return QString();
    }
}

void NumSpin::stepUpOnce()
{
    stepOnce(true);
}

void NumSpin::stepDownOnce()
{
    stepOnce(false);
}

void NumSpin::stepOnce(bool up)
{
    // While the user types, the toolkit has already read the text its own way; the step starts
    // from the value the user sees.
    takeTypedText();
    stepUpward = up;
    pendingValue = value();
    setValue(steppedValue(pendingValue, up));
    emit spinValue_Changed(value(), Route);
}

int NumSpin::steppedValue(int v, bool up) const
{
    if (valueKind == CrossoverFrequencyKind && v > 50)
        return nextGridFrequency(v, up);
    const int delta = valueKind == ReversedLevelKind ? -1 : 1;
    const qint64 next = qint64(v) + (up ? delta : -delta);
    return clampToInt(next);
}

int NumSpin::nextGridFrequency(int v, bool up) const
{
    const int i = freqGridIndex(v);
    if (up) {
        const int next = truncToInt(frequencyGrid[qMin(i + 1, frequencyGridSize - 1)]);
        return qMin(next, maximumValue);
    }
    const int next = truncToInt(frequencyGrid[qMax(i - 1, 0)]);
    return qMax(next, minimumValue);
}

void NumSpin::commitEditedText()
{
    // Text that still reads as the current value keeps the raw value: reading back a rounded
    // centimetre or inch text would move the delay by a step or two.
    takeTypedText();
    setValue(value());
    emit spinValue_Changed(value(), Route);
}

bool NumSpin::takeTypedText()
{
    const QString typed = text();
    if (typed == shownTextFor(value()))
        return false;
    setValue(valueFromDisplayText(typed));
    return true;
}

QString NumSpin::shownTextFor(int v) const
{
    if (!specialValueText().isEmpty() && v == minimum())
        return specialValueText();
    return prefix() + textFromValue(v) + suffix();
}

bool NumSpin::isOffText(const QString &text) const
{
    // The windows set the word from their own translation context; the field's own special text is
    // what it shows.
    if (!specialValueText().isEmpty() && text == specialValueText())
        return true;
    return text == tr("关闭");
}

double NumSpin::delayMs(int v) const
{
    return v == maximumValue ? maximumDelayMs : v / delayStepsPerMs;
}

QString NumSpin::textFromValue(int v) const
{
    switch (valueKind) {
    case EqQKind:
        return QString::number(qTable[qBound(0, v, qTableSize - 1)], 'f', 3);
    case EqFrequencyKind:
    case MixLevelKind:
    case PlainNumberKind:
    case PlainNumberAltKind:
        return QString::number(v);
    case EqGainKind:
        return QString::number((v - offset) / step, 'f', 1);
    case ChannelGainKind:
        return QString::number((v - offset) / step, 'f', 1) + QStringLiteral("dB");
    case DelayMsKind:
        return QString::number(roundHalfUp(delayMs(v), 3), 'f', 3);
    case DelayCmKind: {
        const double cm = delayMs(v) * speedOfSound(331) / 1000 * 100;
        return general(roundHalfUp(cm, 0));
    }
    case DelayInchKind: {
        const double c = v == maximumValue ? speedOfSound(331.4) : speedOfSound(331);
        return general(roundHalfUp(delayMs(v) * c / 1000 * inchesPerMetre, 0));
    }
    case CrossoverFrequencyKind:
        return QString::number(v) + QStringLiteral("Hz");
    case MasterVolumeKind:
        return general((v - offset) / step) + QStringLiteral("dB");
    case ReversedLevelKind:
        return general((offset - v) / step);
    case IntegerDbKind:
        return QString::number(qint64(v) - offset) + QStringLiteral("dB");
    case BassPhaseKind:
        return QString::number((qint64(v) - offset) * 2) + QString(QChar(0x00B0));
    case LevelDbuKind:
        return general(v * step - offset) + QStringLiteral("dBu");
    case LevelKind:
        return general(v * step - offset);
    default:
        return QStringLiteral("null");
    }
}

int NumSpin::valueFromDisplayText(const QString &text) const
{
    const double x = parseNumber(text);
    switch (valueKind) {
    case EqQKind:
        return qIndexForValue(x);
    case EqFrequencyKind:
    case CrossoverFrequencyKind:
    case MixLevelKind:
    case PlainNumberKind:
    case PlainNumberAltKind:
        return truncToInt(x);
    case EqGainKind:
    case ChannelGainKind:
    case MasterVolumeKind:
        if (isOffText(text))
            return minimumValue;
        return truncToInt(offset + x * step + 0.5);
    case DelayMsKind:
        if (x < 0)
            return 0;
        if (x >= maximumDelayMs)
            return maximumValue;
        return truncToInt(x * delayStepsPerMs + 0.5);
    case DelayCmKind: {
        const double c = speedOfSound(331);
        const double metres = qBound(0.0, x / 100, maximumDelayMs * c / 1000);
        const double ms = metres * 1000 / c;
        if (ms >= maximumDelayMs)
            return maximumValue;
        return truncToInt(ms * delayStepsPerMs + 0.5);
    }
    case DelayInchKind: {
        const double c = speedOfSound(331);
        const double inches = qBound(0.0, x, maximumDelayMs * c / 1000 * inchesPerMetre);
        const double ms = inches / inchesPerMetre * 1000 / c;
        if (ms >= maximumDelayMs)
            return maximumValue;
        return truncToInt(ms * delayStepsPerMs + 0.5);
    }
    case ReversedLevelKind:
        if (isOffText(text))
            return minimumValue;
        return truncToInt(offset - x);
    case IntegerDbKind: {
        QString digits = text;
        digits.remove(QLatin1Char('d'));
        digits.remove(QLatin1Char('B'));
        bool ok = false;
        const int n = digits.toInt(&ok);
        return clampToInt(qint64(ok ? n : 0) + offset);
    }
    case BassPhaseKind:
        return clampToInt(qint64(truncToInt(x) / 2) + offset);
    case LevelDbuKind:
    case LevelKind:
        if (isOffText(text))
            return minimumValue;
        return truncToInt((x + offset) / step);
    default:
        return 0;
    }
}

QValidator::State NumSpin::validate(QString &text, int &pos) const
{
    QString copy = text;
    int copyPos = pos;
    return validator->validate(copy, copyPos);
}

void NumSpin::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        // Unfocused fields let the wheel reach the window behind them.
        event->ignore();
        return;
    }
    takeTypedText();
    QSpinBox::wheelEvent(event);
}

// The toolkit's page step would change the number shown by ten raw units and tell no one, so the
// field would show a value the model does not hold; the field has no such step.
void NumSpin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void NumSpin::focusInEvent(QFocusEvent *event)
{
    if (hasFocus()) {
        if (!keepStyle)
            setStyleSheet(QString::fromLatin1(focusFieldStyle));
        // Selecting at once would be undone by the toolkit's own handling of the click.
        QTimer::singleShot(selectAllDelayMs, this, [this] {
            if (hasFocus())
                selectAll();
        });
        emit spinClicked();
    }
    QSpinBox::focusInEvent(event);
}

// The look of a field without the focus. A field with a picture shows it, or nothing while it is
// disabled. Any other field gets its look from the theme's rule for its name (a boxed dialog field
// keeps its own dark background): a style sheet of the field itself would override that rule.
QString NumSpin::restingStyle() const
{
    if (normalImageStyle.isEmpty())
        return QString();
    return isEnabled() ? normalImageStyle : QString::fromLatin1(transparentFieldStyle);
}

void NumSpin::focusOutEvent(QFocusEvent *event)
{
    if (!hasFocus()) {
        commitEditedText();
        if (!keepStyle)
            setStyleSheet(restingStyle());
        emit spinFocusOut();
    }
    // Activating the window again must not hand the focus back to this field.
    clearFocus();
    QSpinBox::focusOutEvent(event);
}
