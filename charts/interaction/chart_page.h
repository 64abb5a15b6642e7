#pragma once

#include <QSizeF>
#include <QString>
#include <vector>

namespace charts {

// The printed page of a chart, without the printer: the texts over the chart
// picture and where they stand, and where the composed canvas goes on the
// page. Places are twips from the canvas's (or the page's) top left corner.

// What the page's title and dates line say.
struct ChartPageTexts {
    QString chartName;
    QString LogFileName;
    QString MeasurementStartDate;
    QString MeasurementStartTime;
    QString LogCreatedDate;
    QString LogCreatedTime;
    // Now, in the date and time forms of the LOG file like the dates above.
    QString reportDate;
    QString reportTime;
};

// The chart name, "  -  " and the LOG file; the LOG file alone for a chart
// without a name (empty without either).
QString chartPageTitle(const ChartPageTexts& t);
// "Measurement started: d/t   LOG-file created: d/t   Report: d/t".
QString chartPageDates(const ChartPageTexts& t);

constexpr double kPageTextLeftTwips = 1000.0;
constexpr double kDatesGapTwips = 120.0;       // between the title line and the dates line
constexpr double kPenLineTopTwips = 600.0;     // the line of the pen formulas
constexpr double kTwipsPerFormulaChar = 80.0;  // a fixed estimate, not a measured width
constexpr double kFormulaGapTwips = 300.0;
constexpr double kPictureGapTwips = 120.0;  // between the texts and the chart picture

struct PlacedText {
    QString text;
    double x = 0.0;
    double y = 0.0;
    int pen = -1;  // the pen whose formula it is; -1 title and dates
};

// The title at (1000, 0), the dates line 120 twips below the title line
// (`titleLineTwips` high), and the formulas of the drawn pens side by side on
// the line at 600 (lower when the dates line, `lineTwips` high, reaches it):
// the first at 1000, each next one 80 twips per character of the one before
// plus 300 further right. Nothing wraps or clips them.
// `formulas` holds pen index and formula of each drawn pen, in pen order.
std::vector<PlacedText> chartPageTexts(const ChartPageTexts& t,
                                       const std::vector<std::pair<int, QString>>& formulas,
                                       double titleLineTwips, double lineTwips = 0.0);
// Where the chart picture starts on the canvas: below the lowest of the texts
// (each line `lineTwips` high) and a gap, so that no text stands on the plot.
double chartPictureTop(const std::vector<PlacedText>& texts, double lineTwips);

// Where a canvas goes on a page (both in twips): centred, at its own size;
// one larger than the page is made smaller, keeping its shape, until it fits.
struct CanvasPlace {
    double left = 0.0;
    double top = 0.0;
    double scale = 1.0;
};
CanvasPlace placeCanvas(const QSizeF& canvas, const QSizeF& page);

}  // namespace charts
