#pragma once

#include <QChar>
#include <QString>
#include <optional>

#include "shell/number_text.h"
#include "shell/pen_table.h"

namespace shell {

// What a formula may read besides its own text: the pens of the open chart
// windows with their newest values, and the script variables. The chart
// windows' and the script runner's owners implement it.
class FormulaSources : public PenTable {
public:
    // `Rows`: the index of the newest data row.
    virtual int rows() const = 0;
    // `AdvPoints`(row): the newest point of an advanced-data row; nothing for
    // a row outside the table.
    virtual std::optional<int> advPoints(int row) const = 0;
    // `getG`(pen, position) of chart window `chart`; nothing when the window
    // does not answer.
    virtual std::optional<double> getG(int chart, int pen, int position) const = 0;
    // `ScriptVars`: 0..3 the variables A, B, C, D; 4..13 A0..A9.
    virtual QString scriptVar(int index) const = 0;
};

constexpr int kScriptVarCount = 14;

// The text of a formula's value, or "" when it has none. A formula holds
// numbers (with the locale's decimal character, E notation), + - * / ^, SIN,
// COS, TAN, LOG (natural), PI, E^, parentheses, the script variables A..D and
// A0..A9 and the names of drawn pens. Case and blanks do not matter. Functions
// take the number written right after them (SIN0.5 is SIN(0.5)); all
// functions, then ^, /, * and + are applied in turn, each left to right.
// Reads its sources, changes nothing.
QString EvaluateFormula(const QString& formula, const FormulaSources& sources,
                        const DecimalChars& dc);

// Whether the whole text is one formula with a value: a number, a variable
// alone, or an expression whose names and numbers stand apart. A variable or
// PI written directly before a number ("C1", "D4", "PI2"), or two numbers
// apart only by blanks ("1 2"), make a text that `EvaluateFormula` would still
// read, by gluing texts together; such a text is a label, not a formula.
bool IsWholeFormula(const QString& formula, const FormulaSources& sources,
                    const DecimalChars& dc);

// The rewritten form that the two functions below work on: names, operators
// and parentheses become these characters of the private use area, which no
// formula may contain.
namespace formula {
constexpr char16_t kSin = 0xE000;
constexpr char16_t kCos = 0xE001;
constexpr char16_t kTan = 0xE002;
constexpr char16_t kLog = 0xE003;
constexpr char16_t kVar0 = 0xE010;  // A0..A9: kVar0 + digit
constexpr char16_t kPi = 0xE020;
constexpr char16_t kOpen = 0xE021;
constexpr char16_t kClose = 0xE022;
constexpr char16_t kPlus = 0xE023;
constexpr char16_t kTimes = 0xE024;
constexpr char16_t kDivide = 0xE025;
constexpr char16_t kPower = 0xE026;
}  // namespace formula

// Value of a rewritten text without parentheses: LOG, TAN, COS, SIN, power,
// divide, times and plus applied in this order. "" stays "".
QString EvaluateFlat(const QString& text, QChar decimal);

// Applies one operator or function token throughout a rewritten text without
// parentheses, first occurrence to last; "" when an operand is missing or the
// arithmetic fails. A text without the token comes back unchanged.
QString ApplyOperator(char16_t token, const QString& text, QChar decimal);

}  // namespace shell
