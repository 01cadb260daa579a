#pragma once

// The advanced-settings dialog, opened on demand and run modally. For now it is an empty dialog;
// its settings come with the advanced dialog itself.

#include <QDialog>

class AdvDlg : public QDialog {
    Q_OBJECT

public:
    explicit AdvDlg(QWidget *parent = nullptr);
};
