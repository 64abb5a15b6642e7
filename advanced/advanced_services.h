#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the advanced data and fits reach outside themselves. The owners
// implement these (the chart windows, the script runner, the program object
// and the advanced data editor); a null pointer means the neighbour is not
// there, and what needs it is skipped.
namespace advanced {

// The open chart windows, item n being chart n (1..NrChilds).
class FitCharts {
public:
    virtual ~FitCharts() = default;
    virtual int NrChilds() const = 0;
    // `ChartValue`: pen chn (0..3) of chart n at buffer index 0..28,800, as
    // drawn; nothing for another pen or index, or when there is no chart n.
    virtual std::optional<float> ChartValue(int chart, int chn, int index) const = 0;
    // `CutDownFit`: chart n halves its pens fed by row FNr (asked before the
    // row's own points are halved).
    virtual void CutDownFit(int chart, int FNr) = 0;
    // `drawFit`: chart n shows point i of row FitNr on the pens it feeds
    // (asked only of charts that have such a pen).
    virtual void drawFit(int chart, int FitNr, int i) = 0;
    // `CreateLegend`: chart n rebuilds its pen legend.
    virtual void CreateLegend(int chart) = 0;
    // Chart n takes its changed pen sources: `init_GRAPH`, `redraw_all`,
    // `setCaptions` and `SetChnPointers`, in this order.
    virtual void rebuildChart(int chart) = 0;
};

// The fit window, as the solver and the fit methods reach it.
class FitView {
public:
    virtual ~FitView() = default;
    // The solver accepted a fit: the window clears its picture while it is
    // shown and starts its redraw timer.
    virtual void fitStarted() = 0;
    // A fit gave point `point` of its row (the "counter=" line while shown).
    virtual void fitCounted(int point) = 0;
    // A fit row gave no point; the window shows why (`noResultLines`) at its
    // next redraw.
    virtual void fitFailed() = 0;
};

// The script steps that add data to a row (the script runner's `EventTable`
// and `eventValue`).
class ScriptSteps {
public:
    virtual ~ScriptSteps() = default;
    // Fields 1 (Class) and 2 (Action) of script row 1..99.
    virtual QString eventClass(int row) const = 0;
    virtual QString eventAction(int row) const = 0;
    // `eventValue`(n, row): Value n (1..3) of the row, evaluated when it is a
    // formula, else its text.
    virtual QString eventValue(int n, int row) const = 0;
};

// What the fits read of the data servers and the main window.
class AdvancedHost {
public:
    virtual ~AdvancedHost() = default;
    // Device units of the primary data server.
    virtual int InstalledUnits() const = 0;
    // `HasAdditional`: an additional data server is configured.
    virtual bool HasAdditional() const = 0;
    // The additional server's link reports "Connected".
    virtual bool additionalConnected() const = 0;
    // `AdditionalChannels`: the channels that server announced; 0 while none.
    virtual int AdditionalChannels() const = 0;
    // The text of the main window's `Potential` box (the polarization in mV).
    virtual QString Potential() const = 0;
};

// Message boxes and file dialogs of the advanced data file commands.
class AdvancedPrompts {
public:
    enum class Icon { Information, Exclamation, Critical };
    virtual ~AdvancedPrompts() = default;
    // An OK box; an empty title: the program's title.
    virtual void message(const QString& text, const QString& title, Icon icon) = 0;
    // Told without a box, for what may come about while nobody is there (a
    // count of the rows at the start, during a recording).
    virtual void tell(const QString& text) = 0;
    // OK and Cancel; true for OK.
    virtual bool confirm(const QString& text) = 0;
    // The main window's file dialog, cancel reported: "" when cancelled. The
    // filter is in the old form ("Advanced Data files|*.adf"); `preset` names
    // the file shown first and, by its folder, the folder to start in.
    virtual QString openFileName(const QString& title, const QString& filter,
                                 const QString& preset) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter,
                                 const QString& preset) = 0;
};

// Windows that show the table and its file: the advanced data editor and the
// main window's history menu. Every method has an empty default.
class AdvancedViews {
public:
    virtual ~AdvancedViews() = default;
    // The table was read or cleared: the editor refills its list from it.
    virtual void tableLoaded() {}
    // The current file or its saved state changed (the editor's caption
    // "Advanced Data Editor - " + file, and its "Save File" item).
    virtual void fileStateChanged() {}
    // The history of advanced data files, newest first, up to its first empty
    // entry: the editor's items f(1..) and the main window's ma(1..).
    virtual void historyChanged(const QStringList& entries) {}
    // `UpdateHW`: the hardware tree should be rebuilt at its next refresh.
    virtual void requestTreeUpdate() {}
};

}  // namespace advanced
