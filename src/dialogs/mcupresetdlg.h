#pragma once

// The device-preset panel of the top bar ("调用" and "存储"). It holds its place and takes the calls
// the window makes; its buttons and dialogs come with the device presets.

#include "widgets/editorpanel.h"

#include <QWidget>

class MCUPresetDlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit MCUPresetDlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    void RetranslateTexts();
};
