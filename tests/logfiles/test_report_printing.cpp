// The printed report through QPrinter into a PDF file (no printer is
// installed here), and the printer choice against a printer list of the test.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "logfiles/frm_printer_choice.h"
#include "logfiles/report_printing.h"
#include "platform/dialogs.h"
#include "tests/comm/qt_print.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/support/test_support.h"

using namespace logfiles;
using platform::Answer;

namespace {

class FakeReportHost : public ReportHost {
public:
    QWidget* mainWindow() const override { return nullptr; }
    QString mainCaption() const override { return QStringLiteral("Orvane - run7.txt"); }
    ReportData reportData() const override { return data; }
    void setPrinterCaption(const QString& caption) override { printerCaption = caption; }
    ReportData data;
    QString printerCaption;
};

class FakeChartPages : public ReportChartPages {
public:
    int NrChilds() const override { return count; }
    void PrintChart(int chart, QPrinter& printer, QPainter& painter, const ReportData&) override {
        printed.push_back(chart);
        landscape.push_back(printer.pageLayout().orientation() == QPageLayout::Landscape);
        painter.drawText(QPointF(1000, 1000), QStringLiteral("Chart %1").arg(chart));
    }
    int count = 0;
    std::vector<int> printed;
    std::vector<bool> landscape;
};

// The pages of a PDF file as its page objects say, each with its media box
// (width, height in points).
struct PdfPages {
    int count = 0;
    std::vector<std::pair<double, double>> boxes;
};

PdfPages readPdf(const QString& path) {
    // Binary streams hold NUL bytes: the whole length, not up to the first.
    const QByteArray bytes = logtest::readFile(path);
    const QString text = QString::fromLatin1(bytes.constData(), bytes.size());
    PdfPages pages;
    // A page object: "/Type /Page" not followed by "s"; its media box follows.
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    auto it = page.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++pages.count;
        const QRegularExpressionMatch b = box.match(text, m.capturedEnd());
        if (b.hasMatch())
            pages.boxes.emplace_back(b.captured(1).toDouble(), b.captured(2).toDouble());
    }
    return pages;
}

ReportData sampleData(int comments) {
    ReportData d;
    d.LogFileName = QStringLiteral("/data/run7.txt");
    d.newestRowMinutes = 180.0f;
    for (int k = 1; k <= comments; ++k) {
        d.comments.push_back({QString::number(k), QStringLiteral("comment %1\twith a TAB").arg(k)});
    }
    d.scriptRows.resize(100);
    d.scriptRows[1] = {QStringLiteral("System"), QStringLiteral("Wait"), QStringLiteral("10"),
                       QString(), QString()};
    ReportUnit unit;
    for (int c = 0; c < 16; ++c)
        unit[std::size_t(c)] = {0.5f, 2.0f, 4.0f, QStringLiteral("I%1").arg(c)};
    d.units = {unit, unit, unit};
    return d;
}

class ReportPrint : public ::testing::Test {
protected:
    void SetUp() override {
        printing.setPrinterSystem({[this] { return printers; }, [this] { return defaultPrinter; }});
        printing.setChooser([this](QWidget*, const QStringList& list, const QString& current) {
            offered = list;
            preselected = current;
            return choice;
        });
    }

    // The text pages the model gives for an A4 page of the PDF writer.
    int expectedTextPages() {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setFullPage(true);
        return int(PrintReportPage(host.data,
                                   report_render::layoutFor(printer, report_render::canvasFont()))
                       .size());
    }

    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
    FakeReportHost host;
    FakeChartPages charts;
    ReportPrinting printing{dialogs, host, &charts};
    QStringList printers;
    QString defaultPrinter;
    std::optional<QString> choice;
    QStringList offered;
    QString preselected;
};

}  // namespace

