#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "logfiles/report_pages.h"

class QPainter;
class QPrinter;
class QWidget;

namespace platform {
class Dialogs;
}

namespace logfiles {

// What the report reads of the program.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    // Parent of the questions; may be null.
    virtual QWidget* mainWindow() const = 0;
    // The main window's caption (the print job is named after it).
    virtual QString mainCaption() const = 0;
    // The texts of the report pages, as the tables hold them now.
    virtual ReportData reportData() const = 0;
    // The main window's "Printer..." entry shows the printer chosen.
    virtual void setPrinterCaption(const QString& caption) = 0;
};

// The chart windows' pages of the report, in chart-number order.
class ReportChartPages {
public:
    virtual ~ReportChartPages() = default;
    virtual int NrChilds() const = 0;
    // `PrintChart`: chart `chart`'s page on the printer's current page, which
    // is landscape; it starts no page and ends no job.
    virtual void PrintChart(int chart, QPrinter& printer, QPainter& painter,
                            const ReportData& data) = 0;
};

// The report's text pages on a printer page: the canvas stands 800 twips from
// the paper's top left corner and is as large as the upright paper less that
// margin on every side.
namespace report_render {
constexpr int kMarginTwips = 800;
// A TAB in a text moves on to the next multiple of this from the text's start.
constexpr int kTabStopTwips = 480;
// Room kept before the next text on a line; a text that would run into that
// text is cut with an ellipsis (the piece after a TAB that reaches it, too).
constexpr int kColumnGapTwips = 0;
// The canvas font ("Arial", 8 pt, or the sans-serif face that stands for it).
QFont canvasFont();
// The canvas of an upright page of `printer`, the line height of `font` on it
// and its text widths (which ask `printer`: the layout is used while it lives).
ReportLayout layoutFor(const QPrinter& printer, const QFont& font);
// Draws one page of texts; the printer's page must be upright.
void drawPage(QPainter& painter, const QPrinter& printer, const ReportPage& page,
              const QFont& font);
}  // namespace report_render

// "Print report" and "Printer...": the report as one print job (its text
// pages upright, then a landscape page per chart window) on the printer chosen
// for this run of the program, or in a PDF file the user names when no printer
// is installed. The choice is the program's own: the system's default printer
// is never changed.
class ReportPrinting {
public:
    // The installed printers and the system's default among them.
    struct PrinterSystem {
        std::function<QStringList()> printers;
        std::function<QString()> defaultPrinter;
    };
    static PrinterSystem installedPrinters();
    // Asks for a printer among `printers`, `current` preselected; nothing when
    // cancelled.
    using Chooser = std::function<std::optional<QString>(
        QWidget* parent, const QStringList& printers, const QString& current)>;

    // The references must outlive the object; `charts` may be null (no chart pages).
    ReportPrinting(platform::Dialogs& dialogs, ReportHost& host, ReportChartPages* charts);

    void setPrinterSystem(PrinterSystem system) { m_system = std::move(system); }
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    void setChartPages(ReportChartPages* charts) { m_charts = charts; }

    // `mnuPrintReport_Click`: the whole report. True when the job was sent
    // (to the printer, or the PDF file written); false when the PDF dialog was
    // cancelled or the printer or file could not be opened.
    bool mnuPrintReport_Click();
    // `mnuPrinter_Click`: the printer choice; on OK the "Printer..." entry
    // shows "Printer: " and its name. With no printer installed it says that
    // reports go to a PDF file.
    void mnuPrinter_Click();

    // The printer chosen in this run ("" before any choice).
    const QString& chosenPrinter() const { return m_chosen; }
    // The printer a job goes to: the chosen one while it is installed, else
    // the system's default, else the first installed; "" when none is
    // installed (the job then goes to a PDF file).
    QString jobPrinter() const;

    // Prints the report on an open-for-setup printer (a PDF file or a
    // printer); returns the number of pages, 0 when the printer did not open.
    int printReport(QPrinter& printer);

private:
    bool prepareJob(QPrinter& printer);
    QString askPdfFile(QWidget* parent);

    platform::Dialogs& m_dialogs;
    ReportHost& m_host;
    ReportChartPages* m_charts = nullptr;
    PrinterSystem m_system;
    Chooser m_chooser;
    QString m_chosen;
};

}  // namespace logfiles
