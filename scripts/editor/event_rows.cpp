#include "scripts/editor/event_rows.h"

#include <algorithm>

#include "scripts/runner/script_values.h"
#include "shell/time_span.h"

namespace scripts {

namespace {

const QString kJumpTo = QStringLiteral("Jump to");
const QString kPromptUser = QStringLiteral("Prompt User");
const QString kIfPrefix = QStringLiteral("IF ");

// The field holding the target a row names (Value1 of a "Jump to", Value2 of
// a "Prompt User" or an IF step), 0 when the row names none.
int referenceField(const EventTable& t, int row) {
    const QString action = t.actionOf(row);
    if (action.isEmpty()) return 0;
    int field = 0;
    if (action == kJumpTo) {
        field = kValue1Field;
    } else if (action == kPromptUser || t.classOf(row).startsWith(kIfPrefix)) {
        field = kValue2Field;
    }
    if (field == 0 || t.field(row, field).isEmpty()) return 0;
    return field;
}

bool isMarked(const std::vector<bool>& marked, int row) {
    return row >= 0 && row < int(marked.size()) && marked[std::size_t(row)];
}

// Every reference of a step among rows 1..lastRow to a marked row r in
// [from, to] becomes r + delta, within 1..99. All references are read before
// any is written, so each moves exactly once.
void renumber(EventTable& t, int lastRow, const std::vector<bool>& marked, int from, int to,
              int delta) {
    struct Change {
        int row;
        int field;
        int target;
    };
    std::vector<Change> changes;
    for (int j = 1; j <= lastRow; ++j) {
        const int field = referenceField(t, j);
        if (field == 0) continue;
        const QString value = t.field(j, field);
        bool ok = false;
        const int r = value.toInt(&ok);
        if (!ok || QString::number(r) != value) continue;  // "05" names no row here
        if (r < from || r > to || !isMarked(marked, r)) continue;
        changes.push_back({j, field, std::clamp(r + delta, 1, kMaxEventRows)});
    }
    for (const Change& c : changes) t.setField(c.row, c.field, QString::number(c.target));
}

void copyFields(EventTable& t, int to, int from) {
    for (int f = kClassField; f <= kJumpCounterField; ++f) t.setField(to, f, t.field(from, f));
}

void clearFields(EventTable& t, int row) {
    for (int f = kClassField; f <= kJumpCounterField; ++f) t.setField(row, f, QString());
}

// Marks the row a cell names, when the cell reads as the number of a list row.
void markTarget(std::vector<RowStyle>& styles, const QString& cell, const shell::DecimalChars& dc) {
    if (cell.isEmpty()) return;
    const std::optional<int> n = toInteger16(cell, dc);
    if (n && *n >= 1 && *n <= int(styles.size())) styles[std::size_t(*n - 1)].target = true;
}

}  // namespace

std::array<QString, 5> eventCells(const EventTable& t, int row, const shell::DecimalChars& dc) {
    const QString cls = t.classOf(row);
    const QString action = t.actionOf(row);
    const QString v1 = t.rawValue(row, 1);
    return {cls, action, action == QLatin1String("Wait") ? shell::FormatTimeSpan(v1, dc) : v1,
            t.rawValue(row, 2),
            cls.contains(QLatin1String("Fit")) ? QString() : t.rawValue(row, 3)};
}

std::vector<RowStyle> colourEventList(const std::vector<ListRow>& rows,
                                      const shell::DecimalChars& dc) {
    std::vector<RowStyle> styles(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ListRow& row = rows[i];
        RowStyle& s = styles[i];
        const auto is = [&row](const char* name) { return row.action == QLatin1String(name); };
        if (is("Jump to")) {
            s.colour = RowColour::Magenta;
        } else if (is("Record") || is("Play") || is("Pause") || is("Resume") || is("Stop")) {
            s.colour = RowColour::Red;
            s.bold = true;
        } else if (is("Wait") || is("Prompt User")) {
            s.colour = RowColour::Green;
            s.bold = true;
        } else if (is("Execute Script")) {
            s.colour = RowColour::Blue;
        } else if (is("Inform User")) {
            s.colour = RowColour::Green;
        }
        if (is("Jump to")) markTarget(styles, row.value1, dc);
        if (is("Prompt User")) markTarget(styles, row.value2, dc);
        if (row.cls.startsWith(kIfPrefix)) {
            s.colour = RowColour::Magenta;
            s.bold = false;
            markTarget(styles, row.value2, dc);
        }
    }
    return styles;
}

bool refersTo(const EventTable& t, int j, int r) {
    const int field = referenceField(t, j);
    return field != 0 && t.field(j, field) == QString::number(r);
}

CopiedRow copyEventRow(const EventTable& t, int row) {
    CopiedRow c;
    c[0] = QString::number(row);
    for (int f = kClassField; f <= kJumpCounterField; ++f) c[std::size_t(f)] = t.field(row, f);
    return c;
}

bool isStepRow(const EventTable& t, int row) {
    const QString cls = t.classOf(row);
    return !cls.isEmpty() && cls != QLatin1String("0");
}

bool shiftUp(EventTable& t, int index, const std::vector<bool>& marked) {
    const int steps = t.filledRows();
    if (steps >= kMaxEventRows || index < 1 || index > steps + 1) return false;
    // The empty row after the steps takes the last of them.
    for (int i = steps + 1; i > index; --i) copyFields(t, i, i - 1);
    // Whatever stood after that empty row was never listed; it must not join
    // the steps now.
    if (steps + 2 <= kMaxEventRows && isStepRow(t, steps + 2)) clearFields(t, steps + 2);
    renumber(t, steps + 1, marked, index, steps + 1, +1);
    return true;
}

void shiftDown(EventTable& t, int index, const std::vector<bool>& marked) {
    const int steps = t.filledRows();
    if (index < 1 || index > steps) return;
    for (int i = index; i < steps; ++i) copyFields(t, i, i + 1);
    // The last step's old row becomes the empty row after the steps.
    if (steps < kMaxEventRows) {
        copyFields(t, steps, steps + 1);
    } else {
        clearFields(t, steps);
    }
    renumber(t, steps - 1, marked, index, steps + 1, -1);
}

void pasteEventRow(EventTable& t, int index, const CopiedRow& copied) {
    for (int f = kClassField; f <= kJumpCounterField; ++f) {
        t.setField(index, f, copied[std::size_t(f)]);
    }
}

}  // namespace scripts
