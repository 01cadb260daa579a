// The focus frame around a button of a small window, with neighbours of one kind at a gap: each
// side stands two pixels out, or lies on the button's own edge where the user sees another
// control within those two pixels or the window ends there; the outline is closed whatever
// stands around. A control the user does not see (hidden, cut off outside its panel, under a
// cover) is not there for the frame, nor is a label. The top and bottom run across the sides as
// they stand, so a control only diagonally beside the button, or above or below it from within
// the sides' reach, moves them in as well.

#include "mainwindow/shell/focusframe.h"
#include "widgets/pixmapslider.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int reach = 2;
constexpr int depth = 30;
const QRect buttonArea(80, 80, 40, 20);

// The rectangle `depth` deep beside `area` on `side`, `gap` pixels off.
QRect beside(const QRect &area, Qt::Edge side, int gap, int deep = depth)
{
    switch (side) {
    case Qt::LeftEdge:
        return QRect(area.left() - gap - deep, area.top(), deep, area.height());
    case Qt::RightEdge:
        return QRect(area.right() + 1 + gap, area.top(), deep, area.height());
    case Qt::TopEdge:
        return QRect(area.left(), area.top() - gap - deep, area.width(), deep);
    default:
        return QRect(area.left(), area.bottom() + 1 + gap, area.width(), deep);
    }
}

const QList<QPair<Qt::Edge, const char *>> edges{ { Qt::LeftEdge, "left" },
                                                  { Qt::RightEdge, "right" },
                                                  { Qt::TopEdge, "top" },
                                                  { Qt::BottomEdge, "bottom" } };
constexpr int everySide = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge;

// Puts a neighbour of `kind` into `window` at `area`; one cut off by its panel stands in a panel
// at `away`, which shows none of it.
void placeNeighbour(QWidget *window, const QString &kind, const QRect &area, const QRect &away)
{
    QWidget *neighbour = nullptr;
    if (kind == QLatin1String("label")) {
        neighbour = new QLabel(QStringLiteral("Gain"), window);
    } else if (kind == QLatin1String("slider")) {
        neighbour = new PixmapSlider(window);
    } else if (kind == QLatin1String("button cut off by its panel")) {
        // The panel shows only the part of its form away from the button.
        auto *panel = new QWidget(window);
        panel->setGeometry(away);
        neighbour = new QPushButton(panel);
        neighbour->setGeometry(area.translated(-away.topLeft()));
        return;
    } else {
        neighbour = new QPushButton(window);
    }
    neighbour->setGeometry(area);
    if (kind == QLatin1String("hidden button"))
        neighbour->hide();
    if (kind == QLatin1String("disabled button"))
        neighbour->setEnabled(false);
    if (kind == QLatin1String("button under a cover")) {
        auto *cover = new QWidget(window);
        cover->setAutoFillBackground(true);
        cover->setGeometry(area);
        cover->raise();
    }
}

} // namespace

class TestFocusFrame : public QObject {
    Q_OBJECT

private slots:
    void sidesStandOutUnlessAControlIsSeenThere_data();
    void sidesStandOutUnlessAControlIsSeenThere();
    void topAndBottomReachAcrossTheSides_data();
    void topAndBottomReachAcrossTheSides();
    void controlOfAnotherWindowIsNotBeside();
};

