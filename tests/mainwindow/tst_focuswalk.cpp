// The keyboard walk through the main window's value fields: the master volume (0), the two
// crossover frequencies (1, 2), the band block from 3, then the strips' fields. 144 entries with
// a parametric EQ (93 band fields), 82 with a graphic one (31).

#include "mainwindow/shell/focuswalk.h"

#include <QtTest>

// Registers the enum with the meta-type system, so `QTest::addColumn<Move>` and `QFETCH` can carry
// a move in a data row.
Q_DECLARE_METATYPE(FocusWalk::Move)

namespace {

// Index of the first band field. It is passed to the walk's constructor as well, so the walk and
// `peq` count from the same place.
constexpr int s = 3;

// The list position of a band's field: band 1..31, field 0 frequency, 1 Q, 2 gain.
constexpr int peq(int band, int field)
{
    // Fields run band by band, three to a band. For example, `peq(31, 0)` = 3 + 30 × 3 + 0 = 93,
    // and `peq(1, 1)` = 4.
    return s + (band - 1) * 3 + field;
}

} // namespace

class TestFocusWalk : public QObject {
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
};

// Right steps to the same field of the next band, and from band 31 goes on to the next field of
// band 1. Left mirrors this. Return steps through the list in order. Every row uses these rules.
void TestFocusWalk::walk_data()
{
    using Move = FocusWalk::Move;
    QTest::addColumn<bool>("parametric");
    QTest::addColumn<int>("from");
    QTest::addColumn<Move>("move");
    QTest::addColumn<int>("expected");

    // Last index of each list: 144 − 1 and 82 − 1. Right or Return from these, and Left from 0,
    // wraps around.
    const int peqLast = 143;
    const int geqLast = 81;
    // The strips begin right after the 93 band fields, at index 96.
    const int peqFirstStrip = s + 93;
    QTest::newRow("band 31 frequency, right: band 1 Q") << true << peq(31, 0) << Move::Right << peq(1, 1);
    QTest::newRow("band 31 Q, right: band 1 gain") << true << peq(31, 1) << Move::Right << peq(1, 2);
    QTest::newRow("band 31 gain, right: strip 1 gain") << true << peq(31, 2) << Move::Right << peqFirstStrip;
    QTest::newRow("band 1 Q, left: band 31 frequency") << true << peq(1, 1) << Move::Left << peq(31, 0);
    QTest::newRow("band 1 gain, left: band 31 Q") << true << peq(1, 2) << Move::Left << peq(31, 1);
    QTest::newRow("band 1 frequency, left: low-pass") << true << peq(1, 0) << Move::Left << 2;
    QTest::newRow("band 5 gain, left: band 4 gain") << true << peq(5, 2) << Move::Left << peq(4, 2);
    QTest::newRow("band 5 Q, right: band 6 Q") << true << peq(5, 1) << Move::Right << peq(6, 1);
    QTest::newRow("master volume, right: high-pass") << true << 0 << Move::Right << 1;
    QTest::newRow("low-pass, right: band 1 frequency") << true << 2 << Move::Right << peq(1, 0);
    QTest::newRow("strip 1 gain, left: band 31 gain") << true << peqFirstStrip << Move::Left << peq(31, 2);
    QTest::newRow("last entry, right: wraps") << true << peqLast << Move::Right << 0;
    QTest::newRow("last entry, return: wraps") << true << peqLast << Move::Return << 0;
    QTest::newRow("first entry, left: wraps") << true << 0 << Move::Left << peqLast;
    QTest::newRow("return follows the list") << true << peq(7, 0) << Move::Return << peq(7, 1);
    QTest::newRow("return from a gain to the next band") << true << peq(7, 2) << Move::Return << peq(8, 0);
    // With a graphic EQ each band has one field, so the bands sit at `s`..`s` + 30 and the first
    // strip is at `s` + 31 = 34.
    QTest::newRow("GEQ: right to the next gain") << false << s + 1 << Move::Right << s + 2;
    QTest::newRow("GEQ: left from band 1 gain") << false << s << Move::Left << 2;
    QTest::newRow("GEQ: band 31 gain, right: strip") << false << s + 30 << Move::Right << s + 31;
    QTest::newRow("GEQ: last wraps") << false << geqLast << Move::Right << 0;
    QTest::newRow("GEQ: first wraps") << false << 0 << Move::Left << geqLast;
}

void TestFocusWalk::walk()
{
    QFETCH(bool, parametric);
    QFETCH(int, from);
    QFETCH(FocusWalk::Move, move);
    QFETCH(int, expected);
    // The list size passed here matches the counts in the header comment for each EQ kind.
    const FocusWalk walk(parametric ? 144 : 82, s, parametric);
    QCOMPARE(walk.next(from, move), expected);
}

QTEST_GUILESS_MAIN(TestFocusWalk)
#include "tst_focuswalk.moc"
