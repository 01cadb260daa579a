#pragma once

#include <QPoint>
#include <QPushButton>
#include <QTimer>

class QAction;
class QLabel;
class QMenu;
class QWidgetAction;

// Link button of an output-channel strip: shows the channel's link group and, a moment after
// a left press, offers the groups 1 to 8 and "no group" in a menu.
class FreeLinkButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int rowCount = 9;

    explicit FreeLinkButton(QWidget *parent = nullptr);

    void buildLinkMenu();
    void rebuildLinkMenu();
    void refreshLinkText();

    QMenu *linkGroupMenu() const { return linkMenu; }
    // The menu delay, for running it in virtual time.
    QTimer *menuDelayTimer() { return &clickTimer; }

    int channel = 0;
    int linkMode = 0;

signals:
    void mouseClicked();
    void doubleClicked();
    void rightButtonClicked(QPoint globalPos);

public slots:
    void slotTimerTimeOut();
    void SLOT_Link_Changed(QAction *mAct);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QTimer clickTimer;
    QMenu *linkMenu = nullptr;
    QWidgetAction *linkActions[rowCount] = {};
    QLabel *linkLabels[rowCount] = {};
};
