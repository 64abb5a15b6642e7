#pragma once

#include <QString>
#include <string>

namespace recording {
class DataBuffer;
}
namespace shell {
struct DecimalChars;
}

namespace charts {

class ChartTables;
class PenBuffers;

// The fields one chart adds to a line of the tab-separated export: for each pen
// drawn with flag 1, in pen order, a TAB and the mean of `PenY` over entries
// i .. i + modCount - 1; a pen fed by an advanced-data row first adds a TAB and
// the mean time of those points from `PenX`, multiplied by timeFactor (minutes
// into the export's time unit). modCount below 1 counts as 1.
//
// Only entries that exist are averaged: up to `Rows` for a pen fed by device
// data, up to `AdvPoints` of its row for a pen fed by an advanced-data row, and
// within the buffers; the last group of an export thus gives the mean of the
// rows it has. A pen with no such entry (i past the newest row or point, or a
// row number outside the table) keeps its TABs with empty fields. Numbers are
// written as Single texts with the locale's decimal character. A chart without
// drawn pens gives the empty text. O(pens × modCount).
QString exportMeans(const PenBuffers& pens, const ChartTables& tables, int ChartNr,
                    const recording::DataBuffer& buffer, int i, int modCount, float timeFactor,
                    const shell::DecimalChars& dc);
// The same fields appended to `line` as bytes (number texts are ASCII), with
// `decimal` as the decimal character: what an export writes line by line.
void appendExportMeans(std::string& line, const PenBuffers& pens, const ChartTables& tables,
                       int ChartNr, const recording::DataBuffer& buffer, int i, int modCount,
                       float timeFactor, char decimal);

}  // namespace charts
