#pragma once

#include <QObject>
#include <QString>
#include <QTime>

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>

#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "recording/row_consumers.h"
#include "shell/number_text.h"

namespace shell {
class SettingsStore;
}

namespace recording {

// The neighbours the per-row step reaches; a null pointer means none.
struct RowStepServices {
    ChartCollection* charts = nullptr;
    AdvancedData* advanced = nullptr;
    const HardwareLayout* hardware = nullptr;
    TrailerSources trailer;
};

// Whether the autosave is due at the time of day `now`, given the minute of the
// last autosave (or of the recording start) and the interval in minutes. When it
// is due, `autosaveMinute` moves to the rounded minute of `now`; a turn of the
// day since the last autosave moves it back by 1440 minutes.
bool autosaveDue(qint16& autosaveMinute, const QTime& now, int intervalMinutes);

// The settings of the autosave, read as numbers; text that is not a number (or
// an interval outside the 16-bit range) gives the default.
bool autosaveEnabled(const QString& text, const shell::DecimalChars& dc);
int autosaveInterval(const QString& text, const shell::DecimalChars& dc);

// The step that runs once for every row stored in the data buffer: the charts
// draw it, the enabled advanced-data rows are computed, its data line goes to
// the open LOG file, the buffer is halved when nearly full, and the autosave copy
// is refreshed when due. It also owns the halving of the buffer with the
// rebuild of the charts.
class RowStep {
public:
    // `autosaveFolder` empty: the program's data folder, <data home>/Orvane.
    RowStep(DataBuffer& buffer, AcquisitionState& acquisition, LogWriter& log,
            shell::SettingsStore& settings, const Clock& clock, const shell::DecimalChars& dc,
            RowStepServices services = {}, QString autosaveFolder = QString());

    void setServices(const RowStepServices& services) { m_services = services; }
    const RowStepServices& services() const { return m_services; }

    // The step for row `datcount`, just stored. Always returns false.
    bool dotherest(qint32 datcount);

    // Halves the rows and the device columns, then has every chart window halve
    // its pens (`cutdown`) and rebuild them (`recalc` 0..3). Always returns true.
    bool HalveDataBuffer();
    // Halves advanced-data row k by its own point count and rebuilds the charts'
    // pens, which may draw from that row.
    void halveAdvancedRow(int k);

    // The recording start: the next autosave falls one interval from now.
    void restartAutosaveInterval();
    // <folder>/autosave<process id>.txt
    QString autosaveFilePath() const;
    static QString defaultAutosaveFolder();
    // Copies the open LOG file to the autosave file and appends the trailer of
    // this moment, replacing the old copy in one step. False when no LOG file is
    // open or the copy failed (the old copy then stays; the LOG writer's
    // notices say so, with the file and the reason).
    bool makeAutosaveCopy();
    // The copy that falls due while rows come is made beside them: copying a
    // LOG file of hours would stop the rows, the charts and a script's waits
    // for seconds. It copies the LOG file as it stands when the copy falls due
    // (rows, then the trailer of that moment); its outcome is told once it is
    // done, in a later turn of the event loop. One at a time: a copy that is
    // due while the last one runs waits for the next interval.
    bool autosaveCopyRunning() const { return m_copyThread.joinable(); }
    // Waits until the copy being made is done, and tells its outcome.
    void finishAutosaveCopy();
    // Gives up the copy being made; the old copy stays. Before the autosave
    // file is deleted, and when the program ends.
    void stopAutosaveCopy();
    ~RowStep();
    RowStep(const RowStep&) = delete;
    RowStep& operator=(const RowStep&) = delete;

    int installedUnits() const;
    int advCount() const;
    // The row of the additional data server's values; 0 when there is none.
    int additionalRow() const;
    bool additionalServerConfigured() const;

    DataBuffer& buffer() { return m_buffer; }
    AcquisitionState& acquisition() { return m_acquisition; }
    LogWriter& log() { return m_log; }
    const shell::DecimalChars& decimalChars() const { return m_dc; }

private:
    void computeAdvancedRows();
    void autosaveIfDue();
    // The LOG file's bytes as they stand, the trailer of this moment and the
    // copy's place, for a copy made now or beside the rows.
    struct AutosaveSnapshot {
        QString source, target;
        qint64 bytes = 0;
        QByteArray tail;
    };
    bool takeAutosaveSnapshot(AutosaveSnapshot& snapshot);
    void startAutosaveCopy();
    void reportAutosaveCopy(const QString& failure, const QString& target);

    DataBuffer& m_buffer;
    AcquisitionState& m_acquisition;
    LogWriter& m_log;
    shell::SettingsStore& m_settings;
    const Clock& m_clock;
    shell::DecimalChars m_dc;
    RowStepServices m_services;
    QString m_autosaveFolder;
    // Each advanced row's texts as last read, with what was taken from them.
    struct RowTexts {
        bool read = false;
        bool fitRow = false;
        QString points, offset, type;
        double nrPoints = 0.0;
        double xOffset = 0.0;
        QString source;
    };
    std::array<RowTexts, kMaxAdvRows + 1> m_rowTexts;
    qint64 m_autosaveCheckedSecond = std::numeric_limits<qint64>::min();
    // Why the last autosave copy failed; "" when it was written.
    QString m_autosaveFailure;
    // The copy made beside the rows: its thread, the flag that gives it up,
    // and what it found; its end is told through the context, which lives in
    // the step's thread.
    std::thread m_copyThread;
    std::atomic<bool> m_copyStop{false};
    QString m_copyFailure;
    QString m_copyTarget;
    quint64 m_copyGeneration = 0;  // a finish posted for a copy given up is stale
    QObject m_copyContext;
};

}  // namespace recording
