/*
 * Lays out the measurement report as pages of positioned texts. The report writes from top to
 * bottom through one canvas, whose pen moves down a line after every text and starts a new page
 * when it has passed the fill limit. Sections follow in a fixed order: file data, comments,
 * script, advanced data, hardware. Simple lines go through line(), while texts that stand side by
 * side must go through row(), which keeps them at one height and on one page. The finished pages
 * are moved out at the end, so nothing may be drawn on the canvas after finish().
 */
#include "logfiles/report_pages.h"

#include <algorithm>
#include <cmath>

#include "shell/time_span.h"
#include "shell/units.h"

namespace logfiles {

// Starts with one empty page, because the drawing code takes the last page without checking that
// there is one.
ReportCanvas::ReportCanvas(const ReportLayout& layout) : m_layout(layout), m_pages(1) {}

void ReportCanvas::PrintReportLine(const QString& text, int& x, int& y, bool bold, bool underline,
                                   bool italic, quint32 colour) {
    // The pen is tested before the text is placed, so a line may still begin just above the limit
    // and reach below it. On a canvas 15000 high the limit is about 14400: a pen at 14300 draws
    // there, one at 14500 moves to a new page. An empty text can start a page too.
    if (m_y > kPageFill * m_layout.height) {
        m_pages.emplace_back();
        // A row in progress takes its top from here, so its remaining texts follow the first one
        // to the new page.
        ReportRowTop = kFreshTop;
        m_y = kFreshTop;
        if (y > 0) y = kFreshTop;
    }
    if (x > 0) m_x = x;
    if (y > 0) m_y = y;
    if (!text.isEmpty()) {
        m_pages.back().texts.push_back({m_x, m_y, text, bold, underline, italic, colour});
    }
    // The x is not kept from line to line: a text without its own x starts at the left edge.
    m_x = 0;
    m_y += m_layout.lineHeight;
}

void ReportCanvas::line(const QString& text, int x, int y, bool bold, bool underline, bool italic) {
    PrintReportLine(text, x, y, bold, underline, italic);
}

void ReportCanvas::row(const std::vector<Cell>& cells, bool bold, bool underline, bool italic) {
    ReportRowTop = m_y;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // Each text moves the pen down a line, so it is set back to the row's top before the next.
        // Only the first text can meet the page end. With the pen at 14500 of 15000 it lands at
        // 200 on a new page, and the second is drawn at 200 beside it.
        if (k > 0) m_y = ReportRowTop;
        int x = cells[k].x;
        int y = 0;
        PrintReportLine(cells[k].text, x, y, bold, underline, italic);
    }
}

std::vector<ReportPage> ReportCanvas::finish() { return std::move(m_pages); }

// One differing channel is enough. Sixteen nameless channels with gains of 0 and 1 mixed are not
// described; a single gain of 2 among them makes the unit count.
bool unitDescribed(const ReportUnit& unit) {
    for (const ReportChannel& k : unit) {
        if (!k.name.isEmpty() || k.unitCode != 0.0f || k.offset != 0.0f) return true;
        if (k.gain != 0.0f && k.gain != 1.0f) return true;
    }
    return false;
}

QString reportCommentTime(double minutes, double factor, const shell::DecimalChars& dc) {
    double hundredths = minutes * factor * 100.0;
    // A value that is whole in decimal (90 min in hours: 150) may come out a
    // hair below it in binary; it must not lose a hundredth to the cut.
    const double nearest = std::nearbyint(hundredths);
    // The tolerance grows with the value: for 150 it is 0.00000015, wide enough for binary error
    // only. 100 min in hours gives 166.67, which is too far from 167 to be lifted, so it is cut to
    // 166 and printed as 1.66.
    if (std::fabs(hundredths - nearest) <= 1e-9 * std::max(1.0, std::fabs(nearest))) {
        hundredths = nearest;
    }
    return shell::doubleText(std::floor(hundredths) / 100.0, dc);
}

