#pragma once

// The input- and mixer-source panel of the top bar. It holds its place and takes the calls the
// window makes; its two boxes come with the source and volume panels.

#include "widgets/editorpanel.h"

#include <QWidget>

class InputSourceDlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit InputSourceDlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    void RefreshFromModel();
    void RetranslateTexts();
};
