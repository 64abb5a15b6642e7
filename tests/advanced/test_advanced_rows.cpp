// Advanced-data rows moved by the editor's paste, delete and closing: the
// definitions move with their points, and the chart pens follow their rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "advanced/advanced_rows.h"
#include "tests/advanced/advanced_fixture.h"

namespace {

namespace slot = charts::pen_slot;
using advancedtest::ModuleTest;

enum class Op { Paste, Delete, Pack };

// One pen of the charts, by the row it is fed by.
struct PenRef {
    int chart;
    int pen;
    int primary;      // slot 14 (and slot 2); 0: device data
    int secondary;    // slot 15 (and slot 4); 0: none
    int wantPrimary;  // after the move; -1: the pen lost its source
    int wantSecondary;
};

class RowMoves : public ModuleTest {
protected:
    // Row k: "Fit A<k>", with k + 1 points whose values and times tell k.
    void defineRow(int k) {
        setRow(k, QStringLiteral("Fit A%1").arg(k), QStringLiteral("Mean"), QString::number(k),
               QStringLiteral("0"), k % 2 ? QStringLiteral("1") : QStringLiteral("0"));
        fillPoints(k, k);
    }
    // Points of row k that identify `origin`.
    void fillPoints(int k, int origin) {
        buffer->setAdvPoints(k, origin + 1);
        buffer->setAdvPending(k, origin % 2 == 1);
        for (int p = 0; p <= origin + 1; ++p) {
            buffer->setAdvancedTime(k, p, float(10 * origin + p));
            for (int s = 1; s <= 4; ++s)
                buffer->setRawData(advColumn(k), s, p, float(1000 * origin + 10 * p + s));
        }
    }
    // Row k holds the points of old row `origin` (0: none).
    void expectPoints(int k, int origin) {
        SCOPED_TRACE(testing::Message() << "points of row " << k << " from " << origin);
        if (origin == 0) {
            EXPECT_EQ(buffer->AdvPoints(k), 0);
            EXPECT_FALSE(buffer->AdvPending(k));
            return;
        }
        ASSERT_EQ(buffer->AdvPoints(k), origin + 1);
        EXPECT_EQ(buffer->AdvPending(k), origin % 2 == 1);
        for (int p = 0; p <= origin + 1; ++p) {
            EXPECT_FLOAT_EQ(buffer->AdvancedTime(k, p), float(10 * origin + p));
            for (int s = 1; s <= 4; ++s)
                EXPECT_FLOAT_EQ(buffer->RawData(advColumn(k), s, p),
                                float(1000 * origin + 10 * p + s));
        }
    }
    // Row k holds the definition and the points of old row `origin` (0: an
    // empty row without points).
    void expectRow(int k, int origin) {
        SCOPED_TRACE(testing::Message() << "row " << k << " from " << origin);
        const advanced::AdvancedTable& t = data.table();
        if (origin == 0) {
            EXPECT_EQ(t.AdvData(k, 1), "");
            EXPECT_EQ(t.AdvData(k, 5), "0");
        } else {
            EXPECT_EQ(t.AdvData(k, 1), QStringLiteral("Fit A%1").arg(origin));
            EXPECT_EQ(t.AdvData(k, 3), QString::number(origin));
        }
        expectPoints(k, origin);
    }
    void feedPen(const PenRef& r) {
        tables.setPenSettings(r.chart, r.pen, slot::kDrawn, 1);
        tables.setPenSettings(r.chart, r.pen, slot::kUnit, float(r.primary ? r.primary : 1));
        tables.setPenSettings(r.chart, r.pen, slot::kAdvRow, float(r.primary));
        tables.setPenSettings(r.chart, r.pen, slot::kSecUnit,
                              float(r.secondary ? r.secondary : -1));
        tables.setPenSettings(r.chart, r.pen, slot::kSecAdvRow, float(r.secondary));
    }
    void expectPen(const PenRef& r) {
        SCOPED_TRACE(testing::Message() << "chart " << r.chart << " pen " << r.pen);
        auto S = [&](int s) { return tables.PenSettings(r.chart, r.pen, s); };
        if (r.wantPrimary < 0) {
            EXPECT_EQ(S(slot::kDrawn), 0.0f);
            EXPECT_EQ(S(slot::kUnit), 1.0f);
            EXPECT_EQ(S(slot::kSecUnit), -1.0f);
            EXPECT_EQ(S(slot::kAdvRow), 0.0f);
            EXPECT_EQ(S(slot::kSecAdvRow), 0.0f);
            return;
        }
        EXPECT_EQ(S(slot::kDrawn), 1.0f);
        EXPECT_EQ(S(slot::kAdvRow), float(r.wantPrimary));
        EXPECT_EQ(S(slot::kSecAdvRow), float(r.wantSecondary));
        if (r.wantPrimary) {
            EXPECT_EQ(S(slot::kUnit), float(r.wantPrimary));
        }
        if (r.wantSecondary) {
            EXPECT_EQ(S(slot::kSecUnit), float(r.wantSecondary));
        }
    }
};

TEST_F(RowMoves, RowsMoveWithTheirPointsAndPensFollowThem) {
    struct Case {
        const char* name;
        std::vector<int> used;  // rows defined before the move
        Op op;
        int row;
        std::vector<int> after;  // row k + 1 holds old row after[k] (0: empty)
        std::vector<PenRef> pens;
        std::set<int> rebuilt;  // charts set up again
    };
    const Case cases[] = {
        {"paste into row 3 of five",
         {1, 2, 3, 4, 5},
         Op::Paste,
         3,
         {1, 2, -1, 3, 4, 5, 0},
         {{1, 0, 1, 0, 1, 0},
          {1, 1, 3, 0, 4, 0},
          {2, 0, 5, 2, 6, 2},
          {2, 1, 0, 0, 0, 0},
          {3, 0, 2, 0, 2, 0}},
         {1, 2}},
        {"delete row 2 of five",
         {1, 2, 3, 4, 5},
         Op::Delete,
         2,
         {1, 3, 4, 5, 0},
         {{1, 0, 2, 0, -1, 0},
          {1, 1, 5, 0, 4, 0},
          {2, 0, 4, 2, -1, 0},
          {2, 1, 1, 0, 1, 0},
          {3, 0, 0, 0, 0, 0}},
         {1, 2}},
        {"delete row 3 of five",
         {1, 2, 3, 4, 5},
         Op::Delete,
         3,
         {1, 2, 4, 5, 0},
         {{1, 0, 3, 0, -1, 0}, {1, 1, 5, 0, 4, 0}, {2, 0, 1, 2, 1, 2}},
         {1}},
        {"packing closes the gaps",
         {1, 3, 6},
         Op::Pack,
         0,
         {1, 3, 6, 0, 0, 0},
         // A pen on gap row 2 would show row 3's points now; one on row 4,
         // which nothing takes, keeps its number.
         {{1, 0, 3, 0, 2, 0}, {1, 1, 6, 1, 3, 1}, {2, 0, 2, 0, -1, 0}, {2, 1, 4, 0, 4, 0}},
         {1, 2}},
        {"delete below the last row in use moves nothing",
         {1, 2},
         Op::Delete,
         4,
         {1, 2, 0},
         {{1, 0, 2, 0, 2, 0}, {1, 1, 5, 0, 5, 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.table().clear();
        tables = charts::ChartTables();
        charts.count = 3;
        charts.journal.clear();
        for (int k = 1; k <= 64; ++k) {
            buffer->setAdvPoints(k, 0);
            buffer->setAdvPending(k, false);
        }
        for (int k : c.used) defineRow(k);
        for (const PenRef& r : c.pens) feedPen(r);
        data.calcFitNrs();

        switch (c.op) {
            case Op::Paste:
                ASSERT_TRUE(data.pasteAdvancedRow(
                    c.row, {QStringLiteral("Fit Z"), QStringLiteral("Sum"), QStringLiteral("7"),
                            QString(), QStringLiteral("1")}));
                break;
            case Op::Delete:
                data.deleteAdvancedRow(c.row);
                break;
            case Op::Pack:
                data.packRows();
                break;
        }
        for (std::size_t k = 0; k < c.after.size(); ++k) {
            if (c.after[k] >= 0) {
                expectRow(int(k) + 1, c.after[k]);
                continue;
            }
            // The pasted row, without points.
            EXPECT_EQ(data.table().AdvData(int(k) + 1, 1), "Fit Z");
            EXPECT_EQ(data.table().AdvData(int(k) + 1, 5), "1");
            EXPECT_EQ(buffer->AdvPoints(int(k) + 1), 0);
        }
        for (const PenRef& r : c.pens) expectPen(r);
        std::set<int> rebuilt;
        for (const QString& call : charts.journal) {
            if (call.endsWith(":rebuildChart")) rebuilt.insert(call.section(':', 0, 0).toInt());
        }
        EXPECT_EQ(rebuilt, c.rebuilt);
        EXPECT_EQ(data.AdvCount(), data.table().lastRowInUse()) << "counted afresh";
    }
}

TEST_F(RowMoves, TheTableEndsAtRow64) {
    charts.count = 1;
    for (int k = 1; k <= 64; ++k) defineRow(k);
    feedPen({1, 0, 64, 0, 0, 0});
    data.calcFitNrs();

    // No room for a pasted row: nothing changes, not even the last row.
    EXPECT_FALSE(data.pasteAdvancedRow(2, {QStringLiteral("Fit Z"), QStringLiteral("Sum")}));
    expectRow(2, 2);
    expectRow(64, 64);
    expectPen({1, 0, 64, 0, 64, 0});

    // A delete leaves row 64 empty instead of standing twice.
    data.deleteAdvancedRow(10);
    expectRow(10, 11);
    expectRow(63, 64);
    expectRow(64, 0);
    expectPen({1, 0, 64, 0, 63, 0});
    EXPECT_EQ(data.AdvCount(), 63);
}

TEST_F(RowMoves, TheAdditionalServersRowStaysAfterTheRowsInUse) {
    host.additional = true;
    charts.count = 1;
    for (int k = 1; k <= 3; ++k) defineRow(k);
    data.calcFitNrs();
    ASSERT_EQ(data.additionalRow(), 4);
    fillPoints(4, 40);
    feedPen({1, 0, 4, 0, 0, 0});
    feedPen({1, 1, 3, 0, 0, 0});

    ASSERT_TRUE(data.pasteAdvancedRow(1, {QStringLiteral("Fit Z"), QStringLiteral("Sum")}));
    EXPECT_EQ(data.additionalRow(), 5);
    expectPoints(5, 40);
    expectRow(4, 3);
    expectPen({1, 0, 4, 0, 5, 0});
    expectPen({1, 1, 3, 0, 4, 0});

    data.deleteAdvancedRow(2);  // old row 1
    data.deleteAdvancedRow(2);  // old row 2
    EXPECT_EQ(data.additionalRow(), 3);
    expectPoints(3, 40);
    expectRow(2, 3);
    expectRow(4, 0);
    expectPen({1, 0, 5, 0, 3, 0});
    expectPen({1, 1, 4, 0, 2, 0});

    // A file of one row: the server's row follows, and a pen fed by the row
    // it takes over loses its source.
    data.table().clear();
    defineRow(1);
    data.calcFitNrs();
    expectPoints(2, 40);
    expectPen({1, 0, 3, 0, 2, 0});
    expectPen({1, 1, 2, 0, -1, 0});

    // The 64th row in use takes the server's row: what it had there goes.
    for (int k = 2; k <= 63; ++k) setRow(k, QStringLiteral("Fit A%1").arg(k), "Mean");
    data.calcFitNrs();
    EXPECT_EQ(data.additionalRow(), 64);
    expectPoints(64, 40);
    setRow(64, QStringLiteral("Fit last"), "Mean");
    data.calcFitNrs();
    EXPECT_EQ(data.additionalRow(), 0);
    expectPoints(64, 0);
    expectPen({1, 0, 64, 0, -1, 0});
}

TEST(RowMove, InsertionRemovalAndPacking) {
    const advanced::RowMove in = advanced::insertionMove(3, 5);
    EXPECT_FALSE(in.moves(2));
    EXPECT_EQ(in.target(3), 4);
    EXPECT_EQ(in.target(5), 6);
    EXPECT_FALSE(in.moves(6));
    EXPECT_TRUE(in.receives(6));
    EXPECT_FALSE(in.receives(3));
    EXPECT_EQ(advanced::insertionMove(60, 64).target(64), 0) << "no row below 64";

    const advanced::RowMove out = advanced::removalMove(2, 4);
    EXPECT_EQ(out.target(2), 0);
    EXPECT_EQ(out.target(4), 3);
    EXPECT_TRUE(out.receives(2));
    EXPECT_FALSE(out.receives(4));
    EXPECT_FALSE(advanced::removalMove(5, 4).moves(5)) << "nothing below the last row";

    advanced::AdvancedTable t;
    t.clear();
    t.setAdvData(2, 1, QStringLiteral("Fit a"));
    t.setAdvData(5, 1, QStringLiteral("Fit b"));
    const advanced::RowMove pack = advanced::packingMove(t, 5);
    EXPECT_EQ(pack.target(2), 1);
    EXPECT_EQ(pack.target(5), 2);
    EXPECT_FALSE(pack.moves(1));

    // Units that leave no column for row 60: its points do not move there.
    EXPECT_TRUE(advanced::rowHasColumn(64, 4));
    EXPECT_FALSE(advanced::rowHasColumn(60, 6));
    EXPECT_FALSE(advanced::rowHasColumn(0, 1));
}

}  // namespace