// No printer installed: the report goes into the PDF file the user names,
// its text pages upright and one landscape page per chart.
TEST_F(ReportPrint, ToAPdfFileWithTheExpectedPages) {
    host.data = sampleData(150);
    charts.count = 2;
    dialogs.answerFile(dir.filePath(QStringLiteral("report")));
    ASSERT_TRUE(printing.mnuPrintReport_Click());

    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].file.kind, platform::FileDialogKind::Save);
    EXPECT_EQ(dialogs.asked()[0].file.filter, QStringLiteral("PDF file (*.pdf)|*.pdf"));
    EXPECT_EQ(dialogs.asked()[0].file.startPath, QStringLiteral("/data/"));

    const int textPages = expectedTextPages();
    EXPECT_GE(textPages, 3);  // 150 comments and three units do not fit one page
    const PdfPages pdf = readPdf(dir.filePath(QStringLiteral("report.pdf")));
    EXPECT_EQ(pdf.count, textPages + 2);
    ASSERT_EQ(int(pdf.boxes.size()), pdf.count);
    for (int p = 0; p < pdf.count; ++p) {
        SCOPED_TRACE(p);
        const bool landscape = pdf.boxes[std::size_t(p)].first > pdf.boxes[std::size_t(p)].second;
        EXPECT_EQ(landscape, p >= textPages);
    }
    EXPECT_EQ(charts.printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(charts.landscape, (std::vector<bool>{true, true}));
}

TEST_F(ReportPrint, WithoutChartsOnlyTheTextPages) {
    host.data = sampleData(0);
    const QString path = dir.filePath(QStringLiteral("short.pdf"));
    dialogs.answerFile(path);
    ASSERT_TRUE(printing.mnuPrintReport_Click());
    EXPECT_EQ(readPdf(path).count, 1);
    EXPECT_EQ(expectedTextPages(), 1);
}

TEST_F(ReportPrint, PdfDialogCancelledOrFileRefused) {
    host.data = sampleData(1);
    charts.count = 1;
    EXPECT_FALSE(printing.mnuPrintReport_Click());
    EXPECT_TRUE(charts.printed.empty());

    // An existing file: Cancel asks again, OK replaces it.
    const QString taken = dir.filePath(QStringLiteral("taken.pdf"));
    logtest::writeFile(taken, "old");
    dialogs.answerFile(taken);
    dialogs.answer(Answer::Cancel);
    dialogs.answerFile(taken);
    dialogs.answer(Answer::Ok);
    EXPECT_TRUE(printing.mnuPrintReport_Click());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList({QStringLiteral("Replace file - ") + taken + QStringLiteral("?"),
                           QStringLiteral("Replace file - ") + taken + QStringLiteral("?")}));
    EXPECT_EQ(readPdf(taken).count, 2);

    // A file that cannot be written is reported.
    const QString blocked = dir.filePath(QStringLiteral("missing/r.pdf"));
    dialogs.answerFile(blocked);
    EXPECT_FALSE(printing.mnuPrintReport_Click());
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith(QStringLiteral("File error !")));
}

