#pragma once

#include <QString>

class QWidget;

// What the LOG reader needs of the rest of the program. The program's root
// implements these over the main window, the measurement controls, the LOG
// file commands and the chart windows; tests hand in their own.
namespace logfiles {

// The chart windows; each call goes to every chart window in number order.
class ImportCharts {
public:
    virtual ~ImportCharts() = default;
    virtual int NrChilds() const = 0;
    // `clean_up`: the pens empty (and with them the rows and point times).
    virtual void clean_up() = 0;
    // `clean_up`, `init_GRAPH`, `init_GRAPHScales`: ready for the file's rows.
    virtual void prepareForImport() = 0;
    // `drawIt`(nrX, offS): rows offS .. offS + nrX - 1.
    virtual void drawRows(int nrX, int offS) = 0;
    // `drawFit`(k, i) for the points `from` .. `to` of fit group k.
    virtual void drawFitPoints(int k, int from, int to) = 0;
    // The buffer was halved: every pen is built again from the buffer.
    virtual void rebuildPens() = 0;
    // `X_rescale`, `X_relabel`, `recalc`(0..3) and `ShowCommentMarks`.
    virtual void finishImport() = 0;
};

class LogReaderHost {
public:
    virtual ~LogReaderHost() = default;

    // The main window: parent of the questions, the status window is centred
    // over it. May be null.
    virtual QWidget* mainWindow() const = 0;

    // The acquisition runs (the Stop command is enabled) / `sstop_Click`.
    virtual bool acquisitionRunning() const = 0;
    virtual void stopAcquisition() = 0;

    // A LOG file is open for writing, its path, and `mnuCloseLog_Click`,
    // which may ask and may leave the file open.
    virtual bool logFileOpen() const = 0;
    virtual QString openLogFileName() const = 0;
    virtual void closeLogFile() = 0;

    // Record and Play in menu and toolbar.
    virtual void setRecordPlayEnabled(bool enabled) = 0;
    // A reading holds the buffer from the "Open" question to its end: the
    // commands that would make a new LOG file over it wait until then.
    virtual void setReading(bool reading) = 0;
    // The main window's caption.
    virtual void setMainCaption(const QString& caption) = 0;
    // The file is the one the program works on: `LogFileName`, and first in
    // the recent LOG list and its menu entries (`UpdateLogHistory`).
    virtual void logFileTaken(const QString& path) = 0;
    // The process priority stored under "Settings"/"Priority" is applied again.
    virtual void applyStoredPriority() = 0;
    // A panel of the status bar ("show_counts", "ConnectTime", "Status").
    virtual void setStatusPanel(const QString& key, const QString& text) = 0;
    // `InstalledUnits` of the hardware description.
    virtual void setInstalledUnits(int units) = 0;
    // `LogCreatedDate`/`LogCreatedTime` and `MeasurementStartDate`/`MeasurementStartTime`.
    virtual void setLogCreated(const QString& date, const QString& time) = 0;
    virtual void setMeasurementStart(const QString& date, const QString& time) = 0;
    // The comments table was replaced: the comments bar shows its current
    // comment (nothing when it is empty).
    virtual void commentsReplaced() = 0;
};

}  // namespace logfiles
