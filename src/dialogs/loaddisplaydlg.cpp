/*
 * Shows transfer progress as a pie over a dark veil. setPersent shows the window, passes the value
 * on and restarts a 3-second stall timer that hides it. The value equal to maxRange starts a 200
 * ms opacity fade whose end hides the window. Without translucency, each show grabs the covered
 * window into backdrop, and paintEvent draws the veil over that picture.
 */
#include "dialogs/loaddisplaydlg.h"
#include "ui_loaddisplaydlg.h"

#include "model/devicemodel.h"
#include "widgets/compositor.h"
#include "widgets/defaultbuttons.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

// Restarted by every setPersent, so the window hides only after 3 s with no progress.
constexpr int stallMs = 3000;
constexpr int fadeOutMs = 200;
constexpr qreal veilOpacity = 0.6;

} // namespace

LoadDisplayDlg::LoadDisplayDlg(QWidget *parent)
    : QDialog(parent),
      ui(new Ui_LoadDisplayDlg),
      maxRange(0),
      hideTimer(new QTimer(this)),
      translucent(translucentWindowsShown())
{
    ui->setupUi(this);
    if (translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    hideTimer->setObjectName(QStringLiteral("hideTimer"));
    connect(hideTimer, &QTimer::timeout, this, &QWidget::hide);
    clearDefaultButtons(this);
    scaleWindowGeometry(this, uiScaleFactor);
}

LoadDisplayDlg::~LoadDisplayDlg()
{
    delete ui;
}

void LoadDisplayDlg::setMaxRange(int max)
{
    maxRange = max;
    // A worker that has queued nothing yet counts 0; the pie must never divide by it.
    ui->QLoading_widget->setMaxRange(qMax(max, 1));
}

void LoadDisplayDlg::setOverlayGeometry(const QRect &rect)
{
    overlayRect = rect;
    setGeometry(rect);
}

void LoadDisplayDlg::setCoveredWindow(QWidget *window)
{
    coveredWindow = window;
}

void LoadDisplayDlg::showEvent(QShowEvent *event)
{
    backdrop = QPixmap();
    if (!translucent && coveredWindow)
        backdrop = coveredWindow->grab();
    QDialog::showEvent(event);
}

void LoadDisplayDlg::setPersent(int value)
{
    // Example: with maxRange 40, only value 40 is last. With maxRange 0, no value is last, and
    // only the stall timer hides the window.
    const bool last = maxRange > 0 && value == maxRange;
    if (!last && fadeOut) {
        // A new transfer began while the last one was fading out.
        delete fadeOut.data();
        // Deleting the animation through the QPointer nulls fadeOut, so a later last value can
        // start a fresh fade. Opacity is reset because the fade may have stopped part way.
        setWindowOpacity(1.0);
    }
    if (isHidden()) {
        // The fade-out leaves the window fully transparent; shown like that it would stay on
        // top of everything, invisible, and swallow every click.
        setWindowOpacity(1.0);
        show();
    }
    ui->QLoading_widget->setPersent(value);
    hideTimer->start(stallMs);
    if (last) {
        startFadeOut();
        // The stall timer is stopped so that only the fade's finish hides the window.
        hideTimer->stop();
    }
}

void LoadDisplayDlg::startFadeOut()
{
    // A repeated last value during a fade does not restart it.
    if (fadeOut)
        return;
    fadeOut = new QPropertyAnimation(this, "windowOpacity", this);
    fadeOut->setDuration(fadeOutMs);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    connect(fadeOut, &QPropertyAnimation::finished, this, &LoadDisplayDlg::HideWidget);
    // The animation deletes itself when it stops, which also nulls fadeOut.
    fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoadDisplayDlg::HideWidget()
{
    hide();
}

void LoadDisplayDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!backdrop.isNull())
        painter.drawPixmap(0, 0, backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QStringLiteral("#000000")));
    painter.setPen(Qt::transparent);
    painter.setOpacity(veilOpacity);
    // A 60% black rectangle the size of the overlay rectangle.
    painter.drawRect(0, 0, overlayRect.width(), overlayRect.height());
}
