/*
 * Builds one toggle button per output channel, two to a row. Each button carries its channel index
 * in routeNumber. A click flips the toggle, stores the new state in curveVisible for that channel
 * and emits updateEQMap.
 */
#include "mainwindow/eq/channel_linedlg.h"

#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"

#include <QMetaObject>

namespace {

constexpr int columnX[2] = { 0, 40 };
constexpr int rowHeight = 26;

} // namespace

Channel_LineDlg::Channel_LineDlg(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Channel_LineDlg"));
    resize(474, 36);
    setWindowTitle(QStringLiteral("Form"));
    QMetaObject::connectSlotsByName(this);

    const QString folder = themeRootPath + QLatin1String("ChannelLine/Ch");
    for (int i = 0; i < outputChannelCount; ++i) {
        auto *button = new myPushButton(this);
        button->routeNumber = i;
        const QString base = folder + QString::number(i + 1);
        button->setStatePixmaps(base + QLatin1String("_Normal"), base + QLatin1String("_Normal"),
                                base + QLatin1String("_Sel"), base + QLatin1String("_Sel"));
        connect(button, &QPushButton::clicked, this, &Channel_LineDlg::SLOT_Btn_Clicked);
        // Even indices go in the left column and odd ones in the right, two to a row: i = 5 lands
        // at (40, 52).
        button->move(columnX[i % 2], (i / 2) * rowHeight);
        button->show();
        toggles[i] = button;
    }
}

void Channel_LineDlg::refreshFromModel()
{
}

void Channel_LineDlg::retranslate()
{
}

void Channel_LineDlg::SLOT_Btn_Clicked()
{
    auto *button = qobject_cast<myPushButton *>(sender());
    // Ignores senders that are not these buttons, and indices outside the output channels.
    if (!button || button->routeNumber < 0 || button->routeNumber >= outputChannelCount)
        return;
    // The new state is the opposite of the current one, and curveVisible stores it as 1 or 0.
    const bool shown = !button->selectState();
    button->setSelectState(shown, true);
    curveVisible[button->routeNumber] = shown ? 1 : 0;
    emit updateEQMap();
}
