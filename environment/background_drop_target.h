#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "environment/background_drop.h"

class QMdiArea;
class QMimeData;

namespace charts {
class ChartCollection;
}

namespace environment {

// The chart windows of the main window as a drop makes and commits them:
// "New Graph", then the chart properties dialog (or, while there is none, the
// chart window itself) applies the pens the drop wrote into the tables.
class CollectionDropCharts : public DropCharts {
public:
    explicit CollectionDropCharts(charts::ChartCollection& charts) : m_charts(charts) {}

    int chartCount() const override;
    float penSetting(int chart, int pen, int slot) const override;
    QString penName(int chart, int pen) const override;
    bool makeChart() override;
    void commitChart(int n) override;
    void autosizeLast() override;

private:
    charts::ChartCollection& m_charts;
};

// The free area of the main window's MDI area (outside the chart windows) as
// a drop target: it takes tree nodes and legend pens that the drop rule
// accepts and hands them to the drop.
class BackgroundDropTarget : public QObject {
    Q_OBJECT

public:
    // The sources of the pens, read at each drop.
    using Sources = std::function<DropSources()>;

    // The references must outlive the target; the area may go first.
    BackgroundDropTarget(QMdiArea& area, charts::ChartCollection& charts, Sources sources,
                         QObject* parent = nullptr);
    ~BackgroundDropTarget() override;

    // The item a drag carries; empty for data of other kinds.
    static DropItem itemOf(const QMimeData* data);
    // The drop at a point of the area's viewport: nothing over a chart window.
    bool DragDrop(const QMimeData* data, const QPoint& pos);
    // Whether a drag at that point would be taken.
    bool accepts(const QMimeData* data, const QPoint& pos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool overChartWindow(const QPoint& pos) const;

    QPointer<QMdiArea> m_area;
    charts::ChartCollection& m_charts;
    Sources m_sources;
    CollectionDropCharts m_dropCharts;
    BackgroundDrop m_drop;
};

}  // namespace environment
