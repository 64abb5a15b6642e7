/*
 * Decides how a chart scale's texts fit the room they have. A long label is wrapped by breakLines
 * and can then be cut by limitLines; the numbers at evenly spaced ticks are thinned by labelStep,
 * whose result labelShown applies to each tick. roundTicks picks the tick positions themselves, so
 * that the numbers come out round. Text sizes come from the caller, and nothing is kept between
 * calls.
 */
#include "charts/engine/axis_fit.h"

#include <cmath>
#include <cstdlib>

namespace charts {

namespace {

// Greedy: as many characters as fit, at least one per line.
void breakWord(const QString& word, double width, const TextWidth& measure, QStringList& lines) {
    QString line;
    for (const QChar ch : word) {
        if (!line.isEmpty() && measure(line + ch) > width) {
            lines << line;
            line.clear();
        }
        line += ch;
    }
    if (!line.isEmpty()) lines << line;
}

}  // namespace

QStringList breakLines(const QString& text, double width, const TextWidth& measure) {
    // Written as a negation so that a NaN width also ends here.
    if (!(width > 0.0) || measure(text) <= width) return {text};
    QStringList lines;
    QString line;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (measure(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty()) lines << line;
        line.clear();
        if (measure(word) <= width) {
            line = word;
        } else {
            // With room for three equally wide characters, "abcdefgh" adds "abc", "def" and "gh";
            // "gh" is then taken back as the current line.
            breakWord(word, width, measure, lines);
            // The word's last piece may still take the next word beside it.
            if (!lines.isEmpty()) line = lines.takeLast();
        }
    }
    if (!line.isEmpty()) lines << line;
    if (lines.isEmpty()) lines << text;  // blanks only
    return lines;
}

QStringList limitLines(const QStringList& lines, int maxLines, double width,
                       const TextWidth& measure) {
    if (maxLines < 1 || lines.size() <= maxLines) return lines;
    QStringList kept = lines.mid(0, maxLines - 1);
    QString last = lines.mid(maxLines - 1).join(QLatin1Char(' '));
    const QString ellipsis(QChar(0x2026));
    while (!last.isEmpty() && measure(last + ellipsis) > width) last.chop(1);
    kept << last.trimmed() + ellipsis;
    return kept;
}

int labelStep(double spacing, const std::vector<double>& extents, double gap) {
    const int n = static_cast<int>(extents.size()) - 1;
    if (n < 1 || !(spacing > 0.0) || !std::isfinite(spacing)) return 0;
    // Two neighbouring numbers, centred on their ticks, need half of each extent plus the gap.
    // With six numbers 40 wide, spacing 30 and gap 4, step 1 fails (30 < 44) and step 5 fits
    // (150), which leaves the two ends.
    for (int step : {1, n}) {
        bool fits = true;
        for (int k = 0; k + step <= n && fits; k += step) {
            fits = step * spacing >= (extents[k] + extents[k + step]) / 2.0 + gap;
        }
        if (fits) return step;
    }
    return 0;
}

bool labelShown(int k, int n, int step) {
    if (k < 0 || k > n) return false;
    if (step <= 0) return k == 0;
    return k % step == 0;
}

std::optional<ScaleTicks> roundTicks(double start, double span, double factor, int places) {
    constexpr int kUsualTicks = 6;  // as many as an evenly divided scale has
    if (!(span > 0.0) || !(factor > 0.0) || !std::isfinite(start) || !std::isfinite(span) ||
        !std::isfinite(factor) || places < 0 || places > 15) {
        return std::nullopt;
    }
    const double lo = start * factor;
    const double hi = (start + span) * factor;
    const double range = hi - lo;
    if (!(range > 0.0) || !std::isfinite(range)) return std::nullopt;
    const double unit = std::pow(10.0, -places);  // the last decimal shown
    // The 1e-9 leeway still counts a tick that rounding has pushed just past an end of the scale.
    auto ticksOf = [&](double step) {
        return static_cast<long long>(std::floor(hi / step + 1e-9) - std::ceil(lo / step - 1e-9)) +
               1;
    };

    // Of the round steps that the decimals shown name exactly, the one whose
    // tick count comes nearest the usual one; the fewer ticks on a tie.
    double step = 0.0;
    long long bestMiss = 0;
    // For 0 to 10 without decimals, 10 / 5 = 2 gives e0 = 0; step 1 makes 11 ticks, 2 makes 6 and
    // 5 makes 3, so 2 wins.
    const int e0 = static_cast<int>(std::floor(std::log10(range / (kUsualTicks - 1))));
    for (int e = e0 - 1; e <= e0 + 1; ++e) {
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double candidate = m * std::pow(10.0, e);
            const double units = candidate / unit;
            // The step must be a whole number of last decimals: with places 0, 2.5 is refused and
            // 25 passes.
            if (units < 1.0 - 1e-9 || std::fabs(units - std::round(units)) > 1e-6 * units) continue;
            const long long count = ticksOf(candidate);
            if (count < 2) continue;
            const long long miss = std::llabs(count - kUsualTicks);
            if (step == 0.0 || miss < bestMiss || (miss == bestMiss && candidate > step)) {
                step = candidate;
                bestMiss = miss;
            }
        }
    }
    if (!(step > 0.0)) return std::nullopt;

    ScaleTicks ticks;
    const double tolerance = 1e-9 * step;
    const double first = std::ceil(lo / step - 1e-9) * step;
    for (long long i = 0, n = ticksOf(step); i < n; ++i) {
        // Multiplying from the first tick keeps rounding errors from adding up along the scale.
        double v = first + static_cast<double>(i) * step;
        if (std::fabs(v) < tolerance) v = 0.0;
        ticks.major.push_back(v / factor);
    }
    // Starts half a step early, since a minor tick may lie before the first major one.
    for (double v = first - step / 2; v <= hi + tolerance; v += step) {
        if (v >= lo - tolerance) ticks.minor.push_back(v / factor);
    }
    return ticks;
}

}  // namespace charts
