#pragma once

// The EQ response graph of the current output channel, above the band columns.
// It holds its place in the main window and takes the calls the window makes; the drawing and the
// mouse editing come with the graph itself.

#include <QLabel>

class CDovStatic : public QLabel {
    Q_OBJECT

public:
    explicit CDovStatic(QWidget *parent = nullptr);

    void configureGraph(int left, int top, int right, int bottom, int kind, int channel);
    void refreshCurve(int point);
    void setGeqMode(bool geq, bool reset);
    void setBypassDisplay(bool on);

signals:
    void eqChanged(int point, bool updateEQMap);

private:
    int kind;
    int channel;
};
