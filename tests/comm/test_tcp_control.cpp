/*
 * Drives TCPControl over real loopback sockets, both as a listening server and as a client, and
 * checks registration, delivery, limits and closing. The fixture tests share one server on a port
 * the system picks; its peers are either TCPControl clients or plain Qt sockets that write the raw
 * bytes themselves. The client tests turn this round and put a scripted QTcpServer at the other
 * end. What depends on the other end needs the event loop, so tests wait with waitFor before they
 * assert. Signals are gathered by a Recorder, which sees only what is emitted after it was made.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace {

using comm::TCPControl;
using testsupport::waitFor;

const QHostAddress kLoopback(QHostAddress::LocalHost);

// The result ends with the 0xFF terminator, while a received message is handed on without it.
// Comparisons with what arrived therefore use chopped(1).
QByteArray msg(const char* key, const QString& payload) {
    return comm::wire::keyedMessage(key, payload);
}

// Everything one link reports.
struct Recorder {
    // The lambdas write into this object, so it is passed to connect together with a context
    // object it owns: when the Recorder goes, the connections go with it. Sender and receiver live
    // in one thread, so each lambda runs inside the emit and the lists are up to date when the
    // emitting call returns.
    explicit Recorder(TCPControl& link) {
        QObject::connect(&link, &TCPControl::ConnectStateChanged, &context,
                         [this](const QString& s) { states << s; });
        QObject::connect(&link, &TCPControl::MessageIN, &context,
                         [this](const QString& sender, const QByteArray& m) {
                             messages << qMakePair(sender, m);
                         });
        QObject::connect(&link, &TCPControl::ResumeIN, &context,
                         [this](const QString& sender) { resumes << sender; });
        QObject::connect(&link, &TCPControl::Error, &context,
                         [this](const QString& sender, int nr, const QString& text) {
                             // Flattened to one text so that a whole list can be compared at once,
                             // for example "unnamed|1|Port already in use".
                             errors << QString("%1|%2|%3").arg(sender).arg(nr).arg(text);
                         });
    }
    QByteArrayList payloads() const {
        QByteArrayList out;
        for (const auto& m : messages) out << m.second;
        return out;
    }

    QObject context;
    QStringList states;
    QList<QPair<QString, QByteArray>> messages;
    QStringList resumes;
    QStringList errors;
};

class TcpControlTest : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, so test runs do not collide; listeningPort() then
    // tells the real one, which peers must use. A failed ASSERT here keeps the test body from
    // running against a server that does not listen. The recorder exists already, so the first
    // "Listening" is in its list when a test starts.
    void SetUp() override {
        server.setIDName("Ryx_Server");
        server.setPort(0);
        server.Connect(true);
        ASSERT_EQ(server.ConnectState(), "Listening");
        ASSERT_NE(server.listeningPort(), 0);
    }

    // On a client, ClientIDName(0) is its own name until the server has answered the registration,
    // and the server's name afterwards. Waiting for that change means that the server knows the
    // client by name when this returns. A timeout is only recorded as a failure and the client is
    // still returned, so tests that cannot go on without it check the name again.
    std::unique_ptr<TCPControl> registeredClient(const QString& name) {
        auto c = std::make_unique<TCPControl>();
        c->setIDName(name);
        c->setPort(server.listeningPort());
        c->Connect();
        EXPECT_TRUE(waitFor([&] { return c->ClientIDName(0) == "Ryx_Server"; }));
        return c;
    }

    // A connection that sends nothing; the event loop runs while it
    // connects, so the server takes it at once.
    std::unique_ptr<QTcpSocket> rawSocket() {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(kLoopback, server.listeningPort());
        EXPECT_TRUE(waitFor([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        return s;
    }

    // Declared before serverLog, so it is built first and destroyed last. The recorder's
    // connections are gone by the time the server is destroyed, and nothing it may still report
    // reaches lists that no longer exist.
    TCPControl server;
    Recorder serverLog{server};
};

TEST_F(TcpControlTest, RegistrationBothWays) {
    TCPControl client;
    Recorder clientLog(client);
    client.setIDName("Orvane127/0/0/1/42");
    client.setPort(server.listeningPort());
    client.Connect();

    ASSERT_TRUE(waitFor([&] { return client.ClientIDName(0) == "Ryx_Server"; }));
    // On the server, index 0 is its own name and the clients are counted from 1.
    EXPECT_EQ(server.ClientIDName(1), "Orvane127/0/0/1/42");
    EXPECT_EQ(server.ConnectedClients(), 1);
    // One report comes from SetUp and one from the registration: the server reports its state
    // again when a client has registered, though the text stays the same.
    EXPECT_EQ(serverLog.states, (QStringList{"Listening", "Listening"}));
    EXPECT_EQ(client.ConnectState(), "Connected");
    EXPECT_EQ(clientLog.states.last(), "Connected");
    EXPECT_NE(clientLog.states.first(), "Connected");  // reported before the connection is up
    // Both registration lines are used up by the links themselves and must not show up as
    // messages.
    EXPECT_TRUE(serverLog.messages.isEmpty());
    EXPECT_TRUE(clientLog.messages.isEmpty());
}

TEST_F(TcpControlTest, SendToOneClientAndToAll) {
    auto a = registeredClient("A");
    auto b = registeredClient("B");
    // Made after both registrations, so the lists start empty and the counts below cover only what
    // this test sends.
    Recorder logA(*a), logB(*b);
    const QByteArray forB = msg("Name:", "for B");
    const QByteArray marker = msg("Port:", "to all");

    server.SendBytes(forB, "B");
    // This and the next two sends must reach nobody: there is no client "C", a message of blanks
    // is not sent, and "b" is not "B" because names are compared with their case.
    server.SendBytes(msg("Name:", "nobody"), "C");
    server.SendBytes("   ");
    server.SendBytes(msg("Name:", "case counts"), "b");
    // Sent last as a marker. TCP keeps the order, so once the marker has arrived, anything wrongly
    // sent before it would have arrived too, and no fixed waiting time is needed to show that
    // nothing came. Through fromLatin1 the 0xFF byte becomes the character U+00FF and survives the
    // way through text.
    EXPECT_TRUE(server.Send(QString::fromLatin1(marker)));

    ASSERT_TRUE(waitFor([&] { return logA.messages.size() == 1 && logB.messages.size() == 2; }));
    EXPECT_EQ(logA.payloads(), QByteArrayList{marker.chopped(1)});
    EXPECT_EQ(logB.payloads(), (QByteArrayList{forB.chopped(1), marker.chopped(1)}));
    EXPECT_EQ(logB.messages.first().first, "Ryx_Server");

    // A client sends to its server whatever recipient it names.
    a->SendBytes(msg("data:", "1\t2\t"), "B");
    ASSERT_TRUE(waitFor([&] { return serverLog.messages.size() == 1; }));
    EXPECT_EQ(serverLog.messages.first().first, "A");
    // The key is filled up to 16 characters, here 5 plus 11 blanks, and the trailing tab of the
    // payload is kept.
    EXPECT_EQ(serverLog.messages.first().second, "data:           1\t2\t");
}

TEST_F(TcpControlTest, DisconnectByClientAndByServer) {
    auto a = registeredClient("A");
    auto b = registeredClient("B");
    Recorder logA(*a), logB(*b);
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == 2; }));

    // With these arguments Connect closes the link. The next two lines do not wait, so the state
    // report and the return to the client's own name must both happen within the call.
    a->Connect(false, true);
    EXPECT_EQ(logA.states, QStringList{"Closed"});
    EXPECT_EQ(a->ClientIDName(0), "A");
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == 1; }));
    // The list closes up when a client leaves: "B" was second and is now at index 1.
    EXPECT_EQ(server.ClientIDName(1), "B");
    EXPECT_EQ(serverLog.states.last(), "Listening");

    server.Connect(false, true);
    EXPECT_EQ(serverLog.states.last(), "Closed");
    EXPECT_EQ(server.ConnectedClients(), 0);
    // The other end learns of the closing only through its socket, so this needs the event loop,
    // unlike the checks on the server just above.
    ASSERT_TRUE(waitFor([&] { return b->ConnectState() == "Closed"; }));
    EXPECT_EQ(logB.states.last(), "Closed");
    EXPECT_EQ(b->ClientIDName(0), "B");
}

TEST_F(TcpControlTest, ClientWithEmptyNameIsDisconnected) {
    // Once without a name and once with blanks only: the name is trimmed before it is judged, so
    // both count as empty.
    for (const char* registration : {"SenderID\xFF", "SenderID   \xFF"}) {
        SCOPED_TRACE(registration);
        const int statesBefore = serverLog.states.size();
        auto raw = rawSocket();
        raw->write(registration);
        ASSERT_TRUE(waitFor([&] { return raw->state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(server.ConnectedClients(), 0);
        // A connection that never registered leaves no trace in the state reports, neither when it
        // comes nor when it goes.
        EXPECT_EQ(serverLog.states.size(), statesBefore);
    }
}

TEST_F(TcpControlTest, RegistrationAndMessagesInOneArrival) {
    auto raw = rawSocket();
    // Three lines in one write: the message behind the registration must already carry the new
    // name "raw" as its sender. The last line uses the server's own registration word, which a
    // client has no right to send.
    raw->write(
        "SenderIDraw\xFFName:           X\xFF"
        "ServerIDevil\xFF");
    ASSERT_TRUE(waitFor([&] { return serverLog.messages.size() == 1; }));
    EXPECT_EQ(server.ClientIDName(1), "raw");
    EXPECT_EQ(serverLog.messages.first(),
              qMakePair(QString("raw"), QByteArray("Name:           X")));
    // A client cannot rename the server.
    EXPECT_EQ(server.ClientIDName(0), "Ryx_Server");
    // The answer is 19 bytes long: 8 for "ServerID", 10 for "Ryx_Server" and the terminator.
    // Waiting for fewer could read a part of it.
    ASSERT_TRUE(waitFor([&] { return raw->bytesAvailable() >= 19; }));
    EXPECT_EQ(raw->readAll(), "ServerIDRyx_Server\xFF");
}

TEST_F(TcpControlTest, HandlerClosingTheLinkStopsTheRestOfTheArrival) {
    // Qt calls receivers in the order they were connected. The recorder was connected when the
    // fixture was built, so it notes "first" before this handler closes the server in the middle
    // of the arrival.
    QObject::connect(&server, &TCPControl::MessageIN, &serverLog.context,
                     [this] { server.Connect(false, true); });
    auto raw = rawSocket();
    // The literal is split after each \xFF because a hex escape takes every hex digit that
    // follows: the "f" of "first" would otherwise become part of the number.
    raw->write(
        "SenderIDraw\xFF"
        "first\xFF"
        "second\xFF");
    ASSERT_TRUE(waitFor([&] { return raw->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(serverLog.payloads(), QByteArrayList{"first"});
    EXPECT_EQ(server.ConnectState(), "Closed");
}

TEST_F(TcpControlTest, RegistrationSplitOverArrivals) {
    auto raw = rawSocket();
    raw->write("Send");
    // Hands the first piece to the system before the second is written. Otherwise both could leave
    // the socket's buffer joined, and the split would not be tested.
    ASSERT_TRUE(raw->waitForBytesWritten(10000));
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == 1; }));
    raw->write("erIDsplit\xFF");
    ASSERT_TRUE(waitFor([&] { return server.ClientIDName(1) == "split"; }));
}

TEST_F(TcpControlTest, ConnectedClientsCountsUnregisteredOnes) {
    auto raw = rawSocket();
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == 1; }));
    auto b = registeredClient("B");
    EXPECT_EQ(server.ConnectedClients(), 2);
    // An unregistered connection holds its place in the list with an empty name, so "B" is second.
    // An index past the end gives the same empty text; only ConnectedClients() tells the two
    // apart.
    EXPECT_EQ(server.ClientIDName(1), "");
    EXPECT_EQ(server.ClientIDName(2), "B");
    EXPECT_EQ(server.ClientIDName(3), "");
}

TEST_F(TcpControlTest, CloseUnregisteredSparesRegisteredAndNewConnections) {
    auto named = registeredClient("A");
    auto silent = rawSocket();
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == 2; }));

    // Just connected: it still has its chance to register.
    EXPECT_EQ(server.closeUnregisteredClients(60000), 0);
    EXPECT_EQ(server.ConnectedClients(), 2);

    EXPECT_EQ(server.closeUnregisteredClients(0), 1);
    EXPECT_EQ(server.ConnectedClients(), 1);
    EXPECT_EQ(server.ClientIDName(1), "A");
    EXPECT_TRUE(waitFor([&] { return silent->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(named->ConnectState(), "Connected");
}

// Each silent connection is closed when its own time is up, however often
// other clients come and go meanwhile; a registered client stays.
TEST_F(TcpControlTest, SilentConnectionsAreClosedWhenTheirOwnTimeIsUp) {
    constexpr int kTimeout = 400;
    server.setRegistrationTimeoutMs(kTimeout);
    auto named = registeredClient("A");

    // A client that registers and leaves every 50 ms, as one retrying would.
    QTimer churn;
    std::unique_ptr<QTcpSocket> churner;
    // Each round aborts the socket of the round before, so connections begin and end all the time.
    // If the server used one timer and restarted it with each new connection, it would never run
    // out while this goes on.
    QObject::connect(&churn, &QTimer::timeout, [&] {
        if (churner) churner->abort();
        churner = std::make_unique<QTcpSocket>();
        churner->connectToHost(kLoopback, server.listeningPort());
        // Written before the connection is up: Qt keeps the bytes and sends them as soon as it is.
        churner->write("SenderIDchurn\xFF");
    });
    churn.start(50);

    QElapsedTimer clock;
    clock.start();
    auto first = rawSocket();
    // The condition can never hold, so this is a plain wait of 200 ms that keeps the event loop,
    // and with it the churn, running. The result does not matter.
    waitFor([] { return false; }, kTimeout / 2);  // the second comes later
    // Taken before the second socket starts to connect. The server cannot have begun to count
    // earlier, which makes secondAt + kTimeout a firm lower bound: with 200 ms here, a closing
    // before 600 ms would be too soon.
    const qint64 secondAt = clock.elapsed();
    auto second = rawSocket();

    qint64 firstClosed = -1;
    qint64 secondClosed = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            // A time of -1 stands for "not closed yet", so each time is noted once, at the first
            // look that finds the socket closed. Noted times can be late but not early, so the
            // lower bounds below still hold.
            if (firstClosed < 0 && first->state() == QAbstractSocket::UnconnectedState)
                firstClosed = clock.elapsed();
            if (secondClosed < 0 && second->state() == QAbstractSocket::UnconnectedState)
                secondClosed = clock.elapsed();
            return firstClosed >= 0 && secondClosed >= 0;
        },
        20 * kTimeout));
    churn.stop();
    EXPECT_GE(firstClosed, kTimeout);
    EXPECT_GE(secondClosed, secondAt + kTimeout);
    // Not pushed back by the client that keeps coming and going.
    EXPECT_LT(firstClosed, 5 * kTimeout);
    EXPECT_EQ(named->ConnectState(), "Connected");
    EXPECT_EQ(server.ClientIDName(1), "A");
}

// At the limit an unregistered connection makes room for a new one; when
// every place is taken by a registered client, the client idle the longest
// makes room (closed and logged): a client that was served a standing request
// (its rows) or asked something since is not the one.
TEST_F(TcpControlTest, AtTheLimitAnUnregisteredConnectionMakesRoomThenTheIdlest) {
    // Ten minutes, so that the registration timeout does not close a silent connection during the
    // test; they may go only to make room.
    server.setRegistrationTimeoutMs(600000);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    for (int i = 0; i < TCPControl::kMaxClients; ++i) silent.push_back(rawSocket());
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == TCPControl::kMaxClients; }));

    std::vector<std::unique_ptr<TCPControl>> named;
    named.push_back(registeredClient("first"));
    ASSERT_EQ(named.back()->ClientIDName(0), "Ryx_Server");
    // The connection that waited longest went.
    EXPECT_TRUE(waitFor([&] { return silent[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server.ConnectedClients(), TCPControl::kMaxClients);

    // Each further registration pushes out one more silent connection. After this loop the 256
    // places belong to "first" and "c1" to "c255", and named[i] holds the client "c" + i for every
    // i from 1.
    for (int i = 1; i < TCPControl::kMaxClients; ++i) {
        named.push_back(registeredClient(QString("c%1").arg(i)));
        ASSERT_EQ(named.back()->ClientIDName(0), "Ryx_Server") << i;
    }
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(silent.begin(), silent.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::UnconnectedState;
        });
    }));

    // Every place registered. "first" is served its rows and "c1" asks
    // something: "c2" has been idle the longest and makes room.
    server.noteClientServed("first");
    named[1]->SendBytes(msg("Ping:", "0"));
    // The request must have reached the server before the late client connects; otherwise "c1"
    // could still count as idle for longer than "c2".
    ASSERT_TRUE(waitFor([&] { return !serverLog.messages.isEmpty(); }));
    // Has to exist before the late client connects, since the warning is written while room is
    // made for it.
    const testsupport::WarningLog warnings;
    // Cleared so that the "Listening" awaited at the end can only come from the change of clients.
    serverLog.states.clear();
    std::unique_ptr<TCPControl> late = registeredClient("late");
    EXPECT_EQ(late->ClientIDName(0), "Ryx_Server");
    EXPECT_TRUE(waitFor([&] { return named[2]->ConnectState() == "Closed"; }));
    EXPECT_EQ(server.ConnectedClients(), TCPControl::kMaxClients);
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (i != 2) {
            EXPECT_EQ(named[i]->ConnectState(), "Connected") << i;
        }
    }
    ASSERT_FALSE(warnings.lines().isEmpty());
    EXPECT_TRUE(warnings.lines().first().startsWith(
        "Ryx_Server: client \"c2\" closed: all 256 places are taken and it has been idle the "
        "longest"))
        << warnings.lines().first().toStdString();
    EXPECT_TRUE(waitFor([&] { return serverLog.states.contains("Listening"); }));
}

// A client that asks and never reads: once its replies fill its queue, its
// further requests wait (in the system) and are handed on only when it has
// read part of them; the other clients are served meanwhile, and nothing is
// lost. What it is sent without asking closes it at the upper bound.
TEST_F(TcpControlTest, WhatWaitsForAClientIsBounded) {
    constexpr qint64 kPause = 1 << 20;
    constexpr qint64 kClose = 4 << 20;
    server.setQueueLimits(kPause, kClose);
    // One reply is 262161 bytes: a 16-character key, 262144 letters and the terminator. Four
    // waiting replies make 1048644 bytes, just over kPause (1048576).
    const QByteArray reply = msg("Reply:", QString(256 * 1024, QLatin1Char('r')));
    QObject::connect(&server, &TCPControl::MessageIN, &serverLog.context,
                     [&](const QString& sender, const QByteArray&) {
                         server.SendBytes(reply, sender);
                     });

    // The greedy client takes no more than 4 KB at a time, and only when the
    // test reads it.
    QTcpSocket greedy;
    // Qt stops reading from the system once its buffer holds this much. The system's buffers then
    // fill up, and further replies have to wait in the server's own queue, which is what queuedFor
    // measures.
    greedy.setReadBufferSize(4096);
    greedy.connectToHost(kLoopback, server.listeningPort());
    ASSERT_TRUE(waitFor([&] { return greedy.state() == QAbstractSocket::ConnectedState; }));
    constexpr int kRequests = 200;
    QByteArray requests = "SenderIDgreedy\xFF";
    for (int i = 0; i < kRequests; ++i) requests += msg("ChnInfo:", QString());
    greedy.write(requests);
    ASSERT_TRUE(waitFor([&] { return server.queuedFor("greedy") >= kPause; }, 30000));
    const int handedOn = serverLog.messages.size();
    // Although all requests were written at once, some have not been handed on: the full queue
    // stops the server from taking more of them.
    EXPECT_LT(handedOn, kRequests);

    // Another client is served while the greedy one waits.
    std::unique_ptr<TCPControl> other = registeredClient("other");
    Recorder otherLog(*other);
    other->SendBytes(msg("ChnInfo:", QString()));
    ASSERT_TRUE(waitFor([&] { return !otherLog.messages.isEmpty(); }));
    EXPECT_EQ(otherLog.messages[0].second, reply.chopped(1));
    // Only the request of "other" was added, so nothing more of the greedy client was handed on
    // meanwhile.
    EXPECT_EQ(serverLog.messages.size(), handedOn + 1);
    // A request is handed on while the queue is below the pause limit, and its answer may then go
    // over it. The queue can therefore pass the limit by one reply at most, here up to 1310737
    // bytes.
    EXPECT_LE(server.queuedFor("greedy"), kPause + reply.size());

    // It reads: every request is answered in the end (after the answer to
    // its registration).
    greedy.setReadBufferSize(0);
    // 19 bytes for the registration answer and 200 replies of 262161 bytes, 52432219 in all.
    // Counting bytes shows both a lost reply and one sent twice.
    const qint64 all = comm::wire::serverIdMessage("Ryx_Server").size() + kRequests * reply.size();
    qint64 read = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            read += greedy.readAll().size();
            return read >= all;
        },
        60000))
        << read;
    EXPECT_EQ(read, all);
    EXPECT_EQ(serverLog.messages.size(), kRequests + 1);

    // Sent without asking to a client that reads nothing: closed at the bound.
    // (The system takes tens of MB into its own buffers first.)
    greedy.setReadBufferSize(4096);
    const testsupport::WarningLog warnings;
    // "greedy" and "other" are the two connections, so any count but 2 means that the greedy one
    // was closed.
    const auto greedyThere = [&] { return server.ConnectedClients() == 2; };
    // The limit of 1000 rounds ends the test if the server never closes the client. Running the
    // event loop in each round lets the sockets pass data on to the system and lets a closing take
    // effect.
    for (int i = 0; i < 1000 && greedyThere(); ++i) {
        server.SendBytes(reply, "greedy");
        EXPECT_LE(server.queuedFor("greedy"), kClose);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(greedyThere());
    ASSERT_FALSE(warnings.lines().isEmpty());
    EXPECT_TRUE(warnings.lines().last().startsWith("Ryx_Server: client \"greedy\" closed: "))
        << warnings.lines().last().toStdString();
    EXPECT_EQ(other->ConnectState(), "Connected");
}

TEST_F(TcpControlTest, SecondListenerOnTheSamePort) {
    TCPControl other;
    Recorder otherLog(other);
    other.setPort(server.listeningPort());
    other.Connect(true);
    // The listener has no name set, so the error carries the start value "unnamed".
    EXPECT_EQ(otherLog.errors, QStringList{"unnamed|1|Port already in use"});
    EXPECT_EQ(otherLog.states, QStringList{"Closed"});

    // Listening again on a listening instance keeps it listening.
    server.Connect(true);
    // The port is taken by this very instance, which must not be reported as a port already in
    // use.
    EXPECT_TRUE(serverLog.errors.isEmpty());
    EXPECT_EQ(serverLog.states.last(), "Listening");
}

// A server written by others pushes its information before it answers the
// registration, all in one arrival.
TEST(TcpControlClient, HearsMessagesAroundTheServersAnswer) {
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(kLoopback, 0));
    QTcpSocket* conn = nullptr;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        conn = peer.nextPendingConnection();
        QObject::connect(conn, &QTcpSocket::readyRead, [&] {
            if (conn->readAll() != "SenderIDOrvane\xFF") return;
            // The first message comes before the server's name is known. "RESUME" has no
            // terminator of its own and stands right before the next line, so it must be split off
            // as a signal and leave "Port:" whole.
            conn->write(
                "Name:           X\xFF"
                "ServerIDsrv\xFF"
                "RESUMEPort:           COM\xFF");
        });
    });

    TCPControl client;
    Recorder log(client);
    client.setIDName("Orvane");
    // A blank address falls back to the local host, as checked after Connect.
    client.setRemoteComputer("  ");
    client.setPort(peer.serverPort());
    client.setFramerOptions({true, comm::StreamFramer::kMaxMessageBytes});
    client.Connect();
    EXPECT_EQ(client.RemoteComputer(), "127.0.0.1");

    ASSERT_TRUE(waitFor([&] { return log.messages.size() == 2; }));
    // Until the answer has come, index 0 still holds the client's own name, and the message is
    // reported under it; the one after the answer carries "srv".
    EXPECT_EQ(log.messages[0], qMakePair(QString("Orvane"), QByteArray("Name:           X")));
    EXPECT_EQ(log.messages[1], qMakePair(QString("srv"), QByteArray("Port:           COM")));
    EXPECT_EQ(log.resumes, QStringList{"srv"});
    EXPECT_EQ(client.ClientIDName(0), "srv");
    EXPECT_EQ(log.states.last(), "Connected");

    // The server goes away: the client is closed and answers to its own name again.
    conn->close();
    ASSERT_TRUE(waitFor([&] { return client.ConnectState() == "Closed"; }));
    EXPECT_EQ(log.states.last(), "Closed");
    EXPECT_EQ(client.ClientIDName(0), "Orvane");
    EXPECT_TRUE(log.errors.isEmpty());
}

// A server that closes the connection before it answers the registration,
// or does not answer it in time: the client says that it could not register.
TEST(TcpControlClient, ARegistrationTheServerDoesNotTakeIsReported) {
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(kLoopback, 0));
    // Captured by reference, so the same peer plays both parts: first it closes each connection at
    // once, later it keeps the connection open and stays silent.
    bool closeAtOnce = true;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        QTcpSocket* conn = peer.nextPendingConnection();
        if (closeAtOnce) conn->close();
    });
    TCPControl client;
    client.setRegistrationTimeoutMs(300);
    QStringList failures;
    QObject::connect(&client, &TCPControl::registrationFailed,
                     [&](const QString& why) { failures << why; });
    client.setPort(peer.serverPort());
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures[0],
              "the server closed the connection before it answered the registration");
    EXPECT_FALSE(client.registered());

    closeAtOnce = false;
    failures.clear();
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures[0], "the server has not answered the registration");
    // Running out of time is only reported; the connection itself stays up.
    EXPECT_EQ(client.ConnectState(), "Connected");
}

TEST(TcpControlClient, RefusedConnectionReportsErrorAndClosed) {
    quint16 freePort = 0;
    {
        // Listening for a moment finds a port that is free; the probe closes at the end of the
        // block, so nobody listens there when the client tries to connect.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(kLoopback, 0));
        freePort = probe.serverPort();
    }
    TCPControl client;
    Recorder log(client);
    client.setPort(freePort);
    client.Connect();
    ASSERT_TRUE(waitFor([&] { return !log.errors.isEmpty(); }));
    EXPECT_EQ(log.states.last(), "Closed");
    EXPECT_EQ(client.ConnectState(), "Closed");
    // Nothing to send to: dropped without a sign.
    EXPECT_TRUE(client.SendBytes("Name:           x\xFF"));
}

TEST(TcpControlProperties, PortText) {
    struct PortCase {
        const char* text;
        bool accepted;
        quint16 port;
    };
    // A refused text leaves the start value 6850 in place. 65535 is the largest port and 65536 the
    // first one too large; blanks around a number do no harm, and 0 is accepted as a port.
    const PortCase cases[] = {{"6852", true, 6852}, {"40000", true, 40000}, {"65535", true, 65535},
                              {" 0 ", true, 0},     {"65536", false, 6850}, {"-1", false, 6850},
                              {"abc", false, 6850}, {"", false, 6850}};
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.text);
        TCPControl link;
        EXPECT_EQ(link.setPortNr(c.text), c.accepted);
        EXPECT_EQ(link.port(), c.port);
        EXPECT_EQ(link.PortNr(), QString::number(c.port));
    }
}

TEST(TcpControlProperties, StartValuesAndStateTexts) {
    TCPControl link;
    EXPECT_EQ(link.IDName(), "unnamed");
    EXPECT_EQ(link.RemoteComputer(), "127.0.0.1");
    EXPECT_EQ(link.PortNr(), "6850");
    EXPECT_EQ(link.ConnectState(), "Closed");
    EXPECT_EQ(link.ConnectedClients(), 0);
    EXPECT_EQ(link.listenAddress(), kLoopback);

    // The position in this list is the state number, for example 2 for "Listening" and 7 for
    // "Connected", so the order matters. The numbers just outside, -1 and 10, must give the error
    // text.
    const QStringList texts{"Closed",         "Open",          "Listening",  "Connection Pending",
                            "Resolving Host", "Host Resolved", "Connecting", "Connected",
                            "Closing",        "Error"};
    for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(TCPControl::StateText(i), texts[i]);
    EXPECT_EQ(TCPControl::StateText(10), "ERROR: UNKNOWN SOCKET STATE");
    EXPECT_EQ(TCPControl::StateText(-1), "ERROR: UNKNOWN SOCKET STATE");
}

}  // namespace
