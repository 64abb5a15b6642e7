#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace charts {

// Window-free rules that keep a chart's scale numbers and scale labels whole:
// a label longer than its scale is broken into lines, and numbers that would
// run into each other are left out in favour of the scale's ends.

// Pixel width of a text in the scale font.
using TextWidth = std::function<double(const QString&)>;

// The lines of `text` so that each is at most `width` pixels wide: broken at
// blanks first (the blanks at a break are dropped), and a word that is wider
// than `width` by itself is broken between its characters. Every character is
// kept; a text that fits stays one line as it is. With no room at all (width
// 0 or less, or not a number) the text stays one line.
QStringList breakLines(const QString& text, double width, const TextWidth& measure);

// At most `maxLines` of `lines`: what does not fit joins the last line kept,
// which is then shortened to `width` and ends in "…". A label shortened so
// is the exception: a window too small for it even in several lines.
QStringList limitLines(const QStringList& lines, int maxLines, double width,
                       const TextWidth& measure);

// Which of the evenly spaced major ticks 0..n carry their number, so that
// neighbouring numbers keep `gap` pixels between them: every tick (1), only
// the first and the last (n), or only the first (0). `spacing` is the distance
// between two neighbouring ticks; `extents` the size of each tick's number
// along the scale (widths on an X scale, heights on a Y scale), n + 1 of them.
// A spacing of 0 or less, or not a number, leaves only the first.
int labelStep(double spacing, const std::vector<double>& extents, double gap);

// Whether tick k of 0..n carries its number at that step.
bool labelShown(int k, int n, int step);

// The ticks of a scale over [start, start + span] (data units) whose numbers
// show the data times `factor` with `places` decimals. The major ticks stand at
// whole multiples of a round step of the shown numbers (1, 2, 2.5 or 5 times a
// power of ten that the decimals shown name exactly), as near six of them as
// such a step gives, so that every number names the value at its tick; minor
// ticks lie halfway. Nothing when no such step puts two ticks on the scale.
struct ScaleTicks {
    std::vector<double> major;
    std::vector<double> minor;
};
std::optional<ScaleTicks> roundTicks(double start, double span, double factor, int places);

}  // namespace charts
