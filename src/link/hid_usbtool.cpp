#include "link/hid_usbtool.h"

#include "link/hidbackend.h"
#include "link/transportstate.h"

#include "model/devicemodel.h"

#include <QDebug>
#include <QSettings>

#include <cstring>

namespace {

QSettings usbSettings()
{
    return QSettings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppUsb));
}

const QString pathKey = QString::fromLatin1(settingsKeyPath);

} // namespace

bool HID_UsbTool::RegisterUsbNotify()
{
    return hidBackend().startMonitor();
}

bool HID_UsbTool::IsPathUsable(const QString &path)
{
    QSettings settings = usbSettings();
    // Settings that cannot be read count as no lock: the path is recorded and used.
    if (settings.status() != QSettings::NoError) {
        settings.setValue(pathKey, path);
        return true;
    }
    return settings.value(pathKey).toString() != path;
}

bool HID_UsbTool::LockUsbPath()
{
    QSettings settings = usbSettings();
    if (settings.status() == QSettings::NoError)
        settings.setValue(pathKey, currentDevicePath);
    return true;
}

void HID_UsbTool::UnlockUsbPath()
{
    QSettings settings = usbSettings();
    if (!settings.value(pathKey).toString().isEmpty())
        settings.remove(pathKey);
}

void HID_UsbTool::ResetUsbSettings()
{
    QSettings settings = usbSettings();
    settings.clear();
    settings.setValue(QString::fromLatin1(settingsKeyName), QString::fromLatin1(applicationName));
}

void HID_UsbTool::releaseHandle()
{
    const HidHandle handle = hidReadHandle.exchange(invalidHidHandle);
    hidWriteHandle.store(invalidHidHandle);
    if (handle != invalidHidHandle)
        hidBackend().close(handle);
}

bool HID_UsbTool::FindUsbDevices()
{
    return findDevices(false);
}

bool HID_UsbTool::FindUpgradeDevices()
{
    return findDevices(true);
}

bool HID_UsbTool::findDevices(bool anyRelease)
{
    foundDevicePaths.clear();
    // An open device is closed, not merely forgotten: its handle would stay open and locked.
    if (hidReadHandle.load() != invalidHidHandle) {
        deviceOpen = false;
        releaseHandle();
        // Our own lock would otherwise make this instance skip its own processor from now on.
        UnlockUsbPath();
    }

    const HidDeviceId wanted = processorDeviceId();
    const QVector<HidDeviceInfo> devices = hidBackend().enumerate();
    for (const HidDeviceInfo &device : devices) {
        const bool sameProduct = device.id.vendorId == wanted.vendorId
                                 && device.id.productId == wanted.productId;
        const bool fits = anyRelease ? sameProduct : device.id == wanted;
        if (fits && !foundDevicePaths.contains(device.path))
            foundDevicePaths.append(device.path);
    }

    if (foundDevicePaths.isEmpty()) {
        ResetUsbSettings();
        deviceOpen = false;
        return false;
    }
    return true;
}

bool HID_UsbTool::SelectUsbPath()
{
    if (!currentDevicePath.isEmpty() && IsPathUsable(currentDevicePath))
        return true;
    if (FindUsbDevices()) {
        for (const QString &path : qAsConst(foundDevicePaths)) {
            if (IsPathUsable(path)) {
                currentDevicePath = path;
                return true;
            }
        }
    }
    currentDevicePath.clear();
    return false;
}

bool HID_UsbTool::OpenUsbDevice()
{
    // The identity is checked on every open, whatever the path came from: a notice, a path kept
    // from earlier or the firmware dialog's list. The identification request must never reach
    // an unrelated HID device that has taken over the path.
    return openCurrentPath(processorDeviceId());
}

bool HID_UsbTool::openCurrentPath(const HidDeviceId &required)
{
    if (currentDevicePath.isEmpty())
        return false;
    const HidHandle handle = hidBackend().open(currentDevicePath, required);
    if (handle == invalidHidHandle)
        return false;
    hidBackend().drain(handle);
    hidWriteHandle.store(handle);
    hidReadHandle.store(handle);
    deviceOpen = true;
    LockUsbPath();
    return true;
}

bool HID_UsbTool::OpenUsbPath(const QString &path)
{
    if (!IsPathUsable(path))
        return false;
    currentDevicePath = path;
    if (!OpenUsbDevice())
        return false;
    std::memset(readReport, 0, sizeof readReport);
    return true;
}

bool HID_UsbTool::AutoOpenUsb()
{
    if (SelectUsbPath() && OpenUsbDevice())
        return true;
    const QStringList candidates = foundDevicePaths;
    for (const QString &path : candidates) {
        if (!IsPathUsable(path))
            continue;
        currentDevicePath = path;
        if (OpenUsbDevice())
            return true;
    }
    currentDevicePath.clear();
    return false;
}

bool HID_UsbTool::CloseUsbDevice()
{
    deviceOpen = false;
    if (hidReadHandle.load() != invalidHidHandle) {
        qDebug("CloseUSB");
        // The report buffers are not cleared here: the worker may still be leaving a read or
        // write with them, and it clears them itself before each use.
        releaseHandle();
    }
    deviceConnected = false;
    UnlockUsbPath();
    return true;
}

bool HID_UsbTool::ReOpenUsbDevice()
{
    UnlockUsbPath();
    if (hidReadHandle.load() != invalidHidHandle) {
        deviceOpen = false;
        // The report buffers are not cleared here: the worker may still be leaving a read or
        // write with them, and it clears them itself before each use.
        releaseHandle();
    }
    reopenFound.reset();
    // An empty or stale list is a failed reopen.
    if (upgradeDeviceIndex < 0 || upgradeDeviceIndex >= upgradeDevicePaths.size())
        return false;
    currentDevicePath = upgradeDevicePaths.at(upgradeDeviceIndex);
    // The port keeps its path across the restart.
    return openProcessorOrLoader();
}

bool HID_UsbTool::OpenUpgradeDevice()
{
    reopenFound.reset();
    return openProcessorOrLoader();
}

bool HID_UsbTool::openProcessorOrLoader()
{
    if (currentDevicePath.isEmpty())
        return false;
    // The loader may report a release number of its own; the vendor and product must still be
    // the processor's, and nothing else gets the firmware.
    const QVector<HidDeviceInfo> devices = hidBackend().enumerate();
    for (const HidDeviceInfo &device : devices) {
        if (device.path == currentDevicePath) {
            reopenFound = device.id;
            break;
        }
    }
    if (!reopenFound)
        return false;
    const HidDeviceId processor = processorDeviceId();
    if (reopenFound->vendorId != processor.vendorId || reopenFound->productId != processor.productId)
        return false;
    return openCurrentPath(*reopenFound);
}
