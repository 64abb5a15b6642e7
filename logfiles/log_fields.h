#pragma once

#include <cstdint>
#include <cstring>

// The TAB-separated fields of a LOG data line, found and read as numbers a
// whole line at a time. Where the processor has AVX2 (checked once at run
// time) a line's TABs are found 64 bytes at a time and four fields are read at
// once; the result is the same either way: every field gives exactly what
// readFloatField gives for its text.
namespace logfiles {

// The value of a field that is no number: a NaN, which no field text gives.
inline float noNumber() {
    const std::uint32_t bits = 0x7FC0FEEDu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline bool isNumber(float value) { return value == value; }

// Reads the line of text[0, size) that starts at `from`, as nextLine finds it
// (`final`: nothing follows the bytes): returns the place behind its line end
// and sets *lineEnd to the place of the line end, or returns -1 when no line
// end follows. *tabCount is the number of the line's TABs (0 when -1 is
// returned); each TAB ends a field, and the text behind the last TAB is no
// field. Of the first `capacity` fields, field i goes to values[i] as
// readFloatField reads its text, noNumber() where that is no number, and the
// place of its TAB to bounds[i + 1]; bounds[0] is from - 1.
std::int64_t readLine(const char* text, std::int64_t size, std::int64_t from, std::int64_t* lineEnd,
                      std::int32_t* bounds, float* values, int capacity, int* tabCount,
                      bool final = true);

// Rows of channel values, `rowCount` rows of `channels` values one behind the
// other, into the series of the channels (series[c] for c = 0..channels-1) at
// places first, first + 1, ...; a value that is no number leaves its place
// as it is.
void storeRows(const float* rows, int rowCount, int channels, float* const* series, int first);

namespace detail {
// Both ways of reading, for the tests; the wide ones only where
// wideFieldsAvailable(). The plain way reads a line in one pass, field by
// field; the wide one finds the line's TABs 64 bytes at a time, then reads
// its fields four at a time.
bool wideFieldsAvailable();
std::int64_t readLinePlain(const char* text, std::int64_t size, std::int64_t from,
                           std::int64_t* lineEnd, std::int32_t* bounds, float* values, int capacity,
                           int* tabCount, bool final = true);
std::int64_t readLineWide(const char* text, std::int64_t size, std::int64_t from,
                          std::int64_t* lineEnd, std::int32_t* bounds, float* values, int capacity,
                          int* tabCount, bool final = true);
// The wide way's two steps. scanLineWide: readLine's line end and TAB places
// (tabs[0 .. capacity)) without the fields. readFloatFieldsWide: fields
// 0 .. count-1 of the bounds into values, which needs the eight bytes before
// the end of every field to be text.
std::int64_t scanLineWide(const char* text, std::int64_t size, std::int64_t from,
                          std::int64_t* lineEnd, std::int32_t* tabs, int capacity, int* tabCount,
                          bool final = true);
void readFloatFieldsWide(const char* text, const std::int32_t* bounds, int count, float* values);
void storeRowsPlain(const float* rows, int rowCount, int channels, float* const* series, int first);
void storeRowsWide(const float* rows, int rowCount, int channels, float* const* series, int first);
}  // namespace detail

}  // namespace logfiles
