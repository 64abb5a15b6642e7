/*
 * Prints a chart as one landscape page and builds the pen formulas shown on it. `DoPrint` picks a
 * printer or a PDF file, opens the painter and hands over to `PrintChart`, which lays the page out
 * in twips and converts to device units only when painting. The caller of `PrintChart` owns the
 * painter and the page, so several charts can share one job. The rest of the program is reached
 * through the `Host` callbacks, of which only `jobPrinter` has a default.
 */
#include "charts/interaction/chart_printing.h"

#include <qwt_plot.h>
#include <qwt_plot_renderer.h>

#include <QDateTime>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "charts/engine/chart_context.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/interaction/pen_description.h"
#include "platform/dialogs.h"
#include "recording/log_writer.h"
#include "shell/helpers.h"
#include "shell/program_state.h"

namespace charts {

namespace {

constexpr double kTwipsPerInch = 1440.0;

// The page's font: the sans-serif face of the page window, 8 points.
QFont pageFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.0);
    return font;
}

}  // namespace

// ---- pen formulas --------------------------------------------------------------------

QString PenFormulas::CreateLabelInfo(const frmChart& chart, int i) {
    // The index is checked first because it addresses both the settings table and the legend
    // labels. A number that is no pen gives an empty formula.
    if (!ChartTables::validPen(i)) return QString();
    PenSlots S{};
    for (int j = 0; j < ChartTables::kPenSlots; ++j) {
        S[static_cast<std::size_t>(j)] = m_ctx.tables.PenSettings(chart.ChartNr, i, j);
    }
    PenDescriptionSources src;
    src.PrimaryServer = m_servers.PrimaryServer;
    src.AdditionalServer = m_servers.AdditionalServer;
    // The advanced-data table is optional. Without it `AdvCount` and `advData` keep their
    // defaults. The lambda holds a bare pointer, which is enough because `src` is local to this
    // call.
    if (const recording::AdvancedData* adv = m_ctx.advanced) {
        src.AdvCount = adv->AdvCount();
        src.advData = [adv](int row, int field) { return adv->AdvData(row, field); };
    }
    src.dc = m_ctx.state.decimalChars;
    // The name as the legend last showed it.
    const QLabel* label = chart.PenDisp(i);
    const QString name = label ? label->text() : m_ctx.tables.ChartNames(chart.ChartNr, i);
    // The `charts::` prefix is needed: inside this method the plain name would find the member
    // function, which hides the free one.
    return charts::CreateLabelInfo(name, S, src);
}

// ---- printing ------------------------------------------------------------------------

ChartPrinting::ChartPrinting(ChartContext& context, PenDescriptions& formulas,
                             platform::Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_ctx(context), m_formulas(formulas), m_dialogs(dialogs) {
    // Installs the default `jobPrinter`, so that the object can print before a host is set.
    setHost({});
}

void ChartPrinting::setHost(Host host) {
    m_host = std::move(host);
    // An empty `jobPrinter` is replaced here on every call, while the other callbacks may stay
    // empty and are tested where they are used.
    if (!m_host.jobPrinter) m_host.jobPrinter = &ChartPrinting::installedJobPrinter;
}

QString ChartPrinting::installedJobPrinter() {
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty()) return QString();
    const QString system = QPrinterInfo::defaultPrinterName();
    // The default printer's name can be empty or missing from the list, so it is used only when
    // the list contains it.
    return printers.contains(system) ? system : printers.constFirst();
}

QImage ChartPrinting::chartPicture(frmChart& chart) {
    const QSize size(kPictureWidthTwips / frmChart::kTwipsPerPixel,
                     kPictureHeightTwips / frmChart::kTwipsPerPixel);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    RtChart* rt = chart.rtChart();
    // A chart without a plot still gives a white picture of full size, so the page layout does not
    // change.
    if (!rt || !rt->plot()) return image;
    // Settings and points still waiting for the chart's next tick are taken over first.
    rt->replotNow();
    QwtPlotRenderer renderer;
    renderer.renderTo(rt->plot(), image);
    return image;
}

void ChartPrinting::PrintChart(frmChart& chart, QPrinter& printer, QPainter& painter) {
    // Without a host callback the LOG file name and its dates stay empty; the report date and time
    // are filled in either way.
    ChartPageTexts texts = m_host.pageTexts ? m_host.pageTexts() : ChartPageTexts();
    // The forms of the LOG file's dates beside it on the line.
    const QDateTime now = QDateTime::currentDateTime();
    texts.reportDate = recording::logDateText(now);
    texts.reportTime = recording::logTimeText(now);
    PrintChart(chart, printer, painter, std::move(texts));
}