namespace {

constexpr int kHeadX = 120;
constexpr int kBlockX = 300;
constexpr int kActionX = 2300;
constexpr int kValuesX = 4800;
constexpr std::size_t kScriptRows = 99;
constexpr std::size_t kAdvancedRows = 64;

// A "0" counts as empty, so such a row ends a listing just as a blank one does.
bool filled(const QString& s) { return !s.isEmpty() && s != QLatin1String("0"); }

void heading(ReportCanvas& c, const QString& text) { c.line(text, kHeadX, 0, true, true); }

void comments(ReportCanvas& c, const ReportData& d) {
    heading(c, QStringLiteral("Comments:"));
    if (d.comments.empty()) {
        c.line(QStringLiteral("none"), kBlockX);
        return;
    }
    // Label and factor are chosen once from the newest row, so all comments share a unit. If that
    // is hours, a comment at 30 min is listed as 0.5.
    const QString label = shell::TimeUnitLabel(double(d.newestRowMinutes));
    const double factor = shell::TimeUnitFactor(double(d.newestRowMinutes));
    for (const ReportData::Comment& comment : d.comments) {
        const double minutes = shell::readNumber(comment.minutes, d.dc, nullptr);
        c.line(reportCommentTime(minutes, factor, d.dc) + QLatin1Char(' ') + label +
                   QStringLiteral("  ") + comment.text,
               kBlockX);
    }
}

// A listing of table rows: nothing but "none" when row 1 is empty or "0";
// otherwise the file, an empty row, then one row per table row up to the
// first that is empty or "0" (at most `maxRows`): number and first field,
// second field, then the values (the first, two TABs, the rest TAB-separated).
template <std::size_t N>
void listing(ReportCanvas& c, const QString& title, const QString& fileText,
             const std::vector<std::array<QString, N>>& rows, std::size_t maxRows) {
    heading(c, title);
    // The size is tested first, as the vector is empty when the report has no such source.
    if (rows.size() < 2 || !filled(rows[1][0])) {
        c.line(QStringLiteral("none"), kBlockX);
        return;
    }
    c.line(fileText, kBlockX);
    c.line(QString());
    const QChar tab = QLatin1Char('\t');
    // Rows after a gap are not listed: with rows 1, 2 and 4 filled, only 1 and 2 appear.
    for (std::size_t r = 1; r < rows.size() && r <= maxRows && filled(rows[r][0]); ++r) {
        QString values = rows[r][2] + tab;
        for (std::size_t f = 3; f < N; ++f) values += tab + rows[r][f];
        c.row({{QString::number(r) + tab + rows[r][0], kBlockX},
               {rows[r][1], kActionX},
               {values, kValuesX}});
    }
}

// Where the columns of a unit's channel table start, from the unit's left
// edge: number, offset, gain, unit, name.
struct ChannelColumns {
    std::array<int, 5> x = {120, 1100, 2000, 3000, 3600};
};

constexpr int kColumnGap = 120;

QString channelText(int ch) { return QStringLiteral("Channel: ") + QString::number(ch + 1); }

// The columns at their usual places, each moved right where the widest text
// of the column before would reach it.
ChannelColumns channelColumns(const ReportData& d, const std::vector<std::size_t>& units,
                              const ReportLayout& layout) {
    ChannelColumns cols;
    if (!layout.textWidth) return cols;
    const QStringList heads = {QString(), QStringLiteral("Offset"), QStringLiteral("Gain"),
                               QStringLiteral("Unit"), QStringLiteral("Name")};
    std::array<int, 5> widest{};
    // Headings are measured in bold italic because that is how their row is drawn. Column 0 has no
    // heading there and starts from width 0.
    for (int k = 1; k < 5; ++k) widest[std::size_t(k)] = layout.textWidth(heads[k], true, true);
    // All shown units are measured together, so every pair uses the same columns and the tables
    // line up down the page.
    for (std::size_t u : units) {
        for (int ch = 0; ch < 16; ++ch) {
            const ReportChannel& k = d.units[u][std::size_t(ch)];
            const QString texts[] = {channelText(ch), shell::singleText(k.offset, d.dc),
                                     shell::singleText(k.gain, d.dc),
                                     shell::unitText(double(k.unitCode))};
            for (std::size_t col = 0; col < 4; ++col)
                widest[col] = std::max(widest[col], layout.textWidth(texts[col], false, false));
        }
    }
    // Works from left to right on places already moved, so one wide column can push several.
    // Offsets 1000 wide put the gain at 1100 + 1000 + 120 = 2220 instead of 2000; gains 500 wide
    // then end at 2840 with the gap, and the unit stays at 3000.
    for (std::size_t col = 1; col < 5; ++col)
        cols.x[col] = std::max(cols.x[col], cols.x[col - 1] + widest[col - 1] + kColumnGap);
    return cols;
}

void hardware(ReportCanvas& c, const ReportData& d, const ReportLayout& layout) {
    // Holds places in d.units, not copies, so a unit keeps its own number when others are left
    // out: with units 1 and 3 described, they stand side by side as #1 and #3. With none described
    // the section prints nothing.
    std::vector<std::size_t> shown;
    for (std::size_t u = 0; u < d.units.size(); ++u) {
        if (unitDescribed(d.units[u])) shown.push_back(u);
    }
    const ChannelColumns cols = channelColumns(d, shown, layout);
    // Two units side by side; the next two below them.
    for (std::size_t first = 0; first < shown.size(); first += 2) {
        if (first > 0) c.line(QString());
        const std::size_t end = std::min(first + 2, shown.size());
        // i - first is 0 for the left unit and 1 for the right one. On a canvas 11000 wide, a
        // column at 2000 is drawn at 2000 and at 7500.
        auto at = [&](std::size_t i, std::size_t col) {
            return int(std::lround(double(i - first) * layout.width / 2.0 + cols.x[col]));
        };
        std::vector<ReportCanvas::Cell> cells;
        for (std::size_t i = first; i < end; ++i) {
            cells.push_back(
                {QStringLiteral("Hardware settings: USB-device #") + QString::number(shown[i] + 1),
                 at(i, 0)});
        }
        c.row(cells, true, true);
        cells.clear();
        for (std::size_t i = first; i < end; ++i) {
            cells.push_back({QStringLiteral("Offset"), at(i, 1)});
            cells.push_back({QStringLiteral("Gain"), at(i, 2)});
            cells.push_back({QStringLiteral("Unit"), at(i, 3)});
            cells.push_back({QStringLiteral("Name"), at(i, 4)});
        }
        c.row(cells, true, false, true);
        // Each channel row tests the page end by itself, so a table may run on to the next page;
        // its headings are not repeated there.
        for (int ch = 0; ch < 16; ++ch) {
            cells.clear();
            for (std::size_t i = first; i < end; ++i) {
                const ReportChannel& k = d.units[shown[i]][std::size_t(ch)];
                cells.push_back({channelText(ch), at(i, 0)});
                cells.push_back({shell::singleText(k.offset, d.dc), at(i, 1)});
                cells.push_back({shell::singleText(k.gain, d.dc), at(i, 2)});
                cells.push_back({shell::unitText(double(k.unitCode)), at(i, 3)});
                cells.push_back({k.name, at(i, 4)});
            }
            c.row(cells);
        }
    }
}

}  // namespace

