/*
 * Feeds lines, framed messages and resume events to a LineDispatcher and checks what comes out on
 * two sides: the calls that fake receivers record as text, in order, and the fields changed in
 * ServerInfo. The source number tells the link: 1 is primary, 2 additional, 3 a remote client and
 * 4 third. ProcessLine takes decoded text, handleMessage takes the raw bytes of a message without
 * its terminator, and handleResume takes only the source. The last test puts a StreamFramer in
 * front, so that arrivals run the whole way from bytes to receiver calls. Info and receivers are
 * declared before the dispatcher that works on them, and are read after it has run.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "comm/line_dispatcher.h"
#include "comm/stream_framer.h"
#include "comm/wire_protocol.h"
#include "tests/comm/fake_line_receivers.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace {

using comm::LineDispatcher;
using comm::ServerInfo;
using commtest::FakeLineReceivers;

const QString kSender = "Ryx_Server";

// Builds a line as a server sends it, with the key padded to its fixed column and the payload
// behind. Without a payload the padded key alone remains, which is not the same line as the bare
// "Name:" used for the short-line case.
QString line(const QString& key, const QString& payload = QString()) {
    return comm::wire::padKey(key) + payload;
}

// Joins the fields into one text, so a single comparison also catches a value stored under the
// wrong link, and a failure shows all of them. ReportedUnits and FileUnitsHeld are not included;
// the test on read back files checks those.
QString describe(const ServerInfo& s) {
    return QStringList{s.PrimaryComPort,        s.AdditionalComPort,
                       s.ThirdComPort,          s.PrimaryServerTitle,
                       s.AdditionalServerTitle, s.ThirdServerTitle,
                       s.PrimaryContextMenu,    s.AdditionalContextMenu,
                       s.ThirdContextMenu,      s.PrimaryCommandDict,
                       s.AdditionalCommandDict, s.ThirdCommandDict,
                       s.ClientCommandDict,     QString::number(s.InstalledUnits)}
        .join(" | ");
}

// Three units differ from every count the table expects to be stored (1, 2 and 4), so a stored
// report and a refused one can be told apart.
ServerInfo startState() {
    ServerInfo s;
    s.InstalledUnits = 3;
    return s;
}

// One row of the key table. The calls must match in full and in order, so an empty list means that
// no receiver may be called at all.
struct Case {
    const char* name;
    int source;
    QString line;
    QStringList calls;
    // A null function means the line must leave every described field as it was.
    std::function<void(ServerInfo&)> changes;  // applied to the start state
};

TEST(LineDispatcher, KeyTable) {
    // Shared by the rows that end in a hardware update and nothing else. The update is also
    // expected where nothing is stored, as for "Port:" from source 3 or a unit count that is
    // refused.
    const QStringList hw{"UpdateHW"};
    // Unit counts are taken from the primary link only: "0" is raised to 1, "2.5" rounds to the
    // even 2, and "four", "21" and "-1" leave the 3 of the start state. "Ping:" is answered for 0
    // and for text that is no number, and the answer leaves on the primary link whichever link
    // asked. The Show keys split their payload at tabs into visibility, caption and tooltip; a
    // part that is not sent is recorded as "-", and a visibility that cannot be read counts as
    // hidden.
    const Case cases[] = {
        {"Port: primary", 1, line("Port:", "COM3"), hw,
         [](ServerInfo& s) { s.PrimaryComPort = "COM3"; }},
        {"Port: additional", 2, line("Port:", "COM4"), hw,
         [](ServerInfo& s) { s.AdditionalComPort = "COM4"; }},
        {"Port: third", 4, line("Port:", "COM5"), hw,
         [](ServerInfo& s) { s.ThirdComPort = "COM5"; }},
        {"Port: remote client stores nothing", 3, line("Port:", "COM6"), hw, nullptr},
        {"Port: cut before a terminator", 1, line("Port:", QString("COM1") + QChar(0xFF) + "x"), hw,
         [](ServerInfo& s) { s.PrimaryComPort = "COM1"; }},
        {"Name: primary", 1, line("Name:", "Ryx_Server"), hw,
         [](ServerInfo& s) { s.PrimaryServerTitle = "Ryx_Server"; }},
        {"Name: third", 4, line("Name:", "Pump"), hw,
         [](ServerInfo& s) { s.ThirdServerTitle = "Pump"; }},
        {"Name: remote client stores nothing", 3, line("Name:", "X"), hw, nullptr},
        {"Name: short line, empty payload", 1, "Name:", hw,
         [](ServerInfo& s) { s.PrimaryServerTitle = ""; }},
        {"ContextMenu: stops the info timer",
         1,
         line("ContextMenu:", "Show\tSettings\t"),
         {"stopInfoTimer(1)"},
         [](ServerInfo& s) { s.PrimaryContextMenu = "Show\tSettings\t"; }},
        {"ContextMenu: empty leaves the timer running", 2, line("ContextMenu:"), {}, nullptr},
        {"ContextMenu: third",
         4,
         line("ContextMenu:", "Close\t"),
         {"stopInfoTimer(4)"},
         [](ServerInfo& s) { s.ThirdContextMenu = "Close\t"; }},
        {"ContextMenu: remote client ignored", 3, line("ContextMenu:", "Close\t"), {}, nullptr},
        {"CommandDict: primary",
         1,
         line("CommandDict:", "Stop Acquisition\t"),
         {},
         [](ServerInfo& s) { s.PrimaryCommandDict = "Stop Acquisition\t"; }},
        {"CommandDict: additional",
         2,
         line("CommandDict:", "A\t"),
         {},
         [](ServerInfo& s) { s.AdditionalCommandDict = "A\t"; }},
        {"CommandDict: remote client",
         3,
         line("CommandDict:", "Go\t"),
         {},
         [](ServerInfo& s) { s.ClientCommandDict = "Go\t"; }},
        {"CommandDict: third",
         4,
         line("CommandDict:", "T\t"),
         {},
         [](ServerInfo& s) { s.ThirdCommandDict = "T\t"; }},
        {"InstalledUnits: 0 counts as 1", 1, line("InstalledUnits:", "0"), hw,
         [](ServerInfo& s) { s.InstalledUnits = 1; }},
        {"InstalledUnits: 4", 1, line("InstalledUnits:", "4"), hw,
         [](ServerInfo& s) { s.InstalledUnits = 4; }},
        {"InstalledUnits: half goes to even", 1, line("InstalledUnits:", "2.5"), hw,
         [](ServerInfo& s) { s.InstalledUnits = 2; }},
        {"InstalledUnits: from the additional server",
         2,
         line("InstalledUnits:", "0"),
         {},
         nullptr},
        {"InstalledUnits: no number", 1, line("InstalledUnits:", "four"), hw, nullptr},
        {"InstalledUnits: more than the buffer holds", 1, line("InstalledUnits:", "21"), hw,
         nullptr},
        {"InstalledUnits: negative", 1, line("InstalledUnits:", "-1"), hw, nullptr},
        {"DeviceAttached:", 1, line("DeviceAttached:", "2"), hw,
         [](ServerInfo& s) { s.InstalledUnits = 2; }},
        {"DeviceDetached:", 1, line("DeviceDetached:", "1"), hw,
         [](ServerInfo& s) { s.InstalledUnits = 1; }},
        {"DeviceDetached: third server", 4, line("DeviceDetached:", "1"), {}, nullptr},
        {"Ping: 0 on the third link is answered on the primary",
         4,
         line("Ping:", "0"),
         {"sendPrimary(Ping:           1<FF>)"},
         nullptr},
        {"Ping: 1 gets no answer", 1, line("Ping:", "1"), {}, nullptr},
        {"Ping: no number is answered",
         2,
         line("Ping:", "x"),
         {"sendPrimary(Ping:           1<FF>)"},
         nullptr},
        {"ShowCE: boolean, caption, tooltip",
         1,
         line("ShowCE:", "True\tCE on\tCounter electrode"),
         {"show(chkCEOn|visible|CE on|Counter electrode)"},
         nullptr},
        {"ShowRE: no boolean keeps it hidden, texts still set",
         1,
         line("ShowRE:", "maybe\tRef\ttip"),
         {"show(chkRefOn|hidden|Ref|tip)"},
         nullptr},
        {"ShowUP: False alone",
         2,
         line("ShowUP:", "False"),
         {"show(Potential|hidden|-|-)"},
         nullptr},
        {"ShowCE: number and caption",
         4,
         line("ShowCE:", "-1\tCE"),
         {"show(chkCEOn|visible|CE|-)"},
         nullptr},
        {"SetCE: on", 1, line("SetCE:", "1"), {"set(chkCEOn|1)"}, nullptr},
        {"SetRE: off", 2, line("SetRE:", "0"), {"set(chkRefOn|0)"}, nullptr},
        {"SetCE: no number", 1, line("SetCE:", "on"), {}, nullptr},
        {"Potential:", 1, line("Potential:", "-200"), {"Potential(-200)"}, nullptr},
        {"System Time:", 1, line("System Time:", "757382400.25"), {}, nullptr},
        {"data:",
         2,
         line("data:", "757382400.5\t1.25\t3\t"),
         {"ProcessData(Ryx_Server|757382400.5\t1.25\t3\t|2)"},
         nullptr},
        {"ChnInfo:",
         2,
         line("ChnInfo:", "1\t7\tI1,nA,0,1\t"),
         {"ChnInfoString(Ryx_Server|1\t7\tI1,nA,0,1\t|2)"},
         nullptr},
        {"DeviceIcon: from a remote client",
         3,
         line("DeviceIcon:", "[FileStart]BM[FileEnd]"),
         {"DeviceIcon(Ryx_Server|[FileStart]BM[FileEnd]|3)", "UpdateHW"},
         nullptr},
        {"Serial: primary", 1, line("Serial:", "1,COM\t"), {"GetTavrineSerials(1,COM\t)"}, nullptr},
        {"Serial: additional ignored", 2, line("Serial:", "1,COM\t"), {}, nullptr},
        {"Command: from any link",
         4,
         line("Command:", "Set A\t5"),
         {"ExecuteCommand(Set A\t5|Ryx_Server)"},
         nullptr},
        {"key in other letter case", 1, line("port:", "COM3"), {}, nullptr},
        {"unknown key", 1, line("Bogus:", "1"), {}, nullptr},
        {"request key of the other direction", 1, "SendContextMenu:", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerInfo info = startState();
        ServerInfo expected = startState();
        // The expected state starts out equal to the real one and gets only the row's own change,
        // so any other change made by the dispatcher shows up as a difference.
        if (c.changes) c.changes(expected);
        // Info, receivers and dispatcher are new for each row, so no row depends on the ones
        // before it.
        FakeLineReceivers rx;
        LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
        dispatcher.ProcessLine(kSender, c.line, c.source);
        EXPECT_EQ(rx.calls, c.calls);
        EXPECT_EQ(describe(info), describe(expected));
    }
}

// While a LOG file read back holds the unit count, the server's reports are
// kept aside; they take effect when new rows take the buffer, and a server
// that never reported leaves the file's count.
TEST(LineDispatcher, AReadBackFileHoldsItsUnitsAgainstTheServersReports) {
    ServerInfo info;
    FakeLineReceivers rx;
    LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
    // Prints the units in use, the units last reported, whether a file holds the count, and
    // serverUnits(). "1 4 1 4" reads: the file's 1 unit is in use and held, while the server has
    // reported 4.
    auto state = [&info] {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(info.InstalledUnits)
            .arg(info.ReportedUnits)
            .arg(info.FileUnitsHeld)
            .arg(info.serverUnits());
    };
    // Hold and release without a report in between: ReportedUnits is still 0, which stands for no
    // report, so the release has nothing to put in place of the file's 2.
    info.holdFileUnits(2);
    info.releaseFileUnits();
    EXPECT_EQ(state(), "2 0 0 2");  // no report yet: the file's count stays
    // With no file holding the count, this report goes into InstalledUnits and ReportedUnits
    // alike. The hold after it replaces only the count in use, giving 1 in use beside 2 reported.
    dispatcher.ProcessLine(kSender, line("InstalledUnits:", "2"), 1);
    info.holdFileUnits(1);
    EXPECT_EQ(state(), "1 2 1 2");
    // Under the hold neither key may touch the count in use, so it stays 1 while the reported
    // count goes to 4.
    dispatcher.ProcessLine(kSender, line("InstalledUnits:", "4"), 1);
    dispatcher.ProcessLine(kSender, line("DeviceAttached:", "4"), 1);
    EXPECT_EQ(state(), "1 4 1 4");
    // A second hold without a release replaces the file's count from 1 to 4 and leaves the hold
    // and the reported count alone.
    info.holdFileUnits(4);  // the next file read
    EXPECT_EQ(state(), "4 4 1 4");
    info.releaseFileUnits();
    EXPECT_EQ(state(), "4 4 0 4");
    // After the release a report reaches both counts again, here taking them from 4 to 3.
    dispatcher.ProcessLine(kSender, line("DeviceDetached:", "3"), 1);
    EXPECT_EQ(state(), "3 3 0 3");
    // Releasing when nothing is held must change nothing.
    info.releaseFileUnits();
    EXPECT_EQ(state(), "3 3 0 3");
}

// The row arrives with decimal points, and the receiver must get it with the locale's character in
// the time as well as in the values: 757382400.5 becomes 757382400,5. The tabs between the columns
// stay.
TEST(LineDispatcher, DataRowTakesTheLocaleDecimalCharacter) {
    ServerInfo info;
    FakeLineReceivers rx;
    LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::comma());
    dispatcher.ProcessLine(kSender, line("data:", "757382400.5\t1.25\t"), 1);
    EXPECT_EQ(rx.calls, QStringList{"ProcessData(Ryx_Server|757382400,5\t1,25\t|1)"});
}

// Boxes are numbered from 0 and the highest visible one wins: with 0 and 1 visible the text goes
// to 1. With none visible the result is dropped without a call.
TEST(LineDispatcher, EditorResultFillsTheHighestVisibleValueBox) {
    struct BoxCase {
        // The index is the box number.
        std::array<bool, 3> visible;
        QStringList calls;
    };
    const BoxCase cases[] = {
        {{true, true, false}, {"txtContent(1|42)"}},
        {{true, true, true}, {"txtContent(2|42)"}},
        {{true, false, false}, {"txtContent(0|42)"}},
        {{false, false, false}, {}},
    };
    for (const BoxCase& c : cases) {
        ServerInfo info;
        FakeLineReceivers rx;
        rx.boxVisible = c.visible;
        LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
        dispatcher.ProcessLine(kSender, line("EditorResult:", "42"), 2);
        EXPECT_EQ(rx.calls, c.calls);
    }
}

// A script step waits through the action text of the row before it, so step 3 is decided by row 2.
// The words behind "Wait for " must equal the line's key without its colon, letter case included.
TEST(LineDispatcher, WaitingScriptStepIsWokenByItsKeyOnly) {
    struct WaitCase {
        const char* name;
        int step;
        // Stays unset for step 101, since its row 100 lies outside the table.
        QString action;  // of row step - 1
        QString line;
        bool wakes;
    };
    // "RYX #1 data" shows that a key may hold spaces, so the comparison cannot stop at the first
    // word. "database" shows that a line merely beginning with the awaited word must not wake the
    // step.
    const WaitCase cases[] = {
        {"key of data:", 3, "Wait for data", line("data:", "1\t"), true},
        {"other key", 3, "Wait for data", line("Name:", "x"), false},
        {"server command word", 5, "Wait for RYX #1 data", "RYX #1 data:    x", true},
        {"letter case counts", 3, "Wait for Data", line("data:", "1\t"), false},
        // A client's plain word is the word as a whole.
        {"line without colon", 3, "Wait for data", "data", true},
        {"a longer word without colon", 3, "Wait for data", "database", false},
        {"step 1 wakes nothing", 1, "Wait for data", line("data:", "1\t"), false},
        {"step beyond the table", 101, "Wait for data", line("data:", "1\t"), false},
        {"no wait step", 3, "Pause", line("data:", "1\t"), false},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ServerInfo info;
        FakeLineReceivers rx;
        rx.step = c.step;
        // The fake's table is indexed from 0 to 99; without this guard step 101 would write past
        // its end.
        if (c.step - 1 >= 0 && c.step - 1 < 100) rx.actions[c.step - 1] = c.action;
        LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
        dispatcher.ProcessLine(kSender, c.line, 1);
        EXPECT_EQ(rx.calls.contains("EventTimer"), c.wakes);
        if (c.wakes) {
            // The wake must come before the line's own effect: for "data:" the timer call is
            // recorded ahead of the row being handed on.
            EXPECT_EQ(rx.calls.first(), "EventTimer");
        }
    }
}

// Names, captions and list entries of a server longer than any window takes
// are cut to 255 characters on arrival, and the program log hears of it once.
TEST(LineDispatcher, OversizedNamesAndEntriesAreCutAndToldOnce) {
    ServerInfo info;
    FakeLineReceivers rx;
    LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
    const QString longName(300000, QLatin1Char('n'));
    const QString limit(255, QLatin1Char('n'));
    // Has to exist before the lines are processed, so that it sees the warning they cause.
    testsupport::WarningLog warnings;
    // A name or port is cut as one text. The lists are cut entry by entry with their tabs kept, so
    // the short entries "Show" and "Read" survive on either side of a long one.
    for (const QString& l : {line("Name:", longName), line("Port:", longName),
                             line("ContextMenu:", "Show\t" + longName + "\t"),
                             line("CommandDict:", longName + "\tRead\t")}) {
        dispatcher.ProcessLine(kSender, l, 1);
    }
    EXPECT_EQ(info.PrimaryServerTitle, limit);
    EXPECT_EQ(info.PrimaryComPort, limit);
    EXPECT_EQ(info.PrimaryContextMenu, "Show\t" + limit + "\t");
    EXPECT_EQ(info.PrimaryCommandDict, limit + "\tRead\t");
    // The names that fit stay whole.
    dispatcher.ProcessLine(kSender, line("Name:", limit), 2);
    // Exactly 255 characters is still within the limit and must pass unchanged.
    EXPECT_EQ(info.AdditionalServerTitle, limit);
    // Four oversized lines went through the same dispatcher, yet only one warning may mention the
    // cut.
    const QStringList told = warnings.lines().filter(QStringLiteral("are cut"));
    EXPECT_EQ(told.size(), 1) << told.join('\n').toStdString();
}

// With an empty LineReceivers the dispatcher has nobody to call. Each line must be skipped without
// a crash, while what goes into ServerInfo is still stored, as the menu and the unit count show.
TEST(LineDispatcher, MissingReceiversAreSkipped) {
    ServerInfo info;
    LineDispatcher dispatcher(info, comm::LineReceivers{}, shell::DecimalChars::point());
    const QString lines[] = {line("data:", "1\t"),        line("Ping:", "0"),
                             line("ShowCE:", "True"),     line("EditorResult:", "1"),
                             line("Command:", "Go"),      line("ContextMenu:", "Show\t"),
                             line("InstalledUnits:", "4")};
    for (const QString& l : lines) dispatcher.ProcessLine(kSender, l, 1);
    dispatcher.handleResume(1);
    EXPECT_EQ(info.PrimaryContextMenu, "Show\t");
    EXPECT_EQ(info.InstalledUnits, 4);
}

TEST(LineDispatcher, AdditionalLinkDropsMessagesWhileNoAcquisitionRuns) {
    ServerInfo info;
    FakeLineReceivers rx;
    LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
    // keyedMessage() ends with the terminator, while handleMessage() expects what the framer
    // delivers, which has none; chopped(1) takes it off.
    const QByteArray msg = comm::wire::keyedMessage("Name:", "Extra").chopped(1);

    // An enabled record menu stands for no running acquisition. The same message is then dropped
    // from source 2 but still stored from source 4, so the rule belongs to the additional link
    // alone.
    rx.recordMenuEnabled = true;
    dispatcher.handleMessage(kSender, msg, 2);
    EXPECT_TRUE(info.AdditionalServerTitle.isEmpty());
    dispatcher.handleMessage(kSender, msg, 4);
    EXPECT_EQ(info.ThirdServerTitle, "Extra");

    // With the menu disabled the message that was dropped before is accepted, which shows that the
    // menu state alone decided.
    rx.recordMenuEnabled = false;
    dispatcher.handleMessage(kSender, msg, 2);
    EXPECT_EQ(info.AdditionalServerTitle, "Extra");
}

// The bytes B5 and B0 are the micro and degree signs in Latin-1. Read as UTF-8 they would be
// invalid, so the message has to be decoded one byte to one character.
TEST(LineDispatcher, MessagesAreSingleByteText) {
    ServerInfo info;
    FakeLineReceivers rx;
    LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
    // The literal is split because A and C are hex digits and would otherwise be read as part of
    // the escapes before them.
    dispatcher.handleMessage(kSender,
                             QByteArray("Name:           \xB5"
                                        "A \xB0"
                                        "C"),
                             1);
    EXPECT_EQ(info.PrimaryServerTitle, QString::fromUtf8("µA °C"));
}

// On source 1 the script timer is always switched on, and Pause_Click comes before it only when
// the acquisition is paused, since a click while it runs would pause it. Sources 2 and 4 cause no
// call even when paused.
TEST(LineDispatcher, ResumeActsOnThePrimaryLinkOnly) {
    struct ResumeCase {
        int source;
        bool paused;
        QStringList calls;
    };
    const ResumeCase cases[] = {
        {1, true, {"Pause_Click", "EventTimer"}},
        {1, false, {"EventTimer"}},
        {2, true, {}},
        {4, true, {}},
    };
    for (const ResumeCase& c : cases) {
        ServerInfo info;
        FakeLineReceivers rx;
        rx.paused = c.paused;
        LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
        dispatcher.handleResume(c.source);
        EXPECT_EQ(rx.calls, c.calls) << "source " << c.source;
    }
}

// Arrivals of the primary link through its framer into the dispatcher.
TEST(LineDispatcher, PrimaryLinkArrivals) {
    // The three messages carry their terminators, so they can be joined into arrivals just as they
    // would follow each other on the link.
    const QByteArray row = comm::wire::keyedMessage("data:", "757382400.5\t1\t");
    const QByteArray name = comm::wire::keyedMessage("Name:", "Ryx_Server");
    const QByteArray port = comm::wire::keyedMessage("Port:", "COM");
    struct ArrivalCase {
        const char* name;
        QList<QByteArray> arrivals;
        QStringList calls;
    };
    const QString data = "ProcessData(Ryx_Server|757382400.5\t1\t|1)";
    // port.left(9) ends inside the padding behind "Port:", so the key itself is split from its
    // payload. "Ping:" with nothing behind it has no number and is therefore answered, although
    // the line is shorter than the key column.
    const ArrivalCase cases[] = {
        {"RESUME together with a data row keeps the row",
         {"RESUME" + row},
         {"Pause_Click", "EventTimer", data}},
        {"two messages and the start of a third, then its rest",
         {row + name + port.left(9), port.mid(9)},
         {data, "UpdateHW", "UpdateHW"}},
        {"message without terminator, then the terminator", {row.chopped(1), "\xFF"}, {data}},
        {"second message shorter than 16 characters",
         {name + "Ping:\xFF"},
         {"UpdateHW", "sendPrimary(Ping:           1<FF>)"}},
    };
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ServerInfo info;
        FakeLineReceivers rx;
        // Paused in every case, but only the case with RESUME may record a Pause_Click; ordinary
        // messages must not resume anything.
        rx.paused = true;
        LineDispatcher dispatcher(info, rx.all(), shell::DecimalChars::point());
        // One framer serves all arrivals of a case, because it holds the unfinished message
        // between them. The options for source 1 make it recognise the bare RESUME word.
        comm::StreamFramer framer(LineDispatcher::framerOptionsFor(1));
        for (const QByteArray& arrival : c.arrivals) {
            // feed() appends to the vector it is given, so each arrival gets a new one; with a
            // shared vector, earlier frames would be dispatched a second time.
            std::vector<comm::StreamFramer::Frame> frames;
            framer.feed(arrival, frames);
            for (const auto& f : frames) {
                if (f.kind == comm::StreamFramer::Frame::Kind::Resume) {
                    dispatcher.handleResume(1);
                } else {
                    dispatcher.handleMessage(kSender, f.bytes, 1);
                }
            }
        }
        EXPECT_EQ(rx.calls, c.calls);
    }
}

}  // namespace
