#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "comm/remote_interfaces.h"
#include "shell/number_text.h"

// What the recording calls in its neighbours: the chart windows, the advanced
// data and fits, the hardware description and the owners of the LOG trailer's
// sections. The owners implement these; the recording holds plain pointers that
// may be null (no such neighbour yet), and a call that cannot be made is skipped.
namespace recording {

// The members of one chart window that the recording calls.
class ChartWindow {
public:
    virtual ~ChartWindow() = default;
    // Transforms rows offS .. offS + nrX - 1 of the data buffer and appends them.
    virtual void drawIt(int nrX, float offS) = 0;
    // Halves the pens fed from the data buffer and redraws; the result is ignored.
    virtual bool cutdown() = 0;
    // Rebuilds pen chn (0..3) from the data buffer or its advanced-data row.
    virtual void recalc(int chn) = 0;
    // Draws point i of advanced-data row FitNr on the pens fed by that row.
    virtual void drawFit(int FitNr, int i) = 0;
    virtual void clean_up() = 0;
    virtual void init_GRAPH() = 0;
    virtual void redraw_all() = 0;
};

// The main window's chart windows in chart-number order (item n is chart n).
class ChartCollection {
public:
    virtual ~ChartCollection() = default;
    virtual int NrChilds() const = 0;
    // Chart n (1..NrChilds); nullptr when there is none.
    virtual ChartWindow* chart(int n) = 0;
};

// The advanced-data table (`AdvCount`, `AdvData`, as the remote-control port
// reads it too) and its fit engine.
class AdvancedData : public comm::AdvancedDataRows {
public:
    virtual void setAdvData(int row, int field, const QString& text) = 0;
    // Runs row nrFit's action once: appends one point to the row in the data
    // buffer, marks it pending and draws it. The result is ignored.
    virtual double fitIt(int nrEvent, int nrFit, const QString& Method, float NrPoints, int Graph,
                         int chn, float XOffset, const QString& PenName) = 0;
    // The row that takes the additional data server's values (the last of the
    // AdvCount rows while that server is configured); 0 when there is none,
    // for every row of the table is in use.
    virtual int additionalRow() const { return AdvCount(); }
};

// What the recording reads of the hardware description and the server settings.
class HardwareLayout {
public:
    virtual ~HardwareLayout() = default;
    // Device units of 16 channels that the primary data server reports.
    virtual int InstalledUnits() const = 0;
    // An additional data server is configured (its name is neither "none" nor empty).
    virtual bool additionalServerConfigured() const = 0;
};

// The comments table, read for the LOG trailer and the charts' comment marks.
class CommentSource {
public:
    virtual ~CommentSource() = default;
    virtual int CommentCount() const = 0;
    // Field 0 time text, 1 text, 2 colour text of comment 1..CommentCount.
    virtual QString Comment(int j, int field) const = 0;
    // The comment the comments bar shows; 0 for none.
    virtual int CurrentComment() const = 0;

    // Comment j's time in minutes, its time text read with `dc`; nothing when
    // that is no finite number. A table that keeps the numbers beside its
    // texts answers without reading the text again.
    virtual std::optional<double> commentMinutes(int j, const shell::DecimalChars& dc) const;
    // Comment j's colour as a Windows colour value; white for a text that is
    // no such value.
    virtual quint32 commentColour(int j, const shell::DecimalChars& dc) const;
    // A number that changes with every change of the comments (any field, the
    // count, the current comment), so that a reader can tell that nothing
    // changed since it last looked; nothing from a source that does not count.
    virtual std::optional<quint64> commentsRevision() const { return std::nullopt; }
    // The revision (as commentsRevision counts) at which comment j last
    // changed, in a field or by taking another comment's number: a reader
    // that looked at revision r has seen comment j as it is when this is at
    // most r. Nothing from a source that does not count.
    virtual std::optional<quint64> commentRevision(int j) const {
        Q_UNUSED(j);
        return std::nullopt;
    }
};

// A Windows colour value text (red + 256·green + 65536·blue) as a value;
// white for a text that is no such value.
quint32 commentColourValue(const QString& colourText, const shell::DecimalChars& dc);

// Writes the body of one trailer section (the advanced-data records, the
// settings file text, the script file text) as lines without line ends.
class SectionWriter {
public:
    virtual ~SectionWriter() = default;
    virtual void writeSection(QStringList& lines) const = 0;
};

// The owners of the trailer sections; a null pointer gives an empty section.
struct TrailerSources {
    const CommentSource* comments = nullptr;
    const SectionWriter* advancedData = nullptr;  // WriteAdvancedDataString
    const SectionWriter* settings = nullptr;      // WriteINIString
    const SectionWriter* script = nullptr;        // WriteEventsStringToFile
};

}  // namespace recording
