/*
 * Runs one whole script against a data server on a real loopback socket, while the script's own
 * timer is faked so that waits of 5 and 40 seconds cost no real time. Commands leave the module
 * through `Links`, which notes the fake time and forwards them over TCP; the server's answer comes
 * back through the line dispatcher to the module's wait receiver, which switches the timer on
 * again. Fake and real time meet at two points: the link must be connected before the script
 * starts, and the test must wait in real time for "RESUME".
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "comm/line_dispatcher.h"
#include "comm/server_info.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "platform/dialogs.h"
#include "scripts/editor/script_module.h"
#include "scripts/runner/frm_info.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "tests/scripts/script_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;

namespace {

// A data server on loopback that records the command lines it receives and
// answers "Wait for RYX #1 data" with the bare word "RESUME".
class FakeDataServer {
public:
    // The handler is connected before the link starts listening, so no early line can be missed.
    // It captures `this`, so the object has to stay where it was built.
    FakeDataServer() {
        m_link.setIDName(QStringLiteral("Ryx_Server"));
        // Port 0 lets the system choose a free port, so parallel test runs do not collide;
        // `port()` gives the chosen one, and only after `Connect(true)`.
        m_link.setPort(0);
        QObject::connect(&m_link, &comm::TCPControl::MessageIN,
                         [this](const QString& sender, const QByteArray& message) {
                             const QString line = shell::fromCp1252(message);
                             const comm::wire::KeyedLine kl = comm::wire::splitKeyedLine(line);
                             // Lines with another key are neither recorded nor answered, so
                             // `commands` can be compared with the script's commands alone.
                             if (kl.key != QLatin1String("Command:")) return;
                             commands << kl.payload;
                             if (kl.payload == QLatin1String("Wait for RYX #1 data")) {
                                 m_link.SendBytes(comm::wire::resumeWord(), sender);
                             }
                         });
        m_link.Connect(true);
    }
    quint16 port() const { return m_link.listeningPort(); }
    QStringList commands;

private:
    // Declared after `commands` and therefore destroyed before it: the handler appends to that
    // list and must not outlive it.
    comm::TCPControl m_link;
};

// The script's links: the primary server's link is a real connection.
struct Links : ScriptLinks {
    comm::TCPControl* primary = nullptr;
    // A pointer, so that a send reads the time of that moment. It must be set before the first
    // send, whereas a null `primary` merely means that lines are recorded and not forwarded.
    const qint64* clock = nullptr;
    std::vector<std::pair<qint64, QString>> sent;  // test time, command line
    void sendToDataServer(int server, const QByteArray& message) override {
        // The last byte is the line's 0xFF terminator. It is cut off for the record only; the
        // connection gets the message with it.
        sent.emplace_back(
            *clock, comm::wire::splitKeyedLine(shell::fromCp1252(message.chopped(1))).payload);
        if (server == 1 && primary) primary->SendBytes(message);
    }
    void sendToRemoteClients(const QByteArray&) override {}
};

// The main window's Stop as the script's "Stop" action reaches it: the step
// timer off and the run no longer shown as going; the runner switches the
// timer on again after the row.
struct StopAction : StepHandler {
    ScriptModule* module = nullptr;
    int stops = 0;
    void executeStep(int nrEvent, StepClass) override {
        // Looks the action up in the table of the script now loaded, so a row of a sub-script
        // would be judged by the sub-script's own table.
        if (module->model().table().actionOf(nrEvent) != QLatin1String("Stop")) return;
        ++stops;
        module->stopEventTimer();
        module->setAcquisitionRunning(false);
    }
};

}  // namespace

TEST(ScriptedRun, RecordWaitsLoopConditionSubScriptAndStopAgainstADataServer) {
    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    const QString sub = scriptfakes::writeScript(
        dir, "sub.sct", {{"Ryx_Server", "Save settings", "run.def"}, {"System", "Beep"}});
    // Rows count from 1. Rows 4 to 6 form a loop that "Jump to 4, 2" repeats twice, giving three
    // passes. Row 7 jumps to row 9 because Glc is 3.2, so the "Show" of row 8 must never be sent.
    const QString top = scriptfakes::writeScript(dir, "top.sct",
                                                 {{"Ryx_Server", "Set Polarization", "-250", "1"},
                                                  {"System", "Wait", "5"},
                                                  {"Variables", "Set A", "0"},
                                                  {"Variables", "Increment A", "1"},
                                                  {"Ryx_Server", "Get reading(s)", "A", "0"},
                                                  {"System", "Jump to", "4", "2"},
                                                  {"IF Glc", ">", "3", "9"},
                                                  {"Ryx_Server", "Show", "0"},
                                                  {"System", "Execute Script", sub},
                                                  {"System", "Wait", "40"},
                                                  {"Ryx_Server", "Wait for RYX #1 data"},
                                                  {"System", "Stop"},
                                                  {"Ryx_Server", "Stop Acquisition"}});

    FakeDataServer server;
    // A port of 0 here would mean that the server is not listening, and the later steps could only
    // time out.
    ASSERT_NE(server.port(), 0);
    comm::TCPControl primary;
    primary.setIDName(QStringLiteral("Orvane"));
    primary.setPort(server.port());

    shell::AppContext app;
    app.servers.PrimaryServer = QStringLiteral("Ryx_Server");
    app.servers.AdditionalServer = QStringLiteral("none");
    app.servers.ThirdServer = QStringLiteral("none");
    platform::ScriptedDialogs dialogs;
    scriptfakes::FakeTimer timer;
    ScriptModule module(app, dialogs, &timer);

    qint64 clock = 0;
    Links links;
    links.primary = &primary;
    links.clock = &clock;
    scriptfakes::Charts charts;
    charts.charts = 1;
    charts.pens = {{1, 2, "Glc", 3.2f}};
    scriptfakes::Acquisition acquisition;
    scriptfakes::DeviceControls controls;
    StopAction stop;
    stop.module = &module;
    ScriptModule::Neighbours n;
    n.links = &links;
    n.charts = &charts;
    n.acquisition = &acquisition;
    n.deviceControls = &controls;
    n.furtherSystemActions = &stop;
    module.setNeighbours(n);

    comm::ServerInfo info;
    comm::LineReceivers rx;
    rx.script = &module.waitReceiver();
    comm::LineDispatcher dispatcher(info, rx, app.state.decimalChars);
    // Attached before connecting, so that lines from the server have a way to the script from the
    // first moment.
    dispatcher.attachLink(primary, comm::kPrimarySource);
    primary.Connect();
    // The fake clock does not wait for the network: without this the first command could be sent
    // before the link is up.
    ASSERT_TRUE(testsupport::waitFor([&] { return primary.ConnectState() == "Connected"; }));

    module.OpenEventFile(top);
    // Record: the acquisition start puts the script back to its top and runs it.
    module.resetScriptPosition();
    module.setAcquisitionRunning(true);
    module.startScript();
    // Plays the timer until a step leaves it off, by the end of the script or by a wait for an
    // outside event. The clock moves before the tick, so a command is stamped with the time at
    // which its row runs.
    const auto run = [&] {
        while (timer.active) {
            clock += timer.ms;
            module.runner().tick();
        }
    };
    run();
    // Held by "Wait for RYX #1 data" until the server's "RESUME" arrives.
    EXPECT_EQ(module.model().CurrentStep, 12);
    ASSERT_TRUE(testsupport::waitFor([&] { return timer.active; }, 10000));
    run();

    // Fake milliseconds. Row 1 runs at 10 and the wait at 20, so row 3 follows at 5020 and the
    // first reading at 5040. A loop pass takes three ticks of 10 ms, hence 5070 and 5100. The 40
    // second wait starts at 5160 and ends at 45160. The real time spent waiting for the server
    // does not count.
    const std::vector<std::pair<qint64, QString>> expected{
        {10, "Set Polarization\t-250\t1"}, {5040, "Get reading(s)\t1\t0"},
        {5070, "Get reading(s)\t2\t0"},    {5100, "Get reading(s)\t3\t0"},
        {5130, "Save settings\trun.def"},  {45160, "Wait for RYX #1 data"},
        {45180, "Stop Acquisition"},
    };
    EXPECT_EQ(links.sent, expected);
    EXPECT_EQ(stop.stops, 1);
    EXPECT_EQ(controls.potentials[1], -250.0f);
    // Set to 0, then incremented once in each of the three passes.
    EXPECT_EQ(module.model().ScriptVar(0), "3");
    // Level 0 with the top file loaded shows that the sub-script has returned to its caller.
    EXPECT_EQ(module.model().ScriptLevel, 0);
    EXPECT_EQ(module.model().ScriptFileName(), top);
    EXPECT_FALSE(timer.active);
    EXPECT_GE(module.messageWindow().beeps(), 1);

    QStringList lines;
    for (const auto& s : expected) lines << s.second;
    // The last line may still be on its way through the socket when the script is done, so the
    // comparison waits for the full number.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.commands.size() >= lines.size(); }));
    EXPECT_EQ(server.commands, lines);
}
