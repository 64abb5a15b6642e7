#pragma once

#include <QString>
#include <optional>

#include "shell/number_text.h"

namespace options {

// The corrections the options dialog's text boxes make to their own text. Each
// returns the text the box holds once its change handler has run to the end
// (the corrected text raises the handler once more, which then keeps it).

// Autosave minutes: no number -> "60"; a whole number (halves to even) below 1
// or beyond the 16-bit range -> "1"; any other number stays as typed ("1.5").
QString autosaveTimeText(const QString& text, const shell::DecimalChars& dc);

// Screen-saver minutes: no number -> "10"; below 0.5 (or beyond a float) ->
// "0.5" with the locale's decimal character.
QString screenSaverTimeText(const QString& text, const shell::DecimalChars& dc);

// Normalization temperature: a number stays; anything else (the empty box too)
// gives the stored text back.
QString normTempText(const QString& text, const QString& stored, const shell::DecimalChars& dc);

// A check box value or an option index as stored ("0", "1", " 2 "): a 16-bit
// whole number, halves to even; nothing when the text is no such number.
std::optional<int> storedIndex(const QString& text, const shell::DecimalChars& dc);

// A number text as a float; nothing when it is no number or beyond a float.
std::optional<float> floatOf(const QString& text, const shell::DecimalChars& dc);

}  // namespace options
