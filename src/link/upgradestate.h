#pragma once

// Where a firmware connection stands. The main window starts and ends firmware connections and
// decides from these how to treat a device that leaves the bus; the worker reads upgradeMode on
// every turn and sets currentUpgradeCommand for each firmware frame it takes. Atomic, since both
// threads use them without commLock.

#include <QtGlobal>

#include <atomic>

// The worker runs firmware transactions in place of the normal ones.
extern std::atomic<int> upgradeMode;
// A firmware connection has been asked for by the upgrade dialog; device arrivals are ignored
// meanwhile.
extern std::atomic<int> upgradeSession;
// The UpgradeCommand of the firmware frame last taken for writing; 0 outside a firmware
// connection, so that a value left from a failed transfer never steers a later one.
extern std::atomic<int> currentUpgradeCommand;

// What the transfer sends, besides the three images of the model: set by the upgrade dialog from
// the firmware file before the firmware connection starts, then changed only by the worker. Both
// hold commLock for them.

// Check bytes carried by '3' (panel) and '9' (finish).
extern int panelChecksum;
extern int mcuChecksum;
// Address of the next DSP data frame; moves on by 44 with every full one.
extern quint32 dspFlashAddress;
// Where each image's send sequence stands (0 = not started).
extern int panelUpgradeStep;
extern int dspUpgradeStep;
extern int mcuUpgradeStep;
// The next refill queues the connect pulse first.
extern bool upgradeConnectFirst;
// The progress count at which the transfer is complete.
extern int upgradeTotalSteps;
