#pragma once

#include "link/hidbackend.h"

#include <QObject>
#include <QString>

#include <optional>

// Finding, opening, closing and reopening the processor, and the per-user "USB/Path" lock that
// keeps two instances of the program apart. Every instance works on the one transport state
// (transportstate.h) through hidBackend(), so any instance serves. GUI thread only.
class HID_UsbTool : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the arrival and removal notices of hidBackend() (its deviceArrived and
    // deviceRemoved signals); they stay on for the whole run.
    bool RegisterUsbNotify();

    bool IsPathUsable(const QString &path);
    bool LockUsbPath();
    void UnlockUsbPath();
    void ResetUsbSettings();

    bool FindUsbDevices();
    // The devices a firmware upgrade may go to: the processor's vendor and product with any
    // release number, so that a processor left in its loader by a failed transfer is found again.
    bool FindUpgradeDevices();
    bool SelectUsbPath();
    bool OpenUsbDevice();
    bool OpenUsbPath(const QString &path);
    bool AutoOpenUsb();
    bool CloseUsbDevice();
    // Opens currentDevicePath for a firmware connection: the processor, or its loader.
    bool OpenUpgradeDevice();
    // After the restart into the firmware loader: reopens the chosen entry of upgradeDevicePaths.
    // The loader may report a release number of its own; vendor and product must be the
    // processor's.
    bool ReOpenUsbDevice();
    // The device that the last reopen (or firmware open) found at its path, whatever became of
    // it; none when nothing was there.
    std::optional<HidDeviceId> reopenFoundIdentity() const { return reopenFound; }

private:
    void releaseHandle();
    bool findDevices(bool anyRelease);
    bool openCurrentPath(const HidDeviceId &required);
    // Opens currentDevicePath when what is there has the processor's vendor and product.
    bool openProcessorOrLoader();

    std::optional<HidDeviceId> reopenFound;
};
