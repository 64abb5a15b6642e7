#pragma once

#include <QString>
#include <array>
#include <optional>

#include "shell/number_text.h"

// The rules of the editor's in-place edit strip and its poll box, without the
// window: how a typed jump count is limited, how the formula check
// colours a box, and where the strip's controls stand over the list's columns.
namespace scripts {

// The jump count of a "Jump to" step (its Value2 box).
inline constexpr double kMaxJumps = 1000000000.0;
struct JumpCount {
    QString text;
    bool limited = false;  // "Number of jumps limited to one billion !"
};
// Empty becomes "0", a number above one billion "1000000000"; nothing for
// every other text (kept as it is, also one that is no number).
std::optional<JumpCount> limitJumpCount(const QString& text, const shell::DecimalChars& dc);

// The formula check after a key release in a value box, from the value of the
// box's text as a formula (`EvaluateFormula`, "" for none).
enum class FormulaMark {
    Invalid,    // red, tooltip "Invalid Expression"
    Valid,      // blue, tooltip the value
    Unchanged,  // colour and tooltip stay
};
FormulaMark formulaCheck(const QString& value, bool waitStep, const shell::DecimalChars& dc);

// The poll box of the hidden remote option: the interval in ms (0..32767,
// halves to the even neighbour); nothing for any other text.
std::optional<int> pollInterval(const QString& text, const shell::DecimalChars& dc);

// Where the strip's controls stand over the selected row, in twips, with the
// list's column k (1 "Nr." .. 6 "Value3") at colLeft[k] with colWidth[k]
// (index 0 unused) in a list `listWidth` wide; lefts relative to the list,
// those of the controls inside the strip relative to the strip.
struct StripInput {
    std::array<int, 7> colLeft{};
    std::array<int, 7> colWidth{};
    int listWidth = 0;
    bool cmdVisible = false;
    int cmdWidth = 285;
    std::array<bool, 3> boxVisible{};
};
struct StripLayout {
    int cmdExLeft = 0;
    int frbLeft = 0;
    int frbWidth = 0;
    std::array<int, 2> comboLeft{};
    std::array<int, 2> comboWidth{};
    std::array<int, 3> boxLeft{};
    std::array<int, 3> boxWidth{};
    int cmdLeft = 0;
    // New widths of columns 1..6 when the list must change them: the Value3
    // column is at least 300 wide, and all columns narrow in proportion when
    // the strip would end less than 270 before the list's right edge.
    std::optional<std::array<int, 7>> colWidth;
};
StripLayout placeStrip(const StripInput& in);

}  // namespace scripts
