/*
 * Defines the shared transport state the header declares: starts with the processor's identity,
 * both handles invalid and every flag false.
 */
#include "link/transportstate.h"

int usbVendorId = 0x0483;
int usbProductId = 0x5750;
int usbVersionNumber = 0x0200;
int reportLength = hidReportSize;

std::atomic<HidHandle> hidReadHandle { invalidHidHandle };
std::atomic<HidHandle> hidWriteHandle { invalidHidHandle };
std::atomic<bool> deviceOpen { false };
std::atomic<bool> deviceConnected { false };
std::atomic<bool> connectionReadOutEnded { false };

int upgradeDeviceIndex = 0;

quint8 readReport[hidReportSize];
quint8 writeReport[hidReportSize];

HidDeviceId processorDeviceId()
{
    // Each int is narrowed to 16 bits, so only its low 16 bits take part.
    return { quint16(usbVendorId), quint16(usbProductId), quint16(usbVersionNumber) };
}
