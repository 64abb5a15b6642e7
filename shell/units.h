#pragma once

#include <QString>
#include <QVariant>

#include "shell/number_text.h"

namespace shell {

// Measurement units are stored as codes -1..18 in the numeric tables and shown
// as texts. The texts hold "µ" (U+00B5), "°" (U+00B0) and "²" (U+00B2), which
// are the single bytes B5, B0 and B2 in files and on the wire (toCp1252).
constexpr int kFirstUnitCode = -1;
constexpr int kLastUnitCode = 18;

// The text of a unit code; "" for a code outside the table (19, 2.5).
QString unitText(double code);
// The code of a unit text, compared case-sensitively ("µM" is not "µm");
// 0 for a text outside the table.
int unitCode(const QString& text);

// Either direction, for callers that hold a code or a text: a number, or a
// text that reads as a number ("2", "2.0"), gives the unit text; any other
// text gives its code as an int. Outside the table the result is an invalid
// QVariant, which reads as "" through toString() and as 0 through toInt().
QVariant UnitCodeText(const QVariant& codeOrText, const DecimalChars& dc);

}  // namespace shell
