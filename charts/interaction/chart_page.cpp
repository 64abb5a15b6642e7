/*
 * Works out the text and geometry of a printed chart page as plain values, with no printer or
 * painter. `chartPageTexts` places the lines, `chartPictureTop` takes its result to find where the
 * picture starts, and `placeCanvas` then fits the whole canvas on the page.
 */
#include "charts/interaction/chart_page.h"

#include <algorithm>

namespace charts {

QString chartPageTitle(const ChartPageTexts& t) {
    if (t.chartName.isEmpty()) return t.LogFileName;
    return t.chartName + QStringLiteral("  -  ") + t.LogFileName;
}

QString chartPageDates(const ChartPageTexts& t) {
    return QStringLiteral("Measurement started: ") + t.MeasurementStartDate + QLatin1Char('/') +
           t.MeasurementStartTime + QStringLiteral("   LOG-file created: ") + t.LogCreatedDate +
           QLatin1Char('/') + t.LogCreatedTime + QStringLiteral("   Report: ") + t.reportDate +
           QLatin1Char('/') + t.reportTime;
}

std::vector<PlacedText> chartPageTexts(const ChartPageTexts& t,
                                       const std::vector<std::pair<int, QString>>& formulas,
                                       double titleLineTwips, double lineTwips) {
    std::vector<PlacedText> texts;
    texts.push_back({chartPageTitle(t), kPageTextLeftTwips, 0.0, -1});
    // With both line heights at 200 twips the dates stand at 0 + 200 + 120 = 320 and end at 520,
    // so the formulas stay at 600. At 300 each the dates stand at 420 and end at 720, which moves
    // the formulas to 720.
    const double datesTop = std::max(0.0, titleLineTwips) + kDatesGapTwips;
    texts.push_back({chartPageDates(t), kPageTextLeftTwips, datesTop, -1});
    const double penTop = std::max(kPenLineTopTwips, datesTop + std::max(0.0, lineTwips));
    double x = kPageTextLeftTwips;
    for (const auto& [pen, formula] : formulas) {
        texts.push_back({formula, x, penTop, pen});
        // A formula of 10 characters at 1000 puts the next one at 1000 + 800 + 300 = 2100.
        x += kTwipsPerFormulaChar * formula.size() + kFormulaGapTwips;
    }
    return texts;
}

double chartPictureTop(const std::vector<PlacedText>& texts, double lineTwips) {
    double bottom = 0.0;
    for (const PlacedText& t : texts) bottom = std::max(bottom, t.y + std::max(0.0, lineTwips));
    return bottom + kPictureGapTwips;
}

CanvasPlace placeCanvas(const QSizeF& canvas, const QSizeF& page) {
    CanvasPlace place;
    // An empty canvas or page keeps scale 1, which avoids a division by zero. A 15600 x 12000
    // canvas on a 15840 x 11000 page gets scale 11000 / 12000 = 0.917, left 770 and top 0.
    if (canvas.width() > 0.0 && canvas.height() > 0.0 && page.width() > 0.0 &&
        page.height() > 0.0) {
        place.scale =
            std::min({1.0, page.width() / canvas.width(), page.height() / canvas.height()});
    }
    place.left = page.width() / 2.0 - canvas.width() * place.scale / 2.0;
    place.top = page.height() / 2.0 - canvas.height() * place.scale / 2.0;
    return place;
}

}  // namespace charts
