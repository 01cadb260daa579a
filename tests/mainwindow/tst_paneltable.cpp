// The main window's table of panels: each walk visits the rows in its own order, a refresh that
// keeps the strips leaves their rows out, and the focus order is the panels' fields in turn.

#include "mainwindow/shell/paneltable.h"
#include "widgets/numspin.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

// A panel that writes what the window asked of it into a shared log.
class LoggingPanel : public EditorPanel {
public:
    // Keeps only a reference to the log, so the log must outlive the panel; the test's log member
    // outlives every panel because cleanup destroys the panels first.
    LoggingPanel(QString name, QStringList &log) : name(std::move(name)), log(log) {}

    void refreshFromModel() override { log.append(QStringLiteral("refresh ") + name); }
    void retranslate() override { log.append(QStringLiteral("translate ") + name); }
    // Hands back whichever list the test filled in init: graphicFields when geqMode is true,
    // fields otherwise.
    QList<NumSpin *> focusFields(bool geqMode) const override
    {
        return geqMode ? graphicFields : fields;
    }

    // Non-owning pointers to spins held in the test's spins vector; a panel left empty, like
    // strip1, adds nothing to the focus order.
    QList<NumSpin *> fields;
    QList<NumSpin *> graphicFields;

private:
    QString name;
    QStringList &log;
};

} // namespace

class TestPanelTable : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refreshWalk_data();
    void refreshWalk();
    void retranslateWalk();
    void focusOrderFollowsTheMode();

private:
    LoggingPanel *make(const QString &name);

    QStringList log;
    // The table stores raw panel pointers, so these vectors keep the panels and spins alive until
    // cleanup.
    std::vector<std::unique_ptr<LoggingPanel>> owned;
    std::vector<std::unique_ptr<NumSpin>> spins;
    PanelTable table;
    LoggingPanel *strips[2] = {};
    LoggingPanel *volume = nullptr;
    LoggingPanel *columns[2] = {};
    LoggingPanel *menu = nullptr;
};

// The returned pointer stays valid while the vector grows, because only the unique_ptr moves and
// the panel it points to does not.
LoggingPanel *TestPanelTable::make(const QString &name)
{
    owned.push_back(std::make_unique<LoggingPanel>(name, log));
    return owned.back().get();
}

// Rows are added in neither walk's order, so each walk must sort by its own position.
void TestPanelTable::init()
{
    log.clear();
    // init runs before every test function and every data row, so a fresh table keeps rows from
    // stacking up across runs.
    table = PanelTable();
    menu = make(QStringLiteral("menu"));
    columns[0] = make(QStringLiteral("column0"));
    columns[1] = make(QStringLiteral("column1"));
    strips[0] = make(QStringLiteral("strip0"));
    strips[1] = make(QStringLiteral("strip1"));
    volume = make(QStringLiteral("volume"));

    // Spin 0 goes to volume, 1 and 2 to column0, 3 and 4 to column1, and 5 to strip0.
    for (int i = 0; i < 6; ++i)
        spins.push_back(std::make_unique<NumSpin>());
    volume->fields = { spins[0].get() };
    volume->graphicFields = volume->fields;
    columns[0]->fields = { spins[1].get(), spins[2].get() };
    columns[0]->graphicFields = { spins[2].get() };
    columns[1]->fields = { spins[3].get(), spins[4].get() };
    columns[1]->graphicFields = { spins[4].get() };
    strips[0]->fields = { spins[5].get() };
    strips[0]->graphicFields = strips[0]->fields;

    using Row = PanelTable::Row;
    // The expected logs read the second value as the refresh position, the fourth as the
    // retranslate position and the fifth as the focus position, with 0 leaving the row out of that
    // walk; the flag marks the rows a refresh that keeps the strips skips.
    table.add(Row{ { menu }, 0, false, 1, 0 });
    // A grouped row visits its panels in array order, so column0 always comes before column1.
    table.add(Row{ PanelTable::group(columns), 3, false, 0, 2 });
    table.add(Row{ PanelTable::group(strips), 1, true, 2, 3 });
    table.add(Row{ { volume }, 2, true, 3, 1 });
}

void TestPanelTable::cleanup()
{
    owned.clear();
    spins.clear();
}

void TestPanelTable::refreshWalk_data()
{
    QTest::addColumn<bool>("keepStrips");
    QTest::addColumn<QStringList>("expected");

    // Positions 1, 2 and 3 put strips, volume and columns in that order; menu, at refresh position
    // 0, is never refreshed.
    QTest::newRow("full") << false
                          << QStringList{ "refresh strip0", "refresh strip1", "refresh volume",
                                          "refresh column0", "refresh column1" };
    // Both flagged rows drop out, volume as well as the strips, which leaves only the columns.
    QTest::newRow("keeping the strips") << true
                                        << QStringList{ "refresh column0", "refresh column1" };
}

void TestPanelTable::refreshWalk()
{
    QFETCH(bool, keepStrips);
    QFETCH(QStringList, expected);
    table.refreshFromModel(keepStrips);
    QCOMPARE(log, expected);
}

void TestPanelTable::retranslateWalk()
{
    table.retranslate();
    // The columns have retranslate position 0 and are missing, while menu comes first at position
    // 1.
    QCOMPARE(log, (QStringList{ "translate menu", "translate strip0", "translate strip1",
                                "translate volume" }));
}

void TestPanelTable::focusOrderFollowsTheMode()
{
    // Focus positions 1, 2 and 3 give volume, then both columns, then strips, and menu at 0 adds
    // no fields.
    const QList<NumSpin *> parametric = table.focusFields(false);
    QCOMPARE(parametric, (QList<NumSpin *>{ spins[0].get(), spins[1].get(), spins[2].get(),
                                            spins[3].get(), spins[4].get(), spins[5].get() }));
    // Graphic mode takes each panel's graphicFields, so only 0, 2, 4 and 5 remain.
    const QList<NumSpin *> graphic = table.focusFields(true);
    QCOMPARE(graphic, (QList<NumSpin *>{ spins[0].get(), spins[2].get(), spins[4].get(),
                                         spins[5].get() }));
    // Building the focus order neither refreshes nor retranslates any panel.
    QVERIFY(log.isEmpty());
}

QTEST_MAIN(TestPanelTable)
#include "tst_paneltable.moc"
