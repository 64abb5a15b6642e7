// The fits on real chart windows (offscreen) and the file commands' boxes on
// the program's dialog seam.

#include <gtest/gtest.h>

#include <QLabel>

#include "tests/advanced/charts_fixture.h"

namespace {

namespace slot = charts::pen_slot;

// Checks that a fit's result reaches the pen fed by its row and marks the chart legend, and that
// message, confirm and file boxes pass through the dialog seam. The fixture loads three data rows,
// so the fit has input. Values go from the buffer to pen 0 and into the fit, whose point is then
// read back from the row and from pen 1. The dialog test needs no chart: it queues its answers
// first, then compares the recorded requests.
class FitsOnCharts : public advancedtest::AdvancedOnCharts {
protected:
    FitsOnCharts() {
        for (int r = 1; r <= 3; ++r) {
            buffer->setRowTime(r, float(r));
            buffer->setRawData(1, 1, r, 10.0f * r);
        }
        buffer->setRows(3);
    }
};

TEST_F(FitsOnCharts, APensFitIsDrawnOnThePensOfItsRowAndMarkedInTheLegend) {
    charts::frmChart* chart = open();
    ASSERT_NE(chart, nullptr);
    drawPen(1, 0, 1, 1);
    tables.setChartNames(1, 0, QStringLiteral("pH"));
    // Pen 1 shows result 1 of advanced row 1.
    feedPenFromRow(1, 1, 1);
    chart->recalc(0);
    chart->recalc(1);
    ASSERT_FLOAT_EQ(chart->ChartValue(0, 3).value_or(-1), 30.0f);

    data.table().setAdvData(1, 1, QStringLiteral("Fit pH"));
    data.table().setAdvData(1, 2, QStringLiteral("Mean"));
    data.calcFitNrs();
    // The mean covers the last two of the values 10, 20 and 30, so the one stored point is (20 +
    // 30) / 2 = 25. Pen 0, named pH, has already been computed at this point.
    data.fitIt(0, 1, QStringLiteral("Mean"), 2, 0, 0, 0, QStringLiteral("pH"));
    ASSERT_EQ(buffer->AdvPoints(1), 1) << failures.join("|").toStdString();
    EXPECT_FLOAT_EQ(buffer->RawData(recording::advancedColumn(1, 1), 1, 1), 25.0f);
    EXPECT_FLOAT_EQ(chart->PenY(1)[1], 25.0f) << "drawn on the pen the row feeds";
    EXPECT_EQ(points(chart, 2), 1);

    EXPECT_EQ(data.showAdvancedIcons(), 1);
    EXPECT_TRUE(chart->PenDisp(0)->font().underline()) << "pen pH feeds a fit";
    EXPECT_TRUE(chart->PenDisp(1)->font().italic()) << "pen 1 shows an advanced row";

    // A full row: the chart halves the row's pens before the row itself.
    chart->CutDownFit(1);
    EXPECT_FLOAT_EQ(chart->PenY(1)[1], 25.0f) << "one point has no partner";
}

TEST(DialogPrompts, BoxesAndFileDialogsOnTheSeam) {
    platform::ScriptedDialogs dialogs;
    advanced::DialogPrompts prompts(dialogs);
    // Answers are used up in the order queued: the message takes this Ok, the first confirm the
    // Cancel, the second confirm the next Ok.
    dialogs.answer(platform::Answer::Ok);  // the message box
    dialogs.answer(platform::Answer::Cancel);
    dialogs.answer(platform::Answer::Ok);
    dialogs.answerFile(QStringLiteral("/data/a.adf"));
    prompts.message("read error", "/data/x.adf", advanced::AdvancedPrompts::Icon::Critical);
    EXPECT_FALSE(prompts.confirm("Replace file - /data/a.adf?"));
    EXPECT_TRUE(prompts.confirm("Replace file - /data/a.adf?"));
    EXPECT_EQ(
        prompts.openFileName("Open Advanced Data File", "Advanced Data files|*.adf", "/data/x.adf"),
        "/data/a.adf");
    EXPECT_EQ(prompts.saveFileName("Save", "f|*.adf", ""), "") << "no answer: cancelled";

    // Boxes and file dialogs share one record in call order, so index 3 is the open dialog and
    // index 4 the save dialog.
    const auto& asked = dialogs.asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].message.icon, platform::MessageIcon::Critical);
    EXPECT_EQ(asked[0].message.title, "/data/x.adf");
    EXPECT_EQ(asked[1].message.buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(asked[3].file.kind, platform::FileDialogKind::Open);
    EXPECT_EQ(asked[3].file.filter, "Advanced Data files|*.adf");
    EXPECT_EQ(asked[3].file.startPath, "/data/x.adf");
    EXPECT_EQ(asked[4].file.kind, platform::FileDialogKind::Save);
}

}  // namespace
