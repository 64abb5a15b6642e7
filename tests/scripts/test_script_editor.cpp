/*
 * Drives the script editor window without a user: each fixture test fills the script table or
 * opens files from a temporary directory, calls the editor's handlers, and compares the list, the
 * model, the settings store and the files on disk. The editor and the model belong to one
 * ScriptModule, so a change made through one can be checked through the other. Questions and file
 * dialogs take answers queued beforehand, which makes the order of queueing part of each test.
 * Script ticks are given by hand, since the module receives a fake timer.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/dialogs.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/editor/script_module.h"
#include "scripts/runner/frm_info.h"
#include "shell/app_context.h"
#include "shell/settings_keys.h"
#include "tests/scripts/script_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;
using scriptfakes::readFile;

namespace {

// Member order matters here. The module is built from app, dialogs and the timer, so these are
// declared before it and destroyed after it. The editor and model members are references into the
// module and must follow it.
class ScriptEditor : public ::testing::Test {
protected:
    ScriptEditor() {
        app.servers.PrimaryServer = QStringLiteral("Ryx_Server");
        module.setNeighbours({});
    }

    QStringList itemTexts(int column) const {
        QStringList t;
        for (int i = 0; i < editor.ListView1->topLevelItemCount(); ++i) {
            t << editor.ListView1->topLevelItem(i)->text(column);
        }
        return t;
    }
    // The rows go straight into the table, past the editor, so the list has to be refilled here.
    // Without that call the tests would look at the old items.
    void setRows(const std::vector<QStringList>& rows) {
        scriptfakes::setRows(model.table(), rows);
        editor.fillEventList();
    }
    // Recent files are stored one per key, with the position as the key text: "1" is the newest.
    // An unused position reads as an empty string.
    QString recent(int key) const {
        return app.store.read(shell::keys::kScriptFileList, QString::number(key), QString());
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    shell::AppContext app;
    platform::ScriptedDialogs dialogs;
    scriptfakes::FakeTimer timer;
    ScriptModule module{app, dialogs, &timer};
    frmTiming& editor = module.editor();
    ScriptModel& model = module.model();
};

}  // namespace

TEST_F(ScriptEditor, TheListShowsTheFilledRowsAndOneEmptyRow) {
    setRows({{"System", "Wait", "90"},
             {"Make Fit", "1: Fit Glc", "1", "2", "hidden"},
             {"System", "Jump to", "1", "2", "x"}});
    EXPECT_EQ(itemTexts(0), (QStringList{"1", "2", "3", "4"}));
    // The wait of 90 seconds is shown as 1 minute 30 seconds, while the table keeps the plain
    // "90". Only the list text is converted.
    EXPECT_EQ(itemTexts(3), (QStringList{"00:01:30", "1", "1", ""}));
    EXPECT_EQ(model.table().rawValue(1, 1), "90");
    // Column 5 is Value3. The Make Fit row holds "hidden" there, yet its cell stays empty, while
    // the jump's "x" is shown.
    EXPECT_EQ(itemTexts(5), (QStringList{"", "", "x", ""}));
    EXPECT_EQ(editor.ListView1->topLevelItem(3)->text(1), "");

    // A "New Script" row ("0") ends the list like an empty one.
    setRows({{"System", "Beep"}, {"0", "0"}});
    EXPECT_EQ(itemTexts(0), (QStringList{"1", "2"}));

    // Three filled rows gave four list entries, but 98 filled rows give exactly 98: near the upper
    // end of the table no empty row is appended.
    std::vector<QStringList> rows(98, QStringList{"System", "Beep"});
    setRows(rows);
    EXPECT_EQ(editor.ListView1->topLevelItemCount(), 98);
}

TEST_F(ScriptEditor, RowsAreColouredByTheirActionsAndJumpTargetsMarked) {
    // Six filled rows plus the empty one make seven. The jump in row 4 names its target in Value1
    // (row 2), the condition in row 5 names it in Value2 (row 6), so these two numbers decide
    // which "Nr." cells are marked below.
    setRows({{"System", "Wait", "5"},
             {"System", "Record"},
             {"System", "Execute Script", "a.sct"},
             {"System", "Jump to", "2", "3"},
             {"IF A", "<", "1", "6"},
             {"System", "Beep"}});
    const auto colour = [&](int row, int column) {
        return editor.itemOfRow(row)->foreground(column).color();
    };
    const auto bold = [&](int row, int column) {
        return editor.itemOfRow(row)->font(column).bold();
    };
    const QColor green(0, 255, 0), red(255, 0, 0), blue(0, 0, 255), magenta(255, 0, 255);
    // Class, Action and Value1 carry the row's style.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(colour(1, c), green);
        EXPECT_TRUE(bold(1, c));
        EXPECT_EQ(colour(2, c), red);
        EXPECT_EQ(colour(3, c), blue);
        EXPECT_FALSE(bold(3, c));
        EXPECT_EQ(colour(4, c), magenta);
        EXPECT_EQ(colour(5, c), magenta);
        EXPECT_FALSE(bold(5, c));
    }
    // Value2 and Value3 are never styled.
    EXPECT_NE(colour(1, 4), green);
    EXPECT_FALSE(bold(2, 5));
    // The "Nr." cells of row 2 (the jump's target) and row 6 (the condition's)
    // carry the mark; the others are black and plain.
    for (int row : {2, 6}) {
        EXPECT_EQ(colour(row, 0), magenta);
        EXPECT_TRUE(bold(row, 0));
    }
    // Row 7 is the empty row after the six filled ones. Rows 4 and 5 have magenta actions but
    // plain numbers, because a row's own style and the target mark are independent.
    for (int row : {1, 3, 4, 5, 7}) {
        EXPECT_EQ(colour(row, 0), QColor(0, 0, 0));
        EXPECT_FALSE(bold(row, 0));
    }

    // The running row is bold in its number column; its colour stays.
    editor.markRunningRow(5);
    // Row 5 was plain in its number column before this call, so the bold face can only come from
    // the running mark. Row 2 keeps the magenta of a jump target.
    EXPECT_TRUE(bold(5, 0));
    EXPECT_FALSE(bold(1, 0));
    EXPECT_EQ(colour(2, 0), magenta);
}

TEST_F(ScriptEditor, OpenSaveAndTheRecentList) {
    const QString a = scriptfakes::writeScript(dir, "a.sct", {{"System", "Beep"}});
    const QString b = scriptfakes::writeScript(dir, "b.sct", {{"System", "Wait", "10"}});

    dialogs.answerFile(a);
    editor.mnuOpenScript_Click();
    EXPECT_EQ(model.ScriptFileName(), a);
    EXPECT_EQ(editor.windowTitle(), "Script Editor - " + a);
    // Opening through the menu leaves slot 0 empty, whereas ReadEvents below puts the file name
    // into it.
    EXPECT_EQ(model.ScriptFiles[0], "");  // the table is the top-level script
    EXPECT_EQ(recent(1), a);
    EXPECT_EQ(editor.f[1]->text(), a);
    EXPECT_FALSE(editor.mnuSaveScript->isEnabled());

    dialogs.answerFile(b);
    editor.ReadEvents();
    EXPECT_EQ(model.ScriptFiles[0], b);
    dialogs.answerFile(a);
    editor.ReadEvents();
    // The files were opened in the order a, b, a. The second opening moves a back to the front
    // instead of adding it twice, so position 3 stays empty.
    EXPECT_EQ(recent(1), a);
    EXPECT_EQ(recent(2), b);
    EXPECT_EQ(recent(3), "");
    EXPECT_TRUE(editor.f[2]->isVisible());
    EXPECT_FALSE(editor.f[3]->isVisible());

    // A recent entry opens its file.
    editor.f_Click(2);
    // Position 2 held b. Opening it from the list also moves it to position 1.
    EXPECT_EQ(model.ScriptFileName(), b);
    EXPECT_EQ(recent(1), b);

    // Changes: the mark, and Save writes the file and clears it.
    model.table().setField(1, kValue1Field, QStringLiteral("20"));
    // The field was written directly into the table, so the test sets the changed flag itself. The
    // menu entry and the toolbar button both have to follow the flag.
    model.setChanged(true);
    EXPECT_TRUE(editor.mnuSaveScript->isEnabled());
    EXPECT_TRUE(editor.toolButton("SaveScript")->isEnabled());
    editor.mnuSaveScript_Click();
    EXPECT_FALSE(editor.mnuSaveScript->isEnabled());
    EXPECT_TRUE(readFile(b).contains("\"Wait\",\"20\""));

    // Opening with changes asks first; Cancel ends the command.
    model.setChanged(true);
    dialogs.answer(platform::Answer::Cancel);
    // No file answer is queued for this call. The Cancel must end it at the question, with the
    // changes still pending.
    editor.ReadEvents();
    EXPECT_EQ(dialogs.messageTexts().last(), "Save changed Script ?");
    EXPECT_TRUE(model.changed());
    EXPECT_EQ(dialogs.unanswered, 0);
}

TEST_F(ScriptEditor, SaveAsAsksBeforeReplacingAndNewScriptStartsEmpty) {
    setRows({{"System", "Beep"}});
    const QString existing = scriptfakes::writeScript(dir, "old.sct", {{"System", "Wait", "1"}});
    const QString fresh = QDir(dir.path()).filePath("new.sct");
    model.setChanged(true);

    // An unnamed script goes to "Save Script as ..."; Cancel at the replace
    // question shows the dialog again.
    dialogs.answerFile(existing);
    dialogs.answer(platform::Answer::Cancel);
    dialogs.answerFile(fresh);
    // One call uses up all three answers in order: the existing file, the Cancel, then the new
    // name. The old file must still hold its Wait step afterwards, which shows that nothing was
    // written before the question was settled.
    editor.mnuSaveScript_Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Replace file - " + existing + "?"});
    EXPECT_TRUE(readFile(existing).contains("\"Wait\""));
    EXPECT_TRUE(readFile(fresh).contains("\"Beep\""));
    EXPECT_EQ(model.ScriptFileName(), fresh);
    EXPECT_EQ(model.ScriptFiles[0], fresh);
    EXPECT_EQ(recent(1), fresh);
    EXPECT_FALSE(model.changed());

    // New Script with unsaved changes: No drops them.
    model.setChanged(true);
    dialogs.answer(platform::Answer::No);
    editor.mnuNewScript_Click();
    EXPECT_EQ(itemTexts(0), QStringList{"1"});
    EXPECT_EQ(model.table().classOf(1), "0");
    // Row 50 was not among the filled rows; its jump counter must read "0" as well, so a new
    // script is checked beyond the one row the list shows.
    EXPECT_EQ(model.table().field(50, kJumpCounterField), "0");
    EXPECT_EQ(editor.windowTitle(), "Script Editor");
    EXPECT_EQ(model.ScriptFileName(), "");
    EXPECT_EQ(model.ScriptFiles[0], "");
    EXPECT_FALSE(model.changed());
}

// "Save Script as ..." offers the script's own name, and a name typed
// without an extension gets the script extension.
TEST_F(ScriptEditor, SaveAsOffersTheScriptsNameAndAddsTheExtension) {
    const QString named = scriptfakes::writeScript(dir, "calibrate.sct", {{"System", "Beep"}});
    dialogs.answerFile(named);
    editor.mnuOpenScript_Click();
    ASSERT_EQ(model.ScriptFileName(), named);

    const QString typed = QDir(dir.path()).filePath("calibrate two");
    dialogs.answerFile(typed);
    editor.mnuSaveScriptAs_Click();
    const platform::FileRequest& request = dialogs.asked().back().file;
    EXPECT_EQ(request.title, "Save Script File");
    EXPECT_EQ(request.kind, platform::FileDialogKind::Save);
    // The request records what the dialog was opened with, so this is the name offered to the user
    // and not the one chosen.
    EXPECT_EQ(request.fileName, named);
    EXPECT_TRUE(readFile(typed + ".sct").contains("\"Beep\""));
    // The file must exist only under the extended name. A second file under the bare name would
    // mean the extension was added too late.
    EXPECT_FALSE(QFileInfo::exists(typed));
    EXPECT_EQ(model.ScriptFileName(), typed + ".sct");
    EXPECT_EQ(recent(1), typed + ".sct");

    // A name with an extension of its own keeps it.
    const QString events = QDir(dir.path()).filePath("calibrate.evt");
    dialogs.answerFile(events);
    editor.mnuSaveScriptAs_Click();
    // The name offered now is the one from the previous save, extension included, so the model's
    // name must already have been updated by that save.
    EXPECT_EQ(dialogs.asked().back().file.fileName, typed + ".sct");
    EXPECT_EQ(model.ScriptFileName(), events);
    EXPECT_TRUE(QFileInfo::exists(events));
}

TEST_F(ScriptEditor, RunAndStopFromTheToolbar) {
    setRows({{"System", "Beep"}, {"System", "Wait", "100"}});
    model.setChanged(true);
    dialogs.answer(platform::Answer::Cancel);
    editor.tbrToolBar_ButtonClick("RunScript");
    // Cancel at the question about unsaved changes must prevent the start. The No queued next lets
    // the script run without saving.
    EXPECT_FALSE(timer.active);

    dialogs.answer(platform::Answer::No);
    editor.tbrToolBar_ButtonClick("RunScript");
    EXPECT_TRUE(timer.active);
    EXPECT_EQ(timer.ms, 10);
    EXPECT_FALSE(editor.toolButton("RunScript")->isEnabled());
    EXPECT_TRUE(editor.toolButton("StopScript")->isEnabled());
    module.runner().tick();
    module.runner().tick();
    // Two ticks leave the counter at 1, and the wait of 100 keeps the script from ending by
    // itself. Stop is therefore tested on a running script and has to reset both the counter and
    // the step.
    EXPECT_EQ(model.tickCounter, 1);

    editor.tbrToolBar_ButtonClick("StopScript");
    EXPECT_FALSE(timer.active);
    EXPECT_TRUE(editor.toolButton("RunScript")->isEnabled());
    EXPECT_FALSE(editor.toolButton("StopScript")->isEnabled());
    EXPECT_EQ(model.tickCounter, 0);
    EXPECT_EQ(model.CurrentStep, 0);

    // The "!" button runs the selected row once.
    const int beeps = module.messageWindow().beeps();
    // Beeps are compared with the count taken just before, because the run above has already
    // worked on the Beep row. The timer stays off: a single row is executed without starting the
    // script.
    editor.ListView1->setCurrentItem(editor.itemOfRow(1));
    editor.cmdEx_Click();
    EXPECT_EQ(module.messageWindow().beeps(), beeps + 1);
    EXPECT_FALSE(timer.active);
}

TEST_F(ScriptEditor, BackToTheCallingScriptOffersToRenameTheSubScript) {
    const QString oldSub = QDir(dir.path()).filePath("sub.sct");
    const QString parent = scriptfakes::writeScript(
        dir, "parent.sct", {{"System", "Execute Script", oldSub}, {"System", "Beep"}});
    const QString newSub = QDir(dir.path()).filePath("sub2.sct");
    // The state after a sub-script was saved under another name is built by hand. The table is
    // written as sub2.sct, slot 1 still holds the name the parent calls, and slot 0 names the
    // parent to return to.
    setRows({{"System", "Beep"}});
    ASSERT_TRUE(model.WriteEventsToFile(newSub));
    model.ScriptLevel = 1;
    model.ScriptFiles[0] = parent;
    model.ScriptFiles[1] = oldSub;
    editor.setScriptUpVisible(true);

    dialogs.answer(platform::Answer::Yes);
    editor.tbrToolBar_ButtonClick("ScriptUp");
    EXPECT_EQ(model.ScriptLevel, 0);
    EXPECT_EQ(model.ScriptFileName(), parent);
    EXPECT_FALSE(editor.toolButton("ScriptUp")->isVisible());
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Change altered sub-script file name ?"});
    // Yes replaces the name in the parent's Execute Script step, in the table and in the list. The
    // parent then counts as changed, since its file still has the old name.
    EXPECT_EQ(model.table().rawValue(1, 1), newSub);
    EXPECT_EQ(editor.itemOfRow(1)->text(3), newSub);
    EXPECT_TRUE(model.changed());
}

TEST_F(ScriptEditor, TheHiddenRemoteOption) {
    EXPECT_FALSE(editor.mnuOptions->menuAction()->isVisible());
    EXPECT_TRUE(editor.CommunicationsFile.endsWith("/Orvane/Comm.txt"));
    // A child widget reports isVisible() only when its window is shown, so the frame checks below
    // need the editor on screen.
    editor.show();
    editor.mnuRemoteEnable->trigger();
    EXPECT_EQ(app.store.read("Settings", "Enable remote control", ""), "True");
    EXPECT_TRUE(editor.fraRemoteControl->isVisible());
    EXPECT_TRUE(editor.Update_Remote.isActive());
    editor.mnuRemoteEnable->trigger();
    EXPECT_EQ(app.store.read("Settings", "Enable remote control", ""), "False");
    EXPECT_FALSE(editor.fraRemoteControl->isVisible());
    EXPECT_FALSE(editor.Update_Remote.isActive());

    const QString file = QDir(dir.path()).filePath("comm.txt");
    dialogs.answerFile(file);
    editor.mnuRemoteFile_Click();
    EXPECT_EQ(editor.CommunicationsFile, file);
    EXPECT_EQ(app.store.read("Settings", "Communication File", ""), file);
    // With no answer queued the dialog counts as cancelled, and the file chosen before must stay.
    editor.mnuRemoteFile_Click();  // cancelled
    EXPECT_EQ(editor.CommunicationsFile, file);

    editor.Update_Interval->setText("250");
    // QLineEdit sends textEdited only for input by a user, not for setText, so the test emits the
    // signal itself.
    emit editor.Update_Interval->textEdited("250");
    EXPECT_EQ(editor.Update_Remote.interval(), 250);
    editor.Update_Interval->setText("many");
    emit editor.Update_Interval->textEdited("many");
    // Text that is no number falls back to 100 in both the timer and the box. "0012" is read as
    // 12, and the box is rewritten without the leading zeros.
    EXPECT_EQ(editor.Update_Remote.interval(), 100);
    EXPECT_EQ(editor.Update_Interval->text(), "100");
    editor.Update_Interval->setText("0012");
    emit editor.Update_Interval->textEdited("0012");
    EXPECT_EQ(editor.Update_Remote.interval(), 12);
    EXPECT_EQ(editor.Update_Interval->text(), "12");
}

TEST_F(ScriptEditor, ClosingHidesTheWindowAndAsksAboutChanges) {
    const QString a = scriptfakes::writeScript(dir, "a.sct", {{"System", "Beep"}});
    model.OpenEventFile(a);
    editor.show();
    model.table().setField(1, kActionField, QStringLiteral("Edited"));
    model.setChanged(true);
    dialogs.answer(platform::Answer::Cancel);
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(model.changed());

    dialogs.answer(platform::Answer::No);
    editor.close();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(model.changed());
    // Dropping the changes also brings back the content of the file: the edited action is "Beep"
    // again although the window is only hidden.
    EXPECT_EQ(model.table().actionOf(1), "Beep");
    EXPECT_FALSE(app.store.read("Settings", "EventsEditorColumn1", "").isEmpty());
}

TEST_F(ScriptEditor, TheServiceLoadsAtTheStartWithoutShowingAndKeepsUnsavedEdits) {
    const QString a = scriptfakes::writeScript(dir, "a.sct", {{"System", "Beep"}});
    app.state.ScriptFileName = a;
    // This flag makes showEditor load the script named in the state without showing the window.
    // The call clears it, so it works for one loading only.
    app.state.ScriptWindowLoading = true;
    shell::ScriptService& service = module;
    service.showEditor();
    EXPECT_FALSE(app.state.ScriptWindowLoading);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(model.table().actionOf(1), "Beep");
    EXPECT_EQ(itemTexts(2), (QStringList{"Beep", ""}));

    // "Edit Script..." loads again and shows; edits not saved are kept.
    model.table().setField(1, kActionField, QStringLiteral("Edited"));
    model.setChanged(true);
    service.editScript();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(model.table().actionOf(1), "Edited");
    EXPECT_TRUE(service.scriptChanged());

    // The main window's recent list asks before replacing them.
    dialogs.answer(platform::Answer::Cancel);
    // Unlike editScript, this call asks before it replaces edits. Cancel keeps "Edited", No loads
    // the file again.
    service.OpenEventFile(a);
    EXPECT_EQ(model.table().actionOf(1), "Edited");
    dialogs.answer(platform::Answer::No);
    service.OpenEventFile(a);
    EXPECT_EQ(model.table().actionOf(1), "Beep");

    // The section of the LOG trailer holds the script's records.
    QStringList lines;
    module.scriptSection().writeSection(lines);
    // The script has one step and the count is 2, the same as the number of rows the list showed
    // above.
    EXPECT_EQ(lines.first(), "\"Nr. of Events\",2,\"Version 4.16\"");
}

// This test does not use the fixture, because the command line script has to be in the state
// before the module is constructed, and the fixture builds its module as a member.
TEST(ScriptModuleStart, TheCommandLineScriptIsTheTopLevelScript) {
    testsupport::ScopedConfigHome home;
    shell::AppContext app;
    app.state.commandLineScript = QStringLiteral("/tmp/run.sct");
    platform::ScriptedDialogs dialogs;
    ScriptModule module(app, dialogs);
    EXPECT_EQ(module.topLevelScript(), "/tmp/run.sct");
}
