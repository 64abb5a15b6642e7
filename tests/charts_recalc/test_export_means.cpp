/*
 * Checks charts::exportMeans, which builds the tab-separated fields a chart adds for the group of
 * modCount entries starting at i. A pen on device data gives one field, the mean value; a pen on
 * an advanced-data row gives two, the mean time multiplied by timeFactor and the mean value. The
 * fixture fills the pen buffers with simple sequences, so the expected means can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "charts/engine/chart_tables.h"
#include "charts/engine/export_means.h"
#include "charts/engine/pen_buffers.h"
#include "recording/data_buffer.h"
#include "shell/number_text.h"
#include "tests/comm/qt_print.h"

namespace {

namespace slot = charts::pen_slot;

// Chart 1: pen 0 drawn on device data (entry e holds e), pen 1 not drawn, pen 2
// drawn on advanced-data row 3 (value 10 + e at time e / 2), pen 3 drawn on
// device data (2e). The buffer holds 20 rows; row 3 has 8 points. Entries past
// the newest row or point hold stale values, as after a halving.
class ExportMeans : public ::testing::Test {
protected:
    ExportMeans() {
        tables.ResetChart(1);
        for (int p : {0, 2, 3}) tables.setPenSettings(1, p, slot::kDrawn, 1);
        tables.setPenSettings(1, 2, slot::kAdvRow, 3);
        for (int e = 0; e < charts::PenBuffers::kPoints; ++e) {
            pens.PenY[0].set(e, static_cast<float>(e));
            // Pen 1 is not drawn; a mean that took it in would stand out by its size.
            pens.PenY[1].set(e, 999.0f);
            pens.PenY[2].set(e, 10.0f + e);
            pens.PenX[2].set(e, e / 2.0f);
            pens.PenY[3].set(e, 2.0f * e);
        }
        buffer->setRows(20);
        buffer->setAdvPoints(3, 8);
    }

    QString means(int i, int modCount, float timeFactor,
                  const shell::DecimalChars& dc = shell::DecimalChars::point()) {
        return charts::exportMeans(pens, tables, 1, *buffer, i, modCount, timeFactor, dc);
    }

    charts::ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    charts::PenBuffers pens;
};

// For i = 2 and modCount = 4 the group is entries 2 to 5: pen 0 gives 3.5, pen 2 the time 1.75 *
// 60 = 105 and the value 13.5, pen 3 gives 7. Missing entries do not count in the divisor: from 18
// only 18, 19 and 20 exist, giving 19.
TEST_F(ExportMeans, FieldsPerDrawnPenWithTheMeanOfTheEntriesThatExist) {
    struct Case {
        const char* name;
        int i, modCount;
        float timeFactor;
        const char* expected;
    };
    const Case cases[] = {
        {"advanced pen without a point at i: two empty fields", 10, 5, 1, "\t12\t\t\t24"},
        {"advanced pen: time (scaled) then value", 2, 4, 60, "\t3.5\t105\t13.5\t7"},
        {"modCount 0 counts as 1", 4, 0, 1, "\t4\t2\t14\t8"},
        {"negative modCount counts as 1", 4, -3, 1, "\t4\t2\t14\t8"},
        {"i one past the newest row: empty fields, TABs kept", 21, 5, 1, "\t\t\t\t"},
        {"last group: only rows up to the newest", 18, 5, 1, "\t19\t\t\t38"},
        {"last group of the advanced row: only its points", 6, 5, 1, "\t8\t3.5\t17\t16"},
        {"entries before 0 are left out", -2, 4, 1, "\t0.5\t0.25\t10.5\t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(means(c.i, c.modCount, c.timeFactor), QString::fromLatin1(c.expected));
    }
}

// The flag has to be exactly 1: with 2, pen 0 adds not even an empty field.
TEST_F(ExportMeans, OnlyPensWithDrawFlagOneGiveFields) {
    tables.setPenSettings(1, 0, slot::kDrawn, 2);
    tables.setPenSettings(1, 3, slot::kDrawn, 0);
    EXPECT_EQ(means(2, 2, 1), QStringLiteral("\t1.25\t12.5"));
    tables.setPenSettings(1, 2, slot::kDrawn, 0);
    EXPECT_EQ(means(2, 2, 1), QString()) << "a chart without drawn pens adds nothing";
}

// The pen is still drawn, so its two tabs stay and pen 3's value keeps its column.
TEST_F(ExportMeans, RowNumberOutsideTheTableGivesEmptyTimeAndValue) {
    tables.setPenSettings(1, 2, slot::kAdvRow, 70);
    EXPECT_EQ(means(2, 2, 1), QStringLiteral("\t2.5\t\t\t5"));
}

TEST_F(ExportMeans, NumbersUseTheLocalesDecimalCharacterAndSevenDigits) {
    // The mean of 1/3 and 2 is 1.1666..., which shows the rounding to seven significant digits.
    pens.PenY[0].set(1, 1.0f / 3.0f);
    EXPECT_EQ(means(1, 2, 1, shell::DecimalChars::comma()),
              QStringLiteral("\t1,166667\t0,75\t11,5\t3"));
}

TEST_F(ExportMeans, ChartNumberOutsideTheTablesGivesTheEmptyText) {
    EXPECT_EQ(charts::exportMeans(pens, tables, 0, *buffer, 1, 1, 1, shell::DecimalChars::point()),
              QString());
}

}  // namespace
