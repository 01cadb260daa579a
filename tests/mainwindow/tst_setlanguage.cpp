// The language holder and the translation it installs: the compiled English carries every text
// the sources translate, finished; and without a translation to load the interface stays Chinese
// while the choice is still recorded, the toolkit's own texts in Chinese with it. This test links
// no resource bundle, so the bundle's translation cannot be loaded here; the compiled file is read
// from the build tree.

#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/setlanguage.h"
#include "model/devicemodel.h"
#include "translationscan.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// Texts that are translated through tr() but have, by design, no English: they stay as they are.
const SourceText keptChinese[] = {
    { QStringLiteral("CH_Map_Button"), QStringLiteral("左"), QString() },
    { QStringLiteral("CH_Map_Button"), QStringLiteral("右"), QString() },
    { QStringLiteral("CH_Map_Button"), QStringLiteral("高频"), QString() },
    { QStringLiteral("CH_Map_Button"), QStringLiteral("低频"), QString() },
    { QStringLiteral("CH_Map_Button"), QStringLiteral("中低频"), QString() },
    { QStringLiteral("CH_Map_Button"), QStringLiteral("全频"), QString() },
};

bool isKeptChinese(const SourceText &text)
{
    for (const SourceText &kept : keptChinese) {
        if (kept.context == text.context && kept.source == text.source)
            return true;
    }
    return false;
}

QString listed(const QVector<SourceText> &texts)
{
    QStringList lines;
    for (const SourceText &t : texts)
        lines << QStringLiteral("%1 [%2] \"%3\"").arg(t.where, t.context, t.source);
    return lines.join(QLatin1Char('\n'));
}

int storedLanguage()
{
    const QSettings settings(QString::fromLatin1(settingsOrganization),
                             QString::fromLatin1(settingsAppSetting));
    return settings.value(QString::fromLatin1(settingsKeyLang), 0).toInt();
}

} // namespace

class TestSetLanguage : public QObject {
    Q_OBJECT

private slots:
    void translationCoversEveryText();
    void translationSourceIsFinished();
    void missingTranslationKeepsChineseButRecordsTheChoice();
};

void TestSetLanguage::translationCoversEveryText()
{
    const QString root = QStringLiteral(TARSEL_SOURCE_DIR);
    TranslationScan scan;
    scan.scanCode(root, { QStringLiteral("src") },
                  { QStringLiteral("src/widgets"), QStringLiteral("src/dialogs"),
                    QStringLiteral("src/delay"), QStringLiteral("src/mainwindow") });
    scan.scanForms(root + QStringLiteral("/forms"));
    QVERIFY2(scan.problems.isEmpty(), qPrintable(scan.problems.join(QLatin1Char('\n'))));
    QVERIFY2(scan.unmarkedChinese.isEmpty(),
             qPrintable(QStringLiteral("Chinese texts that never pass the translation:\n")
                        + listed(scan.unmarkedChinese)));

    // The scan reaches every way the code hands a text to the translation.
    const auto found = [&scan](const char *context, const char *source) {
        for (const SourceText &t : scan.texts) {
            if (t.context == QLatin1String(context) && t.source == QString::fromUtf8(source))
                return true;
        }
        return false;
    };
    QVERIFY(found("Korrin", "未连接"));                 // tr() in a member
    QVERIFY(found("Korrin", "前左高频"));               // QT_TRANSLATE_NOOP
    QVERIFY(found("Korrin", "USB连接已断开！"));        // a file's own wrapper
    QVERIFY(found("AboutDlg", "软件版本："));           // a form
    QVERIFY(found("OptionsMenuBtn", "English"));
    QVERIFY(found("PresetFileBtn", "保存整机场景错误！"));

    QTranslator english;
    QVERIFY(english.load(QStringLiteral(TARSEL_ENGLISH_QM)));
    QVector<SourceText> missing;
    QVector<SourceText> translatedAnyway;
    for (const SourceText &text : qAsConst(scan.texts)) {
        const QString translation = english.translate(qPrintable(text.context),
                                                      text.source.toUtf8().constData());
        if (isKeptChinese(text)) {
            if (!translation.isEmpty())
                translatedAnyway.append(text);
        } else if (translation.isEmpty()) {
            missing.append(text);
        }
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("Without English:\n") + listed(missing)));
    QVERIFY2(translatedAnyway.isEmpty(),
             qPrintable(QStringLiteral("Meant to stay Chinese:\n") + listed(translatedAnyway)));
}

// lrelease carries unfinished entries into the compiled file, and two entries of one text in a
// context (two windows' merges adding the same word) leave which one wins to chance.
void TestSetLanguage::translationSourceIsFinished()
{
    QFile file(QStringLiteral(TARSEL_TRANSLATION_SOURCE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QStringList faults;
    QSet<QString> seen;
    int messages = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            const QString key = context + QLatin1Char('|') + source;
            if (seen.contains(key))
                faults << QStringLiteral("twice: [%1] \"%2\"").arg(context, source);
            seen.insert(key);
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            const QStringRef type = xml.attributes().value(QLatin1String("type"));
            const int line = int(xml.lineNumber());
            if (!type.isEmpty())
                faults << QStringLiteral("line %1: %2").arg(line).arg(type.toString());
            if (xml.readElementText().isEmpty())
                faults << QStringLiteral("line %1: empty [%2] \"%3\"").arg(line).arg(context, source);
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 100);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

namespace {

// A text of the toolkit's own file dialog as it shows now.
QString toolkitText()
{
    return QCoreApplication::translate("QFileDialog", "Look in:");
}

const QString toolkitChinese = QStringLiteral("查找范围：");

} // namespace

// The toolkit's own texts speak Chinese with the program's from the start, and stay so when
// English cannot be had.
void TestSetLanguage::missingTranslationKeepsChineseButRecordsTheChoice()
{
    SetLanguage *holder = languageInstance();
    QCOMPARE(holder->current(), 0);
    QCOMPARE(toolkitText(), toolkitChinese);
    language = 2;
    OptionsMenuBtn options;
    QAction *entry = options.findChild<QMenu *>()->actions().constFirst();
    QSignalSpy switched(holder, &SetLanguage::LanguageChaned);

    // English chosen, but there is no translation to install: no switch, the texts stay.
    entry->trigger();
    QCOMPARE(language, 1);
    QCOMPARE(storedLanguage(), 1);
    QCOMPARE(holder->current(), 0);
    QVERIFY(switched.isEmpty());
    QCOMPARE(QCoreApplication::translate("OptionsMenuBtn", "高级"), QStringLiteral("高级"));
    QCOMPARE(entry->text(), QStringLiteral("English"));
    QCOMPARE(toolkitText(), toolkitChinese);

    // Back to Chinese is a switch from the holder's first state, announced though nothing changes.
    entry->trigger();
    QCOMPARE(language, 2);
    QCOMPARE(storedLanguage(), 2);
    QCOMPARE(holder->current(), 2);
    QCOMPARE(switched.size(), 1);
    QCOMPARE(toolkitText(), toolkitChinese);
}

QTEST_MAIN(TestSetLanguage)
#include "tst_setlanguage.moc"
