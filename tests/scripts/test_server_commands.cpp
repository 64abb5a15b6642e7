/*
 * Checks what script rows send: commands for a data server go to one numbered link, words for the
 * CNC go to the remote clients, and both end in the byte 0xFF. Most cases put rows into a fake
 * runner, execute them and read the recorded lines and control states. The tests of "Wait for
 * proceed" also feed incoming lines through a real line dispatcher whose script receiver is the
 * runner, so they cover the way from a client's word to the timer starting again.
 */
#include <gtest/gtest.h>

#include "comm/line_dispatcher.h"
#include "comm/server_info.h"
#include "tests/scripts/script_fakes.h"

using namespace scripts;

namespace {

// The blanks after the colon belong to the key and are compared byte for byte with what is sent.
const QByteArray kCommandKey = "Command:        ";

}  // namespace

// A row's action and values are joined by tabs into one line. The class alone selects the link: 1
// for the primary, 2 for the additional and 3 for the third server.
TEST(ServerCommands, RowsOfAServerClassBecomeCommandLinesOnItsLink) {
    struct Case {
        const char* name;
        shell::DecimalChars dc;
        QStringList row;
        int server;
        QByteArray line;
    };
    // An empty value in the middle keeps its tab, since the receiver tells values apart by
    // position, while empty ones at the end are dropped. Formulas are evaluated in the user's
    // locale but sent with a point: "0,25*2" goes out as 0.5. "A3" is a label and stays as typed,
    // whereas "A+1" is a formula, and with A still unset it gives 1.
    const Case cases[] = {
        {"polarization",
         shell::DecimalChars::point(),
         {"Ryx_Server", "Set Polarization", "-250", "1"},
         1,
         "Set Polarization\t-250\t1"},
        {"an empty value keeps its place",
         shell::DecimalChars::point(),
         {"Ryx_Server", "Cmd", "", "5"},
         1,
         "Cmd\t\t5"},
        {"empty values at the end are left out",
         shell::DecimalChars::point(),
         {"Ryx_Server", "Show", "1", "", ""},
         1,
         "Show\t1"},
        {"no values",
         shell::DecimalChars::point(),
         {"Ryx_Server", "Stop Acquisition"},
         1,
         "Stop Acquisition"},
        {"a formula goes as its number",
         shell::DecimalChars::point(),
         {"Ryx_Server", "Cmd", "2*3", "x.def"},
         1,
         "Cmd\t6\tx.def"},
        {"numbers with \".\" on a \",\" locale",
         shell::DecimalChars::comma(),
         {"Ryx_Server", "Cmd", "1,5", "0,25*2"},
         1,
         "Cmd\t1.5\t0.5"},
        {"additional and third both \"none\": the additional link",
         shell::DecimalChars::point(),
         {"none", "Cmd", "1"},
         2,
         "Cmd\t1"},
        {"the third server", shell::DecimalChars::point(), {"Pump_Server", "Cmd"}, 3, "Cmd"},
        {"labels go as typed, a whole formula as its number",
         shell::DecimalChars::point(),
         {"Ryx_Server", "Save settings", "c1", "A3", "A+1"},
         1,
         "Save settings\tc1\tA3\t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runner for each case, so variables and recorded lines do not carry over and
        // exactly one line is expected.
        scriptfakes::Runner r;
        r.servers.ThirdServer = "Pump_Server";
        r.state.decimalChars = c.dc;
        r.setRows({c.row});
        r.runner.executeEvent(1);
        ASSERT_EQ(r.links.sent.size(), 1u);
        EXPECT_EQ(r.links.sent[0].first, c.server);
        EXPECT_EQ(r.links.sent[0].second, kCommandKey + c.line + '\xFF');
    }
    // A remote client's class names no server: nothing is sent anywhere.
    scriptfakes::Runner r;
    r.setRows({{"CNC Client", "Cmd", "1"}});
    r.runner.executeEvent(1);
    EXPECT_TRUE(r.links.sent.empty());
    EXPECT_TRUE(r.links.remote.empty());
}

// Two displays are followed here: `potentials`, the table with one value per unit, and
// `potential`, the text of the box. They can differ, and a command updates each from its own old
// value.
TEST(ServerCommands, PolarizationAndElectrodeCommandsShowTheirStateFirst) {
    scriptfakes::Runner r;
    r.setRows({{"Ryx_Server", "Set Polarization", "-250", "1"}});
    r.runner.executeEvent(1);
    EXPECT_EQ(r.controls.potentials[1], -250.0f);
    EXPECT_EQ(r.controls.potential, "-250");

    // The box is changed by hand to make the two differ. The increment of 50 then takes the box
    // from -200 to -150 and the table from -250 to -200; a shared starting value would fail one of
    // the two checks.
    r.controls.potential = "-200";
    r.setRows({{"Ryx_Server", "Increment Polarization", "50", "1"}});
    r.runner.executeEvent(1);
    EXPECT_EQ(r.controls.potential, "-150");
    EXPECT_EQ(r.controls.potentials[1], -200.0f);

    // A unit outside 1..80: the table stays, the box follows.
    r.setRows({{"Ryx_Server", "Set Polarization", "100", "81"}});
    r.runner.executeEvent(1);
    // Asked with `count`, because indexing a map would create the entry whose absence is being
    // checked.
    EXPECT_EQ(r.controls.potentials.count(81), 0u);
    EXPECT_EQ(r.controls.potential, "100");

    // A polarization that is no number changes neither, but is sent.
    r.setRows({{"Ryx_Server", "Set Polarization", "high", "1"}});
    r.runner.executeEvent(1);
    EXPECT_EQ(r.controls.potential, "100");
    EXPECT_EQ(r.controls.potentials[1], -200.0f);
    // Checking the number concerns the display only: the text goes to the server unchanged.
    EXPECT_EQ(r.links.sent.back().second, kCommandKey + "Set Polarization\thigh\t1\xFF");

    // The values 1 and 0 set a switch. The 7 of the third row is neither, so the counter electrode
    // must still show 1 from the first row.
    r.setRows({{"Ryx_Server", "Connect Counter Electrode", "1"},
               {"Ryx_Server", "Connect Reference Electrode", "0"},
               {"Ryx_Server", "Connect Counter Electrode", "7"}});
    r.runner.executeEvent(1);
    r.runner.executeEvent(2);
    EXPECT_EQ(r.controls.switches[comm::ElectrodeControl::CounterElectrode], 1);
    EXPECT_EQ(r.controls.switches[comm::ElectrodeControl::ReferenceElectrode], 0);
    r.runner.executeEvent(3);
    EXPECT_EQ(r.controls.switches[comm::ElectrodeControl::CounterElectrode], 1);

    // With two units the main window shows nothing of it; the command still goes.
    scriptfakes::Runner two;
    // The box and the switches stay untouched with two units, but the table has an entry per unit
    // and still takes -250 for unit 2.
    two.controls.units = 2;
    two.setRows({{"Ryx_Server", "Connect Counter Electrode", "1"},
                 {"Ryx_Server", "Set Polarization", "-250", "2"}});
    two.runner.executeEvent(1);
    two.runner.executeEvent(2);
    EXPECT_TRUE(two.controls.switches.empty());
    EXPECT_EQ(two.controls.potential, "");
    EXPECT_EQ(two.controls.potentials[2], -250.0f);
    EXPECT_EQ(two.links.sent.size(), 2u);
}

// The words after "Send" go out bare, without the "Command:" key that data servers get.
TEST(ServerCommands, CncWordsGoToEveryRemoteClientAndProceedWakesTheWait) {
    struct Case {
        const char* action;
        QByteArray sent;
    };
    // An empty `sent` means that nothing may go out: "HOME" is not among the known words. The
    // script still moves on to the next row.
    const Case cases[] = {
        {"Send SPINDLE ON", "SPINDLE ON\xFF"},
        {"Send SPINDLE OFF", "SPINDLE OFF\xFF"},
        {"Send RESUME", "RESUME\xFF"},
        {"Send START", "START\xFF"},
        {"Send STOP", "STOP\xFF"},
        {"Send GotoZ0", "GotoZ0\xFF"},
        {"Send GotoWork", "GotoWork\xFF"},
        {"Send HOME", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        scriptfakes::Runner r;
        r.setRows({{"Bortel CNC", c.action}, {"Mark", "after"}});
        r.start();
        r.run();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(r.links.remote.empty());
        } else {
            ASSERT_EQ(r.links.remote.size(), 1u);
            EXPECT_EQ(r.links.remote[0], c.sent);
        }
        // Reaching the mark shows that sending a word does not hold the script, and the pause
        // count shows that it leaves the acquisition alone.
        EXPECT_EQ(r.marks.actions(), QStringList{"after"});
        EXPECT_EQ(r.acquisition.pauses, 0);
    }

    scriptfakes::Runner r;
    comm::ServerInfo info;
    comm::LineReceivers rx;
    // Makes the runner the receiver of script words, so that a line given to the dispatcher can
    // end its wait.
    rx.script = &r.runner;
    comm::LineDispatcher dispatcher(info, rx, shell::DecimalChars::point());
    r.setRows({{"Bortel CNC", "Wait for proceed"}, {"Mark", "after"}});
    r.start();
    r.run();
    ASSERT_EQ(r.links.remote.size(), 1u);
    // The clients are told that the script is waiting; then the acquisition is paused and the
    // timer stays off, which ends `run()` before the mark.
    EXPECT_EQ(r.links.remote[0], "Waiting\xFF");
    EXPECT_EQ(r.acquisition.pauses, 1);
    EXPECT_FALSE(r.timer.active);
    // A known word with a colon, but not the awaited one, so the timer must stay off.
    dispatcher.ProcessLine("CNC", "STOP:", comm::kRemoteControlSource);
    EXPECT_FALSE(r.timer.active);
    // Blanks before the word and before the colon do not matter.
    dispatcher.ProcessLine("CNC", " proceed :", comm::kRemoteControlSource);
    EXPECT_TRUE(r.timer.active);
    r.run();
    EXPECT_EQ(r.marks.actions(), QStringList{"after"});
    // The acquisition stays paused.
    EXPECT_EQ(r.acquisition.pauses, 1);
}

// "Wait for proceed" on a running and on a paused acquisition: both wait
// paused. A client's "proceed" wakes the script with or without its colon;
// another word, or "proceed" inside a longer one, does not.
TEST(ServerCommands, WaitForProceedLeavesAPausedAcquisitionPausedAndAnyProceedWakesIt) {
    struct Case {
        const char* name;
        bool pausedBefore;
        const char* line;
        int pauses;  // Pause commands the step gave
    };
    // The pause count is 1 only where the acquisition was running, since one already paused gets
    // no further command. In the last case "proceed" is the key of a line with a payload, and it
    // wakes the script too.
    const Case cases[] = {
        {"running, proceed with colon", false, "proceed:", 1},
        {"running, proceed alone", false, "proceed", 1},
        {"paused, proceed alone", true, "proceed", 0},
        {"paused, proceed with blanks", true, " proceed ", 0},
        {"paused, keyed proceed", true, "proceed:        x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptfakes::Runner r;
        comm::ServerInfo info;
        comm::LineReceivers rx;
        rx.script = &r.runner;
        comm::LineDispatcher dispatcher(info, rx, shell::DecimalChars::point());
        // Set before the start, because the waiting step looks at this state to decide whether a
        // Pause is needed.
        r.acquisition.active = true;
        r.acquisition.paused = c.pausedBefore;
        r.setRows({{"Bortel CNC", "Wait for proceed"}, {"Mark", "after"}});
        r.start();
        r.run();
        EXPECT_EQ(r.acquisition.pauses, c.pauses);
        EXPECT_TRUE(r.acquisition.paused);
        EXPECT_FALSE(r.timer.active);
        // These come before the waking line, while the script is still waiting; afterwards they
        // would prove nothing. "proceeding" checks that the whole word is compared and not just
        // its beginning.
        for (const char* other : {"proceeding", "STOP", "wait"}) {
            dispatcher.ProcessLine("CNC", other, comm::kRemoteControlSource);
            EXPECT_FALSE(r.timer.active) << other;
        }
        dispatcher.ProcessLine("CNC", c.line, comm::kRemoteControlSource);
        EXPECT_TRUE(r.timer.active);
        r.run();
        EXPECT_EQ(r.marks.actions(), QStringList{"after"});
        EXPECT_TRUE(r.acquisition.paused) << "proceed does not resume the acquisition";
    }
}
