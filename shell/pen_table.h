#pragma once

#include <QString>

namespace shell {

// Read access to the chart and pen tables and the open chart windows, for the
// helpers that look at every pen (pen names, formulas). The chart windows'
// owner implements it; tests use a small fake.
class PenTable {
public:
    virtual ~PenTable() = default;

    // Number of open chart windows (`NrChilds`); they are numbered 1..count.
    virtual int chartCount() const = 0;
    // `PenSettings`(chart, pen, slot): chart 1..24, pen 0..3, slot 0..31.
    // Slot 0 is the draw flag, slot 14 the advanced-data row feeding the pen.
    virtual float penSetting(int chart, int pen, int slot) const = 0;
    // `ChartNames`(chart, pen): the pen's name.
    virtual QString penName(int chart, int pen) const = 0;
};

constexpr int kMaxCharts = 24;
constexpr int kPensPerChart = 4;
constexpr int kPenDrawFlagSlot = 0;
constexpr int kPenAdvancedRowSlot = 14;

}  // namespace shell
