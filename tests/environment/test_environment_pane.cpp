// The environment pane in the program (offscreen): the tree of a primary
// server on another computer (a listener of this test on loopback), its
// pop-up menus and double click with what reaches the server, the drag of a
// node, drops on the main window's free area, the splitter, the View menu's
// toggle and the hardware search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/orvane_program.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/drag_items.h"
#include "charts/engine/frm_chart.h"
#include "comm/wire_protocol.h"
#include "environment/environment_module.h"
#include "options/frm_start_up.h"
#include "platform/dialogs.h"
#include "scripts/runner/com_port.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "shell/window_geometry.h"
#include "tests/app/program_end.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;
namespace slot = charts::pen_slot;

// Runs the whole program against a socket listener on loopback and checks what the hardware tree,
// the main window and the chart tables do in answer. SetUp listens first, because the port goes
// into the command line, then waits for the terminal and the connection before it builds the tree.
// The tests call the pane's handlers directly or send Qt events to the widgets, then read the
// result back from the pane, the tables or the application state. Bytes that reach the listener
// collect in one buffer, so a test looks for a message inside it after waiting for the event loop
// to deliver it.
class EnvironmentPane : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so runs side by side do not collide;
        // serverPort() tells the command line below which one it was.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // readAll() takes whatever has arrived, which may be part of a message or several
                // at once. Tests therefore search the collected bytes and do not count reads.
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s] { received += s->readAll(); });
            }
        });
        app = std::make_unique<shell::AppContext>();
        // The primary server on "another computer": only connected to.
        shell::Main(*app,
                    shell::commandLineFromArguments(
                        {QStringLiteral("Orvane"),
                         QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(server.serverPort())}));
        app::OrvaneProgram::Options options;
        // The program and autosave folders are both the temporary folder, which is removed with
        // the fixture.
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        options.timing.primaryConnectDelayMs = 50;
        options.timing.reconnectMs = 200;
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        // One day is 86,400,000 ms, which still fits an int and is far longer than the waits of a
        // test, so the splash timer does not fire while one runs.
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
        // The splash window's second stage stays away; the user takes over.
        program->terminal().setEnabled(true);
        // A loaded terminal does not mean a finished connection. A failed assertion here ends
        // SetUp and the test body is not run, so the tests may count on a connected client.
        ASSERT_TRUE(waitFor(
            [&] {
                return program->comm().dataClient().tcp().ConnectState() ==
                       QLatin1String("Connected");
            },
            20000));
        // Builds the tree now, so its nodes exist when the test body starts. Tests that change
        // what the tree is made from call it again.
        env().show_HW();
    }
    void TearDown() override { apptest::endProgram(program); }

    environment::EnvironmentModule& env() { return program->environment(); }
    shell::frmTerminal& t() { return program->terminal(); }
    environment::TreePane& pane() { return *env().pane(); }
    charts::ChartTables& tables() { return program->charts().tables(); }
    charts::ChartCollection& charts() { return program->charts().collection(); }
    // Looks the key up in the present tree on each call and gives null when it is missing. Fetch a
    // node again after a refresh and do not keep the pointer.
    QTreeWidgetItem* node(const QString& key) {
        return environment::frmCOM::findNode(*t().TV1, key);
    }
    QTreeWidgetItem* select(const QString& key) {
        QTreeWidgetItem* item = node(key);
        if (item) t().TV1->setCurrentItem(item);
        return item;
    }
    // Calls the mouse-up handler itself, after making the node current, because the handler is
    // told only the button and a screen position. A failed assertion leaves just this helper; the
    // calling test goes on.
    void rightClick(const QString& key) {
        ASSERT_NE(select(key), nullptr) << key.toStdString();
        pane().TV1_MouseUp(Qt::RightButton, t().mapToGlobal(QPoint(20, 20)));
    }
    // Reads the captions from the actions' data, not their text: a separator has an empty text but
    // keeps its "-" in the data.
    QStringList captions() {
        QStringList out;
        for (QAction* a : pane().mnuPDS()) out << a->data().toString();
        return out;
    }
    // A drag of `data` entering, then dropped at `pos` of the free area.
    bool dragDrop(QMimeData* data, const QPoint& pos) {
        QWidget* viewport = t().mdiArea->viewport();
        QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }
    // The first button is the one that changed and the second argument the ones held afterwards. A
    // drag move is thus NoButton with LeftButton, and a release LeftButton with NoButton.
    void mouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    QTcpServer server;
    QByteArray received;
    QTemporaryDir folder;
    testsupport::ScopedConfigHome home;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    // Declared after the context and the dialogs it is built on, so it is destroyed before them.
    // Keep this order when adding members.
    std::unique_ptr<app::OrvaneProgram> program;
};

