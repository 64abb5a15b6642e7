#pragma once

#include <QtGlobal>
#include <array>
#include <optional>

namespace charts {

class ChartTables;

// Where each pen of a chart finds its values in the data buffer: entry p the
// `RawData` column of pen p's primary source, p + 4 its sub-index, p + 8 the
// column of the secondary source (negative: none), p + 12 its sub-index.
using ChnPointerTable = std::array<qint16, 16>;

// Numbers taken from the Single-valued tables as whole numbers: rounded to the
// nearest, halves to even; nothing when the number is not finite or does not
// fit a 16-bit (Integer) or 32-bit (Long) whole number.
std::optional<int> roundToInteger(double x);
std::optional<qint32> roundToLong(double x);

// Works out all 16 entries of `ChnPointers` from the pen settings of chart
// ChartNr: a device channel c of unit u lies in column (u - 1)·4 + 1 + (c - 1)\4,
// an advanced-data row k in column 4·InstalledUnits + k (with no units known, the
// unit number is taken as the column). An entry whose settings do not give a
// whole number keeps its value; a chart number outside 1..24 changes nothing.
// The entries are not checked against the buffer here: their readers do that.
// Always 1.
double SetChnPointers(ChnPointerTable& ChnPointers, const ChartTables& tables, int ChartNr,
                      int InstalledUnits);

// Whether the primary (or the secondary) source settings of pen `pen` of chart
// `chart` name a source that exists: channel 1..16 of an installed device unit
// (of any unit 1.. while no unit is known), or result 1..4 of advanced-data row
// 1..64. A pen whose source does not exist is left out rather than reading the
// cells of another source.
bool sourceInRange(const ChartTables& tables, int chart, int pen, bool secondary,
                   int installedUnits);

}  // namespace charts