void TestFocusFrame::sidesStandOutUnlessAControlIsSeenThere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("sides");
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("atWindowEdge");
    QTest::addColumn<int>("drawnIn");
    QTest::newRow("nothing beside") << QString() << 0 << 0 << false << 0;
    for (const auto &edge : edges) {
        // Two pixels off, the line two pixels out touches the neighbour but lies beside it.
        for (int gap = 0; gap <= 3; ++gap)
            QTest::addRow("button %s, %d px off", edge.second, gap)
                << QStringLiteral("button") << int(edge.first) << gap << false
                << (gap < reach ? int(edge.first) : 0);
    }
    QTest::newRow("buttons on every side, touching")
        << QStringLiteral("button") << everySide << 0 << false << everySide;
    QTest::newRow("buttons on every side, 2 px off") << QStringLiteral("button") << everySide << 2 << false << 0;
    const int leftAndRight = Qt::LeftEdge | Qt::RightEdge;
    QTest::newRow("buttons left and right, touching")
        << QStringLiteral("button") << leftAndRight << 0 << false << leftAndRight;
    QTest::newRow("slider on the left, touching")
        << QStringLiteral("slider") << int(Qt::LeftEdge) << 0 << false << int(Qt::LeftEdge);
    QTest::newRow("disabled button below, touching")
        << QStringLiteral("disabled button") << int(Qt::BottomEdge) << 0 << false << int(Qt::BottomEdge);
    QTest::newRow("label on the left, touching") << QStringLiteral("label") << int(Qt::LeftEdge) << 0 << false << 0;
    QTest::newRow("hidden buttons on every side") << QStringLiteral("hidden button") << everySide << 0 << false << 0;
    QTest::newRow("buttons cut off by their panels on every side")
        << QStringLiteral("button cut off by its panel") << everySide << 0 << false << 0;
    QTest::newRow("buttons under a cover on every side")
        << QStringLiteral("button under a cover") << everySide << 0 << false << 0;
    QTest::newRow("at the window's left edge") << QString() << 0 << 0 << true << int(Qt::LeftEdge);
}

