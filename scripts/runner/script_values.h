#pragma once

#include <QString>
#include <optional>

#include "shell/number_text.h"

// How script steps read their value texts as numbers: with the locale's
// decimal character (the other one is accepted too), blanks around allowed.
// A text that does not read gives nothing, and the step that needs it decides.
namespace scripts {

// A 32-bit float; nothing for no number or one out of its range.
std::optional<float> toSingle(const QString& text, const shell::DecimalChars& dc);
// A 64-bit float.
std::optional<double> toDouble(const QString& text, const shell::DecimalChars& dc);
// A 16-bit integer, rounded to the nearest (halves to even); nothing out of range.
std::optional<int> toInteger16(const QString& text, const shell::DecimalChars& dc);

}  // namespace scripts
