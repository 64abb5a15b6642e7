/*
 * Connects the main window's chart and pen menu actions to the chart they are meant for. Each
 * click passes its item number to a handler, which looks up the current chart in the shared tables
 * at that moment and does nothing when there is none. Chart items call the chart directly. Pen
 * items also read the selected pen from the tables, so both selections must be stored before an
 * item is clicked.
 */
#include "charts/interaction/chart_menus.h"

#include <QAction>
#include <QMenu>

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"
#include "shell/program_state.h"

namespace charts {

namespace {

// The values are positions in `Menus::Autosize`. The numbers left out (3, 6, 13) have no command:
// a click there falls through to `default` in `Autosize_Click`.
enum ChartItem {
    kAutosizeXY = 0,
    kAutosizeX = 1,
    kAutosizeY = 2,
    kZoomOut = 4,
    kZoomPrevious = 5,
    kShowValues = 7,
    kChartProperties = 8,
    kScroll = 9,
    kLegend = 10,
    kGrid = 11,
    kToolbar = 12,
    kMinimize = 14,
    kPrint = 15,
};

enum PenItem { kPenProperties = 0, kPenDelete = 2 };

}  // namespace

// Menu entries may be null and are skipped. The lambdas capture `i` by value, so each action keeps
// its own item number. Charts are numbered from 1; those already there are followed here, later
// ones through `chartCreated`.
ChartMenus::ChartMenus(ChartCollection& charts, const Menus& menus, QObject* parent)
    : QObject(parent), m_charts(charts), m_menus(menus) {
    for (int i = 0; i < static_cast<int>(m_menus.Autosize.size()); ++i) {
        if (QAction* a = m_menus.Autosize[std::size_t(i)]) {
            connect(a, &QAction::triggered, this, [this, i] { Autosize_Click(i); });
        }
    }
    for (int i = 0; i < static_cast<int>(m_menus.mnuPen.size()); ++i) {
        if (QAction* a = m_menus.mnuPen[std::size_t(i)]) {
            connect(a, &QAction::triggered, this, [this, i] { mnuPen_Click(i); });
        }
    }
    for (int n = 1; n <= m_charts.NrChilds(); ++n) follow(m_charts.GRFchilds(n));
    connect(&m_charts, &ChartCollection::chartCreated, this, &ChartMenus::follow);
}

// Needs no disconnect: Qt drops the connection when the chart or the action is destroyed.
void ChartMenus::follow(frmChart* chart) {
    QAction* previous = m_menus.Autosize[kZoomPrevious];
    if (!chart || !previous) return;
    // The last history that changed decides, whichever chart it belongs to.
    connect(chart, &frmChart::zoomPreviousEnabled, previous, &QAction::setEnabled);
}

frmChart* ChartMenus::currentChart() const {
    return m_charts.GRFchilds(m_charts.context().tables.CurrentChart());
}

void ChartMenus::popupChartMenu(const ChartMenuChecks& checks, const QPoint& screen) {
    const std::pair<int, bool> marks[] = {
        {kScroll, checks.Scroll},
        {kLegend, checks.Legend},
        {kGrid, checks.Grid},
        {kToolbar, checks.Toolbar},
    };
    // The checks are set before the menu opens. `setChecked` does not emit `triggered`, so
    // bringing them up to date does not run `Autosize_Click`.
    for (const auto& [item, on] : marks) {
        if (QAction* a = m_menus.Autosize[std::size_t(item)]) a->setChecked(on);
    }
    if (m_menus.mnuAutosize) m_menus.mnuAutosize->popup(screen);
}

void ChartMenus::popupPenMenu(const QPoint& screen) {
    if (m_menus.mnuTopPen) m_menus.mnuTopPen->popup(screen);
}

void ChartMenus::Autosize_Click(int Index) {
    frmChart* chart = currentChart();
    if (!chart) return;
    shell::ProgramState& state = m_charts.context().state;
    switch (Index) {
        case kAutosizeXY:
            chart->Autosize();
            break;
        case kAutosizeX:
            // The Y flag comes first and the X flag second: X alone is (false, true), Y alone
            // (true, false).
            chart->Autosize(false, true);
            break;
        case kAutosizeY:
            chart->Autosize(true, false);
            break;
        case kZoomOut:
            chart->ZoomOut();
            break;
        case kZoomPrevious:
            chart->ZoomPrevious();
            break;
        case kShowValues:
            chart->showvalues();
            break;
        case kChartProperties:
            // Unlike the toolbar's button: the values window stays and the
            // settings are not marked changed.
            chart->ChartProps();
            break;
        case kScroll:
            // Scroll, legend and grid work alike: the flag is flipped on the chart, the settings
            // are marked changed, and the matching `_do` call comes last, when the new flag is in
            // place.
            chart->Scroll = !chart->Scroll;
            state.SettingsChanged = true;
            chart->scroll_do();
            break;
        case kLegend:
            chart->Legend = !chart->Legend;
            state.SettingsChanged = true;
            chart->Legend_do();
            break;
        case kGrid:
            chart->Scaling = !chart->Scaling;
            state.SettingsChanged = true;
            chart->scaling_do();
            break;
        case kToolbar:
            chart->showTbr();
            break;
        case kMinimize:
            chart->minimize();
            break;
        case kPrint:
            chart->DoPrint();
            break;
        default:
            break;
    }
}

// Item 1 has no command and is ignored. The pen is looked up only for a delete; the properties
// item needs just the chart.
void ChartMenus::mnuPen_Click(int Index) {
    frmChart* chart = currentChart();
    if (!chart) return;
    if (Index == kPenProperties) {
        chart->ChartProps();
        return;
    }
    if (Index != kPenDelete) return;

    ChartContext& ctx = m_charts.context();
    const int pen = ctx.tables.SelectedPenTab(chart->ChartNr);
    // The stored selection need not be a pen, so it is checked before it is used as an index into
    // the tables.
    if (!ChartTables::validPen(pen)) return;
    // A pen that feeds a fit stays, as it does when its chart is closed.
    if (chart->penFeedsFit(pen)) {
        chart->reportFitSource(ctx.tables.ChartNames(chart->ChartNr, pen));
        return;
    }
    // Only the draw flag: the pen's source and name stay for "Draw" to bring it back.
    ctx.tables.setPenSettings(chart->ChartNr, pen, pen_slot::kDrawn, 0);
    // With a `chartProps` in the context the change goes through its `Apply_Change`; otherwise the
    // chart applies the new flag itself.
    if (ctx.chartProps) {
        ctx.chartProps->Apply_Change();
    } else {
        chart->applyPenSettings();
    }
}

}  // namespace charts
