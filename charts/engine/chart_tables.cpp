/*
 * Keeps the settings, names, window geometry and selected pen tab of each chart in fixed tables
 * indexed by chart number, plus one set of slots for a dragged pen. Setters check their indexes
 * before writing and return false with nothing changed when one is out of range. Removing a chart
 * is built from the row copy and the reset, so a new per-chart table has to be considered in both.
 */
#include "charts/engine/chart_tables.h"

namespace charts {

ChartTables::ChartTables() = default;

bool ChartTables::setPenSettings(int chart, int pen, int slot, float value) {
    if (!validChart(chart) || !validPen(pen) || !validPenSlot(slot)) return false;
    m_pen[chart][pen][slot] = value;
    return true;
}

bool ChartTables::setChartSettings(int chart, int slot, float value) {
    if (!validChart(chart) || !validChartSlot(slot)) return false;
    m_chart[chart][slot] = value;
    return true;
}

QString ChartTables::ChartNames(int chart, int entry) const {
    return validChart(chart) && entry >= 0 && entry < kNameEntries ? m_names[chart][entry]
                                                                   : QString();
}

bool ChartTables::setChartNames(int chart, int entry, const QString& name) {
    if (!validChart(chart) || entry < 0 || entry >= kNameEntries) return false;
    m_names[chart][entry] = name;
    return true;
}

qint32 ChartTables::WindowGeometry(int row, int entry) const {
    // Geometry rows count from 1 while entries count from 0; row 0 reads as 0 like any other index
    // out of range.
    return row >= 1 && row <= kGeometryRows && entry >= 0 && entry < kGeometryEntries
               ? m_geometry[row][entry]
               : 0;
}

bool ChartTables::setWindowGeometry(int row, int entry, qint32 twips) {
    if (row < 1 || row > kGeometryRows || entry < 0 || entry >= kGeometryEntries) return false;
    m_geometry[row][entry] = twips;
    return true;
}

bool ChartTables::setSelectedPenTab(int chart, qint16 tab) {
    if (!validChart(chart)) return false;
    m_penTab[chart] = tab;
    return true;
}

bool ChartTables::setDraggedPen(int slot, float value) {
    if (!validPenSlot(slot)) return false;
    m_draggedPen[slot] = value;
    return true;
}

void ChartTables::ResetChart(int chrtNr) {
    if (!validChart(chrtNr)) return;
    for (int pen = 0; pen < kPens; ++pen) {
        auto& s = m_pen[chrtNr][pen];
        // Zeroing comes first: slots not named below stay 0, and the axis entries set after the
        // loop would be wiped if they were written before it.
        s.fill(0.0f);
        s[pen_slot::kColor] = 4;
        s[pen_slot::kChannel] = 1;
        s[pen_slot::kSecUnit] = -1;
        s[pen_slot::kSecChannel] = 1;
        s[pen_slot::kWeight] = 1;
        s[pen_slot::kGain] = 1;
        s[pen_slot::kUnitCode] = 3;
        m_names[chrtNr][pen].clear();
    }
    // Axis entries: left and right Y max 1 (their min 0), X max 0.1.
    m_pen[chrtNr][0][pen_slot::kYLimits] = 1;
    m_pen[chrtNr][2][pen_slot::kYLimits] = 1;
    m_pen[chrtNr][3][pen_slot::kXAxis] = 0.1f;

    m_geometry[chrtNr].fill(0);

    // The chart slots are not zeroed as a block, so a slot missing from this list would keep its
    // old value.
    auto& c = m_chart[chrtNr];
    c[chart_slot::kBackColor] = 7;
    c[chart_slot::kToolbar] = -1;
    c[chart_slot::kGrid] = 1;
    c[chart_slot::kScroll] = 0;
    c[chart_slot::kLegend] = 1;
    c[5] = 0;
    c[chart_slot::kXYMode] = 0;
    c[chart_slot::kWindowState] = 0;
    // A power of two, so a Single holds it exactly.
    c[chart_slot::kGridColor] = -2147483648.0f;  // the system colour &H80000000
    c[chart_slot::kScaleColor] = 0;
    c[chart_slot::kFrameColor] = 0;
}

void ChartTables::copyChartRow(int from, int to) {
    if (!validChart(from) || !validChart(to)) return;
    m_penTab[to] = m_penTab[from];
    m_names[to][kChartNameEntry] = m_names[from][kChartNameEntry];
    for (int i = 0; i < kPens; ++i) m_names[to][i] = m_names[from][i];
    m_geometry[to] = m_geometry[from];
    m_pen[to] = m_pen[from];
    m_chart[to] = m_chart[from];
}

void ChartTables::removeChartRow(int k, int count) {
    if (!validChart(k) || !validChart(count) || k > count) return;
    // Ascending order reads each row before it is overwritten. Removing 2 of 4 copies 3 to 2 and 4
    // to 3, then resets 4; when k equals count, only the reset runs.
    for (int i = k + 1; i <= count; ++i) copyChartRow(i, i - 1);
    ResetChart(count);
}

QString settingsSafePenName(const QString& name) {
    QString out = name;
    // Each quote becomes one space, so the length of the name does not change.
    out.replace(QLatin1Char('"'), QLatin1Char(' '));
    return out;
}

QString settingsSafeChartName(const QString& name) {
    // Chart names lose commas as well as quotes: A,"B" becomes A, two spaces, B and a final space.
    QString out = settingsSafePenName(name);
    out.replace(QLatin1Char(','), QLatin1Char(' '));
    return out;
}

}  // namespace charts
