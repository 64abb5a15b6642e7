#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "advanced/adf_file.h"
#include "advanced/adv_table.h"
#include "advanced/advanced_rows.h"
#include "advanced/advanced_services.h"
#include "advanced/fit_engine.h"
#include "advanced/fit_solver.h"
#include "recording/row_consumers.h"

namespace charts {
class ChartTables;
}
namespace recording {
class DataBuffer;
struct AcquisitionState;
}  // namespace recording
namespace shell {
struct AppContext;
class Clock;
}  // namespace shell

namespace advanced {

// The advanced data and fits of one run: the table `AdvData` with its count
// `AdvCount`, its file and history, the solver and the fit methods, and the
// per-row step's fit `fitIt`. The program creates one and hands it to the
// per-row step (fits and the LOG line's groups) and to the LOG writer (the
// trailer's advanced-data section); the editor, the fit window and the script
// runner reach it through its public members.
//
// Advanced-data row k keeps its points in `RawData` column 4 x `InstalledUnits`
// + k of the data buffer, which has 80 columns: rows whose column lies beyond
// them get no points. While an additional data server is configured its
// values take the row after the last row in use, so they never share a
// column with a row of the table.
class AdvancedData : public recording::AdvancedData, public recording::SectionWriter {
public:
    // Where a failed fit is reported (once per row and method): the program's
    // log unless a test listens.
    using FailureLog = std::function<void(const QString&)>;

    AdvancedData(shell::AppContext& app, recording::DataBuffer& buffer,
                 const recording::AcquisitionState& acquisition, const shell::Clock& clock,
                 charts::ChartTables& tables, AdvancedHost& host);

    void setCharts(FitCharts* charts);
    void setScriptSteps(ScriptSteps* steps) { m_script = steps; }
    void setPrompts(AdvancedPrompts* prompts) { m_prompts = prompts; }
    AdvancedPrompts* prompts() const { return m_prompts; }
    void setFitView(FitView* view) { m_fitView = view; }
    void addView(AdvancedViews* view);
    void removeView(AdvancedViews* view);
    void setFailureLog(FailureLog log) { m_failureLog = std::move(log); }

    AdvancedTable& table() { return m_table; }
    const AdvancedTable& table() const { return m_table; }
    FitSolver& solver() { return m_solver; }
    FitEngine& engine() { return m_engine; }

    // ---- recording::AdvancedData ----
    // `AdvCount`: the rows up to the last one in use as last counted, plus the
    // additional server's row.
    int AdvCount() const override;
    // Field 6 of a fit row gives its source (the Type without "Fit "), which
    // the chart legends mark; the other fields are the table's.
    QString AdvData(int row, int field) const override;
    void setAdvData(int row, int field, const QString& text) override;
    double fitIt(int nrEvent, int nrFit, const QString& Method, float NrPoints, int Graph, int chn,
                 float XOffset, const QString& PenName) override;
    int additionalRow() const override;

    // Why enabled fit rows gave no point at their last fit, one line a row:
    // "no result for row 1 (Linear): 2 points needed, 1 in the window 0 .. 0.5 s".
    QStringList noResultLines() const;

    // ---- recording::SectionWriter: `WriteAdvancedDataString` ----
    void writeSection(QStringList& lines) const override;

    // `calcFitNrs`: recounts `AdvCount` from the table. When the additional
    // server's row moves (rows were added or removed before it), its points
    // and the pens it feeds move with it, and the row it leaves starts without
    // points; with all 64 rows in use it has no row, and what it had goes.
    int calcFitNrs();

    // ---- row moves (the editor's paste, delete and closing) ----
    // Each moves the rows' definitions with their points, and the pens of the
    // chart windows follow their rows (charts whose pens changed are set up
    // again); the count is taken afresh.
    //
    // `pasteAdvancedRow`: rows p..the last row in use move one row down and
    // `row` (Type, Action, Value1, Value2, flag) goes into row p, which starts
    // without points. False, and nothing changes, when row 64 is in use: the
    // table has no room for another row.
    bool pasteAdvancedRow(int p, const AdvancedRecord& row);
    // `deleteAdvancedRow`: row p goes, the rows below it move one row up; pens
    // fed by row p lose their source. A row after the last one in use has
    // nothing below it: nothing changes.
    void deleteAdvancedRow(int p);
    // The rows in use packed together from row 1 on (the editor's closing).
    void packRows();

