#pragma once

#include <QObject>
#include <QPointer>
#include <array>

#include "charts/engine/chart_interaction.h"

class QAction;
class QMenu;

namespace charts {

class ChartCollection;
class frmChart;

// The main window's chart pop-up menu `mnuAutosize` (items `Autosize` 0..15)
// and pen pop-up menu `mnuTopPen` (items `mnuPen` 0..2). One menu of each for
// all charts: a right click on a chart or a legend label names the chart
// (`CurrentChart`) and the pen (`SelectedPenTab`), and the items act on them.
// The main window owns the menus; this gives them their commands.
class ChartMenus : public QObject, public ChartMenu {
    Q_OBJECT

public:
    struct Menus {
        QMenu* mnuAutosize = nullptr;
        std::array<QAction*, 16> Autosize{};
        QMenu* mnuTopPen = nullptr;
        std::array<QAction*, 3> mnuPen{};
    };

    // Every chart the collection creates lets "Zoom Previous" follow its zoom history.
    ChartMenus(ChartCollection& charts, const Menus& menus, QObject* parent = nullptr);

    // ChartMenu
    void popupChartMenu(const ChartMenuChecks& checks, const QPoint& screen) override;
    void popupPenMenu(const QPoint& screen) override;

    // A click of item Index, on chart `CurrentChart`; nothing without that chart.
    void Autosize_Click(int Index);
    void mnuPen_Click(int Index);

private:
    void follow(frmChart* chart);
    frmChart* currentChart() const;

    ChartCollection& m_charts;
    Menus m_menus;
};

}  // namespace charts
