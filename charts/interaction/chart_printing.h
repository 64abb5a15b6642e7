#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>

#include "charts/engine/chart_interaction.h"
#include "charts/interaction/chart_page.h"

class QPainter;
class QPrinter;
class QWidget;

namespace platform {
class Dialogs;
}
namespace shell {
struct ServerSettings;
}

namespace charts {

class ChartCollection;
struct ChartContext;

// `CreateLabelInfo` of the chart windows: a pen's formula after the name its
// legend label shows, from the pen's slots, the server names and the advanced
// data table.
class PenFormulas : public PenDescriptions {
public:
    // The references must outlive the object.
    PenFormulas(const ChartContext& context, const shell::ServerSettings& servers)
        : m_ctx(context), m_servers(servers) {}
    QString CreateLabelInfo(const frmChart& chart, int i) override;

private:
    const ChartContext& m_ctx;
    const shell::ServerSettings& m_servers;
};

// A chart on paper: `PrintChart` paints a chart's landscape page (its title,
// dates and pen formulas, and below them the chart's picture) onto a printer's
// current page; `DoPrint` makes a one-page print job of it, on the printer
// chosen for the program, or into a PDF file the user names when no printer
// is installed. The chart's picture is rendered for the page directly: the
// windows and the clipboard stay as they are.
class ChartPrinting : public QObject {
    Q_OBJECT

public:
    // The chart control's picture on the page: the size it takes in a
    // maximised chart window of a main window 16000 x 12000 twips large, with
    // the bars and the chart's toolbar hidden.
    static constexpr int kPictureWidthTwips = 15600;
    static constexpr int kPictureHeightTwips = 10500;

    // What a print job reads of the rest of the program.
    struct Host {
        // The LOG file and the dates of the page (the chart name and the
        // report's date and time are filled in here).
        std::function<ChartPageTexts()> pageTexts;
        // The printer the program prints on; "" when none is installed, and
        // the page goes to a PDF file. Default: the system's default printer,
        // else the first installed.
        std::function<QString()> jobPrinter;
        // The main window's "Printer..." entry shows the printer a job went to.
        std::function<void(const QString&)> setPrinterCaption;
    };

    // The references must outlive the object.
    ChartPrinting(ChartContext& context, PenDescriptions& formulas, platform::Dialogs& dialogs,
                  QObject* parent = nullptr);

    void setHost(Host host);
    const Host& host() const { return m_host; }
    // Parent of the file dialog and messages; may be null.
    void setParentWindow(QWidget* parent) { m_parent = parent; }

    // `PrintChart`: the chart's page on the printer's current page, centred
    // (made smaller only when it does not fit). Starts no job and no page.
    // The LOG file and dates come from the host, the report's date and time
    // are now.
    void PrintChart(frmChart& chart, QPrinter& printer, QPainter& painter);
    // The same with the LOG file and the dates a caller's job shows on all
    // its pages (the report's); the chart name is the chart's own.
    void PrintChart(frmChart& chart, QPrinter& printer, QPainter& painter, ChartPageTexts texts);
    // `DoPrint`: a one-page job of `PrintChart`, landscape. False when the
    // PDF file was not named or the printer or the file did not open.
    bool DoPrint(frmChart& chart);

    // The chart control's picture at the page's size.
    static QImage chartPicture(frmChart& chart);
    // The system's default printer while it is installed, else the first
    // installed; "" when none is.
    static QString installedJobPrinter();

private:
    QString askPdfFile();

    ChartContext& m_ctx;
    PenDescriptions& m_formulas;
    platform::Dialogs& m_dialogs;
    Host m_host;
    QPointer<QWidget> m_parent;
};

}  // namespace charts
