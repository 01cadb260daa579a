/*
 * Collects the texts a program sends through translation into TranslationScan's texts,
 * unmarkedChinese and problems lists. Each code file has its comments blanked first. It is then
 * matched against one pattern per kind of translation call, and each literal body is unescaped and
 * stored with its context. That context comes from an explicit class or string in the call, or
 * else from the enclosing class. The opening quote of every literal a call reaches is remembered
 * in a set, so that in window files the other literals holding Chinese can be listed. Forms are
 * read as XML: the first <class> element gives the context for every later <string>.
 */
#include "translationscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>

namespace {

// A C string literal; its last group is the body.
const QString literal = QStringLiteral(R"lit("((?:[^"\\\n]|\\.)*)")lit");

// Requires ":" or "{" after the name (with an optional final), so a forward declaration such as
// "class X;" is not taken.
const QRegularExpression &classDeclaration()
{
    static const QRegularExpression re(QStringLiteral(R"re(\bclass\s+(\w+)\s*(?:final\s*)?[:{])re"));
    return re;
}

// Comments become blanks of the same length (line breaks kept), so offsets and line numbers stay
// those of the file, and "//" inside a string stays a string.
QString blankComments(const QString &code)
{
    QString out = code;
    // The String and Char states keep comment openers inside literals from being taken as
    // comments.
    enum { Code, Line, Block, String, Char } state = Code;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        // Only the first character of the opener is blanked here; the next pass, now in Line or
        // Block state, blanks the second.
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = Line;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = Block;
                out[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('"')) {
                state = String;
            } else if (c == QLatin1Char('\'')) {
                state = Char;
            }
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
        case Char:
            // A backslash skips the next character, so an escaped quote does not close the
            // literal. A raw line break also returns to Code, so an unterminated literal cannot
            // swallow the rest of the file.
            if (c == QLatin1Char('\\'))
                ++i;
            else if ((state == String && c == QLatin1Char('"'))
                     || (state == Char && c == QLatin1Char('\'')) || c == QLatin1Char('\n'))
                state = Code;
            break;
        }
    }
    return out;
}

// Turns \n and \t into their characters and any other escaped character into itself, so \" gives a
// plain quote. A lone backslash at the end is kept as it is.
QString unescape(const QString &body)
{
    QString text;
    for (int i = 0; i < body.size(); ++i) {
        if (body[i] != QLatin1Char('\\') || i + 1 == body.size()) {
            text += body[i];
            continue;
        }
        const QChar e = body[++i];
        text += e == QLatin1Char('n') ? QChar('\n') : e == QLatin1Char('t') ? QChar('\t') : e;
    }
    return text;
}

QString place(const QString &file, const QString &code, int offset)
{
    return file + QLatin1Char(':')
           + QString::number(code.leftRef(offset).count(QLatin1Char('\n')) + 1);
}

// The class the file is named after ("ch_outroute.cpp": CH_OutRoute), from its header.
QString classOfFile(const QString &path)
{
    // Opens the header beside the source with the same base name. The result is the first declared
    // class whose lower-cased name equals that base name. No header, or no such class, gives an
    // empty string.
    const QFileInfo info(path);
    QFile header(info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                 + QStringLiteral(".h"));
    if (!header.open(QIODevice::ReadOnly))
        return QString();
    auto it = classDeclaration().globalMatch(QString::fromUtf8(header.readAll()));
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (name.toLower() == info.completeBaseName())
            return name;
    }
    return QString();
}

// The class whose member definition (in a source) or declaration (in a header) is the last to
// start before offset; the file's own class when there is none.
QString enclosingClass(const QString &code, int offset, bool header, const QString &fileClass)
{
    // Matches a line that starts with neither whitespace nor "#" and reaches Name:: followed by a
    // name or ~name and "(" before any ";", "{" or "}". Group 1 is Name.
    static const QRegularExpression definition(
        QStringLiteral(R"re(^[^\s#][^;{}\n]*?\b(\w+)::~?\w+\s*\()re"), QRegularExpression::MultilineOption);
    const QRegularExpression &pattern = header ? classDeclaration() : definition;
    QString found;
    auto it = pattern.globalMatch(code);
    // Matches come in offset order. The loop keeps the last one that starts at or before offset
    // and stops at the first one past it.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > offset)
            break;
        found = m.captured(1);
    }
    // A call above the first definition, or in a file without any, takes the file's class. That
    // may be empty, and add then reports it.
    return found.isEmpty() ? fileClass : found;
}

} // namespace

