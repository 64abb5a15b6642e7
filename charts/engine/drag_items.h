#pragma once

#include <QString>
#include <optional>

class QMimeData;

namespace charts {

// What a drag inside the main program carries, for the windows that take
// drops: the main window's free area, and the chart windows. A hardware-tree
// node travels as its key and text; a legend pen as its chart, its pen index
// and its name, its 32 pen slots being in `DraggedPen` of the chart tables
// from the drag's start on. Other programs' drags carry neither type.
inline constexpr char kTreeNodeMimeType[] = "application/x-orvane-tree-node";
inline constexpr char kLegendPenMimeType[] = "application/x-orvane-legend-pen";

struct TreeNodeDrag {
    QString key;
    QString text;
};

struct LegendPenDrag {
    int chart = 0;  // 1..24
    int pen = 0;    // 0..3
    QString name;   // the label's caption, the pen's name
};

// The caller owns the result (QDrag takes it over).
QMimeData* treeNodeMimeData(const TreeNodeDrag& node);
QMimeData* legendPenMimeData(const LegendPenDrag& pen);

// Nothing when the data carries no such item, or carries it damaged.
std::optional<TreeNodeDrag> readTreeNodeDrag(const QMimeData* data);
std::optional<LegendPenDrag> readLegendPenDrag(const QMimeData* data);

}  // namespace charts
