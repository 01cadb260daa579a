/*
 * Runs the start-up steps between the application object and the main window. prepareApplication
 * sets the pixmap attribute, the locale codec, the application identity, the theme and the
 * modal-hide filter. applyStartupLanguage picks the language from the stored setting or the system
 * locale. readFirmwareFileSettings loads the last firmware file and folder into globals.
 */
#include "mainwindow/shell/startup.h"

#include "mainwindow/menus/setlanguage.h"
#include "model/devicemodel.h"
#include "widgets/modalhidefilter.h"
#include "widgets/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTextCodec>

void prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    applyTheme(currentThemeId);
    ModalHideFilter::install();
}

int startupLanguage(const QVariant &stored, QLocale::Language systemLanguage)
{
    bool isNumber = false;
    // The value converts only when it is a number. For example, a stored "3" converts but is
    // neither 1 nor 2, so it falls through to the locale: Chinese gives 2 and anything else gives
    // 1.
    const int value = stored.toInt(&isNumber);
    // Any other stored value would give Chinese texts with the English pictures.
    if (isNumber && (value == 1 || value == 2))
        return value;
    return systemLanguage == QLocale::Chinese ? 2 : 1;
}

void applyStartupLanguage(const QSettings &settings)
{
    language = startupLanguage(settings.value(QString::fromLatin1(settingsKeyLang)),
                               QLocale::system().language());
    SetLanguage *holder = languageInstance();
    // Only English installs a translation through the holder; for Chinese, no language call is
    // made.
    if (language == 1)
        holder->setLanguage(1);
}

void readFirmwareFileSettings()
{
    const QSettings settings(QString::fromLatin1(settingsOrganization),
                             QString::fromLatin1(settingsAppPcFile));
    lastFirmwareFile = settings.value(QString::fromLatin1(settingsKeyHexName)).toString();
    lastFirmwareDir = settings.value(QString::fromLatin1(settingsKeyHexPath)).toString();
    // An absent key reads as an empty string, so it also falls back to the working directory.
    if (lastFirmwareDir.isEmpty())
        lastFirmwareDir = QDir::currentPath();
}
