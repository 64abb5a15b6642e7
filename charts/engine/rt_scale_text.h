#pragma once

#include <qwt_text.h>

#include <QString>

namespace charts {

// The text format of the chart control's scale numbers and scale labels.
//
// Qwt measures a scale's texts many times for every layout and paint: each
// number's size, its margins and the label's height, each time from the font
// metrics, and the margins through a lookup by the font's whole description.
// A scrolling chart lays its scales out several times a second with mostly
// the same numbers at new places. Texts of this format are drawn exactly as
// plain texts are, by Qwt's plain-text engine, but what that engine measures
// is kept: a text's size once per font, the margins once per font. The kept
// sizes are forgotten when there are many of them, never stale: a size
// depends on nothing but the font, the flags and the text.
QwtText::TextFormat scaleTextFormat();

// A text of that format, or of Qwt's own choice where the text would be taken
// as rich text (a label of the user's that looks like markup is drawn as it
// always was).
QwtText scaleText(const QString& text);
// The same for a text that keeps its font, colour and flags.
void setScaleText(QwtText& to, const QString& text);

}  // namespace charts
