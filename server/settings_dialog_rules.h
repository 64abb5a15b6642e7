#pragma once

#include <QString>
#include <optional>

#include "shell/number_text.h"

namespace server {

// The rules of the hardware settings dialog that need no window: the check of
// a number field after every change, and the offset and gain of a temperature
// channel when its unit switches between degrees Celsius and Fahrenheit.

struct NumberFieldCheck {
    // The table element takes this value (the text reads as a number).
    std::optional<float> value;
    // The field shows this text instead, with the caret here (a character
    // taken out again, or the element's text for a number out of range).
    std::optional<QString> text;
    int caret = 0;
};

// `text` is the field after the change, `caret` the characters before the
// caret, `current` the table element. A number becomes the element (a number
// beyond the Single range puts the element's text back); anything else loses
// the character just before the caret; an empty field changes nothing.
NumberFieldCheck checkNumberField(const QString& text, int caret, float current,
                                  const shell::DecimalChars& dc);

// The text a number field shows for a table element: the shortest text that
// reads back as the same Single, with the locale's decimal character.
QString fieldText(float value, const shell::DecimalChars& dc);
QString fieldText(double value, const shell::DecimalChars& dc);

inline constexpr int kUnitCelsius = 18;
inline constexpr int kUnitFahrenheit = 19;

struct OffsetGain {
    double offset = 0;
    double gain = 1;
};

// The offset and gain of a channel whose unit box now shows `newUnitText`,
// when that switches the channel between degrees C and F; nothing otherwise.
// `currentUnit` is the channel's unit code before the choice. The shown value
// is (raw - offset) * gain, so the offset moves by 32 / 1.8 divided by the
// Celsius gain and the gain scales by 9/5 or 5/9; the offset is cut to three
// decimals.
std::optional<OffsetGain> temperatureUnitSwitch(const QString& newUnitText, int currentUnit,
                                                OffsetGain current);

}  // namespace server
