#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "shell/number_text.h"

namespace charts {
class ChartTables;
}
namespace recording {
class CommentSource;
class DataBuffer;
}  // namespace recording

// The tab-separated export of the data buffer as the chart windows present
// it: one line per group of consecutive rows with the group's mean time, the
// means of every drawn pen of every chart, and the comments made while those
// rows came in. Written once for spreadsheets, never read back.
namespace logfiles {

// The chart windows as the export reads them, in chart-number order.
class ExportCharts {
public:
    virtual ~ExportCharts() = default;
    virtual int NrChilds() const = 0;
    // `TellIt` of chart `chart` (1..NrChilds): a TAB and a mean per drawn pen
    // over entries i .. i + modCount - 1 (an advanced-data pen first its mean
    // time times timeFactor); empty cells where the chart has no value.
    virtual QString TellIt(int chart, int i, int modCount, float timeFactor) const = 0;
    // The same cells appended to a line of bytes, numbers with `decimal`: what
    // the export writes. By default TellIt's text in the system's code page.
    virtual void appendTellIt(std::string& line, int chart, int i, int modCount, float timeFactor,
                              char decimal) const;
};

// The clamp of the two boxes of the export window: a number is replaced by
// max(1, min(its integer part, rows)); a text that is no number gives
// `notNumber` (the group size box "1", the line count box `rows`). The integer
// part is taken toward zero; a number too large for an int counts as large.
int clampExportCount(const QString& text, int rows, int notNumber, const shell::DecimalChars& dc);

// The unit the file's times are written in, chosen from the newest row's time:
// "[s]", "[min]", "[h]" or "[d]" and the factor from minutes into that unit.
struct ExportTimeUnit {
    QString label;
    double factor = 1.0;
};
ExportTimeUnit exportTimeUnit(float newestRowMinutes);

// One data line: entries first .. first + size - 1.
struct ExportGroup {
    int first = 1;
    int size = 1;
};

// The groups of m entries from entry 1 to `last`; the last group holds the
// remainder when `last` is no multiple of m (so no entry is left out). m below
// 1 counts as 1; `last` below 1 gives no group.
std::vector<ExportGroup> exportGroups(int last, int m);

// Which group each comment appears beside: the group whose rows came in while
// the comment was made. Group g takes the comments whose time t lies after the
// time of the row before its first row and at or before the time of its last
// row; comments from before the first row go to the first group, comments after
// the newest row to the group holding row `Rows` when that row is exported
// (otherwise they lie past the export and are left out). Only groups that
// start at or before `lastRow` hold rows. `commentMinutes[j - 1]` is the time
// of comment j; the result lists, per group, the comment numbers in table order.
std::vector<std::vector<int>> placeComments(const std::vector<ExportGroup>& groups,
                                            const recording::DataBuffer& buffer, int lastRow,
                                            const std::vector<double>& commentMinutes);

// What one export writes.
struct ExportRequest {
    // The boxes "Exporting n lines" and "export mean of m lines", already clamped.
    int lines = 1;
    int mean = 1;
    // `AdvCount`: advanced-data rows 1..AdvCount whose points extend the export
    // past the newest row when all lines are exported.
    int advCount = 0;
    QString startDate;  // `MeasurementStartDate`
    QString startTime;  // `MeasurementStartTime`
    shell::DecimalChars dc;
};

// The whole export, as lines (without line ends) in the order of the file.
class TabExport {
public:
    // The references must outlive the object.
    TabExport(const recording::DataBuffer& buffer, const recording::CommentSource& comments,
              const charts::ChartTables& tables, const ExportCharts& charts,
              const ExportRequest& request);

    // The last entry that gets a line: the row count n; when n takes every row,
    // also the newest point of any advanced-data row beyond the newest row.
    int lastEntry() const { return m_last; }
    const ExportTimeUnit& unit() const { return m_unit; }
    const std::vector<ExportGroup>& groups() const { return m_groups; }
    // Per group, the comments beside it.
    const std::vector<std::vector<int>>& comments() const { return m_placed; }

    // "Created: " and the measurement start.
    QString firstLine() const;
    QString headerLine() const;
    // The data line of group g (0-based), as the file holds it.
    QString dataLine(std::size_t g) const;
    // The same line appended to `line` as the file's bytes (Windows-1252),
    // without its line end.
    void appendDataLine(std::string& line, std::size_t g) const;

private:
    void appendTimeCell(std::string& line, const ExportGroup& group) const;
    void appendCommentCells(std::string& line, int comment) const;

    const recording::DataBuffer& m_buffer;
    const recording::CommentSource& m_comments;
    const charts::ChartTables& m_tables;
    const ExportCharts& m_charts;
    ExportRequest m_request;
    int m_rows = 0;  // the rows exported: min(n, Rows)
    int m_last = 0;  // the last entry with a line
    ExportTimeUnit m_unit;
    float m_tellFactor = 1.0f;  // the factor as the charts take it
    std::vector<ExportGroup> m_groups;
    std::vector<double> m_commentMinutes;
    std::vector<std::vector<int>> m_placed;
    int m_commentPairs = 0;  // comment column pairs of the header (0: no comments)
    char m_decimal = '.';
};

// Writes the export to `path` (Windows-1252, CR LF), lines gathered in blocks
// of bytes: the file takes its place only once it is complete, so a failed
// export never leaves a half-written or emptied file. `progress` hears the
// first entry of each line made. False with `error` when the file cannot be
// written.
bool writeTabExport(const TabExport& table, const QString& path, QString* error = nullptr,
                    const std::function<void(int)>& progress = {});

}  // namespace logfiles
