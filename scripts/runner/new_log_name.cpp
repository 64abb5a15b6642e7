#include "scripts/runner/new_log_name.h"

#include <QFileInfo>
#include <algorithm>

#include "recording/log_files.h"
#include "scripts/runner/script_values.h"

namespace scripts {

namespace {

constexpr int kExtension = 4;  // ".txt"
constexpr int kMaxInteger16 = 32767;
const QString kTxt = QStringLiteral(".txt");

}  // namespace

NewLogNames::NewLogNames(Exists exists) : m_exists(std::move(exists)) {}

bool NewLogNames::exists(const QString& name) const {
    return m_exists ? m_exists(name) : QFileInfo::exists(name);
}

QString NewLogNames::nextName(const QString& name, const shell::DecimalChars& dc) {
    const Exists present = [this](const QString& n) { return exists(n); };
    const int stemLength = name.size() - kExtension;
    if (stemLength < 1 || !name.at(stemLength - 1).isDigit()) {
        return recording::freeOutputName(name, true, present);
    }

    // The longest tail of the stem that reads as a number; shorter tails that
    // do not (a blank, a sign) do not end the search.
    int digits = 0;
    for (int n = 1; n <= stemLength; ++n) {
        if (toDouble(name.mid(stemLength - n, n), dc)) digits = n;
    }
    const QString prefix = name.left(stemLength - digits);
    const std::optional<int> number = toInteger16(name.mid(stemLength - digits, digits), dc);
    const int counter = m_counter;
    m_counter = std::min(m_counter + 1, kMaxInteger16);

    if (number && *number + counter <= kMaxInteger16) {
        for (int candidate = *number + counter; candidate <= kMaxInteger16; ++candidate) {
            const QString path = prefix + QString::number(candidate) + kTxt;
            if (exists(path)) continue;
            // Numbers passed over count as made: the next file follows this one.
            m_counter = std::min(candidate - *number + 1, kMaxInteger16);
            return path;
        }
    }
    // No number to write: the first part of the name alone.
    return recording::freeOutputName(prefix + kTxt, true, present);
}

}  // namespace scripts
