#pragma once

#include <QDateTime>
#include <QString>

// What the remote-control port reaches in the rest of the main program. Each
// interface is implemented by the subsystem that owns the thing (the
// measurement controls, the chart windows, the comments, the script
// variables); the program hands them to the port.
namespace comm {

class DeviceInfo;
class HardwareTreeReceiver;

// Takes a comment that was made elsewhere than in the comments bar (a
// remote-control client, a script step, a LOG file being read back) and shows
// it as the bar and the chart marks would after an "Add". The recording's
// comments table and bar implement it.
class CommentSink {
public:
    virtual ~CommentSink() = default;
    // Colour text of a client's first comment: red (a Windows colour value,
    // red + 256·green + 65536·blue).
    static const QString kRed;
    // Every control character (0x00-0x1F, 0x7F) replaced by a blank: a
    // comment is one field of a TAB-separated line of the LOG trailer.
    static QString sanitized(QString text);
    // Appends a comment with the given time text (minutes) and text; the
    // first comment gets `firstColour`, every later one the colour of the
    // comment before it. Returns the new comment's number, or 0 when the
    // table is full (nothing is overwritten then).
    virtual int addComment(const QString& timeText, const QString& text,
                           const QString& firstColour) = 0;
};

// The advanced-data table as the command dictionary reads it: its "User data"
// rows become "Set " commands. The recording's advanced-data interface
// extends it.
class AdvancedDataRows {
public:
    virtual ~AdvancedDataRows() = default;
    // Rows in use (0..64); while an additional data server is configured the last
    // of them takes that server's values.
    virtual int AdvCount() const = 0;
    // Field 0..6 of row 1..64: 1 Type, 2 Action, 3 Value1, 4 Value2, 5 enable flag.
    virtual QString AdvData(int row, int field) const = 0;
};

// The measurement commands a remote client reaches, and the marks of the
// acquisition's state that guard them (the main window's menu items).
class RemoteAcquisition {
public:
    virtual ~RemoteAcquisition() = default;
    // `mnuRecord` is enabled: no acquisition runs.
    virtual bool recordEnabled() const = 0;
    // `mnuPlay` is enabled.
    virtual bool playEnabled() const = 0;
    // `mnuStop` is enabled: an acquisition runs or is paused.
    virtual bool stopEnabled() const = 0;
    // The tooltip of the toolbar button "Pause" reads "Resume".
    virtual bool acquisitionPaused() const = 0;
    // `startTime`: local date and time of the acquisition start (moved back
    // on a resume, so that it continues the row times).
    virtual QDateTime startTime() const = 0;
    virtual void Record_Click() = 0;
    virtual void Play_Click() = 0;
    // Pause, or Resume while paused.
    virtual void Pause_Click() = 0;
    virtual void sstop_Click() = 0;
};

// The script variables A, B, C and D (`ScriptVars` 0..3).
class RemoteScriptVariables {
public:
    virtual ~RemoteScriptVariables() = default;
    virtual QString ScriptVar(int index) const = 0;
    virtual void setScriptVar(int index, const QString& value) = 0;
};

// The chart windows as "Read All" reads them: chart i is the i-th window of
// `GRFchilds`, pens 0..3.
class RemoteChartValues {
public:
    virtual ~RemoteChartValues() = default;
    // `NrChilds`.
    virtual int NrChilds() const = 0;
    // Has chart i update `val1`..`val4` (`Get_Values_Now`); false when there
    // is no chart i.
    virtual bool Get_Values_Now(int chart) = 0;
    // `PenSettings`(i, p, 0): the draw flag.
    virtual double penDrawFlag(int chart, int pen) const = 0;
    // `ChartNames`(i, p).
    virtual QString ChartName(int chart, int pen) const = 0;
    // `val1`..`val4` of chart i.
    virtual float penValue(int chart, int pen) const = 0;
    // `PenSettings`(i, p, 10): the unit code.
    virtual double penUnitCode(int chart, int pen) const = 0;
};

// The options dialog's label `lblServerStatus`.
class RemotePortStatusView {
public:
    virtual ~RemotePortStatusView() = default;
    virtual bool optionsDialogVisible() const = 0;
    virtual void setServerStatusLabel(const QString& state) = 0;
};

// What the remote-control port reaches in the rest of the program; each may be
// null, and a step that needs a missing one is skipped.
struct RemoteControlServices {
    RemoteAcquisition* acquisition = nullptr;
    RemoteScriptVariables* variables = nullptr;
    RemoteChartValues* charts = nullptr;
    // User-data rows become "Set " commands of the dictionary.
    const AdvancedDataRows* advancedData = nullptr;
    // A client's "COMMENT" goes here (the comments bar, which also shows it).
    CommentSink* comments = nullptr;
    HardwareTreeReceiver* hardwareTree = nullptr;
    RemotePortStatusView* statusView = nullptr;
    // A client that leaves takes its picture along.
    DeviceInfo* deviceInfo = nullptr;
};

}  // namespace comm
