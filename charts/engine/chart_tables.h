#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace charts {

// The chart and pen tables shared by every part of the program that draws or
// configures charts: `PenSettings`, `ChartSettings`, `ChartNames`,
// `WindowGeometry`, `SelectedPenTab`, `CurrentChart` and `DraggedPen`. Chart numbers are
// 1..24 and index 0 is unused, so the numbers stay as the rest of the program
// uses them. Reads outside a table give 0 (or ""), writes outside it are
// refused, so a number from a file, a script or a drop can never reach past it.
class ChartTables {
public:
    static constexpr int kMaxCharts = 24;
    static constexpr int kPens = 4;         // pens 0..3
    static constexpr int kPenSlots = 32;    // slots 0..31
    static constexpr int kChartSlots = 13;  // slots 0..12
    static constexpr int kNameEntries = 5;  // 0..3 the pen names, 4 the chart name
    static constexpr int kChartNameEntry = 4;
    static constexpr int kGeometryRows = 25;  // 1..24 the charts, 25 the fit window
    static constexpr int kGeometryEntries = 4;

    // Entries of a `WindowGeometry` row, in twips.
    enum GeometryEntry { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };

    ChartTables();

    static bool validChart(int chart) { return chart >= 1 && chart <= kMaxCharts; }
    static bool validPen(int pen) { return pen >= 0 && pen < kPens; }
    static bool validPenSlot(int slot) { return slot >= 0 && slot < kPenSlots; }
    static bool validChartSlot(int slot) { return slot >= 0 && slot < kChartSlots; }

    // `PenSettings`(chart, pen, slot). In the run-time axis slots 12, 16 and 18
    // the pen index names an axis entry, not a pen.
    float PenSettings(int chart, int pen, int slot) const {
        return validChart(chart) && validPen(pen) && validPenSlot(slot) ? m_pen[chart][pen][slot]
                                                                        : 0.0f;
    }
    bool setPenSettings(int chart, int pen, int slot, float value);

    float ChartSettings(int chart, int slot) const {
        return validChart(chart) && validChartSlot(slot) ? m_chart[chart][slot] : 0.0f;
    }
    bool setChartSettings(int chart, int slot, float value);

    QString ChartNames(int chart, int entry) const;
    bool setChartNames(int chart, int entry, const QString& name);

    qint32 WindowGeometry(int row, int entry) const;
    bool setWindowGeometry(int row, int entry, qint32 twips);

    qint16 SelectedPenTab(int chart) const { return validChart(chart) ? m_penTab[chart] : 0; }
    bool setSelectedPenTab(int chart, qint16 tab);

    int CurrentChart() const { return m_currentChart; }
    void setCurrentChart(int chart) { m_currentChart = chart; }

    // `DraggedPen`: the 32 slots of the pen a legend label drag carries; slot 0
    // above 0 means a chart pen is being dragged.
    float DraggedPen(int slot) const { return validPenSlot(slot) ? m_draggedPen[slot] : 0.0f; }
    bool setDraggedPen(int slot, float value);
    void clearDraggedPen() { m_draggedPen.fill(0.0f); }

    // The defaults of a new chart in row chrtNr: no drawn pens (colour 4, unit 1
    // channel 1, no secondary source, weight and gain 1, unit code 3), left and
    // right axis 0..1, X 0..0.1, empty pen names, no stored geometry, white
    // background, toolbar, grid and legend on, scroll off. The chart name,
    // chart slots 11 and 12 and the pen tab stay.
    void ResetChart(int chrtNr);

    // Copies row `from` of every per-chart table into row `to` (pen tab,
    // chart name then pen names, geometry, pen settings, chart settings), as the
    // charts behind a closed one move down a number.
    void copyChartRow(int from, int to);

    // Chart k of `count` open charts closes: rows k + 1..count move down one
    // row in ascending order and row `count` takes the defaults of a new chart,
    // so rows 1..count - 1 are again the open charts in order.
    void removeChartRow(int k, int count);

private:
    std::array<std::array<std::array<float, kPenSlots>, kPens>, kMaxCharts + 1> m_pen{};
    std::array<std::array<float, kChartSlots>, kMaxCharts + 1> m_chart{};
    std::array<std::array<QString, kNameEntries>, kMaxCharts + 1> m_names;
    std::array<std::array<qint32, kGeometryEntries>, kGeometryRows + 1> m_geometry{};
    std::array<qint16, kMaxCharts + 1> m_penTab{};
    int m_currentChart = 0;
    std::array<float, kPenSlots> m_draggedPen{};
};

// A name as the settings file can carry it: the file has no escape for a
// double quote, and a chart record is split at its commas when read. A pen name
// loses its double quotes, a chart name its double quotes and commas (each
// becomes a blank). For the places where names are typed and written.
QString settingsSafePenName(const QString& name);
QString settingsSafeChartName(const QString& name);

// Slots of `PenSettings` read by the chart engine.
namespace pen_slot {
constexpr int kDrawn = 0;    // 1: the pen is drawn
constexpr int kColor = 1;    // colour number
constexpr int kUnit = 2;     // source unit, or the advanced-data row
constexpr int kChannel = 3;  // source channel, or the result of the row
constexpr int kSecUnit = 4;  // secondary unit; -1 none
constexpr int kSecChannel = 5;
constexpr int kWeight = 6;      // weight of the secondary value
constexpr int kConversion = 7;  // 1 baseline shift, 2 two-point
constexpr int kOffset = 8;
constexpr int kGain = 9;
constexpr int kUnitCode = 10;
constexpr int kAxis = 11;       // 0 left, 1 right
constexpr int kFixFlags = 12;   // run-time axis entries (by axis entry 0..3)
constexpr int kTempCoeff = 13;  // % per kelvin
constexpr int kAdvRow = 14;     // advanced-data row feeding the pen; 0 device data
constexpr int kSecAdvRow = 15;  // the same for the secondary source
constexpr int kYLimits = 16;    // run-time axis entries: left max, left min, right max, right min
constexpr int kOperator = 17;   // 0 subtract, 1 add, 2 multiply, 3 divide, 4 exponent
constexpr int kXAxis = 18;      // run-time X entries: min fixed, max fixed, min, max (width)
constexpr int kTempCorrection = 19;  // not 0: on
}  // namespace pen_slot

// Slots of `ChartSettings`.
namespace chart_slot {
constexpr int kBackColor = 0;
constexpr int kToolbar = 1;  // -1 shown
constexpr int kGrid = 2;
constexpr int kScroll = 3;
constexpr int kLegend = 4;
constexpr int kXYMode = 6;
constexpr int kWindowState = 7;  // 0 normal, 1 minimised, 2 maximised
constexpr int kGridColor = 8;
constexpr int kScaleColor = 9;
constexpr int kFrameColor = 10;
}  // namespace chart_slot

}  // namespace charts
