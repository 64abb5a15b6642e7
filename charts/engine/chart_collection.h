#pragma once

#include <QIcon>
#include <QList>
#include <QMdiArea>
#include <QObject>
#include <QPointer>
#include <map>
#include <optional>

#include "charts/engine/chart_context.h"
#include "charts/engine/chart_interaction.h"
#include "charts/engine/repaint_pacer.h"
#include "recording/row_consumers.h"
#include "shell/main_window_services.h"
#include "shell/pen_table.h"

namespace charts {

class frmChart;

// The main window's chart windows (`GRFchilds`) in chart-number order: item n
// is chart n, 1..`NrChilds` (at most 24). It creates charts into the main
// window's MDI area ("New Graph"), keeps the order when one closes, and is what
// the per-row step, the formula evaluator and the main window's menu reach the
// charts through.
class ChartCollection : public QObject,
                        public recording::ChartCollection,
                        public shell::PenTable,
                        public shell::ChartService {
    Q_OBJECT

public:
    static constexpr int kMaxCharts = ChartTables::kMaxCharts;

    ChartCollection(ChartContext& context, QMdiArea* area, QObject* parent = nullptr);
    ~ChartCollection() override;

    ChartContext& context() { return m_ctx; }
    const ChartContext& context() const { return m_ctx; }
    // The one pace at which all the charts repaint.
    RepaintPacer& repaintPacer() { return m_pacer; }
    QMdiArea* mdiArea() const { return m_area; }
    // The sub-windows of `area` from the bottom up. Every chart of a repaint
    // round asks for them: within a slice of a round they are listed once.
    const QList<QMdiSubWindow*>& stackingOrder(const QMdiArea& area) const;
    void setMdiArea(QMdiArea* area) { m_area = area; }
    // Toolbar picture `n` of the chart windows, made by `make` the first time:
    // every chart shows the same pictures, and each drawn copy kept its own
    // pixels and paint engine (about 35 KB a chart).
    QIcon toolbarPicture(int n, QIcon (*make)(int));

    int NrChilds() const override { return static_cast<int>(m_charts.size()); }
    // Chart n (1..NrChilds); null outside.
    frmChart* GRFchilds(int n) const;
    recording::ChartWindow* chart(int n) override;

    // "New Graph": a new chart window numbered NrChilds + 1, with the default
    // rows unless a settings file is being loaded (its loader fills the rows).
    // Null when 24 charts are open.
    frmChart* newGraph();
    void mnuGraph_Click() override { newGraph(); }
    // The axis dialog, shown, starts its countdown to closing.
    void pointerOverBackground() override;
    // The axis dialog the pointer over the main window reaches; may be null.
    void setAxisScaling(AxisScalingDialog* dialog) { m_axisScaling = dialog; }

    // Closes every chart from the last to the first while `UnloadingAll` is set
    // (no fit guard). True when all closed.
    bool unloadAll();

    // Has every chart rebuild its legend, unless a settings file is being loaded
    // or all charts are closing.
    int showAdvancedIcons();

    // shell::PenTable
    int chartCount() const override { return NrChilds(); }
    float penSetting(int chart, int pen, int slot) const override;
    QString penName(int chart, int pen) const override;

    // `getG` of chart `chart`; nothing when there is no such chart.
    std::optional<double> getG(int chart, int pen, int position) const;

signals:
    // A chart closed; the later ones now have the numbers below.
    void chartsRenumbered();
    // A new chart window has run its load (from "New Graph" or a settings file).
    void chartCreated(charts::frmChart* chart);

private:
    friend class frmChart;

    // Load step: the window goes to the end; its number is the new count.
    int add(frmChart* chart);
    // Unload steps: the window leaves and every later chart moves down a number.
    void removeAndRenumber(frmChart* chart);
    // A window destroyed without its unload leaves the list (numbers unchanged).
    void forget(frmChart* chart);

    ChartContext& m_ctx;
    QPointer<QMdiArea> m_area;
    AxisScalingDialog* m_axisScaling = nullptr;
    QList<frmChart*> m_charts;
    std::map<int, QIcon> m_toolbarPictures;
    RepaintPacer m_pacer;
    mutable QList<QMdiSubWindow*> m_stack;
    mutable const QMdiArea* m_stackArea = nullptr;
    mutable qint64 m_stackTick = -1;  // the pacer's tick it was listed in
};

}  // namespace charts
