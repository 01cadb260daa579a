#pragma once

// The choice of the other channels whose curves the EQ graph also draws. It holds its place and
// takes the calls the window makes; its sixteen toggles come with the channel commands.

#include <QWidget>

class Channel_LineDlg : public QWidget {
    Q_OBJECT

public:
    explicit Channel_LineDlg(QWidget *parent = nullptr);

    void retranslate();

signals:
    void updateEQMap();
};
