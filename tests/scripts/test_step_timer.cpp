/*
 * Runs short scripts on a fake runner and checks when its timer ticks, how a wait is spread over
 * ticks, and what ends, holds or wakes a run. Each test loads rows, numbered from 1, with
 * setRows(), arms the timer with start() and lets run() fire the ticks, optionally up to a limit
 * in milliseconds and a number of ticks. "Mark" rows leave an action and its time in marks.seen;
 * the fake view and window keep what the user would have been shown.
 */
#include <gtest/gtest.h>

#include "comm/line_dispatcher.h"
#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "tests/scripts/script_fakes.h"

using namespace scripts;

namespace {

class StepTimer : public ::testing::Test {
protected:
    scriptfakes::Runner r;

    qint64 timeOf(const char* mark) const {
        for (const auto& s : r.marks.seen) {
            if (s.first == QLatin1String(mark)) return s.second;
        }
        return -1;
    }
};

}  // namespace

TEST_F(StepTimer, WaitsUpTo30SecondsAreOneTickLongerOnesEqualTicksOfAtMost30) {
    struct Case {
        const char* wait;
        std::vector<int> intervals;  // of the ticks that counted the wait
        // A tick writes what will remain when its own interval is over, so 100 s shows 00:01:15 as
        // soon as the wait begins. Half seconds are cut: 31 s less 15.5 s shows 00:00:15. The last
        // tick writes an empty text.
        QStringList cells;           // Value3 of the wait row, tick by tick
    };
    // The wait is split into the fewest equal ticks of at most 30 s: 100 s needs four of 25 s.
    // Zero, an empty value and text that is no time still take one tick of 10 ms.
    const Case cases[] = {
        {"30", {30000}, {""}},
        {"31", {15500, 15500}, {"> 00:00:15", ""}},
        {"100", {25000, 25000, 25000, 25000}, {"> 00:01:15", "> 00:00:50", "> 00:00:25", ""}},
        {"00:01:40", {25000, 25000, 25000, 25000}, {"> 00:01:15", "> 00:00:50", "> 00:00:25", ""}},
        {"10", {10000}, {""}},
        {"0", {10}, {""}},
        {"", {10}, {""}},
        {"no time", {10}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        // A new runner for each case, so that marks and value3History do not add up over the
        // cases.
        scriptfakes::Runner run;
        run.setRows({{"Mark", "a"}, {"System", "Wait", c.wait}, {"Mark", "b"}, {"Mark", "c"}});
        run.start();
        run.run();
        // Fatal on failure, because the time check below indexes seen.
        ASSERT_EQ(run.marks.actions(), (QStringList{"a", "b", "c"}));
        qint64 total = 0;
        for (int ms : c.intervals) total += ms;
        // The wait row runs 10 ms after the row before; the row after it
        // follows when the whole wait has passed.
        EXPECT_EQ(run.marks.seen[1].second - run.marks.seen[0].second, 10 + total);
        QStringList cells;
        for (const auto& [row, text] : run.view.value3History) {
            if (row == 2) cells << text;
        }
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(run.view.info, "Script completed ");
    }
}

TEST_F(StepTimer, ALongWaitShowsItsRemainingTimeAndIsCountedAgainAfterAStop) {
    r.setRows({{"System", "Wait", "100"}, {"Mark", "after"}});
    r.start();
    // The ticks come at 10 ms and 25010 ms; the third, at 50010 ms, stays out of reach.
    r.run(10 + 25000 + 5);  // two ticks of the wait
    EXPECT_EQ(r.model.tickCounter, 2);
    EXPECT_EQ(r.view.value3[1].first, "> 00:00:50");
    EXPECT_EQ(r.view.value3[1].second, "Remaining waiting time");
    EXPECT_EQ(r.view.infoToolTip, "Remaining waiting time > 00:00:50");
    EXPECT_EQ(r.view.info, "Step:1 ");
    // Stopped and started again, the wait is counted from its start.
    r.runner.stopTimer();
    r.start();
    EXPECT_EQ(r.model.tickCounter, 0);
    r.run();
    // The time run before the stop is not in this mark's time: 10 ms to the first tick, then the
    // whole 100 s again.
    EXPECT_EQ(r.marks.seen.at(0).second, 10 + 100000);
}

TEST_F(StepTimer, TheScriptEndsAtTheFirstRowWithoutAClass) {
    // Completed after the last row, and only after a last wait has run out.
    r.setRows({{"Mark", "a"}, {"System", "Wait", "5"}});
    r.start();
    // Row 1 runs at 10 ms and the wait row at 20 ms, so the wait ends at 5020 ms, just past this
    // limit.
    r.run(5000);
    EXPECT_NE(r.view.info, "Script completed ");
    EXPECT_TRUE(r.timer.active);
    r.run();
    EXPECT_EQ(r.view.info, "Script completed ");
    EXPECT_FALSE(r.timer.active);
    EXPECT_FALSE(r.view.running);

    // A script whose row 1 has no class stops after one tick without the text.
    scriptfakes::Runner empty;
    empty.setRows({});
    empty.start();
    EXPECT_EQ(empty.run(), 1);
    EXPECT_FALSE(empty.timer.active);
    // The history is searched, not just the last text, so a completion text that was later
    // overwritten would be found too.
    EXPECT_FALSE(empty.view.infoHistory.contains("Script completed "));

    // Past row 99 the run ends too.
    scriptfakes::Runner full;
    // With all 99 rows filled there is no row without a class, so only the end of the table can
    // stop the run.
    std::vector<QStringList> rows(99, QStringList{"Mark", "x"});
    full.setRows(rows);
    full.start();
    full.run();
    EXPECT_EQ(full.marks.seen.size(), 99u);
    EXPECT_EQ(full.view.info, "Script completed ");
}

TEST_F(StepTimer, AJumpToRowOneRunsRowOneInTheSameTick) {
    // The jump's second value is how often it is taken: once back to row 1, then the script runs
    // past it and ends.
    r.setRows({{"Mark", "top"}, {"Mark", "second"}, {"System", "Jump to", "1", "1"}});
    r.start();
    r.run();
    EXPECT_EQ(r.marks.actions(), (QStringList{"top", "second", "top", "second"}));
    // Each mark 10 ms after the one before: the jump and row 1 share a tick.
    EXPECT_EQ(r.marks.seen[2].second - r.marks.seen[1].second, 10);
}

TEST_F(StepTimer, AScriptRestartingItselfLeavesTheRestToTheNextTick) {
    // Without a count this jump is taken for ever. A tick that followed it to the end would not
    // return.
    r.setRows({{"System", "Jump to", "1"}});
    r.start();
    // The limit of three ticks ends this call; the hour is far from used up.
    EXPECT_EQ(r.run(3600 * 1000, 3), 3);
    EXPECT_TRUE(r.timer.active);
    EXPECT_EQ(r.timer.ms, ScriptRunner::kStepPauseMs);
}

TEST_F(StepTimer, APromptHoldsTheRunUntilOkOrCancel) {
    // The prompt's second value is the row that Cancel goes to. OK goes on with the row after the
    // prompt.
    r.setRows({{"System", "Prompt User", "Ready?", "5"},
               {"Mark", "next"},
               {"Mark", "three"},
               {"Mark", "four"},
               {"Mark", "five"}});
    r.start();
    r.run();
    EXPECT_FALSE(r.timer.active);
    EXPECT_TRUE(r.runner.Relaunch);
    ASSERT_EQ(r.window.shown.size(), 1u);
    EXPECT_EQ(r.window.shown[0].caption, "Prompt");
    EXPECT_TRUE(r.window.shown[0].cancel);
    EXPECT_TRUE(r.window.shown[0].beeping);
    r.runner.messageCancel();
    r.run();
    EXPECT_EQ(r.marks.actions(), QStringList{"five"});

    scriptfakes::Runner ok;
    ok.setRows({{"System", "Prompt User", "Ready?", "5"}, {"Mark", "next"}, {"Mark", "x"}});
    ok.start();
    ok.run();
    ok.runner.messageOk();
    ok.run();
    EXPECT_EQ(ok.marks.actions(), (QStringList{"next", "x"}));
}

TEST_F(StepTimer, AWaitingStepIsWokenOnlyByTheAwaitedKeyOrTheWholeResumeOfThePrimaryLink) {
    comm::ServerInfo info;
    comm::LineReceivers rx;
    rx.script = &r.runner;
    comm::LineDispatcher dispatcher(info, rx, shell::DecimalChars::point());

    r.setRows({{"Ryx_Server", "Wait for RYX #1 data"}, {"Mark", "after"}});
    r.start();
    r.run();
    EXPECT_FALSE(r.timer.active);
    ASSERT_EQ(r.links.sent.size(), 1u);

    // Neither a line with another key nor a resume of the additional link may arm the timer.
    dispatcher.ProcessLine("x", "data:           1\t2\t", comm::kPrimarySource);
    dispatcher.handleResume(comm::kAdditionalSource);
    EXPECT_FALSE(r.timer.active);
    // The blank before the colon does not keep the key from matching the one named in the row.
    dispatcher.ProcessLine("x", "RYX #1 data :   payload", comm::kPrimarySource);
    // Waking only arms the timer; the row after the wait runs with the next tick.
    EXPECT_TRUE(r.timer.active);
    r.run();
    EXPECT_EQ(r.marks.actions(), QStringList{"after"});

    // "RESUME" of the primary link wakes it too.
    scriptfakes::Runner resumed;
    comm::LineReceivers rx2;
    rx2.script = &resumed.runner;
    comm::LineDispatcher primary(info, rx2, shell::DecimalChars::point());
    resumed.setRows({{"Ryx_Server", "Wait for RYX #1 data"}, {"Mark", "after"}});
    resumed.start();
    resumed.run();
    primary.handleResume(comm::kPrimarySource);
    EXPECT_TRUE(resumed.timer.active);
}

TEST_F(StepTimer, ExecuteEventOfRowZeroDoesNothing) {
    r.setRows({{"Mark", "a"}});
    // Rows 1 to 99 can be run. The numbers just outside return 0 and leave no trace in the view.
    EXPECT_EQ(r.runner.executeEvent(0), 0);
    EXPECT_EQ(r.runner.executeEvent(100), 0);
    EXPECT_TRUE(r.view.marks.empty());
    EXPECT_TRUE(r.marks.seen.empty());
    // The "!" button runs a row once and leaves the timer alone.
    r.runner.executeNow(1);
    EXPECT_EQ(r.marks.actions(), QStringList{"a"});
    EXPECT_FALSE(r.timer.active);
    EXPECT_EQ(r.model.CurrentStep, 0);
}
