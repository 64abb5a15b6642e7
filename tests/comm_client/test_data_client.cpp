/*
 * Runs the data client against real loopback servers and checks how it registers, asks for device
 * information, reconnects and reacts to state reports. The fixture points the primary link at a
 * FakeServer and leaves the other two at "none". A test changes settings and host answers first,
 * then calls makeClient and usually Form_Load, and waits for the effects, since the traffic and
 * the timers need a running event loop. Other tests call the state handlers directly, with no
 * connection at all.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <memory>

#include "comm/data_client.h"
#include "comm/device_info.h"
#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "shell/app_context.h"
#include "shell/settings_keys.h"
#include "tests/comm/qt_print.h"
#include "tests/comm_client/client_fakes.h"
#include "tests/support/test_support.h"

namespace {

using clienttest::FakeHost;
using clienttest::FakeServer;
using clienttest::FakeTree;
using comm::frmDataClient;
using testsupport::waitFor;
namespace wire = comm::wire;
namespace key = comm::wire::key;

// The message builders close with the byte 255, which the receiving link takes off; it is dropped
// here so that the result equals an entry in FakeServer::messages.
QByteArray request(const char* k) { return wire::requestMessage(k).chopped(1); }
QByteArray analogIn(int ms) { return wire::analogInMessage(ms).chopped(1); }

const QByteArray kSettings = "Settings:";

// The device-information requests as they arrive at a server, in order.
QList<QByteArray> deviceRequests(bool withChannelInfo = true) {
    QList<QByteArray> out;
    // The third link does not ask for channel information, so its list begins with the picture
    // request.
    if (withChannelInfo) out << request(key::kChnInfo);
    out << request(key::kDeviceIcon) << request(key::kSendContextMenu)
        << request(key::kCommandDict);
    return out;
}

class DataClientTest : public ::testing::Test {
protected:
    // The member primary is already listening when this runs, so its port can go straight into the
    // settings.
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        shell::ServerSettings& s = app->servers;
        s.PrimaryServer = "Remote";
        s.PrimaryIP = "127.0.0.1";
        s.PrimaryPort = primary.portText();
        s.AdditionalServer = "none";
        s.ThirdServer = "none";
    }

    // Call this after the settings are in place and before Form_Load. The short delays, 20 to 100
    // ms, let several timer rounds pass within one wait. The client stays owned by the fixture,
    // and a second call replaces it, which ends the earlier reference.
    frmDataClient& makeClient() {
        comm::LineReceivers rx;
        rx.deviceInfo = &deviceInfo;
        rx.hardwareTree = &tree;
        client = std::make_unique<frmDataClient>(*app, info, hw, host, rx);
        frmDataClient::Timing t;
        t.reconnectMs = 100;
        t.infoRequestMs = 100;
        t.primaryConnectDelayMs = 50;
        t.connectDelayMs = 50;
        t.acquisitionDelayMs = 20;
        client->setTiming(t);
        return *client;
    }

    // Both ends must agree: the client's link says "Connected" and the server knows its name.
    // Sending from the server before that could miss the client.
    bool connected(comm::TCPControl& link, FakeServer& server) {
        return waitFor([&] { return link.ConnectState() == "Connected" && server.hasClient(); });
    }

    testsupport::ScopedConfigHome home;
    std::unique_ptr<shell::AppContext> app;
    comm::ServerInfo info;
    comm::HardwareDescription hw;
    FakeHost host;
    FakeTree tree;
    comm::DeviceInfo deviceInfo{hw, &tree};
    FakeServer primary;
    // Declared last and so destroyed first, because the client works on the objects above.
    std::unique_ptr<frmDataClient> client;
};

TEST_F(DataClientTest, RegistersAndAsksUntilTheContextMenuArrives) {
    frmDataClient& c = makeClient();
    EXPECT_EQ(c.caption(), "Orvane Client");
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp(), primary));

    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_TRUE(primary.client().startsWith("Orvane")) << primary.client().toStdString();
    EXPECT_TRUE(primary.client().endsWith(pid));
    EXPECT_FALSE(primary.client().contains('.'));
    EXPECT_EQ(c.tcp2().IDName(), c.tcp().IDName());
    EXPECT_EQ(c.tcp3().IDName(), c.tcp().IDName());

    // The requests of the connect, then the timer's, each led by "Settings:".
    ASSERT_TRUE(waitFor([&] { return primary.count(kSettings) >= 2; }));
    EXPECT_EQ(primary.messages.mid(0, 4), deviceRequests());
    // The connect sent messages 0 to 3, so the first timer round fills 4 to 8. The second
    // "Settings:" is message 9, and having waited for it means that this round is complete.
    EXPECT_EQ(primary.messages.mid(4, 5), QList<QByteArray>{kSettings} + deviceRequests());
    EXPECT_TRUE(c.tmrServerData().isActive());
    EXPECT_FALSE(c.tmrReconnect().isActive());

    // An empty menu is no answer.
    primary.send(wire::contextMenuMessage({}));
    const int asked = primary.count(kSettings);
    // One more round might already have been on its way when the empty menu arrived. At least two
    // more show that the timer outlived it.
    ASSERT_TRUE(waitFor([&] { return primary.count(kSettings) > asked + 1; }));
    EXPECT_TRUE(c.tmrServerData().isActive());

    primary.send(wire::contextMenuMessage({"Calibrate", "-", "Reset"}));
    ASSERT_TRUE(waitFor([&] { return !c.tmrServerData().isActive(); }));
    // Each menu entry is stored with a TAB after it, the last one included.
    EXPECT_EQ(info.PrimaryContextMenu, "Calibrate\t-\tReset\t");

    // The link's additional and third servers are "none": never connected.
    EXPECT_EQ(c.tcp2().ConnectState(), "Closed");
    EXPECT_EQ(c.tcp3().ConnectState(), "Closed");
    EXPECT_GE(tree.updates, 1);
    EXPECT_TRUE(host.labels.contains("1:..."));
}

TEST_F(DataClientTest, DeviceInformationOverTheWire) {
    frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp(), primary));

    const QByteArray bitmap = clienttest::whiteBitmap(8);
    // The picture must contain the byte that ends a message; otherwise the test would not show
    // that such bytes survive the transfer.
    ASSERT_TRUE(bitmap.contains('\xFF'));
    QStringList channels;
    for (int ch = 1; ch <= 16; ++ch) channels << QString("Ch%1,mV,0.25,1.5").arg(ch);
    primary.send(wire::serialMessage({{1, "501"}, {2, "502"}}));
    // The payload names unit 2 and temperature channel 7, followed by sixteen entries of name,
    // unit, offset and gain.
    primary.send(
        wire::keyedMessage(key::kChnInfo, (QStringList{"2", "7"} + channels).join('\t') + '\t'));
    primary.send(wire::deviceIconMessage(bitmap));
    primary.send(wire::unitCountMessage(key::kInstalledUnits, 2));

    // The unit count is sent last on the same connection, so once it has arrived the earlier
    // messages have been handled as well.
    ASSERT_TRUE(waitFor([&] { return hw.PrimaryIconReceived && info.InstalledUnits == 2; }));
    EXPECT_EQ(hw.UnitSerials[1], 501);
    EXPECT_EQ(hw.UnitSerials[2], 502);
    EXPECT_EQ(hw.UnitList[2], 2);
    EXPECT_TRUE(hw.PrimaryChnInfoReceived);
    // Units are indexed from 1 but channels from 0, so channel 16 of unit 2 is found at [2][15].
    EXPECT_EQ(hw.ChannelNames[2][15], "Ch16");
    EXPECT_FLOAT_EQ(hw.ChannelOffsets[2][0], 0.25f);
    EXPECT_FLOAT_EQ(hw.ChannelGains[2][0], 1.5f);
    EXPECT_EQ(hw.TempColumn[2][0], 6);
    EXPECT_EQ(hw.TempColumn[2][1], 3);
    EXPECT_EQ(deviceInfo.serverIcon(1), QImage::fromData(bitmap, "BMP"));
    // The rebuild is deferred to the event loop and may come after the data is stored, hence the
    // wait.
    EXPECT_TRUE(waitFor([&] { return tree.rebuilds >= 1; }));
}

TEST_F(DataClientTest, ReconnectsAfterTheServerComesBack) {
    frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp(), primary));
    // Remembered so that the update caused by the drop can be told from those of the first
    // connect.
    const int updatesUp = tree.updates;
    EXPECT_GE(updatesUp, 1);

    primary.stop();
    ASSERT_TRUE(waitFor([&] { return c.tcp().ConnectState() != "Connected"; }));
    EXPECT_TRUE(waitFor([&] { return tree.updates > updatesUp; }));
    // A few failed attempts while nothing listens.
    ASSERT_TRUE(waitFor([&] { return host.labels.count("1:...") >= 4; }));
    EXPECT_NE(c.tcp().ConnectState(), "Connected");

    // Emptied so that the first four entries below are those sent after the reconnect.
    primary.messages.clear();
    primary.restart();
    ASSERT_TRUE(primary.listening());
    ASSERT_TRUE(connected(c.tcp(), primary));
    ASSERT_TRUE(waitFor([&] { return primary.messages.size() >= 4; }));
    EXPECT_EQ(primary.messages.mid(0, 4), deviceRequests());
    EXPECT_FALSE(c.tmrReconnect().isActive());
}

TEST_F(DataClientTest, AcquisitionRequestWhenALinkConnectsDuringAnAcquisition) {
    FakeServer additional;
    app->servers.AdditionalServer = "Remote";
    app->servers.AdditionalIP = "127.0.0.1";
    app->servers.AdditionalPort = additional.portText();
    host.active = true;
    host.rate = "0.5";
    hw.AdditionalChannels = 3;  // forgotten when the additional server connects
    info.AdditionalServerTitle = "old";
    frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp(), primary));
    ASSERT_TRUE(connected(c.tcp2(), additional));

    // Primary: after a short wait, the acquisition request leads the others.
    ASSERT_TRUE(waitFor([&] { return primary.messages.size() >= 5; }));
    // The rate text is in seconds, so "0.5" becomes 500 ms.
    EXPECT_EQ(primary.messages.mid(0, 5), QList<QByteArray>{analogIn(500)} + deviceRequests());
    // Additional: the requests, then interval 0 without oversampling.
    ASSERT_TRUE(waitFor([&] { return additional.messages.size() >= 5; }));
    EXPECT_EQ(additional.messages.mid(0, 5), deviceRequests() + QList<QByteArray>{analogIn(0)});
    EXPECT_EQ(hw.AdditionalChannels, 0);
    EXPECT_EQ(info.AdditionalServerTitle, "");
    // No context menu was sent in answer, so the additional link goes on asking.
    EXPECT_TRUE(c.tmrServer2Data().isActive());
}

TEST_F(DataClientTest, AdditionalLinkWithOversamplingAsksAtTheRate) {
    FakeServer additional;
    // The primary link is sent to a port without a listener, which keeps it out of the way while
    // another link is tested.
    app->servers.PrimaryPort = QString::number(clienttest::freePort());
    app->servers.AdditionalServer = "Remote";
    app->servers.AdditionalIP = "127.0.0.1";
    app->servers.AdditionalPort = additional.portText();
    host.active = true;
    host.oversampling = true;
    host.rate = "2";
    frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp2(), additional));
    ASSERT_TRUE(waitFor([&] { return additional.messages.size() >= 5; }));
    // Messages 0 to 3 are the device requests, so the acquisition request comes at position 4.
    // With oversampling on it carries the real rate, 2 s as 2000 ms, in place of 0.
    EXPECT_EQ(additional.messages.at(4), analogIn(2000));
}

TEST_F(DataClientTest, ThirdLinkAsksForPictureMenuAndCommandsOnly) {
    FakeServer third;
    app->servers.PrimaryPort = QString::number(clienttest::freePort());
    app->servers.ThirdServer = "Remote";
    app->servers.ThirdIP = "127.0.0.1";
    app->servers.ThirdPort = third.portText();
    host.active = true;
    frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp3(), third));
    // Three messages belong to the connect. Waiting for six takes in part of a timer round, so a
    // stray acquisition or channel request would have had time to show up.
    ASSERT_TRUE(waitFor([&] { return third.messages.size() >= 6; }));
    EXPECT_EQ(third.messages.mid(0, 3), deviceRequests(false));
    // 1000 is what the host's rate "1" would give, and 0 is what the additional link sends without
    // oversampling. The third link may send neither, even during an acquisition.
    EXPECT_FALSE(third.messages.contains(analogIn(1000)));
    EXPECT_FALSE(third.messages.contains(analogIn(0)));
    EXPECT_FALSE(third.messages.contains(request(key::kChnInfo)));

    third.send(wire::contextMenuMessage({"Home"}));
    ASSERT_TRUE(waitFor([&] { return !c.tmrServer3Data().isActive(); }));
    EXPECT_EQ(info.ThirdContextMenu, "Home\t");
}

// The rate text is read as seconds, multiplied by 1000 and rounded to whole milliseconds, with a
// half going to the even neighbour: 0.0025 gives 2.5 and so 2, 0.0035 gives 3.5 and so 4. Text
// that gives no usable interval yields an empty request. No connection is needed, because the
// message is just built.
TEST_F(DataClientTest, AcquisitionRequestRate) {
    frmDataClient& c = makeClient();
    struct Case {
        const char* name;
        QString rate;
        shell::DecimalChars dc;
        QByteArray expected;  // empty: no request
    };
    // Under a comma locale both "0,25" and "0.25" mean 250 ms. The last case, 1e12 s, would be
    // 1e15 ms, far more than a 32-bit integer holds.
    const Case cases[] = {
        {"one second", "1", shell::DecimalChars::point(), wire::analogInMessage(1000)},
        {"comma locale", "0,25", shell::DecimalChars::comma(), wire::analogInMessage(250)},
        {"other decimal character", "0.25", shell::DecimalChars::comma(),
         wire::analogInMessage(250)},
        {"half goes to even (down)", "0.0025", shell::DecimalChars::point(),
         wire::analogInMessage(2)},
        {"half goes to even (up)", "0.0035", shell::DecimalChars::point(),
         wire::analogInMessage(4)},
        {"no number", "fast", shell::DecimalChars::point(), QByteArray()},
        {"negative", "-1", shell::DecimalChars::point(), QByteArray()},
        {"too large", "1e12", shell::DecimalChars::point(), QByteArray()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host.rate = k.rate;
        // One client serves all the cases, so this also shows that the decimal character is looked
        // up at the time of the call and not kept from construction.
        app->state.decimalChars = k.dc;
        EXPECT_EQ(c.acquisitionRequest(), k.expected);
    }
    // The cases above take their expected bytes from the same builder, so the layout itself, with
    // its padding and closing byte, is pinned here.
    EXPECT_EQ(wire::analogInMessage(1000), QByteArray("AnalogIn:       1000\t1\xFF"));
}

// Calls the three state handlers by hand. Form_Load is not run, so no link connects and mixes
// reports of its own into the recorded labels.
TEST_F(DataClientTest, StateReports) {
    app->servers.AdditionalServer = "Remote";
    app->servers.ThirdServer = "Remote";
    frmDataClient& c = makeClient();
    host.optionsVisible = true;

    // A repeated report on the primary link changes nothing, not even the label.
    c.tcp_ConnectStateChanged("Closed");
    c.tcp_ConnectStateChanged("Closed");
    EXPECT_EQ(host.labels, (QStringList{"1:...", "1:Closed"}));
    EXPECT_TRUE(c.tmrReconnect().isActive());

    // "Connecting" never starts a reconnect timer.
    c.tcp2_ConnectStateChanged("Connecting");
    c.tcp3_ConnectStateChanged("Connecting");
    EXPECT_FALSE(c.tmrReconnect2().isActive());
    EXPECT_FALSE(c.tmrReconnect3().isActive());

    // The other links handle a repeat again; a drop forgets the command dictionary.
    host.labels.clear();
    info.AdditionalCommandDict = "Cmd\t";
    info.ThirdCommandDict = "Cmd\t";
    c.tcp2_ConnectStateChanged("Closed");
    c.tcp2_ConnectStateChanged("Closed");
    c.tcp3_ConnectStateChanged("Error");
    // The third server is source 4 in the labels, and its "Error" is shown as "Closed".
    EXPECT_EQ(host.labels, (QStringList{"2:Closed", "2:Closed", "4:Closed"}));
    EXPECT_EQ(info.AdditionalCommandDict, "");
    EXPECT_EQ(info.ThirdCommandDict, "");
    EXPECT_TRUE(c.tmrReconnect2().isActive());
    EXPECT_TRUE(c.tmrReconnect3().isActive());

    // With "none" the additional link stops its timer and does nothing else.
    app->servers.AdditionalServer = "none";
    host.labels.clear();
    info.AdditionalCommandDict = "Cmd\t";
    c.tcp2_ConnectStateChanged("Closed");
    EXPECT_FALSE(c.tmrReconnect2().isActive());
    EXPECT_TRUE(host.labels.isEmpty());
    // The handler leaves before the part that forgets the dictionary, so the text set above is
    // still there.
    EXPECT_EQ(info.AdditionalCommandDict, "Cmd\t");

    // Shutting down: every report is ignored.
    app->state.UnloadingAll = true;
    host.labels.clear();
    // "Error" differs from the last report on the primary link, so the missing label is due to
    // UnloadingAll and not to the rule for repeats.
    c.tcp_ConnectStateChanged("Error");
    c.tcp3_ConnectStateChanged("Closed");
    EXPECT_TRUE(host.labels.isEmpty());
}

// The replacement is written back into the shared settings, not just used inside the client.
// Afterwards the two links count as unused and stay closed.
TEST_F(DataClientTest, EmptyServerNamesBecomeNone) {
    app->servers.PrimaryPort = QString::number(clienttest::freePort());
    app->servers.AdditionalServer = "";
    app->servers.ThirdServer = "";
    frmDataClient& c = makeClient();
    c.Form_Load();
    EXPECT_EQ(app->servers.AdditionalServer, "none");
    EXPECT_EQ(app->servers.ThirdServer, "none");
    EXPECT_EQ(c.tcp2().ConnectState(), "Closed");
    EXPECT_EQ(c.tcp3().ConnectState(), "Closed");
}

// Form_Unload answers whether the window may really go. While the program runs it hides the window
// and returns false; with UnloadingAll set it stops the reconnect timer and returns true.
TEST_F(DataClientTest, WindowOnlyHidesWhileTheProgramRuns) {
    frmDataClient& c = makeClient();
    c.show();
    c.showPayload("row 1");
    EXPECT_EQ(c.Text1(), "row 1");
    EXPECT_FALSE(c.Form_Unload());
    EXPECT_FALSE(c.isShown());
    c.showPayload("row 2");
    // A hidden window does not take new payloads, so the earlier text remains.
    EXPECT_EQ(c.Text1(), "row 1");

    // A "Closed" report starts the reconnect timer, which gives the unload below something to
    // stop.
    c.tcp_ConnectStateChanged("Closed");
    ASSERT_TRUE(c.tmrReconnect().isActive());
    app->state.UnloadingAll = true;
    EXPECT_TRUE(c.Form_Unload());
    EXPECT_FALSE(c.tmrReconnect().isActive());
}

// Notes which link it is handed and does nothing with it, so the test can tell that the handler
// was attached.
class Listener : public comm::RemoteControlHandler {
public:
    void attachListener(comm::TCPControl& link, QTimer&) override { attached = &link; }
    comm::TCPControl* attached = nullptr;
};

TEST_F(DataClientTest, RemoteControlPortOpensOnlyWhenTheOptionsSaySo) {
    namespace opt = shell::keys::options;
    app->servers.PrimaryPort = QString::number(clienttest::freePort());
    struct Case {
        const char* openPort;
        const char* serverPort;  // "0": any free port
        bool listening;
    };
    // "yes" opens the port just as "1" does. An unreadable port number keeps it closed even though
    // opening is switched on.
    const Case cases[] = {
        {"0", "0", false},
        {"1", "0", true},
        {"yes", "0", true},
        {"1", "not a port", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.openPort) + " / " + k.serverPort);
        // Both options must be in the store before Form_Load runs, which decides there whether to
        // listen.
        app->store.write(shell::keys::kOptions, opt::kOpenPort.key(), k.openPort);
        app->store.write(shell::keys::kOptions, opt::kServerPort.key(), k.serverPort);
        Listener listener;
        frmDataClient& c = makeClient();
        c.setRemoteControlHandler(&listener);
        c.Form_Load();
        // The handler is attached in each case, also when the port stays closed.
        EXPECT_EQ(listener.attached, &c.TCPServer());
        EXPECT_EQ(c.TCPServer().ConnectState(), k.listening ? "Listening" : "Closed");
        // The client was given the address of listener, so it is destroyed while listener still
        // exists.
        client.reset();
    }
}

TEST_F(DataClientTest, PingIsAnsweredOnThePrimaryLink) {
    frmDataClient& c = makeClient();
    c.Form_Load();
    ASSERT_TRUE(connected(c.tcp(), primary));
    primary.send(wire::pingMessage(false));
    // The flag tells the question (false) from the answer (true). Exactly one answer is expected
    // for one question.
    EXPECT_TRUE(waitFor([&] { return primary.count(wire::pingMessage(true).chopped(1)) == 1; }));
}

}  // namespace
