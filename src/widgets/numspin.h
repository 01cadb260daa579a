#pragma once

#include <QSpinBox>
#include <QString>

class QFocusEvent;
class QKeyEvent;
class QRegExpValidator;
class QWheelEvent;

// How a NumSpin shows, reads back and steps its raw value. The delay kinds match the values of
// delayDisplayUnit.
enum NumSpinKind : int {
    EqQKind = 0,                // qTable index, shown as the Q
    EqFrequencyKind = 1,        // Hz
    EqGainKind = 2,             // (raw - offset) / step dB, one decimal
    ChannelGainKind = 3,        // as EqGainKind, followed by "dB"
    DelayMsKind = 4,            // 1/48 ms steps shown in ms
    DelayCmKind = 5,            // ... in centimetres
    DelayInchKind = 6,          // ... in inches
    CrossoverFrequencyKind = 7, // Hz, stepped along frequencyGrid above 50 Hz
    MasterVolumeKind = 8,       // (raw - offset) / step dB
    ReversedLevelKind = 9,      // (offset - raw) / step: the shown number grows as raw falls
    IntegerDbKind = 10,         // raw - offset, followed by "dB"
    MixLevelKind = 11,
    PlainNumberKind = 12,
    BassPhaseKind = 13,         // (raw - offset) * 2 degrees
    LevelDbuKind = 14,          // raw * step - offset, followed by "dBu"
    LevelKind = 15,             // raw * step - offset
    PlainNumberAltKind = 16,
};

// The value field of every window: a button-less spin box that holds a raw device value and shows
// it in a user unit chosen by its value kind. Typed text is read back when the field commits
// (focus out, or a window's Return handling); the windows step the focused field through
// stepUpOnce / stepDownOnce. Only commits and steps emit spinValue_Changed.
class NumSpin : public QSpinBox {
    Q_OBJECT

public:
    explicit NumSpin(QWidget *parent = nullptr);

    void setValueKind(int kind, bool refresh);
    void setValueRange(int min, int max);
    void setValueStep(double s);
    void setValueOffset(double o);
    void setNormalImage(const QString &path);

    // Loads a model value; a value outside the range is reported once (see suppressDataErrorBox
    // and beginModelLoad) and then limited to the range. Never emits.
    void setCheckedValue(int v);

    // Values out of range arrive with a load of the model (a read-out, a recalled preset, an
    // opened file). A load asks the user once, at the first of its values out of range that a
    // field or the load's own check (reportLoadedValue) shows, whichever window that is; the rest
    // of the load is limited to the ranges quietly. Before the first load every field asks for
    // itself.
    static void beginModelLoad();
    // A load has begun and none of its values has asked yet.
    static bool loadAwaitsReport();
    // Asks about a value of the load that no field shows now, in the words of a field of `kind`.
    static void reportLoadedValue(int kind, int v);

    void stepUpOnce();
    void stepDownOnce();
    void commitEditedText();
    int valueFromDisplayText(const QString &text) const;

    // Set by a window that styles the field itself: focus changes then leave the style sheet alone.
    bool keepStyle = false;

signals:
    void spinValue_Changed(int value, int Route = -1);
    void spinClicked();
    void spinFocusOut();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QValidator::State validate(QString &text, int &pos) const override;
    QString textFromValue(int v) const override;

private:
    void stepOnce(bool up);
    int steppedValue(int v, bool up) const;
    int nextGridFrequency(int v, bool up) const;
    QString shownTextFor(int v) const;
    QString restingStyle() const;
    bool takeTypedText();
    bool isOffText(const QString &text) const;
    double delayMs(int v) const;
    static QString dataErrorWord(int kind);
    static bool mayAskAboutLoad();
    static void reportDataError(int kind, int v);
    // The answer "恢复出厂" while connected: false when the reset cannot start now.
    static bool startFactoryReset();

    QRegExpValidator *validator = nullptr;
    QString normalImageStyle;
    int pendingValue = 0;
    int valueKind = EqQKind;
    // Kept apart from the base box's range (which the toolkit starts at 0..99): the range test of
    // setCheckedValue and the delay maximum use the range a window gave the field.
    int minimumValue = 0;
    int maximumValue = 0;
    double step = 0;
    int offset = 0;
    bool stepUpward = false;
    int Route = -1;
};
