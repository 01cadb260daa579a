#pragma once

// The choice of the other channels whose curves the EQ graph also draws: sixteen toggles, one a
// channel, in two columns at the right edge of the graph.

#include "widgets/editorpanel.h"

#include <QWidget>

class myPushButton;

class Channel_LineDlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit Channel_LineDlg(QWidget *parent = nullptr);

    // The toggles follow curveVisible, which lives for the whole run; nothing to read again.
    void refreshFromModel() override;
    // The toggles carry no text.
    void retranslate() override;

    myPushButton *toggle(int channel) const { return toggles[channel]; }

signals:
    void updateEQMap();

private slots:
    void SLOT_Btn_Clicked();

private:
    myPushButton *toggles[16] = {};
};
