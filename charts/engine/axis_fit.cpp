#include "charts/engine/axis_fit.h"

#include <cmath>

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

}  // namespace charts
