#pragma once

#include <QString>
#include <optional>

#include "shell/number_text.h"

namespace comm {
struct HardwareDescription;
}
namespace shell {
class PenTable;
}

namespace charts {

class ChartTables;

// A chart as the target of a drop, without the window: which items it takes
// and how a dropped item fills the chart's first free pen. A drop is always a
// copy; the dragged pen stays where it is.

// What is dragged: a chart's legend label (its pen's 32 slots are in
// `DraggedPen`, its caption travels with it) or a node of the hardware tree.
struct DropSource {
    enum class Kind { LegendPen, TreeNode };
    Kind kind = Kind::TreeNode;
    QString caption;  // legend label
    QString key;      // tree node
    QString text;
};

// The tree keys a chart knows: "P" & u & "Chn" & k (channel k of device unit u
// of the primary server, u one character), "S" & k & "Chn" & k (channel k of
// the additional server) and "Advanced" & n (advanced-data row n).
struct TreeKey {
    enum class Kind { Primary, Additional, Advanced, Other };
    Kind kind = Kind::Other;
    int unit = 0;     // u of a "P" key
    int channel = 0;  // k of a "P" or "S" key
    int row = 0;      // n of an "Advanced" key
};
TreeKey readTreeKey(const QString& key);

// What a drop reads of the rest of the program.
struct DropNeighbours {
    const comm::HardwareDescription* hardware = nullptr;  // channel names and units
    int AdvCount = 0;  // the additional server's results are row AdvCount
    shell::DecimalChars dc;
};

// The unit code the dragged item brings: the legend pen's slot 10, 3 for an
// advanced-data row, the code of an additional channel's unit text, a device
// channel's unit code. Nothing when the item cannot be read (no pen in
// `DraggedPen`, a channel or row outside the tables, an unknown key).
std::optional<float> dropUnitCode(const ChartTables& tables, const DropSource& source,
                                  const DropNeighbours& n);

// The drag-over test of chart `chart` as the item enters it: the chart has a
// free pen, the item is a legend label with a caption or a tree node of a
// channel or an advanced row, and one Y axis carries no drawn pen of another
// unit than the item's.
bool dropAccepted(const ChartTables& tables, int chart, const DropSource& source,
                  const DropNeighbours& n);

// The same test with the reason a chart with no room gives for a refusal: it
// has four drawn pens, or both of its Y axes carry pens of other units than
// the item's. Items a chart never takes are refused without a reason.
struct DropVerdict {
    bool accepted = false;
    QString reason;
};
DropVerdict dropVerdict(const ChartTables& tables, int chart, const DropSource& source,
                        const DropNeighbours& n);

// The drop's work on the tables: the first free pen K of chart `chart` is
// filled from the item (a legend pen's slots except the axis entries 12, 16
// and 18; a device channel, additional channel or advanced row with the
// defaults of a new pen), named after it through `UniquePenName`, and put on
// the axis opposite a drawn pen of another unit. `SelectedPenTab` and
// `CurrentChart` name chart and pen K; a legend drop empties `DraggedPen`.
// Nothing (and no change) when the chart has no free pen.
std::optional<int> fillDroppedPen(ChartTables& tables, int chart, const DropSource& source,
                                  const DropNeighbours& n, const shell::PenTable& pens);

}  // namespace charts