void ChartPrinting::PrintChart(frmChart& chart, QPrinter& printer, QPainter& painter,
                               ChartPageTexts texts) {
    const int c = chart.ChartNr;
    // At 600 dots per inch this is 600 / 1440 = 0.417, so the left text edge at 1000 twips lies
    // 417 device units in. The layout below divides by this value, hence the test that it is above
    // zero.
    const double dpt = printer.resolution() / kTwipsPerInch;  // device units per twip
    if (!(dpt > 0.0)) return;
    // Overwrites a chart name passed in by the caller, so each page of a shared job carries its
    // own chart's name.
    texts.chartName = m_ctx.tables.ChartNames(c, ChartTables::kChartNameEntry);
    std::vector<std::pair<int, QString>> formulas;
    for (int p = 0; p < frmChart::kPens; ++p) {
        if (m_ctx.tables.PenSettings(c, p, pen_slot::kDrawn) != 1.0f) continue;
        formulas.emplace_back(p, m_formulas.CreateLabelInfo(chart, p));
    }

    // The texts stand above the chart picture, on the same canvas.
    QFont font = pageFont();
    QFont bold = font;
    bold.setBold(true);
    // Metrics taken for the printer are in device units; dividing by `dpt` gives the twips the
    // page layout expects. The bold title is measured apart from the normal lines.
    const double titleLine = QFontMetricsF(bold, &printer).lineSpacing() / dpt;
    const double line = QFontMetricsF(font, &printer).lineSpacing() / dpt;
    const std::vector<PlacedText> placed = chartPageTexts(texts, formulas, titleLine, line);
    const double pictureTop = chartPictureTop(placed, std::max(titleLine, line));

    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const QSizeF pictureSize(kPictureWidthTwips, kPictureHeightTwips);
    const QSizeF canvas(kPictureWidthTwips, pictureTop + kPictureHeightTwips);
    const CanvasPlace place = placeCanvas(canvas, page.size() / dpt);
    // `s` includes the shrink factor, `origin` does not: `place.left` and `place.top` are already
    // positions on the page, while points on the canvas still have to be scaled.
    const double s = dpt * place.scale;
    const QPointF origin(place.left * dpt, place.top * dpt);
    auto at = [&](double x, double y) { return origin + QPointF(x * s, y * s); };

    // Font and pen are changed below; the save and restore give the caller its painter back as it
    // was.
    painter.save();
    painter.fillRect(QRectF(at(0, 0), canvas * s), Qt::white);
    const QImage picture = chartPicture(chart);
    painter.drawImage(QRectF(at(0, pictureTop), pictureSize * s), picture);

    // The fonts shrink with the canvas. At their full size the lines would outgrow the places laid
    // out for them.
    font.setPointSizeF(font.pointSizeF() * place.scale);
    bold.setPointSizeF(bold.pointSizeF() * place.scale);
    for (const PlacedText& t : placed) {
        // Only the title has no pen and stands at 0: the dates line has no pen either, but starts
        // at least 120 twips down.
        QFont f = t.pen < 0 && t.y == 0.0 ? bold : font;
        QColor colour = Qt::black;
        // Title, dates and a pen without a legend label stay black and upright.
        if (const QLabel* label = t.pen >= 0 ? chart.PenDisp(t.pen) : nullptr) {
            // As the legend shows the pen: italic for an advanced-data source,
            // underlined when it feeds a fit, in the pen's colour.
            f.setItalic(label->font().italic());
            f.setUnderline(label->font().underline());
            colour = label->palette().color(QPalette::WindowText);
        }
        painter.setFont(f);
        painter.setPen(colour);
        // Measured with the finished font, after scaling and the legend's style, since both change
        // the width.
        const QFontMetricsF metrics(f, &printer);
        const QPointF topLeft = at(t.x, t.y);
        painter.drawText(
            QRectF(topLeft, QSizeF(metrics.horizontalAdvance(t.text) + 1.0, metrics.lineSpacing())),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, t.text);
    }
    painter.restore();
}

QString ChartPrinting::askPdfFile() {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = QStringLiteral("Print Chart to PDF File");
    request.filter = QStringLiteral("PDF file (*.pdf)|*.pdf");
    // The dialog starts in the LOG file's folder when the host can name that file.
    if (m_host.pageTexts) request.startPath = shell::FolderOfPath(m_host.pageTexts().LogFileName);
    return platform::askFileToWrite(m_dialogs, m_parent, request, QStringLiteral("pdf"));
}

bool ChartPrinting::DoPrint(frmChart& chart) {
    // The file dialog can let other events in, and the chart may be closed meanwhile. The pointer
    // is checked before the chart is used again.
    QPointer<frmChart> alive(&chart);
    QPrinter printer(QPrinter::HighResolution);
    const QString name = m_host.jobPrinter ? m_host.jobPrinter() : QString();
    if (name.isEmpty()) {
        const QString path = askPdfFile();
        if (path.isEmpty() || !alive) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
    }
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Report: ") + chart.windowTitle());

    QPainter painter;
    // A printer or file that does not open shows up here. The message names the file for a PDF job
    // and the printer otherwise.
    if (!painter.begin(&printer)) {
        platform::MessageRequest failed;
        failed.text = printer.outputFormat() == QPrinter::PdfFormat
                          ? QStringLiteral("File error !\r\n") + printer.outputFileName()
                          : QStringLiteral("Printer error !\r\n") + name;
        failed.icon = platform::MessageIcon::Critical;
        m_dialogs.message(m_parent, failed);
        return false;
    }
    PrintChart(chart, printer, painter);
    // Ends the print job; the caption is updated only after that, and only for a real printer, not
    // for a PDF file.
    painter.end();
    if (printer.outputFormat() == QPrinter::NativeFormat && m_host.setPrinterCaption) {
        m_host.setPrinterCaption(QStringLiteral("Printer: ") + printer.printerName());
    }
    return true;
}

}  // namespace charts
