// The advanced data editor and the fit window on the offscreen platform, over
// real chart windows, a data buffer filled by the test and the program's
// dialog seam answered by a script.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <memory>

#include "advanced/advanced_settings_keys.h"
#include "advanced/frm_edit_advanced.h"
#include "advanced/frm_fit.h"
#include "shell/frm_terminal.h"
#include "shell/window_geometry.h"
#include "tests/advanced/charts_fixture.h"

namespace {

namespace slot = charts::pen_slot;
using charts::ChartTables;
using platform::Answer;
using testsupport::waitFor;

// Drives the advanced data editor and the fit window through their widgets and handlers, then
// checks what reached the table, the buffer, the pen settings and the settings store. The editor
// tests fill the table first and open the editor afterwards, because loading copies the table into
// the list; edits then flow from the boxes back to the table. Answers for dialogs must be queued
// before the action that asks for them. The fit window tests use a separate fixture with fake
// charts, where the stored place and state live in the chart tables and drawing waits for a timer.
class AdvancedWindows : public advancedtest::AdvancedOnCharts {
protected:
    // Row k of the table, as a file would give it.
    void setRow(int k, const QString& type, const QString& action, const QString& v1 = QString(),
                const QString& v2 = QString(), const QString& flag = QStringLiteral("1")) {
        // Table fields count from 1 and this array from 0: type, action, two values, enable flag.
        // The write bypasses the editor, so a list that is already open shows it only after
        // another Form_Load.
        const QString fields[] = {type, action, v1, v2, flag};
        for (int f = 1; f <= 5; ++f) data.table().setAdvData(k, f, fields[f - 1]);
    }
    // Data row r of unit 1 channel 1, one a minute.
    void addDataRow(int r, float value) {
        buffer->setRowTime(r, float(r));
        buffer->setRawData(1, 1, r, value);
        // The row count becomes r itself, so rows have to be added in ascending order; a lower r
        // afterwards would cut off the later ones.
        buffer->setRows(r);
    }
    advanced::frmEditAdvanced& openEditor() {
        editor = std::make_unique<advanced::frmEditAdvanced>(*app, dialogs, data);
        editor->Form_Load();
        editor->show();
        return *editor;
    }
    // The user picks `text` from box i (0 Type, 1 Action).
    void choose(int i, const QString& text) {
        // setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the
        // user, so the signal is emitted by hand. A text that is not in the list ends this helper
        // only, not the calling test.
        QComboBox* box = editor->Combo[std::size_t(i)];
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    void select(int row) { editor->ListView1->setCurrentItem(editor->itemOfRow(row)); }
    QString cell(int row, int column) { return editor->itemOfRow(row)->text(column); }
    bool saveEnabled() {
        // The menu entry and the toolbar button have to agree for true; one disabled control is
        // enough for false.
        return editor->mnuSave->isEnabled() &&
               editor->toolButton(QStringLiteral("SaveScript"))->isEnabled();
    }
    void key(int code, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        // The handler is called directly with the key code, so no test depends on keyboard focus
        // in the offscreen window.
        editor->ListView1_KeyDown(code, mods);
    }

    QTemporaryDir folder;
    // Declared last and therefore destroyed first, while the folder and the base fixture's app,
    // dialogs and data, which the editor was built on, still exist.
    std::unique_ptr<advanced::frmEditAdvanced> editor;
};

// ---- The editor ---------------------------------------------------------------------

TEST_F(AdvancedWindows, AFitRowDefinedInTheEditorKeepsItsPenWhenTheEditorPacksTheRows) {
    charts::frmChart* chart = open();
    ASSERT_NE(chart, nullptr);
    drawPen(1, 0, 1, 1);
    tables.setChartNames(1, 0, QStringLiteral("pH"));
    // Pen 1 shows result 1 of advanced row 2; row 1 stays empty.
    feedPenFromRow(1, 1, 2);
    chart->applyPenSettings();

    openEditor();
    // Row 2 is used on purpose: the empty row 1 is the gap that closing the editor has to pack
    // away.
    select(2);
    choose(0, QStringLiteral("Fit pH"));
    choose(1, QStringLiteral("Mean"));
    editor->txtContent[0]->setText(QStringLiteral("2"));
    // The check box is the enable flag; ticking it is what puts "1" into field 5 below.
    editor->itemOfRow(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(data.table().AdvData(2, 1), "Fit pH");
    EXPECT_EQ(data.table().AdvData(2, 2), "Mean");
    EXPECT_EQ(data.table().AdvData(2, 3), "2");
    EXPECT_EQ(data.table().AdvData(2, 4), "");
    EXPECT_EQ(data.table().AdvData(2, 5), "1");
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(data.AdvCount(), 2) << "the new row is counted at once";

    // A recording: every data row computes the row's fit.
    for (int r = 1; r <= 6; ++r) {
        // The values are squares (1, 4, 9 and so on), so neighbouring means differ and a shifted
        // or lost point would show. Pen pH is computed for the new row before the fit that names
        // it.
        addDataRow(r, float(r * r));
        chart->recalc(0);
        data.fitIt(0, 2, QStringLiteral("Mean"), 2, 0, 0, 0, QStringLiteral("pH"));
    }
    // Six rows give six points: the first row yields one too, although the mean asks for two
    // values.
    ASSERT_EQ(buffer->AdvPoints(2), 6) << failures.join("|").toStdString();
    // Pen values count from 1, so entries 1 to 6 are copied and before[5] is point 6, the mean of
    // 25 and 36, which is 30.5.
    const std::vector<float> before(chart->PenY(1).begin() + 1, chart->PenY(1).begin() + 7);
    EXPECT_FLOAT_EQ(before[5], (25.0f + 36.0f) / 2);

    // Saved, then closed: the row moves up to row 1 with its points and its pen.
    dialogs.answerFile(folder.filePath(QStringLiteral("fits.adf")));
    // Saving clears the changed mark, so the close that follows asks nothing; the empty message
    // list at the end of the test confirms it.
    editor->mnuSave_Click();
    EXPECT_FALSE(saveEnabled());
    editor->close();
    EXPECT_EQ(data.table().AdvData(1, 1), "Fit pH");
    EXPECT_EQ(data.table().AdvData(2, 1), "");
    EXPECT_EQ(buffer->AdvPoints(1), 6);
    EXPECT_EQ(buffer->AdvPoints(2), 0);
    // A pen fed by an advanced row holds the row number in two slots, and both have to go from 2
    // to 1. If only one followed, the pen would refer to two different rows.
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kAdvRow), 1.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kUnit), 1.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kDrawn), 1.0f);
    // The pen's series is the same, also when computed again from its row.
    chart->recalc(1);
    const std::vector<float> after(chart->PenY(1).begin() + 1, chart->PenY(1).begin() + 7);
    EXPECT_EQ(after, before);
    // And the next point goes on from there.
    addDataRow(7, 49.0f);
    chart->recalc(0);
    // The fit now runs for row 1, where packing put the definition. Its mean of 36 and 49 is 42.5
    // and lands in point 7, right after the six moved points.
    data.fitIt(0, 1, QStringLiteral("Mean"), 2, 0, 0, 0, QStringLiteral("pH"));
    EXPECT_FLOAT_EQ(chart->PenY(1)[7], (36.0f + 49.0f) / 2);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
}