// The texts after a TAB (a script step's class and its values, a fit's
// source, a comment's rest) stand in the printed page, in their row and in
// their order.
TEST_F(ReportPrint, TheTextsAfterTabsArePrinted) {
    ReportData& d = host.data;
    d.LogFileName = QStringLiteral("/data/run7.txt");
    d.newestRowMinutes = 30.0f;
    d.comments.push_back({QStringLiteral("12"), QStringLiteral("buffer\tchanged")});
    d.scriptRows.resize(100);
    d.scriptRows[1] = {QStringLiteral("System"), QStringLiteral("Wait"), QStringLiteral("00:00:05"),
                       QString(), QString()};
    d.scriptRows[2] = {QStringLiteral("Program"), QStringLiteral("Jump to step"),
                       QStringLiteral("1"), QStringLiteral("25"), QStringLiteral("Loop")};
    d.scriptRows[10] = {QStringLiteral("Variables"), QStringLiteral("Set B"), QStringLiteral("A*2"),
                        QStringLiteral("B"), QStringLiteral("C")};
    for (std::size_t r = 3; r < 10; ++r) d.scriptRows[r] = d.scriptRows[1];
    d.advancedRows.resize(65);
    d.advancedRows[1] = {QStringLiteral("Fit"), QStringLiteral("Linear Regression"),
                         QStringLiteral("10"), QStringLiteral("Chart1 Pen0")};
    const QString pdf = dir.filePath(QStringLiteral("tabs.pdf"));
    dialogs.answerFile(pdf);
    ASSERT_TRUE(printing.mnuPrintReport_Click());
    const std::optional<QString> page = testsupport::pdfPageText(pdf, 1);
    ASSERT_TRUE(page) << "pdftotext (poppler-utils) is not installed";
    const char* const rows[] = {
        "buffer\\s+changed",
        "1\\s+System\\s+Wait\\s+00:00:05",
        "2\\s+Program\\s+Jump to step\\s+1\\s+25\\s+Loop",
        "10\\s+Variables\\s+Set B\\s+A\\*2\\s+B\\s+C",
        "1\\s+Fit\\s+Linear Regression\\s+10\\s+Chart1 Pen0",
    };
    for (const char* row : rows) {
        EXPECT_TRUE(page->contains(QRegularExpression(QLatin1String(row)))) << row << "\n"
                                                                            << page->toStdString();
    }
}

// The choice is kept for the program and names the menu entry; the system's
// default printer only stands in until a choice is made or while the chosen
// printer is gone.
TEST_F(ReportPrint, PrinterChoiceIsTheProgramsOwn) {
    printers = QStringList{QStringLiteral("Lab"), QStringLiteral("Office")};
    defaultPrinter = QStringLiteral("Office");
    EXPECT_EQ(printing.jobPrinter(), QStringLiteral("Office"));

    choice = QStringLiteral("Lab");
    printing.mnuPrinter_Click();
    EXPECT_EQ(offered, printers);
    EXPECT_EQ(preselected, QStringLiteral("Office"));
    EXPECT_EQ(printing.chosenPrinter(), QStringLiteral("Lab"));
    EXPECT_EQ(printing.jobPrinter(), QStringLiteral("Lab"));
    EXPECT_EQ(host.printerCaption, QStringLiteral("Printer: Lab"));
    EXPECT_EQ(defaultPrinter, QStringLiteral("Office"));

    // Cancel changes nothing.
    choice.reset();
    host.printerCaption.clear();
    printing.mnuPrinter_Click();
    EXPECT_EQ(preselected, QStringLiteral("Lab"));
    EXPECT_EQ(printing.chosenPrinter(), QStringLiteral("Lab"));
    EXPECT_TRUE(host.printerCaption.isEmpty());

    printers = QStringList{QStringLiteral("Office"), QStringLiteral("Hall")};
    EXPECT_EQ(printing.jobPrinter(), QStringLiteral("Office"));
    defaultPrinter.clear();
    EXPECT_EQ(printing.jobPrinter(), QStringLiteral("Office"));
    printers = QStringList{QStringLiteral("Hall")};
    EXPECT_EQ(printing.jobPrinter(), QStringLiteral("Hall"));

    // None installed: the choice says where reports go and asks nothing.
    printers.clear();
    offered.clear();
    EXPECT_TRUE(printing.jobPrinter().isEmpty());
    printing.mnuPrinter_Click();
    EXPECT_TRUE(offered.isEmpty());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(QStringLiteral("PDF")));
}

TEST(PrinterChoice, ListsThePrintersWithTheCurrentSelected) {
    frmPrinterChoice dialog({QStringLiteral("Lab"), QStringLiteral("Office")},
                            QStringLiteral("Office"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Printer"));
    EXPECT_EQ(dialog.cboPrinter->count(), 2);
    EXPECT_EQ(dialog.printer(), QStringLiteral("Office"));
    dialog.cboPrinter->setCurrentIndex(0);
    EXPECT_EQ(dialog.printer(), QStringLiteral("Lab"));
}
