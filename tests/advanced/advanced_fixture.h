/*
 * Stands in for what surrounds the advanced data, so that a test can drive it without a device,
 * charts or dialogs. A test fills the plain public fields of the doubles with answers, calls the
 * data object, then reads what the doubles recorded in their lists. The fixture builds the data
 * object over real application state, a real buffer and real chart tables, and SetUp connects the
 * charts, prompts, script, view and failure log before the test body runs. Rows go into the table
 * or the buffer through the small helpers.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "advanced/advanced_data.h"
#include "advanced/advanced_services.h"
#include "charts/engine/chart_tables.h"
#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/row_time.h"
#include "shell/app_context.h"
#include "tests/support/test_support.h"

// Test doubles of the advanced data's neighbours, and a data built on them.
namespace advancedtest {

class FakeHost : public advanced::AdvancedHost {
public:
    int InstalledUnits() const override { return units; }
    bool HasAdditional() const override { return additional; }
    bool additionalConnected() const override { return connected; }
    int AdditionalChannels() const override { return channels; }
    QString Potential() const override { return potential; }

    int units = 1;
    bool additional = false;
    bool connected = false;
    int channels = 0;
    QString potential = QStringLiteral("250");
};

// Charts whose pen values are given per (chart, pen, index); every call is
// written to one journal.
class FakeCharts : public advanced::FitCharts {
public:
    int NrChilds() const override { return count; }
    // Three outcomes are kept apart: no value for a chart outside 1..count, a pen outside 0..3 or
    // an index outside 0..kMaxRow; 0 for a valid place without an entry; otherwise the stored
    // value. With the default count of 0 no chart is valid, so a test must set count first.
    std::optional<float> ChartValue(int chart, int chn, int index) const override {
        if (chart < 1 || chart > count || chn < 0 || chn > 3 || index < 0 ||
            index > recording::kMaxRow)
            return std::nullopt;
        const auto it = values.find({chart, chn, index});
        return it == values.end() ? 0.0f : it->second;
    }
    void CutDownFit(int chart, int FNr) override {
        // Entries have the form chart:call(arguments), so CutDownFit(2, 3) is logged as
        // "2:CutDownFit(3)". Tests compare these texts literally.
        journal << QStringLiteral("%1:CutDownFit(%2)").arg(chart).arg(FNr);
    }
    void drawFit(int chart, int FitNr, int i) override {
        journal << QStringLiteral("%1:drawFit(%2,%3)").arg(chart).arg(FitNr).arg(i);
    }
    void CreateLegend(int chart) override {
        journal << QStringLiteral("%1:CreateLegend").arg(chart);
    }
    void rebuildChart(int chart) override {
        journal << QStringLiteral("%1:rebuildChart").arg(chart);
    }

    int count = 0;
    std::map<std::tuple<int, int, int>, float> values;
    QStringList journal;
};

class FakePrompts : public advanced::AdvancedPrompts {
public:
    struct Message {
        QString text, title;
        Icon icon;
    };
    void message(const QString& text, const QString& title, Icon icon) override {
        messages.push_back({text, title, icon});
    }
    void tell(const QString& text) override { told << text; }
    bool confirm(const QString& text) override {
        confirms << text;
        // Answers are used up front to back, one for each question. Once they run out the reply is
        // no, so an unexpected question never counts as consent.
        const bool ok = !confirmAnswers.empty() && confirmAnswers.front();
        if (!confirmAnswers.empty()) confirmAnswers.erase(confirmAnswers.begin());
        return ok;
    }
    QString openFileName(const QString& title, const QString& filter,
                         const QString& preset) override {
        // The three texts are filled in by one arg call, so a percent sign inside a path is not
        // taken for a placeholder. The filter may hold a bar of its own, which shows up as an
        // extra separator in the entry.
        dialogs << QStringLiteral("open|%1|%2|%3").arg(title, filter, preset);
        return next();
    }
    QString saveFileName(const QString& title, const QString& filter,
                         const QString& preset) override {
        dialogs << QStringLiteral("save|%1|%2|%3").arg(title, filter, preset);
        return next();
    }

    std::vector<Message> messages;
    QStringList told;
    QStringList confirms;
    std::vector<bool> confirmAnswers;
    QStringList files;  // answers of the file dialogs, in order; "" cancels
    QStringList dialogs;

private:
    // An exhausted list answers with a null string, which compares equal to the "" that stands for
    // a cancel.
    QString next() { return files.isEmpty() ? QString() : files.takeFirst(); }
};

class FakeScript : public advanced::ScriptSteps {
public:
    // A script row that was never filled yields an empty list, and value() on that yields an empty
    // string, so no index can run out of range.
    QString eventClass(int row) const override { return rows.value(row).value(0); }
    QString eventAction(int row) const override { return rows.value(row).value(1); }
    // Values count from 1 behind Class and Action: n = 1 reads list index 2.
    QString eventValue(int n, int row) const override { return rows.value(row).value(1 + n); }
    // Class, Action, Value1.. by script row.
    QMap<int, QStringList> rows;
};

class FakeViews : public advanced::AdvancedViews {
public:
    void tableLoaded() override { calls << QStringLiteral("tableLoaded"); }
    void fileStateChanged() override { calls << QStringLiteral("fileStateChanged"); }
    // Only the latest list is kept, and the call leaves no trace in calls, so expected call orders
    // do not mention it.
    void historyChanged(const QStringList& entries) override { history = entries; }
    void requestTreeUpdate() override { calls << QStringLiteral("requestTreeUpdate"); }
    QStringList calls;
    QStringList history;
};

class FakeClock : public recording::Clock {
public:
    QDateTime now() const override { return when; }
    QDateTime when = QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0), Qt::UTC);
};

// The advanced data over its own data buffer, chart tables and settings folder.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        app->servers.PrimaryServer = QStringLiteral("Ryx_Server");
        app->servers.AdditionalServer = QStringLiteral("none");
        app->state.decimalChars = shell::DecimalChars::point();
        // The recording started ten minutes before the clock's time.
        acquisition.startTimeCounter = recording::fixedCounterFromUtc(clock.when.addSecs(-600));
        data.setCharts(&charts);
        data.setPrompts(&prompts);
        data.setScriptSteps(&script);
        data.addView(&views);
        data.setFailureLog([this](const QString& text) { failures << text; });
    }

    // Row k of the table: Type, Action, Value1, Value2, enable flag.
    void setRow(int k, const QString& type, const QString& action, const QString& v1 = QString(),
                const QString& v2 = QString(), const QString& flag = QStringLiteral("1")) {
        // Writes straight into the table, so tests that need the row count call calcFitNrs()
        // afterwards.
        advanced::AdvancedTable& t = data.table();
        t.setAdvData(k, 1, type);
        t.setAdvData(k, 2, action);
        t.setAdvData(k, 3, v1);
        t.setAdvData(k, 4, v2);
        t.setAdvData(k, 5, flag);
    }
    // Data rows 1..n of unit 1 channel `channel`: value f(r), one row a minute.
    template <typename F>
    void storeRows(int n, int channel, F f) {
        for (int r = 1; r <= n; ++r) {
            // Row numbers start at 1 and the time equals the row number: storeRows(3, ...) gives
            // times 1, 2 and 3.
            buffer->setRowTime(r, float(r));
            buffer->setRawData(recording::channelColumn(1, channel),
                               recording::channelSubIndex(channel), r, float(f(r)));
        }
        buffer->setRows(n);
    }
    // Reads host.units at each call, so a test that changes the units gets the column for the new
    // number.
    int advColumn(int k) const { return recording::advancedColumn(host.units, k); }

    // Declared first so that it exists before the application context is built and outlasts it.
    testsupport::ScopedConfigHome home;
    std::unique_ptr<shell::AppContext> app = std::make_unique<shell::AppContext>();
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    recording::AcquisitionState acquisition;
    FakeClock clock;
    charts::ChartTables tables;
    FakeHost host;
    FakeCharts charts;
    FakePrompts prompts;
    FakeScript script;
    FakeViews views;
    QStringList failures;
    // Must stay last: its initializer dereferences app and buffer and uses the other members,
    // which are built in declaration order. It is also destroyed first, while the doubles
    // connected in SetUp still exist.
    advanced::AdvancedData data{*app, *buffer, acquisition, clock, tables, host};
};

}  // namespace advancedtest
