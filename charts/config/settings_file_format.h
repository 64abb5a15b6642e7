#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "charts/engine/chart_tables.h"

namespace charts {

// The settings file: the whole window layout (main window, every chart with its
// four pens, the fit window, the view switches) as comma-separated records, one
// a line, in Windows-1252 with CR LF. The same records make up the "[Settings]"
// section of a LOG file and of its autosave copy.
//
// This is the file format alone, without windows: a `SettingsFile` in, its
// lines out (`WriteINIString`); text in, a `SettingsFile` out
// (`readSettingsFile`), with the rules by which older files are read.

constexpr int kSettingsFileVersion = 34;

// Version from which the records of charts, chart windows and chart settings
// hold one entry per chart; before it each holds 12.
constexpr int kFirstVersionWithChartCount = 27;
// Versions 1..31 store a pen's gain as its reciprocal.
constexpr int kLastVersionWithReciprocalGain = 31;

// One chart's rows of the chart and pen tables.
struct SettingsChart {
    std::array<QString, ChartTables::kPens> penNames;
    std::array<std::array<float, ChartTables::kPenSlots>, ChartTables::kPens> pens{};
    // Slots of each pen the file held: 13 in a file without a version line,
    // whose pens keep the rest as they were.
    int penSlotsRead = ChartTables::kPenSlots;
    // A pen whose sources or axis lie outside their tables: it is not taken,
    // and the chart gets a new, undrawn pen in its place.
    std::array<bool, ChartTables::kPens> penSkipped{};

    // Left, Top, Width, Height in twips (`WindowGeometry`).
    std::array<qint32, ChartTables::kGeometryEntries> geometry{};
    qint16 selectedPenTab = 0;

    // The chart record: no name and no slots when its line was empty or
    // missing; a slot is missing when its field was no number. In slot 7 stands
    // the window state of the chart window.
    std::optional<QString> name;
    std::array<std::optional<float>, ChartTables::kChartSlots> settings;
};

struct SettingsFitWindow {
    std::array<qint32, ChartTables::kGeometryEntries> geometry{};  // Left, Top, Width, Height
    bool shown = false;                                            // "Show Fit Window" ticked
};

// The view switches of the main window; a value the file lacks is missing.
struct SettingsView {
    std::optional<bool> environment;
    std::optional<bool> toolBar;
    std::optional<bool> commentsBar;
    std::optional<bool> statusBar;
    std::optional<float> paneWidth;  // twips
    std::optional<bool> menu;
};

// Main window geometry entries in the file's order.
enum SettingsMainEntry { kMainTop = 0, kMainLeft = 1, kMainHeight = 2, kMainWidth = 3 };

struct SettingsFile {
    int version = kSettingsFileVersion;
    // The chart count the file declares; `charts` holds at most 24 of them.
    int declaredCharts = 0;
    // Top, Left, Height, Width of the main window in twips.
    std::array<double, 4> mainWindow{};
    std::vector<SettingsChart> charts;
    // The records after the charts; missing when the file ends before them or
    // when a record is malformed (the rest of the file is still read).
    std::optional<SettingsFitWindow> fitWindow;
    std::optional<float> fitWindowState;  // only with fewer than 24 charts
    SettingsView view;
    std::optional<int> mainWindowState;
};

// The records 1..9 of a settings file, without line ends. Names lose what the
// format cannot carry (settingsSafePenName, settingsSafeChartName). Colour
// numbers that are whole are written as whole numbers, so that a colour value
// of eight digits and the system colours read back exactly; every other
// setting with at most 7 significant digits. Record 7 (the fit window's state)
// is left out with 24 charts.
QStringList WriteINIString(const SettingsFile& file);
// The same as the bytes of a file: Windows-1252, every line ended by CR LF.
QByteArray settingsFileBytes(const SettingsFile& file);

struct SettingsReadResult {
    std::optional<SettingsFile> file;  // nothing when the text cannot be read
    QString error;                     // why, with the line number
    QStringList notes;                 // items that were skipped
};

// Reads a settings file (or a LOG file's "[Settings]" section). A failure up to
// and including the chart window records gives no file at all; from the chart
// records on, a record that cannot be read is left out and the rest is read.
SettingsReadResult readSettingsFile(const QString& text);
SettingsReadResult readSettingsFile(const QByteArray& bytes);

// Row `chart` of the tables as the file carries it; slot 7 of the chart record
// holds the table's window state (a caller with a live window puts its state
// there), the geometry is the table's.
SettingsChart settingsChartFromTables(const ChartTables& tables, int chart);

// Puts a chart read from a file into row `chart`: the row first takes the
// defaults of a new chart with an empty chart name, then everything the file
// held (skipped pens stay new pens, missing chart slots keep the defaults).
// Pen slots the file does not hold keep what the row held before.
void applySettingsChart(const SettingsChart& read, ChartTables& tables, int chart);

}  // namespace charts
