#pragma once

#include <QString>

#include "shell/number_text.h"

namespace shell {
class PenTable;
}

namespace charts {

class ChartTables;

// The name a copy of a chart or pen carries: a name ending in "(2)" ends in
// "(3)" instead, one ending in "(3)" in "(4)", and any other name (also one
// ending in "(4)", and the empty name) gets "(2)" added.
QString copySuffixName(const QString& name);

// Fills row `to` of the chart tables (a new chart's row) from row `from`: the
// 32 slots of the four pens except the run-time axis entries (slots 12, 16 and
// 18, which keep the new chart's values), the four pen names and the chart
// name under the suffix rule (an empty chart name stays empty), the geometry
// row and chart slots 0..12.
//
// A drawn pen whose new name another drawn pen of the open charts (`pens`)
// already carries takes `UniquePenName` of it instead, so that a chart copied
// twice never gives two drawn pens of one name.
void copyChartRows(ChartTables& tables, int from, int to, const shell::PenTable& pens,
                   const shell::DecimalChars& dc);

}  // namespace charts
