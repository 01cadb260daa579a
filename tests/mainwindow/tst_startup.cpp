#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "mainwindow/shell/startup.h"
#include "model/devicemodel.h"
#include "widgets/modalhidefilter.h"
#include "widgets/qmsgbox.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QSettings>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

namespace {

QSettings languageSettings()
{
    return QSettings(QString::fromLatin1(settingsOrganization),
                     QString::fromLatin1(settingsAppSetting));
}

// The modality of every window in the middle of its hide (hidden for Qt, still shown by the
// window system) at the moment the windows it blocked are unblocked: right after that, Qt asks
// the window system to hide it.
class HideWatch : public QObject {
public:
    QHash<QWindow *, Qt::WindowModality> modalities;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowUnblocked) {
            const QWindowList windows = QGuiApplication::topLevelWindows();
            for (QWindow *window : windows) {
                if (!window->isVisible() && window->isExposed() && !modalities.contains(window))
                    modalities.insert(window, window->modality());
            }
        }
        return false;
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init();

    void startupLanguage_data();
    void startupLanguage();
    void storedChineseInstallsNothing();
    void absentLanguageIsNotWrittenBack();
    void storedEnglishInstallsTranslation();
    void switchesOnlyWhenTheLanguageChanges();

    void firmwareFileSettings();
    void modalWindowsAreHiddenAsPlainWindows();
};

void TestStartup::init()
{
    resetDeviceModel();
    QSettings settings = languageSettings();
    settings.clear();
    settings.sync();
}

void TestStartup::startupLanguage_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("systemLanguage");
    QTest::addColumn<int>("expected");
    const int zh = QLocale::Chinese;
    const int en = QLocale::English;
    const int de = QLocale::German;
    QTest::newRow("absent, Chinese system") << QVariant() << zh << 2;
    QTest::newRow("absent, English system") << QVariant() << en << 1;
    QTest::newRow("absent, German system") << QVariant() << de << 1;
    QTest::newRow("0, Chinese system") << QVariant(QStringLiteral("0")) << zh << 2;
    QTest::newRow("0, English system") << QVariant(0) << en << 1;
    QTest::newRow("1 on a Chinese system") << QVariant(QStringLiteral("1")) << zh << 1;
    QTest::newRow("2 on an English system") << QVariant(QStringLiteral("2")) << en << 2;
    // Values that are no language count as absent, so texts and pictures agree.
    QTest::newRow("3, English system") << QVariant(QStringLiteral("3")) << en << 1;
    QTest::newRow("3, Chinese system") << QVariant(3) << zh << 2;
    QTest::newRow("-1, English system") << QVariant(QStringLiteral("-1")) << en << 1;
    QTest::newRow("text, Chinese system") << QVariant(QStringLiteral("zh")) << zh << 2;
    QTest::newRow("text, English system") << QVariant(QStringLiteral("2x")) << en << 1;
}

void TestStartup::startupLanguage()
{
    QFETCH(QVariant, stored);
    QFETCH(int, systemLanguage);
    QFETCH(int, expected);
    QCOMPARE(::startupLanguage(stored, QLocale::Language(systemLanguage)), expected);
}

// Run once more by ctest under a Chinese and under an English locale, which says what to expect.
void TestStartup::absentLanguageIsNotWrittenBack()
{
    {
        const QSettings settings = languageSettings();
        applyStartupLanguage(settings);
    }
    int expected = QLocale::system().language() == QLocale::Chinese ? 2 : 1;
    const QByteArray told = qgetenv("TARSEL_EXPECTED_START_LANGUAGE");
    if (!told.isEmpty())
        expected = told.toInt();
    QCOMPARE(language, expected);
    QCOMPARE(QCoreApplication::translate("Korrin", "未连接"),
             expected == 1 ? QStringLiteral("Not connect") : QStringLiteral("未连接"));
    QVERIFY(!languageSettings().contains(QString::fromLatin1(settingsKeyLang)));
}

void TestStartup::storedChineseInstallsNothing()
{
    QSettings settings = languageSettings();
    settings.setValue(QString::fromLatin1(settingsKeyLang), 2);
    settings.sync();
    const int before = languageInstance()->current();
    QVERIFY(before != 1);
    QSignalSpy switched(languageInstance(), &SetLanguage::LanguageChaned);
    applyStartupLanguage(settings);
    QCOMPARE(language, 2);
    QCOMPARE(languageInstance()->current(), before);
    QVERIFY(switched.isEmpty());
    QCOMPARE(QCoreApplication::translate("Korrin", "未连接"), QStringLiteral("未连接"));
    QCOMPARE(languageSettings().value(QString::fromLatin1(settingsKeyLang)).toInt(), 2);
}

