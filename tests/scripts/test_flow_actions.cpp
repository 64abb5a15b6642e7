/*
 * Runs small scripts through the fake Runner and checks the System actions that change which row
 * runs next: counted jumps, sub-script calls and hand-overs, the hold on new data, and prompts. A
 * test fills the table with setRows, calls start, lets run() work through the rows, then reads the
 * order of marks and the state of model, view, timer and window. Two tests call executeEvent on
 * one row instead, so that no following row can hide the state it leaves. Where a run is held the
 * timer is off, and something from outside has to turn it on again before a second run() gets
 * further.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/scripts/script_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;

namespace {

// Builds the expected list in the form that actions() returns, so a whole run is compared in one
// step and a failure prints both orders.
QStringList marks(std::initializer_list<const char*> names) {
    QStringList l;
    for (const char* n : names) l << QString::fromLatin1(n);
    return l;
}

}  // namespace

// The jump in row 5 sends the run back to row 2 three times, so rows 2 to 4 run four times in all:
// once on the way down and three times by jumping. The fourth arrival at row 5 passes on to row 6.
TEST(FlowActions, ACountedJumpLoopsItsTimesThenPassesAndIsArmedAgain) {
    scriptfakes::Runner r;
    r.setRows({{"Mark", "1"},
               {"Mark", "2"},
               {"Mark", "3"},
               {"Mark", "4"},
               {"System", "Jump to", "2", "3"},
               {"Mark", "6"}});
    r.start();
    r.run();
    EXPECT_EQ(r.marks.actions(),
              marks({"1", "2", "3", "4", "2", "3", "4", "2", "3", "4", "2", "3", "4", "6"}));
    // After the pass the counter holds the full 3 again and not 0, so a later arrival at this row
    // would loop three times once more.
    EXPECT_EQ(r.model.table().field(5, kJumpCounterField), "3");
    QStringList cells;
    // The history keeps each text written to a Value3 cell in order; only row 5 is of interest.
    // Each jump writes what is left after it, 2, 1 and 0, and the pass clears the cell.
    for (const auto& [row, text] : r.view.value3History) {
        if (row == 5) cells << text;
    }
    EXPECT_EQ(cells, (QStringList{"2", "1", "0", ""}));
    EXPECT_EQ(r.view.value3[5].second, "");
    EXPECT_EQ(r.view.info, "Script completed ");
}

// Four separate runners, one for each kind of count, so that no counter or message of one case can
// reach the next.
TEST(FlowActions, JumpCountsThatAreEmptyZeroOrNoNumber) {
    // Empty: every time, the counter untouched.
    scriptfakes::Runner always;
    always.setRows({{"Mark", "x"}, {"System", "Jump to", "1"}});
    always.start();
    // A jump without a count has no end of its own, so this run needs the limit of 40, which is
    // also the number of marks expected.
    always.run(3600 * 1000, 40);
    EXPECT_EQ(always.marks.seen.size(), 40u);
    EXPECT_EQ(always.model.table().field(2, kJumpCounterField), "");
    EXPECT_EQ(always.view.value3[2].second, "Remaining jumps");

    // 0: never.
    scriptfakes::Runner never;
    never.setRows({{"Mark", "x"}, {"System", "Jump to", "1", "0"}, {"Mark", "y"}});
    never.start();
    never.run();
    // With a count of 0 the first arrival already passes: x runs once and y follows.
    EXPECT_EQ(never.marks.actions(), marks({"x", "y"}));

    // No number: the run stops with a message instead of looping for ever.
    scriptfakes::Runner bad;
    bad.setRows({{"Mark", "x"}, {"System", "Jump to", "1", "many"}, {"Mark", "y"}});
    bad.start();
    bad.run();
    EXPECT_EQ(bad.marks.actions(), marks({"x"}));
    EXPECT_FALSE(bad.timer.active);
    EXPECT_FALSE(bad.view.running);
    EXPECT_EQ(bad.view.info, "Script stopped");
    // The size is asserted before the element is read, because indexing an empty list of messages
    // would be undefined behaviour.
    ASSERT_EQ(bad.window.shown.size(), 1u);
    EXPECT_TRUE(bad.window.shown[0].text.contains("\"many\""));

    // A count given as a formula follows the variable each time it is armed.
    scriptfakes::Runner formula;
    // Variable 0 is the one a formula calls A. With A = 2 the jump is taken twice, which gives x
    // three times before y.
    formula.model.setScriptVar(0, "2");
    formula.setRows({{"Mark", "x"}, {"System", "Jump to", "1", "A"}, {"Mark", "y"}});
    formula.start();
    formula.run();
    EXPECT_EQ(formula.marks.actions(), marks({"x", "x", "x", "y"}));
}

// The jump in row 4 leads back to the call in row 2, so the sub-script is entered three times:
// once on the way down and twice by jumping. A return that lost the outer counter or the row of
// the call would change the order of marks.
TEST(FlowActions, ASubScriptRunsFromItsTopAndReturnsAfterTheCallWithTheLoopCountIntact) {
    QTemporaryDir dir;
    const QString sub = scriptfakes::writeScript(dir, "sub.sct", {{"Mark", "s1"}, {"Mark", "s2"}});
    const QString top = scriptfakes::writeScript(dir, "top.sct",
                                                 {{"Mark", "a1"},
                                                  {"System", "Execute Script", sub},
                                                  {"Mark", "a3"},
                                                  {"System", "Jump to", "2", "2"},
                                                  {"Mark", "a5"}});
    scriptfakes::Runner r;
    // The file of level 0 is set by hand, since the return has to load the calling script again
    // from its name.
    r.model.ScriptFiles[0] = top;
    r.start();
    // Into the first call: the sub-script holds the table, one level down.
    r.run(25);
    EXPECT_EQ(r.model.ScriptLevel, 1);
    EXPECT_EQ(r.model.ScriptFileName(), sub);
    EXPECT_TRUE(r.view.scriptUpVisible);
    // First index the level, second the row: the jump in row 4 of the outer script keeps its 2
    // while the sub-script's rows are in the table.
    EXPECT_EQ(r.model.JumpCounters[0][4], 2);
    r.run();
    EXPECT_EQ(r.marks.actions(),
              marks({"a1", "s1", "s2", "a3", "s1", "s2", "a3", "s1", "s2", "a3", "a5"}));
    EXPECT_EQ(r.model.ScriptLevel, 0);
    EXPECT_FALSE(r.view.scriptUpVisible);
    EXPECT_EQ(r.model.ScriptFileName(), top);
    EXPECT_EQ(r.view.info, "Script completed ");
    // The sub-script's first row runs in the tick of the call.
    EXPECT_EQ(r.marks.seen[1].second, r.marks.seen[0].second + 10);
}

// A 1 in Value2 means that the run does not come back, so the row after the call must not run and
// the end of the new script ends the whole run.
TEST(FlowActions, AHandOverDropsEveryLevelAndTheNewScriptEndsTheRun) {
    QTemporaryDir dir;
    const QString next = scriptfakes::writeScript(dir, "next.sct", {{"Mark", "b1"}});
    scriptfakes::Runner r;
    r.setRows({{"Mark", "a1"}, {"System", "Execute Script", next, "1"}, {"Mark", "never"}});
    r.start();
    // Puts the run two levels deep by hand, after start(), so the hand-over has levels, a file
    // name and a visible button to clear away.
    r.model.ScriptLevel = 2;
    r.model.ScriptFiles[0] = "old.sct";
    r.view.scriptUpVisible = true;
    r.run();
    EXPECT_EQ(r.marks.actions(), marks({"a1", "b1"}));
    EXPECT_EQ(r.model.ScriptLevel, 0);
    EXPECT_EQ(r.model.ScriptFiles[0], "");
    EXPECT_FALSE(r.view.scriptUpVisible);
    EXPECT_EQ(r.view.info, "Script completed ");
}

// Either fault must leave the level, the current step and the loaded table as they were, so that
// the script can go on with the next row.
TEST(FlowActions, AnExecuteScriptThatCannotBeDoneIsReportedAndSkipped) {
    struct Case {
        const char* name;
        QString mode;
        int level;
    };
    const Case cases[] = {
        {"Value2 no number", "abc", 0},
        {"deeper than 100 levels", "", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptfakes::Runner r;
        r.setRows({{"System", "Execute Script", "sub.sct", c.mode}, {"Mark", "next"}});
        r.model.ScriptLevel = c.level;
        r.model.CurrentStep = 1;
        r.runner.executeEvent(1);
        EXPECT_EQ(r.model.ScriptLevel, c.level);
        EXPECT_EQ(r.model.CurrentStep, 1);
        // Row 2 still being "next" shows that no other script was loaded over the table.
        EXPECT_EQ(r.model.table().actionOf(2), "next");
        ASSERT_EQ(r.window.shown.size(), 1u);
        EXPECT_TRUE(r.window.shown[0].text.startsWith("Step 1 skipped"));
        // The skip is reported in the message window; no dialog may open and ask for something.
        EXPECT_TRUE(r.dialogs.asked.empty());
    }
}

// The hold turns the timer off and waits for the count of rows to move on from the value found at
// the step, here from 7 to 8. The three parts differ in how the wait ends and in whether the timer
// starts again.
TEST(FlowActions, SyncToCountHoldsTheRunUntilTheNextDataRow) {
    scriptfakes::Runner r;
    r.acquisition.counts = 7;
    r.setRows({{"System", "Sync to Count"}, {"Mark", "after"}});
    r.start();
    r.run();
    EXPECT_FALSE(r.timer.active);
    EXPECT_TRUE(r.flow.syncing());
    r.acquisition.counts = 8;
    // The wait ends through the event loop and not through run(), so the test polls for it, for
    // 5000 ms at most.
    ASSERT_TRUE(testsupport::waitFor([&] { return r.timer.active; }, 5000));
    EXPECT_FALSE(r.flow.syncing());
    r.run();
    EXPECT_EQ(r.marks.actions(), marks({"after"}));
    EXPECT_EQ(r.view.info, "Script completed ");

    // "StopScript" (or the program closing) ends the hold; the run stays off.
    for (const bool unloading : {false, true}) {
        SCOPED_TRACE(unloading);
        scriptfakes::Runner s;
        s.setRows({{"System", "Sync to Count"}, {"Mark", "after"}});
        s.start();
        s.run();
        if (unloading) {
            s.acquisition.unloading = true;
        } else {
            // These three calls together stand for the script being stopped. The last part of the
            // test makes only the first of them and gets the opposite result.
            s.runner.setRunning(false);
            s.runner.stopTimer();
            s.model.resetCounters();
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return !s.flow.syncing(); }, 5000));
        // The hold is over without a start: nothing is left that could start it.
        EXPECT_FALSE(s.timer.active);
        EXPECT_TRUE(s.marks.seen.empty());
    }

    // A Stop of the acquisition marks the run stopped in the editor but the
    // script goes on: the wait ends and the next row runs.
    scriptfakes::Runner stopped;
    stopped.setRows({{"System", "Sync to Count"}, {"Mark", "after"}});
    stopped.start();
    stopped.run();
    // Only the running mark is cleared, and the count of rows stays the same, yet the timer has to
    // come on again.
    stopped.runner.setRunning(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return stopped.timer.active; }, 5000));
    stopped.run();
    EXPECT_EQ(stopped.marks.actions(), marks({"after"}));
}

TEST(FlowActions, PromptsShowCancelOnlyForARowToGoTo) {
    struct Case {
        const char* value2;
        bool cancel;
    };
    // Value2 is evaluated before the choice is made: 6*2 gives a row and shows Cancel, while 0, an
    // empty text and abc give none.
    for (const Case c : {Case{"0", false}, Case{"", false}, Case{"abc", false}, Case{"12", true},
                         Case{"6*2", true}}) {
        SCOPED_TRACE(c.value2);
        scriptfakes::Runner r;
        r.setRows({{"System", "Prompt User", "Change the sample", c.value2}});
        r.runner.executeEvent(1);
        ASSERT_EQ(r.window.shown.size(), 1u);
        EXPECT_EQ(r.window.shown[0].caption, "Prompt");
        EXPECT_EQ(r.window.shown[0].text, "Change the sample");
        EXPECT_EQ(r.window.shown[0].cancel, c.cancel);
    }
    // Cancel goes on at row 12 itself.
    scriptfakes::Runner r;
    std::vector<QStringList> rows{{"System", "Prompt User", "?", "12"}};
    // Each mark carries its own row number, so the first mark after Cancel names the row where the
    // run went on.
    for (int i = 2; i <= 13; ++i) rows.push_back({"Mark", QString::number(i)});
    r.setRows(rows);
    r.start();
    r.run();
    r.runner.messageCancel();
    r.run();
    EXPECT_EQ(r.marks.actions(), marks({"12", "13"}));
}

TEST(FlowActions, InformBeepAndTheOtherSystemActions) {
    scriptfakes::Runner r;
    // A second recorder in the place of the further actions. It receives Record alone, which shows
    // that Inform User, Beep and Do nothing were dealt with before it.
    scriptfakes::Marks further;
    further.model = &r.model;
    r.flow.setFurtherActions(&further);
    r.setRows({{"System", "Inform User", "Done: 2*3"},
               {"System", "Beep"},
               {"System", "Do nothing"},
               {"System", "Record"},
               {"Mark", "after"}});
    r.start();
    r.run();
    // The rows after the message run at once; it beeps until OK.
    EXPECT_EQ(r.marks.actions(), marks({"after"}));
    ASSERT_EQ(r.window.shown.size(), 1u);
    EXPECT_EQ(r.window.shown[0].caption, "Information");
    // The text is shown as written: 2*3 is not worked out to 6.
    EXPECT_EQ(r.window.shown[0].text, "Done: 2*3");
    EXPECT_FALSE(r.window.shown[0].cancel);
    EXPECT_TRUE(r.window.shown[0].beeping);
    // The one beep comes from the Beep row; the message only carries its beeping flag here.
    EXPECT_EQ(r.window.beeps, 1);
    // Actions this handler does not know go on to the further System actions.
    EXPECT_EQ(further.actions(), marks({"Record"}));
}
