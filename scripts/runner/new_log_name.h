#pragma once

#include <QString>
#include <functional>

#include "shell/number_text.h"

namespace scripts {

// The names of "New LOG File". A name whose last character before its
// four-character extension is a digit is numbered: its trailing number,
// raised by the count of numbered files made so far in this program run,
// gives the file (run7.txt, run8.txt, ... in a loop; run007.txt gives run7.txt).
// No name ever replaces an earlier measurement: a numbered name passes over
// the numbers whose file exists (the count moves on with it, so the next file
// follows the one made), and any other name that exists, or a numbered one
// that runs out of numbers, takes the first free "(n)" form of itself.
class NewLogNames {
public:
    using Exists = std::function<bool(const QString&)>;

    // `exists` tells whether a file of that name exists; the file system
    // unless given.
    explicit NewLogNames(Exists exists = {});

    // The file for the evaluated Value1 `name` (four characters or more).
    QString nextName(const QString& name, const shell::DecimalChars& dc);

    // `NewLogCounter`: added to the trailing number of the next numbered name.
    int NewLogCounter() const { return m_counter; }

private:
    bool exists(const QString& name) const;

    Exists m_exists;
    int m_counter = 0;  // a 16-bit count: it stops at 32767
};

}  // namespace scripts
