#pragma once

// The choice of the other channels whose curves the EQ graph also draws. It holds its place and
// takes the calls the window makes; its sixteen toggles come with the channel commands.

#include "widgets/editorpanel.h"

#include <QWidget>

class Channel_LineDlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit Channel_LineDlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    // The toggles carry no text.
    void retranslate() override;

signals:
    void updateEQMap();
};
