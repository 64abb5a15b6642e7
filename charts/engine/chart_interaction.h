#pragma once

#include <QPoint>
#include <QString>

namespace charts {

class frmChart;

// What a chart window's mouse reaches outside the chart engine: the axis
// dialog, the main window's chart menu, the comments bar and the pen
// descriptions. Each is a small interface whose owner implements it; a chart
// whose pointer is null skips that step, so a click or a key meant for it does
// nothing.

// The axis dialog `frmAxisScaling`.
class AxisScalingDialog {
public:
    virtual ~AxisScalingDialog() = default;
    // The dialog is shown.
    virtual bool Visible() const = 0;
    // Enables its unload timer `tmrUnload` (it closes itself 2000 ms later
    // unless the pointer reaches it first).
    virtual void enableUnloadTimer() = 0;
    // Loads the dialog hidden when it is not loaded and moves its top left
    // corner to this screen position (pixels).
    virtual void place(const QPoint& screen) = 0;
    // `ShowAxisScaling`(Axis) of that chart: fills and shows the dialog for the
    // X axis (0), the left (1) or the right Y axis (2).
    virtual void ShowAxisScaling(frmChart& chart, int Axis) = 0;
};

// Check marks of the chart menu's "Scroll", "Legend", "Grid" and "Toolbar".
struct ChartMenuChecks {
    bool Scroll = false;
    bool Legend = false;
    bool Grid = false;
    bool Toolbar = false;
};

// The main window's chart pop-up menu `mnuAutosize` and pen pop-up menu
// `mnuTopPen`.
class ChartMenu {
public:
    virtual ~ChartMenu() = default;
    // Sets the four check marks and opens the menu at this screen position
    // (pixels) without waiting for it; its items act on chart `CurrentChart`.
    virtual void popupChartMenu(const ChartMenuChecks& checks, const QPoint& screen) = 0;
    // Opens the pen menu at this screen position without waiting for it; its
    // items act on pen `SelectedPenTab`(`CurrentChart`) of chart `CurrentChart`.
    virtual void popupPenMenu(const QPoint& screen) = 0;
};

// The main window's comment routines (the comments bar).
class CommentMarkActions {
public:
    virtual ~CommentMarkActions() = default;
    // `CurrentComment` = n.
    virtual void setCurrentComment(int n) = 0;
    // The comments bar shows comment `CurrentComment`.
    virtual void UpdateComments() = 0;
    // Every chart places its comment marks anew.
    virtual void UpdateCommentMarks() = 0;
    // The text input for comment `CurrentComment` opens.
    virtual void EditComment() = 0;
};

// `CreateLabelInfo`: the description of a pen's data source.
class PenDescriptions {
public:
    virtual ~PenDescriptions() = default;
    virtual QString CreateLabelInfo(const frmChart& chart, int i) = 0;
};

struct ChartInteraction {
    AxisScalingDialog* axisScaling = nullptr;
    ChartMenu* chartMenu = nullptr;
    CommentMarkActions* comments = nullptr;
    PenDescriptions* penInfo = nullptr;
};

}  // namespace charts
