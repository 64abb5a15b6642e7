#pragma once

#include <QString>
#include <QStringView>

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

// A message quotes at most this much of a text read from a file or from the
// network: enough to recognise it, while a damaged or hostile field of
// megabytes never becomes a box's text or a line of the log.
constexpr int kMaxQuotedLength = 80;

// `text` as a message quotes it: whole up to `max` characters, else its first
// `max` characters and "...".
inline QString excerpt(QStringView text, int max = kMaxQuotedLength) {
    if (text.size() <= max) return text.toString();
    return text.left(max).toString() + QStringLiteral("...");
}

// A number written by any of the programs' writers takes a few dozen
// characters at most; a longer text is no number, and is turned down before
// anything converts it.
constexpr int kMaxNumberTextLength = 64;

}  // namespace shell
