/*
 * Decides what typed text means in the edit strip and computes the strip's geometry. The functions
 * are independent of each other and hold no state; each returns its result and leaves applying it
 * to the caller. The text rules rely on the shared number readers, so they follow the given
 * decimal characters.
 */
#include "scripts/editor/edit_strip_rules.h"

#include "scripts/runner/script_values.h"

namespace scripts {

std::optional<JumpCount> limitJumpCount(const QString& text, const shell::DecimalChars& dc) {
    if (text.isEmpty()) return JumpCount{QStringLiteral("0"), false};
    bool ok = false;
    const double value = shell::readNumber(text, dc, &ok);
    // Exactly one billion passes unchanged; only a larger value is replaced and flagged as
    // limited.
    if (ok && value > kMaxJumps) return JumpCount{QStringLiteral("1000000000"), true};
    return std::nullopt;
}

FormulaMark formulaCheck(const QString& value, bool waitStep, const shell::DecimalChars& dc) {
    if (value.isEmpty()) return waitStep ? FormulaMark::Unchanged : FormulaMark::Invalid;
    bool ok = false;
    shell::readNumber(value, dc, &ok);
    return ok ? FormulaMark::Valid : FormulaMark::Unchanged;
}

std::optional<int> pollInterval(const QString& text, const shell::DecimalChars& dc) {
    const std::optional<int> ms = toInteger16(text, dc);
    if (!ms || *ms < 0) return std::nullopt;
    return ms;
}

StripLayout placeStrip(const StripInput& in) {
    StripLayout out;
    std::array<int, 7> width = in.colWidth;
    const auto& left = in.colLeft;
    out.cmdExLeft = 60;
    // Controls inside the strip are placed relative to this left edge, hence the "- f" in the
    // lefts below.
    out.frbLeft = left[1] + 75;
    out.frbWidth = left[6] - left[1] + width[6] - 30;
    const int f = out.frbLeft;
    out.comboLeft = {left[2] - f + 30, left[3] - f + 30};
    out.comboWidth = {width[2] + 45, width[3] + 60};
    out.boxLeft[0] = left[4] - f + 60;
    out.boxWidth[0] = width[4] + 45;
    out.boxLeft[1] = left[5] - f + 60;
    out.boxWidth[1] = width[5] + 45;
    bool changed = false;
    if (width[6] < 300) {
        width[6] = 300;
        changed = true;
    }
    out.boxLeft[2] = left[6] - f + 60;
    out.boxWidth[2] = width[6] + 15 - (in.cmdVisible ? in.cmdWidth : 0);
    // The button follows the last visible box.
    out.cmdLeft = out.boxLeft[0];
    for (std::size_t k = 0; k < 3; ++k) {
        // Later boxes overwrite earlier ones; with none visible the button stands at the first
        // box's left.
        if (in.boxVisible[k]) out.cmdLeft = out.boxLeft[k] + out.boxWidth[k];
    }
    const int right = f + out.boxLeft[2] + out.boxWidth[2];
    if (in.listWidth < right + 270 && right + 300 > 0) {
        for (std::size_t k = 1; k <= 6; ++k) {
            // With right at 9700 and a list 9000 wide, a column of 1000 becomes 9000 * 1000 /
            // 10000 = 900. The 64-bit product avoids overflow, and the condition above rules out a
            // zero divisor.
            width[k] = int(qint64(in.listWidth) * width[k] / (right + 300));
        }
        changed = true;
    }
    if (changed) out.colWidth = width;
    return out;
}

}  // namespace scripts
