/*
 * Tests the edit strip, the row of combo boxes, text boxes and buttons with which the selected
 * script row is edited. A fake catalogue supplies the servers, pens and data fields that fill the
 * combo boxes, and a fake link records what would be sent to a server. The helpers select a row,
 * choose list items and type text with the signals a user would cause; the tests then compare the
 * boxes, the list cells and the raw table values. A row has to be selected before anything is
 * chosen or typed, because the strip works on the current row.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dialogs.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/editor/script_module.h"
#include "shell/app_context.h"
#include "tests/scripts/script_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;

namespace {

// Each command ends with a tab, and commas separate a command's name from its prompts. "Calibrate
// offset,device,channel [1..6; 0=all], value" thus gives one action with three boxes, the last
// prompt keeping its leading blank. "Zero,Event" turns up in the action list as "Wait for Zero",
// and the bracketed text of Setup makes the value button appear instead of being part of the name.
const QString kDictionary = QStringLiteral(
    "Stop Acquisition\tWait for RYX #1 data\tZero,Event\tCalibrate offset,device,channel "
    "[1..6; 0=all], value\tSetup,file [press button for editor]\t");

struct FakeCatalogue : CatalogueSources {
    CatalogueState state;
    CatalogueState catalogueState() const override { return state; }
};

// The editor of a scripts module whose lists come from a fake server's
// dictionary, two charts' pens and two user data fields.
class EditStrip : public ::testing::Test {
protected:
    EditStrip() {
        app.servers.PrimaryServer = QStringLiteral("Ryx_Server");
        catalogue.state.PrimaryServer = QStringLiteral("Ryx_Server");
        catalogue.state.AdditionalServer = QStringLiteral("none");
        catalogue.state.ThirdServer = QStringLiteral("none");
        catalogue.state.PrimaryCommandDict = kDictionary;
        catalogue.state.pens = {{1, 0, 1.0f, "Glc"}, {1, 1, 1.0f, "Lac"}};
        catalogue.state.dataFields = QStringList{"Temp", "Flow"};
        // The neighbours are passed as pointers to members of the fixture. Both are declared
        // before the module, so they are still alive while it is being destroyed.
        ScriptModule::Neighbours n;
        n.catalogue = &catalogue;
        n.links = &links;
        module.setNeighbours(n);
    }

    void setRows(const std::vector<QStringList>& rows) {
        scriptfakes::setRows(model.table(), rows);
        editor.fillEventList();
    }
    // A click on a row: it becomes the current one and is clicked.
    void select(int row) {
        QTreeWidgetItem* item = editor.itemOfRow(row);
        ASSERT_NE(item, nullptr);
        // Making an item current does not send itemClicked, so the signal is emitted separately.
        // The assertion above leaves only this helper when the row is missing; the calling test
        // goes on.
        editor.ListView1->setCurrentItem(item);
        emit editor.ListView1->itemClicked(item, 0);
    }
    // The user's choice of a list item in Combo(index).
    void choose(int index, const QString& text) {
        QComboBox* combo = editor.Combo[std::size_t(index)];
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        // QComboBox sends activated only for a choice by the user. Setting the index alone would
        // change the display without running what hangs on that signal.
        combo->setCurrentIndex(at);
        emit combo->activated(at);
    }
    void type(int box, const QString& text) {
        QLineEdit* b = editor.txtContent[std::size_t(box)];
        // The box is emptied first and then gets one key at a time, so the change handlers also
        // run for the empty text and for each partial text, not just for the final one.
        b->clear();
        QTest::keyClicks(b, text);
    }
    QStringList visibleBoxes() const {
        QStringList prompts;
        for (QLineEdit* b : editor.txtContent) {
            // isHidden() looks at the box's own state. isVisible() would be false for all boxes as
            // long as the editor window itself is not shown, which is so in many of these tests.
            if (!b->isHidden()) prompts << b->toolTip();
        }
        return prompts;
    }
    QStringList comboItems(int index) const {
        QStringList items;
        QComboBox* c = editor.Combo[std::size_t(index)];
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return items;
    }
    // The row must be in the list, as the item is used without a check. Columns count from 0, the
    // "Nr." column, so Value1 to Value3 are columns 3 to 5.
    QString cell(int row, int column) const { return editor.itemOfRow(row)->text(column); }
    QStringList column(int c) const {
        QStringList t;
        for (int i = 0; i < editor.ListView1->topLevelItemCount(); ++i) {
            t << editor.ListView1->topLevelItem(i)->text(c);
        }
        return t;
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // The key goes directly to the list, whichever widget has the focus.
        QTest::keyClick(editor.ListView1, Qt::Key(k), m);
    }

    // The module takes app, dialogs and the timer in its constructor and later the catalogue and
    // links, so it stands after all of them. The two references at the end need the finished
    // module.
    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    shell::AppContext app;
    platform::ScriptedDialogs dialogs;
    scriptfakes::FakeTimer timer;
    scriptfakes::Links links;
    FakeCatalogue catalogue;
    ScriptModule module{app, dialogs, &timer};
    frmTiming& editor = module.editor();
    ScriptModel& model = module.model();
};

}  // namespace

TEST_F(EditStrip, AStepIsBuiltFromAServersDictionarySavedAndReadBack) {
    editor.mnuNewScript_Click();
    select(1);
    EXPECT_TRUE(comboItems(0).contains("Ryx_Server"));
    EXPECT_TRUE(comboItems(0).contains("IF Glc"));

    choose(0, "Ryx_Server");
    EXPECT_EQ(comboItems(1), (QStringList{"Stop Acquisition", "Wait for RYX #1 data",
                                          "Wait for Zero", "Calibrate offset", "Setup"}));
    // Choosing a class also chooses its first action, which here takes no values and so shows no
    // boxes.
    EXPECT_EQ(editor.Combo[1]->currentText(), "Stop Acquisition");
    EXPECT_EQ(visibleBoxes(), QStringList());
    // A step on the last row opens the next one.
    EXPECT_EQ(column(0), (QStringList{"1", "2"}));
    EXPECT_TRUE(model.changed());

    choose(1, "Calibrate offset");
    EXPECT_EQ(visibleBoxes(), (QStringList{"device", "channel [1..6; 0=all]", " value"}));
    EXPECT_TRUE(editor.cmd->isHidden());
    type(0, "1");
    type(1, "0");
    type(2, "0.25");
    // The third box is Value3, shown in column 5. The typed "0" in the second box must be stored
    // as a value and not be taken for an empty one.
    EXPECT_EQ(cell(1, 5), "0.25");
    EXPECT_EQ(model.table().rawValue(1, 2), "0");

    // A second step: a wait typed as a time.
    select(2);
    choose(0, "System");
    EXPECT_EQ(editor.Combo[1]->currentText(), "Wait");
    EXPECT_EQ(visibleBoxes(), QStringList{"Waiting time [d:hh:mm:ss]"});
    type(0, "90");
    // The list converts the typed 90 seconds to 00:01:30, while the file read back below still has
    // "90".
    EXPECT_EQ(cell(2, 3), "00:01:30");

    const QString path = QDir(dir.path()).filePath("built.sct");
    dialogs.answerFile(path);
    editor.mnuSaveScript_Click();
    EXPECT_FALSE(model.changed());
    // Reading the file again replaces the table, so the checks that follow test what was saved and
    // not what was left in memory.
    model.OpenEventFile(path);
    const EventTable& t = model.table();
    EXPECT_EQ(t.classOf(1), "Ryx_Server");
    EXPECT_EQ(t.actionOf(1), "Calibrate offset");
    EXPECT_EQ(t.rawValue(1, 1), "1");
    EXPECT_EQ(t.rawValue(1, 3), "0.25");
    EXPECT_EQ(t.actionOf(2), "Wait");
    EXPECT_EQ(t.rawValue(2, 1), "90");
    EXPECT_EQ(column(3), (QStringList{"1", "00:01:30", ""}));
    EXPECT_EQ(dialogs.unanswered, 0);
}

TEST_F(EditStrip, SelectingARowChangesNothingOfIt) {
    // Each row is a case where filling the strip could damage the script: names missing from the
    // combo lists, values without a box, or a value shown in another form than it is stored.
    const std::vector<QStringList> rows = {
        {"Pump", "Dose", "5", "x", "y"},              // a server that announced nothing
        {"Copy Pen Data", "Renamed pen"},             // a pen that is gone
        {"System", "Send Message", "user", "hello"},  // an action no list offers
        {"Syringe Pump", "Infuse", "5", "1"},         // a class no list offers
        {"System", "Wait", "90", "stray", "kept"},    // a wait in seconds
        {"System", "Jump to", "1", "3", "v3"},        // a counted jump
        {"System", "Beep", "left", "over"},           // values the action has no box for
        {"Ryx_Server", "Stop Acquisition", "old"},
    };
    setRows(rows);
    model.table().setField(6, kJumpCounterField, QStringLiteral("2"));
    // This is a copy, not a reference, so it keeps the state from before the first selection. All
    // fields are compared with it, including the jump counter set for row 6.
    const EventTable before = model.table();
    for (int r = 1; r <= int(rows.size()); ++r) {
        SCOPED_TRACE(r);
        select(r);
        // The combo boxes have to show the row's own names even when their lists do not contain
        // them.
        EXPECT_EQ(editor.Combo[0]->currentText(), rows[std::size_t(r - 1)].at(0));
        EXPECT_EQ(editor.Combo[1]->currentText(), rows[std::size_t(r - 1)].at(1));
        for (int f = 0; f < kEventFields; ++f)
            EXPECT_EQ(model.table().field(r, f), before.field(r, f));
        for (int c = 1; c <= 2; ++c) EXPECT_EQ(cell(r, c), rows[std::size_t(r - 1)].at(c - 1));
        EXPECT_FALSE(model.changed());
    }
    // Where no rule knows the boxes, every value stays open to edit.
    select(1);
    EXPECT_EQ(visibleBoxes().size(), 3);
    EXPECT_EQ(editor.txtContent[2]->text(), "y");
    // The waiting time shows in its time form; the table keeps the seconds.
    select(5);
    EXPECT_EQ(editor.txtContent[0]->text(), "00:01:30");
    EXPECT_EQ(model.table().rawValue(5, 1), "90");
    EXPECT_EQ(cell(5, 3), "00:01:30");

    // Choosing is a change: the offered action replaces the one not offered.
    select(3);
    // The row's class was System already. Its action "Send Message" is not in the list, so
    // choosing the class puts in "Wait", and the second value "hello" goes because Wait does not
    // take it.
    choose(0, "System");
    EXPECT_EQ(model.table().actionOf(3), "Wait");
    EXPECT_EQ(model.table().rawValue(3, 2), "");  // Wait takes one value
    EXPECT_TRUE(model.changed());
}

TEST_F(EditStrip, ChoosingAnActionSetsUpTheBoxesAndEmptiesWhatItDoesNotTake) {
    setRows({{"System", "Beep", "a", "b", "c"}, {"System", "Beep", "a", "b", "c"}});
    select(1);
    choose(1, "Wait");
    // Beep had no boxes but its values were kept in the table. The first of them becomes the value
    // of the wait, the second is emptied.
    EXPECT_EQ(model.table().rawValue(1, 1), "a");
    EXPECT_EQ(model.table().rawValue(1, 2), "");
    EXPECT_EQ(model.table().rawValue(1, 3), "c");  // Value3 kept
    EXPECT_EQ(cell(1, 4), "");
    choose(1, "Jump to");
    EXPECT_EQ(visibleBoxes(), (QStringList{"[Event]", "[times]"}));
    EXPECT_EQ(model.table().rawValue(1, 3), "");  // a jump's Value3 is its counter cell

    // Choosing the same class again: no change, the prompts set up anew.
    select(2);
    // The changes made in row 1 have set the flag. It is cleared here so that the next check sees
    // only the effect of choosing the same class again.
    model.setChanged(false);
    choose(0, "System");
    EXPECT_EQ(editor.Combo[1]->currentText(), "Beep");
    EXPECT_FALSE(model.changed());
    EXPECT_EQ(visibleBoxes(), QStringList());

    // Pens and data fields of the lists; a file action offers the button.
    choose(0, "Calibrate Pen");
    // The actions of this class are the pen names themselves, taken from the catalogue. The data
    // field "Temp" becomes "Add data to Temp" below in the same way.
    EXPECT_EQ(comboItems(1), (QStringList{"Glc", "Lac"}));
    EXPECT_EQ(visibleBoxes().size(), 3);
    choose(0, "User data");
    EXPECT_EQ(comboItems(1).first(), "Add data to Temp");
    EXPECT_EQ(visibleBoxes(), QStringList{"add one datapoint to datafield"});
    choose(0, "System");
    choose(1, "Execute Script");
    EXPECT_FALSE(editor.cmd->isHidden());
    EXPECT_EQ(editor.cmd->text(), "...");
    EXPECT_EQ(editor.cmd->toolTip(), "Select Sub-Script File");
    choose(0, "Ryx_Server");
    choose(1, "Setup");
    EXPECT_FALSE(editor.cmd->isHidden());
    // The button serves two purposes and tells them apart by its face: "..." for choosing a file,
    // no text for a command edited by the server.
    EXPECT_EQ(editor.cmd->text(), "");
    EXPECT_EQ(editor.cmd->toolTip(), "Command Editor");
}

TEST_F(EditStrip, JumpCountLimitAndDecimalRepairOnBothLocales) {
    setRows({{"System", "Jump to", "1", "3"}, {"Variables", "Set A", "1"}});
    select(1);
    EXPECT_FALSE(model.changed());
    type(1, "2000000000");
    // 2000000000 is above the limit and is cut to 1000000000, with one message. The box, the table
    // value and the jump counter field must all get the limited number.
    EXPECT_EQ(editor.txtContent[1]->text(), "1000000000");
    EXPECT_EQ(model.table().rawValue(1, 2), "1000000000");
    EXPECT_EQ(model.table().field(1, kJumpCounterField), "1000000000");
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Number of jumps limited to one billion !"});
    EXPECT_TRUE(model.changed());
    // "1000000000" stays without a message; empty becomes "0".
    type(1, "1000000000");
    // The number of messages is still 1, so the limit itself is accepted and only larger numbers
    // are reported.
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
    editor.txtContent[1]->clear();
    EXPECT_EQ(editor.txtContent[1]->text(), "0");
    EXPECT_EQ(model.table().rawValue(1, 2), "0");

    // Each case gives the decimal setting, the text entered and the text expected to stay. With
    // the point set, "1,5" becomes "1.5"; "1,234.5" would turn into "1.234.5", which is no number,
    // and is therefore left as it was.
    struct Case {
        shell::DecimalChars dc;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {shell::DecimalChars::point(), "1,5", "1.5"},
        {shell::DecimalChars::comma(), "1.5", "1,5"},
        {shell::DecimalChars::point(), "1,234.5", "1,234.5"},  // no number after repair
        {shell::DecimalChars::comma(), "abc.d", "abc.d"},
    };
    select(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The setting is changed while the editor exists, so the repair has to look it up each
        // time and must not remember it from the start.
        app.state.decimalChars = c.dc;
        // Setting a text equal to the present one sends no change. The first case leaves "1.5" in
        // the box and the second enters just that, so without clearing the second would test
        // nothing.
        editor.txtContent[0]->clear();
        editor.txtContent[0]->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(editor.txtContent[0]->text(), c.kept);
        EXPECT_EQ(cell(2, 3), c.kept);
        EXPECT_EQ(model.table().rawValue(2, 1), c.kept);
    }
}

TEST_F(EditStrip, TheFormulaCheckColoursTheBox) {
    setRows({{"Variables", "Set A", ""}, {"System", "Wait", "10"}});
    select(1);
    QLineEdit* box = editor.txtContent[0];
    // Reads the palette anew at each call, since the same box changes colour several times.
    const auto colour = [box] { return box->palette().color(QPalette::Text); };
    type(0, "1+2");
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    // A valid formula shows its result as the tool tip, 3 for "1+2"; an invalid one shows the
    // error there. The last key decides, as the partial text "1+" is invalid on the way.
    EXPECT_EQ(box->toolTip(), "3");
    type(0, "1+");
    EXPECT_EQ(colour(), QColor(255, 0, 0));
    EXPECT_EQ(box->toolTip(), "Invalid Expression");
    // A wait's time is no formula: its colour stays.
    select(2);
    // The box is still red from the formula before. Selecting a row with a wait has to set it back
    // to black.
    EXPECT_EQ(colour(), QColor(0, 0, 0));
    box->setText("1:30");
    // setText causes no key event, so the handler that would follow a key is called directly.
    editor.txtContent_KeyUp(0);
    EXPECT_EQ(colour(), QColor(0, 0, 0));
    // Enter hides the strip until the placing timer's next tick.
    editor.frb->show();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(editor.frb->isHidden());
    // The table keeps the time as typed, "1:30", and the list shows it in full. A wait can
    // therefore be stored either as seconds or as a time.
    EXPECT_EQ(model.table().rawValue(2, 1), "1:30");
    EXPECT_EQ(cell(2, 3), "00:01:30");
}

TEST_F(EditStrip, RowKeysCopyCutDeleteAndPasteWithTheirTargets) {
    setRows({{"System", "Beep"},
             {"System", "Beep"},
             {"System", "Wait", "3"},
             {"System", "Beep"},
             {"System", "Beep"},
             {"System", "Jump to", "3", "2"}});
    // Nothing copied yet: Ctrl+V does nothing.
    select(2);
    key(Qt::Key_V, Qt::ControlModifier);
    // Six filled rows and the empty one: the count is unchanged, so nothing was inserted.
    EXPECT_EQ(column(0).size(), 7);
    EXPECT_FALSE(model.changed());

    select(1);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(model.changed());  // a copy alone marks the script
    EXPECT_EQ(app.state.CopiedRow[2], "Beep");
    select(2);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(column(2),
              (QStringList{"Beep", "Beep", "Beep", "Wait", "Beep", "Beep", "Jump to", ""}));
    // The row pasted at 2 pushes the Wait from row 3 to row 4 and the jump from row 6 to row 7.
    // The jump's target is raised from 3 to 4 so that it still leads to the Wait, and the target
    // mark moves along.
    EXPECT_EQ(cell(7, 3), "4");
    EXPECT_EQ(model.table().rawValue(7, 1), "4");
    EXPECT_EQ(editor.itemOfRow(4)->foreground(0).color(), QColor(255, 0, 255));
    EXPECT_TRUE(editor.frb->isHidden());

    // Ctrl+X on row 1 and Delete on row 1: the jump follows its target.
    select(1);
    key(Qt::Key_X, Qt::ControlModifier);
    select(1);
    key(Qt::Key_Delete);
    EXPECT_EQ(column(2), (QStringList{"Beep", "Wait", "Beep", "Beep", "Jump to", ""}));
    // Two rows above the target are removed, so the target goes from 4 to 2 and the jump itself
    // from row 7 to row 5.
    EXPECT_EQ(model.table().rawValue(5, 1), "2");
    EXPECT_EQ(model.table().filledRows(), 5);
    // The cut row is the copied one.
    EXPECT_EQ(app.state.CopiedRow[0], "1");
}

TEST_F(EditStrip, APasteIntoAFullScriptIsRefused) {
    std::vector<QStringList> rows(99, QStringList{"System", "Beep"});
    // A last row that differs from the others shows whether the refused paste pushed it out. With
    // 99 equal rows the loss would go unnoticed.
    rows[98] = QStringList{"System", "Stop"};
    setRows(rows);
    ASSERT_EQ(editor.ListView1->topLevelItemCount(), 99);
    select(1);
    key(Qt::Key_C, Qt::ControlModifier);
    // Copying has marked the script as changed. The flag is cleared so that the check at the end
    // speaks for the paste alone.
    model.setChanged(false);
    select(10);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Script is full (99 steps): nothing pasted !"});
    EXPECT_EQ(model.table().actionOf(99), "Stop");
    EXPECT_EQ(editor.ListView1->topLevelItemCount(), 99);
    EXPECT_FALSE(model.changed());
}

TEST_F(EditStrip, TheValueButtonChoosesFilesOrAsksTheServersEditor) {
    const QString sub = scriptfakes::writeScript(dir, "sub.sct", {{"System", "Beep"}});
    const QString log = QDir(dir.path()).filePath("old.txt");
    // Opening for writing creates an empty file, and the temporary object closes it at the end of
    // the statement. The file has to exist for the replace question to come up.
    QFile(log).open(QIODevice::WriteOnly);
    setRows({{"System", "Execute Script", "", "1"},
             {"System", "New LOG File"},
             {"System", "Run program"},
             {"Ryx_Server", "Wait for Zero"},
             {"Ryx_Server", "Calibrate offset", "1", "2", "3"}});

    // A sub-script into box 1; box 2 keeps its text.
    select(1);
    dialogs.answerFile(sub);
    editor.cmd_Click();
    EXPECT_EQ(editor.txtContent[0]->text(), sub);
    EXPECT_EQ(model.table().rawValue(1, 1), sub);
    EXPECT_EQ(model.table().rawValue(1, 2), "1");
    EXPECT_EQ(dialogs.asked().back().file.title, "Select Script File");

    // An existing LOG file is confirmed; Cancel shows the dialog again.
    select(2);
    dialogs.answerFile(log);
    dialogs.answer(platform::Answer::Cancel);
    dialogs.answerFile(log);
    dialogs.answer(platform::Answer::Ok);
    // The call works through all four answers. The same file is offered twice, so the question is
    // asked twice, and only the Ok lets the name into the table.
    editor.cmd_Click();
    EXPECT_EQ(model.table().rawValue(2, 1), log);
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"Replace file - " + log + "?", "Replace file - " + log + "?"}));

    // A program must be one the system can start.
    select(3);
    dialogs.answerFile(log);
    dialogs.answer(platform::Answer::Ok);
    dialogs.answerFile(QStringLiteral("/bin/sh"));
    // The first choice is a text file that cannot be started. Its message is confirmed with Ok,
    // after which the dialog comes again and takes the second answer.
    editor.cmd_Click();
    EXPECT_EQ(dialogs.messageTexts().last(), "Not an executable program - " + log + " !");
    EXPECT_EQ(model.table().rawValue(3, 1), "/bin/sh");

    // A server's command: its editor is asked with the whole action and the
    // value of the last visible box, and its answer lands in that box.
    select(4);
    editor.cmd_Click();
    select(5);
    editor.cmd_Click();
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[0],
              (std::pair<int, QByteArray>{1, "Launch Editor:  Wait for Zero\t\xFF"}));
    EXPECT_EQ(links.sent[1].second, "Launch Editor:  Calibrate offset\t3\xFF");
    comm::EditorResultReceiver& results = module.editorResults();
    // Boxes count from 0 here and table values from 1, so box 2 is Value3 and appears in column 5.
    EXPECT_TRUE(results.isValueBoxVisible(2));
    results.setValueBoxText(2, QStringLiteral("4"));
    EXPECT_EQ(model.table().rawValue(5, 3), "4");
    EXPECT_EQ(cell(5, 5), "4");
    EXPECT_EQ(dialogs.unanswered, 0);
}

TEST_F(EditStrip, DoubleClickOpensTheSubScriptOneLevelDeeper) {
    const QString sub = scriptfakes::writeScript(dir, "sub.sct", {{"System", "Wait", "5"}});
    const QString parent = scriptfakes::writeScript(
        dir, "parent.sct", {{"System", "Beep"}, {"System", "Execute Script", sub}});
    model.OpenEventFile(parent);
    select(1);
    // The handler is called on a Beep step, where it must leave the open script alone.
    editor.txtContent_DblClick(0);  // not an "Execute Script" step
    EXPECT_EQ(model.ScriptFileName(), parent);
    select(2);
    QTest::mouseDClick(editor.txtContent[0], Qt::LeftButton);
    EXPECT_EQ(model.ScriptFileName(), sub);
    EXPECT_EQ(model.ScriptLevel, 1);
    // Slot 0 keeps the calling script and slot 1 the opened one. The level is the index of the
    // script now in the table, and the ScriptUp button appears because there is a caller to go
    // back to.
    EXPECT_EQ(model.ScriptFiles[0], parent);
    EXPECT_EQ(model.ScriptFiles[1], sub);
    EXPECT_TRUE(editor.toolButton("ScriptUp")->isVisible());
    EXPECT_EQ(model.table().actionOf(1), "Wait");
}

TEST_F(EditStrip, ClosingWithYesAndACancelledSaveKeepsTheWindowAndItsChanges) {
    setRows({{"System", "Beep"}});
    editor.show();
    model.setChanged(true);
    dialogs.answer(platform::Answer::Yes);
    // An empty file name stands for the cancelled dialog. The Yes before it has not saved anything
    // yet, so closing must stop here as it does for a Cancel.
    dialogs.answerFile(QString());  // the Save dialog cancelled
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(model.changed());
    EXPECT_TRUE(editor.mnuSaveScript->isEnabled());
    EXPECT_EQ(model.table().actionOf(1), "Beep");
}

TEST_F(EditStrip, TheStripStandsOverTheSelectedRowAndAScreenshotIsKept) {
    setRows({{"System", "Record"},
             {"Ryx_Server", "Calibrate offset", "1", "0", "0.25"},
             {"System", "Wait", "90"},
             {"IF Glc", ">", "5,5", "7"},
             {"System", "Prompt User", "Rinse the sensor", "0"},
             {"Variables", "Increment A", "1"},
             {"System", "Inform User", "Cycle done"},
             {"System", "Execute Script", "/data/scripts/calibrate.sct", "0"},
             {"System", "Jump to", "3", "10"},
             {"System", "Stop"}});
    editor.resize(1000, 420);
    // Fixed window and column sizes make the positions compared below independent of the default
    // layout.
    for (int c = 0; c < 6; ++c) editor.ListView1->setColumnWidth(c, c == 0 ? 45 : 150);
    editor.show();
    // Item rectangles are dependable only once the window is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    select(2);
    // Calling the timer's handler directly places the strip at once, with no wait for a tick.
    editor.Timer3_Timer();
    EXPECT_TRUE(editor.frb->isVisible());
    EXPECT_TRUE(editor.cmdEx->isVisible());
    const QRect row = editor.ListView1->visualItemRect(editor.itemOfRow(2));
    // Both rectangles are compared by their vertical centres, with one pixel left for rounding, so
    // the strip may be higher than the row it covers.
    EXPECT_LE(std::abs(editor.frb->geometry().center().y() - row.center().y()), 1);
    const int classColumn = editor.ListView1->header()->sectionViewportPosition(1);
    // The first combo box lies inside the strip, so the two x positions are added before they are
    // compared with the left edge of the Class column.
    EXPECT_NEAR(editor.frb->x() + editor.Combo[0]->x(), classColumn, 3);
    // At 15 twips to a pixel, 300 twips are 20 pixels.
    EXPECT_GE(editor.ListView1->columnWidth(5), 20);  // Value3 at least 300 twips

    const QString artifacts = QDir(testsupport::binDir()).absoluteFilePath("../artifacts");
    QDir().mkpath(artifacts);
    EXPECT_TRUE(editor.grab().save(QDir(artifacts).filePath("script_editor.png")));

    // Scrolled out of view, the strip hides and stays hidden.
    editor.resize(1000, 160);
    // The new size reaches the viewport only after events have been processed. Without this wait
    // the list could still be high enough to keep row 2 in view after scrolling.
    ASSERT_TRUE(testsupport::waitFor([&] { return editor.ListView1->viewport()->height() < 100; }));
    editor.ListView1->scrollToBottom();
    editor.Timer3_Timer();
    EXPECT_TRUE(editor.frb->isHidden());
    // With the timer stopped no later tick can bring the strip back while its row is out of view.
    EXPECT_FALSE(editor.Timer3.isActive());
}
