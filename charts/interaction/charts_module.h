#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_context.h"
#include "charts/engine/chart_interaction.h"
#include "charts/engine/chart_tables.h"
#include "charts/interaction/chart_annotator.h"
#include "charts/interaction/chart_menus.h"
#include "charts/interaction/chart_printing.h"
#include "charts/interaction/frm_axis_scaling.h"
#include "charts/interaction/frm_values.h"
#include "charts/interaction/pen_drag_drop.h"
#include "comm/remote_interfaces.h"
#include "recording/acquisition_control.h"
#include "recording/comments_bar.h"

namespace comm {
struct HardwareDescription;
struct ServerInfo;
}  // namespace comm
namespace platform {
class Dialogs;
}
namespace recording {
class CommentSource;
class DataBuffer;
}  // namespace recording
namespace shell {
struct AppContext;
class frmTerminal;
}  // namespace shell

namespace charts {

// The chart windows, as the program object sees them: the chart and pen
// tables, the context every chart window reads, the collection of chart
// windows in the main window's MDI area and the values window beside them.
// It offers the main window's chart commands (the collection), the chart
// windows the recording draws rows into (the collection), and the charts as the
// measurement controls, the comments bar and the remote-control port reach them.
//
// The configuration dialogs above it fill the context's dialog pointers and
// add their parts of the chart windows' interaction through `setInteraction`.
class ChartsModule : public QObject,
                     public recording::AcquisitionCharts,
                     public recording::CommentMarks,
                     public comm::RemoteChartValues {
    Q_OBJECT

public:
    // The references must outlive the module.
    ChartsModule(shell::AppContext& app, platform::Dialogs& dialogs, recording::DataBuffer& buffer,
                 const recording::CommentSource& comments, const comm::ServerInfo& info,
                 const comm::HardwareDescription& hardware, QObject* parent = nullptr);
    ~ChartsModule() override;

    ChartTables& tables() { return m_tables; }
    ChartContext& context() { return m_context; }
    ChartCollection& collection() { return m_charts; }
    // Null until the main window is attached.
    frmValues* valuesWindow() const { return m_values; }
    // The axis dialog, the pen formulas, the legend drags and chart drops,
    // and the chart print of every chart window.
    AxisScalingHost& axisScaling() { return m_axisScaling; }
    PenFormulas& penFormulas() { return m_penFormulas; }
    PenDragDrop& dragDrop() { return m_dragDrop; }
    ChartPrinting& printing() { return m_printing; }

    // New chart windows open in the main window's MDI area, the values window
    // is a child of the main window, the main window's chart and pen pop-up
    // menus act on the charts, and a chart's comment marks drive `comments`.
    void attachMainWindow(shell::frmTerminal& terminal, recording::CommentsBar& comments);

    // What a chart window's mouse reaches in the subsystems above; the
    // comment actions and, unless others are given, the chart menus, the axis
    // dialog and the pen descriptions are this module's own. Every chart
    // created from now on takes it.
    void setInteraction(const ChartInteraction& interaction);

    // --- recording::AcquisitionCharts ---
    void RedrawCharts() override;
    void EnableChartHitTest() override;
    void rebuildCharts() override;
    void cycleMaximizedCharts() override;

    // --- recording::CommentMarks ---
    void ShowCommentMarks() override;
    void removeCommentMark() override;

    // --- comm::RemoteChartValues ---
    int NrChilds() const override { return m_charts.NrChilds(); }
    bool Get_Values_Now(int chart) override;
    double penDrawFlag(int chart, int pen) const override;
    QString ChartName(int chart, int pen) const override;
    float penValue(int chart, int pen) const override;
    double penUnitCode(int chart, int pen) const override;

private:
    // What a chart's comment marks do: they drive the comments bar.
    class CommentActions : public CommentMarkActions {
    public:
        void setBar(recording::CommentsBar* bar) { m_bar = bar; }
        void setCurrentComment(int n) override;
        void UpdateComments() override;
        void UpdateCommentMarks() override;
        void EditComment() override;

    private:
        QPointer<recording::CommentsBar> m_bar;
    };

    // Hands every new chart window its interaction and the values window.
    void onChartCreated(frmChart* chart);

    ChartTables m_tables;
    ChartContext m_context;
    ChartAnnotator m_annotator{m_context};
    ChartCollection m_charts;
    CommentActions m_commentActions;
    const comm::HardwareDescription& m_hardware;
    PenFormulas m_penFormulas;
    AxisScalingHost m_axisScaling;
    PenDragDrop m_dragDrop;
    ChartPrinting m_printing;
    ChartInteraction m_interaction;
    QPointer<frmValues> m_values;  // a child of the main window
    std::unique_ptr<ChartMenus> m_menus;
};

}  // namespace charts
