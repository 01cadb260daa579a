#pragma once

// The service dialogs that the options menu opens, each made without parent; null while the
// program has no such dialog.

class QDialog;

// The firmware dialog; it emits openProcess() once the firmware is prepared for the transfer.
QDialog *createUpgradeDialog();
// The power-on source dialog.
QDialog *createDefaultSourceDialog();
