#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <array>
#include <vector>

namespace shell {

// Window positions and sizes are kept in twips, 15 to a pixel, in 32-bit
// values: a 16-bit twips value ends at 2184 pixels, short of a wide screen.
inline constexpr int kTwipsPerPixel = 15;

int twipsToPixels(qint64 twips);
qint32 pixelsToTwips(int pixels);

// A window's normal-state geometry in twips, in the slot order of the settings
// file: top, left, height, width.
using TwipsGeometry = std::array<qint32, 4>;
enum GeometrySlot { kTop = 0, kLeft = 1, kHeight = 2, kWidth = 3 };

QRect pixelRect(const TwipsGeometry& g);
TwipsGeometry twipsGeometry(const QRect& pixels);
// The twips of a window standing at `now`: `stored` while the window still
// stands where those twips put it, so that saving a layout again and again
// does not move it by the rounding to pixels; else its pixels in twips.
TwipsGeometry keptTwipsGeometry(const QRect& now, const TwipsGeometry& stored);

// The rectangle moved (and, when larger, shrunk) so that it lies wholly on one
// of the screens' available areas: the screen it overlaps most, or the nearest
// screen when it overlaps none. An empty list of screens changes nothing.
QRect fitOntoScreens(const QRect& wanted, const QList<QRect>& screens);

// Tiling of `count` windows over `area`. Horizontal tiling stacks wide windows
// one above the other, vertical tiling sets tall windows side by side; from
// four windows on they form a grid whose last column (horizontal) or row
// (vertical) takes the windows left over. Windows that cannot be smaller than
// `minimum` would overlap in smaller tiles and hide each other's edges: the
// grid then takes the number of columns (rows) nearest to its own for which
// every tile is at least that large, or, where none is, the one whose tiles
// fall least short of it.
enum class TileOrientation { Horizontal, Vertical };
std::vector<QRect> tileRects(int count, const QRect& area, TileOrientation orientation,
                             const QSize& minimum = QSize());

}  // namespace shell
