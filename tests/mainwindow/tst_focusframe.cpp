// The focus frame around a button of a small window, with neighbours of one kind at a gap: each
// side stands two pixels out, or lies on the button's own edge where the user sees another
// control within those two pixels or the window ends there; the outline is closed whatever
// stands around. A control the user does not see (hidden, cut off outside its panel, under a
// cover) is not there for the frame, nor is a label.

#include "mainwindow/shell/focusframe.h"
#include "widgets/pixmapslider.h"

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

QTEST_MAIN(TestFocusFrame)
#include "tst_focusframe.moc"
