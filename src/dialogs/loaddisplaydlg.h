#pragma once

// The data-loading overlay shown over the main window while a read-out runs. For now it only
// exists, hidden; its veil and progress pie come with connection control.

#include <QDialog>

class LoadDisplayDlg : public QDialog {
    Q_OBJECT

public:
    explicit LoadDisplayDlg(QWidget *parent = nullptr);
};
