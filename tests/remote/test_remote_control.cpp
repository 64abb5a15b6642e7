/*
 * Exercises the remote-control port over real loopback sockets, with the acquisition, script
 * variables, charts and status view replaced by in-memory fakes. The fixture wires a listening
 * link, a line dispatcher and a retry timer to the port; clients then register by name, send
 * messages and collect what comes back. Checks compare the fakes' journals and the collected
 * replies with what the messages call for. Delivery is asynchronous, so a test waits for a
 * condition, or for the reply to a final Read All, before it looks at results.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "comm/device_info.h"
#include "comm/line_dispatcher.h"
#include "comm/remote_control.h"
#include "comm/server_info.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/settings_keys.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace {

namespace wire = comm::wire;
using recording::CommentsTable;
using testsupport::waitFor;

const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 0, 0));

// Returns the same instant on each call, so times derived from it can be compared as exact text.
class FixedClock : public recording::Clock {
public:
    QDateTime now() const override { return kNow; }
};

// Menu states as the acquisition control leaves them after each command.
class FakeAcquisition : public comm::RemoteAcquisition {
public:
    // Starts as if nothing had been recorded yet: Record is enabled while Play and Stop are not.
    // Play becomes available through a stop.
    bool record = true;
    bool play = false;
    bool stop = false;
    bool paused = false;
    // 90 seconds before the fixed clock, which is 1.5 minutes; client comments therefore carry the
    // time "1,5" under the decimal comma.
    QDateTime start = kNow.addSecs(-90);
    // Clicks in the order they came. Tests compare the whole list, so a click that should not have
    // happened fails them as well.
    QStringList calls;

    bool recordEnabled() const override { return record; }
    bool playEnabled() const override { return play; }
    bool stopEnabled() const override { return stop; }
    bool acquisitionPaused() const override { return paused; }
    QDateTime startTime() const override { return start; }
    void Record_Click() override { run("Record"); }
    void Play_Click() override { run("Play"); }
    // Toggles, as one button does for both directions. A RESUME that reached it while nothing was
    // paused would pause the run.
    void Pause_Click() override {
        calls << "Pause";
        paused = !paused;
    }
    // Leaves both Record and Play enabled and drops a pause, so a RESUME after a stop has to lead
    // to Play and not to Pause.
    void sstop_Click() override {
        calls << "Stop";
        record = play = true;
        stop = paused = false;
    }

private:
    // Record and Play end in the same menu state, with Stop as the one enabled command of the
    // three. A second start is thereby refused until a stop.
    void run(const char* what) {
        calls << what;
        record = play = false;
        stop = true;
    }
};

class FakeVariables : public comm::RemoteScriptVariables {
public:
    // Variables A to D at index 0 to 3. Access goes through at(), so an index outside that range
    // throws instead of touching other memory.
    std::array<QString, 4> vars;
    QString ScriptVar(int index) const override { return vars.at(std::size_t(index)); }
    void setScriptVar(int index, const QString& value) override {
        vars.at(std::size_t(index)) = value;
    }
};

class FakeCharts : public comm::RemoteChartValues {
public:
    struct Pen {
        // Kept as a double so that a test can give a value such as 2, which is neither off nor
        // exactly 1.
        double flag = 0;
        QString name;
        float value = 0;
        double unit = 0;
    };
    std::vector<std::array<Pen, 4>> charts;
    // Chart numbers in the order they were asked for, noted even when out of range, so a loop
    // running one chart too far shows up.
    QList<int> updated;

    int NrChilds() const override { return int(charts.size()); }
    bool Get_Values_Now(int chart) override {
        updated << chart;
        return chart >= 1 && chart <= NrChilds();
    }
    double penDrawFlag(int c, int p) const override { return pen(c, p).flag; }
    QString ChartName(int c, int p) const override { return pen(c, p).name; }
    float penValue(int c, int p) const override { return pen(c, p).value; }
    double penUnitCode(int c, int p) const override { return pen(c, p).unit; }

private:
    // Charts count from 1 and pens from 0, so chart 1, pen 0 is charts[0][0]. Chart 0 turns into a
    // huge unsigned index, and at() throws.
    const Pen& pen(int c, int p) const { return charts.at(std::size_t(c - 1)).at(std::size_t(p)); }
};

class FakeAdvanced : public recording::AdvancedData {
public:
    struct Row {
        QString type;
        QString name;
    };
    QList<Row> rows;
    int AdvCount() const override { return rows.size(); }
    // Rows count from 1. Field 1 is the type and field 3 the name; other fields and rows outside
    // the list give a null string.
    QString AdvData(int row, int field) const override {
        if (row < 1 || row > rows.size()) return {};
        if (field == 1) return rows[row - 1].type;
        if (field == 3) return rows[row - 1].name;
        return {};
    }
    void setAdvData(int, int, const QString&) override {}
    double fitIt(int, int, const QString&, float, int, int, float, const QString&) override {
        return 0;
    }
};

// One object plays both roles, and services() hands out its address twice.
class FakeStatus : public comm::RemotePortStatusView, public comm::HardwareTreeReceiver {
public:
    bool visible = true;
    // Keeps every text it was given, so a test can find a state that has since been replaced by
    // another.
    QStringList labels;
    int treeUpdates = 0;
    bool optionsDialogVisible() const override { return visible; }
    void setServerStatusLabel(const QString& state) override { labels << state; }
    void requestHardwareUpdate() override { ++treeUpdates; }
};

// A remote-control client: the link control in client mode.
class Client {
public:
    // Starts connecting and returns without waiting. Name, address and port have to be set before
    // Connect(), and a caller must wait for registered() before it relies on the link.
    Client(const QString& name, quint16 port) {
        link.setIDName(name);
        link.setRemoteComputer("127.0.0.1");
        link.setPort(port);
        // Hooked up before Connect(), so that even the first message is collected.
        QObject::connect(&link, &comm::TCPControl::MessageIN, &context,
                         [this](const QString&, const QByteArray& m) { messages << m; });
        link.Connect();
    }
    int count(const QByteArray& prefix) const {
        int n = 0;
        for (const QByteArray& m : messages) n += m.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QList<QByteArray> withPrefix(const QByteArray& prefix) const {
        QList<QByteArray> out;
        for (const QByteArray& m : messages) {
            if (m.startsWith(prefix)) out << m;
        }
        return out;
    }
    // Looks at the name the link holds for its peer 0. An open socket alone is not enough: the
    // port's own name must be there.
    bool registered() const { return link.ClientIDName(0) == comm::RemoteControl::kIDName; }
    void send(const QByteArray& bytes) { link.SendBytes(bytes); }
    void sendCommand(const QString& text) { send(wire::keyedMessage(wire::key::kCommand, text)); }

    comm::TCPControl link;
    // Receiver of the message connection. Being declared after the link it is destroyed first,
    // which cuts the connection before the link goes.
    QObject context;
    QList<QByteArray> messages;
};

// Keys are padded with blanks to 16 characters, so a message's content begins at byte 16.
const QByteArray kDictKey = "CommandDict:    ";
const QByteArray kIconKey = "DeviceIcon:     ";
const QByteArray kReadAllKey = "Read All:       ";

class RemoteControlTest : public ::testing::Test {
protected:
    // The decimal comma is set first because the dispatcher is built with it. Dispatcher and port
    // refer to each other, so the second half of that link is made once both exist.
    void SetUp() override {
        app.state.decimalChars = shell::DecimalChars::comma();
        comm::LineReceivers rx;
        rx.deviceInfo = &deviceInfo;
        rx.commands = &remote;
        dispatcher = std::make_unique<comm::LineDispatcher>(info, rx, app.state.decimalChars);
        remote.setLineDispatcher(dispatcher.get());
        remote.setClock(&clock);
        timer.setInterval(100);
        remote.attachListener(server, timer);
        // Connected after attachListener(). Qt calls slots in the order of connection, so whatever
        // that call hooked to the signal directly has run when the counter rises.
        QObject::connect(&server, &comm::TCPControl::MessageIN, [this] { ++taken; });
    }
    // Closes the link while the port and the timer still exist. Members are destroyed in reverse
    // order, the timer before the link.
    void TearDown() override { server.Connect(false, true); }

    // Also runs while the fixture is being constructed, as an argument for `remote`. Each member
    // whose address it takes must therefore be declared above `remote`.
    comm::RemoteControlServices services() {
        comm::RemoteControlServices s;
        s.acquisition = &acquisition;
        s.variables = &variables;
        s.charts = &charts;
        s.advancedData = &advanced;
        s.comments = &comments;
        s.hardwareTree = &status;
        s.statusView = &status;
        s.deviceInfo = &deviceInfo;
        return s;
    }

    // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
    // number actually used has to be read back afterwards.
    quint16 openPort() {
        server.setPort(0);
        remote.openPort();
        return server.listeningPort();
    }
    // A client that has registered and received its dictionary and icon.
    std::unique_ptr<Client> connectClient(const QString& name) {
        // The port must already be open, since its number is read here. A client that does not get
        // ready marks the test as failed but is still returned, so the result is not null.
        auto c = std::make_unique<Client>(name, server.listeningPort());
        // Dictionary and icon are awaited as well as the name. Otherwise they could arrive in the
        // middle of a test and upset its counts.
        const bool ready = waitFor(
            [&] { return c->registered() && c->count(kDictKey) >= 1 && c->count(kIconKey) >= 1; });
        EXPECT_TRUE(ready) << name.toStdString();
        return c;
    }
    // Sends `bytes` and waits until the port has taken in their `messages`
    // messages, so that what is sent next arrives on its own.
    void sendAlone(Client& c, const QByteArray& bytes, int messages = 1) {
        // Read before sending, so an arrival cannot slip in between. The counter covers all
        // clients: another one sending at the same time would end the wait too early.
        const int before = taken;
        c.send(bytes);
        // A failed ASSERT leaves this helper, not the test that called it.
        ASSERT_TRUE(waitFor([&] { return taken >= before + messages; }));
    }
    // Every message sent before has been handled once the reply to this arrives.
    void sync(Client& c) {
        // Relies on a client's messages being answered in order. It covers this client alone, and
        // it adds one Read All reply that tests counting those replies must allow for.
        const int before = c.count(kReadAllKey);
        c.sendCommand("Read All");
        ASSERT_TRUE(waitFor([&] { return c.count(kReadAllKey) > before; }));
    }

    // Declared before `app`, so it is in place when the context is built and is removed after the
    // context is gone.
    testsupport::ScopedConfigHome home;
    shell::AppContext app;
    comm::ServerInfo info;
    comm::HardwareDescription hw;
    comm::DeviceInfo deviceInfo{hw, nullptr};
    CommentsTable comments;
    FakeAcquisition acquisition;
    FakeVariables variables;
    FakeCharts charts;
    FakeAdvanced advanced;
    FakeStatus status;
    FixedClock clock;
    // Built from services(), so the order of the members above matters. The dispatcher, which
    // points back to this object, is declared below and so is destroyed earlier.
    comm::RemoteControl remote{app, info, services()};
    std::unique_ptr<comm::LineDispatcher> dispatcher;
    comm::TCPControl server;
    QTimer timer;
    int taken = 0;  // messages the port has taken in
};

TEST_F(RemoteControlTest, ARegisteringClientReceivesServerIdDictionaryAndIcon) {
    // The "Fit" row between two "User data" rows must not appear: the dictionary gains "Set Flow"
    // and "Set Temp" but no "Set Slope".
    advanced.rows = {{"User data", "Flow"}, {"Fit", "Slope"}, {"User data", "Temp"}};
    ASSERT_NE(openPort(), 0);
    EXPECT_EQ(server.listenAddress(), QHostAddress(QHostAddress::LocalHost));
    auto a = connectClient("ClientA");

    // Each entry ends with a TAB, the last one included.
    EXPECT_EQ(a->withPrefix(kDictKey).value(0),
              kDictKey +
                  "Start Acquisition\tStop Acquisition\tWait for proceed\t"
                  "Set A\tSet B\tSet C\tSet D\tSet Flow\tSet Temp\tRead All\t");

    const QByteArray icon = a->withPrefix(kIconKey).value(0);
    EXPECT_TRUE(icon.startsWith(kIconKey + "[FileStart]"));
    EXPECT_TRUE(icon.endsWith("[FileEnd]"));
    // Skips the 16-character key. If the block cannot be read the result is empty, and the
    // comparison with the icon file fails.
    const QByteArray file = wire::takeFileBlock(icon.mid(16)).value_or(QByteArray());
    EXPECT_EQ(file, remote.iconFile());
    // The length is given explicitly because the bytes begin with NUL. Without it the array would
    // be empty, and every file starts with an empty prefix.
    EXPECT_TRUE(file.startsWith(QByteArray("\0\0\1\0", 4))) << "a Windows icon file";
    const QImage image = QImage::fromData(file, "ICO");
    EXPECT_EQ(image.size(), QSize(32, 32));

    // Every registration sends both again to every client.
    auto b = connectClient("ClientB");
    // ClientA gets its second set through ClientB's registration, while ClientB has seen just its
    // own.
    EXPECT_TRUE(waitFor([&] { return a->count(kDictKey) == 2 && a->count(kIconKey) == 2; }));
    EXPECT_EQ(b->count(kDictKey), 1);
    EXPECT_GE(status.treeUpdates, 2);
    EXPECT_TRUE(status.labels.contains("Listening"));
}

TEST_F(RemoteControlTest, PlainWordsAndCommandsDriveTheAcquisitionOnlyWhereItsMenuWould) {
    openPort();
    auto c = connectClient("Ctl");
    // Each word arrives on its own, as a client sends it.
    for (const char* word : {"Waiting", "START",
                             "START",   // already recording: nothing
                             "RESUME",  // running, not paused: nothing
                             "STOP",
                             "STOP",      // nothing runs: nothing
                             "RESUME",    // after a stop: Play
                             "start"}) {  // words are case-sensitive
        // Waiting for each word to be taken keeps two of them from arriving together, in which
        // case START would not count.
        sendAlone(*c, wire::plainWord(word));
    }
    // Keyed commands need not arrive alone, so all three go out at once and one sync covers them.
    c->sendCommand("Start Acquisition");  // running: nothing
    c->sendCommand("Stop Acquisition");
    c->sendCommand("Start Acquisition");
    sync(*c);
    // Record comes from the first START, Stop and Play from STOP and RESUME, and the last two from
    // the commands. After the second stop Play is enabled too, yet Start Acquisition takes Record.
    EXPECT_EQ(acquisition.calls, (QStringList{"Record", "Stop", "Play", "Stop", "Record"}));

    // The run started last is still on, so pausing it by hand gives RESUME its one case for Pause.
    // The five calls checked above are skipped with mid(5).
    acquisition.paused = true;
    c->send(wire::plainWord("RESUME"));
    sync(*c);
    EXPECT_EQ(acquisition.calls.mid(5), QStringList{"Pause"});
    EXPECT_FALSE(acquisition.paused);
}

// "START" starts a recording only as all that arrived: sent in one piece with
// another message it is no word, while the other message is served. A word
// that comes in pieces is whole once its end has come.
TEST_F(RemoteControlTest, StartCountsOnlyAsAllThatArrived) {
    openPort();
    auto c = connectClient("Ctl");
    const QByteArray start = wire::plainWord("START");
    // START is tried before a command, after a command and after a comment. The count is 2 each
    // time because the unused word is taken in as a message too.
    sendAlone(*c, start + wire::keyedMessage(wire::key::kCommand, "Set A\t5"), 2);
    sendAlone(*c, wire::keyedMessage(wire::key::kCommand, "Set B\t6") + start, 2);
    sendAlone(*c, wire::commentMessage(" note") + start, 2);
    sync(*c);
    EXPECT_TRUE(acquisition.calls.isEmpty());
    EXPECT_EQ(variables.vars[0], "5");
    EXPECT_EQ(variables.vars[1], "6");
    EXPECT_EQ(comments.CommentCount(), 1);

    c->send(start.left(3));
    waitFor([] { return false; }, 50);  // lets the first piece arrive on its own
    // The rest completes the word, and because nothing else came with it, it counts.
    sendAlone(*c, start.mid(3));
    EXPECT_EQ(acquisition.calls, QStringList{"Record"});

    // Stopping the fake directly enables Record again. A whole word must then work as before, so
    // the pieces joined earlier have left nothing behind.
    acquisition.sstop_Click();
    acquisition.calls.clear();
    sendAlone(*c, start);
    EXPECT_EQ(acquisition.calls, QStringList{"Record"});
}

TEST_F(RemoteControlTest, ReadAllAnswersTheDrawnPensThenTheVariables) {
    using Pen = FakeCharts::Pen;
    charts.charts = {
        {Pen{1, "pH", 7.25f, 2}, Pen{0, "hidden", 1, 2}, Pen{1, "Ox", 0.5f, 8},
         Pen{2, "not exactly 1", 3, 0}},
        {Pen{1, "T", 25, 9}, Pen{}, Pen{}, Pen{}},
    };
    openPort();
    auto c = connectClient("Reader");
    c->sendCommand("Set A\t1.5");
    // The Read All that sync sends is itself the request under test, so each chart is updated
    // once.
    sync(*c);
    // Each entry is name, value and unit, each followed by a TAB. Variables have no unit, so A
    // ends in two TABs, and an unset one has three after its name. The text is converted because
    // the port sends single-byte characters.
    EXPECT_EQ(c->withPrefix(kReadAllKey).value(0),
              kReadAllKey +
                  shell::toCp1252(QStringLiteral("pH\t7,25\tmV\tOx\t0,5\t\u00B5M\tT\t25\t\u00B0C\t"
                                                 "A\t1,5\t\tB\t\t\tC\t\t\tD\t\t\t")));
    EXPECT_EQ(charts.updated, (QList<int>{1, 2}));

    charts.charts.clear();
    // Asks for the payload directly, without a client: with no charts the variables remain.
    EXPECT_EQ(remote.readAllPayload(), "A\t1,5\t\tB\t\t\tC\t\t\tD\t\t\t");
}

TEST_F(RemoteControlTest, SetWritesOnlyTheNamedVariableAndOnlyWithAValue) {
    struct Case {
        const char* command;
        std::array<QString, 4> after;
    };
    // A third field is dropped, and a missing or empty value writes nothing. "Set Dose" and "Set
    // Abc" begin with a variable's letter but do not name one, and "set" in lower case is no
    // command.
    const Case cases[] = {
        {"Set A\t1.5", {"1,5", "", "", ""}}, {"Set D\t2\tignored", {"", "", "", "2"}},
        {"Set B", {"", "", "", ""}},         {"Set C\t", {"", "", "", ""}},
        {"Set Dose\t3", {"", "", "", ""}},   {"Set Abc\t7", {"", "", "", ""}},
        {"set A\t7", {"", "", "", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        // Cleared for each case, so that a value written by one cannot pass for the result of the
        // next.
        variables.vars = {};
        // Called without a socket, so the result is there at once and no wait is needed.
        remote.ExecuteCommand(k.command, "anyone");
        EXPECT_EQ(variables.vars, k.after);
    }
}

// A comment carrying TAB and CR LF is stored on one line, so the LOG trailer
// keeps one comment per line; NUL, 1Ah, VT, FF, ESC and DEL become blanks too.
TEST_F(RemoteControlTest, ClientCommentsLandInTheLogTrailerOnOneLine) {
    openPort();
    auto c = connectClient("Notes");
    c->send(wire::commentMessage("Hello"));
    c->send(wire::commentMessage(" two\tfields\r\nand a line"));
    c->send(testsupport::commentWithControlBytes());
    sync(*c);
    ASSERT_EQ(comments.CommentCount(), 3);
    EXPECT_EQ(comments.CurrentComment(), 3);
    EXPECT_EQ(comments.Comments(1, CommentsTable::kTimeField), "1,5");
    EXPECT_EQ(comments.Comments(1, CommentsTable::kTextField), "Hello");
    EXPECT_EQ(comments.Comments(1, CommentsTable::kColourField), "255");
    EXPECT_EQ(comments.Comments(2, CommentsTable::kColourField), "255");

    QTemporaryDir dir;
    const QString path = dir.filePath("remote.txt");
    auto buffer = std::make_unique<recording::DataBuffer>();
    recording::AcquisitionState state;
    recording::LogWriter log(clock, app.state.decimalChars);
    ASSERT_TRUE(log.makeNewLOGFile(path, 1, *buffer, state));
    recording::TrailerSources sources;
    sources.comments = &comments;
    ASSERT_TRUE(log.WriteLogTrailer(sources));
    // Closed before reading, so that everything written has reached the file.
    log.close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // Each control character becomes one blank: the TAB gives a single blank, CR LF gives two, as
    // in "fields  and". Matching the block as a whole also shows that no further line slipped in.
    EXPECT_TRUE(
        text.contains("[Comments]\r\n"
                      "1,5\tHello\t255\r\n"
                      "1,5\t two fields  and a line\t255\r\n"
                      "1,5\t a b c d e f g\t255\r\n"
                      "[Comments End]\r\n"))
        << text.toStdString();
}

// The client whose comment did not fit is answered, the others hear nothing.
TEST_F(RemoteControlTest, AFullTableTakesNoClientCommentOverwritesNothingAndTellsTheSender) {
    // Stops one short of the limit. With room for 1000 comments it adds 999, so "last" takes row
    // 1000 and the next one finds no place.
    for (int i = 1; i < CommentsTable::kMaxComments; ++i) comments.addComment("0", "old", "0");
    openPort();
    auto c = connectClient("Notes");
    auto other = connectClient("Other");
    c->send(wire::commentMessage("last"));
    c->send(wire::commentMessage("too\tmany"));
    sync(*c);
    // The other client's reply comes after anything sent to it earlier, so a refusal meant for it
    // would be there by now.
    sync(*other);
    EXPECT_EQ(comments.CommentCount(), CommentsTable::kMaxComments);
    EXPECT_EQ(comments.Comments(1000, CommentsTable::kTextField), "last");
    EXPECT_EQ(comments.Comments(999, CommentsTable::kTextField), "old");
    // The answer repeats the refused text with its TAB already turned into a blank, so the fields
    // of the reply stay apart.
    EXPECT_EQ(c->withPrefix("Comment:"),
              QList<QByteArray>{"Comment:        Refused\tThe comments table is full\ttoo many\t"});
    EXPECT_EQ(other->count("Comment:"), 0);
}

// A burst of messages in one arrival, each slow to take: they are taken in
// order, and the timers get their turn in between. What waits before the
// port stays bounded: the rest waits with the link.
TEST_F(RemoteControlTest, ABurstIsTakenInOrderWithTheTimersInBetween) {
    QStringList journal;
    std::size_t mostWaiting = 0;
    struct SlowSink : comm::CommentSink {
        QStringList& journal;
        std::size_t& mostWaiting;
        const comm::RemoteControl& remote;
        SlowSink(QStringList& j, std::size_t& w, const comm::RemoteControl& r)
            : journal(j), mostWaiting(w), remote(r) {}
        int addComment(const QString&, const QString& text, const QString&) override {
            // Sampled while a message is being taken, since the backlog has shrunk to nothing by
            // the time the burst is over.
            mostWaiting = std::max(mostWaiting, remote.messagesWaiting());
            QElapsedTimer t;
            t.start();
            // Spins instead of running the event loop. A tick can therefore enter the journal only
            // when the port itself gives control back.
            while (t.elapsed() < 2) {
            }
            journal << text;
            return journal.size();
        }
    } sink(journal, mostWaiting, remote);
    comm::RemoteControlServices s = services();
    s.comments = &sink;
    remote.setServices(s);
    openPort();
    auto c = connectClient("Notes");
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&journal] { journal << QStringLiteral("tick"); });
    tick.start(1);

    constexpr int kComments = 150;  // 300 ms of work
    QByteArray burst;
    // Joined into one array and sent in one call, so the comments come as a burst rather than one
    // by one.
    for (int i = 1; i <= kComments; ++i) burst += wire::commentMessage(QString::number(i));
    c->send(burst);
    sync(*c);
    tick.stop();

    // Hides the fixture's counter of the same name for the rest of this test.
    QStringList taken;
    int ticksBetween = 0;
    for (const QString& entry : journal) {
        if (entry == QStringLiteral("tick")) {
            // Ticks before the first comment and after the last would come even if the burst were
            // taken in one go, so they do not count.
            if (!taken.isEmpty() && taken.size() < kComments) ++ticksBetween;
        } else {
            taken << entry;
        }
    }
    ASSERT_EQ(taken.size(), kComments);
    for (int i = 1; i <= kComments; ++i) EXPECT_EQ(taken[i - 1], QString::number(i));
    // The limit is low on purpose: a timer that is overdue several times fires once when the event
    // loop gets its turn, so far fewer than 300 ticks can be expected.
    EXPECT_GE(ticksBetween, 2) << journal.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(mostWaiting, comm::RemoteControl::kWaitingHeldAt);

    // With nothing left to take the port leaves the event loop alone.
    const qint64 slices = remote.slices();
    waitFor([] { return false; }, 100);
    EXPECT_EQ(remote.slices(), slices);
}

TEST_F(RemoteControlTest, TwoClientsSendingPiecesAtOnceKeepTheirMessagesApart) {
    openPort();
    auto a = connectClient("A");
    auto b = connectClient("B");
    const QByteArray comment = wire::commentMessage(" from A");
    const QByteArray command = wire::keyedMessage(wire::key::kCommand, "Set B\t4");
    // One message is cut after 4 bytes and the other after 18. If the port kept a single buffer
    // for all clients, the two beginnings would run together and neither message would be
    // recognised.
    a->send(comment.left(4));
    b->send(command.left(18));
    waitFor([] { return false; }, 50);  // lets the first pieces arrive on their own
    a->send(comment.mid(4));
    b->send(command.mid(18));
    sync(*a);
    sync(*b);
    EXPECT_EQ(comments.CommentCount(), 1);
    EXPECT_EQ(comments.Comments(1, CommentsTable::kTextField), " from A");
    EXPECT_EQ(variables.vars[1], "4");
}

TEST_F(RemoteControlTest, AConnectionThatDidNotRegisterIsIgnored) {
    openPort();
    auto c = connectClient("Known");
    // Opens a connection but sends no name, so it does not register.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server.listeningPort());
    ASSERT_TRUE(waitFor([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
    // An unregistered connection counts here as well. Waiting for 2 makes sure the server has
    // accepted it before anything is written.
    ASSERT_TRUE(waitFor([&] { return server.ConnectedClients() == 2; }));
    raw.write(wire::plainWord("START") + wire::keyedMessage(wire::key::kCommand, "Read All"));
    raw.flush();
    waitFor([&] { return raw.bytesToWrite() == 0; }, 1000);
    waitFor([] { return false; }, 100);  // time for the lines to arrive
    sync(*c);
    EXPECT_TRUE(acquisition.calls.isEmpty());
    // The one reply belongs to sync, so the stranger's Read All caused none.
    EXPECT_EQ(c->count(kReadAllKey), 1);
    EXPECT_TRUE(raw.readAll().isEmpty());
}

TEST_F(RemoteControlTest, AClientsIconIsKeptInMemoryAndForgottenWhenItLeaves) {
    QTemporaryDir work;
    // The current directory belongs to the whole process. It is moved to an empty folder, where a
    // file written under a relative name would show, and put back at the end. The checks are
    // EXPECTs, so a failing one does not skip that step.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(work.path());
    openPort();
    auto c = connectClient("Probe");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bmp;
    QBuffer out(&bmp);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "BMP");
    c->send(wire::deviceIconMessage(bmp));
    EXPECT_TRUE(waitFor([&] { return !deviceInfo.clientIcon("Probe").isNull(); }));
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty()) << "nothing written to disk";

    // The client closes its side. The server learns of it later through its socket, hence the
    // wait.
    c->link.Connect(false, true);
    EXPECT_TRUE(waitFor([&] { return deviceInfo.clientIcon("Probe").isNull(); }));
    QDir::setCurrent(oldCurrent);
}

TEST_F(RemoteControlTest, ThePortReopensWhileWantedAndStaysClosedOtherwise) {
    namespace opt = shell::keys::options;
    // Default "Open Port" "0": a tick opens nothing.
    remote.tmrReconnectServer_Timer();
    EXPECT_EQ(server.ConnectState(), "Closed");
    EXPECT_FALSE(timer.isActive());

    // Wanted but taken by another program: retried until it is free.
    app.store.write(shell::keys::kOptions, opt::kOpenPort.key(), "1");
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    server.setPort(blocker.serverPort());
    // Left over from an earlier connection, so to speak: openPort() has to clear it even when
    // listening fails.
    info.ClientCommandDict = "from a client";
    remote.openPort();
    EXPECT_NE(server.ConnectState(), "Listening");
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(info.ClientCommandDict.isEmpty());
    blocker.close();
    EXPECT_TRUE(waitFor([&] { return server.ConnectState() == "Listening"; }));
    EXPECT_FALSE(timer.isActive());

    // Closed by the options dialog: the timer's tick finds it unwanted.
    app.store.write(shell::keys::kOptions, opt::kOpenPort.key(), "0");
    // The timer may still be running right after the call, so its stopping is waited for and not
    // checked at once.
    remote.closePort();
    EXPECT_TRUE(waitFor([&] { return !timer.isActive(); }));
    EXPECT_EQ(server.ConnectState(), "Closed");

    // While the program closes no retry starts.
    app.state.UnloadingAll = true;
    server.Connect(false, true);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(RemoteControlTest, TheListenAddressIsLoopbackUnlessTheOptionNamesAnother) {
    struct Case {
        const char* setting;  // nullptr: absent
        QHostAddress address;
    };
    // The absent setting has to come first, because a value once written stays in the store for
    // the later cases. Blanks around an address are ignored, and text that is no address falls
    // back to loopback.
    const Case cases[] = {
        {nullptr, QHostAddress(QHostAddress::LocalHost)},
        {"0.0.0.0", QHostAddress(QHostAddress::AnyIPv4)},
        {" 127.0.0.2 ", QHostAddress("127.0.0.2")},
        {"not an address", QHostAddress(QHostAddress::LocalHost)},
        {"", QHostAddress(QHostAddress::LocalHost)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.setting ? k.setting : "<absent>");
        if (k.setting) {
            app.store.write(shell::keys::kOptions, "RemoteBindAddress", k.setting);
        }
        EXPECT_EQ(remote.bindAddress(), k.address);
        comm::TCPControl link;
        QTimer t;
        remote.attachListener(link, t);
        EXPECT_EQ(link.listenAddress(), k.address);
        EXPECT_EQ(link.IDName(), "Orvane Server");
    }
    // The links and timers of the loop are gone, so the port is given the fixture's own again,
    // which last through TearDown.
    remote.attachListener(server, timer);
}

}  // namespace
