// The run command's sample layout (tools/simulated_devices.ini) against the
// real data server reading two simulated devices: every pen it draws follows
// a live channel, so that none looks like a dead sensor.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <algorithm>

#include "charts/config/chart_config_module.h"
#include "charts/config/settings_file_commands.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/engine/rt_chart.h"
#include "charts/engine/rt_chart_buffer.h"
#include "shell/frm_terminal.h"
#include "tests/app/measurement_fixture.h"

namespace {

using apptest::Measurement;
using testsupport::waitFor;

class SampleLayout : public Measurement {
protected:
    int simulatedDevices() const override { return 2; }

    // "chart/pen name" of each drawn pen whose curve has not yet changed.
    QStringList flatPens() {
        const charts::ChartCollection& charts = program->charts().collection();
        const charts::ChartTables& tables = program->charts().tables();
        QStringList flat;
        for (int c = 1; c <= charts.NrChilds(); ++c) {
            const charts::frmChart* chart = charts.GRFchilds(c);
            for (int p = 0; p < charts::ChartTables::kPens; ++p) {
                if (tables.PenSettings(c, p, charts::pen_slot::kDrawn) != 1.0f) continue;
                const charts::RtChartBuffer* curve = chart->rtChart()->channelBuffer(p + 1);
                float low = 0.0f;
                float high = 0.0f;
                for (int i = 0; curve && i < curve->size(); ++i) {
                    low = i == 0 ? curve->y(i) : std::min(low, curve->y(i));
                    high = i == 0 ? curve->y(i) : std::max(high, curve->y(i));
                }
                if (!curve || curve->size() < 2 || !(high > low)) {
                    flat << QStringLiteral("%1/%2 (%3 points, %4..%5)")
                                .arg(c)
                                .arg(tables.ChartNames(c, p))
                                .arg(curve ? curve->size() : 0)
                                .arg(double(low))
                                .arg(double(high));
                }
            }
        }
        return flat;
    }
};

}  // namespace

TEST_F(SampleLayout, EveryDrawnPenFollowsALiveChannelOfTheSimulatedDevices) {
    ASSERT_TRUE(waitFor([&] { return connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    ASSERT_TRUE(waitFor([&] { return program->comm().hardware().PrimaryChnInfoReceived; }, 30000));

    // The user's copy of the file, as the run command makes it.
    const QString settings = folder.filePath(QStringLiteral("simulated_devices.ini"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/tools/simulated_devices.ini"),
                            settings));
    ASSERT_TRUE(program->chartConfig().settingsFile().loadINI(settings));
    ASSERT_EQ(program->charts().collection().NrChilds(), 2);

    shell::frmTerminal& t = program->terminal();
    program->recording().logFiles().makeNewLOGFile(folder.filePath(QStringLiteral("sample.txt")));
    t.dt_get_show->setEditText(QStringLiteral("0.5"));
    program->recording().acquisition().Record_Click();
    ASSERT_TRUE(countsReach(4)) << "rows: " << counts();

    // The temperatures move by a sixteenth of a degree at a time: the limit is generous.
    QStringList flat;
    EXPECT_TRUE(waitFor([&] { return (flat = flatPens()).isEmpty(); }, 120000))
        << "pens that drew no change: " << flat.join(QStringLiteral(", ")).toStdString();

    // A picture of the main window with the two charts: a build artifact, not compared.
    t.resize(1280, 800);
    for (int n = 1; n <= 2; ++n) program->charts().collection().GRFchilds(n)->Autosize();
    const QString artifacts =
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(t.grab().save(QDir(artifacts).filePath(QStringLiteral("orvane_sample_layout.png"))));

    program->recording().acquisition().sstop_Click();
    program->recording().logFiles().mnuCloseLog_Click();
}
