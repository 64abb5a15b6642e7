#pragma once

#include <QStringList>
#include <memory>

#include "advanced/advanced_data.h"
#include "advanced/advanced_links.h"
#include "tests/advanced/advanced_fixture.h"
#include "tests/charts_windows/chart_window_fixture.h"

namespace advancedtest {

// The advanced data over real chart windows (offscreen) and the program's
// dialog seam, answered by the fixture's script.
class AdvancedOnCharts : public chartstest::ChartWindowFixture {
protected:
    AdvancedOnCharts() {
        app->servers.PrimaryServer = QStringLiteral("Ryx_Server");
        app->servers.AdditionalServer = QStringLiteral("none");
        app->state.decimalChars = shell::DecimalChars::point();
        data.setCharts(&link);
        data.setPrompts(&prompts);
        data.setFailureLog([this](const QString& text) { failures << text; });
        ctx.advanced = &data;
    }

    // Pen `pen` of chart `chart` shows result 1 of advanced row `row`.
    void feedPenFromRow(int chart, int pen, int row) {
        drawPen(chart, pen, row, 1);
        tables.setPenSettings(chart, pen, charts::pen_slot::kAdvRow, float(row));
        tables.setPenSettings(chart, pen, charts::pen_slot::kSecUnit, -1);
    }

    testsupport::ScopedConfigHome home;
    std::unique_ptr<shell::AppContext> app = std::make_unique<shell::AppContext>();
    recording::AcquisitionState acquisition;
    FakeClock clock;
    FakeHost host;
    advanced::ChartFitLink link{charts};
    advanced::DialogPrompts prompts{dialogs};
    advanced::AdvancedData data{*app, *buffer, acquisition, clock, tables, host};
    QStringList failures;
};

}  // namespace advancedtest