bool TranslationScan::hasChinese(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // CJK ideographs, CJK punctuation and the full-width forms ("！", "：").
        if ((u >= 0x3000 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

// Walks every .cpp and .h file below each source directory, recursively. A file counts as a window
// file when its path relative to root starts with a window directory plus a slash, so "ui" does
// not take in "uikit/x.cpp".
void TranslationScan::scanCode(const QString &root, const QStringList &sourceDirs,
                               const QStringList &windowDirs)
{
    for (const QString &dir : sourceDirs) {
        QDirIterator it(root + QLatin1Char('/') + dir, { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(root).relativeFilePath(path);
            bool window = false;
            for (const QString &w : windowDirs)
                window = window || relative.startsWith(w + QLatin1Char('/'));
            scanCodeFile(path, relative, window);
        }
    }
}

// A text without context goes to problems rather than to texts, so it is reported instead of being
// compared under an empty context.
void TranslationScan::add(const QString &context, const QString &body, const QString &where)
{
    if (context.isEmpty())
        problems << where + QStringLiteral(": no context for \"") + unescape(body) + QLatin1Char('"');
    else
        texts.append({ context, unescape(body), where });
}

void TranslationScan::scanCodeFile(const QString &path, const QString &relative, bool window)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << relative + QStringLiteral(": unreadable");
        return;
    }
    const QString code = blankComments(QString::fromUtf8(file.readAll()));
    const bool header = path.endsWith(QLatin1String(".h"));
    const QString fileClass = classOfFile(path);
    QSet<int> marked;   // where the literals start that reach the translation

    using ContextOf = std::function<QString(const QRegularExpressionMatch &)>;
    // The pattern is call followed by literal, so the literal's body is always the last capture
    // group. Any context name captured by the call comes before it.
    const auto scan = [&](const QString &call, const ContextOf &contextOf) {
        auto it = QRegularExpression(call + literal).globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int body = m.lastCapturedIndex();
            // capturedStart(body) - 1 is the opening quote, the same offset the plain literal
            // pattern reports for this literal, so the sweep below can pass it over.
            marked.insert(m.capturedStart(body) - 1);
            add(contextOf(m), m.captured(body), place(relative, code, m.capturedStart()));
        }
    };
    const ContextOf enclosing = [&](const QRegularExpressionMatch &m) {
        return enclosingClass(code, m.capturedStart(), header, fileClass);
    };
    const ContextOf named = [](const QRegularExpressionMatch &m) { return m.captured(1); };

    // For X::tr the context is X.
    scan(QStringLiteral(R"re(\b(\w+)::tr\s*\(\s*)re"), named);
    // The lookbehind refuses a word character or colon before tr, so X::tr calls are not collected
    // a second time with the enclosing class.
    scan(QStringLiteral(R"re((?<![\w:])tr\s*\(\s*)re"), enclosing);
    scan(QStringLiteral(R"re(\bQT_TR_NOOP\s*\(\s*)re"), enclosing);
    scan(QStringLiteral(R"re(\bQT_TRANSLATE_NOOP\s*\(\s*"(\w+)"\s*,\s*)re"), named);
    // The lookbehind refuses only word characters, so QCoreApplication::translate is taken while
    // mytranslate is not.
    scan(QStringLiteral(R"re((?<!\w)translate\s*\(\s*"(\w+)"\s*,\s*)re"), named);

    // A file's own wrapper: a function of one `const char *` that translates it.
    static const QRegularExpression wrapper(QStringLiteral(
        R"re(\b(?:(\w+)::)?(\w+)\s*\(\s*const\s+char\s*\*\s*(\w+)\s*\)[^;{]*\{([^{}]*)\})re"));
    // The body group cannot hold braces, so only wrappers whose bodies contain no nested braces
    // are found.
    auto wrappers = wrapper.globalMatch(code);
    while (wrappers.hasNext()) {
        const QRegularExpressionMatch w = wrappers.next();
        // The parameter name is escaped and placed in two patterns that look for it passed
        // straight to translate("Ctx", p) or to tr(p).
        const QString parameter = QRegularExpression::escape(w.captured(3));
        const QString body = w.captured(4);
        const QRegularExpressionMatch byName =
            QRegularExpression(QStringLiteral(R"re(translate\s*\(\s*"(\w+)"\s*,\s*)re") + parameter
                               + QStringLiteral(R"re(\s*\))re")).match(body);
        const bool byTr =
            QRegularExpression(QStringLiteral(R"re((?<![\w:])tr\s*\(\s*)re") + parameter
                               + QStringLiteral(R"re(\s*\))re")).match(body).hasMatch();
        // translate's own context wins. For tr, the context is the wrapper's qualifying class, or
        // else the class enclosing the wrapper. A wrapper that does neither is skipped.
        QString context;
        if (byName.hasMatch())
            context = byName.captured(1);
        else if (byTr)
            context = w.captured(1).isEmpty() ? enclosing(w) : w.captured(1);
        if (context.isEmpty())
            continue;
        // Calls to the wrapper are then scanned by its name, with the same lookbehind as bare tr,
        // and each literal gets the wrapper's context. The wrapper's own definition takes a
        // parameter, not a literal, so it does not match.
        scan(QStringLiteral(R"re((?<![\w:])%1\s*\(\s*)re").arg(QRegularExpression::escape(w.captured(2))),
             [context](const QRegularExpressionMatch &) { return context; });
    }

    // The sweep runs only for window files, and only after every call pattern, so `marked` already
    // holds every literal that reaches translation.
    if (!window)
        return;
    auto literals = QRegularExpression(literal).globalMatch(code);
    while (literals.hasNext()) {
        const QRegularExpressionMatch m = literals.next();
        // A literal is unmarked when no call pattern recorded its opening quote. Of those, only
        // the ones holding Chinese are listed.
        if (!marked.contains(m.capturedStart()) && hasChinese(m.captured(1)))
            unmarkedChinese.append({ QString(), unescape(m.captured(1)),
                                     place(relative, code, m.capturedStart()) });
    }
}

void TranslationScan::scanForms(const QString &formsDir)
{
    QDirIterator it(formsDir, { QStringLiteral("*.ui") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        scanForm(it.next());
}

// Any <class> element after the first is read as an ordinary element. Only <string> elements give
// texts.
void TranslationScan::scanForm(const QString &path)
{
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        problems << name + QStringLiteral(": unreadable");
        return;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The form's own class is the first <class>, right under <ui>.
        if (context.isEmpty() && xml.name() == QLatin1String("class")) {
            context = xml.readElementText();
            continue;
        }
        if (xml.name() != QLatin1String("string"))
            continue;
        // The line is taken before readElementText moves the reader past the element, so it points
        // at the <string> itself.
        const bool notr = xml.attributes().value(QLatin1String("notr")) == QLatin1String("true");
        const QString where = name + QLatin1Char(':') + QString::number(xml.lineNumber());
        const QString text = xml.readElementText();
        if (notr || text.isEmpty())
            continue;
        // A <string> that comes before any <class> has no context and is reported.
        if (context.isEmpty())
            problems << where + QStringLiteral(": no form class");
        else
            texts.append({ context, text, where });
    }
    // An XML error ends the loop through atEnd. It is reported once, after any texts read before
    // it.
    if (xml.hasError())
        problems << name + QStringLiteral(": ") + xml.errorString();
}
