/*
 * Checks the rules behind the script editor's event list and edit strip without opening a window.
 * Tables are built with tableOf, turned into display rows by listOf and styled by colourEventList,
 * whose target marks tell shiftUp and shiftDown which references to renumber. The move tests
 * therefore take the marks from the unmoved table, shift the rows and only then paste into the
 * opened one. The strip tests at the end need no table and pass plain inputs.
 */
#include <gtest/gtest.h>

#include "scripts/editor/edit_strip_rules.h"
#include "scripts/editor/event_rows.h"
#include "tests/shell/qstring_printer.h"

using namespace scripts;

namespace {

const shell::DecimalChars kPoint = shell::DecimalChars::point();

// A table from rows of Class, Action, Value1, Value2, Value3.
EventTable tableOf(const std::vector<std::vector<const char*>>& rows) {
    EventTable t;
    int i = 0;
    for (const auto& r : rows) {
        ++i;
        t.setField(i, kReservedField, QStringLiteral("0"));
        for (std::size_t f = 0; f < r.size(); ++f) {
            t.setField(i, kClassField + int(f), QString::fromUtf8(r[f]));
        }
    }
    return t;
}

// The rows as the list shows them, with its empty last row.
std::vector<ListRow> listOf(const EventTable& t) {
    std::vector<ListRow> rows;
    // eventListCount takes in the empty last row where the list shows one, so that row gets a
    // style too. The cells used are Class, Action, Value1 and Value2; Value3 plays no part in the
    // styles.
    for (int r = 1; r <= t.eventListCount(); ++r) {
        const auto c = eventCells(t, r, kPoint);
        rows.push_back({c[0], c[1], c[2], c[3]});
    }
    return rows;
}

std::vector<bool> marksOf(const EventTable& t) {
    // Indexed by row number, so entry 0 is unused and styles[0] goes to marks[1]. The vector has
    // room for a full table, and rows past the list stay false.
    std::vector<bool> marks(kMaxEventRows + 2, false);
    const std::vector<RowStyle> styles = colourEventList(listOf(t), kPoint);
    for (std::size_t i = 0; i < styles.size(); ++i) marks[i + 1] = styles[i].target;
    return marks;
}

QStringList column(const EventTable& t, int field) {
    QStringList c;
    for (int r = 1; r <= t.filledRows(); ++r) c << t.field(r, field);
    return c;
}

}  // namespace

TEST(EventListCells, WaitInTimeFormAndNoValue3ForFits) {
    const EventTable t = tableOf({{"System", "Wait", "90", "x", "y"},
                                  {"Make Fit", "1:Fit Glc", "1", "2", "hidden"},
                                  {"System", "Beep", "90"}});
    // 90 seconds are one minute and 30 seconds. Only the shown cell is converted: the stored value
    // is still "90", and a Beep with the same Value1 is shown unchanged.
    EXPECT_EQ(eventCells(t, 1, kPoint)[2], "00:01:30");
    EXPECT_EQ(t.rawValue(1, 1), "90");
    EXPECT_EQ(eventCells(t, 2, kPoint)[4], "");
    EXPECT_EQ(eventCells(t, 3, kPoint)[2], "90");
}

TEST(EventListStyles, ColoursByActionAndTargetMarks) {
    using C = RowColour;
    struct Case {
        const char* name;
        std::vector<ListRow> rows;
        std::vector<RowStyle> styles;
    };
    const RowStyle plain{};
    const RowStyle target{C::Black, false, true};
    // Targets are row numbers from 1. For the prompts, "2" in row 3 marks row 2, while "0" and the
    // empty text mark nothing. "2.5" rounds to the even 2, and "9" in a list of three rows is
    // ignored. A named row keeps its own colour and gains the mark, as row 1 does when rows 2 and
    // 3 both name it.
    const Case cases[] = {
        {"a jump in row 3 to row 7",
         {{"System", "Beep"}, {}, {"System", "Jump to", "7"}, {}, {}, {}, {}},
         {plain, plain, {C::Magenta, false, false}, plain, plain, plain, target}},
        {"styles by action",
         {{"System", "Record"},
          {"System", "Wait", "00:00:05"},
          {"System", "Execute Script"},
          {"System", "Inform User"},
          {"System", "Stop"},
          {"System", "Play"}},
         {{C::Red, true, false},
          {C::Green, true, false},
          {C::Blue, false, false},
          {C::Green, false, false},
          {C::Red, true, false},
          {C::Red, true, false}}},
        {"prompt: 0 and empty name no row, 2 does",
         {{"System", "Prompt User", "a", "0"},
          {"System", "Prompt User", "b", ""},
          {"System", "Prompt User", "c", "2"}},
         {{C::Green, true, false}, {C::Green, true, true}, {C::Green, true, false}}},
        {"an IF step is magenta and plain and marks its Value2",
         {{"IF A", ">", "5", "2"}, {"IF Glc", "Record", "1", "x"}},
         {{C::Magenta, false, false}, {C::Magenta, false, true}}},
        {"targets that are no number, 0 or past the end",
         {{"System", "Jump to", "abc"}, {"System", "Jump to", "0"}, {"System", "Jump to", "9"}},
         {{C::Magenta, false, false}, {C::Magenta, false, false}, {C::Magenta, false, false}}},
        {"a fraction rounds to even, 05 names row 5",
         {{"System", "Jump to", "2.5"}, {"System", "Jump to", "05"}, {}, {}, {}},
         {{C::Magenta, false, false}, {C::Magenta, false, true}, plain, plain, target}},
        {"a row named twice keeps its own style",
         {{"System", "Wait", "1"}, {"System", "Jump to", "1"}, {"IF B", "<", "0", "1"}},
         {{C::Green, true, true}, {C::Magenta, false, false}, {C::Magenta, false, false}}},
        {"an empty list", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colourEventList(c.rows, kPoint), c.styles);
    }
}

