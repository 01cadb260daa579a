/*
 * Defines the firmware-transfer state; everything starts at zero or false until an upgrade sets
 * it.
 */
#include "link/upgradestate.h"

std::atomic<int> upgradeMode { 0 };
std::atomic<int> upgradeSession { 0 };
std::atomic<int> currentUpgradeCommand { 0 };

int panelChecksum = 0;
int mcuChecksum = 0;
quint32 dspFlashAddress = 0;
int panelUpgradeStep = 0;
int dspUpgradeStep = 0;
int mcuUpgradeStep = 0;
bool upgradeConnectFirst = false;
int upgradeTotalSteps = 0;
