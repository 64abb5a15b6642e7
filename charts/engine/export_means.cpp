/*
 * Averages the buffered values of each drawn pen over one group of entries and appends the means
 * to an export line. The pen's source sets its newest entry, the group is cut to the entries that
 * exist, and the texts collect in a stack buffer that joins the line in one append. exportMeans
 * wraps the same work for callers wanting a QString.
 */
#include "charts/engine/export_means.h"

#include <algorithm>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_buffers.h"
#include "charts/engine/pen_sources.h"
#include "recording/data_buffer.h"
#include "shell/number_text.h"

namespace charts {

void appendExportMeans(std::string& line, const PenBuffers& pens, const ChartTables& tables,
                       int ChartNr, const recording::DataBuffer& buffer, int i, int modCount,
                       float timeFactor, char decimal) {
    if (!ChartTables::validChart(ChartNr)) return;
    if (modCount < 1) modCount = 1;

    // The chart's cells, gathered before they join the line.
    char cells[PenBuffers::kPens * 2 * (1 + shell::kNumberTextCapacity)];
    // The array has room for two fields per pen, each a TAB and a number text, so the writes below
    // check no bound.
    char* out = cells;
    for (int p = 0; p < PenBuffers::kPens; ++p) {
        auto S = [&](int slot) { return tables.PenSettings(ChartNr, p, slot); };
        // Any other flag value adds not even a TAB, so the column count follows the flags.
        if (S(pen_slot::kDrawn) != 1.0f) continue;

        const bool advanced = S(pen_slot::kAdvRow) != 0.0f;
        // The newest entry of the pen's source; -1 when its row is not in the table.
        int newest = buffer.Rows();
        if (advanced) {
            const auto a = roundToInteger(S(pen_slot::kAdvRow));
            newest = a && *a >= 1 && *a <= recording::kMaxAdvRows ? buffer.AdvPoints(*a) : -1;
        }

        // Sums as Singles, each addition stored back as a Single.
        float sumY = 0.0f;
        float sumX = 0.0f;
        int count = 0;
        if (i <= newest) {
            const qint64 first = std::max<qint64>(i, 0);
            // Added as qint64, since i + modCount - 1 could overflow an int. With i = 95, modCount
            // = 10 and newest = 99, last is 99 and count becomes 5, not 10. With i and newest both
            // -1, first is 0 and the loop does not run.
            const qint64 last = std::min<qint64>(static_cast<qint64>(i) + modCount - 1,
                                                 std::min(newest, PenBuffers::kPoints - 1));
            for (qint64 e = first; e <= last; ++e) {
                sumY = sumY + pens.PenY[p][e];
                if (advanced) sumX = sumX + pens.PenX[p][e];
                ++count;
            }
        }

        if (advanced) {
            *out++ = '\t';
            if (count > 0) {
                // Worked out in double and rounded to a Single once: times summing to 6 over 3
                // points with a factor of 60 give 120.
                out = shell::writeNumberText(
                    out, static_cast<float>(static_cast<double>(timeFactor) * sumX / count),
                    shell::kSingleDigits, decimal);
            }
        }
        *out++ = '\t';
        if (count > 0) {
            out = shell::writeNumberText(out, static_cast<float>(double(sumY) / count),
                                         shell::kSingleDigits, decimal);
        }
    }
    line.append(cells, static_cast<std::size_t>(out - cells));
}

QString exportMeans(const PenBuffers& pens, const ChartTables& tables, int ChartNr,
                    const recording::DataBuffer& buffer, int i, int modCount, float timeFactor,
                    const shell::DecimalChars& dc) {
    std::string line;
    appendExportMeans(line, pens, tables, ChartNr, buffer, i, modCount, timeFactor,
                      dc.decimal.toLatin1());
    // Latin-1 maps each byte to one character, matching the toLatin1 above.
    return QString::fromLatin1(line.data(), static_cast<int>(line.size()));
}

}  // namespace charts
