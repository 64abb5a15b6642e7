/*
 * Tests the server's message protocol and its handling of connections with clients on loopback
 * sockets. A test usually waits until its clients are registered, sends keyed messages and
 * compares the replies, while engine ticks, the clock and the server's timer steps are driven by
 * direct calls. Clients and server share one process and its event loop, so whatever crosses a
 * socket is awaited with waitFor before it is checked. Where a test must show that nothing was
 * sent, it first makes a round trip with the unknown key "Hello:", which gets no reply of its own.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "comm/wire_protocol.h"
#include "server/device_icon.h"
#include "tests/server_app/server_fixture.h"

using namespace server;
using namespace serverapptest;
namespace wire = comm::wire;

namespace {

using Protocol = ServerFixture;

QByteArray keyed(const char* key, const QString& payload = QString()) {
    return wire::keyedMessage(QLatin1String(key), payload);
}

// Keeps order and duplicates, so a comparison with the result also checks the sequence and number
// of messages.
QStringList keysOf(const std::vector<QByteArray>& messages) {
    QStringList out;
    for (const QByteArray& m : messages) out << keyOf(m);
    return out;
}

}  // namespace

TEST_F(Protocol, RegisteringClientGetsServerIdThenTheDescription) {
    Client c(QStringLiteral("Orvane"), port());
    ASSERT_TRUE(c.waitRegistered());
    // Registration can be complete before the rest of the description has arrived, so the test
    // waits for all nine messages before it compares their order.
    ASSERT_TRUE(testsupport::waitFor([&] { return c.messages.size() >= 9; }));
    EXPECT_EQ(c.keys(), descriptionKeys());
    EXPECT_EQ(payloadOf(c.withKey("Port:").at(0)), QStringLiteral("COM"));
    EXPECT_EQ(payloadOf(c.withKey("Name:").at(0)), QStringLiteral("Ryx_Server"));
    EXPECT_EQ(payloadOf(c.withKey("InstalledUnits:").at(0)), QStringLiteral("4"));
    // The key is padded with spaces to 16 bytes: "DeviceIcon:" has 11 characters and 5 spaces, and
    // the file block starts right behind them.
    const auto icon = wire::takeFileBlock(c.withKey("DeviceIcon:").at(0).mid(16));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(*icon, deviceIconBitmap());
    EXPECT_TRUE(icon->startsWith("BM"));
    EXPECT_EQ(server.clientsMenuText(), QStringLiteral("Clients: 1"));
    EXPECT_TRUE(server.clientCheckActive());
}

TEST_F(Protocol, EachKeyGetsItsReplyToTheSenderOnly) {
    struct Case {
        const char* name;
        QByteArray message;
        QStringList replies;  // "key|payload"
        // The number of Ping: replies the message itself causes. It is handed to exchange, and is
        // 1 just for the rows that expect "Ping:|1".
        int ownPings;
    };
    // Each entry ends with a TAB, the last one too, and commas separate a command from its
    // parameters.
    const QString dict = QStringLiteral(
        "Get reading(s),acquisition time [s],once=0; periodic=1\tStop Acquisition\t"
        "Wait for RYX #1 data\tCalibrate offset,device,channel [1..6; 0=all], value\t"
        "Calibrate gain,device,channel [1..6; 0=all], value\tSave settings,[settings file "
        "name]\tShow,0/1 = hide/show Server\t");
    // For Ping: a missing or non-numeric payload counts as 0 and is answered. For InstalledUnits:
    // text is answered like -1, while a plain 0 gets nothing. Keys are case-sensitive, and a
    // message without a key is ignored.
    const Case cases[] = {
        {"ping zero", keyed("Ping:", "0"), {"Ping:|1"}, 1},
        {"ping without payload", keyed("Ping:"), {"Ping:|1"}, 1},
        {"ping with text", keyed("Ping:", "x"), {"Ping:|1"}, 1},
        {"ping five", keyed("Ping:", "5"), {}, 0},
        {"units minus one", keyed("InstalledUnits:", "-1"), {"InstalledUnits:|4"}, 0},
        {"units text", keyed("InstalledUnits:", "abc"), {"InstalledUnits:|4"}, 0},
        {"units zero", keyed("InstalledUnits:", "0"), {}, 0},
        {"serial", keyed("Serial:", "-1"), {"Serial:|1,COM\t"}, 0},
        {"serial three", keyed("Serial:", "3"), {}, 0},
        {"settings unpadded",
         wire::settingsRequest(),
         {"ShowCE:|False", "ShowRE:|False", "ShowUP:|False"},
         0},
        {"command dictionary", keyed("CommandDict:"), {"CommandDict:|" + dict}, 0},
        {"context menu",
         keyed("SendContextMenu:"),
         {"ContextMenu:|Show\tSettings\tAbout\t-\tClose\t"},
         0},
        {"key in lower case", keyed("ping:", "0"), {}, 0},
        {"unknown key", keyed("Hello:", "0"), {}, 0},
        {"no key at all", QByteArray("\xff"), {}, 0},
    };
    Client a(QStringLiteral("A"), port());
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(b.waitRegistered());
    // B's description has to be in before the loop clears its messages; arriving later, it would
    // look like a reply sent to the wrong client.
    ASSERT_TRUE(testsupport::waitFor([&] { return b.count("InstalledUnits:") >= 1; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.messages.clear();
        const auto got = a.exchange(c.message, c.ownPings);
        QStringList replies;
        // Joining key and payload lets one list comparison check the number, order and content of
        // the replies.
        for (const QByteArray& m : got) replies << keyOf(m) + QLatin1Char('|') + payloadOf(m);
        EXPECT_EQ(replies, c.replies);
        EXPECT_TRUE(b.messages.empty()) << keysOf(b.messages).join(' ').toStdString();
    }
}

// One request brings seven messages: the icon first, then name, port, the three Show flags and the
// number of units.
TEST_F(Protocol, DeviceIconRequestGetsFiveRepliesInOrder) {
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    const auto got = a.exchange(keyed("DeviceIcon:"));
    EXPECT_EQ(keysOf(got), (QStringList{"DeviceIcon:", "Name:", "Port:", "ShowCE:", "ShowRE:",
                                        "ShowUP:", "InstalledUnits:"}));
}

// A unit covers two devices of eight channels each, so unit 2 lists device 3 in entries 0 to 7 and
// device 4 in entries 8 to 15. Device 4's channel 7 is thus entry 8 + 6 = 14.
TEST_F(Protocol, ChnInfoOfUnitTwoDescribesDevicesThreeAndFour) {
    tables.chnName[ChannelTables::index(3, 1)] = QStringLiteral("glucose");
    tables.chnUnit[ChannelTables::index(3, 1)] = 2;  // µM
    tables.chnOffset[ChannelTables::index(3, 1)] = 0.1f;
    tables.chnGain[ChannelTables::index(3, 1)] = 2.5f;
    tables.chnName[ChannelTables::index(4, 8)] = QStringLiteral("n");
    tables.chnUnit[ChannelTables::index(4, 7)] = 18;
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    const auto got = a.exchange(keyed("ChnInfo:"));
    // One reply for each of the four installed units, in order, so unit 2 is at index 1.
    ASSERT_EQ(got.size(), 4u);
    const auto info = wire::parseChnInfoPayload(payloadOf(got.at(1)));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->unit, 2);
    EXPECT_EQ(info->kind, QStringLiteral("7"));
    ASSERT_EQ(info->channels.size(), 16);
    EXPECT_EQ(info->channels[0].name, QStringLiteral("glucose"));
    EXPECT_EQ(info->channels[0].unitText, QString::fromUtf8("\xC2\xB5M"));
    EXPECT_EQ(info->channels[15].name, QStringLiteral("n"));
    // The C is written as \x43 because a hex escape takes in every hex digit that follows: "\xB0C"
    // would be read as a single, too large character.
    EXPECT_EQ(info->channels[14].unitText, QString::fromUtf8("\xC2\xB0\x43"));
    // Offset and gain in their shortest "." form, µ as the single byte B5.
    EXPECT_TRUE(got.at(1).contains(QByteArray("glucose,\xB5M,0.1,2.5\t")));
}

TEST_F(Protocol, ASecondClientMakesBothReceiveTheDescriptionAgain) {
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    // A's first description must be complete before the list is cleared, or its tail would be
    // counted into the second one.
    ASSERT_TRUE(testsupport::waitFor([&] { return a.messages.size() >= 9; }));
    a.messages.clear();
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(b.waitRegistered());
    ASSERT_TRUE(
        testsupport::waitFor([&] { return a.messages.size() >= 9 && b.messages.size() >= 9; }));
    EXPECT_EQ(a.keys(), descriptionKeys());
    EXPECT_EQ(b.keys(), descriptionKeys());
    EXPECT_EQ(server.clientsMenuText(), QStringLiteral("Clients: 2"));
    EXPECT_EQ(server.registeredClients(), (QStringList{"A", "B"}));
}

TEST_F(Protocol, DataLinesGoToTheRequesterAlone) {
    Client a(QStringLiteral("A"), port());
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(b.waitRegistered());
    a.sendKeyed(wire::key::kAnalogIn, QStringLiteral("0\t1"));
    // The request has to be in the engine before the frame is read; a frame read earlier would not
    // be counted for it.
    ASSERT_TRUE(testsupport::waitFor([&] { return engine.requests().activeCount() == 1; }));
    device1Reads();
    ASSERT_TRUE(testsupport::waitFor([&] { return a.count("data:") == 1; }));
    const QStringList fields = payloadOf(a.withKey("data:").at(0)).split('\t');
    // Device d's channel c is field 8 * (d - 1) + c, so device 1's temperature, channel 7, is
    // field 7. Field 65 is the count of frames, here 1. The TAB after it gives split an empty 67th
    // field.
    ASSERT_EQ(fields.size(), 67);  // stamp, 64 values, count, then nothing after the last TAB
    EXPECT_EQ(fields[1], QStringLiteral("10"));
    EXPECT_EQ(fields[6], QStringLiteral("60"));
    EXPECT_EQ(fields[7], QStringLiteral("25"));
    EXPECT_EQ(fields[65], QStringLiteral("1"));
    // B's round trip starts after A has its line, so a line wrongly sent to B as well would have
    // arrived by the time it ends.
    ASSERT_TRUE(b.exchange(keyed("Hello:")).empty());
    EXPECT_EQ(b.count("data:"), 0);
}

TEST_F(Protocol, AClientThatLeavesEndsItsSlotsAndItsWait) {
    // Held by pointer so that the test can destroy the client, and with it the connection, halfway
    // through.
    auto a = std::make_unique<Client>(QStringLiteral("A"), port());
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(a->waitRegistered());
    ASSERT_TRUE(b.waitRegistered());
    a->sendKeyed(wire::key::kAnalogIn, QStringLiteral("1000\t1"));
    a->sendKeyed(wire::key::kCommand, QStringLiteral("Wait for RYX #1 data"));
    b.sendKeyed(wire::key::kAnalogIn, QStringLiteral("1000\t1"));
    // Both requests and the wait must be registered before A leaves, otherwise the later checks
    // could pass without anything having been removed.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return engine.requests().activeCount() == 2 && server.waitingForDevice1().size() == 1;
    }));
    a.reset();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.registeredClients().size() == 1; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.waitingForDevice1().isEmpty(); }));
    // The slots are counted after a tick that follows A's departure: of the two active requests
    // just B's is left.
    engine.tick();
    EXPECT_EQ(engine.requests().activeCount(), 1);
    EXPECT_EQ(engine.requests().slot(engine.requests().slotCount()).slotClient,
              QStringLiteral("B"));

    // A later client of the same name inherits nothing.
    Client again(QStringLiteral("A"), port());
    ASSERT_TRUE(again.waitRegistered());
    // One second is the 1000 ms interval of B's request, so the next frame brings B its line. A
    // request left over from the first A would be due as well and would show up at the new client.
    clock.advance(1.0);
    device1Reads();
    ASSERT_TRUE(testsupport::waitFor([&] { return b.count("data:") == 1; }));
    ASSERT_TRUE(again.exchange(keyed("Hello:")).empty());
    EXPECT_EQ(again.count("data:"), 0);
}

TEST_F(Protocol, AConnectionThatNeverRegisteredIsNotAnswered) {
    Client b(QStringLiteral("B"), port());
    ASSERT_TRUE(b.waitRegistered());
    ASSERT_TRUE(testsupport::waitFor([&] { return b.count("InstalledUnits:") >= 1; }));
    // A bare socket is used because Client registers itself; this one never sends a name.
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.connectedClients() == 2; }));
    b.messages.clear();
    // Answered to an empty name, these would reach every client.
    raw.write(keyed("Ping:", "0") + keyed("ChnInfo:") + keyed("AnalogIn:", "0\t1"));
    raw.flush();
    const auto got = b.exchange(keyed("Hello:"));
    EXPECT_TRUE(got.empty()) << keysOf(got).join(' ').toStdString();
    EXPECT_EQ(engine.requests().activeCount(), 0);
    // The result is ignored on purpose: this gives a wrong reply 300 ms to arrive before the next
    // line checks that there is none.
    testsupport::waitFor([&] { return raw.bytesAvailable() > 0; }, 300);
    EXPECT_EQ(raw.bytesAvailable(), 0);
}

TEST_F(Protocol, TheClientCheckClosesOnlyConnectionsThatNeverRegistered) {
    int closes = 0;
    // Replaces the real closing with a counter that closes nothing and reports one connection
    // closed, so the test sees when the server decides to close.
    server.setUnregisteredCloser([&] {
        ++closes;
        return 1;
    });
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(testsupport::waitFor([&] { return server.clientCheckActive(); }));

    // Every connection registered: nothing to close, the check ends.
    server.clientCheck();
    // One connection and one registered client: the numbers agree, so the closer is not called.
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(server.clientCheckActive());
    EXPECT_TRUE(a.connected());

    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), port());
    ASSERT_TRUE(raw.waitForConnected(5000));
    ASSERT_TRUE(testsupport::waitFor([&] { return server.connectedClients() == 2; }));
    // Now two connections stand against one registered client, which makes the check call the
    // closer once.
    server.clientCheck();
    EXPECT_EQ(closes, 1);
    // The registered client keeps its connection and is still served.
    EXPECT_TRUE(a.connected());
    EXPECT_EQ(server.tcp().ConnectState(), QStringLiteral("Listening"));
    EXPECT_EQ(a.exchange(keyed("InstalledUnits:", "-1")).size(), 1u);
}

// Unlike the case where each connection is registered, a check that finds no connection at all
// does not end itself.
TEST_F(Protocol, WithoutClientsTheCheckKeepsWaiting) {
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    ASSERT_TRUE(testsupport::waitFor([&] { return server.clientCheckActive(); }));
    a.disconnectNow();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.connectedClients() == 0; }));
    server.clientCheck();
    EXPECT_TRUE(server.clientCheckActive());
}

TEST_F(Protocol, ListeningIsRetriedEverySecondUntilThePortIsFree) {
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    const quint16 taken = blocker.serverPort();

    // The second server has its own tables and engine but shares the settings, clock and fake bus
    // of the fixture.
    ChannelTables t2;
    AcquisitionEngine e2(t2, settings, clock, servertest::fakePorts(bus),
                         shell::DecimalChars::point());
    RyxServer second(t2, settings, e2, clock, ServerPaths{dir.path(), dir.path()},
                     shell::DecimalChars::point());
    QSignalSpy errors(&second, &RyxServer::listenError);
    second.setPortOverride(taken);
    second.startListening();
    // The error is counted without waiting, so the signal has to be emitted within startListening
    // itself.
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().at(0).toString(), QStringLiteral("Port already in use"));
    ASSERT_TRUE(testsupport::waitFor([&] { return second.reconnectActive(); }));
    // "X" takes the place of the number of clients while the server is not listening.
    EXPECT_EQ(second.clientsMenuText(), QStringLiteral("Clients: X"));

    blocker.close();
    // Ten seconds leave room for several retries, which come a second apart.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return second.tcp().ConnectState() == QLatin1String("Listening"); }, 10000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return second.clientsMenuText() == QLatin1String("Clients: 0"); }));
    EXPECT_FALSE(second.reconnectActive());
    EXPECT_EQ(second.tcp().listeningPort(), taken);
    second.shutdown();
}

TEST_F(Protocol, TheTcpPortMenuMovesTheListeningPort) {
    QSignalSpy changed(&server, &RyxServer::tcpPortChanged);
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());

    // The saved port changes nothing.
    EXPECT_TRUE(server.changeTcpPort(6850));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(a.connected());
    // Ports outside 1 to 65535 are refused.
    EXPECT_FALSE(server.changeTcpPort(0));
    EXPECT_FALSE(server.changeTcpPort(70000));

    // Binding to port 0 finds a free port; the probe must let go of it before the server can take
    // it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 next = probe.serverPort();
    probe.close();
    ASSERT_TRUE(server.changeTcpPort(next));
    // The new port is used at once, in spite of the override set in SetUp, and is also stored for
    // the next start.
    EXPECT_EQ(server.tcp().listeningPort(), next);
    EXPECT_EQ(settings.read(keys::kSettings, keys::kTcpPort.key(), QString()),
              QString::number(next));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toInt(), next);
    // Moving the port drops the clients of the old one; A learns of it through its socket, hence
    // the wait.
    ASSERT_TRUE(testsupport::waitFor([&] { return !a.connected(); }));
    Client b(QStringLiteral("B"), next);
    EXPECT_TRUE(b.waitRegistered());
}

TEST_F(Protocol, ListenAddressComesFromTheSettings) {
    struct Case {
        const char* stored;
        QHostAddress expected;
    };
    // The order matters: the cases share one settings store and nothing removes the key again, so
    // the missing value has to come first. Text that is no address falls back to loopback, as a
    // missing value does.
    const Case cases[] = {
        {nullptr, QHostAddress(QHostAddress::LocalHost)},
        {"0.0.0.0", QHostAddress(QStringLiteral("0.0.0.0"))},
        {"127.0.0.7", QHostAddress(QStringLiteral("127.0.0.7"))},
        {"no address", QHostAddress(QHostAddress::LocalHost)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        if (c.stored) {
            settings.write(keys::kSettings, keys::kListenAddress.key(), QLatin1String(c.stored));
        }
        EXPECT_EQ(server.listenAddressSetting(), c.expected);
    }
    // Storing another address does not move a server that is already listening.
    EXPECT_EQ(server.tcp().listenAddress(), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(Protocol, TheAutomaticCloseWaitsForTheLastClient) {
    QSignalSpy close(&server, &RyxServer::closeRequested);
    server.setAutoUnload(true);
    EXPECT_TRUE(server.closeTimerActive());
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    // The timer step is called directly, so the test need not wait for the timer. With A connected
    // it must neither ask for the close nor suppress the exit question.
    server.closeTimerTick();
    EXPECT_EQ(close.count(), 0);
    EXPECT_FALSE(server.skipExitQuestion());

    // Unticking while a client is connected leaves the timer as it was.
    server.toggleAutoUnload();
    EXPECT_FALSE(server.autoUnload());
    EXPECT_TRUE(server.closeTimerActive());
    // Switches the automatic close on again, since the rest of the test needs it when the last
    // client leaves.
    server.toggleAutoUnload();

    a.disconnectNow();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.clientsMenuText() == "Clients: 0"; }));
    EXPECT_TRUE(server.closeTimerActive());
    // With no client left the same step asks for the close and marks the exit question as skipped.
    server.closeTimerTick();
    EXPECT_EQ(close.count(), 1);
    EXPECT_TRUE(server.skipExitQuestion());
}

TEST_F(Protocol, ContextMenuEntriesReachTheWindow) {
    QSignalSpy show(&server, &RyxServer::showWindowRequested);
    QSignalSpy settingsDialog(&server, &RyxServer::settingsDialogRequested);
    QSignalSpy about(&server, &RyxServer::aboutRequested);
    QSignalSpy close(&server, &RyxServer::closeRequested);
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    const auto entry = [](const char* caption) {
        return wire::doContextMenuMessage(QLatin1String(caption), QLatin1Char('1'));
    };
    // The messages go out joined together and the server has to take them apart. The settings
    // dialog is asked for twice, by its menu entry and by ShowPropPage:, and the separator "-"
    // triggers nothing.
    a.exchange(entry("Show") + entry("Settings") + entry("About") + entry("-") +
               keyed("ShowPropPage:", "1"));
    EXPECT_EQ(show.count(), 1);
    EXPECT_EQ(settingsDialog.count(), 2);
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(close.count(), 0);
    // Sent separately, so that the check before it can show that no other entry asks for the
    // close.
    a.exchange(entry("Close"));
    EXPECT_EQ(close.count(), 1);
    EXPECT_TRUE(server.skipExitQuestion());
}

TEST_F(Protocol, ShutdownDropsTheClientsAndStaysDown) {
    Client a(QStringLiteral("A"), port());
    ASSERT_TRUE(a.waitRegistered());
    server.shutdown();
    ASSERT_TRUE(testsupport::waitFor([&] { return !a.connected(); }));
    // Gives a retry 300 ms to start; the result is ignored because the expected outcome is that
    // the wait runs out.
    testsupport::waitFor([&] { return server.reconnectActive(); }, 300);
    EXPECT_FALSE(server.reconnectActive());
    EXPECT_NE(server.tcp().ConnectState(), QStringLiteral("Listening"));
    EXPECT_FALSE(engine.isRunning());
}
