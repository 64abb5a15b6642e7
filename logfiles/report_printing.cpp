/*
 * Prints a report as one job: text pages drawn upright, then chart pages in landscape. prepareJob
 * first settles the target, either the printer jobPrinter names or a PDF file. printReport then
 * takes one copy of the host's data, has it split into pages by a layout measured on that same
 * printer, and draws them. Positions are kept in twips and turned into device units while drawing.
 * The menu choice is held in m_chosen, which jobPrinter checks again against the installed
 * printers for each job.
 */
#include "logfiles/report_printing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextOption>
#include <cmath>

#include "logfiles/frm_printer_choice.h"
#include "platform/dialogs.h"
#include "shell/helpers.h"

namespace logfiles {

namespace report_render {

namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerInch = 1440.0;

// Device units of `printer` per twip.
double scale(const QPrinter& printer) { return printer.resolution() / kTwipsPerInch; }

// Red sits in the lowest byte and blue in the third, the reverse of the usual 0xRRGGBB order:
// 0xFF8000 gives red 0, green 128, blue 255.
QColor windowsColour(quint32 value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

}  // namespace

QFont canvasFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

// The shorter paper side is taken as the width, so the result is the same whichever way the page
// is turned. A4 at 595 x 842 points is 11900 x 16840 twips, which leaves a canvas of 10300 x 15240
// after both margins.
ReportLayout layoutFor(const QPrinter& printer, const QFont& font) {
    const QRectF paper = printer.pageLayout().fullRectPoints();
    const double width = std::min(paper.width(), paper.height()) * kTwipsPerPoint;
    const double height = std::max(paper.width(), paper.height()) * kTwipsPerPoint;
    ReportLayout layout;
    layout.width = int(width) - 2 * kMarginTwips;
    layout.height = int(height) - 2 * kMarginTwips;
    const QFontMetricsF metrics(font, &printer);
    // Font metrics made for the printer are in its device units, so dividing by the scale brings
    // them back to twips. The lower bound of 1 keeps the line height from rounding to zero.
    layout.lineHeight = std::max(1, int(std::lround(metrics.lineSpacing() / scale(printer))));
    const QPrinter* device = &printer;
    // The font is captured by copy but the printer by address, so the layout must not outlive the
    // printer. Widths are rounded up so that a text is not reported narrower than it prints.
    layout.textWidth = [device, font](const QString& text, bool bold, bool italic) {
        QFont f = font;
        f.setBold(bold);
        f.setItalic(italic);
        const QFontMetricsF m(f, device);
        return int(std::ceil(m.horizontalAdvance(text) / scale(*device)));
    };
    return layout;
}

void drawPage(QPainter& painter, const QPrinter& printer, const ReportPage& page,
              const QFont& font) {
    const double s = scale(printer);
    // Unlike layoutFor, this takes the page as it is turned now, so a landscape page would move
    // the right limit outward.
    const double paperWidth = printer.pageLayout().fullRectPoints().width() * kTwipsPerPoint * s;
    const double tabStop = kTabStopTwips * s;
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    for (const ReportText& t : page.texts) {
        QFont f = font;
        f.setBold(t.bold);
        f.setUnderline(t.underline);
        f.setItalic(t.italic);
        painter.setFont(f);
        painter.setPen(windowsColour(t.colour));
        const QFontMetricsF metrics(f, painter.device());
        // A text stops short of the next text on its line, so that columns
        // stay readable when a text is wider than its column.
        double right = paperWidth;
        // Texts count as being on one line only when their y values are equal, and the nearest one
        // starting further right sets the limit. Two texts with the same x do not limit each
        // other.
        for (const ReportText& other : page.texts) {
            if (other.y == t.y && other.x > t.x)
                right = std::min(right, (kMarginTwips + other.x) * s);
        }
        const double left = (kMarginTwips + t.x) * s;
        const double top = (kMarginTwips + t.y) * s;
        // The pieces between TABs, each at the first tab stop (counted from
        // the text's start) after the piece before it.
        const QStringList pieces = t.text.split(QLatin1Char('\t'));
        // With stops every 480 twips, a piece ending 500 twips from the start puts the next one at
        // 960. A piece ending exactly on 480 also moves on to 960, so a TAB always advances.
        double x = left;
        for (int k = 0; k < pieces.size(); ++k) {
            if (k > 0) x = left + (std::floor((x - left) / tabStop) + 1.0) * tabStop;
            const double room = right - x - kColumnGapTwips * s;
            // Later pieces would start even further right, so the rest of the text is dropped
            // here.
            if (room < 1.0) break;
            const QString& piece = pieces.at(k);
            const QRectF box(x, top, room, metrics.lineSpacing());
            painter.drawText(box, metrics.elidedText(piece, Qt::ElideRight, room), option);
            // The full width is added even if the piece was cut. That carries x past the right
            // limit, and the next piece then ends the loop instead of being drawn over the
            // neighbouring text.
            x += metrics.horizontalAdvance(piece);
        }
    }
}

}  // namespace report_render

// Both entries are functions, not stored lists, so Qt is asked again at each use and a change of
// printers during the run can be noticed.
ReportPrinting::PrinterSystem ReportPrinting::installedPrinters() {
    return {[] { return QPrinterInfo::availablePrinterNames(); },
            [] { return QPrinterInfo::defaultPrinterName(); }};
}

ReportPrinting::ReportPrinting(platform::Dialogs& dialogs, ReportHost& host,
                               ReportChartPages* charts)
    : m_dialogs(dialogs),
      m_host(host),
      m_charts(charts),
      m_system(installedPrinters()),
      m_chooser(&frmPrinterChoice::ask) {}

// A chosen printer that has disappeared is passed over but not forgotten: m_chosen stays, and
// takes effect again once the name is back in the list.
QString ReportPrinting::jobPrinter() const {
    const QStringList printers = m_system.printers ? m_system.printers() : QStringList();
    if (printers.isEmpty()) return QString();
    if (printers.contains(m_chosen)) return m_chosen;
    const QString system = m_system.defaultPrinter ? m_system.defaultPrinter() : QString();
    return printers.contains(system) ? system : printers.constFirst();
}

void ReportPrinting::mnuPrinter_Click() {
    QWidget* parent = m_host.mainWindow();
    const QStringList printers = m_system.printers ? m_system.printers() : QStringList();
    if (printers.isEmpty()) {
        m_dialogs.inform(parent,
                         QStringLiteral("No printer is installed: reports are printed to a PDF "
                                        "file that you name."));
        return;
    }
    if (!m_chooser) return;
    const std::optional<QString> choice = m_chooser(parent, printers, jobPrinter());
    // Cancelling or an empty name leaves both the earlier choice and the menu caption as they
    // were.
    if (!choice || choice->isEmpty()) return;
    m_chosen = *choice;
    m_host.setPrinterCaption(QStringLiteral("Printer: ") + m_chosen);
}

QString ReportPrinting::askPdfFile(QWidget* parent) {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = QStringLiteral("Print Report to PDF File");
    request.filter = QStringLiteral("PDF file (*.pdf)|*.pdf");
    request.startPath = shell::FolderOfPath(m_host.reportData().LogFileName);
    return platform::askFileToWrite(m_dialogs, parent, request, QStringLiteral("pdf"));
}

// Sets up the target without opening it; that happens in printReport. False means that no printer
// is installed and no PDF name was given, and the caller then ends without a message.
bool ReportPrinting::prepareJob(QPrinter& printer) {
    const QString name = jobPrinter();
    if (!name.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
        return true;
    }
    const QString path = askPdfFile(m_host.mainWindow());
    if (path.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
}

bool ReportPrinting::mnuPrintReport_Click() {
    QPrinter printer(QPrinter::HighResolution);
    if (!prepareJob(printer)) return false;
    // A count of zero is how printReport signals that the painter could not start on the target.
    if (printReport(printer) > 0) return true;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        platform::MessageRequest failed;
        failed.text = QStringLiteral("File error !\r\n") + printer.outputFileName();
        failed.icon = platform::MessageIcon::Critical;
        m_dialogs.message(m_host.mainWindow(), failed);
    }
    return false;
}

int ReportPrinting::printReport(QPrinter& printer) {
    // Full-page mode puts the origin at the paper's corner, not at the printable area's, which the
    // margin added in drawPage relies on. This and the orientation must be set before the layout
    // is measured and the painter begins.
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("Report: ") + m_host.mainCaption());
    const QFont font = report_render::canvasFont();
    // One copy serves the text pages and the charts, so both show the same state of the tables.
    const ReportData data = m_host.reportData();
    const std::vector<ReportPage> pages =
        PrintReportPage(data, report_render::layoutFor(printer, font));

    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    int printed = 0;
    for (const ReportPage& page : pages) {
        // Starting the painter already opens the first page, so a new one is asked for only from
        // the second page on.
        if (printed > 0 && !printer.newPage()) break;
        report_render::drawPage(painter, printer, page, font);
        ++printed;
    }
    const int charts = m_charts ? m_charts->NrChilds() : 0;
    for (int c = 1; c <= charts; ++c) {
        // The layout takes effect with the new page.
        printer.setPageOrientation(QPageLayout::Landscape);
        if (!printer.newPage()) break;
        m_charts->PrintChart(c, printer, painter, data);
        ++printed;
    }
    painter.end();
    return printed;
}

}  // namespace logfiles
