#include "model/devicemodel.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextCodec>
#include <QWidget>

namespace {

QString bundledStyleSheet()
{
    QFile file(QStringLiteral(":/Theme/Default/MainStyle.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void init();
    void themeZeroInstallsSheetAndFolders();
    void unknownThemeChangesNothing_data();
    void unknownThemeChangesNothing();
    void lastMatchingRowWins();
    void scaledSheetAboveFactorOne();
    void scaleRule_data();
    void scaleRule();
    void windowGeometryScales();
};

void TestTheme::init()
{
    themeRootPath = QStringLiteral(":/Theme/");
    themePublicPath.clear();
    themeOutputPath.clear();
    themeButtonPath.clear();
    uiScaleFactor = 1.0f;
    qApp->setStyleSheet(QString());
}

void TestTheme::themeZeroInstallsSheetAndFolders()
{
    // The sheet is UTF-8 whatever the locale codec says.
    QTextCodec *const locale = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    applyTheme(currentThemeId);
    QTextCodec::setCodecForLocale(locale);

    QCOMPARE(themeRootPath, QStringLiteral(":/Theme/Default/"));
    QCOMPARE(themePublicPath, QStringLiteral(":/Theme/Default/Public/"));
    QCOMPARE(themeOutputPath, QStringLiteral(":/Theme/Default/Output/"));
    QCOMPARE(themeButtonPath, QStringLiteral(":/Theme/Default/Button/"));
    const QString sheet = bundledStyleSheet();
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(qApp->styleSheet(), sheet);
    // The Chinese family name must survive decoding, ahead of its Latin fallback.
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("font-family: \"宋体\", \"Arial\";")));
}

void TestTheme::unknownThemeChangesNothing_data()
{
    QTest::addColumn<int>("themeId");
    QTest::newRow("1") << 1;
    QTest::newRow("-1") << -1;
    QTest::newRow("100") << 100;
}

void TestTheme::unknownThemeChangesNothing()
{
    QFETCH(int, themeId);
    applyTheme(themeId);

    QCOMPARE(themeRootPath, QStringLiteral(":/Theme/"));
    QVERIFY(themePublicPath.isEmpty());
    QVERIFY(themeOutputPath.isEmpty());
    QVERIFY(themeButtonPath.isEmpty());
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestTheme::lastMatchingRowWins()
{
    // A second row for id 0 names a folder without a style sheet: its folders are taken, and
    // the missing sheet is not an error.
    themeTable.append({QStringLiteral("0"), QStringLiteral("Other")});
    applyTheme(0);
    themeTable.removeLast();

    QCOMPARE(themeRootPath, QStringLiteral(":/Theme/Other/"));
    QCOMPARE(themeButtonPath, QStringLiteral(":/Theme/Other/Button/"));
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestTheme::scaledSheetAboveFactorOne()
{
    uiScaleFactor = 1.5f;
    applyTheme(0);

    QCOMPARE(qApp->styleSheet(), scaleStyleSheet(bundledStyleSheet(), 1.5f));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("font-size: 18px;")));
}

void TestTheme::scaleRule_data()
{
    QTest::addColumn<float>("factor");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    QTest::newRow("12px at 1.5") << 1.5f << "font-size: 12px;"
                                 << "font-size: 18px;";
    QTest::newRow("halves round up") << 1.5f << "font-size: 9px;"
                                     << "font-size: 14px;";
    QTest::newRow("several") << 1.5f << "padding: 7px 32px; margin: 0px 1px;"
                             << "padding: 11px 48px; margin: 0px 2px;";
    QTest::newRow("negative keeps its sign") << 1.5f << "padding-top: -2px;"
                                             << "padding-top: -3px;";
    QTest::newRow("upper-case unit") << 1.5f << "height: 24PX;"
                                     << "height: 36PX;";
    QTest::newRow("adjacent") << 1.5f << "12px12px"
                              << "18px18px";
    QTest::newRow("other units stay") << 1.5f << "width: 10pt; gap: 5 px; 60%"
                                      << "width: 10pt; gap: 5 px; 60%";
    QTest::newRow("empty") << 1.5f << ""
                           << "";
    QTest::newRow("factor 2") << 2.0f << "border: 1px solid #fff;"
                              << "border: 2px solid #fff;";
    QTest::newRow("factor 1 is identity") << 1.0f << "font-size: 9px;"
                                          << "font-size: 9px;";
}

void TestTheme::scaleRule()
{
    QFETCH(float, factor);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    QCOMPARE(scaleStyleSheet(sheet, factor), expected);
}

void TestTheme::windowGeometryScales()
{
    QWidget window;
    window.resize(100, 50);
    auto *child = new QWidget(&window);
    child->setGeometry(10, 20, 30, 40);
    auto *grandChild = new QWidget(child);
    grandChild->setGeometry(1, 3, 5, 7);

    scaleWindowGeometry(&window, 1.5f);

    QCOMPARE(child->geometry(), QRect(15, 30, 45, 60));
    QCOMPARE(grandChild->geometry(), QRect(1, 4, 7, 10));
    QCOMPARE(window.size(), QSize(150, 75));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
