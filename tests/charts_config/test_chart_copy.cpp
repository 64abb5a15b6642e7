/*
 * Checks how one chart's table rows are copied onto another: which pen, name, geometry and switch
 * entries carry over, and how copied names get a numbered suffix. The fixture fills chart 1 with
 * distinct numbers, newChart() resets the next row and raises the shared count, and
 * copyChartRows() then writes into that row. TablePens shows the same tables and count to the
 * copier, so names are compared with those of the charts open at that moment, and newChart() has
 * to run before each copy.
 */
#include <gtest/gtest.h>

#include "charts/config/chart_copy.h"
#include "charts/engine/chart_tables.h"
#include "shell/pen_table.h"

namespace {

using namespace charts;
namespace slot = pen_slot;

class TablePens : public shell::PenTable {
public:
    TablePens(const ChartTables& t, int& count) : m_t(t), m_count(count) {}
    int chartCount() const override { return m_count; }
    float penSetting(int c, int p, int s) const override { return m_t.PenSettings(c, p, s); }
    QString penName(int c, int p) const override { return m_t.ChartNames(c, p); }

private:
    const ChartTables& m_t;
    // Held by reference: newChart() raises the fixture's count after this object is built, and
    // chartCount() has to report the raised value.
    int& m_count;
};

TEST(ChartCopy, SuffixRule) {
    struct Case {
        const char* name;
        const char* copy;
    } cases[] = {{"Flow", "Flow(2)"}, {"B(2)", "B(3)"}, {"C(3)", "C(4)"},     {"D(4)", "D(4)(2)"},
                 {"", "(2)"},         {"(2)", "(3)"},   {"x(12)", "x(12)(2)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(copySuffixName(QString::fromUtf8(c.name)), QString::fromUtf8(c.copy));
    }
}

class ChartCopyRows : public ::testing::Test {
protected:
    ChartCopyRows() {
        for (int c = 1; c <= 3; ++c) t.ResetChart(c);
        t.setChartNames(1, ChartTables::kChartNameEntry, QStringLiteral("Flow"));
        const char* names[] = {"A", "B(2)", "C(3)", "D(4)"};
        for (int p = 0; p < 4; ++p) {
            for (int s = 0; s < ChartTables::kPenSlots; ++s) {
                // Pen 2's slot 3 holds 204, for example, so a value taken from the wrong pen or
                // slot would show. The drawn flag is then overwritten with 1, because the
                // uniqueness of names concerns drawn pens.
                t.setPenSettings(1, p, s, static_cast<float>(100 * p + s + 1));
            }
            t.setPenSettings(1, p, slot::kDrawn, 1);
            t.setChartNames(1, p, QString::fromLatin1(names[p]));
        }
        for (int e = 0; e < 4; ++e) t.setWindowGeometry(1, e, 1000 + e);
        for (int s = 0; s < ChartTables::kChartSlots; ++s) t.setChartSettings(1, s, 50.0f + s);
    }
    // "New Graph" for the copy: a reset row one above the open charts.
    int newChart() {
        ++count;
        t.ResetChart(count);
        t.setChartNames(count, ChartTables::kChartNameEntry, QString());
        return count;
    }

    ChartTables t;
    int count = 1;
    // Initialised after t and count, as declared, since it binds references to both.
    TablePens pens{t, count};
};

TEST_F(ChartCopyRows, TakesPensNamesGeometryAndSwitchesButNotTheAxisEntries) {
    ChartTables fresh;
    fresh.ResetChart(2);
    const int n = newChart();
    copyChartRows(t, 1, n, pens, shell::DecimalChars::point());

    EXPECT_EQ(t.ChartNames(n, ChartTables::kChartNameEntry), "Flow(2)");
    const char* expected[] = {"A(2)", "B(3)", "C(4)", "D(4)(2)"};
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(t.ChartNames(n, p), QString::fromLatin1(expected[p]));
        for (int s = 0; s < ChartTables::kPenSlots; ++s) {
            SCOPED_TRACE(s);
            // These three slots must equal those of a freshly reset row, so the copy does not
            // start with the source's axis entries.
            const bool axisEntry = s == slot::kFixFlags || s == slot::kYLimits || s == slot::kXAxis;
            EXPECT_EQ(t.PenSettings(n, p, s),
                      axisEntry ? fresh.PenSettings(2, p, s) : t.PenSettings(1, p, s));
        }
    }
    for (int e = 0; e < 4; ++e) EXPECT_EQ(t.WindowGeometry(n, e), 1000 + e);
    for (int s = 0; s < ChartTables::kChartSlots; ++s) EXPECT_EQ(t.ChartSettings(n, s), 50.0f + s);
}

TEST_F(ChartCopyRows, CopyingTwiceNeverGivesTwoDrawnPensOfOneName) {
    copyChartRows(t, 1, newChart(), pens, shell::DecimalChars::point());
    copyChartRows(t, 1, newChart(), pens, shell::DecimalChars::point());
    copyChartRows(t, 2, newChart(), pens, shell::DecimalChars::point());
    QStringList drawn;
    for (int c = 1; c <= count; ++c) {
        for (int p = 0; p < 4; ++p) {
            if (t.PenSettings(c, p, slot::kDrawn) == 1) drawn << t.ChartNames(c, p);
        }
    }
    // Four charts, the source and three copies, with four drawn pens each.
    EXPECT_EQ(drawn.size(), 16);
    EXPECT_EQ(drawn.removeDuplicates(), 0) << drawn.join(QLatin1Char(' ')).toStdString();
    // The second copy of the source: "A(2)" is taken, so A takes the first free number.
    EXPECT_EQ(t.ChartNames(3, 0), "A(1)");
    EXPECT_EQ(t.ChartNames(3, ChartTables::kChartNameEntry), "Flow(2)");  // charts may share names
}

TEST_F(ChartCopyRows, EmptyNamesAndUndrawnPens) {
    t.setChartNames(1, ChartTables::kChartNameEntry, QString());
    t.setChartNames(1, 3, QString());
    t.setPenSettings(1, 3, slot::kDrawn, 0);
    t.setChartNames(1, 2, QStringLiteral("A"));
    t.setPenSettings(1, 2, slot::kDrawn, 0);
    const int n = newChart();
    copyChartRows(t, 1, n, pens, shell::DecimalChars::point());
    EXPECT_EQ(t.ChartNames(n, ChartTables::kChartNameEntry), "");
    // An empty pen name still takes the suffix, whereas an empty chart name stays empty.
    EXPECT_EQ(t.ChartNames(n, 3), "(2)");
    // A pen that is not drawn may share a name.
    EXPECT_EQ(t.ChartNames(n, 2), "A(2)");
    EXPECT_EQ(t.ChartNames(n, 0), "A(2)");
}

}  // namespace
