/*
 * Tests the loading overlay LoadDisplayDlg: its frameless always-on-top window, how setMaxRange
 * and setPersent show it and keep a 3000 ms hide timer running, how reaching the maximum starts a
 * 200 ms opacity fade that ends with the window hidden, and how the 60 % veil is painted with and
 * without translucent windows. Each test gets a fresh overlay from init, which also fetches the
 * child timer named "hideTimer". The fade is found as the overlay's QPropertyAnimation child, and
 * a null result is read as "no fade in progress". Stalls are timed by stepping the timer through
 * VirtualTimeline, not by waiting in real time.
 */
#include "dialogs/loaddisplaydlg.h"
#include "model/devicemodel.h"
#include "widgets/compositor.h"
#include "widgets/qcustomprogressbar.h"
#include "widgets/theme.h"
#include "../widgets/virtualtimeline.h"

#include <QDir>
#include <QImage>
#include <QPropertyAnimation>
#include <QtTest>

#include <memory>

namespace {

QString outputPath(const QString &name)
{
    // The directory comes from TARSEL_TEST_OUTPUT, or the system temp directory when it is unset.
    // mkpath creates it first, so the saved pictures never land in a missing directory.
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

} // namespace

class TestLoadDisplayDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndForm();
    void lastValueFadesOut_data();
    void lastValueFadesOut();
    void stallHidesAfterThreeSeconds();
    void showingAgainRestoresTheOpacity();
    void newTransferDuringTheFadeOutStaysUp();
    void maximumOfZeroIsNeverUsed();
    void veilCoversTheGivenRectangle();
    void withoutCompositorTheVeilLiesOverThePicture();

private:
    QPropertyAnimation *fadeOut() const;
    void finishFadeOut();

    std::unique_ptr<LoadDisplayDlg> overlay;
    QTimer *hideTimer = nullptr;
};

void TestLoadDisplayDlg::initTestCase()
{
    // Applied once before all tests, so every grabbed pixel uses the current theme's pictures and
    // colours.
    applyTheme(currentThemeId);
}

void TestLoadDisplayDlg::init()
{
    overlay = std::make_unique<LoadDisplayDlg>();
    // A failed QVERIFY here fails every test function, because each one relies on this timer.
    hideTimer = overlay->findChild<QTimer *>(QStringLiteral("hideTimer"));
    QVERIFY(hideTimer);
}

void TestLoadDisplayDlg::cleanup()
{
    // Destroying the overlay after each test also destroys its timer and any running fade, so
    // nothing carries over into the next test.
    overlay.reset();
}

QPropertyAnimation *TestLoadDisplayDlg::fadeOut() const
{
    return overlay->findChild<QPropertyAnimation *>();
}

void TestLoadDisplayDlg::finishFadeOut()
{
    QPropertyAnimation *fade = fadeOut();
    QVERIFY(fade);
    QCOMPARE(fade->state(), QAbstractAnimation::Running);
    QCOMPARE(fade->duration(), 200);
    QCOMPARE(fade->startValue().toDouble(), 1.0);
    QCOMPARE(fade->endValue().toDouble(), 0.0);
    // Setting the time to the full duration ends the animation at once. Opacity reaches 0.0 and
    // the finished handling runs without waiting 200 ms.
    fade->setCurrentTime(fade->duration());
}