TEST_F(EnvironmentPane, TreeShowsTheRemoteServerAndItsUnit) {
    QTreeWidgetItem* remote = node(QStringLiteral("Remote"));
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->text(0), QStringLiteral("127.0.0.1"));
    QTreeWidgetItem* unit = node(QStringLiteral("USB-Pot1"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->parent(), remote);
    EXPECT_EQ(unit->text(0), QStringLiteral("Remote"));
    EXPECT_EQ(unit->childCount(), 16);
    EXPECT_EQ(program->comm().serverInfo().InstalledUnits, 1);  // raised from 0
    EXPECT_TRUE(node(QStringLiteral("PC"))->text(0).endsWith(QLatin1Char(')')));

    // The server's device picture replaces the unit's.
    QImage picture(16, 16, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it gives the picture a known content before it is
    // saved.
    picture.fill(Qt::darkGreen);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    const QByteArray message = comm::wire::deviceIconMessage(bmp);
    // The handler takes the payload alone, so the first 16 bytes and the closing byte are cut off:
    // a message of 16 + n + 1 bytes leaves n. The bytes become text through code page 1252, the
    // form in which the handler gets them.
    const QString payload = shell::fromCp1252(message.mid(16, message.size() - 17));
    // The cache key identifies an icon's content, so a changed key shows the replacement without
    // comparing pixels.
    const qint64 before = env().images().icon(environment::image::kDeviceUnit).cacheKey();
    program->comm().deviceInfo().DeviceIcon(QStringLiteral("Remote"), payload,
                                            comm::kPrimarySource);
    const qint64 after = env().images().icon(environment::image::kDeviceUnit).cacheKey();
    EXPECT_NE(after, before);
    // The tree takes over the new picture later than the image list does, hence the wait. The node
    // is looked up on each try, as the tree may have been rebuilt meanwhile.
    EXPECT_TRUE(
        waitFor([&] { return node(QStringLiteral("USB-Pot1"))->icon(0).cacheKey() == after; }));
}

TEST_F(EnvironmentPane, ServerEntriesReachTheServerAndOtherNodesOpenTheirMenus) {
    program->comm().serverInfo().PrimaryContextMenu = QStringLiteral("Span\tZero\t");
    rightClick(QStringLiteral("USB-Pot1"));
    EXPECT_EQ(pane().lastPopup(), t().hws);
    EXPECT_EQ(captions(), (QStringList{"Span", "Zero"}));
    EXPECT_EQ(pane().hwsCaption(), QStringLiteral("Remote 1"));
    t().hws->close();

    // The primary server is remote: a double click asks it for no property page.
    pane().TV1_DblClick();
    pane().mnuPDS()[1]->trigger();
    // The caption is padded to 16 characters and the unit's digit follows: "Zero", 12 blanks, "1".
    // Entry 1 of the list is "Zero", as the index starts at 0.
    const QByteArray line = comm::wire::keyedMessage(QStringLiteral("DoContextMenu:"),
                                                     QStringLiteral("Zero            1"));
    ASSERT_TRUE(waitFor([&] { return received.contains(line); }));
    // This check must come after the wait. The double click was made before the menu choice, so a
    // line it had sent on the same connection would have arrived by now.
    EXPECT_FALSE(received.contains("ShowPropPage:"));

    // A caption of 20 characters sends nothing.
    program->comm().serverInfo().PrimaryContextMenu = QStringLiteral("Hardware settings...\t");
    rightClick(QStringLiteral("USB-Pot1"));
    t().hws->close();
    const int size = received.size();
    pane().mnuPDS_Click(0);
    EXPECT_EQ(received.size(), size);

    // Every mouse-up removes the items made for the last pop-up.
    program->comm().serverInfo().PrimaryContextMenu = QStringLiteral("Span\tZero\t");
    rightClick(QStringLiteral("USB-Pot1"));
    t().hws->close();
    rightClick(QStringLiteral("P1Chn1"));
    EXPECT_EQ(pane().lastPopup(), t().mnuView);
    t().mnuView->close();
    // The list does not become empty: of the two items made for "Span" and "Zero", one is left
    // after the next mouse-up.
    EXPECT_EQ(pane().mnuPDS().size(), 1);

    // The Script and Data nodes depend on these names alone; neither file is created here. The
    // tree has to be rebuilt before the nodes can be found.
    app->state.ScriptFileName = folder.filePath(QStringLiteral("a.sct"));
    app->state.AdvFileName = folder.filePath(QStringLiteral("a.adf"));
    env().show_HW();
    rightClick(QStringLiteral("Script"));
    EXPECT_EQ(pane().lastPopup(), t().SCT);
    t().SCT->close();
    rightClick(QStringLiteral("Data"));
    EXPECT_EQ(pane().lastPopup(), t().ADF);
    t().ADF->close();

    // The remote computer's node opens the program options.
    select(QStringLiteral("Remote"));
    pane().TV1_DblClick();
    // Null as long as the options window has not been loaded, so this shows that the double click
    // loaded it.
    ASSERT_NE(program->options().startUpIfLoaded(), nullptr);
    EXPECT_TRUE(program->options().startUpIfLoaded()->isVisible());
}

// The data server's own list ("Show", "Settings", "About", "-", "Close"):
// its "-" is a separator line as the menu draws one, with no "-" on it, and
// the entries keep their places.
TEST_F(EnvironmentPane, AServersSeparatorIsALineInTheNodesMenu) {
    program->comm().serverInfo().PrimaryContextMenu =
        QStringLiteral("Show\tSettings\tAbout\t-\tClose\t");
    rightClick(QStringLiteral("USB-Pot1"));
    ASSERT_EQ(pane().lastPopup(), t().hws);
    EXPECT_EQ(captions(), (QStringList{"Show", "Settings", "About", "-", "Close"}));
    const QList<QAction*> shown = t().hws->actions();
    // A separator counts as an action of the menu, so "Close" stays at index 4 and the indexes
    // still match the server's list.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_TRUE(shown[3]->isSeparator());
    EXPECT_EQ(shown[3]->text(), QString());
    // Drawn as a menu built with its own separator is.
    QMenu same;
    // The comparison is pixel by pixel, so font, title and size are taken from the real menu. What
    // can then still differ is how the entries and the separator are drawn.
    same.setFont(t().hws->font());
    for (QAction* a : shown) {
        if (a->isSeparator()) {
            same.addSeparator();
        } else {
            same.addAction(a->text());
        }
    }
    same.setTitle(t().hws->title());
    same.resize(t().hws->size());
    const QImage drawn = t().hws->grab().toImage();
    const QImage expected = same.grab().toImage();
    EXPECT_EQ(drawn.size(), expected.size());
    EXPECT_TRUE(drawn == expected) << "the separator is drawn unlike a menu's own";
    t().hws->close();
}

TEST_F(EnvironmentPane, DroppedChannelMakesAChartAndOtherNodesMakeNone) {
    // Five pixels inside the lower right corner. The later drops aim at this point again, so it
    // has to stay clear of the chart windows opened in between.
    const QPoint free(t().mdiArea->viewport()->width() - 5, t().mdiArea->viewport()->height() - 5);
    std::unique_ptr<QMimeData> pc(
        charts::treeNodeMimeData({QStringLiteral("PC"), QStringLiteral("pc")}));
    EXPECT_FALSE(dragDrop(pc.get(), free));
    EXPECT_EQ(charts().NrChilds(), 0);

    std::unique_ptr<QMimeData> channel(
        charts::treeNodeMimeData({QStringLiteral("P1Chn1"), QString()}));
    ASSERT_TRUE(dragDrop(channel.get(), free));
    ASSERT_EQ(charts().NrChilds(), 1);
    // The channel's key P1Chn1 becomes pen 0 of chart 1 under the name "Pot1-#1". Charts count
    // from 1, pens from 0.
    EXPECT_EQ(tables().ChartNames(1, 0), QStringLiteral("Pot1-#1"));
    EXPECT_EQ(tables().PenSettings(1, 0, slot::kDrawn), 1);
    EXPECT_EQ(tables().CurrentChart(), 1);
    // The chart window applied its pens: the legend names the pen.
    EXPECT_TRUE(charts().GRFchilds(1)->PenDisp(0)->text().contains(QStringLiteral("Pot1-#1")));

    // Over a chart window the free area takes nothing.
    QMdiSubWindow* sub = charts().GRFchilds(1)->subWindow();
    ASSERT_NE(sub, nullptr);
    // Moved to the origin so that its centre lies within the viewport. geometry() is relative to
    // the viewport, the same coordinates in which dragDrop() takes its position.
    sub->move(0, 0);
    EXPECT_FALSE(dragDrop(channel.get(), sub->geometry().center()));
    EXPECT_EQ(charts().NrChilds(), 1);

    // A legend pen of chart 1 dropped beside it: a copy with its own name.
    for (int s = 0; s < 32; ++s) tables().setDraggedPen(s, tables().PenSettings(1, 0, s));
    std::unique_ptr<QMimeData> pen(charts::legendPenMimeData({1, 0, QStringLiteral("Pot1-#1")}));
    ASSERT_TRUE(dragDrop(pen.get(), free));
    ASSERT_EQ(charts().NrChilds(), 2);
    // "Pot1-#1" is already used in chart 1, so the copy gets "(1)" added to stay distinct.
    EXPECT_EQ(tables().ChartNames(2, 0), QStringLiteral("Pot1-#1(1)"));
    EXPECT_EQ(tables().DraggedPen(0), 0);

    // Other programs' drags are refused.
    QMimeData text;
    // The text equals a valid node key, yet the drag is refused: the kind of mime data decides,
    // not its content.
    text.setText(QStringLiteral("P1Chn1"));
    EXPECT_FALSE(dragDrop(&text, free));
}

TEST_F(EnvironmentPane, NodeDragClearsTheDraggedPenAndCarriesTheNode) {
    // A value other than 0 is put in first, so that the clearing at the start of the drag can be
    // seen.
    tables().setDraggedPen(0, 1);
    QTreeWidgetItem* item = select(QStringLiteral("USB-Pot1"));
    ASSERT_NE(item, nullptr);
    // visualItemRect() is relative to the viewport, so the item has to be scrolled into view or
    // the press would land outside it.
    t().TV1->scrollToItem(item);
    const QPoint at = t().TV1->visualItemRect(item).center();
    QWidget* viewport = t().TV1->viewport();
    mouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // 30 pixels is more than Qt's default start distance of 10, so the move counts as a drag and
    // not as a shaky click.
    mouse(viewport, QEvent::MouseMove, at + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(tables().DraggedPen(0), 0);
    EXPECT_FALSE(pane().dragImage().isNull());
    EXPECT_GT(pane().dragImage().width(), 32);  // the picture and the text
}

TEST_F(EnvironmentPane, SplitterSizesThePaneAndSnapsBelowItsMinimum) {
    QWidget* pb = t().pbHW;
    t().show();
    const int width = pb->width();
    // Near the right edge the pointer becomes the sizing pointer.
    mouse(pb, QEvent::MouseMove, QPoint(width - 2, 50), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(pane().sizing());
    // Cleared here so that the press below is what sets it.
    app->state.SettingsChanged = false;
    app->state.LoadingSettings = false;
    mouse(pb, QEvent::MouseButtonPress, QPoint(width - 2, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(app->state.SettingsChanged);
    mouse(pb, QEvent::MouseMove, QPoint(width + 40, 50), Qt::NoButton, Qt::LeftButton);
    // The new width is the pointer's position plus 60 twips. At 96 dpi a pixel is 15 twips, so
    // that adds 4 pixels and the pane ends at width + 44; the tree stays 180 twips, or 12 pixels,
    // narrower.
    EXPECT_EQ(pb->width(), width + 40 + shell::twipsToPixels(60));
    EXPECT_EQ(t().TV1->width(), pb->width() - shell::twipsToPixels(180));
    // Below 600 twips the pane snaps to 660 and the sizing ends.
    mouse(pb, QEvent::MouseMove, QPoint(5, 50), Qt::NoButton, Qt::LeftButton);
    // At 96 dpi the limit of 600 twips is 40 pixels and 660 twips is 44. The pointer at 5 lies far
    // below the limit, so the pane does not follow it.
    EXPECT_EQ(pb->width(), shell::twipsToPixels(660));
    EXPECT_FALSE(pane().sizing());
    mouse(pb, QEvent::MouseButtonRelease, QPoint(5, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(t().TV1->width(), pb->width() - shell::twipsToPixels(180));

    // Away from the edge, and over the tree, the pointer is the default one.
    mouse(pb, QEvent::MouseMove, QPoint(pb->width() - 2, 50), Qt::NoButton, Qt::NoButton);
    // Sizing had ended with the snap. Hovering at the edge turns it on again, so that the move
    // over the tree has something to turn off.
    EXPECT_TRUE(pane().sizing());
    mouse(t().TV1->viewport(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(pane().sizing());
}

TEST_F(EnvironmentPane, ViewToggleAndHardwareSearch) {
    environment::frmCOM* host = env().host();
    ASSERT_NE(host, nullptr);
    // Set to 0 before the step, since -1 is the value that marks a requested refresh.
    host->UpdateHW = 0;
    t().mnuShowHardware->trigger();
    EXPECT_FALSE(t().pbHW->isVisible());
    EXPECT_EQ(host->UpdateHW, -1);
    t().mnuShowHardware->trigger();
    EXPECT_TRUE(t().pbHW->isVisible());

    // The scripts' serial port lives on the hidden window as well.
    scripts::ScriptComPort& port = program->scriptActions().port();
    // Gives the port a number of its own, so that a return to the default after the search is
    // visible.
    ASSERT_TRUE(port.setCommPort(5));
    QSignalSpy recreated(&env(), &environment::EnvironmentModule::hostRecreated);
    ASSERT_TRUE(t().mnuHWsearch->isEnabled());
    t().mnuHWsearch->trigger();
    EXPECT_EQ(recreated.count(), 1);
    EXPECT_EQ(port.CommPort(), scripts::ScriptComPort::kDefaultPort);
    // Fetched anew, because the search recreated the hidden window and the pointer taken at the
    // start of the test names the old one.
    ASSERT_NE(env().host(), nullptr);
    EXPECT_EQ(env().host()->UpdateHW, -1);
    // The search only requests the refresh; the running timer carries it out later.
    EXPECT_TRUE(env().host()->Timer1.isActive());
    const shell::frmSplash* splash = program->windows().splashIfLoaded();
    // An unloaded splash window and a hidden one are both accepted.
    EXPECT_TRUE(!splash || !splash->isVisible());
    // The tree stays as it was until the refresh.
    EXPECT_NE(node(QStringLiteral("USB-Pot1")), nullptr);
}

TEST_F(EnvironmentPane, OtherSubsystemsRequestTheRefreshAndTheTreeShowsTheirFiles) {
    environment::frmCOM* host = env().host();
    ASSERT_NE(host, nullptr);
    // Clears the request, runs one step and reads the flag straight afterwards, so each step has
    // to set it by itself. It keeps using the same host, so no step may recreate the hidden
    // window.
    const auto requested = [&](const std::function<void()>& step) {
        host->UpdateHW = 0;
        step();
        return host->UpdateHW == -1;
    };
    // A server names its port.
    EXPECT_TRUE(requested([&] {
        // The keyword is padded to 16 characters, "Port:" and 11 blanks, and the value "USB"
        // follows.
        program->comm().dataClient().dispatcher().ProcessLine(
            QStringLiteral("Remote"), QStringLiteral("Port:           USB"), comm::kPrimarySource);
    }));
    // An advanced data file is read; a script is opened.
    QFile adf(folder.filePath(QStringLiteral("fits.adf")));
    ASSERT_TRUE(adf.open(QIODevice::WriteOnly));
    adf.write(
        "\"Version 1.0\"\r\n\"User data\",\"Add datafield\",\"Temp\",\"\",\"0\"\r\n"
        "\"Fit Pot 1\",\"Linear\",\"10\",\"\",\"1\"\r\n");
    // Closing writes out the buffered bytes; the program opens the file by name and would
    // otherwise find it incomplete.
    adf.close();
    EXPECT_TRUE(requested([&] { program->advanced().data().OpenAdvancedFile(adf.fileName()); }));
    QFile sct(folder.filePath(QStringLiteral("run.sct")));
    ASSERT_TRUE(sct.open(QIODevice::WriteOnly));
    sct.write("\"Nr. of Events\",1,\"Version 4.16\"\r\n");
    sct.close();
    EXPECT_TRUE(requested([&] { program->scripts().OpenEventFile(sct.fileName()); }));

    // Refreshes at once, without waiting for the timer, so the nodes can be checked in the next
    // lines.
    host->show_HW();
    EXPECT_EQ(node(QStringLiteral("PrimaryServerPort"))->text(0), QStringLiteral("USB"));
    // Once the port is known the unit hangs below the port's node, not directly below the remote
    // computer as in the first test.
    EXPECT_EQ(environment::frmCOM::nodeKey(node(QStringLiteral("USB-Pot1"))->parent()),
              QStringLiteral("PrimaryServerPort"));
    ASSERT_NE(node(QStringLiteral("Script")), nullptr);
    ASSERT_NE(node(QStringLiteral("Advanced1")), nullptr);
    // The two records name their nodes from different columns: "User data" from its third, "Temp",
    // and the fit from its first, "Fit Pot 1".
    EXPECT_EQ(node(QStringLiteral("Advanced1"))->text(0), QStringLiteral("Temp"));
    EXPECT_EQ(node(QStringLiteral("Advanced2"))->text(0), QStringLiteral("Fit Pot 1"));
}

}  // namespace
