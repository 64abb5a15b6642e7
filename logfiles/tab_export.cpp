/*
 * Turns the recorded rows into a tab-separated text file, one line per group of entries. The
 * TabExport constructor settles everything the lines share: how many rows and entries are covered,
 * the time unit, the groups, and which comments stand beside which group. The line methods then
 * only read that state. writeTabExport takes the two heading lines and each data line in turn,
 * gathers them as bytes in a block, and commits the file at the end. Entries and comments are
 * numbered from 1, groups from 0.
 */
#include "logfiles/tab_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "charts/engine/chart_tables.h"
#include "platform/whole_file.h"
#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "shell/codepage.h"
#include "shell/time_span.h"
#include "shell/units.h"

namespace logfiles {

namespace {

const QChar kTab = QLatin1Char('\t');

// Times are cut to five decimals of a minute before they take the file's unit.
constexpr double kTimeScale = 100000.0;

}  // namespace

// Goes through TellIt and converts its text, so the decimal character is not used here. A subclass
// can override this to append its bytes directly, but must keep the same cells.
void ExportCharts::appendTellIt(std::string& line, int chart, int i, int modCount, float timeFactor,
                                char) const {
    line += shell::toCp1252(TellIt(chart, i, modCount, timeFactor)).toStdString();
}

// The limits are applied while the value is still a double, because converting an oversized one to
// int would be undefined. With 10 rows, "12.7" becomes 12 and then 10, and "-3" becomes 1. The
// result is 1 even when there are no rows.
int clampExportCount(const QString& text, int rows, int notNumber, const shell::DecimalChars& dc) {
    bool ok = false;
    const double value = shell::readNumber(text, dc, &ok);
    double whole = ok && std::isfinite(value) ? std::trunc(value) : double(notNumber);
    whole = std::min(whole, double(rows));
    return whole < 1.0 ? 1 : int(whole);
}

ExportTimeUnit exportTimeUnit(float newestRowMinutes) {
    return {shell::TimeUnitLabel(double(newestRowMinutes)),
            shell::TimeUnitFactor(double(newestRowMinutes))};
}

// For last = 10 and m = 4 the groups are 1 to 4, 5 to 8 and 9 to 10, the last with size 2.
std::vector<ExportGroup> exportGroups(int last, int m) {
    if (m < 1) m = 1;
    std::vector<ExportGroup> groups;
    if (last < 1) return groups;
    groups.reserve(std::size_t(last / m + 1));
    for (int first = 1; first <= last; first += m) {
        groups.push_back({first, std::min(m, last - first + 1)});
        if (first > last - m) break;  // no overflow past INT_MAX
    }
    return groups;
}

std::vector<std::vector<int>> placeComments(const std::vector<ExportGroup>& groups,
                                            const recording::DataBuffer& buffer, int lastRow,
                                            const std::vector<double>& commentMinutes) {
    std::vector<std::vector<int>> placed(groups.size());
    // The groups that hold rows, and the time of each one's last row.
    std::vector<float> lastTimes;
    for (const ExportGroup& g : groups) {
        // Groups are in ascending order, so the first one starting past lastRow ends the search.
        // One that straddles lastRow is timed by lastRow itself.
        if (g.first > lastRow) break;
        lastTimes.push_back(buffer.RowTime(std::min(g.first + g.size - 1, lastRow)));
    }
    if (lastTimes.empty()) return placed;
    const bool newestExported = lastRow >= buffer.Rows();

    for (std::size_t j = 0; j < commentMinutes.size(); ++j) {
        // Compared as the row times are stored.
        const float t = static_cast<float>(commentMinutes[j]);
        // Finds the first group whose last time is not before the comment. With last times 2, 4
        // and 6, a comment at 4 goes to the second group and one at 4.1 to the third. A NaN time
        // fails every comparison and so is handled like one after the last group.
        std::size_t g = 0;
        while (g < lastTimes.size() && !(t <= lastTimes[g])) ++g;
        if (g == lastTimes.size()) {
            if (!newestExported) continue;
            // This is the last group holding rows, which may not be the last group of all, since
            // groups made up only of advanced-data points can follow it.
            g = lastTimes.size() - 1;
        }
        placed[g].push_back(int(j) + 1);
    }
    return placed;
}

TabExport::TabExport(const recording::DataBuffer& buffer, const recording::CommentSource& comments,
                     const charts::ChartTables& tables, const ExportCharts& charts,
                     const ExportRequest& request)
    : m_buffer(buffer),
      m_comments(comments),
      m_tables(tables),
      m_charts(charts),
      m_request(request) {
    // The steps below build on each other: the row count fixes the last entry, that fixes the
    // groups, and the comments can be placed only once the groups and their own times are known.
    const int rows = buffer.Rows();
    // An empty buffer still gives n = 1, so the test below holds and advanced-data points can get
    // lines although m_rows is 0.
    const int n = std::max(1, std::min(request.lines, std::max(rows, 1)));
    m_rows = std::min(n, rows);
    m_last = m_rows;
    if (n >= rows) {
        // Points of advanced-data rows beyond the newest row still get lines.
        const int advRows = std::min(request.advCount, recording::kMaxAdvRows);
        for (int k = 1; k <= advRows; ++k) m_last = std::max(m_last, buffer.AdvPoints(k));
    }
    m_decimal = request.dc.decimal.toLatin1();
    // The unit comes from the buffer's newest row, not the last exported one, so a partial export
    // uses the same unit as a full one.
    m_unit = exportTimeUnit(buffer.RowTime(rows));
    m_tellFactor = static_cast<float>(m_unit.factor);
    m_groups = exportGroups(m_last, request.mean);

    const int count = comments.CommentCount();
    m_commentMinutes.reserve(std::size_t(std::max(count, 0)));
    for (int j = 1; j <= count; ++j) {
        m_commentMinutes.push_back(
            shell::readNumber(comments.Comment(j, 0).trimmed(), request.dc, nullptr));
    }
    m_placed = placeComments(m_groups, buffer, m_rows, m_commentMinutes);
    // One pair of comment columns is kept as soon as any comment exists, even if none falls within
    // the export. Otherwise the fullest group decides the number.
    if (count > 0) {
        m_commentPairs = 1;
        for (const auto& list : m_placed)
            m_commentPairs = std::max(m_commentPairs, int(list.size()));
    }
}

QString TabExport::firstLine() const {
    return QStringLiteral("Created: ") + m_request.startDate + QLatin1Char(' ') +
           m_request.startTime;
}

// The columns must follow the order of appendDataLine: counter, time, the pens chart by chart,
// then comments. An advanced-data pen takes two columns, its own times before its values, matching
// the cells TellIt gives. Both kinds of line end with a TAB.
QString TabExport::headerLine() const {
    QString h = QStringLiteral("counter") + kTab + m_unit.label;
    for (int c = 1; c <= m_charts.NrChilds(); ++c) {
        for (int p = 0; p < charts::ChartTables::kPens; ++p) {
            if (m_tables.PenSettings(c, p, charts::pen_slot::kDrawn) != 1.0f) continue;
            const QString name = m_tables.ChartNames(c, p);
            if (m_tables.PenSettings(c, p, charts::pen_slot::kAdvRow) != 0.0f) {
                h += kTab + QStringLiteral(" X of ") + name;
            }
            h += kTab + name + QStringLiteral(" [") +
                 shell::unitText(double(m_tables.PenSettings(c, p, charts::pen_slot::kUnitCode))) +
                 QLatin1Char(']');
        }
    }
    for (int k = 0; k < m_commentPairs; ++k) {
        h += kTab + m_unit.label + QStringLiteral(" (Comments)") + kTab + QStringLiteral("Comment");
    }
    return h + kTab;
}

void TabExport::appendTimeCell(std::string& line, const ExportGroup& group) const {
    // Entries past the last exported row have no row time. The cell stays empty, and the TABs
    // around it come from elsewhere, so the columns do not shift.
    if (group.first > m_rows) return;
    const int last = std::min(group.first + group.size - 1, m_rows);
    // The sum as a Single, as the rows are kept.
    float sum = 0.0f;
    for (int r = group.first; r <= last; ++r) sum = sum + m_buffer.RowTime(r);
    const float mean = sum / float(last - group.first + 1);
    // Digits are cut in minutes, before the unit is applied: a mean of 1.2345678 becomes 123456,
    // and with a factor of 60 it is written as 74.0736.
    const double cut = std::trunc(double(mean) * kTimeScale);
    shell::appendDoubleText(line, cut * m_unit.factor / kTimeScale, m_decimal);
}

void TabExport::appendCommentCells(std::string& line, int comment) const {
    // Unlike the row times, a comment's time is not cut: it is scaled and then rounded to what a
    // float can hold.
    const float scaled =
        static_cast<float>(m_commentMinutes[std::size_t(comment - 1)] * kTimeScale);
    line += '\t';
    shell::appendDoubleText(line, double(scaled) * m_unit.factor / kTimeScale, m_decimal);
    line += '\t';
    const QByteArray text = shell::toCp1252(m_comments.Comment(comment, 1));
    line.append(text.constData(), std::size_t(text.size()));
}

void TabExport::appendDataLine(std::string& line, std::size_t g) const {
    if (g >= m_groups.size()) return;
    const ExportGroup& group = m_groups[g];
    // Sixteen bytes are enough for any 32-bit int, so the conversion cannot run out of room.
    char counter[16];
    line.append(
        counter,
        std::size_t(std::to_chars(counter, counter + sizeof counter, group.first).ptr - counter));
    line += '\t';
    appendTimeCell(line, group);
    for (int c = 1; c <= m_charts.NrChilds(); ++c) {
        m_charts.appendTellIt(line, c, group.first, group.size, m_tellFactor, m_decimal);
    }
    // Comments fill the pairs from the left, and a group with fewer than the header allows simply
    // has a shorter line.
    for (int comment : m_placed[g]) appendCommentCells(line, comment);
    line += '\t';
}

// Goes through the file's bytes and back, so a character the code page lacks appears here as it
// does in the file.
QString TabExport::dataLine(std::size_t g) const {
    std::string line;
    appendDataLine(line, g);
    return shell::fromCp1252(line.data(), static_cast<int>(line.size()));
}

bool writeTabExport(const TabExport& table, const QString& path, QString* error,
                    const std::function<void(int)>& progress) {
    platform::WholeFileWriter file(path);
    // Lines go to the file a block at a time.
    constexpr std::size_t kBlock = 256 * 1024;
    std::string block;
    // A block is flushed only after a line has taken it past kBlock, so the extra 64 KB absorbs
    // that overshoot without a reallocation.
    block.reserve(kBlock + 64 * 1024);
    bool ok = file.open();
    // Once a write has failed, ok stays false and later calls only empty the block.
    auto flush = [&] {
        ok = ok && file.write(block.data(), qint64(block.size()));
        block.clear();
    };
    for (const QString& line : {table.firstLine(), table.headerLine()}) {
        const QByteArray bytes = shell::toCp1252(line);
        block.append(bytes.constData(), std::size_t(bytes.size()));
        block += "\r\n";
    }
    for (std::size_t g = 0; ok && g < table.groups().size(); ++g) {
        table.appendDataLine(block, g);
        block += "\r\n";
        if (progress) progress(table.groups()[g].first);
        if (block.size() >= kBlock) flush();
    }
    // Writes what is left below the block size, which is the whole file for a small export.
    flush();
    // After a failed write the commit is not attempted.
    if (!ok || !file.commit()) {
        if (error) *error = file.reason();
        return false;
    }
    return true;
}

}  // namespace logfiles
