#pragma once

#include <QString>

namespace shell {

// Texts read from a file or from the network that become a name, caption or
// label (pen, chart, channel, device and server names, registration names,
// control captions, entries of menus and command lists, advanced-data fields)
// are cut to this length on reading. Every name the program itself writes is
// far shorter (the dialogs take 19 characters for a pen name and 180 for a
// chart name), while a damaged or hostile file cannot make a window lay out
// megabytes of text.
constexpr int kMaxNameLength = 255;

// Cuts `text` to `max` characters; true when it was longer. The reader that
// cuts says so once.
inline bool cutText(QString& text, int max = kMaxNameLength) {
    if (text.size() <= max) return false;
    text.truncate(max);
    return true;
}

}  // namespace shell
