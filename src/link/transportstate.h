#pragma once

// The one transport state of the program: which processor to look for, the open device and the
// reports in flight. Written by the GUI thread only (enumeration, open, close, reopen); the
// communication worker reads the handles and the flags and uses the report buffers.

#include "link/hidbackend.h"

#include <QtGlobal>

#include <atomic>

extern int usbVendorId;         // 0x0483
extern int usbProductId;        // 0x5750
extern int usbVersionNumber;    // 0x0200, the USB device's release number
extern int reportLength;        // 65: report ID 0, then 64 data bytes

// Both hold the same handle of hidBackend(); invalidHidHandle while closed.
extern std::atomic<HidHandle> hidReadHandle;
extern std::atomic<HidHandle> hidWriteHandle;

// Cleared before the handle goes, so that the worker stops using it.
extern std::atomic<bool> deviceOpen;
// A connection (a running worker) uses the device; set by the main window, cleared on close.
extern std::atomic<bool> deviceConnected;
// The connection's read-out has ended: the model holds the processor's scene and the names of its
// presets, so that they may be recalled, stored and deleted. Set by the worker, cleared as the
// connection ends.
extern std::atomic<bool> connectionReadOutEnded;

extern int upgradeDeviceIndex;  // the entry of upgradeDevicePaths chosen for the firmware transfer

extern quint8 readReport[hidReportSize];    // the input report last read
extern quint8 writeReport[hidReportSize];   // the output report being written

// The identity a device must have to be opened: usbVendorId, usbProductId, usbVersionNumber.
HidDeviceId processorDeviceId();
