/*
 * Converts window geometry between twips and pixels, moves rectangles onto screens and divides an
 * area into tiles. The conversions round or saturate instead of overflowing, and stored twips
 * survive as long as they still describe the same pixels. Screen fitting first chooses a screen,
 * then limits the size, then the position. Tiling first settles the number of lines and then cuts
 * the area at shared edges, so neighbouring tiles leave no gap.
 */
#include "shell/window_geometry.h"

#include <QtMath>
#include <algorithm>
#include <limits>

namespace shell {

int twipsToPixels(qint64 twips) {
    // Rounds to the nearest pixel on both sides of zero, since integer division alone cuts towards
    // zero: 22 gives 29 / 15 = 1, 23 gives 30 / 15 = 2, and -23 gives -2.
    const qint64 px =
        (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
    // Half the int range leaves room to add a position and a size, as QRect does for its right and
    // bottom edges.
    return int(std::clamp<qint64>(px, std::numeric_limits<int>::min() / 2,
                                  std::numeric_limits<int>::max() / 2));
}

qint32 pixelsToTwips(int pixels) {
    // Multiplied in 64 bits, because an int product would overflow from about 143 million pixels
    // on; the clamp then saturates it.
    const qint64 t = qint64(pixels) * kTwipsPerPixel;
    return qint32(std::clamp<qint64>(t, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

QRect pixelRect(const TwipsGeometry& g) {
    return QRect(twipsToPixels(g[kLeft]), twipsToPixels(g[kTop]), twipsToPixels(g[kWidth]),
                 twipsToPixels(g[kHeight]));
}

TwipsGeometry twipsGeometry(const QRect& pixels) {
    TwipsGeometry g{};
    g[kTop] = pixelsToTwips(pixels.y());
    g[kLeft] = pixelsToTwips(pixels.x());
    g[kHeight] = pixelsToTwips(pixels.height());
    g[kWidth] = pixelsToTwips(pixels.width());
    return g;
}

TwipsGeometry keptTwipsGeometry(const QRect& now, const TwipsGeometry& stored) {
    // Compared in pixels: a stored left of 100 shows at pixel 7, which would convert back to 105,
    // so 100 is kept. One changed edge or size replaces all four values.
    return pixelRect(stored) == now ? stored : twipsGeometry(now);
}

QRect fitOntoScreens(const QRect& wanted, const QList<QRect>& screens) {
    if (screens.isEmpty()) return wanted;
    QRect screen = screens.first();
    qint64 bestArea = 0;
    for (const QRect& s : screens) {
        const QRect overlap = s.intersected(wanted);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Strictly larger, so that of two screens with equal overlap the earlier one in the list
        // wins.
        if (area > bestArea) {
            bestArea = area;
            screen = s;
        }
    }
    if (bestArea == 0) {
        // Wholly off every screen: the nearest one takes it.
        const QPoint c = wanted.center();
        qint64 bestDistance = -1;
        for (const QRect& s : screens) {
            // Distance from the centre to the nearest edge, 0 while the centre lies within the
            // screen's span on this axis. The squares are compared, which needs no root.
            const qint64 dx = c.x() < s.left() ? s.left() - c.x() : std::max(0, c.x() - s.right());
            const qint64 dy = c.y() < s.top() ? s.top() - c.y() : std::max(0, c.y() - s.bottom());
            const qint64 d = dx * dx + dy * dy;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                screen = s;
            }
        }
    }
    // The size is limited before the position, because the upper bound for x and y depends on it.
    // On a screen from 0 to 1920, a window of width 400 wanted at x 1800 moves to 1520.
    const int width = std::clamp(wanted.width(), 1, std::max(1, screen.width()));
    const int height = std::clamp(wanted.height(), 1, std::max(1, screen.height()));
    const int x = std::clamp(wanted.x(), screen.left(), screen.left() + screen.width() - width);
    const int y = std::clamp(wanted.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(x, y, width, height);
}

namespace {

// Edge i of k equal parts of [start, start + length): the parts cover it exactly.
int edge(int start, int length, int i, int k) { return start + int(qint64(length) * i / k); }

}  // namespace

std::vector<QRect> tileRects(int count, const QRect& area, TileOrientation orientation,
                             const QSize& minimum) {
    std::vector<QRect> out;
    if (count <= 0 || area.isEmpty()) return out;
    const bool horizontal = orientation == TileOrientation::Horizontal;
    const int across = horizontal ? area.width() : area.height();
    const int along = horizontal ? area.height() : area.width();
    // Lines: columns for horizontal tiling, rows for vertical tiling.
    const int usual = count <= 3 ? 1 : int(std::floor(std::sqrt(double(count))));
    int lines = usual;
    if (minimum.width() > 0 || minimum.height() > 0) {
        const int minAcross = horizontal ? minimum.width() : minimum.height();
        const int minAlong = horizontal ? minimum.height() : minimum.width();
        // How far the smallest tile of k lines falls short of the minimum, as
        // parts of it: what a window overlaps its neighbours by.
        auto shortfall = [&](int k) {
            // Rounded up: the fullest line has the smallest tiles and decides the shortfall. Five
            // windows in two lines count as three.
            const int mostPerLine = (count + k - 1) / k;
            auto part = [](int size, int least) {
                return least > 0 ? std::max(0.0, double(least - size) / least) : 0.0;
            };
            return part(across / k, minAcross) + part(along / mostPerLine, minAlong);
        };
        // Nearest to the usual grid first, fewer lines before more.
        double best = shortfall(usual);
        // Stops at the first grid without shortfall. Four windows of at least 600 x 100, tiled
        // horizontally on 1000 x 600, are 500 wide in the usual two columns; one column gives 1000
        // x 150 and is taken. On a tie the grid tried earlier stays.
        for (int step = 1; best > 0.0 && step < count; ++step) {
            for (int k : {usual - step, usual + step}) {
                if (k < 1 || k > count) continue;
                const double s = shortfall(k);
                if (s < best) {
                    best = s;
                    lines = k;
                }
            }
        }
    }
    const int perLine = count / lines;
    const int longer = count % lines;  // the last `longer` lines take one window more
    const int acrossStart = horizontal ? area.x() : area.y();
    const int alongStart = horizontal ? area.y() : area.x();
    for (int line = 0; line < lines; ++line) {
        const int n = perLine + (line >= lines - longer ? 1 : 0);
        // Both edges come from the same formula, so a line ends exactly where the next begins:
        // 1000 in three parts is cut at 333 and 666, and the last part takes the odd pixel.
        const int a0 = edge(acrossStart, across, line, lines);
        const int a1 = edge(acrossStart, across, line + 1, lines);
        for (int i = 0; i < n; ++i) {
            const int b0 = edge(alongStart, along, i, n);
            const int b1 = edge(alongStart, along, i + 1, n);
            out.push_back(horizontal ? QRect(a0, b0, a1 - a0, b1 - b0)
                                     : QRect(b0, a0, b1 - b0, a1 - a0));
        }
    }
    return out;
}

}  // namespace shell
