/*
 * Checks what "System" rows do: name log files, start programs, add comments, drive the
 * measurement and report what cannot be done. NewLogNames is tested alone against a set of names
 * that stands for the disk. The other tests use an ActionsRunner, whose launcher, main window, log
 * files and message window record the calls they get. A row is run by step(), which loads and runs
 * a single one, by executeNow(), which needs no timer, or by start() and run() where the order of
 * rows matters.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "tests/scripts/action_fakes.h"

using namespace scripts;

namespace {

struct NameCase {
    const char* name;
    QStringList existing;  // files there before the first pass
    // The same value is given on each pass, as a script row in a loop would; the counting has to
    // come from NewLogNames.
    QString value1;
    int passes;
    QStringList expected;
};

}  // namespace

TEST(NewLogNames, NumberedAndFixedNamesNeverReplaceAFile) {
    // A numbered name is its own number plus the running count. With run8 taken, run7 gives 7 + 0,
    // then 7 + 1 is passed over for 9, which moves the count to 3, so the third pass gives 7 + 3 =
    // 10.
    const NameCase cases[] = {
        {"a numbered name counts on in a loop",
         {},
         "/data/run7.txt",
         3,
         {"/data/run7.txt", "/data/run8.txt", "/data/run9.txt"}},
        {"leading zeros are not written",
         {},
         "/data/run007.txt",
         2,
         {"/data/run7.txt", "/data/run8.txt"}},
        {"an existing file's number is passed over and the count moves on with it",
         {"/data/run8.txt"},
         "/data/run7.txt",
         3,
         {"/data/run7.txt", "/data/run9.txt", "/data/run10.txt"}},
        {"files of an earlier program run are passed over",
         {"/data/run7.txt", "/data/run8.txt"},
         "/data/run7.txt",
         2,
         {"/data/run9.txt", "/data/run10.txt"}},
        {"a fixed name that exists takes the next free (n) form",
         {"/data/results.txt", "/data/results(1).txt"},
         "/data/results.txt",
         2,
         {"/data/results(2).txt", "/data/results(3).txt"}},
        {"a fixed name is used as it is while free",
         {},
         "/data/results.csv",
         1,
         {"/data/results.csv"}},
        {"any extension of a numbered name becomes .txt",
         {},
         "/data/run1.log",
         2,
         {"/data/run1.txt", "/data/run2.txt"}},
        {"a number beyond 16 bits is dropped",
         {},
         "/data/run99999.txt",
         2,
         {"/data/run.txt", "/data/run(1).txt"}},
        {"a signed tail counts as the number",
         {},
         "/data/run-2.txt",
         3,
         {"/data/run-2.txt", "/data/run-1.txt", "/data/run0.txt"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSet<QString> files(c.existing.begin(), c.existing.end());
        // The set is captured by reference, so names inserted after this line are seen as taken.
        NewLogNames names([&files](const QString& n) { return files.contains(n); });
        QStringList made;
        for (int i = 0; i < c.passes; ++i) {
            made << names.nextName(c.value1, shell::DecimalChars::point());
            // nextName() only returns a name. Without this insert a fixed name would be handed out
            // again: results(2) twice instead of results(2) and results(3).
            files.insert(made.last());
        }
        EXPECT_EQ(made, c.expected);
    }
}

TEST(NewLogNames, TheCountCarriesOverToTheNextNumberedName) {
    QSet<QString> files;
    NewLogNames names([&files](const QString& n) { return files.contains(n); });
    const shell::DecimalChars dc = shell::DecimalChars::point();
    for (int i = 0; i < 3; ++i) files.insert(names.nextName("/d/run7.txt", dc));
    EXPECT_EQ(names.NewLogCounter(), 3);
    // The count belongs to the NewLogNames object, not to one name: three passes were made, so 1 +
    // 3 gives other4 and the count becomes 4.
    EXPECT_EQ(names.nextName("/d/other1.txt", dc), "/d/other4.txt");
    // A fixed name leaves the count alone.
    EXPECT_EQ(names.nextName("/d/fixed.txt", dc), "/d/fixed.txt");
    EXPECT_EQ(names.NewLogCounter(), 4);
}

TEST(SystemActions, NewLogFileClosesTheOpenFileAndMakesNumberedFilesInALoop) {
    actionfakes::ActionsRunner r;
    const QString run7 = QDir(r.files.path()).filePath("run7.txt");
    // Opening for writing creates an empty run8.txt, which the second pass has to step over; the
    // temporary QFile closes it at once.
    QFile(QDir(r.files.path()).filePath("run8.txt")).open(QIODevice::WriteOnly);
    // Gives the first pass an open file to close.
    r.logFiles.open = true;
    // The jump is taken twice, so row 1 runs three times.
    r.setRows({{"System", "New LOG File", run7}, {"System", "Jump to", "1", "2"}});
    r.start();
    r.run();
    EXPECT_EQ(r.logFiles.calls,
              (QStringList{"Close", "makeNewLOGFile run7.txt", "Close", "makeNewLOGFile run9.txt",
                           "Close", "makeNewLOGFile run10.txt"}));
    // The count is not written back: the cell still names run7, although run10 was the last file
    // made.
    EXPECT_EQ(r.model.table().rawValue(1, 1), run7);
}

TEST(SystemActions, NewLogFileWithoutANameTakesTheNextUnnamedFileAndKeepsItInTheScript) {
    actionfakes::ActionsRunner r;
    r.logFiles.nextUnnamed = 4;
    r.step({"System", "New LOG File", ""});
    const QString unnamed = QDir(r.files.path()).filePath("unnamed4.txt");
    // The chosen name goes into the empty cell with its full path, so from now on the row has a
    // numbered name like any other.
    EXPECT_EQ(r.model.table().rawValue(1, 1), unnamed);
    EXPECT_EQ(r.logFiles.made, QStringList{"unnamed4.txt"});
    // The row counts on from that number the next time.
    r.runner.executeNow(1);
    EXPECT_EQ(r.logFiles.made, (QStringList{"unnamed4.txt", "unnamed5.txt"}));
}

namespace {

struct LaunchCase {
    const char* action;
    QString value1;
    QStringList expected;  // program and arguments joined by blanks; held ones marked
    // True where the action must also close the main window and set ScriptExit.
    bool closes = false;
};

}  // namespace

TEST(SystemActions, PowerAndProgramActionsStartTheirProgramsWithArgumentLists) {
    // "Exit" closes without starting anything, and "Run program" with no command does neither.
    const LaunchCase cases[] = {
        {"LOCK PC", "", {"loginctl lock-session"}},
        {"MONITOR OFF", "", {"xset dpms force off"}},
        {"MONITOR ON", "", {"xset dpms force on"}},
        {"STANDBY", "", {"systemctl suspend"}},
        {"HIBERNATE", "", {"systemctl hibernate"}},
        {"Shutdown PC", "", {"systemctl poweroff"}, true},
        {"Restart PC", "", {"systemctl reboot"}, true},
        {"Exit", "", {}, true},
        {"Run program", "tool --level 3", {"tool --level 3"}},
        {"Run program", "", {}},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.action);
        actionfakes::ActionsRunner r;
        r.step({"System", c.action, c.value1});
        // The whole list is compared, so an extra program started by an action would fail the
        // case.
        EXPECT_EQ(r.launcher.calls, c.expected);
        EXPECT_EQ(r.main.calls.contains("Close"), c.closes);
        EXPECT_EQ(r.state.ScriptExit, c.closes);
        // An empty command is passed over silently, without a message.
        EXPECT_TRUE(r.window.shown.empty());
    }
}

TEST(SystemActions, RunProgramPassesTheCommandLineAsWordsNeverThroughAShell) {
    actionfakes::ActionsRunner r;
    // Double quotes hold a word with blanks together and are removed. Single quotes, ";", "~" and
    // "$(id)" have no special meaning here, so 'a b' becomes two words and the rest reaches the
    // program as plain characters.
    r.step({"System", "Run program", "\"/opt/my tools/log\" 'a b' c;rm -rf ~ $(id)"});
    ASSERT_EQ(r.launcher.starts.size(), 1u);
    EXPECT_EQ(r.launcher.starts[0].program, "/opt/my tools/log");
    EXPECT_EQ(r.launcher.starts[0].arguments,
              (QStringList{"'a", "b'", "c;rm", "-rf", "~", "$(id)"}));

    // A program that cannot be started is skipped; the script goes on.
    actionfakes::ActionsRunner missing;
    // Names in this set are ones the fake launcher cannot start.
    missing.launcher.missing.insert("nothere");
    missing.setRows({{"System", "Run program", "nothere"}, {"Mark", "after"}});
    missing.start();
    missing.run();
    EXPECT_EQ(missing.marks.actions(), QStringList{"after"});
    EXPECT_TRUE(missing.window.shown.empty());
}

TEST(SystemActions, AShutdownEndsTheRunAndTheProgramWithoutAnotherRow) {
    actionfakes::ActionsRunner r;
    // The third row would run one tick later if the shutdown did not end the script itself; the
    // system needs time to go down.
    r.setRows({{"Mark", "before"}, {"System", "Shutdown PC"}, {"Mark", "after"}});
    r.start();
    r.run();
    EXPECT_EQ(r.marks.actions(), QStringList{"before"});
    EXPECT_EQ(r.launcher.calls, QStringList{"systemctl poweroff"});
    // The window is closed once, although the power command has been started as well.
    EXPECT_EQ(r.main.calls, QStringList{"Close"});
    EXPECT_TRUE(r.state.ScriptExit);
    EXPECT_FALSE(r.timer.active);
}

TEST(SystemActions, PowerSaveIsHeldOffByAnInhibitorUntilItIsEnabledAgain) {
    actionfakes::ActionsRunner r;
    r.step({"System", "Prevent Power Save"});
    ASSERT_EQ(r.launcher.starts.size(), 1u);
    EXPECT_TRUE(r.launcher.starts[0].held);
    EXPECT_EQ(r.launcher.starts[0].program, "systemd-inhibit");
    // systemd-inhibit keeps its lock for as long as the command it was given runs; this one covers
    // both idling and sleep.
    EXPECT_TRUE(r.launcher.starts[0].arguments.contains("--what=idle:sleep"));
    // The last two words are that command. It never ends by itself, so the lock lasts until the
    // held program is stopped.
    EXPECT_EQ(r.launcher.starts[0].arguments.mid(r.launcher.starts[0].arguments.size() - 2),
              (QStringList{"sleep", "infinity"}));
    EXPECT_EQ(r.launcher.heldRunning, 1);
    // Held already: no second inhibitor.
    r.runner.executeNow(1);
    EXPECT_EQ(r.launcher.starts.size(), 1u);
    // step() replaces the row but keeps the runner, so the hold taken before is still known and
    // can be released.
    r.step({"System", "Enable Power Save"});
    EXPECT_EQ(r.launcher.heldRunning, 0);
    // Without a hold nothing happens.
    r.runner.executeNow(1);
    EXPECT_EQ(r.launcher.heldRunning, 0);
}

TEST(SystemActions, WhatThisSystemCannotDoIsReportedInTheMessageWindow) {
    // No desktop that takes close requests (no display here).
    actionfakes::ActionsRunner r;
    r.setRows({{"System", "Close window", "Always On"},
               {"System", "Send Message", "operator", "done"},
               {"Mark", "after"}});
    r.start();
    r.run();
    EXPECT_TRUE(r.launcher.calls.isEmpty());
    EXPECT_EQ(r.marks.actions(), QStringList{"after"});
    ASSERT_FALSE(r.window.shown.empty());
    // Both reports are found in the one text: a later one is added and does not replace the one
    // before.
    EXPECT_TRUE(r.window.currentText.contains("Step 1 skipped: \"Close window\" \"Always On\""))
        << r.window.currentText.toStdString();
    EXPECT_TRUE(r.window.currentText.contains("Step 2 skipped: \"Send Message\""));

    // On an X11 desktop with wmctrl the request goes out for the exact title.
    actionfakes::ActionsRunner x;
    platform::WindowControl desktop(x.launcher, QStringLiteral(":0"));
    // The current set is taken and only windows is changed, so the other neighbours stay
    // connected.
    scripts::SystemActions::Neighbours n = x.actions.system().neighbours();
    // A plain pointer is stored, so desktop has to exist for as long as rows are run.
    n.windows = &desktop;
    x.actions.system().setNeighbours(n);
    x.step({"System", "Close window", "Always On"});
    ASSERT_EQ(x.launcher.starts.size(), 1u);
    EXPECT_EQ(x.launcher.starts[0].program, "wmctrl");
    // -F makes wmctrl compare the full title, case included; without it a window that merely
    // contains these words could be closed.
    EXPECT_EQ(x.launcher.starts[0].arguments, (QStringList{"-F", "-c", "Always On"}));
    EXPECT_TRUE(x.window.shown.empty());
    // Without wmctrl it is not available either.
    x.launcher.missing.insert("wmctrl");
    x.runner.executeNow(1);
    // wmctrl is looked for at each run, not remembered from the first: the same row that worked
    // before now starts nothing and is reported.
    EXPECT_EQ(x.launcher.starts.size(), 1u);
    EXPECT_EQ(x.window.shown.size(), 1u);
}

TEST(SystemActions, CommentsTakeTheirTimeAndTheColourOfTheCommentBefore) {
    actionfakes::ActionsRunner r;
    // The last row of the buffer lies at 2.5, the time that "Prompt for Comment" takes.
    r.buffer->setRowTime(3, 2.5f);
    r.buffer->setRows(3);
    // "Add Comment" takes the minutes since the start instead: 90 s gives 1.5.
    r.acquisitionState.startTime = r.clockNow.when.addSecs(-90);
    r.setRows({{"System", "Add Comment", "first"},
               {"System", "Prompt for Comment", "second"},
               {"System", "Add Comment", "third"}});
    r.start();
    r.run();
    // Comments count from 1; column 0 is the time, 1 the text and 2 the colour.
    const recording::CommentsTable& t = r.comments.table;
    ASSERT_EQ(t.CommentCount(), 3);
    EXPECT_EQ(t.Comments(1, 0), "1.5");
    EXPECT_EQ(t.Comments(1, 1), "first");
    // With no comment before it, "Add Comment" uses 255.
    EXPECT_EQ(t.Comments(1, 2), "255");
    EXPECT_EQ(t.Comments(2, 0), "2.5");
    // Taken over from the first comment; a prompt that comes first has its own colour, as the
    // runner p below shows.
    EXPECT_EQ(t.Comments(2, 2), "255");
    EXPECT_EQ(t.Comments(3, 2), "255");
    EXPECT_EQ(r.comments.edits, 1);

    // "Prompt for Comment" first: white, and the editor opens on it.
    actionfakes::ActionsRunner p;
    p.step({"System", "Prompt for Comment", "look"});
    EXPECT_EQ(p.comments.table.Comments(1, 2), "16777215");
    EXPECT_EQ(p.comments.table.CurrentComment(), 1);
    EXPECT_EQ(p.comments.edits, 1);

    // A full table takes no more, and no editor opens.
    for (int i = 0; i < recording::CommentsTable::kMaxComments - 1; ++i) {
        // One comment is there already, so kMaxComments - 1 more fill the table exactly.
        p.comments.table.addComment("0", "x", "0");
    }
    p.runner.executeNow(1);
    EXPECT_EQ(p.comments.table.CommentCount(), recording::CommentsTable::kMaxComments);
    EXPECT_EQ(p.comments.edits, 1);
}

// A comment, a message or a variable's text keeps what was typed unless the
// whole text is one formula: labels such as c1, A3 or D4 stay as they are.
TEST(SystemActions, TextValuesKeepLabelsAndTakeWholeFormulasAsNumbers) {
    actionfakes::ActionsRunner r;
    r.model.setScriptVar(0, "2");  // A
    r.model.setScriptVar(1, "5");  // B
    // With A = 2 and B = 5, 2B is 2 * 5 = 10 and (A+1)*2 is 6. A number before a letter multiplies
    // it, but one after it makes a label, so A3 stays A3 while B alone becomes 5.
    const struct {
        const char* typed;
        const char* comment;
    } cases[] = {
        {"c1", "c1"},   {"A3", "A3"},   {"D4", "D4"},       {"a1b", "a1b"}, {"PI2", "PI2"},
        {"C.5", "C.5"}, {"1 2", "1 2"}, {"sample 7", "sample 7"},
        {"A+1", "3"},   {"2*3", "6"},   {"B", "5"},          {"1.5", "1.5"}, {"-A", "-2"},
        {"2B", "10"},   {"(A+1)*2", "6"},
    };
    std::vector<QStringList> rows;
    for (const auto& c : cases) rows.push_back({"System", "Add Comment", c.typed});
    r.setRows(rows);
    for (int row = 1; row <= int(std::size(cases)); ++row) r.runner.executeNow(row);
    const recording::CommentsTable& t = r.comments.table;
    // Fatal on failure: the loop runs to CommentCount() and would read past the end of cases if
    // there were more comments.
    ASSERT_EQ(t.CommentCount(), int(std::size(cases)));
    for (int k = 1; k <= t.CommentCount(); ++k) {
        SCOPED_TRACE(cases[k - 1].typed);
        EXPECT_EQ(t.Comments(k, 1), cases[k - 1].comment);
    }

    // A variable set to a label keeps the label; the status bar and the
    // message window show what was typed.
    actionfakes::ActionsRunner v;
    v.model.setScriptVar(0, "2");
    v.setRows({{"Variables", "Set C", "A3"},
               {"Variables", "Set D", "A+1"},
               {"System", "Status bar message", "c1"},
               {"System", "Inform User", "D4"}});
    for (int row = 1; row <= 4; ++row) v.runner.executeNow(row);
    // Variables are indexed from 0, so 2 is C and 3 is D.
    EXPECT_EQ(v.model.ScriptVar(2), "A3");
    EXPECT_EQ(v.model.ScriptVar(3), "3");
    EXPECT_EQ(v.main.status, "c1");
    EXPECT_EQ(v.window.currentText, "D4");
    // A value read as a number still is what the formula evaluator makes of
    // it (C empty: "c1" is 1).
    EXPECT_EQ(r.model.eventValue(1, 1), "1");
}

TEST(SystemActions, MeasurementCommandsFollowTheAcquisitionsState) {
    actionfakes::ActionsRunner r;
    // The first Pause and Resume come before Play and do nothing, and so do a Resume while not
    // paused and a second Pause. Pausing and resuming both go through Pause_Click, so a call too
    // many would reverse the state.
    r.setRows({{"System", "Pause"},
               {"System", "Resume"},
               {"System", "Play"},
               {"System", "Resume"},
               {"System", "Pause"},
               {"System", "Pause"},
               {"System", "Resume"},
               {"System", "Stop"},
               {"System", "Acquisition Rate", "2.5"},
               {"System", "Acquisition Rate", "fast"},
               {"System", "Status bar message", "ready"},
               {"System", "Set topmost"}});
    r.runner.setRunning(true);
    for (int row = 1; row <= 12; ++row) r.runner.executeNow(row);
    // "fast" is no number: the rate stays at 2.5, yet the call is made again.
    EXPECT_EQ(r.main.calls,
              (QStringList{"Play", "Pause_Click", "Pause_Click", "Stop", "dt_get_show_Click 2.5",
                           "dt_get_show_Click 2.5", "Topmost"}));
    EXPECT_EQ(r.main.status, "ready");
}

TEST(SystemActions, RecordRestartsTheScriptButARecordInItsFirstRowGoesOnWithRowTwo) {
    // A cycle that ends in Stop, New LOG File and Record runs again from row 1.
    actionfakes::ActionsRunner r;
    int restarts = 0;
    // Called from inside the Record row, so the position is reset while that row is still being
    // executed.
    r.main.onRecord = [&] {
        ++restarts;
        r.runner.resetScriptPosition();
        r.runner.startRun();
    };
    r.setRows({{"Mark", "measure"}, {"System", "Stop"}, {"System", "Record"}});
    r.start();
    // Each restart runs row 1 in the same tick.
    r.run(3600 * 1000, 5);
    // Ticks one and two run Mark and Stop. Tick three runs Record and, after the restart, Mark;
    // tick four Stop; tick five Record and Mark again. That makes three marks and two restarts.
    EXPECT_EQ(r.marks.actions(), (QStringList{"measure", "measure", "measure"}));
    EXPECT_EQ(restarts, 2);

    // Record in row 1 would restart the script for ever.
    actionfakes::ActionsRunner first;
    first.main.onRecord = [&] {
        first.runner.resetScriptPosition();
        first.runner.startRun();
    };
    first.setRows({{"System", "Record"}, {"Mark", "measure"}});
    first.start();
    first.run();
    // Record is called once: after the restart the runner goes on with row 2 instead of entering
    // row 1 again.
    EXPECT_EQ(first.main.calls, QStringList{"Record"});
    EXPECT_EQ(first.marks.actions(), QStringList{"measure"});
    EXPECT_EQ(first.view.info, "Script completed ");
}

TEST(SystemActions, FilesAndOutputsGoToTheirOwnersOrSayTheyAreNotAvailable) {
    actionfakes::ActionsRunner r;
    r.main.logFile = "/data/run7.txt";
    r.setRows({{"System", "Export LOG File"},
               {"System", "Print Report"},
               {"System", "Load INI File", "/data/layout.ini"},
               {"System", "Load ADVANCED DATA File", "/data/fits.adf"},
               {"System", "Close LOG File"}});
    r.logFiles.open = true;
    for (int row = 1; row <= 5; ++row) r.runner.executeNow(row);
    // The export name is the log file's name with its extension replaced by .tab.
    EXPECT_EQ(r.state.ExportFileName, "/data/run7.tab");
    // The export is asked for even though it is not available; the report follows from the answer.
    EXPECT_EQ(r.main.exported, QStringList{"/data/run7.tab"});
    EXPECT_EQ(r.advancedService.opened, QStringList{"/data/fits.adf"});
    EXPECT_EQ(r.logFiles.calls, QStringList{"Close"});
    EXPECT_TRUE(r.window.currentText.contains("\"Export LOG File\" to \"/data/run7.tab\""));
    EXPECT_TRUE(r.window.currentText.contains("\"Print Report\""));
    EXPECT_TRUE(r.window.currentText.contains("\"Load INI File\""));

    // Where they are there, nothing is reported; a short LOG name keeps the
    // export file as it was.
    actionfakes::ActionsRunner ok;
    // These switches make the fake main window accept the three actions that were reported above.
    ok.main.exportAvailable = ok.main.reportAvailable = ok.main.settingsFiles = true;
    ok.state.ExportFileName = "/data/earlier.tab";
    ok.main.logFile = "x";
    ok.setRows({{"System", "Export LOG File"},
                {"System", "Print Report"},
                {"System", "Load INI File", "a"}});
    for (int row = 1; row <= 3; ++row) ok.runner.executeNow(row);
    // The export still takes place, under the name that was set before.
    EXPECT_EQ(ok.main.exported, QStringList{"/data/earlier.tab"});
    EXPECT_TRUE(ok.window.shown.empty());
}
