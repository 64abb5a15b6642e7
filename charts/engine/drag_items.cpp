/*
 * Packs a dragged tree node or legend pen into a QMimeData under its own type, and unpacks it at
 * the drop. Both directions share one layout, a format number and then the fields, so a writer and
 * its reader must stream the same fields in the same order.
 */
#include "charts/engine/drag_items.h"

#include <QByteArray>
#include <QDataStream>
#include <QMimeData>

#include "charts/engine/chart_tables.h"

namespace charts {

namespace {

// A small versioned record, so that a reader of another build refuses rather
// than misreads it.
constexpr qint32 kFormat = 1;

template <typename Write>
QByteArray record(Write write) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixed here and in readRecord, so the bytes of a QString do not depend on the Qt release in
    // use.
    out.setVersion(QDataStream::Qt_5_15);
    out << kFormat;
    write(out);
    return bytes;
}

// Reads the record of that type; false when there is none or it does not read.
template <typename Read>
bool readRecord(const QMimeData* data, const char* type, Read read) {
    if (!data || !data->hasFormat(QLatin1String(type))) return false;
    QDataStream in(data->data(QLatin1String(type)));
    in.setVersion(QDataStream::Qt_5_15);
    qint32 format = 0;
    in >> format;
    // An empty record also ends here, as the failed read leaves format at 0.
    if (format != kFormat) return false;
    read(in);
    // A record cut off within its fields sets an error status, so half-filled values are dropped
    // by the callers.
    return in.status() == QDataStream::Ok;
}

}  // namespace

QMimeData* treeNodeMimeData(const TreeNodeDrag& node) {
    auto* data = new QMimeData;
    data->setData(QLatin1String(kTreeNodeMimeType),
                  record([&](QDataStream& out) { out << node.key << node.text; }));
    data->setText(node.text);
    return data;
}

QMimeData* legendPenMimeData(const LegendPenDrag& pen) {
    auto* data = new QMimeData;
    // Cast to qint32 to match the variables that readLegendPenDrag streams into.
    data->setData(QLatin1String(kLegendPenMimeType), record([&](QDataStream& out) {
                      out << qint32(pen.chart) << qint32(pen.pen) << pen.name;
                  }));
    data->setText(pen.name);
    return data;
}

std::optional<TreeNodeDrag> readTreeNodeDrag(const QMimeData* data) {
    TreeNodeDrag node;
    if (!readRecord(data, kTreeNodeMimeType,
                    [&](QDataStream& in) { in >> node.key >> node.text; })) {
        return std::nullopt;
    }
    return node;
}

std::optional<LegendPenDrag> readLegendPenDrag(const QMimeData* data) {
    qint32 chart = 0;
    qint32 pen = 0;
    LegendPenDrag drag;
    if (!readRecord(data, kLegendPenMimeType,
                    [&](QDataStream& in) { in >> chart >> pen >> drag.name; })) {
        return std::nullopt;
    }
    // A record can read without error and still hold numbers outside the tables, such as chart 0.
    if (!ChartTables::validChart(chart) || !ChartTables::validPen(pen)) return std::nullopt;
    drag.chart = chart;
    drag.pen = pen;
    return drag;
}

}  // namespace charts
