/*
 * Turns mouse and drag events on legend labels and chart controls into pen copies. One event
 * filter serves both: a move over a label stores the pen's slots in the shared tables and runs a
 * drag, and a chart control judges the item once on entry, keeps the answer in a property on
 * itself, and obeys it on later moves and on the drop. A drop then fills a free pen in the tables
 * and afterwards has the chart window take over the new settings. A chart takes part after it has
 * been attached and as long as the collection lists it.
 */
#include "charts/interaction/pen_drag_drop.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>

#include "charts/engine/chart_collection.h"
#include "charts/engine/drag_items.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"

namespace charts {

namespace {

// Marks a chart control as this object's drop target, and whether the item
// that entered it last was taken.
const char* const kAcceptedProperty = "penDropAccepted";

}  // namespace

// The default runner blocks in `exec` until the drag ends, so the drop is handled before the code
// after the runner goes on.
PenDragDrop::PenDragDrop(ChartCollection& charts, QObject* parent)
    : QObject(parent),
      m_charts(charts),
      m_runDrag([](QDrag& drag) { drag.exec(Qt::CopyAction); }) {}

void PenDragDrop::attach(frmChart& chart) {
    for (int i = 0; i < frmChart::kPens; ++i) {
        if (QLabel* label = chart.PenDisp(i)) label->installEventFilter(this);
    }
    RtChart* rt = chart.rtChart();
    rt->setAcceptDrops(true);
    // Starts as refused, so a move or drop with no judged entry before it is ignored. Attaching a
    // chart again does not handle its events twice, since Qt keeps one installation of a filter
    // per object.
    rt->setProperty(kAcceptedProperty, false);
    rt->installEventFilter(this);
}

DropNeighbours PenDragDrop::neighbours() const {
    DropNeighbours n;
    // Asked anew on each call. Without a supplier the hardware pointer stays null, and channel
    // nodes are then refused while advanced rows still pass.
    if (m_neighbours) n = m_neighbours();
    return n;
}

frmChart* PenDragDrop::chartOfControl(QObject* control) const {
    // Charts are numbered from 1 to `NrChilds()` inclusive. A control that belongs to no listed
    // chart gives null, and the filter then leaves its event alone.
    for (int c = 1; c <= m_charts.NrChilds(); ++c) {
        frmChart* chart = m_charts.GRFchilds(c);
        if (chart && chart->rtChart() == control) return chart;
    }
    return nullptr;
}

std::optional<DropSource> PenDragDrop::sourceOf(const QMimeData* data) const {
    DropSource source;
    // Tree data is tried first, so data that carries both forms counts as a tree node.
    if (const std::optional<TreeNodeDrag> node = readTreeNodeDrag(data)) {
        source.kind = DropSource::Kind::TreeNode;
        source.key = node->key;
        source.text = node->text;
        return source;
    }
    if (const std::optional<LegendPenDrag> pen = readLegendPenDrag(data)) {
        source.kind = DropSource::Kind::LegendPen;
        // The caption alone is taken from the drag data; the pen's slots are read later from
        // `DraggedPen`.
        source.caption = pen->name;
        return source;
    }
    return std::nullopt;
}

QMimeData* PenDragDrop::startLegendDrag(frmChart& chart, int Index) {
    QLabel* label = chart.PenDisp(Index);
    if (!label) return nullptr;
    QFont font = label->font();
    font.setBold(false);
    label->setFont(font);
    ChartTables& t = m_charts.context().tables;
    // The slots are copied at the start of the drag, so the drop gets the pen as it was then, even
    // if the source pen changes meanwhile.
    for (int j = 0; j < ChartTables::kPenSlots; ++j) {
        t.setDraggedPen(j, t.PenSettings(chart.ChartNr, Index, j));
    }
    return legendPenMimeData({chart.ChartNr, Index, label->text()});
}

bool PenDragDrop::DragOver(frmChart& chart, const QMimeData* data) {
    const std::optional<DropSource> source = sourceOf(data);
    if (!source) return false;
    const DropVerdict verdict =
        dropVerdict(m_charts.context().tables, chart.ChartNr, *source, neighbours());
    // Items refused without a reason leave the report untouched.
    if (!verdict.reason.isEmpty() && m_report) m_report(verdict.reason);
    return verdict.accepted;
}

bool PenDragDrop::DragDrop(frmChart& chart, const QMimeData* data) {
    const std::optional<DropSource> source = sourceOf(data);
    if (!source) return false;
    ChartContext& ctx = m_charts.context();
    const int c = chart.ChartNr;
    // The tables must be filled before the window is told to apply them; without a free pen
    // nothing is applied.
    const std::optional<int> K = fillDroppedPen(ctx.tables, c, *source, neighbours(), m_charts);
    if (!K) return false;

    // The pen goes to the chart window as the properties dialog applies it.
    QPointer<frmChart> alive(&chart);
    if (ChartPropertiesDialog* props = ctx.chartProps) {
        props->assignChart();
        props->Apply_Change();
        props->hide();
    } else {
        chart.assignChart();
        chart.applyPenSettings();
    }
    // The chart number is read again instead of reusing `c`, and pen K is selected again in case
    // applying the settings changed the tab.
    if (alive) ctx.tables.setSelectedPenTab(alive->ChartNr, static_cast<qint16>(*K));
    return true;
}

bool PenDragDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* label = qobject_cast<QLabel*>(watched);
            auto* mouse = static_cast<QMouseEvent*>(event);
            // On a move `buttons()` holds the buttons that are down, so left together with another
            // button starts no drag.
            if (!label || mouse->buttons() != Qt::LeftButton) break;
            for (int c = 1; c <= m_charts.NrChilds(); ++c) {
                frmChart* chart = m_charts.GRFchilds(c);
                for (int i = 0; chart && i < frmChart::kPens; ++i) {
                    if (chart->PenDisp(i) != label) continue;
                    QMimeData* data = startLegendDrag(*chart, i);
                    if (!data) return true;
                    auto* drag = new QDrag(label);
                    // The drag takes ownership of the data here.
                    drag->setMimeData(data);
                    // The chart window's own icon: the picture of an accepted drop.
                    QWidget* frame =
                        chart->subWindow() ? static_cast<QWidget*>(chart->subWindow()) : chart;
                    const QIcon icon = frame->windowIcon();
                    if (!icon.isNull()) drag->setPixmap(icon.pixmap(32, 32));
                    m_runDrag(*drag);
                    // Also disposes of a drag that a replaced runner never executed.
                    drag->deleteLater();
                    return true;
                }
            }
            break;
        }
        case QEvent::DragEnter: {
            frmChart* chart = chartOfControl(watched);
            if (!chart) break;
            auto* e = static_cast<QDragEnterEvent*>(event);
            const bool accepted = DragOver(*chart, e->mimeData());
            // Keeping the verdict means the moves that follow neither search the tables again nor
            // repeat the refusal reason.
            watched->setProperty(kAcceptedProperty, accepted);
            if (accepted) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::DragMove: {
            if (!chartOfControl(watched)) break;
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (watched->property(kAcceptedProperty).toBool()) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            if (!chartOfControl(watched)) break;
            watched->setProperty(kAcceptedProperty, false);
            return true;
        case QEvent::Drop: {
            frmChart* chart = chartOfControl(watched);
            if (!chart) break;
            auto* e = static_cast<QDropEvent*>(event);
            // Only an item the chart took as it entered is dropped.
            if (!watched->property(kAcceptedProperty).toBool()) {
                e->ignore();
                return true;
            }
            // Reset before the pen is filled, so the next drop needs a new entry to be judged.
            watched->setProperty(kAcceptedProperty, false);
            e->setDropAction(Qt::CopyAction);
            e->accept();
            DragDrop(*chart, e->mimeData());
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace charts
