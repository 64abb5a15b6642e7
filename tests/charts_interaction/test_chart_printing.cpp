// Printing a chart on the offscreen platform: with no printer the page goes to
// a PDF file the user names; one landscape page, the clipboard left alone.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "charts/interaction/chart_printing.h"
#include "shell/program_state.h"
#include "tests/charts_interaction/interaction_fixture.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

namespace {

using charts::ChartPrinting;
using charts::frmChart;
using interactiontest::InteractionFixture;
namespace slot = charts::pen_slot;

// Sets up printing for a machine without a printer: the host supplies the page's texts, names no
// printer and collects the captions it is told to show. File names and answers are queued in
// dialogs before DoPrint runs, because DoPrint asks for them while it works.
class ChartPrintingTest : public InteractionFixture {
protected:
    ChartPrintingTest() {
        // These names come back in the pen formulas, where the primary one appears as
        // #1tcpRyx_Server.
        servers.PrimaryServer = QStringLiteral("tcpRyx_Server");
        servers.AdditionalServer = QStringLiteral("none");
        ChartPrinting::Host h;
        h.pageTexts = [] {
            charts::ChartPageTexts t;
            t.LogFileName = QStringLiteral("/data/run7.txt");
            t.MeasurementStartDate = QStringLiteral("2026-02-01");
            t.MeasurementStartTime = QStringLiteral("10:00:00");
            t.LogCreatedDate = QStringLiteral("2026-02-01");
            t.LogCreatedTime = QStringLiteral("09:59:58");
            return t;
        };
        h.jobPrinter = [] { return QString(); };  // no printer installed
        h.setPrinterCaption = [this](const QString& c) { captions << c; };
        printing.setHost(h);
    }
    // Stores 201 samples for each of two channels, opens a chart with one pen on each and fits the
    // view. Pen 0 swings between 15 and 25 on the left axis, pen 1 between 27 and 33 on the right,
    // so both lines have a visible shape.
    frmChart* recordedChart() {
        std::vector<float> a, b;
        for (int r = 0; r <= 200; ++r) {
            a.push_back(20.0f + 5.0f * std::sin(r / 15.0f));
            b.push_back(30.0f + 3.0f * std::cos(r / 20.0f));
        }
        storeChannel(1, a);
        storeChannel(2, b);
        frmChart* chart = openWith([this](int c) {
            drawPen(c, 0, 1, 0);
            drawPen(c, 1, 2, 1);
            // The pixel checks count strongly coloured points, so the pens need colours that stand
            // out from grey and black.
            tables.setPenSettings(c, 0, slot::kColor, 1);
            tables.setPenSettings(c, 1, slot::kColor, 2);
            tables.setChartNames(c, ChartTables::kChartNameEntry, QStringLiteral("Flow"));
        });
        // The pens are calculated before Autosize, which needs their values to choose the ranges.
        for (int p = 0; p < 4; ++p) chart->recalc(p);
        chart->Autosize();
        return chart;
    }
    using ChartTables = charts::ChartTables;

