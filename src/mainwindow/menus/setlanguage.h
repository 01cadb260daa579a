#pragma once

// The one holder of the user-interface language. It installs or removes the English translation,
// with the toolkit's own Chinese for its dialogs while the program speaks Chinese, and announces
// every effective switch, to which each window answers by translating itself again.

#include <QObject>

class QTranslator;

class SetLanguage : public QObject {
    Q_OBJECT

public:
    // 1 English, any other value Chinese (the texts of the program itself).
    void setLanguage(int language);
    // 0 until the first effective switch, then 1 or 2.
    int current() const { return currentLanguage; }

signals:
    void LanguageChaned();

private:
    SetLanguage();
    friend SetLanguage *languageInstance();
    void showToolkitInChinese(bool chinese);

    QTranslator *translator;
    QTranslator *toolkitTranslator;
    int currentLanguage;
};

// Created on first use; lives until the program ends.
SetLanguage *languageInstance();
