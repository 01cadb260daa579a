#include "mainwindow/shell/korrin.h"
#include "mainwindow/shell/startup.h"
#include "model/devicemodel.h"
#include "simulator/simulatorsetup.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

int main(int argc, char *argv[])
{
    // The model takes its defaults before any Qt object exists.
    resetDeviceModel();
    QApplication app(argc, argv);
    QT_REQUIRE_VERSION(argc, argv, "5.6.0")
    prepareApplication();
    // TARSEL_SIMULATED_PROCESSOR=1 puts a simulated processor behind the HID layer.
    installSimulatedProcessorFromEnvironment();

    const QSettings settings(QString::fromLatin1(settingsOrganization),
                             QString::fromLatin1(settingsAppSetting));
    applyStartupLanguage(settings);

    Korrin window;
    app.installEventFilter(&window);
    window.show();
    QTimer::singleShot(1000, &window, SLOT(SLOT_AutoConnectUSB()));
    return app.exec();
}