    // Members are built in this order, and it matters: formulas is constructed from servers, and
    // printing from formulas.
    shell::ServerSettings servers;
    charts::PenFormulas formulas{ctx, servers};
    ChartPrinting printing{ctx, formulas, dialogs};
    QStringList captions;
    QTemporaryDir dir;
};

// The file's bytes as text; the byte array's own conversion would stop at the first NUL.
QString pdfText(const QByteArray& pdf) {
    // Latin-1 turns each byte into one character, so binary parts of the file cannot fail to
    // decode or shift the text that the patterns look for.
    return QString::fromLatin1(pdf.constData(), static_cast<int>(pdf.size()));
}

int pageCount(const QByteArray& pdf) {
    // The look-ahead leaves out the page tree: "/Type /Page" counts, "/Type /Pages" does not. The
    // search reads raw bytes, so it sees only objects that stand uncompressed in the file.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(pdfText(pdf).count(page));
}

TEST_F(ChartPrintingTest, WithoutAPrinterTheChartGoesToOneLandscapePdfPage) {
    frmChart* chart = recordedChart();
    // A known text goes in first, so printing by way of the clipboard would be noticed at the end.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own"));
    // The name is given without an extension, and the file is then expected as chart.pdf.
    dialogs.answerFile(dir.filePath(QStringLiteral("chart")));

    ASSERT_TRUE(printing.DoPrint(*chart));
    // One question means the file dialog alone: the target does not exist yet, so nothing has to
    // be replaced.
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].file.title, "Print Chart to PDF File");
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pageCount(pdf), 1);
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    // The box starts at 0 0, so its last two numbers are the width and the height of the page.
    const QRegularExpressionMatch m = box.match(pdfText(pdf));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble()) << "landscape";

    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own");
    EXPECT_TRUE(captions.isEmpty()) << "no printer: the printer entry keeps its caption";

    // The page as a picture, when poppler's tools are there to draw it.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // The checks on the file itself have already run by now; only the look at the drawn page is
    // left out, and the test is reported as skipped.
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
    const QString artifacts =
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(artifacts);
    const QString stem = QDir(artifacts).filePath(QStringLiteral("chart_print"));
    // A picture left by an earlier run would otherwise pass the checks below even if the tool
    // wrote nothing.
    QFile::remove(stem + QStringLiteral(".png"));
    // With -singlefile the tool adds no page number, so the result is the stem plus .png, the name
    // opened next.
    ASSERT_EQ(QProcess::execute(pdftoppm,
                                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                 QStringLiteral("-singlefile"), path, stem}),
              0);
    const QImage page(stem + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
    // The chart's picture stands in the middle of the page: its pens are drawn there.
    int coloured = 0;
    // Looks at the middle half in each direction: for a picture of 700 by 500, x runs from 175 to
    // 524 and y from 125 to 374. Texts near the edges are left out.
    for (int y = page.height() / 4; y < 3 * page.height() / 4; ++y) {
        for (int x = page.width() / 4; x < 3 * page.width() / 4; ++x) {
            const QColor c = page.pixelColor(x, y);
            // Black, white and grey have no saturation, so axes and plain text do not count as
            // pens.
            if (c.saturation() > 80) ++coloured;
        }
    }
    EXPECT_GT(coloured, 20);
}

TEST_F(ChartPrintingTest, ACancelledFileNamePrintsNothing) {
    frmChart* chart = recordedChart();
    dialogs.answerFile(QString());
    EXPECT_FALSE(printing.DoPrint(*chart));
    // Each test gets a new fixture and with it a new empty directory, so a file found here could
    // only come from this print.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ChartPrintingTest, AnExistingFileIsReplacedOnlyAfterTheQuestion) {
    frmChart* chart = recordedChart();
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    {
        // The inner block closes the file, so its contents are on disk before DoPrint looks at the
        // path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The answers are used in this order: the existing path, Cancel to the question, then no name.
    // Refusing the replacement leads back to the file dialog, so a third answer is needed to end
    // the print.
    dialogs.answerFile(path);
    dialogs.answer(platform::Answer::Cancel);
    dialogs.answerFile(QString());
    EXPECT_FALSE(printing.DoPrint(*chart));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "old");
    // Closed before the second print, which has to replace this same file.
    check.close();
    dialogs.answerFile(path);
    dialogs.answer(platform::Answer::Ok);
    EXPECT_TRUE(printing.DoPrint(*chart));
    EXPECT_EQ(dialogs.messageTexts().last(), "Replace file - " + path + "?");
}

TEST_F(ChartPrintingTest, ThePenFormulasFollowTheLegendLabels) {
    frmChart* chart = recordedChart();
    EXPECT_EQ(formulas.CreateLabelInfo(*chart, 0), "pen0 =  (#1tcpRyx_Server Chn.1)");
    // Only the label changes, not the name in the tables, so the next result shows that the
    // formula takes its name from the label. The channel part still comes from the pen, here
    // channel 2.
    chart->PenDisp(1)->setText(QStringLiteral("shown"));
    EXPECT_EQ(formulas.CreateLabelInfo(*chart, 1), "shown =  (#1tcpRyx_Server Chn.2)");
}

TEST_F(ChartPrintingTest, TheChartsPictureIsRenderedAtThePagesSize) {
    frmChart* chart = recordedChart();
    // A static call: the picture needs the chart alone, without a host, a printer or a file name.
    const QImage picture = ChartPrinting::chartPicture(*chart);
    // The constants are in twips and the picture in pixels, at 15 twips to the pixel.
    EXPECT_EQ(picture.size(), QSize(ChartPrinting::kPictureWidthTwips / 15,
                                    ChartPrinting::kPictureHeightTwips / 15));
    const QString artifacts =
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(picture.save(QDir(artifacts).filePath(QStringLiteral("chart_print_picture.png"))));
    int coloured = 0;
    // Every second pixel in each direction is read, a quarter of the picture, which is still
    // enough for lines that run across it.
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            if (picture.pixelColor(x, y).saturation() > 80) ++coloured;
        }
    }
    EXPECT_GT(coloured, 50) << "the pens are drawn";
}

}  // namespace
