#pragma once

#include <QString>

// What the script's actions on the recording, the LOG files, the comments, the
// charts and the fits reach outside the runner. The program's root implements
// each over the windows and modules that own them; tests hand in fakes. A null
// pointer means the neighbour is not there, and the steps that need it are
// skipped.
namespace scripts {

// The main window's commands and controls, as the System actions use them.
class ScriptMainWindow {
public:
    virtual ~ScriptMainWindow() = default;

    // --- The measurement commands of the main window's menu and toolbar ---
    virtual void Record_Click() = 0;
    virtual void Play_Click() = 0;
    // Pauses a running acquisition, or resumes a paused one.
    virtual void Pause_Click() = 0;
    virtual void sstop_Click() = 0;
    // An acquisition runs (also while paused); it is paused (the "Pause"
    // button offers "Resume").
    virtual bool acquisitionActive() const = 0;
    virtual bool acquisitionPaused() const = 0;

    // --- Controls ---
    // The status bar's panel "Status".
    virtual void setStatusText(const QString& text) = 0;
    // The acquisition-rate box `dt_get_show`: shows `rate` unless it is null,
    // then its Click handler stores and applies the box's text.
    virtual void setAcquisitionRate(const QString& rate) = 0;
    // A minimized main window is restored; the main window comes to the front.
    virtual void setTopmost() = 0;
    // `loadINI`: closes the charts and loads the settings file; false when
    // settings files are not available in this program.
    virtual bool loadINI(const QString& path) = 0;
    // The main window closes as by the user, asking nothing (`ScriptExit` is
    // set first); the program ends. The close runs after the step.
    virtual void closeProgram() = 0;

    // --- LOG file outputs ---
    // The open LOG file's path (`LogFileName`).
    virtual QString LogFileName() const = 0;
    // The export window writes `path` as a tab-separated file with its present
    // values; false when the export is not available in this program.
    virtual bool exportLog(const QString& path) = 0;
    // "Print report": the report page and every chart; false when printing
    // reports is not available in this program.
    virtual bool printReport() = 0;
};

// The comments bar and its editor.
class ScriptComments {
public:
    virtual ~ScriptComments() = default;
    // Appends a comment (time in minutes as text, text; `firstColour` when it
    // is the first, else the colour of the one before), makes it current,
    // shows it in the comments bar and has every chart draw its mark. 0 when
    // the table is full (nothing is added).
    virtual int addComment(const QString& timeText, const QString& text,
                           const QString& firstColour) = 0;
    // `EditComment`: opens the comment editor on the current comment.
    virtual void EditComment() = 0;
};

// The chart windows, chart n being item n of `GRFchilds` (1..NrChilds).
class ScriptChartWindows {
public:
    virtual ~ScriptChartWindows() = default;
    virtual int NrChilds() const = 0;
    // The window caption of chart n; "" when there is none.
    virtual QString caption(int chart) const = 0;
    // `getG`: pen 0..3 of chart n at buffer position 0..28800 as the chart
    // shows it; 0 outside.
    virtual double getG(int chart, int pen, qint32 position) const = 0;
    // `recalc`: chart n recomputes pen 0..3 through its transform and redraws.
    virtual void recalc(int chart, int pen) = 0;
    // `Autosize` without arguments.
    virtual void Autosize(int chart) = 0;
    // `PrintChart` on a page of its own (the job is ended, so the page comes
    // out); false when printing charts is not available in this program.
    virtual bool PrintChart(int chart) = 0;
    // Every chart window resends its pens (`redraw_all`).
    virtual void redrawAll() = 0;
};

// The fit window `frmFit`.
class ScriptFitWindow {
public:
    virtual ~ScriptFitWindow() = default;
    virtual bool isShown() const = 0;
    virtual void setCaption(const QString& caption) = 0;
};

}  // namespace scripts
