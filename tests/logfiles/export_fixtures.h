/*
 * Builds the inputs of a tab export in memory, without chart windows, and ends in a TabExport made
 * from them. The order of calls matters: rows() comes first, because a pen is filled up to the row
 * count the buffer has at that moment, then pens and comments, then exportOf(). PenCharts answers
 * requests for means from the pen buffers it owns and from the buffer and tables it shares with
 * the Tables around it.
 */
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "charts/engine/chart_tables.h"
#include "charts/engine/export_means.h"
#include "charts/engine/pen_buffers.h"
#include "logfiles/tab_export.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"

// The tables an export reads, with chart windows reduced to their pen
// buffers: the means come from the charts' own export step.
namespace exporttest {

namespace slot = charts::pen_slot;

// Charts are numbered from 1 and stored from 0, so chart 1 is pens[0]. There is no range check: a
// chart number must lie in 1..NrChilds().
class PenCharts : public logfiles::ExportCharts {
public:
    PenCharts(const recording::DataBuffer& buffer, const charts::ChartTables& tables)
        : m_buffer(buffer), m_tables(tables) {}

    int NrChilds() const override { return int(pens.size()); }
    QString TellIt(int chart, int i, int modCount, float timeFactor) const override {
        // The text form takes its decimal character from the member dc, while appendTellIt() gets
        // it as an argument; the two agree only if dc was set to match.
        return charts::exportMeans(*pens[std::size_t(chart - 1)], m_tables, chart, m_buffer, i,
                                   modCount, timeFactor, dc);
    }
    void appendTellIt(std::string& line, int chart, int i, int modCount, float timeFactor,
                      char decimal) const override {
        charts::appendExportMeans(line, *pens[std::size_t(chart - 1)], m_tables, chart, m_buffer, i,
                                  modCount, timeFactor, decimal);
    }

    // The returned reference stays valid when more charts are added, since the vector moves only
    // the pointers.
    charts::PenBuffers& add() {
        pens.push_back(std::make_unique<charts::PenBuffers>());
        return *pens.back();
    }

    std::vector<std::unique_ptr<charts::PenBuffers>> pens;
    shell::DecimalChars dc = shell::DecimalChars::point();

private:
    const recording::DataBuffer& m_buffer;
    const charts::ChartTables& m_tables;
};

// A Tables must stay where it was built: charts refers to the tables member inside it. Hold it by
// pointer to pass it around.
struct Tables {
    Tables() : buffer(std::make_unique<recording::DataBuffer>()), charts(*buffer, tables) {}

    // Rows 1..rows at `minutesPerRow` apart; no chart yet.
    void rows(int rows, float minutesPerRow) {
        for (int r = 1; r <= rows; ++r) buffer->setRowTime(r, float(r) * minutesPerRow);
        buffer->setRows(rows);
    }

    // A drawn device pen whose value at row r is value(r).
    template <typename F>
    void devicePen(int chart, int pen, const QString& name, int unitCode, F value) {
        while (charts.NrChilds() < chart) charts.add();
        // Asking for chart 3 first also creates charts 1 and 2, which then have no drawn pens.
        tables.setPenSettings(chart, pen, slot::kDrawn, 1.0f);
        tables.setPenSettings(chart, pen, slot::kUnitCode, float(unitCode));
        tables.setChartNames(chart, pen, name);
        auto& y = charts.pens[std::size_t(chart - 1)]->PenY[std::size_t(pen)];
        for (int r = 0; r <= buffer->Rows(); ++r) y.set(r, value(r));
    }

    // A drawn pen fed by advanced-data row k with `points` points, point p at
    // time p minutes and value value(p).
    template <typename F>
    void advancedPen(int chart, int pen, const QString& name, int unitCode, int k, int points,
                     F value) {
        // Sets the name, unit and drawn flag, and zeroes the values of rows 0..Rows(). Places
        // after the last point keep that zero if there are more rows than points.
        devicePen(chart, pen, name, unitCode, [](int) { return 0.0f; });
        tables.setPenSettings(chart, pen, slot::kAdvRow, float(k));
        buffer->setAdvPoints(k, points);
        auto& pens = *charts.pens[std::size_t(chart - 1)];
        for (int p = 1; p <= points; ++p) {
            pens.PenX[std::size_t(pen)].set(p, float(p));
            pens.PenY[std::size_t(pen)].set(p, value(p));
        }
    }

    void comment(const QString& minutes, const QString& text) {
        comments.addComment(minutes, text, recording::CommentsTable::kWhite);
    }

    logfiles::TabExport exportOf(int lines, int mean, int advCount = 0,
                                 shell::DecimalChars dc = shell::DecimalChars::point()) {
        logfiles::ExportRequest request;
        request.lines = lines;
        request.mean = mean;
        request.advCount = advCount;
        request.startDate = QStringLiteral("2027-01-02");
        request.startTime = QStringLiteral("03:04:05");
        request.dc = dc;
        // Keeps TellIt() on the same decimal character as the request.
        charts.dc = dc;
        return logfiles::TabExport(*buffer, comments, tables, charts, request);
    }

    std::unique_ptr<recording::DataBuffer> buffer;
    recording::CommentsTable comments;
    charts::ChartTables tables;
    // Declared last because its constructor takes the buffer and the tables, and members are built
    // in order of declaration.
    PenCharts charts;
};

}  // namespace exporttest
