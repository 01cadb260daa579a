#pragma once

// The service dialogs that the options menu opens, each made without parent.

class QDialog;

// The firmware dialog; it emits openProcess() once the firmware is prepared for the transfer.
QDialog *createUpgradeDialog();
// The power-on source dialog.
QDialog *createDefaultSourceDialog();
