#pragma once

// Where a firmware connection stands. The main window starts and ends firmware connections and
// decides from these how to treat a device that leaves the bus; the worker reads upgradeMode on
// every turn and sets currentUpgradeCommand for each firmware frame it takes. Atomic, since both
// threads use them without commLock.

#include <atomic>

// The worker runs firmware transactions in place of the normal ones.
extern std::atomic<int> upgradeMode;
// A firmware connection has been asked for by the upgrade dialog; device arrivals are ignored
// meanwhile.
extern std::atomic<int> upgradeSession;
// The UpgradeCommand of the firmware frame last taken for writing; 0 outside a firmware
// connection, so that a value left from a failed transfer never steers a later one.
extern std::atomic<int> currentUpgradeCommand;
