/*
 * Converts between Windows-1252 bytes and Qt strings one character at a time, so both sides have
 * the same length. Only 0x80..0x9F need the table; other bytes equal their Unicode values.
 */
#include "shell/codepage.h"

#include <array>

namespace shell {

namespace {
// 0x80..0x9F of Windows-1252; the five unassigned bytes map to themselves, as
// the system's own conversion does, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

QChar fromCp1252(char byte) {
    // char may be signed, which would make 0xE9 negative and spoil the comparisons.
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0x80 && b <= 0x9F) return QChar(kHigh[b - 0x80]);
    return QChar(static_cast<char16_t>(b));
}

char toCp1252(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    // The position gives the byte: U+20AC is at index 0 and becomes 0x80.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) return static_cast<char>(0x80 + i);
    }
    return '?';
}

QString fromCp1252(const char* data, int size) {
    QString out(size, Qt::Uninitialized);
    QChar* dst = out.data();
    for (int i = 0; i < size; ++i) dst[i] = fromCp1252(data[i]);
    return out;
}

QString fromCp1252(const QByteArray& bytes) { return fromCp1252(bytes.constData(), bytes.size()); }

QByteArray toCp1252(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    for (int i = 0; i < text.size(); ++i) dst[i] = toCp1252(text.at(i));
    return out;
}

}  // namespace shell
