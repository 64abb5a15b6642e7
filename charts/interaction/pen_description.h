#pragma once

#include <QString>
#include <array>
#include <functional>

#include "shell/number_text.h"

namespace charts {

// What a pen's description reads beside the pen's own slots: the server names,
// the advanced data table and the number form.
struct PenDescriptionSources {
    QString PrimaryServer;
    QString AdditionalServer;  // "none" when there is none
    int AdvCount = 0;          // its last row holds the additional server's results
    // `AdvData`(row, field); empty: every field reads "".
    std::function<QString(int row, int field)> advData;
    shell::DecimalChars dc;

    QString AdvData(int row, int field) const { return advData ? advData(row, field) : QString(); }
};

using PenSlots = std::array<float, 32>;

// `CreateLabelInfo`: the pen's value as a formula over its sources, after the
// name its legend label shows: "<label> = " and the primary source (device
// channel, user data field, additional server result or advanced row), the
// operator, weight and secondary source when there is one, and the baseline
// shift or two-point conversion around it. Numbers in the general form with
// seven significant digits. The pieces are joined as they are, blanks and all.
QString CreateLabelInfo(const QString& labelText, const PenSlots& S,
                        const PenDescriptionSources& sources);

}  // namespace charts