std::vector<ReportPage> PrintReportPage(const ReportData& d, const ReportLayout& layout) {
    ReportCanvas c(layout);
    // The only text with a y of its own: the first page begins at 100, later ones at 200.
    // Everything below follows the pen.
    c.line(QStringLiteral("LOG-File: ") + d.LogFileName, kHeadX, 100, true);
    c.line(QStringLiteral("File created at: ") + d.LogCreatedDate + QLatin1Char('/') +
               d.LogCreatedTime,
           kHeadX);
    c.line(QStringLiteral("Measurement started at: ") + d.MeasurementStartDate + QLatin1Char('/') +
               d.MeasurementStartTime,
           kHeadX);
    c.line(QStringLiteral("Report created at: ") + d.reportDate + QLatin1Char('/') + d.reportTime,
           kHeadX);
    c.line(QString());
    comments(c, d);
    c.line(QString());
    listing(c, QStringLiteral("Script:"), QStringLiteral("Script-file: ") + d.ScriptFileName,
            d.scriptRows, kScriptRows);
    c.line(QString());
    listing(c, QStringLiteral("Advanced data:"),
            QStringLiteral("Advanced data-file: ") + d.AdvFileName, d.advancedRows, kAdvancedRows);
    c.line(QString());
    hardware(c, d, layout);
    return c.finish();
}

}  // namespace logfiles
