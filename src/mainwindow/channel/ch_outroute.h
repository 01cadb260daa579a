#pragma once

// The control strip of one output channel, sixteen of them in a row along the bottom of the main
// window. It holds its place and takes the calls the window makes; its controls come with the strip
// editor.

#include "widgets/editorpanel.h"

#include <QWidget>

class CH_OutRoute : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit CH_OutRoute(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void setChannel(int channel);
    int outputChannel() const { return channel; }
    void refreshStrip();
    void refreshPhaseSpin();
    void refreshChannelType();
    void setSelected(bool selected);
    void setTypeLocked(bool locked);
    void repaintLinkButton();
    void applyDelayUnit();
    void retranslateStrip();

signals:
    void update_LinkCHGain(int channel);
    void update_linkPhase(int channel);

private:
    int channel;
};
