#pragma once

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "scripts/runner/event_table.h"
#include "shell/number_text.h"

// The rows of the script editor's event list without the window: what each
// cell shows, how each row is styled and which rows are jump targets, and the
// row moves (copy, insert, delete, paste) that renumber the references of the
// branching steps.
namespace scripts {

// The five cells of a list row after its number: Class, Action, Value1,
// Value2, Value3 as the list shows them (the waiting time of a "Wait" in its
// time form, no Value3 for a class containing "Fit").
std::array<QString, 5> eventCells(const EventTable& table, int row, const shell::DecimalChars& dc);

// The cells a row's style is read from.
struct ListRow {
    ListRow(QString c = {}, QString a = {}, QString v1 = {}, QString v2 = {})
        : cls(std::move(c)), action(std::move(a)), value1(std::move(v1)), value2(std::move(v2)) {}
    QString cls;
    QString action;
    QString value1;
    QString value2;
};

enum class RowColour { Black, Red, Green, Blue, Magenta };

// A row's look: the colour and weight of its Class, Action and Value1 cells,
// and whether its "Nr." cell carries the jump-target mark (magenta, bold).
struct RowStyle {
    RowColour colour = RowColour::Black;
    bool bold = false;
    bool target = false;

    bool operator==(const RowStyle& o) const {
        return colour == o.colour && bold == o.bold && target == o.target;
    }
};

// `colourEventList` without the window: the style of each list row (index 0
// is list row 1).
std::vector<RowStyle> colourEventList(const std::vector<ListRow>& rows,
                                      const shell::DecimalChars& dc);

// Whether row j names row r as its target in the form that row moves follow:
// a "Jump to" by its Value1, a "Prompt User" or an IF step by its Value2, the
// value being the number written plainly ("05" names no row here).
bool refersTo(const EventTable& table, int j, int r);

// `CopiedRow`: slot 0 the row's number, 1..5 Class, Action, Value1..Value3,
// 6 the remaining jumps. Shared with the advanced data editor, which pastes
// and copies the same slots.
using CopiedRow = std::array<QString, 7>;
CopiedRow copyEventRow(const EventTable& table, int row);

// `shiftUp`: opens row `index` (1 up to the empty row after the steps),
// moving the steps from there down by one and raising the references to the
// rows that carry the target mark (`marked`, by row number). False, with
// nothing changed, when the script holds 99 steps (no step is pushed out) or
// `index` lies beyond the empty row. Row `index` keeps its old content until
// the caller fills it.
bool shiftUp(EventTable& table, int index, const std::vector<bool>& marked);

// `shiftDown`: deletes step `index`, moving the steps below it up by one and
// lowering the references to marked rows (a reference to the deleted row moves
// to the row before it). The empty row after the steps is no step: deleting it
// changes nothing.
void shiftDown(EventTable& table, int index, const std::vector<bool>& marked);

// Fills row `index` with a copied row (fields 1..6 from slots 1..6).
void pasteEventRow(EventTable& table, int index, const CopiedRow& copied);

// Whether a row holds a step (its Class is neither "" nor "0").
bool isStepRow(const EventTable& table, int row);

}  // namespace scripts
