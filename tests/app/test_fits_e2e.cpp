// Fits on a real recording: the program reads an advanced data file named on
// its command line, records from the simulated device through the real data
// server, and every LOG data line carries the fit groups of the enabled rows,
// which this test computes again from the LOG's own rows.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "advanced/frm_edit_advanced.h"
#include "advanced/frm_fit.h"
#include "shell/frm_terminal.h"
#include "tests/app/measurement_fixture.h"

namespace {

using apptest::DataLine;
using testsupport::waitFor;

constexpr int kChannelField = 2;     // unit 1, channel 1; channel c at 1 + c
constexpr int kFirstGroup = 2 + 64;  // after the counter, the time and 4 units

class FitsInALog : public apptest::Measurement {
protected:
    QString startCommandLine() override {
        adf = folder.filePath(QStringLiteral("fits.adf"));
        QFile f(adf);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kAdf);
        return QStringLiteral("Orvane ") + adf;
    }

    static constexpr const char* kAdf =
        "\"Version 1.0\"\r\n"
        "\"Fit Ryx_Server1 chn1\",\"Mean\",\"5\",\"0\",\"1\"\r\n"
        "\"Fit Ryx_Server1 chn1\",\"Sum\",\"4\",\"0\",\"1\"\r\n"
        "\"Fit Ryx_Server1 chn7\",\"Max\",\"3\",\"0\",\"1\"\r\n"
        "\"Fit Ryx_Server1 chn2\",\"Min\",\"3\",\"0\",\"0\"\r\n";

    QString adf;
};

// The values of channel `channel` in lines first..last.
std::vector<double> window(const std::vector<DataLine>& lines, std::size_t last, int size,
                           int channel) {
    const std::size_t first = last + 1 >= std::size_t(size) ? last + 1 - size : 0;
    std::vector<double> v;
    for (std::size_t i = first; i <= last; ++i)
        v.push_back(lines[i].fields[1 + channel].toDouble());
    return v;
}

TEST_F(FitsInALog, EveryLineCarriesTheFitsOfItsRows) {
    // The script editor's load, part of the main window's, reads the file.
    ASSERT_TRUE(waitFor([&] { return program->advanced().data().AdvCount() == 4; }, 20000));
    ASSERT_EQ(program->advanced().data().AdvFileName(), adf);
    ASSERT_TRUE(waitFor([&] { return connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    ASSERT_TRUE(waitFor([&] { return program->comm().serverInfo().InstalledUnits == 4; }, 20000));

    const QString logPath = folder.filePath(QStringLiteral("fits.txt"));
    program->recording().logFiles().makeNewLOGFile(logPath);
    ASSERT_TRUE(program->recording().logWriter().isOpen());
    program->terminal().dt_get_show->setEditText(QStringLiteral("0.5"));
    program->recording().acquisition().Record_Click();
    ASSERT_TRUE(countsReach(10)) << "rows: " << counts();

    // The fit window and the editor while the recording runs; their pictures
    // are build artifacts, not compared.
    shell::frmTerminal& t = program->terminal();
    t.resize(1280, 800);
    t.mnuShowFit->trigger();
    advanced::frmFit* fit = program->advanced().fitWindow();
    ASSERT_NE(fit, nullptr);
    fit->resize(420, 320);
    const int shownAt = counts();
    ASSERT_TRUE(countsReach(shownAt + 2));
    // Every row fits rows 1 to 3; the window shows the last of them.
    EXPECT_TRUE(waitFor([&] { return fit->str == "y = max(x)"; }, 10000)) << fit->str.toStdString();
    program->advanced().showEditor();
    advanced::frmEditAdvanced* editor = program->advanced().editor();
    ASSERT_NE(editor, nullptr);
    editor->resize(620, 360);
    editor->ListView1->setCurrentItem(editor->itemOfRow(1));
    EXPECT_TRUE(waitFor([&] { return editor->frb->isVisible(); }, 5000));
    EXPECT_EQ(editor->txtContent[0]->text(), "5");
    const QDir artifacts(
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts")));
    QDir().mkpath(artifacts.path());
    EXPECT_TRUE(editor->grab().save(artifacts.filePath(QStringLiteral("advanced_editor.png"))));
    EXPECT_TRUE(fit->grab().save(artifacts.filePath(QStringLiteral("fit_window.png"))));
    EXPECT_TRUE(t.grab().save(artifacts.filePath(QStringLiteral("orvane_fit_window.png"))));
    EXPECT_FALSE(program->advanced().data().changed()) << "looking changes nothing";

    program->recording().acquisition().sstop_Click();
    program->recording().logFiles().mnuCloseLog_Click();
    EXPECT_TRUE(dialogs.messageTexts().isEmpty())
        << dialogs.messageTexts().join(" | ").toStdString();

    int startLines = 0;
    const std::vector<DataLine> lines = dataLines(logPath, &startLines);
    ASSERT_GE(lines.size(), 10u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1);
        const QStringList& f = lines[i].fields;
        ASSERT_EQ(f.size(), kFirstGroup + 4 * 5 + 1);
        auto group = [&](int k, int field) { return f[kFirstGroup + 5 * (k - 1) + field]; };
        auto near = [](double got, double want) {
            // The groups are truncated to three decimals.
            EXPECT_NEAR(got, want, 2e-3 + 1e-6 * std::fabs(want));
        };

        // Row 1: mean and standard deviation (divisor n) of the newest five.
        const std::vector<double> w5 = window(lines, i, 5, 1);
        const double mean = std::accumulate(w5.begin(), w5.end(), 0.0) / w5.size();
        double q = 0;
        for (double v : w5) q += (v - mean) * (v - mean);
        near(group(1, 1).toDouble(), mean);
        near(group(1, 2).toDouble(), std::sqrt(q / w5.size()));
        EXPECT_EQ(group(1, 3).toDouble(), 0.0);
        // Timed when computed, with its row.
        EXPECT_NEAR(group(1, 0).toDouble(), lines[i].minutes, 0.1);

        // Row 2: the sum of the newest four.
        const std::vector<double> w4 = window(lines, i, 4, 1);
        near(group(2, 1).toDouble(), std::accumulate(w4.begin(), w4.end(), 0.0));

        // Row 3: the largest of the newest three temperatures.
        const std::vector<double> t3 = window(lines, i, 3, 7);
        near(group(3, 1).toDouble(), *std::max_element(t3.begin(), t3.end()));

        // Row 4 is not enabled: blank fields.
        for (int field = 0; field < 5; ++field) EXPECT_EQ(group(4, field).trimmed(), "");
    }

    // The trailer holds the table as the file does.
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray all = log.readAll();
    const QByteArray section =
        "[Advanced data]\r\n" +
        QByteArray(kAdf).replace("Version 1.0", "Version " +
                                                    QByteArray::number(ORVANE_VERSION_MAJOR) + "." +
                                                    QByteArray::number(ORVANE_VERSION_MINOR)) +
        "[Advanced data End]\r\n";
    EXPECT_TRUE(all.contains(section)) << all.right(600).toStdString();
}

}  // namespace
