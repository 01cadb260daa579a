#include "link/upgradestate.h"

std::atomic<int> upgradeMode { 0 };
std::atomic<int> upgradeSession { 0 };
std::atomic<int> currentUpgradeCommand { 0 };
