#include "mainwindow/menus/setlanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
const char englishTranslation[] = ":/Language/QT_English.qm";
// The toolkit's own texts (file dialogs, standard buttons, a field's context menu) in Chinese;
// they are written in English, so English needs no translation of them.
const char toolkitChinese[] = "qtbase_zh_CN";
}

// The program's texts are Chinese until English is installed, and the toolkit's start so too.
SetLanguage::SetLanguage()
    : translator(new QTranslator(this)), toolkitTranslator(new QTranslator(this)), currentLanguage(0)
{
    toolkitTranslator->load(QLatin1String(toolkitChinese), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    showToolkitInChinese(true);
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
    showToolkitInChinese(language != 1);
    currentLanguage = language;
    emit LanguageChaned();
}

// Without the toolkit's translation at hand its dialogs stay English.
void SetLanguage::showToolkitInChinese(bool chinese)
{
    QCoreApplication::removeTranslator(toolkitTranslator);
    if (chinese && !toolkitTranslator->isEmpty())
        QCoreApplication::installTranslator(toolkitTranslator);
}

SetLanguage *languageInstance()
{
    static SetLanguage *const instance = new SetLanguage;
    return instance;
}
