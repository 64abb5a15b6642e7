/*
 * Drives a ScriptModel through opening, evaluating, resetting and saving scripts, with fakes that
 * stand in for the window and the dialogs. The script files are real ones in a temporary folder. A
 * test sets up state, calls the model and then looks both at the model and at what the fakes
 * recorded, such as the caption or the questions asked. Dialog answers are set before the call
 * that asks, and the record of questions grows through a test unless it is cleared.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/scripts/script_fakes.h"

using namespace scripts;
using scriptfakes::readFile;
using scriptfakes::writeScript;

namespace {

// Members are built in this order, so r must stay above model, which refers into it. GoogleTest
// makes a new fixture for each test, so counts and recorded questions start afresh.
class ScriptModelTest : public ::testing::Test {
protected:
    scriptfakes::Runner r;
    ScriptModel& model = r.model;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ScriptModelTest, OpenReadsTheRowsAndClearsTheLoadingFlagAndTheChangedMark) {
    const QString path = writeScript(dir, "a.sct", {{"System", "Wait", "10"}, {"System", "Beep"}});
    // Both flags are set beforehand, so finding them false later shows that the open cleared them.
    r.state.ScriptWindowLoading = true;
    model.setChanged(true);
    model.OpenEventFile(path);
    EXPECT_EQ(model.ScriptFileName(), path);
    EXPECT_EQ(r.view.caption, "Script Editor - " + path);
    EXPECT_EQ(model.table().classOf(1), "System");
    EXPECT_EQ(model.table().actionOf(2), "Beep");
    EXPECT_EQ(model.table().classOf(3), "");
    EXPECT_FALSE(r.state.ScriptWindowLoading);
    EXPECT_FALSE(model.changed());
    EXPECT_FALSE(r.view.changed);
    EXPECT_EQ(r.view.fills, 1);
    EXPECT_EQ(r.view.hardwareUpdates, 1);

    // An empty name clears the table and still refreshes everything.
    model.OpenEventFile(QString());
    EXPECT_EQ(model.ScriptFileName(), "");
    EXPECT_EQ(r.view.caption, "Script Editor - ");
    EXPECT_EQ(model.table().classOf(1), "");
    EXPECT_EQ(r.view.fills, 2);
    EXPECT_TRUE(r.dialogs.asked.empty());
}

// Three failures, three outcomes: a wrong header gives a message and an unreadable one none, both
// leaving the open script alone, while a file that cannot be opened gives a message and clears the
// script.
TEST_F(ScriptModelTest, FileProblemsAreReportedAndAnInvalidFileChangesNothing) {
    const QString good = writeScript(dir, "good.sct", {{"System", "Beep"}});
    model.OpenEventFile(good);

    const QString invalid = QDir(dir.path()).filePath("invalid.sct");
    QFile f(invalid);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"Version 34 \",1,2\r\n");
    f.close();
    model.OpenEventFile(invalid);
    EXPECT_EQ(r.dialogs.texts(), QStringList{"Invalid script file !"});
    EXPECT_EQ(model.ScriptFileName(), good);
    EXPECT_EQ(model.table().actionOf(1), "Beep");

    // An unreadable header: the same without a message.
    const QString empty = QDir(dir.path()).filePath("empty.sct");
    // Opening for writing creates the file with no bytes, and the temporary QFile closes it at
    // once.
    QFile(empty).open(QIODevice::WriteOnly);
    model.OpenEventFile(empty);
    EXPECT_EQ(r.dialogs.asked.size(), 1u);
    EXPECT_EQ(model.ScriptFileName(), good);

    // A file that cannot be opened: reported with its name, the script is unnamed and empty.
    const QString missing = QDir(dir.path()).filePath("missing.sct");
    model.OpenEventFile(missing);
    ASSERT_EQ(r.dialogs.asked.size(), 2u);
    EXPECT_EQ(r.dialogs.asked[1].text, "File Error !");
    EXPECT_EQ(r.dialogs.asked[1].title, missing);
    EXPECT_EQ(model.ScriptFileName(), "");
    EXPECT_EQ(model.table().classOf(1), "");
}

TEST_F(ScriptModelTest, OldServerClassBecomesThePrimaryServerOnlyWhenItAnnouncedCommands) {
    const QString path = writeScript(dir, "old.sct", {{"USB Pots all", "Set Polarization", "1"}});
    model.OpenEventFile(path);
    EXPECT_EQ(model.table().classOf(1), "Do Nothing");
    r.info.PrimaryCommandDict = QStringLiteral("Set Polarization,mV\t");
    // The class is replaced as the file is read, so the same file is opened again once the command
    // is known.
    model.OpenEventFile(path);
    EXPECT_EQ(model.table().classOf(1), "Ryx_Server");
}

TEST_F(ScriptModelTest, EventValueEvaluatesFormulasAndKeepsOtherTexts) {
    struct Case {
        const char* name;
        const char* raw;
        const char* point;
        const char* comma;
    };
    // Variable 0 is A in formulas, so A/8 is 4/8: 0.5, or 0,5 with the comma.
    model.setScriptVar(0, QStringLiteral("4"));
    const Case cases[] = {
        {"formula", "2*3", "6", "6"},
        {"variable", "A/8", "0.5", "0,5"},
        {"file name", "C:\\data\\run1.txt", "C:\\data\\run1.txt", "C:\\data\\run1.txt"},
        {"message", "Change the sample!", "Change the sample!", "Change the sample!"},
        {"time", "00:01:30", "00:01:30", "00:01:30"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.table().setField(1, kValue1Field, QString::fromLatin1(c.raw));
        r.state.decimalChars = shell::DecimalChars::point();
        // The arguments are the number of the value, then the row.
        EXPECT_EQ(model.eventValue(1, 1), c.point);
        r.state.decimalChars = shell::DecimalChars::comma();
        EXPECT_EQ(model.eventValue(1, 1), c.comma);
    }
    // Numbers leave for the wire with "." whatever the locale; texts raw.
    model.table().setField(1, kValue2Field, QStringLiteral("1,5"));
    // The loop above ended with the comma as decimal character, so 1,5 has to be converted here,
    // while probe.def is no number and keeps its point.
    model.table().setField(1, kValue3Field, QStringLiteral("probe.def"));
    EXPECT_EQ(model.wireValue(2, 1), "1.5");
    EXPECT_EQ(model.wireValue(3, 1), "probe.def");
    // A record has three values; asking for a fourth gives an empty text.
    EXPECT_EQ(model.eventValue(4, 1), "");
}

TEST_F(ScriptModelTest, JumpCountersAreEvaluatedWhenReadAndAtEveryReset) {
    model.setScriptVar(0, QStringLiteral("3"));
    const QString path =
        writeScript(dir, "loop.sct", {{"System", "Beep"}, {"System", "Jump to", "1", "A*2"}});
    model.OpenEventFile(path);
    EXPECT_EQ(model.table().field(2, kJumpCounterField), "6");
    model.setScriptVar(0, QStringLiteral("4"));
    // The counter is worked out from the formula again, not from the earlier result: A is now 4,
    // so A*2 gives 8 instead of 6.
    model.resetCounters();
    EXPECT_EQ(model.table().field(2, kJumpCounterField), "8");
    EXPECT_EQ(model.table().field(1, kJumpCounterField), "");
}

TEST_F(ScriptModelTest, ResetCountersPutsTheRunBackToTheTopLevelScript) {
    const QString top = writeScript(dir, "top.sct", {{"System", "Beep"}});
    const QString sub = writeScript(dir, "sub.sct", {{"System", "Inform User", "x"}});
    model.ScriptFiles[0] = top;
    model.OpenEventFile(sub);
    // The state of a run stopped inside a sub-script: a deeper level, a step under way and sub.sct
    // in the table.
    model.ScriptLevel = 3;
    model.CurrentStep = 12;
    model.tickCounter = 2;
    model.JumpCounters[0][5] = 7;
    model.JumpCounters[2][5] = 9;
    r.view.scriptUpVisible = true;
    EXPECT_TRUE(model.resetCounters());
    EXPECT_EQ(model.ScriptLevel, 0);
    EXPECT_EQ(model.CurrentStep, 0);
    EXPECT_EQ(model.tickCounter, 0);
    // CurrentStep restarts at 0 but LevelSteps[0] at 1. The jump count under index 0 is kept, the
    // one under index 2 is zeroed.
    EXPECT_EQ(model.LevelSteps[0], 1);
    EXPECT_EQ(model.JumpCounters[0][5], 7);
    EXPECT_EQ(model.JumpCounters[2][5], 0);
    EXPECT_FALSE(r.view.scriptUpVisible);
    EXPECT_EQ(model.ScriptFileName(), top);
    EXPECT_EQ(model.table().actionOf(1), "Beep");

    // The LOG reader's temporary script is not read again.
    model.ScriptFiles[0] = QDir(dir.path()).filePath("tempSCT.sct");
    model.OpenEventFile(sub);
    model.resetCounters();
    EXPECT_EQ(model.ScriptFileName(), sub);
}

TEST_F(ScriptModelTest, ResetCountersNeverDropsUnsavedEditsSilently) {
    const QString top = writeScript(dir, "top.sct", {{"System", "Beep"}});
    const QString other = writeScript(dir, "other.sct", {{"System", "Wait", "5"}});
    model.ScriptFiles[0] = top;

    // The edited top-level script is what runs: kept in memory, nothing asked.
    model.OpenEventFile(top);
    model.table().setField(1, kActionField, QStringLiteral("Edited"));
    model.setChanged(true);
    // The open file is ScriptFiles[0] itself, and reading it again would bring back Beep.
    model.resetCounters();
    EXPECT_EQ(model.table().actionOf(1), "Edited");
    EXPECT_TRUE(model.changed());
    EXPECT_TRUE(r.dialogs.asked.empty());

    // Another script with edits: asked; Cancel keeps the table.
    model.OpenEventFile(other);
    model.table().setField(1, kActionField, QStringLiteral("Edited"));
    // Opening a file clears the mark, so it has to be set after the open.
    model.setChanged(true);
    r.dialogs.answers = {platform::Answer::Cancel};
    model.resetCounters();
    // One question in all: the mark was still set when other.sct was opened, and OpenEventFile did
    // not ask. Asking before it is up to the caller.
    EXPECT_EQ(r.dialogs.texts(), QStringList{"Save changed Script ?"});
    EXPECT_EQ(model.table().actionOf(1), "Edited");

    // Yes writes it first, then the top-level script is read.
    r.dialogs.answers = {platform::Answer::Yes};
    // The mark is not set again here, so the write that follows shows that Cancel left it
    // standing.
    model.resetCounters();
    EXPECT_TRUE(readFile(other).contains("\"Edited\""));
    EXPECT_EQ(model.ScriptFileName(), top);
    EXPECT_EQ(model.table().actionOf(1), "Beep");

    // No drops the edits, as answered.
    model.OpenEventFile(other);
    model.setChanged(true);
    r.dialogs.answers = {platform::Answer::No};
    model.resetCounters();
    EXPECT_EQ(model.ScriptFileName(), top);
}

TEST_F(ScriptModelTest, WriteIsCompleteOrReportedAndKeepsTheMark) {
    r.setRows({{"System", "Wait", "10"}, {"System", "Beep"}});
    const QString path = QDir(dir.path()).filePath("out.sct");
    model.setChanged(true);
    ASSERT_TRUE(model.WriteEventsToFile(path));
    EXPECT_FALSE(model.changed());
    EXPECT_EQ(model.ScriptFileName(), path);
    EXPECT_EQ(r.view.caption, "Script Editor - " + path);
    const QByteArray written = readFile(path);
    EXPECT_TRUE(written.startsWith("\"Nr. of Events\",3,\"Version 4.16\"\r\n"));
    // The LOG trailer's section holds the same records.
    QStringList section;
    model.writeSection(section);
    // The section's lines come without line ends; joined with CR LF and closed with one more, they
    // equal the file's text.
    EXPECT_EQ(section.join("\r\n") + "\r\n", QString::fromLatin1(written));

    struct Case {
        const char* name;
        QString path;
    };
    const Case failing[] = {
        {"folder that does not exist", QDir(dir.path()).filePath("no/such/folder/x.sct")},
        {"a folder, not a file", dir.path()},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        r.dialogs.asked.clear();
        // The table now differs from the saved file, so a failed write that touched the earlier
        // file would show in the last check of this test.
        model.table().setField(2, kActionField, QStringLiteral("Changed"));
        model.setChanged(true);
        EXPECT_FALSE(model.WriteEventsToFile(c.path));
        EXPECT_TRUE(model.changed());
        EXPECT_EQ(model.ScriptFileName(), path);
        ASSERT_EQ(r.dialogs.asked.size(), 1u);
        EXPECT_TRUE(r.dialogs.asked[0].text.startsWith("File error !"));
        EXPECT_EQ(r.dialogs.asked[0].icon, platform::MessageIcon::Critical);
    }
    EXPECT_EQ(readFile(path), written);
}

TEST_F(ScriptModelTest, AScriptFromALogFileHasNoFileAndStaysAtTheNextRunStart) {
    const QString top = writeScript(dir, "top.sct", {{"System", "Beep"}});
    model.ScriptFiles[0] = top;
    model.OpenEventFile(top);
    model.ScriptLevel = 2;
    const QByteArray section = readFile(writeScript(dir, "section.sct", {{"System", "Wait", "5"}}));

    ASSERT_TRUE(model.adoptScriptBytes(section, "[Script] of /data/run.txt"));
    EXPECT_EQ(model.table().actionOf(1), "Wait");
    EXPECT_EQ(model.ScriptFileName(), "");
    EXPECT_EQ(model.ScriptLevel, 0);
    // resetCounters reads the file named in ScriptFiles[0]. Left at top.sct, it would put Beep
    // over the adopted Wait at the next run start.
    EXPECT_EQ(model.ScriptFiles[0], "");
    EXPECT_EQ(r.view.caption, "Script Editor - [Script] of /data/run.txt");
    EXPECT_FALSE(model.changed());
    // A run start keeps it: no file is read over it.
    model.resetCounters();
    EXPECT_EQ(model.table().actionOf(1), "Wait");

    // Bytes that hold no script are reported and change nothing.
    EXPECT_FALSE(model.adoptScriptBytes("\"Version 34 \",1,2\r\n", "[Script] of /data/bad.txt"));
    ASSERT_EQ(r.dialogs.texts(), QStringList{"Invalid script file !"});
    // The text meant for the caption serves as the title of the message when the bytes are
    // refused.
    EXPECT_EQ(r.dialogs.asked[0].title, "[Script] of /data/bad.txt");
    EXPECT_EQ(model.table().actionOf(1), "Wait");
}
