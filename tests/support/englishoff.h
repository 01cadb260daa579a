#pragma once

// Says "OFF" for the curve model's crossover-off text "关闭", as the English translation does, and
// nothing else.

#include <QString>
#include <QTranslator>

class EnglishOff : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "EQFilter") == 0 && QString::fromUtf8(sourceText) == QString::fromUtf8("关闭"))
            return QStringLiteral("OFF");
        return QString();
    }
};
