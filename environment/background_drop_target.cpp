/*
 * Turns Qt drag and drop events on the MDI area's viewport into new charts. The event filter
 * decodes the mime data into a tree node or a legend pen, lets the drop rule judge it, and passes
 * a taken item to the drop logic. That logic calls back through the chart adapter, which opens
 * charts, applies their pens and autoscales at the end.
 */
#include "environment/background_drop_target.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>

#include "charts/engine/chart_collection.h"
#include "charts/engine/frm_chart.h"

namespace environment {

// ---- CollectionDropCharts -------------------------------------------------------

int CollectionDropCharts::chartCount() const { return m_charts.NrChilds(); }

float CollectionDropCharts::penSetting(int chart, int pen, int slot) const {
    return m_charts.penSetting(chart, pen, slot);
}

QString CollectionDropCharts::penName(int chart, int pen) const {
    return m_charts.penName(chart, pen);
}

bool CollectionDropCharts::makeChart() { return m_charts.newGraph() != nullptr; }

// The dialog must take in the chart's pens before it applies them, so the order of the calls
// matters. Without a dialog the chart window does the same two steps itself.
void CollectionDropCharts::commitChart(int n) {
    charts::frmChart* chart = m_charts.GRFchilds(n);
    if (!chart) return;
    charts::ChartContext& ctx = m_charts.context();
    if (charts::ChartPropertiesDialog* props = ctx.chartProps) {
        props->assignChart();
        props->Apply_Change();
        props->hide();
    } else {
        chart->assignChart();
        chart->applyPenSettings();
    }
}

void CollectionDropCharts::autosizeLast() {
    if (charts::frmChart* chart = m_charts.GRFchilds(m_charts.NrChilds())) chart->Autosize();
}

// ---- BackgroundDropTarget ---------------------------------------------------------

BackgroundDropTarget::BackgroundDropTarget(QMdiArea& area, charts::ChartCollection& charts,
                                           Sources sources, QObject* parent)
    : QObject(parent),
      m_area(&area),
      m_charts(charts),
      m_sources(std::move(sources)),
      m_dropCharts(charts),
      m_drop(charts.context().tables, m_dropCharts) {
    // A scroll area receives its drag events at the viewport, so both the drop flag and the filter
    // go there rather than on the area.
    area.viewport()->setAcceptDrops(true);
    area.viewport()->installEventFilter(this);
}

BackgroundDropTarget::~BackgroundDropTarget() {
    if (m_area) m_area->viewport()->removeEventFilter(this);
}

// A legend pen is looked for only when no tree node was found, so at most one of the two is set.
DropItem BackgroundDropTarget::itemOf(const QMimeData* data) {
    DropItem item;
    item.node = charts::readTreeNodeDrag(data);
    if (!item.node) item.pen = charts::readLegendPenDrag(data);
    return item;
}

bool BackgroundDropTarget::overChartWindow(const QPoint& pos) const {
    // Chart windows are children of the viewport; the free area is the viewport itself.
    return m_area && m_area->viewport()->childAt(pos) != nullptr;
}

bool BackgroundDropTarget::accepts(const QMimeData* data, const QPoint& pos) const {
    return !overChartWindow(pos) && takesDrop(itemOf(data));
}

// The result tells whether the rule takes the item, not whether a chart could be made.
bool BackgroundDropTarget::DragDrop(const QMimeData* data, const QPoint& pos) {
    if (overChartWindow(pos)) return false;
    const DropItem item = itemOf(data);
    if (!item.node && !item.pen) return false;
    // The sources are fetched now, so the pens follow the present settings; an unset function
    // gives default sources instead of throwing.
    m_drop.DragDrop(item, m_sources ? m_sources() : DropSources());
    return takesDrop(item);
}

bool BackgroundDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (!m_area || watched != m_area->viewport()) return false;
    switch (event->type()) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. A refused drag is
        // consumed too, which keeps the viewport's own handling out of it.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (accepts(e->mimeData(), e->pos())) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // The drop is judged again at its own position, since the last move may have been
            // elsewhere.
            if (!accepts(e->mimeData(), e->pos())) {
                e->ignore();
                return true;
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
            DragDrop(e->mimeData(), e->pos());
            return true;
        }
        default:
            return false;
    }
}

}  // namespace environment