void TestLoadDisplayDlg::windowAndForm()
{
    const Qt::WindowFlags expected = Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                                     | Qt::WindowMinimizeButtonHint
                                     | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint;
    // The window-type bits are masked off so that only the hint flags are compared.
    QCOMPARE(overlay->windowFlags() & ~Qt::WindowType_Mask, expected);
    QVERIFY(overlay->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(overlay->windowTitle(), QStringLiteral("数据加载中"));
    QCOMPARE(overlay->size(), QSize(1280, 720));
    QVERIFY(overlay->isHidden());

    // The pie stays in the middle whatever the rectangle.
    overlay->setOverlayGeometry(QRect(100, 50, 1280, 730));
    overlay->show();
    // Waiting for exposure lets the overlay lay out its children before the pie's geometry is
    // read.
    QVERIFY(QTest::qWaitForWindowExposed(overlay.get()));
    auto *pie = overlay->findChild<QCustomProgressbar *>(QStringLiteral("QLoading_widget"));
    QVERIFY(pie);
    QCOMPARE(overlay->geometry(), QRect(100, 50, 1280, 730));
    QVERIFY(pie->width() >= 260 && pie->height() >= 260);
    // The centre of a 1280 x 730 rectangle in local coordinates is (640, 365). The tolerance of 1
    // allows for rounding when the size is odd.
    QVERIFY(qAbs(pie->geometry().center().x() - 640) <= 1);
    QVERIFY(qAbs(pie->geometry().center().y() - 365) <= 1);
}

void TestLoadDisplayDlg::lastValueFadesOut_data()
{
    QTest::addColumn<int>("maximum");
    QTest::newRow("read-out") << 29;
    QTest::newRow("whole device") << 126;
}

void TestLoadDisplayDlg::lastValueFadesOut()
{
    QFETCH(int, maximum);
    overlay->setMaxRange(maximum);
    auto *pie = overlay->findChild<QCustomProgressbar *>();
    QCOMPARE(pie->maxRange(), maximum);

    // Every value below the maximum keeps the overlay up, starts no fade and leaves the hide timer
    // running.
    for (int value = 1; value < maximum; ++value) {
        overlay->setPersent(value);
        QVERIFY(overlay->isVisible());
        QVERIFY(!fadeOut());
        QVERIFY(hideTimer->isActive());
    }
    QCOMPARE(pie->persent(), maximum - 1);
    QCOMPARE(hideTimer->interval(), 3000);

    // The last value stops the hide timer and starts the fade. The window stays visible until the
    // fade ends.
    overlay->setPersent(maximum);
    QVERIFY(!hideTimer->isActive());
    QVERIFY(overlay->isVisible());
    finishFadeOut();
    QVERIFY(overlay->isHidden());
    QVERIFY(!hideTimer->isActive());
}

void TestLoadDisplayDlg::stallHidesAfterThreeSeconds()
{
    overlay->setMaxRange(29);
    VirtualTimeline timeline({ hideTimer });
    // Trace: value 7 at t=0, then value 8 at t=2000 restarts the 3000 ms timer, so it fires at
    // t=5000. It is still up at 4999 and hidden at 5000, by the timer itself and with no fade.
    overlay->setPersent(7);
    timeline.sync();
    timeline.advance(2000);
    overlay->setPersent(8);
    timeline.restarted(hideTimer);
    timeline.advance(2999);
    QVERIFY(overlay->isVisible());
    timeline.advance(1);
    QVERIFY(overlay->isHidden());
    QVERIFY(!fadeOut());
    // Later firings find it hidden and change nothing.
    timeline.advance(6000);
    QVERIFY(overlay->isHidden());
}

void TestLoadDisplayDlg::showingAgainRestoresTheOpacity()
{
    overlay->setMaxRange(29);
    overlay->setPersent(29);
    finishFadeOut();
    QVERIFY(overlay->isHidden());
    // A finished fade leaves the window hidden at opacity 0.0. The next value must restore 1.0, or
    // the window would come back invisible.
    QCOMPARE(overlay->windowOpacity(), 0.0);

    overlay->setPersent(3);
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->windowOpacity(), 1.0);
}

void TestLoadDisplayDlg::newTransferDuringTheFadeOutStaysUp()
{
    overlay->setMaxRange(29);
    overlay->setPersent(29);
    QPropertyAnimation *fade = fadeOut();
    QVERIFY(fade);
    // This stops halfway through the 200 ms fade, at opacity 0.5.
    fade->setCurrentTime(100);

    overlay->setMaxRange(18);
    // A new transfer, with its own maximum, arrives while the fade is still in progress.
    overlay->setPersent(1);
    QVERIFY(!fadeOut());
    QCOMPARE(overlay->windowOpacity(), 1.0);
    // The old fade is gone, not only paused (above): nothing of it is left to hide the window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(overlay->isVisible());
    QVERIFY(hideTimer->isActive());
}

