/*
 * Checks how one script row is classified and what the step then does: conditions choose the next
 * row, variables are set or incremented, and an empty class ends a sub-script. The tests load rows
 * into a fake runner and either execute a single row directly or start the script and let the fake
 * timer play it. "Mark" rows leave a trace, so the path of a run can be read from the marks it
 * left. Steps that cannot be decided are expected to report to the message window and let the
 * script go on.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/scripts/script_fakes.h"

using namespace scripts;

namespace {

// Row 1 a condition; rows 2..8 marks "2".."8": the first mark is the row the
// run went on at.
QString rowAfter(scriptfakes::Runner& r, const QStringList& condition) {
    std::vector<QStringList> rows{condition};
    for (int i = 2; i <= 8; ++i) rows.push_back({"Mark", QString::number(i)});
    r.setRows(rows);
    r.start();
    r.run();
    return r.marks.seen.empty() ? QString() : r.marks.seen.front().first;
}

}  // namespace

// The order matters where a row fits several kinds. An "IF" class wins over any action text, and
// "Add data to" wins over the class "System".
TEST(StepDispatch, ClassesAreTestedInTheirOrder) {
    shell::ServerSettings sv;
    sv.PrimaryServer = "Ryx_Server";
    // Additional and third server share the name "none", so the case with that class shows that
    // the additional one is tested first.
    sv.AdditionalServer = "none";
    sv.ThirdServer = "none";
    struct Case {
        const char* cls;
        const char* action;
        StepClass kind;
    };
    // Class names are case-sensitive: "system" is no kind at all. Only a truly empty class ends a
    // sub-script; "X" without an action is just an unknown row.
    const Case cases[] = {
        {"IF A", "<", StepClass::Condition},
        {"IF Glc", "Add data to x", StepClass::Condition},
        {"System", "Add data to Glc", StepClass::AddData},
        {"System", "Add Potential to Glc", StepClass::AddPotential},
        {"Anything", "Clear data from Glc", StepClass::ClearData},
        {"Make Fit", "1: Fit Glc", StepClass::MakeFit},
        {"", "", StepClass::SubScriptEnd},
        {"Bortel CNC", "Send START", StepClass::Cnc},
        {"Variables", "Set A", StepClass::Variables},
        {"System", "Wait", StepClass::System},
        {"COM-Port", "Open", StepClass::ComPort},
        {"Ryx_Server", "Show", StepClass::PrimaryServer},
        {"none", "Show", StepClass::AdditionalServer},
        {"Syringe Pump", "Stop", StepClass::SyringePump},
        {"Some Client", "Show", StepClass::None},
        {"system", "Wait", StepClass::None},
        {"X", "", StepClass::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " / " + c.action);
        EXPECT_EQ(classifyStep(c.cls, c.action, sv), c.kind);
    }
}

TEST(StepDispatch, TheFrameMarksTheRowAndShowsTheStep) {
    scriptfakes::Runner r;
    r.setRows({{"System", "Jump to", "3", "2"}, {"X"}, {"System", "Wait", "5"}});
    // The jump counter is kept in a field of the row itself, so it can be preset here as if the
    // jump had already been taken.
    r.model.table().setField(1, kJumpCounterField, "2");
    r.runner.executeEvent(1);
    EXPECT_EQ(r.view.marks, std::vector<int>{1});
    // The blank at the end is part of the text. At level 0 the level is left out; from a
    // sub-script it comes first, as the check at level 2 shows.
    EXPECT_EQ(r.view.info, "Step:1 ");
    EXPECT_EQ(r.view.infoToolTip, "0 System Jump to 2x");
    r.model.ScriptLevel = 2;
    // A preset text tells "not written" from "cleared", which an empty one could not.
    r.view.infoToolTip = "kept";
    r.runner.executeEvent(3);
    EXPECT_EQ(r.view.info, "Script Level:2 Step:3 ");
    EXPECT_EQ(r.view.infoToolTip, "kept");
    // The one-letter class of row 2 is no step to show, so both texts are cleared instead of
    // keeping those of the step before.
    r.runner.executeEvent(2);
    EXPECT_EQ(r.view.info, "");
    EXPECT_EQ(r.view.infoToolTip, "");
}

// `reported` separates two ways of not jumping: a comparison that is simply false stays silent,
// while one that cannot be made leaves a message. Either way the run goes on at row 2.
TEST(StepDispatch, ConditionsOnVariablesJumpOnlyWhenTheyCanBeDecided) {
    struct Case {
        const char* name;
        const char* variable;
        QStringList row;
        const char* next;
        bool reported;
    };
    // Value and jump row may be formulas: with A = 2, "A*3" leads to row 6. Two equal texts do not
    // jump, although they match, and are reported. An unknown operator or an unusable jump row
    // counts as not met and gives no message.
    const Case cases[] = {
        {"5 < 10 holds", "5", {"IF A", "<", "10", "7"}, "7", false},
        {"5 < 5 does not", "5", {"IF A", "<", "5", "7"}, "2", false},
        {"5 > 2*2 holds", "5", {"IF A", ">", "2*2", "6"}, "6", false},
        {"= holds", "5", {"IF A", "=", "5", "4"}, "4", false},
        {"another operator never holds", "5", {"IF A", "<>", "1", "4"}, "2", false},
        {"jump row given as formula", "2", {"IF A", ">", "1", "A*3"}, "6", false},
        {"empty variable: no jump", "", {"IF A", ">", "1", "7"}, "2", true},
        {"text variable: no jump", "abc", {"IF A", "<", "1", "7"}, "2", true},
        {"text value: no jump", "5", {"IF A", "<", "many", "7"}, "2", true},
        {"text = text: string comparison", "abc", {"IF A", "=", "abc", "7"}, "2", true},
        {"jump row that is no number: next row", "5", {"IF A", "<", "10", "x"}, "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptfakes::Runner r;
        // Index 0 is the variable A, 1 is B and so on. Loading the rows and starting the script
        // keep the values set here.
        r.model.setScriptVar(0, QString::fromLatin1(c.variable));
        EXPECT_EQ(rowAfter(r, c.row), c.next);
        EXPECT_EQ(!r.window.shown.empty(), c.reported);
        if (!r.window.shown.empty()) {
            EXPECT_TRUE(r.window.shown[0].text.startsWith("Step 1 skipped: IF A"));
            // The message must not beep, as a skipped step does not stop the script.
            EXPECT_FALSE(r.window.shown[0].beeping);
        }
    }
    scriptfakes::Runner s;
    s.model.setScriptVar(1, "abc");
    rowAfter(s, {"IF B", "=", "abc", "7"});
    ASSERT_EQ(s.window.shown.size(), 1u);
    // The text names the reason, so that a user can tell this case from a value that is missing.
    EXPECT_TRUE(s.window.shown[0].text.contains("String comparison"));
}

// A pen is used only if a chart is open, the pen is drawn and its name matches. If one of these
// fails, the step is reported and the run goes on at the next row.
TEST(StepDispatch, ConditionsOnPensTestOnlyADrawnPenOfThatName) {
    struct Case {
        const char* name;
        scriptfakes::Charts::Pen pen;
        int charts;
        QStringList row;
        const char* next;
        bool reported;
    };
    // The pen's last value, 0.0 in the hidden case, is left out elsewhere, and its default leaves
    // the pen drawn. The second case is a valid comparison that fails, hence no report.
    const Case cases[] = {
        {"3.2 > 3 jumps", {2, 1, "Glc", 3.2f}, 2, {"IF Glc", ">", "3", "7"}, "7", false},
        {"3.2 < 3 does not", {2, 1, "Glc", 3.2f}, 2, {"IF Glc", "<", "3", "7"}, "2", false},
        {"hidden pen: no jump", {2, 1, "Glc", 3.2f, 0.0}, 2, {"IF Glc", ">", "3", "7"}, "2", true},
        {"other name: no jump", {2, 1, "Lac", 3.2f}, 2, {"IF Glc", ">", "3", "7"}, "2", true},
        {"no chart open: no jump", {1, 0, "Glc", 3.2f}, 0, {"IF Glc", ">", "3", "7"}, "2", true},
        {"value no number: no jump", {1, 0, "Glc", 3.2f}, 1, {"IF Glc", ">", "x", "7"}, "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptfakes::Runner r;
        r.charts.charts = c.charts;
        r.charts.pens = {c.pen};
        EXPECT_EQ(rowAfter(r, c.row), c.next);
        EXPECT_EQ(!r.window.shown.empty(), c.reported);
    }
    // A pen named A is never tested: "IF A" is the variable.
    scriptfakes::Runner v;
    v.charts.charts = 1;
    // With the pen's 9 the condition "> 5" would jump to row 7; with the variable's 1 it goes on
    // at row 2. The refresh count of 0 shows that the charts were not even asked.
    v.charts.pens = {{1, 0, "A", 9.0f}};
    v.model.setScriptVar(0, "1");
    EXPECT_EQ(rowAfter(v, {"IF A", ">", "5", "7"}), "2");
    EXPECT_EQ(v.charts.refreshes, 0);
}

// Only B, index 1, is set and read in the table of cases. An increment needs a number on both
// sides, otherwise the old content stays exactly as it was.
TEST(StepDispatch, VariablesAreSetAndIncremented) {
    struct Case {
        const char* name;
        shell::DecimalChars dc;
        const char* before;
        QStringList row;
        const char* after;
    };
    // The formula of an increment sees the old value: with B = 1, "B*2" adds 2 and gives 3. An
    // empty variable stays empty and is not taken as 0. Results are written with the decimal sign
    // of the locale, so "1,5" plus 2 is "3,5".
    const Case cases[] = {
        {"set to a formula's value",
         shell::DecimalChars::point(),
         "",
         {"Variables", "Set B", "2*3"},
         "6"},
        {"set to a text",
         shell::DecimalChars::point(),
         "1",
         {"Variables", "Set B", "probe 7"},
         "probe 7"},
        {"increment",
         shell::DecimalChars::point(),
         "1.5",
         {"Variables", "Increment B", "2"},
         "3.5"},
        {"increment, \",\" locale",
         shell::DecimalChars::comma(),
         "1,5",
         {"Variables", "Increment B", "2"},
         "3,5"},
        {"increment by a formula",
         shell::DecimalChars::point(),
         "1",
         {"Variables", "Increment B", "B*2"},
         "3"},
        {"increment of nothing",
         shell::DecimalChars::point(),
         "",
         {"Variables", "Increment B", "2"},
         ""},
        {"increment of a text",
         shell::DecimalChars::point(),
         "abc",
         {"Variables", "Increment B", "2"},
         "abc"},
        {"increment by a text",
         shell::DecimalChars::point(),
         "1",
         {"Variables", "Increment B", "x"},
         "1"},
        {"unknown action", shell::DecimalChars::point(), "1", {"Variables", "Set E", "2"}, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptfakes::Runner r;
        r.state.decimalChars = c.dc;
        r.model.setScriptVar(1, QString::fromLatin1(c.before));
        r.setRows({c.row});
        r.runner.executeEvent(1);
        EXPECT_EQ(r.model.ScriptVar(1), c.after);
    }
    // The remote-control port reaches the same four variables.
    scriptfakes::Runner r;
    // The runner is used through the interface that remote control sees. Writing D there and
    // reading it in a formula, 42 + 1 = 43, shows that both sides share one store.
    comm::RemoteScriptVariables& remote = r.runner;
    remote.setScriptVar(3, "42");
    EXPECT_EQ(r.model.ScriptVar(3), "42");
    // No rows have been loaded yet; asking for a value then gives an empty text.
    EXPECT_EQ(r.model.eventValue(1, 1), "");
    r.setRows({{"Variables", "Set A", "D+1"}});
    r.runner.executeEvent(1);
    EXPECT_EQ(remote.ScriptVar(0), "43");
    r.setRows({{"Variables", "Set A", "1.5"}, {"Variables", "Increment A", "2"}});
    r.runner.executeEvent(1);
    r.runner.executeEvent(2);
    EXPECT_EQ(remote.ScriptVar(0), "3.5");
}

// The state of a calling script is kept under its level: its file, the row to go on at and its
// jump counters. A return loads the file again and puts the other two back, so a loop in the
// caller continues where it was.
TEST(StepDispatch, AnEmptyClassReturnsFromASubScriptOnly) {
    QTemporaryDir dir;
    // A real file, because the return reads the caller from disk. Its row 2 is a jump, which gives
    // the restored counter a row to belong to.
    const QString parent = scriptfakes::writeScript(
        dir, "parent.sct", {{"Mark", "p1"}, {"System", "Jump to", "1", "5"}, {"Mark", "p3"}});
    scriptfakes::Runner r;
    r.setRows({{"Mark", "sub"}});

    // At level 2 the level-1 script resumes after its call; "ScriptUp" stays.
    r.model.ScriptLevel = 2;
    r.model.ScriptFiles[1] = parent;
    r.model.LevelSteps[1] = 2;
    r.model.JumpCounters[1][2] = 3;
    r.view.scriptUpVisible = true;
    // Only one row is loaded, so row 2 is past the end and has an empty class. That is how a
    // sub-script ends without a row of its own for it.
    r.runner.executeEvent(2);
    EXPECT_EQ(r.model.ScriptLevel, 1);
    EXPECT_EQ(r.model.ScriptFileName(), parent);
    EXPECT_EQ(r.model.CurrentStep, 2);
    // Reloading the file alone would leave the counter empty, and the jump would start counting
    // again from the beginning.
    EXPECT_EQ(r.model.table().field(2, kJumpCounterField), "3");
    EXPECT_TRUE(r.view.scriptUpVisible);

    // At level 1 it returns to the top and hides the button.
    r.model.ScriptFiles[0] = parent;
    r.model.LevelSteps[0] = 1;
    // The parent loaded by the first return has three rows, so row 4 is now the one past the end.
    r.runner.executeEvent(4);
    EXPECT_EQ(r.model.ScriptLevel, 0);
    EXPECT_FALSE(r.view.scriptUpVisible);
    EXPECT_EQ(r.model.CurrentStep, 1);

    // At level 0 nothing happens.
    r.runner.executeEvent(4);
    EXPECT_EQ(r.model.ScriptLevel, 0);
    EXPECT_EQ(r.model.CurrentStep, 1);

    // A one-character class at a sub-script level is no return: the run goes on.
    scriptfakes::Runner s;
    s.setRows({{"Mark", "a"}, {"X", "skip"}, {"Mark", "b"}});
    s.start();
    // Set after the start, so that the rows run as those of a sub-script. If "X" counted as a
    // return, "b" would be missing from the marks.
    s.model.ScriptLevel = 1;
    s.run(100);
    EXPECT_EQ(s.marks.actions(), (QStringList{"a", "skip", "b"}));
}
