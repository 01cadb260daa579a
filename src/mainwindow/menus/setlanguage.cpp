#include "mainwindow/menus/setlanguage.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
const char englishTranslation[] = ":/Language/QT_English.qm";
}

SetLanguage::SetLanguage()
    : translator(new QTranslator(this)), currentLanguage(0)
{
}

void SetLanguage::setLanguage(int language)
{
    if (language == currentLanguage)
        return;
    QCoreApplication::removeTranslator(translator);
    if (language == 1) {
        // Without the translation the texts stay Chinese, and nobody is told of a switch.
        if (!translator->load(QString::fromLatin1(englishTranslation)))
            return;
        QCoreApplication::installTranslator(translator);
    }
    currentLanguage = language;
    emit LanguageChaned();
}

SetLanguage *languageInstance()
{
    static SetLanguage *const instance = new SetLanguage;
    return instance;
}