TEST_F(AdvancedWindows, LoadingFillsTheListAndNewEmptiesIt) {
    setRow(1, "Fit Ryx_Server1 chn1", "Linear", "10", "0", "1");
    setRow(2, "User data", "Add datafield", "temp", "", "0");
    // The recent files are stored under the keys "1" and "2"; with no third entry, f[3] has to
    // stay hidden.
    app->store.write("Advanced File List", "1", "/data/b.adf");
    app->store.write("Advanced File List", "2", "/data/a.adf");
    openEditor();
    EXPECT_EQ(editor->windowTitle(), "Advanced Data Editor - ");
    ASSERT_EQ(editor->ListView1->topLevelItemCount(), 64);
    EXPECT_EQ(cell(1, 1), "Fit Ryx_Server1 chn1");
    EXPECT_EQ(cell(1, 3), "10");
    EXPECT_EQ(editor->itemOfRow(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(editor->itemOfRow(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(editor->itemOfRow(64)->toolTip(0), "pace with acquisition rate");
    EXPECT_TRUE(editor->f[2]->isVisible());
    EXPECT_EQ(shell::frmTerminal::historyPath(editor->f[2]), "/data/a.adf");
    EXPECT_FALSE(editor->f[3]->isVisible());
    // Filling the list sets texts and check marks by program, and that must not count as an edit.
    EXPECT_FALSE(saveEnabled());

    editor->Form_Load();
    EXPECT_EQ(editor->ListView1->topLevelItemCount(), 64) << "a second load only refreshes";

    editor->mnuNew_Click();
    EXPECT_EQ(editor->windowTitle(), "Advanced Data Editor");
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(editor->itemOfRow(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(data.table().AdvData(1, 5), "0");
    // The default "x" tells a stored empty name from a missing key: New has to write the empty
    // name.
    EXPECT_EQ(app->store.read("Settings", "Advanced File", "x"), "");
}

TEST_F(AdvancedWindows, TheStoredPlaceAndColumnsAreReadAtLoadAndWrittenAtClosing) {
    // Each entry tests one way of reading: a negative top becomes 0, a left that is no number
    // becomes 0, a width that is no number falls back to the designed 6500 twips, and a proper
    // height is taken as it is. Column2 is the list's column 1, since the stored names count from
    // 1.
    app->store.write("Settings", "AdvancedEditorTop", "-300");
    app->store.write("Settings", "AdvancedEditorLeft", "abc");
    app->store.write("Settings", "AdvancedEditorHeight", "6000");
    app->store.write("Settings", "AdvancedEditorWidth", "wide");
    app->store.write("Settings", "AdvancedEditorColumn2", "2100");
    openEditor();
    EXPECT_EQ(editor->pos(), QPoint(0, 0));
    EXPECT_EQ(editor->height(), shell::twipsToPixels(6000));
    EXPECT_EQ(editor->width(), shell::twipsToPixels(6500)) << "the designed width";
    EXPECT_EQ(editor->ListView1->columnWidth(1), shell::twipsToPixels(2100));
    EXPECT_EQ(editor->ListView1->columnWidth(0), shell::twipsToPixels(500));

    // Closing with changes, answered Cancel: open, nothing stored.
    select(1);
    editor->txtContent[0]->setText(QStringLiteral("x"));
    dialogs.answer(Answer::Cancel);
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    // The unusable text "wide" is still there, which shows that the refused close wrote no
    // geometry over it.
    EXPECT_EQ(app->store.read("Settings", "AdvancedEditorWidth", ""), "wide");

    // Answered No: the edits are dropped, the place is stored.
    editor->move(shell::twipsToPixels(900), shell::twipsToPixels(600));
    dialogs.answer(Answer::No);
    EXPECT_TRUE(editor->close());
    // The edit had already reached the table when "x" was typed, so answering No has to put the
    // old empty value back.
    EXPECT_EQ(data.table().AdvData(1, 3), "");
    EXPECT_EQ(app->store.read("Settings", "AdvancedEditorLeft", ""), "900");
    EXPECT_EQ(app->store.read("Settings", "AdvancedEditorColumn2", ""), "2100");
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"Save changed file ?", "Save changed file ?"}));
}

TEST_F(AdvancedWindows, ChangedTablesAreNotDroppedUnasked) {
    setRow(1, "User data", "Add datafield", "temp", "", "1");
    openEditor();
    select(1);
    editor->txtContent[0]->setText(QStringLiteral("pressure"));
    ASSERT_TRUE(saveEnabled());

    // New, answered Cancel: the table stays.
    dialogs.answer(Answer::Cancel);
    editor->mnuNew_Click();
    EXPECT_EQ(data.table().AdvData(1, 3), "pressure");

    // Open: No drops nothing yet; a cancelled dialog leaves the table.
    dialogs.answer(Answer::No);
    dialogs.answerFile(QString());
    editor->mnuOpen_Click();
    EXPECT_EQ(data.table().AdvData(1, 1), "User data");
    EXPECT_EQ(cell(1, 3), "pressure");

    // Closing with Yes, the Save dialog cancelled: open, still changed.
    dialogs.answer(Answer::Yes);
    dialogs.answerFile(QString());
    // A cancelled Save dialog has to stop the close as well, or the edits the user just asked to
    // keep would be lost.
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(data.table().AdvData(1, 3), "pressure");

    // Yes with a name: written, then closed.
    const QString path = folder.filePath(QStringLiteral("user.adf"));
    dialogs.answer(Answer::Yes);
    dialogs.answerFile(path);
    EXPECT_TRUE(editor->close());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"User data\",\"Add datafield\",\"pressure\""));
    // Cancelled file dialogs were scripted with an empty name and count as answered, so zero means
    // that no box came up unexpectedly.
    EXPECT_EQ(dialogs.unanswered, 0);
}

TEST_F(AdvancedWindows, TypesAndActionsSetTheValueBoxes) {
    charts::frmChart* chart = open();
    ASSERT_NE(chart, nullptr);
    drawPen(1, 0, 1, 1);
    tables.setChartNames(1, 0, QStringLiteral("pH"));
    // One installed unit limits the type list to 16 channels; together with "User data" and the
    // one drawn pen that makes the 18 entries counted at the end.
    serverInfo.InstalledUnits = 1;
    host.units = 1;
    setRow(1, "Fit pH", "Linear", "10", "5", "1");
    setRow(2, "Fit pH", "Mean50%", "8", "1", "1");
    openEditor();
    QLineEdit* v1 = editor->txtContent[0];
    QLineEdit* v2 = editor->txtContent[1];

    // Selecting a row whose cells equal the table changes nothing.
    select(1);
    // Selecting loads the boxes from the row, and their change signals must not mark the table as
    // changed.
    EXPECT_FALSE(saveEnabled());
    EXPECT_EQ(editor->Combo[1]->count(), 18);
    EXPECT_EQ(v1->toolTip(), "Nr. of points");
    EXPECT_EQ(v2->toolTip(), "X-offset [s]");
    EXPECT_EQ(v2->text(), "5");

    // "Sum" keeps Value1 and clears Value2; "Abs" clears both.
    choose(1, QStringLiteral("Sum"));
    EXPECT_EQ(data.table().AdvData(1, 3), "10");
    EXPECT_EQ(data.table().AdvData(1, 4), "");
    EXPECT_EQ(cell(1, 4), "");
    EXPECT_TRUE(v2->isHidden());
    EXPECT_TRUE(saveEnabled());
    choose(1, QStringLiteral("Abs"));
    EXPECT_EQ(data.table().AdvData(1, 3), "");
    EXPECT_TRUE(v1->isHidden());

    // Another fit source keeps the Action; "User data" takes "Add datafield"
    // and one box named for the field.
    choose(1, QStringLiteral("Linear"));
    choose(0, QStringLiteral("Fit Ryx_Server1 chn3"));
    EXPECT_EQ(data.table().AdvData(1, 2), "Linear");
    choose(0, QStringLiteral("User data"));
    EXPECT_EQ(data.table().AdvData(1, 2), "Add datafield");
    EXPECT_EQ(cell(1, 2), "Add datafield");
    EXPECT_FALSE(v1->isHidden());
    EXPECT_EQ(v1->toolTip(), "name of new datafield");

    // "Mean50%" is not offered: selecting its row settles on "Mean".
    select(2);
    EXPECT_EQ(data.table().AdvData(2, 2), "Mean");
    EXPECT_EQ(data.table().AdvData(2, 3), "8");

    // Text typed into a box without a choice is not stored.
    editor->Combo[0]->setEditText(QStringLiteral("Fit nothing"));
    EXPECT_EQ(data.table().AdvData(2, 1), "Fit pH");

    // Type list: "User data", the drawn pens, then 16 channels of unit 1.
    ASSERT_EQ(editor->Combo[0]->count(), 18);
    EXPECT_EQ(editor->Combo[0]->itemText(0), "User data");
    EXPECT_EQ(editor->Combo[0]->itemText(1), "Fit pH");
    EXPECT_EQ(editor->Combo[0]->itemText(2), "Fit Ryx_Server1 chn1");
}

TEST_F(AdvancedWindows, TheEditStripFollowsTheSelectedRow) {
    for (int k = 1; k <= 3; ++k) setRow(k, "User data", "Add datafield", QString::number(k));
    openEditor();
    editor->resize(shell::twipsToPixels(9000), shell::twipsToPixels(5500));
    EXPECT_TRUE(editor->frb->isHidden());
    select(2);
    // The strip is not placed within the selection call itself, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(waitFor([&] { return editor->frb->isVisible(); }, 5000));
    const QRect row = editor->ListView1->visualItemRect(editor->itemOfRow(2));
    // The item's rectangle is relative to the list's viewport and the strip's position to the
    // central widget, so the corner is mapped before comparing. The 60 twips are 4 pixels, with 2
    // pixels of tolerance.
    const QPoint rowTop =
        editor->ListView1->viewport()->mapTo(editor->centralWidget(), row.topLeft());
    EXPECT_NEAR(editor->frb->y(), rowTop.y() + 4, 2) << "60 twips below the row's top";
    EXPECT_EQ(editor->txtContent[0]->text(), "2");
    EXPECT_EQ(editor->Combo[0]->currentText(), "User data");

    // Scrolled out of the band: hidden, and it stays hidden.
    editor->ListView1->scrollToItem(editor->itemOfRow(64));
    ASSERT_TRUE(waitFor([&] { return editor->frb->isHidden(); }, 5000));
    EXPECT_FALSE(editor->Timer3.isActive());
    editor->ListView1->scrollToItem(editor->itemOfRow(2));
    // Nothing should happen here, so the wait runs its full 400 ms; with Timer3 stopped, scrolling
    // back alone does not bring the strip back.
    EXPECT_FALSE(waitFor([&] { return editor->frb->isVisible(); }, 400));
}

// ---- Row keys -----------------------------------------------------------------------

class RowKeys : public AdvancedWindows {
protected:
    // Row k gets k points and the value k, so a point count tells which old row now stands at a
    // place. Row 3 alone is disabled, which lets the paste test see that the flag travels with the
    // copy.
    void SetUp() override {
        for (int k = 1; k <= 5; ++k) {
            setRow(k, QStringLiteral("Fit A%1").arg(k), "Mean", QString::number(k), "0",
                   k == 3 ? "0" : "1");
            buffer->setAdvPoints(k, k);
            buffer->setRawData(recording::advancedColumn(1, k), 1, 1, float(k));
        }
        data.calcFitNrs();
        open();
        open();
        // Chart 1: pens fed by rows 3 and 5; chart 2: a pen of device data.
        feedPenFromRow(1, 0, 3);
        feedPenFromRow(1, 1, 5);
        drawPen(2, 0, 1, 1);
        openEditor();
    }
};

TEST_F(RowKeys, CtrlXCopiesAndDeletesTheRow) {
    select(3);
    key(88);
    const auto& copied = app->state.CopiedRow;
    // Entry 0 of the copy is the row number and entries 1 to 5 are the table fields, so copied[3]
    // is Value1 and copied[5] the enable flag.
    EXPECT_EQ(copied[0], "3");
    EXPECT_EQ(copied[1], "Fit A3");
    EXPECT_EQ(copied[3], "3");
    EXPECT_EQ(copied[5], "0");
    EXPECT_EQ(cell(3, 1), "Fit A4");
    EXPECT_EQ(cell(4, 1), "Fit A5");
    EXPECT_EQ(cell(5, 1), "");
    // Four points mark the old row 4: the points moved up together with the definition.
    EXPECT_EQ(buffer->AdvPoints(3), 4);
    EXPECT_EQ(tables.PenSettings(1, 0, slot::kDrawn), 0.0f) << "its row is gone";
    EXPECT_EQ(tables.PenSettings(1, 0, slot::kSecUnit), -1.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kAdvRow), 4.0f);
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kUnit), 4.0f);
    // This pen shows device data, so its 1 is a unit and not an advanced row; moving rows must
    // leave it alone.
    EXPECT_EQ(tables.PenSettings(2, 0, slot::kUnit), 1.0f);
    EXPECT_TRUE(saveEnabled());
    EXPECT_EQ(editor->Combo[0]->currentText(), "Fit A4") << "the boxes show the row now there";

    // Pasted back at row 2: rows 2..4 move down, the copy goes in.
    select(2);
    key(86);
    EXPECT_EQ(cell(2, 1), "Fit A3");
    EXPECT_EQ(editor->itemOfRow(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(data.table().AdvData(2, 5), "0");
    EXPECT_EQ(cell(3, 1), "Fit A2");
    EXPECT_EQ(cell(5, 1), "Fit A5");
    EXPECT_EQ(buffer->AdvPoints(2), 0) << "the pasted row has no points yet";
    EXPECT_EQ(buffer->AdvPoints(3), 2);
    // The pen follows its row both ways: from 5 to 4 at the delete, and back to 5 when the paste
    // pushes that row down.
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kAdvRow), 5.0f);
    EXPECT_EQ(data.AdvCount(), 5);
}

