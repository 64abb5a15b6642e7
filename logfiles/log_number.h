#pragma once

namespace logfiles {

// Reads the text of one LOG field, [begin, end), as a number: blanks around
// it, an optional sign, digits with at most one decimal character and an
// optional exponent ("12.3456", "-0,25", "1E-05"). Both decimal characters
// are taken, as every reader puts the locale's in place of the other one
// before it reads. The result is the 32-bit float nearest to the text.
//
// Returns false, leaving *value alone, for anything else: an empty or blank
// field, two decimal characters, "inf" or "nan", letters, or a value beyond
// the 32-bit float range.
bool readFloatField(const char* begin, const char* end, float* value);

// The same, starting at `p` and stopping at the first TAB or at `end`,
// whichever comes first. Returns where it stopped; *ok tells whether the text
// before that place is a number (then *value holds it).
const char* scanFloatField(const char* p, const char* end, float* value, bool* ok);

}  // namespace logfiles