TEST(EventRowMoves, PasteAndDeleteRenumberMarkedTargets) {
    struct Case {
        const char* name;
        EventTable table;
        enum { Paste, Delete } op;
        int row;
        int field;  // the column compared after the move
        QStringList expected;
    };
    // In the first case row 2 is opened, so the jump moves from row 6 to 7 and its target from 3
    // to 4; the Wait's "3" is a duration and stays. Targets 5 and 6 become 6 and 7, although
    // raising 5 first makes it look like the other marked target. Deleting row 4 under a jump to 4
    // gives 3, but a reference to 1 does not fall to 0.
    const Case cases[] = {
        {"paste above a jump and its target",
         tableOf({{"System", "Beep"},
                  {"System", "Beep"},
                  {"System", "Wait", "3"},
                  {"System", "Beep"},
                  {"System", "Beep"},
                  {"System", "Jump to", "3"}}),
         Case::Paste,
         2,
         kValue1Field,
         {"", "P", "", "3", "", "", "4"}},
        {"two neighbouring targets each move once",
         tableOf({{"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"System", "Jump to", "5"},
                  {"System", "Jump to", "6"}}),
         Case::Paste,
         3,
         kValue1Field,
         {"", "", "P", "", "", "", "", "", "6", "7"}},
        {"delete the target's row's predecessor",
         tableOf({{"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"System", "Jump to", "4"}}),
         Case::Delete,
         4,
         kValue1Field,
         {"", "", "", "", "", "3"}},
        {"a reference to row 1 stays at 1 when row 1 goes",
         tableOf({{"S", "A"}, {"System", "Prompt User", "text", "1"}}),
         Case::Delete,
         1,
         kValue2Field,
         {"1"}},
        {"05 marks row 5 but is not renumbered",
         tableOf({{"System", "Jump to", "05"}, {"S", "A"}, {"S", "A"}, {"S", "A"}, {"S", "A"}}),
         Case::Paste,
         1,
         kValue1Field,
         {"P", "05", "", "", "", ""}},
        {"a prompt's 0 is no reference",
         tableOf({{"System", "Prompt User", "t", "0"}, {"S", "A"}}),
         Case::Paste,
         1,
         kValue2Field,
         {"P", "0", ""}},
        {"IF steps follow their Value2",
         tableOf({{"S", "A"}, {"S", "A"}, {"IF A", ">", "2", "2"}}),
         Case::Delete,
         1,
         kValue2Field,
         {"", "1"}},
        {"an IF step's Value1 is no reference",
         tableOf({{"System", "Jump to", "3"},
                  {"S", "A"},
                  {"S", "A"},
                  {"S", "A"},
                  {"IF A", ">", "3", "4"}}),
         Case::Paste,
         2,
         kValue1Field,
         {"4", "P", "", "", "", "3"}},
    };
    // Entry 0 is the row the copy was taken from, followed by Class, Action, Value1 to Value3 and
    // the jump counter. The class "P" lets the comparison below recognise the pasted row.
    CopiedRow copied{"9", "P", "Q", "", "", "", ""};
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be taken before the shift, because the marks are indexed by the row numbers that
        // the references still name.
        const std::vector<bool> marks = marksOf(c.table);
        if (c.op == Case::Paste) {
            ASSERT_TRUE(shiftUp(c.table, c.row, marks));
            pasteEventRow(c.table, c.row, copied);
        } else {
            shiftDown(c.table, c.row, marks);
        }
        QStringList got;
        for (int r = 1; r <= c.table.filledRows(); ++r) {
            // The pasted row by its class, the others by the compared column.
            got << (c.table.classOf(r) == "P" ? QStringLiteral("P") : c.table.field(r, c.field));
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(EventRowMoves, CopyPasteAndDeleteKeepEveryStep) {
    EventTable t = tableOf({{"System", "Wait", "90"},
                            {"Make Fit", "1:Fit Glc", "1", "2", "v3"},
                            {"System", "Jump to", "1", "5"}});
    t.setField(3, kJumpCounterField, QStringLiteral("4"));
    // The copy holds the stored values: seconds, a fit's Value3, the counter.
    const CopiedRow fit = copyEventRow(t, 2);
    // Value3 is part of the copy although the list hides it for a fit; otherwise pasting would
    // lose it.
    EXPECT_EQ(fit, (CopiedRow{"2", "Make Fit", "1:Fit Glc", "1", "2", "v3", ""}));
    EXPECT_EQ(copyEventRow(t, 1)[3], "90");
    EXPECT_EQ(copyEventRow(t, 3)[6], "4");

    // The empty row after the steps is no step: deleting it changes nothing.
    shiftDown(t, 4, marksOf(t));
    EXPECT_EQ(t.filledRows(), 3);
    // Deleting the last step leaves no copy of it behind.
    shiftDown(t, 3, marksOf(t));
    EXPECT_EQ(column(t, kActionField), (QStringList{"Wait", "1:Fit Glc"}));
    EXPECT_EQ(t.eventListCount(), 3);

    // Opening a row past the empty one is refused.
    EXPECT_FALSE(shiftUp(t, 5, marksOf(t)));
    // Pasting on the empty row appends.
    ASSERT_TRUE(shiftUp(t, 3, marksOf(t)));
    pasteEventRow(t, 3, fit);
    EXPECT_EQ(column(t, kValue3Field), (QStringList{"", "v3", "v3"}));
}

TEST(EventRowMoves, AFullScriptRefusesAPasteAndLosesNothing) {
    std::vector<std::vector<const char*>> rows(99, {"System", "Beep"});
    rows[98] = {"System", "Stop"};
    EventTable t = tableOf(rows);
    // All 99 rows are taken, so opening one would push the last step out. The refusal has to leave
    // the table as it was.
    EXPECT_FALSE(shiftUp(t, 5, marksOf(t)));
    EXPECT_EQ(t.filledRows(), 99);
    EXPECT_EQ(t.actionOf(99), "Stop");

    // With 98 steps the list shows no empty row, and yet the last step moves
    // into row 99 instead of being pushed out.
    shiftDown(t, 1, marksOf(t));
    EXPECT_EQ(t.filledRows(), 98);
    EXPECT_EQ(t.eventListCount(), 98);
    EXPECT_EQ(t.classOf(99), "");
    ASSERT_TRUE(shiftUp(t, 1, marksOf(t)));
    EXPECT_EQ(t.filledRows(), 99);
    EXPECT_EQ(t.actionOf(99), "Stop");

    // A jump in the last row naming itself moves with it into row 99.
    EventTable j = tableOf(std::vector<std::vector<const char*>>(97, {"S", "A"}));
    j.setField(98, kClassField, "System");
    j.setField(98, kActionField, "Jump to");
    j.setField(98, kValue1Field, "98");
    // The jump sits in row 98 and names 98, so both its place and its Value1 have to become 99.
    // That works only if the last listed row can carry a mark as well.
    ASSERT_TRUE(shiftUp(j, 1, marksOf(j)));
    EXPECT_EQ(j.rawValue(99, 1), "99");
}

TEST(EventRowMoves, StepsBehindAHoleDoNotJoinTheList) {
    // A file may hold steps after an empty row; the list never showed them.
    EventTable t = tableOf({{"S", "A"}, {"", ""}, {"S", "Hidden"}});
    // The step in row 1 moves into the gap in row 2, right in front of the hidden step in row 3.
    // Closing the gap must not bring that step into the list, so just the new row and the old one
    // are expected.
    ASSERT_TRUE(shiftUp(t, 1, marksOf(t)));
    pasteEventRow(t, 1, CopiedRow{"1", "S", "New", "", "", "", ""});
    EXPECT_EQ(column(t, kActionField), (QStringList{"New", "A"}));
}

TEST(EditStripRules, JumpCountLimit) {
    struct Case {
        const char* text;
        std::optional<QString> result;
        bool limited;
    };
    // No result means that the text can stay as it is, which holds for 1000000000 itself and for a
    // formula such as A+1. 1000000000.5 is above the limit and is cut back to it. The empty text
    // becomes "0" without counting as limited.
    const Case cases[] = {
        {"", QStringLiteral("0"), false},    {"2000000000", QStringLiteral("1000000000"), true},
        {"1000000000", std::nullopt, false}, {"1000000000.5", QStringLiteral("1000000000"), true},
        {"12", std::nullopt, false},         {"A+1", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<JumpCount> j = limitJumpCount(QString::fromUtf8(c.text), kPoint);
        ASSERT_EQ(j.has_value(), c.result.has_value());
        if (!j) continue;
        EXPECT_EQ(j->text, *c.result);
        EXPECT_EQ(j->limited, c.limited);
    }
}

TEST(EditStripRules, PollIntervalAndFormulaCheck) {
    struct Poll {
        const char* text;
        std::optional<int> ms;
    };
    // 0 and 32767 are both accepted, while -5 and 40000 give no interval. 12.5 gives 12, which
    // cutting off and rounding half to even would both produce, so this case does not tell them
    // apart.
    const Poll polls[] = {{"abc", std::nullopt},
                          {"250", 250},
                          {"0012", 12},
                          {"-5", std::nullopt},
                          {"40000", std::nullopt},
                          {"", std::nullopt},
                          {"0", 0},
                          {"32767", 32767},
                          {"12.5", 12}};
    for (const Poll& p : polls) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(pollInterval(QString::fromUtf8(p.text), kPoint), p.ms);
    }
    EXPECT_EQ(formulaCheck("", false, kPoint), FormulaMark::Invalid);
    // The flag makes a difference for the empty text, turning Invalid into Unchanged, whereas "3"
    // is Valid with or without it.
    EXPECT_EQ(formulaCheck("", true, kPoint), FormulaMark::Unchanged);
    EXPECT_EQ(formulaCheck("3", false, kPoint), FormulaMark::Valid);
    EXPECT_EQ(formulaCheck("3", true, kPoint), FormulaMark::Valid);
}

TEST(EditStripRules, TheStripFollowsTheColumns) {
    StripInput in;
    // Six columns of 2000 twips side by side in a wide list.
    for (std::size_t k = 1; k <= 6; ++k) {
        // Columns count from 1, so column 6 starts at 10000 and ends at 12000, well inside the
        // list's 20000.
        in.colLeft[k] = int(k - 1) * 2000;
        in.colWidth[k] = 2000;
    }
    in.listWidth = 20000;
    in.boxVisible = {true, true, false};
    StripLayout at = placeStrip(in);
    EXPECT_EQ(at.frbLeft, 75);
    EXPECT_EQ(at.frbWidth, 10000 + 2000 - 30);
    // Positions within the strip are relative to its left edge at 75, hence the subtraction:
    // column 2 starts at 2000, which puts the first combo at 1955.
    EXPECT_EQ(at.comboLeft[0], 2000 - 75 + 30);
    EXPECT_EQ(at.comboWidth[1], 2060);
    EXPECT_EQ(at.boxLeft[2], 10000 - 75 + 60);
    // The button follows the last visible box.
    EXPECT_EQ(at.cmdLeft, at.boxLeft[1] + at.boxWidth[1]);
    EXPECT_FALSE(at.colWidth.has_value());

    // A Value3 column narrower than 300 is widened to 300.
    in.colWidth[6] = 100;
    at = placeStrip(in);
    ASSERT_TRUE(at.colWidth.has_value());
    EXPECT_EQ((*at.colWidth)[6], 300);

    // A strip ending less than 270 before the list's edge narrows every
    // column so that it ends 300 before it.
    in.colWidth[6] = 2000;
    in.listWidth = 12000;
    at = placeStrip(in);
    ASSERT_TRUE(at.colWidth.has_value());
    const int right = at.frbLeft + at.boxLeft[2] + at.boxWidth[2];
    // Multiplying before dividing keeps the precision in integer arithmetic: with `right` at 12000
    // this would be 24000000 / 12300 = 1951. `right` is taken from the returned layout, so the
    // positions in it still belong to the old widths.
    EXPECT_EQ((*at.colWidth)[1], 12000 * 2000 / (right + 300));
    EXPECT_EQ((*at.colWidth)[6], (*at.colWidth)[1]);
}
