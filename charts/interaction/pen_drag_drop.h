#pragma once

#include <QObject>
#include <functional>

#include "charts/interaction/pen_drop_rules.h"

class QDrag;
class QMimeData;

namespace charts {

class ChartCollection;
class frmChart;

// Pens dragged between charts by their legend labels, and the chart controls
// as drop targets for legend pens and hardware-tree nodes. The rules are the
// plain functions of pen_drop_rules.h; this is their glue to the windows.
//
// A legend drag starts at the first move of the pointer over a label with the
// left button alone held: the pen's 32 slots go into `DraggedPen` and the drag
// carries the chart's legend-pen item. A chart accepts an item as it enters
// the chart control (`dropAccepted`), and a drop there fills its first free pen
// (`fillDroppedPen`), which then goes to the chart window through the chart
// properties dialog.
class PenDragDrop : public QObject {
    Q_OBJECT

public:
    // The reference must outlive the object.
    explicit PenDragDrop(ChartCollection& charts, QObject* parent = nullptr);

    // Where the drop reads the channel names, units and `AdvCount`.
    void setNeighbours(std::function<DropNeighbours()> neighbours) {
        m_neighbours = std::move(neighbours);
    }
    // Runs a started drag (QDrag::exec by default; tests look at it instead).
    void setDragRunner(std::function<void(QDrag&)> run) { m_runDrag = std::move(run); }
    // Where a chart says why it refuses an item (the main window's status bar).
    void setRefusalReport(std::function<void(const QString&)> report) {
        m_report = std::move(report);
    }

    // The chart's legend labels become drag sources, its chart control a drop target.
    void attach(frmChart& chart);

    // The start of a legend drag of pen `Index`: `DraggedPen` takes the pen's
    // slots; the result is the drag's data (the caller owns it).
    QMimeData* startLegendDrag(frmChart& chart, int Index);
    // `DragOver` on entering the chart control: whether the chart takes the
    // item; a chart without room for it says why.
    bool DragOver(frmChart& chart, const QMimeData* data);
    // `DragDrop`: fills the chart's first free pen; false when nothing was filled.
    bool DragDrop(frmChart& chart, const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<DropSource> sourceOf(const QMimeData* data) const;
    DropNeighbours neighbours() const;
    frmChart* chartOfControl(QObject* control) const;

    ChartCollection& m_charts;
    std::function<DropNeighbours()> m_neighbours;
    std::function<void(QDrag&)> m_runDrag;
    std::function<void(const QString&)> m_report;
};

}  // namespace charts
