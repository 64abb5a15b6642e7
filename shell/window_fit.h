#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QComboBox;
class QFontMetrics;
class QWidget;

namespace shell {

// Where a new window of `size` opens: centred on `parent` (the frame of the
// window it belongs to), or on the first screen when it has none, and moved
// (shrunk when larger) onto the screen that shows it most.
QRect centredPlace(const QSize& size, const QRect& parent, const QList<QRect>& screens);

// The frame of a window whose inner area of size `area` must show `children`
// (their bounding rectangle, in the area's coordinates) whole: the frame
// grows right and down by what the children reach beyond the area, and is
// then moved (shrunk when larger) onto the screen it overlaps most.
QRect grownToHold(const QRect& frame, const QSize& area, const QRect& children,
                  const QList<QRect>& screens);

// Moves the top-level `window` to the centre of `parent`'s frame (of the
// screen when `parent` is null), on the screens' available areas. For windows
// that Qt does not place itself (plain widgets with window flags) and for
// those placed before their first show.
void centreOnParent(QWidget* window, const QWidget* parent);

// How much larger than the 8-point design font, whose lines are 13 pixels
// high, the font of `fm` is; never below 1. A window laid out in twips of the
// design multiplies its places by it, so that it grows with its font.
double designFontScale(const QFontMetrics& fm);

// The list of `box` is at least as wide as its widest entry, however narrow
// the box, and stays so while its entries change.
void keepPopupWide(QComboBox* box);

}  // namespace shell
