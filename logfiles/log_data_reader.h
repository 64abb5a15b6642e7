#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "logfiles/column_map.h"
#include "logfiles/log_fields.h"
#include "logfiles/log_text.h"
#include "recording/data_buffer.h"

// The data lines of a LOG file into the data buffer: the parse step of the
// LOG reader, window-free and fed in slices so that its caller stays
// responsive in between.
namespace logfiles {

// Line 3 on: data lines, "Start: " lines and other lines, in any order, up to
// the first section marker ("[Comments]" ...). The lines are read through a
// window of the file (see LogWindow); a line longer than the window is no
// line the writer makes, and is skipped and counted.
//
// A data line has TAB-separated fields, each ended by its TAB: the row
// counter, the row time in minutes, 16 values per device unit, then five
// fields per fit group (the time of the group's new point and its four
// values, or blanks when it has none). The unit count of a line follows from
// its TAB count T: T - 2 = 16 u + 5 g, and as 16 u leaves the remainder u mod 5,
// the remainder names the units (0 to 4) unless the header's unit count fits
// the line, which then holds. A line that fits neither, or whose time is no
// number, is skipped and counted. A field that is no number is skipped: that
// place keeps its value.
//
// Rows go to 1, 2, ... of `RawData`/`RowTime` (row 0 stays empty), the points
// of fit group k to `AdvancedTime`(k, 1, 2, ...) and the advanced column
// 4 * units + k. A row whose time lies less than a quarter of a second from
// the row before is taken again by the next data line (from row 3 on). Above
// 27,360 rows the buffer is halved, and so is a fit group that reaches 27,360
// points. When a later line names more units than the earlier ones, the fit
// columns move behind the new units' columns.
//
// Every index from the file is checked against the tables: what does not fit
// is not stored.
class LogDataReader {
public:
    // Up to 20 units of 16 channels and 64 fit groups of 5 fields after the
    // counter and the time; fields beyond are not read.
    static constexpr int kMaxFields =
        2 + recording::kMaxUnits * recording::kChannelsPerUnit + recording::kMaxAdvRows * 5;

    enum class Stop {
        Budget,   // the given number of lines was read; more may follow
        Halved,   // the buffer or a fit group was just halved
        DataEnd,  // a section marker line ends the data
        TextEnd,  // no further complete line
    };

    // Reads `source` (the whole file) from line 3 on into `buffer`, through a
    // window of `windowBytes`: sets `Rows` and every `AdvPoints` entry to 0
    // first; the caller zeroes the buffer beforehand when it must (`cleanXY`).
    // Both must outlive the reader.
    LogDataReader(LogSource& source, recording::DataBuffer& buffer, const ColumnMap& map,
                  qsizetype windowBytes = LogWindow::kDefaultBytes);
    // The same over a text in memory, which must outlive the reader.
    LogDataReader(const QByteArray& text, recording::DataBuffer& buffer, const ColumnMap& map);

    // Reads up to `maxLines` further lines.
    Stop step(int maxLines);
    bool atEnd() const { return m_finished; }

    // Data lines taken so far (also those taken again by the next one).
    qint64 dataLines() const { return m_dataLines; }
    // Lines neither data, nor "Start: ", nor "Closed...", nor blank, data
    // lines that did not fit, and lines longer than the window: skipped.
    qint64 skippedLines() const { return m_skippedLines; }
    // Reading the file failed on the way: the lines before were read.
    bool readFailed() const { return m_window.readFailed(); }
    // Units of the file (0..20): the most any data line held; -1 before the first.
    int installedUnits() const { return m_units; }
    // The most fit groups any data line held (F).
    int fitGroups() const { return m_fitGroups; }

    // Of the last "Start: " line.
    const QString& startDate() const { return m_startDate; }
    const QString& startTime() const { return m_startTime; }
    bool hasStart() const { return m_hasStart; }

    // How often the rows were halved, and fit group k (1..64).
    int rowHalvings() const { return m_rowHalvings; }
    int fitHalvings(int k) const {
        return k >= 1 && k <= recording::kMaxAdvRows ? m_fitHalvings[static_cast<std::size_t>(k)]
                                                     : 0;
    }

private:
    enum class LineResult { Data, Other, Skipped, DataEnd, Halved };
    // Over `source`, or over `own` when it is null.
    LogDataReader(std::unique_ptr<LogSource> own, LogSource* source, recording::DataBuffer& buffer,
                  const ColumnMap& map, qsizetype windowBytes);
    Stop readLines(int maxLines);
    // Past the line that starts the window and is longer than it.
    bool skipLongLine();
    LineResult takeLine(const char* b, const char* e, int tabs);
    LineResult takeDataLine(int tabs);
    bool isNumberField(int field) const {
        return isNumber(m_values[static_cast<std::size_t>(field)]);
    }
    void takeStartLine(const char* b, const char* e);
    int unitsOfLine(int tabs) const;
    void useUnits(int units);
    void moveFitColumns(int oldUnits, int newUnits);
    // Series of channels 1..16 u (index 0 unused) for a line of u units.
    float* const* channelSeries(int units);
    // The channel values of the line just read for `row`, into the staged rows.
    void stageRow(int row, int units);
    // The staged rows into the buffer.
    void flushRows();
    // The fields of fit group k's new `point` (its time and four values), into
    // the group's staged points.
    void stagePoint(int k, int point, const float* fields);
    // Fit group k's staged points into the buffer, and those of every group.
    void flushPoints(int k);
    void flushAllPoints();

    std::unique_ptr<LogSource> m_ownSource;
    LogWindow m_window;
    recording::DataBuffer& m_buffer;
    ColumnMap m_map;
    qsizetype m_pos = 0;  // in the window
    bool m_finished = false;
    bool m_dataEnd = false;

    int m_units = -1;
    int m_fitGroups = 0;
    qint64 m_dataLines = 0;
    qint64 m_skippedLines = 0;
    int m_rowHalvings = 0;
    std::array<int, recording::kMaxAdvRows + 1> m_fitHalvings{};
    bool m_hasStart = false;
    QString m_startDate;
    QString m_startTime;

    // The line being read: the place before its first field and its first
    // TABs (the field bounds), and its fields, noNumber() where no number.
    std::array<std::int32_t, kMaxFields + 1> m_bounds{};
    std::array<float, kMaxFields> m_values{};

    // Series of the channels 1..16 u of a line with u units, for the u the
    // table was built for (-1: none).
    int m_seriesUnits = -1;
    std::vector<float*> m_series;
    bool m_seriesShared = false;

    // The channel values of consecutive rows, row by row, on their way to the
    // buffer: there each channel has its own series, so that storing a row
    // touches as many places far apart as it has channels, while a block of
    // rows goes in as a few cache lines per series. Values that are no number
    // leave the buffer's value as it is. Every step ends with them stored.
    static constexpr int kStagedValues = 1024;
    std::array<float, kStagedValues> m_staged{};
    int m_stagedFirst = 0;
    int m_stagedRows = 0;
    int m_stagedUnits = 0;

    // The points of each fit group likewise: a group's time and its four
    // values are five series far apart, and a new point of a few groups on
    // every line touches twenty of them. Per group, consecutive points, point
    // by point (time and values); groups 1..m_fitStagedGroups have room.
    static constexpr int kFitFields = 5;
    static constexpr int kStagedPoints = 32;
    std::vector<float> m_fitStaged;
    int m_fitStagedGroups = 0;
    std::array<int, recording::kMaxAdvRows + 1> m_fitFirst{};
    std::array<int, recording::kMaxAdvRows + 1> m_fitCount{};
};

}  // namespace logfiles
