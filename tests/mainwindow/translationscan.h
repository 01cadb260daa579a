#pragma once

// Finds the texts that the program translates, in its sources as they stand, so that a test can
// hold the translation against them however many windows have been added since:
// - tr("..."), X::tr("..."), QT_TR_NOOP("...") in the context of the class whose member encloses
//   them (in a header: the class declared above them);
// - translate("Ctx", "...") and QT_TRANSLATE_NOOP("Ctx", "...");
// - "..." handed to a file's own wrapper around translate("Ctx", text) or tr(text);
// - every <string> of a form that is not marked notr, in the form's class context.
// Chinese texts in the code of the windows that none of these reaches are listed apart: they
// would be shown untranslated.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class QRegularExpressionMatch;

struct SourceText {
    QString context;
    QString source;
    QString where;   // file:line
};

class TranslationScan {
public:
    QVector<SourceText> texts;
    QVector<SourceText> unmarkedChinese;     // without context
    QStringList problems;                    // what the scan could not place

    // The code under sourceDirs (below root); the Chinese sweep covers the files under windowDirs.
    void scanCode(const QString &root, const QStringList &sourceDirs, const QStringList &windowDirs);
    void scanForms(const QString &formsDir);

    static bool hasChinese(const QString &text);

private:
    void scanCodeFile(const QString &path, const QString &relative, bool window);
    void scanForm(const QString &path);
    void add(const QString &context, const QString &body, const QString &where);
};
