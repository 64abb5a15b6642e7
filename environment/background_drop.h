#pragma once

#include <QString>
#include <optional>

#include "charts/engine/drag_items.h"
#include "environment/tree_nodes.h"
#include "shell/number_text.h"
#include "shell/pen_table.h"

namespace charts {
class ChartTables;
}
namespace comm {
struct HardwareDescription;
}

namespace environment {

// The chart windows as a drop on the main window's free area makes and
// commits them. The pen table reads the open charts (`NrChilds` of them).
class DropCharts : public shell::PenTable {
public:
    // "New Graph": the new chart is chart `chartCount()`, with the settings of a
    // new chart. False when none could be made (24 are open).
    virtual bool makeChart() = 0;
    // Chart n's pens, as the tables now hold them, go to its window through the
    // chart properties dialog (`assignChart`, `Apply_Change`), which is then
    // hidden. `CurrentChart` is n already.
    virtual void commitChart(int n) = 0;
    // `Autosize` (both axes) of the chart with the highest number; nothing
    // when no chart is open.
    virtual void autosizeLast() = 0;
};

// What the pens of a drop are filled from.
struct DropSources {
    const comm::HardwareDescription* hardware = nullptr;
    QString PrimaryServer;
    // The advanced-data row holding the additional server's values (`AdvCount`
    // while that server is configured); 0: none, and its channels make no chart.
    int additionalRow = 0;
    shell::DecimalChars decimalChars;
};

// The dragged item: a tree node or a chart's legend pen.
struct DropItem {
    std::optional<charts::TreeNodeDrag> node;
    std::optional<charts::LegendPenDrag> pen;
};

// The drag-over rule of the free area: it takes a legend pen and the nodes of
// a device, a device channel, the additional server (whether or not it has
// channels), its channels and advanced-data rows; any other node is refused.
bool takesDrop(const DropItem& item);

// `DragDrop` of the main window's free area: new charts filled from the
// dropped item, each committed through the chart properties dialog, and the
// chart with the highest number autoscaled at the end of every drop.
//
// A device (or the additional server) fills charts of up to four pens. Pen 0
// of each chart sets its left axis's unit; a pen of another unit goes right,
// and a unit that neither axis carries ends the chart: that pen stays in it
// switched off, and its channel starts the next chart.
class BackgroundDrop {
public:
    // The references must outlive the object.
    BackgroundDrop(charts::ChartTables& tables, DropCharts& charts)
        : m_tables(tables), m_charts(charts) {}

    void DragDrop(const DropItem& item, const DropSources& sources);

private:
    // A pen's source: one channel of a kind of node.
    struct PenSource {
        NodeRef::Kind kind = NodeRef::Kind::None;
        int unit = 0;
        int channel = 0;
        int row = 0;
        QString nodeText;
    };

    void place(const DropItem& item);
    void legendPen(const QString& caption);
    void singlePen(const PenSource& source);
    // A device's or the additional server's channels, four pens a chart at most.
    void severalPens(NodeRef::Kind kind, int unit);

    bool makeChart();
    void commit(int chart);
    void fillPen(int chart, int pen, const PenSource& source);
    void setName(int chart, int pen, const QString& name);
    QString penName(const PenSource& source) const;
    float unitCodeOf(const PenSource& source) const;

    charts::ChartTables& m_tables;
    DropCharts& m_charts;
    DropSources m_sources;
};

}  // namespace environment
