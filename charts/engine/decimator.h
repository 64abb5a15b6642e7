#pragma once

#include <QPointF>
#include <QVector>
#include <cmath>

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
    // With align set, vertices are drawn rounded to whole pixels (as on screen), and
    // the columns are those of the rounded positions.
    void clear(bool align = false);
    inline void add(double px, double py);
    // The vertices that add() would keep of a whole pixel column, given at once
    // by a caller that knows them (the column's first, lowest, highest and
    // last vertex, in order, without repeats; finite, all in one column that
    // follows the columns before).
    void addColumn(const QPointF* vertices, int n);
    void breakLine();
    // The pixel column that a vertex at px falls into (its rounded position's
    // when aligning), as add() counts columns.
    double columnOf(double px) const { return column(px + m_shift); }
    // floor() without a library call; huge values are whole numbers already.
    static double floorOf(double v) { return column(v); }
    bool aligned() const { return m_align; }
    // Closes the open column and line; call before reading the result.
    void finish();

    // All kept vertices; line k runs from lineEnds()[k-1] (or 0) to lineEnds()[k].
    const QVector<QPointF>& points() const { return m_points; }
    const QVector<int>& lineEnds() const { return m_lineEnds; }

private:
    struct Kept {
        double x, y;
        qint64 seq;
    };
    static double column(double v) {
        // floor() without a library call; huge values are whole numbers already.
        if (!(std::abs(v) < 1e15)) {
            return v;
        }
        const double t = static_cast<double>(static_cast<qint64>(v));
        return t > v ? t - 1.0 : t;
    }
    void openColumn(double column, double px, double py);
    void closeColumn();
    void keep(const Kept& k);

    QVector<QPointF> m_points;
    QVector<int> m_lineEnds;
    double m_shift = 0.0;  // 0.5 when aligning: the column of the rounded position
    bool m_align = false;
    qint64 m_seq = 0;
    bool m_open = false;
    double m_column = 0;
    Kept m_first{}, m_min{}, m_max{}, m_last{};
};

// Called once per point of a full redraw, so kept inline.
inline void Decimator::add(double px, double py) {
    if (!(std::isfinite(px) && std::isfinite(py))) {
        breakLine();
        return;
    }
    const qint64 seq = m_seq++;
    const double c = column(px + m_shift);
    if (m_open && c == m_column) {
        if (py < m_min.y) {
            m_min = {px, py, seq};
        } else if (py > m_max.y) {
            m_max = {px, py, seq};
        }
        m_last = {px, py, seq};
        return;
    }
    openColumn(c, px, py);
}

}  // namespace charts