void TestLoadDisplayDlg::maximumOfZeroIsNeverUsed()
{
    // A fresh worker's count before any read-out exists.
    overlay->setMaxRange(0);
    auto *pie = overlay->findChild<QCustomProgressbar *>();
    // A maximum of 0 does not reach the pie, which keeps a positive maximum. setPersent(0) then
    // neither fades nor hides, and painting with it completes.
    QVERIFY(pie->maxRange() > 0);
    overlay->setPersent(0);
    QVERIFY(!fadeOut());
    overlay->grab();
    QVERIFY(overlay->isVisible());
}

void TestLoadDisplayDlg::veilCoversTheGivenRectangle()
{
    overlay->resize(400, 300);
    // grab() renders the unshown overlay into a pixmap, so no window is needed for this check.
    QImage image = overlay->grab().toImage();
    // Before any rectangle the veil has no size.
    QCOMPARE(qAlpha(image.pixel(5, 5)), 0);

    overlay->setOverlayGeometry(QRect(0, 0, 1280, 730));
    overlay->setMaxRange(29);
    overlay->setPersent(12);
    image = overlay->grab().toImage();
    image.save(outputPath(QStringLiteral("loaddisplaydlg.png")));
    const QRgb corner = image.pixel(5, 5);
    // A 60 % veil gives alpha 0.6 x 255 = 153, with ±2 allowed for rounding. Red 0 shows the veil
    // is black.
    QVERIFY(qAbs(qAlpha(corner) - 153) <= 2);
    QCOMPARE(qRed(corner), 0);
    // The far corner of the 1280 x 730 rectangle is veiled too, so the veil spans the whole given
    // rectangle.
    QVERIFY(qAlpha(image.pixel(1275, 725)) > 140);
}

// An X server without a compositor paints a translucent window opaque black: the overlay is then
// an opaque window that paints the covered window's picture and the 60 % veil over it itself.
void TestLoadDisplayDlg::withoutCompositorTheVeilLiesOverThePicture()
{
    // The overlay built between these two calls comes up without WA_TranslucentBackground, as the
    // check just below shows.
    forceTranslucentWindows(0);
    LoadDisplayDlg opaque;
    forceTranslucentWindows(-1);
    QVERIFY(!opaque.testAttribute(Qt::WA_TranslucentBackground));

    QWidget covered;
    covered.setAutoFillBackground(true);
    QPalette palette = covered.palette();
    const QColor known(200, 100, 50);
    palette.setColor(QPalette::Window, known);
    covered.setPalette(palette);
    covered.setGeometry(100, 100, 1280, 730);
    covered.show();
    QVERIFY(QTest::qWaitForWindowExposed(&covered));

    // The overlay is told which window lies under it, so it can paint that window's picture
    // beneath the veil.
    opaque.setCoveredWindow(&covered);
    opaque.setOverlayGeometry(covered.geometry());
    opaque.setMaxRange(29);
    opaque.setPersent(3);
    QVERIFY(opaque.isVisible());
    const QImage image = opaque.grab().toImage();
    image.save(outputPath(QStringLiteral("loaddisplaydlg-no-compositor.png")));
    const QRgb corner = image.pixel(5, 5);
    QCOMPARE(qAlpha(corner), 255);
    // Black at 60 % over the window's colour leaves 40 % of it.
    QVERIFY(qAbs(qRed(corner) - 80) <= 1);
    QVERIFY(qAbs(qGreen(corner) - 40) <= 1);
    QVERIFY(qAbs(qBlue(corner) - 20) <= 1);
    // The pie still paints over the picture in the centre.
    QVERIFY(image.pixel(640, 365) != corner);
    // The overlay is hidden before both stack windows are destroyed at the end of scope.
    opaque.hide();
}

QTEST_MAIN(TestLoadDisplayDlg)
#include "tst_loaddisplaydlg.moc"