    // ---- file and history ----
    QString AdvFileName() const;
    // The table differs from its file (the editor's "Save File" is enabled).
    bool changed() const { return m_changed; }
    void setChanged(bool changed);
    // `WriteAdvancedToFile`: 1 after writing; 0 when it asked for a name
    // instead (empty name) or the write failed, which is reported and leaves
    // the old file as it was.
    int WriteAdvancedToFile(const QString& temp);
    // `SaveAdvancedFileAs`: the Save dialog, the replace question, then the write.
    int SaveAdvancedFileAs();
    // `OpenAdvancedFile`: reads the file into the table (rows packed from 1 on);
    // a name that does not read gives "Loading Advanced Data File read error !"
    // (nothing for an empty name), an empty table and no current file.
    int OpenAdvancedFile(const QString& EFN);
    // The table from bytes that are no file of their own (a LOG file's
    // advanced-data section), read as a file is. The table then has no file,
    // so a save asks for a name, and "Settings"/"Advanced File" keeps the
    // user's file. Bytes that hold no table are reported with `source` and
    // change nothing; false then.
    bool loadAdvancedBytes(const QByteArray& bytes, const QString& source);
    // `ReadAdvanced`: the Open dialog, then OpenAdvancedFile and the history;
    // 0 when cancelled.
    int ReadAdvanced();
    // `setAdvancedList`: the file goes to the top of "Advanced File List".
    int setAdvancedList(const QString& Entry);
    QStringList advancedHistory() const;
    // `newAdvancedFile`'s clearing: every row empty with flag "0".
    void clearTable();
    // `newAdvancedFile` on the data: the table emptied, no current file (name
    // and setting), saved state, the count taken, legends and tree refreshed.
    void newAdvancedFile();
    // `UpdateHW`: asks the hardware tree for a rebuild.
    void requestTreeUpdate();
    // `showAdvancedIcons`: every chart rebuilds its legend; 0 (nothing done)
    // while a settings file loads or all charts close.
    int showAdvancedIcons();

    // ---- catalogue ----
    // `ShowFitInfo` and `NumChnsFit` of row FitNr's Action.
    QString ShowFitInfo(int FitNr) const;
    int NumChnsFit(int FitNr) const;
    // `fillTypeList`'s entries for the charts, servers and units of now.
    QStringList fillTypeList() const;
    // `setEventActions` for the Type in the Type box and the selected row's
    // Action: the Action list and the Action it settles on. A fit Type over the
    // limit shows "Maximum Number of Fits = " and the limit, and `typeRefused`
    // tells the editor to empty its Type box.
    struct ActionChoice {
        QStringList actions;
        QString action;
        bool typeRefused = false;
    };
    ActionChoice setEventActions(const QString& type, const QString& notedAction);

private:
    int installedUnits() const;
    // The row's column, or 0 when the data buffer has none for it.
    int columnOf(int row) const;
    void reportFailure(int row, const QString& method, const QString& reason);
    // Appends one point with values 1..4 to row nrFit, halving the row first
    // when it is full, and has the charts draw it.
    void addPoint(int nrFit, int column, const std::array<float, 5>& values);
    // Bit n - 1: chart n has a pen fed by row nrFit.
    quint32 chartsShowing(int nrFit);
    void fitPoint(int nrFit, int column, const QString& Method, float NrPoints, float XOffset,
                  const QString& PenName);
    // What a fit's source text names: a channel of the primary or the
    // additional server (by the servers' names), or else a pen. Parsed once
    // per row for its text.
    struct ParsedSource {
        enum class Kind { Primary, Additional, Pen };
        Kind kind = Kind::Pen;
        int unit = -1;
        int channel = 0;
    };
    const ParsedSource& parseSource(int nrFit, const QString& PenName);
    void fillTable(const std::vector<AdvancedRecord>& records);
    // "Loading Advanced Data File read error !", the file and why.
    void reportReadError(const QString& name, const QString& reason);
    // `remember`: the name is stored as the user's advanced data file.
    void finishRead(const QString& name, bool remember = true);
    // The rows' points and the pens follow `move` (whose definitions have
    // moved already); the additional server's row, at `additionalBefore`
    // before the move, goes after the last row in use.
    void moveRows(RowMove move, int additionalBefore);
    // Says once, when it comes about, that an additional data server is
    // configured but the table leaves its values no row.
    void tellWhenTheAdditionalServerHasNoRow();
    void notify(const std::function<void(AdvancedViews&)>& call);

    shell::AppContext& m_app;
    recording::DataBuffer& m_buffer;
    const recording::AcquisitionState& m_acquisition;
    const shell::Clock& m_clock;
    charts::ChartTables& m_tables;
    AdvancedHost& m_host;

    AdvancedTable m_table;
    FitSolver m_solver;
    FitEngine m_engine;

    FitCharts* m_charts = nullptr;
    ScriptSteps* m_script = nullptr;
    AdvancedPrompts* m_prompts = nullptr;
    FitView* m_fitView = nullptr;
    std::vector<AdvancedViews*> m_views;
    FailureLog m_failureLog;

    int m_lastInUse = 0;          // the last row in use as last counted
    int m_additionalRowSeen = 0;  // the additional server's row at the last count
    bool m_noAdditionalRowTold = false;
    bool m_changed = false;
    QSet<QString> m_reported;  // "row|method" of failures already reported
    struct NoResult {
        QString method;
        QString reason;
    };
    std::map<int, NoResult> m_noResult;  // by row: why its last fit gave no point
    struct SourceText {
        QString penName, primary, additional;
        bool hasAdditional = false;
        bool parsed = false;
        ParsedSource source;
    };
    std::array<SourceText, AdvancedTable::kRows + 1> m_sourceTexts;
    std::array<quint32, AdvancedTable::kRows + 1> m_chartsOfRow{};
    int m_passRow = std::numeric_limits<int>::max();
    int m_passCharts = -1;
    // The time of the fit points of the per-row step's current pass, and the
    // row that took the last point (a row at or before it starts a new pass).
    float m_pointTime = 0.0f;
    int m_timedRow = std::numeric_limits<int>::max();
};

}  // namespace advanced