TEST_F(RowKeys, CopyMarksChangedAndAnEmptyClipboardPastesAnEmptyRow) {
    select(1);
    key(67);
    EXPECT_TRUE(saveEnabled()) << "a copy marks the table changed";
    EXPECT_EQ(cell(1, 1), "Fit A1");

    // An empty copy still inserts: row 2 becomes blank and the old rows 2 to 5 go to 3 to 6.
    app->state.CopiedRow = {};
    select(2);
    key(86);
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(cell(3, 1), "Fit A2");
    EXPECT_EQ(cell(6, 1), "Fit A5");

    // Other keys, and the row keys without Ctrl alone, do nothing.
    EXPECT_FALSE(editor->ListView1_KeyDown(86, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(editor->ListView1_KeyDown(65, Qt::ControlModifier));
    // The return value tells whether the key was handled. Copy and paste want Ctrl alone, while
    // Del is taken here with Shift.
    EXPECT_TRUE(editor->ListView1_KeyDown(46, Qt::ShiftModifier)) << "Del with any shift state";
}

TEST_F(RowKeys, ARowCopiedInTheScriptEditorPastesByPosition) {
    // The copy has seven entries, but entries 1 to 5 are taken by position as the five fields. So
    // "5" becomes the enable flag and ticks the box, although it is not "1".
    app->state.CopiedRow = {"7", "User data", "Add datafield", "temp", "x", "5", "2"};
    select(6);
    key(86);
    EXPECT_EQ(cell(6, 1), "User data");
    EXPECT_EQ(cell(6, 3), "temp");
    EXPECT_EQ(cell(6, 4), "x");
    EXPECT_EQ(data.table().AdvData(6, 5), "5") << "Value3 as the enable flag text";
    EXPECT_EQ(editor->itemOfRow(6)->checkState(0), Qt::Checked);

    // A full table takes no pasted row.
    for (int k = 7; k <= 64; ++k) setRow(k, "User data", "Add datafield", QString::number(k));
    // The rows above were written straight to the table, so the list has to be refreshed before
    // one of them is selected.
    editor->Form_Load();
    select(10);
    key(86);
    EXPECT_EQ(cell(10, 3), "10");
    EXPECT_EQ(cell(64, 3), "64");
    // The refused paste leaves rows 10 and 64 as they were and tells the user with a single
    // message.
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
}

// ---- The fit window -----------------------------------------------------------------

class FitWindow : public ::testing::Test {
protected:
    FitWindow() {
        area.resize(1200, 900);
        area.show();
        showFit.setCheckable(true);
        fit.attach(&area, &showFit);
        state.decimalChars = shell::DecimalChars::point();
    }
    void show() {
        // The menu action is ticked before the window is shown, as a click by the user would leave
        // it; closing the window unticks it again.
        showFit.setChecked(true);
        fit.ShowFitWindow();
    }
    shell::TwipsGeometry place() const {
        shell::TwipsGeometry g{};
        // The fit window's place is kept in the row after the last chart: row 1 without charts,
        // row 25 with 24.
        const int r = charts.count + 1;
        g[shell::kTop] = tables.WindowGeometry(r, ChartTables::kTop);
        g[shell::kLeft] = tables.WindowGeometry(r, ChartTables::kLeft);
        g[shell::kHeight] = tables.WindowGeometry(r, ChartTables::kHeight);
        g[shell::kWidth] = tables.WindowGeometry(r, ChartTables::kWidth);
        return g;
    }
    int colourPixels(const QColor& colour) const {
        const QImage& image = fit.Picture1->image();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Only exact colour matches count, so blended edge pixels are left out and the tests
            // ask for a minimum instead of a fixed number.
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
        }
        return n;
    }

    advanced::FitSolver solver;
    ChartTables tables;
    shell::ProgramState state;
    advancedtest::FakeCharts charts;
    QMdiArea area;
    QAction showFit;
    // Declared last so that it is destroyed first. While shown it is a child of the area, which
    // would otherwise try to delete this member object in its own destructor.
    advanced::frmFit fit{solver, tables, state, charts};
};

TEST_F(FitWindow, ShownAtItsStoredPlaceWithinLimits) {
    struct Case {
        const char* name;
        shell::TwipsGeometry stored;  // top, left, height, width
        QRect want;                   // pixels
    };
    // The stored order is top, left, height, width, while QRect takes x, y, width, height. At 15
    // twips to the pixel, {600, 1500, 3000, 6000} gives x 100, y 40, width 400 and height 200. All
    // zeros still give a usable window of 100 by 67 pixels.
    const Case cases[] = {
        {"first use: no stored place", {0, 0, 0, 0}, QRect(0, 0, 100, 67)},
        {"above and left of the frame", {-450, -300, 3000, 4500}, QRect(0, 0, 300, 200)},
        {"a stored place", {600, 1500, 3000, 6000}, QRect(100, 40, 400, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables.setWindowGeometry(1, ChartTables::kTop, c.stored[shell::kTop]);
        tables.setWindowGeometry(1, ChartTables::kLeft, c.stored[shell::kLeft]);
        tables.setWindowGeometry(1, ChartTables::kHeight, c.stored[shell::kHeight]);
        tables.setWindowGeometry(1, ChartTables::kWidth, c.stored[shell::kWidth]);
        show();
        EXPECT_TRUE(fit.isVisible());
        EXPECT_EQ(fit.mdiArea(), &area);
        EXPECT_EQ(fit.geometry(), c.want);
        EXPECT_TRUE(fit.drawGraph && fit.showResult);
        fit.close();
        EXPECT_FALSE(fit.isVisible());
        EXPECT_FALSE(showFit.isChecked());
        EXPECT_FALSE(fit.drawGraph || fit.showResult);
        EXPECT_EQ(area.subWindowList().size(), 0) << "a hidden fit window is no window of the area";
    }
}

TEST_F(FitWindow, AMaximizedWindowKeepsItsPlaceAndComesBackMaximized) {
    tables.setWindowGeometry(1, ChartTables::kTop, 300);
    tables.setWindowGeometry(1, ChartTables::kLeft, 450);
    tables.setWindowGeometry(1, ChartTables::kHeight, 3000);
    tables.setWindowGeometry(1, ChartTables::kWidth, 4500);
    show();
    fit.move(60, 40);
    fit.close();
    // The move to (60, 40) is stored as left 60 * 15 = 900 and top 40 * 15 = 600.
    EXPECT_EQ(place(), (shell::TwipsGeometry{600, 900, 3000, 4500}));
    EXPECT_EQ(tables.ChartSettings(1, 7), 0.0f);
    EXPECT_TRUE(state.SettingsChanged);

    show();
    fit.showMaximized();
    fit.close();
    EXPECT_EQ(place(), (shell::TwipsGeometry{600, 900, 3000, 4500})) << "the place stays";
    // Setting 7 holds the window state: 0 normal, 1 minimized, 2 maximized. The place is kept
    // apart from it, so leaving the maximized state returns to the old rectangle.
    EXPECT_EQ(tables.ChartSettings(1, 7), 2.0f);
    show();
    EXPECT_TRUE(fit.isMaximized());
    fit.showNormal();
    EXPECT_EQ(fit.geometry(), QRect(60, 40, 300, 200));

    // Before a settings file is written: the state and the normal place.
    fit.move(30, 30);
    fit.showMinimized();
    fit.captureFitWindowPlace();
    EXPECT_EQ(tables.ChartSettings(1, 7), 1.0f);
    // The place is that of the normal window, 30 * 15 = 450, not that of the minimized one, and
    // capturing it does not restore the window.
    EXPECT_EQ(place()[shell::kLeft], 450);
    EXPECT_TRUE(fit.isMinimized());
}

// Twips that are no whole pixels come back exactly while the window stays
// where they put it, save after save; a moved window takes its new place.
TEST_F(FitWindow, AnUnmovedWindowKeepsItsStoredTwipsExactly) {
    // None of these is a multiple of 15. Left 1507 is about 100.5 pixels, so converting the pixels
    // back could not give 1507; the stored numbers themselves have to be kept.
    const shell::TwipsGeometry stored{1000, 1507, 3004, 4501};  // top, left, height, width
    tables.setWindowGeometry(1, ChartTables::kTop, stored[shell::kTop]);
    tables.setWindowGeometry(1, ChartTables::kLeft, stored[shell::kLeft]);
    tables.setWindowGeometry(1, ChartTables::kHeight, stored[shell::kHeight]);
    tables.setWindowGeometry(1, ChartTables::kWidth, stored[shell::kWidth]);
    for (int save = 0; save < 3; ++save) {
        show();
        fit.captureFitWindowPlace();
        EXPECT_EQ(place(), stored) << "capture " << save;
        fit.close();
        EXPECT_EQ(place(), stored) << "close " << save;
    }
    show();
    fit.move(fit.pos() + QPoint(1, 0));
    fit.captureFitWindowPlace();
    // One pixel sideways is enough to take the whole position from the pixels again, so the top
    // also becomes a multiple of 15 and is no longer 1000.
    EXPECT_EQ(place()[shell::kLeft], fit.x() * 15);
    EXPECT_EQ(place()[shell::kTop], fit.y() * 15);
}

TEST_F(FitWindow, With24ChartsItsPlaceIsRow25AndItsStateIsNotKept) {
    charts.count = 24;
    tables.setWindowGeometry(25, ChartTables::kTop, 150);
    tables.setWindowGeometry(25, ChartTables::kHeight, 1500);
    tables.setWindowGeometry(25, ChartTables::kWidth, 3000);
    // Chart 24 is stored as maximized so that the test would notice the fit window reading that
    // state as its own.
    tables.setChartSettings(24, 7, 2.0f);
    show();
    EXPECT_FALSE(fit.isMaximized());
    EXPECT_EQ(fit.geometry(), QRect(0, 10, 200, 100));
    fit.showMaximized();
    fit.close();
    EXPECT_EQ(tables.ChartSettings(24, 7), 2.0f) << "chart 24's own state";
    EXPECT_EQ(place()[shell::kTop], 150);
}

TEST_F(FitWindow, DrawsTheLastFitOnceTheFitsOfARowAreDone) {
    show();
    // Before any fit: no plot, the empty formula and the zeros.
    EXPECT_EQ(fit.str, "y^");
    EXPECT_EQ(colourPixels(Qt::blue), 0);

    // The two terms are the powers 0 and 1 of x, so the fit is a straight line with the
    // coefficients a1 and a2 of the formula checked below.
    std::vector<advanced::TermFunction> line = {advanced::TermFunction::number(0),
                                                advanced::TermFunction::number(1)};
    // The hook has to be set before Solve, since it is how the window learns that a fit was
    // accepted.
    solver.setAcceptedHook([this] { fit.fitStarted(); });
    solver.Solve({1, 2, 3, 4}, {3, 4, 8, 9}, advanced::FitOrder::of(2),
                 advanced::TermFunction::number(1), line);
    // Counting the fit only starts the timer; the formula and the plot change when it fires, so
    // the old text is still expected right after this call.
    fit.fitCounted(4);
    EXPECT_TRUE(fit.Timer1.isActive());
    EXPECT_EQ(fit.str, "y^") << "drawn by the timer, not by the fit";
    ASSERT_TRUE(waitFor([&] { return !fit.Timer1.isActive(); }, 5000));
    EXPECT_EQ(fit.str, "y = a1*x^0 + a2*x^1");
    EXPECT_GT(colourPixels(Qt::blue), 20);
    EXPECT_GT(colourPixels(Qt::red), 20);
    EXPECT_GT(colourPixels(Qt::black), 20);

    // Unticked: hidden, and nothing is drawn any more.
    showFit.setChecked(false);
    fit.hideFitWindow();
    EXPECT_FALSE(fit.isVisible());
    // The old plot is wiped first, so any blue or black pixel found afterwards could come only
    // from the two drawing calls, which must do nothing while the window is off.
    fit.Picture1->Cls();
    fit.drawAll();
    fit.displayResult();
    EXPECT_EQ(colourPixels(Qt::blue), 0);
    EXPECT_EQ(colourPixels(Qt::black), 0);
}

}  // namespace
