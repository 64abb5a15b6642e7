/*
 * Copies one chart's table row into another's and renames the copy. The pen slots go first,
 * because the naming step reads the target's drawn flag, which must already be the copied one.
 * Each name then gets its suffix from copySuffixName, and a drawn pen whose name is taken among
 * the open charts gets one from UniquePenName instead.
 */
#include "charts/config/chart_copy.h"

#include "charts/engine/chart_tables.h"
#include "shell/helpers.h"
#include "shell/pen_table.h"

namespace charts {

namespace {

// Another drawn pen of the open charts is called `name`.
bool drawnPenNamed(const QString& name, int chart, int pen, const shell::PenTable& pens) {
    const int charts = pens.chartCount();
    for (int c = 1; c <= charts; ++c) {
        for (int p = 0; p < ChartTables::kPens; ++p) {
            // The pen being named is left out, or its own present name could count as a clash.
            if (c == chart && p == pen) continue;
            if (pens.penSetting(c, p, pen_slot::kDrawn) == 1.0f && pens.penName(c, p) == name) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QString copySuffixName(const QString& name) {
    // Cutting three characters removes the old suffix whole: "Flow(2)" becomes "Flow" and then
    // "Flow(3)".
    if (name.endsWith(QLatin1String("(2)")))
        return name.left(name.size() - 3) + QStringLiteral("(3)");
    if (name.endsWith(QLatin1String("(3)")))
        return name.left(name.size() - 3) + QStringLiteral("(4)");
    return name + QStringLiteral("(2)");
}

void copyChartRows(ChartTables& tables, int from, int to, const shell::PenTable& pens,
                   const shell::DecimalChars& dc) {
    // Copying a row onto itself would change nothing but the names, which would gain a suffix, so
    // it is refused like an invalid chart number.
    if (!ChartTables::validChart(from) || !ChartTables::validChart(to) || from == to) return;
    for (int pen = 0; pen < ChartTables::kPens; ++pen) {
        for (int slot = 0; slot < ChartTables::kPenSlots; ++slot) {
            if (slot == pen_slot::kFixFlags || slot == pen_slot::kYLimits ||
                slot == pen_slot::kXAxis) {
                continue;
            }
            tables.setPenSettings(to, pen, slot, tables.PenSettings(from, pen, slot));
        }
    }
    for (int pen = 0; pen < ChartTables::kPens; ++pen) {
        QString name = copySuffixName(tables.ChartNames(from, pen));
        // A pen that is not drawn keeps the suffixed name even if another pen has it.
        if (tables.PenSettings(to, pen, pen_slot::kDrawn) == 1.0f &&
            drawnPenNamed(name, to, pen, pens)) {
            name = shell::UniquePenName(name, to, pen, pens, dc);
        }
        tables.setChartNames(to, pen, name);
    }
    const QString chartName = tables.ChartNames(from, ChartTables::kChartNameEntry);
    tables.setChartNames(to, ChartTables::kChartNameEntry,
                         chartName.isEmpty() ? QString() : copySuffixName(chartName));
    for (int entry = 0; entry < ChartTables::kGeometryEntries; ++entry) {
        tables.setWindowGeometry(to, entry, tables.WindowGeometry(from, entry));
    }
    for (int slot = 0; slot < ChartTables::kChartSlots; ++slot) {
        tables.setChartSettings(to, slot, tables.ChartSettings(from, slot));
    }
}

}  // namespace charts
