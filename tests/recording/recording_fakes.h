/*
 * Lets tests steer what recording code gets from its clock, charts, hardware, advanced data,
 * comments and trailer sections, and read back what it asked for. Chart calls become text in one
 * journal owned by the collection; fit calls are kept as structs and can also feed points into a
 * DataBuffer. The LOG writer double writes a real file until told to fail. Table, chart and
 * comment rows count from 1, and an index out of range yields null or an empty string.
 */
#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "recording/row_consumers.h"

// Test doubles of the recording's neighbours: they record what they were asked.
namespace recordingtest {

// The whole content of a file; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A LOG writer whose file refuses lines while `failing` is set, as a full
// disk does; `partial` bytes of each refused line reach the file first.
class FailingLogWriter : public recording::LogWriter {
public:
    using recording::LogWriter::LogWriter;
    // failing is cleared before close(), while this class's put is still the one called, so lines
    // written during closing reach the file instead of being refused again.
    ~FailingLogWriter() override {
        failing = false;
        close();
    }
    bool failing = false;
    int partial = 0;
    int refused = 0;

protected:
    // Counts one refusal per call. With partial at 7, the first 7 bytes land in the file and the
    // caller still gets false; a value beyond the line's length lets the whole line through. The
    // inner error text is dropped so that the caller sees just the message set here.
    bool put(const QByteArray& bytes, QString& why) override {
        if (!failing) return recording::LogWriter::put(bytes, why);
        ++refused;
        if (partial > 0) {
            QString ignored;
            recording::LogWriter::put(bytes.left(partial), ignored);
        }
        why = QStringLiteral("No space left on device");
        return false;
    }
};

class FakeClock : public recording::Clock {
public:
    // Time stands still until a test moves it; the default is the moment the LOG writer tests
    // expect in their creation lines.
    explicit FakeClock(QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(22, 35, 27)))
        : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void setTime(const QTime& time) { m_now.setTime(time); }

private:
    QDateTime m_now;
};

// One shared journal, so that the order of calls across chart windows shows.
class FakeChart : public recording::ChartWindow {
public:
    // The journal is held by reference and must outlive the chart.
    FakeChart(int number, QStringList& journal) : m_number(number), m_journal(journal) {}
    void drawIt(int nrX, float offS) override {
        log(QStringLiteral("drawIt(%1,%2)").arg(nrX).arg(static_cast<double>(offS)));
    }
    bool cutdown() override {
        log(QStringLiteral("cutdown"));
        return true;
    }
    void recalc(int chn) override { log(QStringLiteral("recalc(%1)").arg(chn)); }
    void drawFit(int FitNr, int i) override {
        log(QStringLiteral("drawFit(%1,%2)").arg(FitNr).arg(i));
    }
    void clean_up() override { log(QStringLiteral("clean_up")); }
    void init_GRAPH() override { log(QStringLiteral("init_GRAPH")); }
    void redraw_all() override { log(QStringLiteral("redraw_all")); }

private:
    // The call text goes in last, so a percent sign in it is not taken for a place marker;
    // recalc(5) on chart 2 is logged as 2:recalc(5).
    void log(const QString& call) { m_journal << QStringLiteral("%1:%2").arg(m_number).arg(call); }
    int m_number;
    QStringList& m_journal;
};

class FakeCharts : public recording::ChartCollection {
public:
    explicit FakeCharts(int count = 0) {
        for (int n = 1; n <= count; ++n)
            m_charts.push_back(std::make_unique<FakeChart>(n, journal));
    }
    int NrChilds() const override { return static_cast<int>(m_charts.size()); }
    // chart(1) is m_charts[0]; chart(0) and numbers above NrChilds() give null.
    recording::ChartWindow* chart(int n) override {
        return n >= 1 && n <= NrChilds() ? m_charts[n - 1].get() : nullptr;
    }
    // Declared ahead of the charts that refer to it, so it is destroyed after them.
    QStringList journal;

private:
    std::vector<std::unique_ptr<FakeChart>> m_charts;
};

class FakeHardware : public recording::HardwareLayout {
public:
    explicit FakeHardware(int units = 1, bool additional = false)
        : units(units), additional(additional) {}
    int InstalledUnits() const override { return units; }
    bool additionalServerConfigured() const override { return additional; }
    int units;
    bool additional;
};

// The advanced-data table; its fit appends one point with fixed values to the
// row's column, as the real fit engine does, and marks it pending.
class FakeAdvanced : public recording::AdvancedData {
public:
    struct FitCall {
        int nrEvent, nrFit;
        QString Method;
        float NrPoints;
        int Graph, chn;
        float XOffset;
        QString PenName;
    };

    int AdvCount() const override { return count; }
    QString AdvData(int row, int field) const override {
        return row >= 1 && row <= 64 && field >= 0 && field <= 6 ? table[row][field] : QString();
    }
    void setAdvData(int row, int field, const QString& text) override {
        if (row >= 1 && row <= 64 && field >= 0 && field <= 6) table[row][field] = text;
    }
    // Logs the call even when buffer is null and no point is stored. A new point goes behind the
    // last one, so a row's first fit lands at index 1, not 0; with the defaults its time is 1.5
    // and its four values are 2, 4, 6 and 8.
    double fitIt(int nrEvent, int nrFit, const QString& Method, float NrPoints, int Graph, int chn,
                 float XOffset, const QString& PenName) override {
        calls.push_back({nrEvent, nrFit, Method, NrPoints, Graph, chn, XOffset, PenName});
        if (buffer) {
            const int p = buffer->AdvPoints(nrFit) + 1;
            buffer->setAdvPoints(nrFit, p);
            buffer->setAdvancedTime(nrFit, p, fitTime);
            for (int s = 1; s <= 4; ++s)
                buffer->setRawData(recording::advancedColumn(units, nrFit), s, p, fitValue * s);
            buffer->setAdvPending(nrFit, true);
        }
        return 0.0;
    }

    // Leaves fields 0 and 6 and count as they are; k must lie in 0..64, as it is not checked here.
    void setRow(int k, const QString& type, const QString& action, const QString& v1,
                const QString& v2, const QString& enable) {
        table[k][1] = type;
        table[k][2] = action;
        table[k][3] = v1;
        table[k][4] = v2;
        table[k][5] = enable;
    }

    int count = 0;
    std::array<std::array<QString, 7>, 65> table;
    std::vector<FitCall> calls;
    recording::DataBuffer* buffer = nullptr;  // where the fit appends its points
    // Helps select the column the fit writes to, so it must match the unit count with which the
    // buffer is read.
    int units = 1;
    float fitTime = 1.5f;
    float fitValue = 2.0f;
};

class FakeComments : public recording::CommentSource {
public:
    int CommentCount() const override { return static_cast<int>(rows.size()); }
    QString Comment(int j, int field) const override {
        return j >= 1 && j <= CommentCount() && field >= 0 && field <= 2 ? rows[j - 1][field]
                                                                         : QString();
    }
    int CurrentComment() const override { return 0; }
    std::vector<std::array<QString, 3>> rows;
};

class FakeSection : public recording::SectionWriter {
public:
    explicit FakeSection(QStringList lines = {}) : lines(std::move(lines)) {}
    // Appends, so lines already in out stay in front.
    void writeSection(QStringList& out) const override { out += lines; }
    QStringList lines;
};

}  // namespace recordingtest
