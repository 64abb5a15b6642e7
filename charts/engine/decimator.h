#pragma once

#include <QPointF>
#include <QVector>

namespace charts {

// Thins a polyline given in pixel coordinates so that each run of consecutive
// vertices falling into one pixel column (floor of x) keeps only its first, lowest,
// highest and last vertex, in their original order. Drawn as lines, the result
// covers the same pixels as the full polyline, so a one-sample spike is never lost,
// and a monotonic line of any length costs at most four vertices per column.
//
// A non-finite vertex, or breakLine(), ends the current line: missing readings show
// as a gap rather than as a jump to some substitute value.
class Decimator {
public:
    void clear();
    void add(double px, double py);
    void breakLine();
    // Closes the open column and line; call before reading the result.
    void finish();

    // All kept vertices; line k runs from lineEnds()[k-1] (or 0) to lineEnds()[k].
    const QVector<QPointF>& points() const { return m_points; }
    const QVector<int>& lineEnds() const { return m_lineEnds; }

private:
    struct Kept {
        QPointF p;
        qint64 seq;
    };
    void closeColumn();

    QVector<QPointF> m_points;
    QVector<int> m_lineEnds;
    qint64 m_seq = 0;
    bool m_open = false;
    double m_column = 0;
    Kept m_first{}, m_min{}, m_max{}, m_last{};
};

}  // namespace charts
