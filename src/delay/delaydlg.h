#pragma once

// The speaker-position panel at the left edge of the main window, over the car of the background.
// It holds its place and takes the calls the window makes; its position buttons and unit box come
// with time alignment.

#include "widgets/editorpanel.h"

#include <QDialog>

class DelayDlg : public QDialog, public EditorPanel {
    Q_OBJECT

public:
    explicit DelayDlg(QWidget *parent = nullptr);
    ~DelayDlg() override;

    void refreshFromModel() override;
    void retranslate() override;

    void BindPositionButtons();
    void RetranslateDelayDlg();

signals:
    void updateUint();
    void openDelayDlg();
};
