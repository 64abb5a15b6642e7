#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "shell/number_text.h"
#include "shell/pen_table.h"

namespace shell {

// Small shared helpers. None of them raises an error: a value that does not
// convert counts as 0, a lookup that finds nothing gives "" or 0.

// A pen value for the cursor read-out and the values window: three decimals
// from 0.01 to below 10, two below 100, one below 1000, none (the decimal
// character kept at the end) below 10000, else scientific ("1.23E4", "5E-3").
// Zero and magnitudes below about 1e-11 give "0.000". Halves round away from
// zero.
QString FormatByMagnitude(double x, const DecimalChars& dc);

// The name a pen should carry so that no other drawn pen (draw flag exactly 1)
// of any open chart has it: a numeric suffix "(n)" of one to three characters
// is dropped first, then "(1)", "(2)", ... is added while the name is taken.
// The pen being named (chart 1..24, pen 0..3) never blocks its own name.
QString UniquePenName(const QString& name, int chart, int pen, const PenTable& pens,
                      const DecimalChars& dc);

// Control i of a window's control array (`XY_Val`(i), `TempSens`(k) ...); null
// for an index outside the array.
template <typename T, std::size_t N>
T* controlAt(const std::array<T*, N>& controls, int i) {
    return i >= 0 && i < static_cast<int>(N) ? controls[static_cast<std::size_t>(i)] : nullptr;
}

// `AdditionalChannelNames`(channel 1..4, field 1..2): field 1 the name, 2 the
// unit text. Index 0 of both dimensions is unused.
using AdditionalChannelNameTable = std::array<std::array<QString, 3>, 5>;

// What the main program learnt from the additional data server. The fields
// belong to the data client and the line dispatcher; this refers to them so
// that ResetServerInfo can forget them before that server is asked again.
struct AdditionalServerState {
    AdditionalChannelNameTable& channelNames;  // `AdditionalChannelNames`
    std::int16_t& channels;                    // `AdditionalChannels`, 0..4
    QString& comPort;                          // `AdditionalComPort`
    QString& serverTitle;                      // `AdditionalServerTitle`
    bool& iconReceived;                        // `AdditionalIconReceived`
    bool& chnInfoReceived;                     // `AdditionalChnInfoReceived`
};

// Clears everything learnt from the additional data server; always true.
bool ResetServerInfo(const AdditionalServerState& info);

// Number of CR LF pairs, plus 1 when the text does not end with CR LF. A lone
// CR or LF is no line break; the empty text is one line.
std::int32_t CountLines(const QString& text);

// The path up to and including its last "\" or "/"; "" when it has none.
QString FolderOfPath(const QString& path);

// A name for a new output file that leaves every existing file alone: `path`
// itself when `tryPlain` and no file has that name, else the first of
// <stem>(1)<ext>, <stem>(2)<ext>, ... that does not exist, where <ext> is the
// file name's extension from its last "." ("" without one). `exists` tells
// whether a file of a name exists; the file system unless given.
QString freeOutputName(const QString& path, bool tryPlain,
                       const std::function<bool(const QString&)>& exists = {});

// x - y * trunc(x / y): the sign follows x. y = 0 (or a result that is not a
// finite number) gives 0.
double ModFloat(double x, double y);

// The smaller / larger of two numbers; on a tie the first.
double MinOf(double a, double b);
double MaxOf(double a, double b);
// The same for number texts; when either does not convert, the second one
// converted (0 when that fails too).
double MinOf(const QString& a, const QString& b, const DecimalChars& dc);
double MaxOf(const QString& a, const QString& b, const DecimalChars& dc);

}  // namespace shell