void TestStartup::storedEnglishInstallsTranslation()
{
    QSettings settings = languageSettings();
    settings.setValue(QString::fromLatin1(settingsKeyLang), 1);
    settings.sync();
    applyStartupLanguage(settings);
    QCOMPARE(language, 1);
    QCOMPARE(languageInstance()->current(), 1);
    QCOMPARE(QCoreApplication::translate("Korrin", "未连接"), QStringLiteral("Not connect"));
    languageInstance()->setLanguage(2);
    QCOMPARE(QCoreApplication::translate("Korrin", "未连接"), QStringLiteral("未连接"));
}

void TestStartup::switchesOnlyWhenTheLanguageChanges()
{
    SetLanguage *holder = languageInstance();
    holder->setLanguage(2);
    QSignalSpy switched(holder, &SetLanguage::LanguageChaned);
    holder->setLanguage(1);
    holder->setLanguage(1);
    QCOMPARE(switched.size(), 1);
    QCOMPARE(holder->current(), 1);
    QCOMPARE(QCoreApplication::translate("Korrin", "重置"), QStringLiteral("Reset"));
    // An unexpected code removes the translation like Chinese does, and counts as a switch.
    holder->setLanguage(3);
    QCOMPARE(switched.size(), 2);
    QCOMPARE(QCoreApplication::translate("Korrin", "重置"), QStringLiteral("重置"));
    holder->setLanguage(2);
    QCOMPARE(switched.size(), 3);
}

void TestStartup::firmwareFileSettings()
{
    QSettings settings(QString::fromLatin1(settingsOrganization),
                       QString::fromLatin1(settingsAppPcFile));
    settings.clear();
    settings.sync();
    readFirmwareFileSettings();
    QCOMPARE(lastFirmwareFile, QString());
    QCOMPARE(lastFirmwareDir, QDir::currentPath());

    settings.setValue(QString::fromLatin1(settingsKeyHexName), QStringLiteral("dsp 1.2.bin"));
    settings.setValue(QString::fromLatin1(settingsKeyHexPath), QStringLiteral("/srv/firmware"));
    settings.sync();
    readFirmwareFileSettings();
    QCOMPARE(lastFirmwareFile, QStringLiteral("dsp 1.2.bin"));
    QCOMPARE(lastFirmwareDir, QStringLiteral("/srv/firmware"));
}

// Hiding a modal window makes Qt's X11 layer search the windows under the pointer, which races
// the window manager's removal of the hidden window's frame; the window system is asked to hide
// a plain window instead, and the window is modal again for its next show.
void TestStartup::modalWindowsAreHiddenAsPlainWindows()
{
    prepareApplication();
    // The watch looks after the program's filter has acted.
    HideWatch watch;
    auto *filter = qApp->findChild<ModalHideFilter *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(filter);
    qApp->removeEventFilter(filter);
    qApp->installEventFilter(&watch);
    qApp->installEventFilter(filter);
    Korrin window;
    qApp->installEventFilter(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A box that closes itself, as the disconnect's does.
    showMsgBox(QStringLiteral("USB连接已断开！"), MsgBoxKind::UsbDisconnected, MsgBoxButtons::OkOnly, 300);
    QCOMPARE(watch.modalities.size(), 1);
    QCOMPARE(watch.modalities.begin().value(), Qt::NonModal);

    // A window that stays modal between its shows.
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    for (int show = 0; show < 2; ++show) {
        watch.modalities.clear();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(QGuiApplication::modalWindow(), dialog.windowHandle());
        dialog.hide();
        QCOMPARE(watch.modalities.keys(), QList<QWindow *> { dialog.windowHandle() });
        QCOMPARE(watch.modalities.value(dialog.windowHandle()), Qt::NonModal);
        QCOMPARE(dialog.windowHandle()->modality(), Qt::ApplicationModal);
        QCOMPARE(QGuiApplication::modalWindow(), nullptr);
    }
    qApp->removeEventFilter(&window);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
