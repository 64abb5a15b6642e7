// The environment pane against the real data server on the simulated device:
// the tree fills with the server's port, units, channel names and device
// picture; channels dropped on the main window become charts that draw the
// recording. A picture of the main window is kept as a build artifact.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QTreeWidget>
#include <memory>

#include "charts/engine/drag_items.h"
#include "charts/engine/frm_chart.h"
#include "environment/environment_module.h"
#include "shell/frm_terminal.h"
#include "tests/app/measurement_fixture.h"

namespace {

using apptest::Measurement;
using environment::frmCOM;
using testsupport::waitFor;

bool dropOnBackground(shell::frmTerminal& t, const QString& key) {
    std::unique_ptr<QMimeData> data(charts::treeNodeMimeData({key, QString()}));
    QWidget* viewport = t.mdiArea->viewport();
    const QPoint free(viewport->width() - 5, viewport->height() - 5);
    QDragEnterEvent enter(free, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(free, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// The devices with the names and units their settings window shows.
class EnvironmentMeasurement : public Measurement {
protected:
    void describeChannels(server::ChannelTables& tables) override {
        for (int d = 1; d <= server::ChannelTables::kDevices; ++d) {
            for (int c = 1; c <= 7; ++c) {
                const int i = server::ChannelTables::index(d, c);
                tables.chnName[std::size_t(i)] = server::designName(d, c);
                tables.chnUnit[std::size_t(i)] = c == 7 ? 18.0f : -1.0f;  // °C, nA
            }
        }
    }
};

}  // namespace

TEST_F(EnvironmentMeasurement, PaneShowsTheSimulatedDeviceAndItsChannelsBecomeCharts) {
    ASSERT_TRUE(waitFor([&] { return connected(); }, 60000))
        << program->linkStatus(comm::kPrimarySource).toStdString();
    shell::frmTerminal& t = program->terminal();
    t.setEnabled(true);
    QTreeWidget& tree = *t.TV1;
    const environment::TreeImages& images = program->environment().images();

    // The requests of the data client are served by the 3 s refresh. The
    // server's port comes in a message of its own, which on a slow machine
    // may come after the channels: until then the unit hangs under the host.
    ASSERT_TRUE(waitFor(
        [&] {
            const QTreeWidgetItem* channel = frmCOM::findNode(tree, QStringLiteral("P1Chn1"));
            const QTreeWidgetItem* unit = frmCOM::findNode(tree, QStringLiteral("USB-Pot1"));
            return channel && !channel->text(0).isEmpty() && unit &&
                   frmCOM::findNode(tree, QStringLiteral("PrimaryServerPort")) &&
                   program->comm().hardware().PrimaryIconReceived &&
                   unit->icon(0).cacheKey() ==
                       images.icon(environment::image::kDeviceUnit).cacheKey();
        },
        30000))
        << [&] {
               std::string out;
               for (QTreeWidgetItem* i : frmCOM::nodes(tree)) {
                   out += (frmCOM::nodeKey(i) + "=" + i->text(0) + " ").toStdString();
               }
               out += program->comm().hardware().PrimaryIconReceived ? " icon" : " no icon";
               return out;
           }();
    QTreeWidgetItem* port = frmCOM::findNode(tree, QStringLiteral("PrimaryServerPort"));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->text(0), program->comm().serverInfo().PrimaryComPort);
    EXPECT_EQ(frmCOM::nodeKey(port->parent()), QStringLiteral("PC"));
    QTreeWidgetItem* unit = frmCOM::findNode(tree, QStringLiteral("USB-Pot1"));
    EXPECT_EQ(unit->parent(), port);
    EXPECT_EQ(unit->text(0), program->comm().serverInfo().PrimaryServerTitle);
    EXPECT_EQ(unit->childCount(), 16);
    EXPECT_EQ(frmCOM::findNode(tree, QStringLiteral("P1Chn1"))->text(0),
              program->comm().hardware().ChannelNames[1][0]);

    // The first current and the temperature of the device as two charts.
    ASSERT_TRUE(dropOnBackground(t, QStringLiteral("P1Chn1")));
    ASSERT_TRUE(dropOnBackground(t, QStringLiteral("P1Chn7")));
    ASSERT_EQ(program->charts().collection().NrChilds(), 2);
    EXPECT_EQ(program->charts().tables().ChartNames(2, 0),
              program->comm().hardware().ChannelNames[1][6]);

    program->recording().logFiles().makeNewLOGFile(folder.filePath(QStringLiteral("env.txt")));
    t.dt_get_show->setEditText(QStringLiteral("0.5"));
    program->recording().acquisition().Record_Click();
    ASSERT_TRUE(countsReach(8)) << "rows: " << counts();

    // A picture of the main window with the pane: a build artifact, not compared.
    unit->setExpanded(true);
    t.resize(1280, 800);
    t.mnuTileVertical->trigger();
    for (int n = 1; n <= 2; ++n) program->charts().collection().GRFchilds(n)->Autosize();
    waitFor([] { return false; }, 300);
    const QString artifacts =
        QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts"));
    QDir().mkpath(artifacts);
    EXPECT_TRUE(t.grab().save(QDir(artifacts).filePath(QStringLiteral("orvane_environment.png"))));

    program->recording().acquisition().sstop_Click();
    program->recording().logFiles().mnuCloseLog_Click();
}
