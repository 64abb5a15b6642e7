/*
 * Keeps the advanced-data table and carries it through editing, fitting, storing and file
 * handling. fitIt turns a row into a new point: the source text is resolved, the engine computes,
 * and addPoint writes the result to the data buffer and has the charts draw it. Row edits change
 * the definitions first, then move the buffer's points and the pens by the same RowMove, so that
 * the three stay in step. The last row in use is cached in m_lastInUse, so calcFitNrs or moveRows
 * has to run after the table changes. Charts, prompts, script and fit view may be absent.
 */
#include "advanced/advanced_data.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>

#include "advanced/adf_file.h"
#include "advanced/fit_catalogue.h"
#include "charts/engine/chart_tables.h"
#include "platform/whole_file.h"
#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/log_files.h"
#include "recording/row_time.h"
#include "shell/app_context.h"
#include "shell/settings_keys.h"
#include "shell/text_limits.h"

namespace advanced {

Q_LOGGING_CATEGORY(lcAdvanced, "orvane.advanced")

namespace {

const QString kFitTypePrefix = QStringLiteral("Fit ");
const QString kChn = QStringLiteral(" chn");
const QString kAddDatafield = QStringLiteral("Add datafield");
const QString kReadError = QStringLiteral("Loading Advanced Data File read error !");
const QString kWriteError = QStringLiteral("Writing Advanced Data File failed !");
const QString kAdfOpenFilter = QStringLiteral("Advanced Data files|*.adf");
const QString kAdfSaveFilter = QStringLiteral("Advanced Data files |*.adf");
// One past the enable flag; AdvData answers it from the row's Type.
constexpr int kSourceField = 6;

// The whole number that follows the first " chn" at or after `from`; 0 when
// there is none.
int channelAfter(const QString& text, int from) {
    const int at = text.indexOf(kChn, from);
    if (at < 0) return 0;
    int i = at + kChn.size();
    int value = 0;
    int digits = 0;
    // Four digits at most keep the value at 9999 or below, so it cannot overflow. " chn12" gives
    // 12; without a digit the result is 0, which the range tests in fitPoint refuse.
    while (i < text.size() && text[i].isDigit() && digits < 4) {
        value = value * 10 + text[i].digitValue();
        ++i;
        ++digits;
    }
    return digits > 0 ? value : 0;
}

}  // namespace

AdvancedData::AdvancedData(shell::AppContext& app, recording::DataBuffer& buffer,
                           const recording::AcquisitionState& acquisition,
                           const shell::Clock& clock, charts::ChartTables& tables,
                           AdvancedHost& host)
    : m_app(app),
      m_buffer(buffer),
      m_acquisition(acquisition),
      m_clock(clock),
      m_tables(tables),
      m_host(host),
      m_engine(m_solver, buffer, tables) {
    // A new table holds empty texts throughout; clearing it gives each row the flag "0".
    m_table.clear();
    // The hook looks at m_fitView when it runs, so a fit view set after construction is reached
    // too.
    m_solver.setAcceptedHook([this] {
        if (m_fitView) m_fitView->fitStarted();
    });
}

void AdvancedData::setCharts(FitCharts* charts) {
    m_charts = charts;
    // The engine gets the same pointer, so pens are looked up in the same charts on both sides.
    m_engine.setCharts(charts);
}

void AdvancedData::addView(AdvancedViews* view) {
    // Null and repeated views are turned away here, so notify can call through each pointer
    // without a test and reaches a view once.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void AdvancedData::removeView(AdvancedViews* view) {
    // The list holds plain pointers and deletes nothing: a view has to be removed before it is
    // destroyed.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void AdvancedData::notify(const std::function<void(AdvancedViews&)>& call) {
    // A call must not add or remove views, since that would change the list under this loop.
    for (AdvancedViews* v : m_views) call(*v);
}

int AdvancedData::installedUnits() const {
    return recording::storableUnits(m_host.InstalledUnits());
}

int AdvancedData::columnOf(int row) const {
    if (!AdvancedTable::validRow(row)) return 0;
    // The column depends on the number of units as well as on the row. 0 means that there is none,
    // either because the row is outside the table or because its column would lie past the
    // buffer's last one.
    const int column = recording::advancedColumn(installedUnits(), row);
    return column <= recording::kMaxColumn ? column : 0;
}

// ---- table and count ------------------------------------------------------

QString AdvancedData::AdvData(int row, int field) const {
    // The source is derived, not stored: the Type "Fit abc" gives "abc". A Type without the prefix
    // falls through to the stored field.
    if (field == kSourceField) {
        const QString type = m_table.AdvData(row, AdvancedTable::kType);
        if (type.startsWith(kFitTypePrefix)) return type.mid(kFitTypePrefix.size());
    }
    return m_table.AdvData(row, field);
}

void AdvancedData::setAdvData(int row, int field, const QString& text) {
    // Changes the definition alone. The cached last row, the points and the pens stay as they are
    // until calcFitNrs runs, and indexes outside the table are ignored.
    m_table.setAdvData(row, field, text);
}

int AdvancedData::additionalRow() const {
    if (!m_host.HasAdditional()) return 0;
    // The additional server takes the row after the last one in use: row 6 when row 5 is the last.
    // With row 64 in use this gives 65, for which columnOf returns 0.
    const int row = m_lastInUse + 1;
    return columnOf(row) != 0 ? row : 0;
}

// Empty rows below the last one in use count too: with rows 1 and 3 in use and a row for the
// additional server, the result is 4.
int AdvancedData::AdvCount() const { return m_lastInUse + (additionalRow() != 0 ? 1 : 0); }

int AdvancedData::calcFitNrs() {
    // While no additional server is configured its last row is remembered,
    // so that its points move on when it comes back.
    if (!m_host.HasAdditional()) {
        m_lastInUse = m_table.lastRowInUse();
    } else {
        // Starts from a default RowMove, to which moveRows adds the shift of the additional row.
        // If the last row in use has gone from 5 to 7, that server's points go from row 6 to row
        // 8.
        moveRows(RowMove(), m_additionalRowSeen);
    }
    tellWhenTheAdditionalServerHasNoRow();
    return AdvCount();
}

void AdvancedData::tellWhenTheAdditionalServerHasNoRow() {
    const bool noRow = m_host.HasAdditional() && additionalRow() == 0;
    // Once when it comes about: the count runs again with every change.
    if (noRow && !m_noAdditionalRowTold && m_prompts) {
        const int limit = std::min(AdvancedTable::kRows, maxFitCount(installedUnits()));
        m_prompts->tell(QStringLiteral("Maximum Number of Fits = %1: with %2 advanced data rows "
                                       "in use the additional data server's values have no row "
                                       "and are not stored")
                            .arg(limit)
                            .arg(m_lastInUse));
    }
    // Falls back to false once the additional server has a row again, so that losing it later is
    // told anew.
    m_noAdditionalRowTold = noRow;
}

// Lets points and pens follow definitions that have already been rearranged. The caller must have
// read additionalBefore before that change; 0 means that the additional server had no row.
void AdvancedData::moveRows(RowMove move, int additionalBefore) {
    // Has to come first, because additionalRow works from this cached value.
    m_lastInUse = m_table.lastRowInUse();
    const int additionalNow = additionalRow();
    if (additionalBefore != 0 && additionalBefore != additionalNow)
        move.send(additionalBefore, additionalNow);
    m_additionalRowSeen = additionalNow;
    const int units = installedUnits();
    movePoints(m_buffer, units, move);
    const int charts = m_charts ? m_charts->NrChilds() : 0;
    // The pens are renumbered for the whole set of charts before the first rebuild, and just the
    // charts that renumberPens returns are rebuilt.
    for (int c : renumberPens(m_tables, charts, units, move)) m_charts->rebuildChart(c);
    tellWhenTheAdditionalServerHasNoRow();
}

bool AdvancedData::pasteAdvancedRow(int p, const AdvancedRecord& row) {
    if (!AdvancedTable::validRow(p)) return false;
    // Settles earlier changes to the table, so that the additional row read below matches where
    // its points now stand.
    calcFitNrs();
    const int last = m_table.lastRowInUse();
    // With row 64 in use nothing can shift down, even when there are empty rows further up.
    if (last >= AdvancedTable::kRows) return false;
    const int additional = additionalRow();
    const RowMove move = insertionMove(p, last);
    // Makes room before the new record is written; the other way round, the record would overwrite
    // the row that stood at p.
    moveDefinitions(m_table, move);
    for (int f = AdvancedTable::kType; f <= AdvancedTable::kEnabled; ++f)
        m_table.setAdvData(p, f, row[std::size_t(f - 1)]);
    moveRows(move, additional);
    // A row pasted past the rows that moved starts without points, as one
    // pasted among them does: no other row's points stand under its name.
    if (p != additionalRow()) {
        // Left out when p is now the additional server's row, which can happen when a record with
        // an empty Type is pasted right after the last row in use. Those points belong to the
        // server.
        m_buffer.setAdvPoints(p, 0);
        m_buffer.setAdvPending(p, false);
    }
    return true;
}

void AdvancedData::deleteAdvancedRow(int p) {
    calcFitNrs();
    const int last = m_table.lastRowInUse();
    // An empty row between used ones may be deleted; a row after the last one in use is left
    // alone.
    if (!AdvancedTable::validRow(p) || p > last) return;
    const int additional = additionalRow();
    // Both the move and the additional row are taken from the table before the definitions change,
    // as moveRows needs the old positions.
    const RowMove move = removalMove(p, last);
    moveDefinitions(m_table, move);
    moveRows(move, additional);
}

void AdvancedData::packRows() {
    calcFitNrs();
    const int additional = additionalRow();
    // Worked out from the gaps in the table, so it has to be made before moveDefinitions closes
    // them.
    const RowMove move = packingMove(m_table, m_table.lastRowInUse());
    moveDefinitions(m_table, move);
    moveRows(move, additional);
}

void AdvancedData::writeSection(QStringList& lines) const {
    // The same records as in a file, version first, as plain text: encoding and line ends are left
    // to the caller.
    lines << advancedDataLines(m_table, adfVersionText());
}

// ---- per-row fits and data actions ---------------------------------------------

QStringList AdvancedData::noResultLines() const {
    QStringList lines;
    // Outdated entries are skipped here, not erased. An entry goes when its row gives a point, and
    // the whole set goes with a new or newly read table.
    for (const auto& [row, entry] : m_noResult) {
        // A row since disabled or given another method has nothing to explain.
        if (m_table.AdvData(row, AdvancedTable::kEnabled) != QLatin1String("1") ||
            m_table.AdvData(row, AdvancedTable::kAction) != entry.method)
            continue;
        lines << QStringLiteral("no result for row %1 (%2): %3").arg(row).arg(entry.method, entry.reason);
    }
    return lines;
}

void AdvancedData::reportFailure(int row, const QString& method, const QString& reason) {
    const QString named = method.isEmpty() ? QStringLiteral("no method") : method;
    // The fit window says it while it holds; the log once per row and method.
    if (AdvancedTable::validRow(row)) {
        // A later failure replaces the earlier one, so the row shows its latest reason even when
        // the log stays silent below.
        m_noResult[row] = {method, reason};
        if (m_fitView) m_fitView->fitFailed();
    }
    // The reason is not part of the key: once "3|Mean" has been logged, another reason for the
    // same row and method is not, until a new or newly read table empties the set.
    const QString key = QString::number(row) + QLatin1Char('|') + method;
    if (m_reported.contains(key)) return;
    m_reported.insert(key);
    const QString text =
        QStringLiteral("advanced data row %1 (%2): %3; no point added").arg(row).arg(named, reason);
    if (m_failureLog) {
        m_failureLog(text);
    } else {
        qCWarning(lcAdvanced).noquote() << text;
    }
}

// Adds at most one point to row nrFit. An nrEvent of 0 is the per-row step, another value is a
// script's event. The result is 1.0 on each path, so callers learn of a failure through
// reportFailure and not from the return value.
double AdvancedData::fitIt(int nrEvent, int nrFit, const QString& Method, float NrPoints, int Graph,
                           int chn, float XOffset, const QString& PenName) {
    Q_UNUSED(Graph);
    Q_UNUSED(chn);
    if (!AdvancedTable::validRow(nrFit)) return 1.0;
    const int column = columnOf(nrFit);
    if (column == 0) {
        reportFailure(nrFit, Method, QStringLiteral("the data buffer has no column for this row"));
        return 1.0;
    }

    // A script's step is no part of the per-row step's pass over the rows.
    if (nrEvent != 0) {
        // No row number is above this value, so the next tests in addPoint and chartsShowing see a
        // new pass: the clock is read and the pens are looked at again for the script's point.
        m_passRow = std::numeric_limits<int>::max();
        m_timedRow = std::numeric_limits<int>::max();
    }
    if (nrEvent != 0 && m_script) {
        const QString cls = m_script->eventClass(nrEvent);
        const QString act = m_script->eventAction(nrEvent);
        const shell::DecimalChars& dc = m_app.state.decimalChars;
        // Elements 1 to 4 go to the sub-indexes of the same number; element 0 is not stored. A
        // text that does not read as a number leaves element 1 at 0, and the point is still added.
        std::array<float, 5> values{};
        auto valueOf = [&](const QString& text) {
            bool ok = false;
            const double v = shell::readNumber(text, dc, &ok);
            if (ok) values[1] = static_cast<float>(v);
        };
        bool action = true;
        // The first match wins, so the order of the tests counts when an event's class and action
        // would both fit.
        if (cls.contains(QLatin1String("Copy Last Fit to"))) {
            values = m_engine.LastFit();
        } else if (cls.contains(QLatin1String("Fit-function value to"))) {
            bool ok = false;
            const double x = shell::readNumber(m_script->eventValue(1, nrEvent), dc, &ok);
            if (ok) values[1] = static_cast<float>(m_solver.CalcFitFunctionValue(x));
        } else if (act.contains(QLatin1String("Add Potential to"))) {
            valueOf(m_host.Potential());
        } else if (act.contains(QLatin1String("Add data to"))) {
            valueOf(m_script->eventValue(1, nrEvent));
        } else if (cls.contains(QLatin1String("Paste Pen Data"))) {
            values[1] = NrPoints;
        } else {
            // Any other event goes on to the ordinary fit of the row below.
            action = false;
        }
        if (action) {
            addPoint(nrFit, column, values);
            return 1.0;
        }
    }
    // A user data row gets its points from script steps only.
    if (nrEvent == 0 && Method == kAddDatafield) return 1.0;
    fitPoint(nrFit, column, Method, NrPoints, XOffset, PenName);
    return 1.0;
}

// Resolves a row's source text to a server, unit and channel, with one cached result per row.
// nrFit must be a valid row, which fitIt has checked. The returned reference points into the cache
// and its content holds until the same row is parsed with other texts.
const AdvancedData::ParsedSource& AdvancedData::parseSource(int nrFit, const QString& PenName) {
    const QString& primary = m_app.servers.PrimaryServer;
    const QString& additional = m_app.servers.AdditionalServer;
    const bool hasAdditional = m_host.HasAdditional();
    SourceText& cached = m_sourceTexts[std::size_t(nrFit)];
    // Texts read again from where they are kept share their characters.
    auto same = [](const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; };
    // The server names and the presence of the additional server belong to the key, because the
    // same pen name can mean another source once one of them changes.
    if (cached.parsed && same(cached.penName, PenName) && same(cached.primary, primary) &&
        same(cached.additional, additional) && cached.hasAdditional == hasAdditional)
        return cached.source;
    cached.penName = PenName;
    cached.primary = primary;
    cached.additional = additional;
    cached.hasAdditional = hasAdditional;
    cached.parsed = true;
    ParsedSource& s = cached.source;
    // Clears what an earlier text left behind. If neither server matches below, the default kind
    // stays and fitPoint looks for a pen of that name.
    s = ParsedSource{};
    // The primary server is tried first and wins when the text contains both names. With a primary
    // server named "Srv", "Srv2 chn5" gives unit 2 and channel 5.
    if (!primary.isEmpty() && PenName.contains(primary)) {
        // Unit (one digit) right after the server's name, channel after " chn".
        const int at = PenName.indexOf(primary) + primary.size();
        s.kind = ParsedSource::Kind::Primary;
        // digitValue gives -1 for a character that is no digit, so a missing unit fails the range
        // test in fitPoint.
        s.unit = at < PenName.size() ? PenName[at].digitValue() : -1;
        s.channel = channelAfter(PenName, at);
    } else if (hasAdditional && !additional.isEmpty() && PenName.contains(additional)) {
        s.kind = ParsedSource::Kind::Additional;
        s.channel = channelAfter(PenName, PenName.indexOf(additional) + additional.size());
    }
    return s;
}

void AdvancedData::fitPoint(int nrFit, int column, const QString& Method, float NrPoints,
                            float XOffset, const QString& PenName) {
    const ParsedSource& parsed = parseSource(nrFit, PenName);
    FitSource source;
    int lastIndex = 0;
    // Stays empty when the source is found; each branch below either fills in the source or says
    // here what is missing.
    QString missing;

    if (parsed.kind == ParsedSource::Kind::Primary) {
        if (parsed.unit < 1 || parsed.unit > installedUnits()) {
            missing = QStringLiteral("the primary data server has no unit for \"%1\"").arg(shell::excerpt(PenName));
        } else if (parsed.channel < 1 || parsed.channel > recording::kChannelsPerUnit) {
            missing = QStringLiteral("\"%1\" names no channel 1..16").arg(shell::excerpt(PenName));
        } else {
            source.Graph = recording::channelColumn(parsed.unit, parsed.channel);
            source.chn = recording::channelSubIndex(parsed.channel);
            // Channels of the primary server are read from the data rows, so their number is the
            // limit.
            lastIndex = m_buffer.Rows();
        }
    } else if (parsed.kind == ParsedSource::Kind::Additional) {
        const int row = additionalRow();
        if (row == 0) {
            missing = QStringLiteral("the additional data server has no row");
        } else if (parsed.channel < 1 || parsed.channel > recording::kMaxSubIndex) {
            missing = QStringLiteral("\"%1\" names no channel 1..4").arg(shell::excerpt(PenName));
        } else {
            source.Graph = columnOf(row);
            source.chn = parsed.channel;
            // The additional server's values stand in an advanced row, which has a point count and
            // times of its own. The limit therefore comes from that row and not from the data
            // rows.
            source.timeRow = row;
            lastIndex = m_buffer.AdvPoints(row);
        }
    } else {
        bool found = false;
        // An empty name would match a pen without a name, so it searches no chart and ends as
        // missing.
        const int charts = m_charts && !PenName.isEmpty() ? m_charts->NrChilds() : 0;
        for (int c = 1; c <= charts && !found; ++c) {
            for (int p = 0; p < charts::ChartTables::kPens; ++p) {
                if (m_tables.ChartNames(c, p) != PenName) continue;
                const float fed = m_tables.PenSettings(c, p, charts::pen_slot::kAdvRow);
                const int row = static_cast<int>(std::lround(fed));
                source.kind = FitSource::Kind::Pen;
                source.Graph = c;
                source.chn = p;
                // A pen with 0 in this slot is not fed by an advanced row, so it is as long as the
                // data rows.
                if (fed == 0.0f) {
                    lastIndex = m_buffer.Rows();
                } else if (AdvancedTable::validRow(row)) {
                    source.timeRow = row;
                    lastIndex = m_buffer.AdvPoints(row);
                } else {
                    break;  // a pen fed by no row that exists
                }
                // Ends the outer loop as well: when several pens share the name, the first in
                // chart and pen order is used.
                found = true;
                break;
            }
        }
        if (!found) missing = QStringLiteral("no chart window has a pen named \"%1\"").arg(shell::excerpt(PenName));
    }
    if (!missing.isEmpty()) {
        reportFailure(nrFit, Method, QStringLiteral("source missing: ") + missing);
        return;
    }

    const FitOutcome fit =
        m_engine.computeFit(nrFit, Method, NrPoints, lastIndex, source, XOffset);
    if (!fit.ok) {
        reportFailure(nrFit, Method, fitFailureText(fit, m_app.state.decimalChars));
        return;
    }
    addPoint(nrFit, column, fit.results);
    // A point takes back the row's failure text. m_reported keeps its key, so the same method
    // failing again later is not logged a second time.
    m_noResult.erase(nrFit);
    if (m_fitView) m_fitView->fitCounted(m_buffer.AdvPoints(nrFit));
}

void AdvancedData::addPoint(int nrFit, int column, const std::array<float, 5>& values) {
    // A full row is halved before the new point goes in, so the newest point,
    // the one the LOG line carries, is always the value just computed.
    if (m_buffer.AdvPoints(nrFit) >= recording::kHalvingLimit) {
        // The charts are told while the buffer still holds the full row; it is halved after that.
        if (m_charts) {
            const int charts = m_charts->NrChilds();
            for (int n = 1; n <= charts; ++n) m_charts->CutDownFit(n, nrFit);
        }
        m_buffer.halveAdvancedRow(nrFit, column);
    }
    // Points count from 1, and the count is read after a possible halving, so the new point
    // follows directly on those that remain.
    const int p = m_buffer.AdvPoints(nrFit) + 1;
    for (int s = 1; s <= recording::kMaxSubIndex; ++s)
        m_buffer.setRawData(column, s, p, values[std::size_t(s)]);
    // Timed by the moment of its computation, on the scale of the row times:
    // the fits of one data row are computed at one moment, read once for
    // them (the per-row step goes through the rows 1, 2, ... in turn).
    if (nrFit <= m_timedRow) {
        // A row that is not above the last one timed begins a new moment: after rows 1, 2 and 5,
        // row 1 reads the clock again, while 2 and 5 used the time of 1.
        m_pointTime = recording::rowTimeMinutes(recording::fixedCounterFromUtc(m_clock.nowUtc()),
                                                m_acquisition.startTimeCounter);
    }
    m_timedRow = nrFit;
    m_buffer.setAdvancedTime(nrFit, p, m_pointTime);
    // The count rises once values and time are in place, and before drawFit is asked to show point
    // p.
    m_buffer.setAdvPoints(nrFit, p);
    m_buffer.setAdvPending(nrFit, true);
    if (m_charts) {
        // Only a chart with a pen fed by the row has anything to draw; asking
        // the others (64 rows x 24 charts a data row) would cost more than the fits.
        const quint32 fed = chartsShowing(nrFit);
        for (int n = 1; n <= charts::ChartTables::kMaxCharts; ++n) {
            if (fed & (1u << (n - 1))) m_charts->drawFit(n, nrFit, p);
        }
    }
}

// Tells which charts have a pen fed by the row, chart n as bit n - 1: the value 5 means charts 1
// and 3. The mask has 32 bits, so kMaxCharts must not exceed 32.
quint32 AdvancedData::chartsShowing(int nrFit) {
    // The pens are looked at once for a pass of the per-row step over rows
    // 1, 2, ...: a row that does not follow the last one starts a new pass.
    const int charts = m_charts ? std::min(m_charts->NrChilds(), charts::ChartTables::kMaxCharts) : 0;
    // A changed number of charts forces a new look in the middle of a pass as well. A pen given
    // another row during a pass shows up with the next one.
    if (nrFit <= m_passRow || charts != m_passCharts) {
        m_chartsOfRow.fill(0);
        for (int n = 1; n <= charts; ++n) {
            for (int pen = 0; pen < charts::ChartTables::kPens; ++pen) {
                const float row = m_tables.PenSettings(n, pen, charts::pen_slot::kAdvRow);
                const int k = static_cast<int>(row);
                // The slot is a float: a fraction, or a number outside 1 to 64 such as 0, feeds no
                // row and sets no bit.
                if (float(k) == row && AdvancedTable::validRow(k))
                    m_chartsOfRow[std::size_t(k)] |= 1u << (n - 1);
            }
        }
        m_passCharts = charts;
    }
    m_passRow = nrFit;
    return AdvancedTable::validRow(nrFit) ? m_chartsOfRow[std::size_t(nrFit)] : 0u;
}

// ---- file and history ---------------------------------------------------------

QString AdvancedData::AdvFileName() const { return m_app.state.AdvFileName; }

void AdvancedData::setChanged(bool changed) {
    // Views hear of a change of state, not of each edit.
    if (m_changed == changed) return;
    m_changed = changed;
    notify([](AdvancedViews& v) { v.fileStateChanged(); });
}

int AdvancedData::WriteAdvancedToFile(const QString& temp) {
    if (temp.isEmpty()) {
        SaveAdvancedFileAs();
        return 0;
    }
    // The old file is replaced only once the new one is complete.
    QString reason;
    if (!platform::writeWholeFile(temp, advancedDataBytes(m_table, adfVersionText()), &reason)) {
        const QString text =
            kWriteError + QStringLiteral("\n") + platform::fileFailureText(temp, reason);
        qCWarning(lcAdvanced).noquote() << text;
        if (m_prompts) m_prompts->message(text, temp, AdvancedPrompts::Icon::Exclamation);
        return 0;
    }
    // The name, the stored setting and the changed flag follow a successful write; after a failure
    // the former file stays the current one.
    m_app.state.AdvFileName = temp;
    m_app.store.write(shell::keys::kSettings, shell::keys::settings::kAdvancedFile.key(), temp);
    // Set directly and not through setChanged, because the views must be told even if the flag was
    // already false: the file name may be new.
    m_changed = false;
    notify([](AdvancedViews& v) { v.fileStateChanged(); });
    calcFitNrs();
    return 1;
}

int AdvancedData::SaveAdvancedFileAs() {
    if (!m_prompts) return 0;
    QString name;
    while (true) {
        name = m_prompts->saveFileName(QStringLiteral("Save Advanced Data File"), kAdfSaveFilter,
                                       AdvFileName());
        // Cancelling the file dialog ends the whole save, while declining to replace a file asks
        // for another name.
        if (name.isEmpty()) return 0;
        if (!QFileInfo::exists(name)) break;
        if (m_prompts->confirm(QStringLiteral("Replace file - ") + name + QStringLiteral("?")))
            break;
    }
    // The name becomes the current file and enters the history once written.
    const int written = WriteAdvancedToFile(name);
    if (written == 1) setAdvancedList(name);
    return written;
}

void AdvancedData::reportReadError(const QString& name, const QString& reason) {
    // The box names the file and says why; the log keeps it when nobody is there.
    const QString text = kReadError + QStringLiteral("\n") + name + QStringLiteral(": ") + reason;
    qCWarning(lcAdvanced).noquote() << text;
    if (m_prompts) m_prompts->message(text, name, AdvancedPrompts::Icon::Critical);
}

// Replaces the table by the file's content. An empty name empties the table without a message; a
// file that cannot be read does so with one. The result is 1 in each case.
int AdvancedData::OpenAdvancedFile(const QString& EFN) {
    std::optional<std::vector<AdvancedRecord>> records;
    QString reason;
    if (!EFN.isEmpty()) {
        QFile file(EFN);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else {
            const QByteArray bytes = file.readAll();
            // readAll returns what it got up to an error, so without this test a partly read file
            // would pass for a whole one.
            if (file.error() != QFileDevice::NoError) {
                reason = file.errorString();
            } else {
                records = readAdvancedRecords(bytes, m_app.state.decimalChars);
                if (!records) reason = QStringLiteral("the file is empty");
            }
        }
    }
    if (!records) {
        if (!EFN.isEmpty()) reportReadError(EFN, reason);
        // The previous table is not kept after a failed read, and the empty name below keeps the
        // file that failed from being the current one.
        clearTable();
        finishRead(QString());
        return 1;
    }
    fillTable(*records);
    finishRead(EFN);
    return 1;
}

bool AdvancedData::loadAdvancedBytes(const QByteArray& bytes, const QString& source) {
    const std::optional<std::vector<AdvancedRecord>> records =
        readAdvancedRecords(bytes, m_app.state.decimalChars);
    // Parsed before anything is changed, so the current table and file name survive an empty
    // section.
    if (!records) {
        reportReadError(source, QStringLiteral("its advanced data section is empty"));
        return false;
    }
    fillTable(*records);
    // The content has no file of its own, so the current name is emptied while the stored setting
    // keeps its value.
    finishRead(QString(), false);
    return true;
}

void AdvancedData::fillTable(const std::vector<AdvancedRecord>& records) {
    for (int k = 1; k <= AdvancedTable::kRows; ++k) {
        // Runs over the whole table, so rows beyond the records read are emptied with the flag "0"
        // and nothing of an earlier table stays. Record 1 goes to row 1 and so on.
        const bool read = k <= static_cast<int>(records.size());
        for (int f = AdvancedTable::kType; f <= AdvancedTable::kEnabled; ++f) {
            QString text = read ? records.at(std::size_t(k - 1))[std::size_t(f - 1)] : QString();
            if (!read && f == AdvancedTable::kEnabled) text = QStringLiteral("0");
            m_table.setAdvData(k, f, text);
        }
    }
}

void AdvancedData::finishRead(const QString& name, bool remember) {
    m_app.state.AdvFileName = name;
    if (remember) {
        m_app.store.write(shell::keys::kSettings, shell::keys::settings::kAdvancedFile.key(), name);
    }
    // Cleared so that failures under the new definitions are logged even where the old table had
    // the same row and method.
    m_reported.clear();
    m_noResult.clear();
    m_engine.resetWindows();
    notify([](AdvancedViews& v) { v.tableLoaded(); });
    calcFitNrs();
    showAdvancedIcons();
    requestTreeUpdate();
    // Comes after the views have taken over the table, so a change they signal while doing so does
    // not leave a freshly read table marked as changed.
    m_changed = false;
    notify([](AdvancedViews& v) { v.fileStateChanged(); });
}

int AdvancedData::ReadAdvanced() {
    if (!m_prompts) return 0;
    const QString name = m_prompts->openFileName(QStringLiteral("Open Advanced Data File"),
                                                 kAdfOpenFilter, AdvFileName());
    if (name.isEmpty()) return 0;
    m_app.state.AdvFileName = name;
    m_app.store.write(shell::keys::kSettings, shell::keys::settings::kAdvancedFile.key(), name);
    // Sets the current name once more through finishRead: to this file after a good read, to an
    // empty one after a failed read.
    OpenAdvancedFile(name);
    setAdvancedList(name);
    return 1;
}

int AdvancedData::setAdvancedList(const QString& Entry) {
    recording::LogHistory(m_app.store, shell::keys::kAdvancedFileList)
        .UpdateLogHistory(Entry, false);
    // Read back from the store after the update, so the views get the list as it now stands there.
    const QStringList entries = advancedHistory();
    notify([&entries](AdvancedViews& v) { v.historyChanged(entries); });
    return 1;
}

QStringList AdvancedData::advancedHistory() const {
    const QStringList all =
        recording::LogHistory(m_app.store, shell::keys::kAdvancedFileList).entries();
    QStringList shown;
    for (const QString& entry : all) {
        // The first empty entry ends the list; entries behind it are not shown.
        if (entry.isEmpty()) break;
        shown << entry;
    }
    return shown;
}

void AdvancedData::clearTable() { m_table.clear(); }

void AdvancedData::newAdvancedFile() {
    m_table.clear();
    m_noResult.clear();
    m_app.state.AdvFileName.clear();
    // Replaces the stored name by an empty one, so that the former file does not stay recorded as
    // the current one.
    m_app.store.write(shell::keys::kSettings, shell::keys::settings::kAdvancedFile.key(),
                      QString());
    m_reported.clear();
    m_changed = false;
    notify([](AdvancedViews& v) { v.fileStateChanged(); });
    // With the table empty the last row in use is 0, so an additional server's row becomes row 1.
    calcFitNrs();
    showAdvancedIcons();
    requestTreeUpdate();
}

void AdvancedData::requestTreeUpdate() {
    notify([](AdvancedViews& v) { v.requestTreeUpdate(); });
}

int AdvancedData::showAdvancedIcons() {
    // While settings are loaded or everything is being unloaded, the legends are left alone and
    // the result is 0.
    if (m_app.state.LoadingSettings || m_app.state.UnloadingAll) return 0;
    if (m_charts) {
        const int charts = m_charts->NrChilds();
        for (int n = 1; n <= charts; ++n) m_charts->CreateLegend(n);
    }
    return 1;
}

// ---- catalogue ------------------------------------------------------------------

QString AdvancedData::ShowFitInfo(int FitNr) const {
    return fitInfoText(m_table.AdvData(FitNr, AdvancedTable::kAction));
}

int AdvancedData::NumChnsFit(int FitNr) const {
    return fitChannelCount(m_table.AdvData(FitNr, AdvancedTable::kAction));
}

QStringList AdvancedData::fillTypeList() const {
    TypeListSources s;
    const int charts = m_charts ? m_charts->NrChilds() : 0;
    for (int c = 1; c <= charts; ++c) {
        for (int p = 0; p < charts::ChartTables::kPens; ++p) {
            // Only pens whose drawn slot is exactly 1 are offered as sources.
            if (m_tables.PenSettings(c, p, charts::pen_slot::kDrawn) == 1.0f)
                s.drawnPens << m_tables.ChartNames(c, p);
        }
    }
    s.PrimaryServer = m_app.servers.PrimaryServer;
    s.InstalledUnits = installedUnits();
    s.additionalConnected = m_host.additionalConnected();
    s.AdditionalServer = m_app.servers.AdditionalServer;
    s.AdditionalChannels = m_host.AdditionalChannels();
    return typeListEntries(s);
}

AdvancedData::ActionChoice AdvancedData::setEventActions(const QString& type,
                                                         const QString& notedAction) {
    ActionChoice choice;
    QString limit;
    // limit is filled when the type cannot be taken, and is tested further down to tell the user
    // and set typeRefused.
    choice.actions = actionListFor(type, AdvCount(), installedUnits(), &limit);
    // A fit function the list does not offer but the fits know ("Mean50%",
    // read from a file) stays the row's: looking at a row changes nothing.
    if (!choice.actions.isEmpty() && choice.actions != QStringList{kAddDatafield} &&
        !choice.actions.contains(notedAction) && findFitMethod(notedAction))
        choice.actions << notedAction;
    if (!limit.isEmpty()) {
        if (m_prompts) m_prompts->message(limit, QString(), AdvancedPrompts::Icon::Information);
        choice.typeRefused = true;
    }
    // Comes after the noted action may have joined the list, so that it is among the choices when
    // the action is settled.
    choice.action = settledAction(choice.actions, notedAction);
    return choice;
}

}  // namespace advanced