void TestFocusFrame::sidesStandOutUnlessAControlIsSeenThere()
{
    QFETCH(QString, kind);
    QFETCH(int, sides);
    QFETCH(int, gap);
    QFETCH(bool, atWindowEdge);
    QFETCH(int, drawnIn);
    QWidget window;
    window.resize(200, 200);
    const QRect area = atWindowEdge ? buttonArea.translated(-buttonArea.left(), 0) : buttonArea;
    auto *button = new QPushButton(&window);
    button->setGeometry(area);
    for (const auto &edge : edges) {
        if (sides & edge.first)
            placeNeighbour(&window, kind, beside(area, edge.first, gap), beside(area, edge.first, gap + depth));
    }
    FocusFrame frame(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    frame.followFocusIn(button, Qt::TabFocusReason);
    QCOMPARE(frame.framedWidget(), button);
    QVERIFY(frame.isVisible());
    const auto out = [drawnIn](Qt::Edge side) { return drawnIn & side ? 0 : reach; };
    QCOMPARE(frame.geometry(), area.adjusted(-out(Qt::LeftEdge), -out(Qt::TopEdge), out(Qt::RightEdge),
                                             out(Qt::BottomEdge)));
    // One closed ring of pixels, the inside left as it is.
    const QImage look = frame.grab().toImage();
    const QRgb ring = look.pixel(0, 0);
    for (int y = 0; y < look.height(); ++y) {
        for (int x = 0; x < look.width(); ++x) {
            const bool onRing = x == 0 || y == 0 || x == look.width() - 1 || y == look.height() - 1;
            QVERIFY2((look.pixel(x, y) == ring) == onRing, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
}

void TestFocusFrame::topAndBottomReachAcrossTheSides_data()
{
    QTest::addColumn<QList<QRect>>("neighbours");
    QTest::addColumn<int>("drawnIn");
    const QRect a = buttonArea;
    constexpr int small = 10;
    // A small button off one of the button's corners, `gap` pixels away along both axes.
    const struct {
        const char *name;
        Qt::Edge side;
        bool onTheLeft;
    } corners[] = { { "top left", Qt::TopEdge, true },
                    { "top right", Qt::TopEdge, false },
                    { "bottom left", Qt::BottomEdge, true },
                    { "bottom right", Qt::BottomEdge, false } };
    for (const auto &corner : corners) {
        for (int gap = 0; gap <= 2; ++gap) {
            const int x = corner.onTheLeft ? a.left() - gap - small : a.right() + 1 + gap;
            const int y = corner.side == Qt::TopEdge ? a.top() - gap - small : a.bottom() + 1 + gap;
            QTest::addRow("diagonally %s, %d px off", corner.name, gap)
                << QList<QRect>{ QRect(x, y, small, small) } << (gap < reach ? int(corner.side) : 0);
        }
    }
    // A button right above or below, reaching across the button's last columns or starting
    // beyond them; mirrored at its first columns.
    for (const Qt::Edge side : { Qt::TopEdge, Qt::BottomEdge }) {
        const char *where = side == Qt::TopEdge ? "above" : "below";
        const int y = side == Qt::TopEdge ? a.top() - small : a.bottom() + 1;
        for (int beyond = -2; beyond <= 3; ++beyond) {
            const int drawn = beyond <= reach ? int(side) : 0;
            QTest::addRow("%s, from %d px off the right end", where, beyond)
                << QList<QRect>{ QRect(a.right() + beyond, y, depth, small) } << drawn;
            QTest::addRow("%s, up to %d px off the left end", where, beyond)
                << QList<QRect>{ QRect(a.left() - beyond - depth + 1, y, depth, small) } << drawn;
        }
    }
    // A side on the button's edge takes the ends of the top and bottom in with it.
    const QRect touchingRight(a.right() + 1, a.top(), depth, a.height());
    QTest::newRow("touching on the right, and diagonally above right")
        << QList<QRect>{ touchingRight, QRect(a.right() + 1, a.top() - small, small, small) }
        << int(Qt::RightEdge);
    QTest::newRow("touching on the right, and diagonally below left")
        << QList<QRect>{ touchingRight, QRect(a.left() - small, a.bottom() + 1, small, small) }
        << int(Qt::RightEdge | Qt::BottomEdge);
}

// The frame of a button with neighbours near its corners: the top or bottom lies on the
// button's edge wherever its line, sides included, would touch one, and the outline is closed.
void TestFocusFrame::topAndBottomReachAcrossTheSides()
{
    QFETCH(QList<QRect>, neighbours);
    QFETCH(int, drawnIn);
    QWidget window;
    window.resize(200, 200);
    auto *button = new QPushButton(&window);
    button->setGeometry(buttonArea);
    for (const QRect &area : neighbours)
        (new QPushButton(&window))->setGeometry(area);
    FocusFrame frame(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    frame.followFocusIn(button, Qt::TabFocusReason);
    QVERIFY(frame.isVisible());
    const auto out = [drawnIn](Qt::Edge side) { return drawnIn & side ? 0 : reach; };
    QCOMPARE(frame.geometry(), buttonArea.adjusted(-out(Qt::LeftEdge), -out(Qt::TopEdge),
                                                   out(Qt::RightEdge), out(Qt::BottomEdge)));
    // Not one pixel of the outline lies on a neighbour.
    const QRect outline = frame.geometry();
    for (int y = outline.top(); y <= outline.bottom(); ++y) {
        for (int x = outline.left(); x <= outline.right(); ++x) {
            const bool onRing = x == outline.left() || x == outline.right() || y == outline.top()
                                || y == outline.bottom();
            for (const QRect &area : neighbours)
                QVERIFY2(!onRing || !area.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
}

// A dialog the window owns stands apart on the screen, wherever its controls would fall if its
// place on the screen were taken for one in the window.
void TestFocusFrame::controlOfAnotherWindowIsNotBeside()
{
    QWidget window;
    window.resize(200, 200);
    auto *button = new QPushButton(&window);
    button->setGeometry(buttonArea);
    FocusFrame frame(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *dialog = new QDialog(&window);
    dialog->setGeometry(0, 0, 200, 200);
    auto *away = new QPushButton(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QRect touching = beside(buttonArea, Qt::RightEdge, 0);
    away->setGeometry(touching.translated(-dialog->geometry().topLeft()));

    frame.followFocusIn(button, Qt::TabFocusReason);
    QCOMPARE(frame.geometry(), buttonArea.adjusted(-reach, -reach, reach, reach));
}

QTEST_MAIN(TestFocusFrame)
#include "tst_focusframe.moc"
