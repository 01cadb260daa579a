#pragma once

// The delay dialog, opened on demand from the main window and run modally.
// For now it is an empty dialog; the delay rows come with time alignment.

#include <QDialog>

class NewDelayDlg : public QDialog {
    Q_OBJECT

public:
    explicit NewDelayDlg(QWidget *parent = nullptr);
};
