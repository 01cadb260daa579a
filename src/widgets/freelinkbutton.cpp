#include "widgets/freelinkbutton.h"

#include "model/devicemodel.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QWidgetAction>

namespace {

// The blank run is part of the sheet as the menu has always carried it.
const QString rowStyleJoin = QStringLiteral("                                          QLabel#");

QString rowStyle(const QString &name, bool first) {
    const QString own = first
        ? QStringLiteral("{color:#fefefe;background:#3c3c3a;}")
        : QStringLiteral("{color:#fefefe;background:#3c3c3a;border-top:1px solid #494848;}");
    return QStringLiteral("QLabel#") + name + own + rowStyleJoin + name
        + QStringLiteral(":hover{background:#20a12d;color:#fff;}");
}

} // namespace

FreeLinkButton::FreeLinkButton(QWidget *parent) : QPushButton(parent) {
    setCheckable(true);
    // The checked state shows the link; only the menu may change it, never a Space key.
    setFocusPolicy(Qt::NoFocus);
    connect(&clickTimer, &QTimer::timeout, this, &FreeLinkButton::slotTimerTimeOut);
    buildLinkMenu();
}

void FreeLinkButton::buildLinkMenu() {
    const float s = uiScaleFactor;
    linkMenu = new QMenu(this);
    linkMenu->setObjectName(QStringLiteral("QMenu_LinkBtn"));
    for (int i = 1; i <= rowCount; ++i) {
        auto *action = new QWidgetAction(linkMenu);
        const QString name = QStringLiteral("LinkActLabel") + QString::number(i);
        auto *label = new QLabel;
        if (i < rowCount) {
            label->setText(tr("联调 ") + QString::number(i));
            action->setData(i);
        } else {
            label->setText(tr("取消联调"));
            action->setData(0);
        }
        label->setObjectName(name);
        label->setFixedSize(int(s * 80), int(s * 30));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(rowStyle(name, i == 1));
        action->setDefaultWidget(label);
        linkMenu->addAction(action);
        linkActions[i - 1] = action;
        linkLabels[i - 1] = label;
    }
    connect(linkMenu, &QMenu::triggered, this, &FreeLinkButton::SLOT_Link_Changed);
}

void FreeLinkButton::rebuildLinkMenu() {
    disconnect(linkMenu, &QMenu::triggered, this, &FreeLinkButton::SLOT_Link_Changed);
    delete linkMenu;
    linkMenu = nullptr;
    buildLinkMenu();
}

void FreeLinkButton::refreshLinkText() {
    const int group = (channel >= 0 && channel < 16) ? linkGroups[channel] : 0;
    setText(group != 0 ? QString::number(group) : QString());
}

// The press only arms the menu, so that a double click can still call it off.
void FreeLinkButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        clickTimer.start(220);
}

void FreeLinkButton::slotTimerTimeOut() {
    clickTimer.stop();
    const float s = uiScaleFactor;
    // The button's place in its parent, mapped through the button itself: the offset is laid
    // out for exactly this point, so that the nine rows end just above the button in its strip.
    const QPoint at = mapToGlobal(pos()) - QPoint(int(s * 75), int(s * 445));
    linkMenu->exec(at);
}

void FreeLinkButton::mouseDoubleClickEvent(QMouseEvent *event) {
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        clickTimer.stop();
        emit doubleClicked();
    }
}

void FreeLinkButton::mouseReleaseEvent(QMouseEvent *event) {
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightButtonClicked(mapToGlobal(event->pos()));
}

void FreeLinkButton::SLOT_Link_Changed(QAction *mAct) {
    if (!mAct)
        return;
    if (channel < 0 || channel >= 16) {
        qWarning("FreeLinkButton: channel %d is no output channel; link not stored", channel);
        return;
    }
    const int group = mAct->data().toInt();
    {
        QMutexLocker lock(&commLock);
        linkGroups[channel] = group;
        workingImage.outputs[channel].linkGroup = quint8(group);
    }
    refreshLinkText();
    emit mouseClicked();
}
