/*
 * Finds the bracketed sections at the end of a LOG file and turns its comments into table entries.
 * The search runs backwards in chunks and notes only file offsets; a second pass reads forward and
 * copies the section bodies line by line, so a large file is not held in memory. The two comment
 * readers fill the same table, one from a section body and the other from a recording's journal.
 */
#include "logfiles/log_sections.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QFile>

#include "logfiles/log_text.h"
#include "recording/comments_journal.h"
#include "recording/comments_table.h"
#include "shell/codepage.h"

namespace logfiles {

namespace {

// The values index both `places` and `bodies`, so `kSectionCount` has to stay last.
enum Section { kComments, kAdvanced, kSettings, kScript, kSectionCount };

struct Marker {
    const char* text;
    int length;
    Section section;
    bool start;
};

// Lengths leave out the closing zero and must match the texts exactly, as they drive both the
// comparison and the place where the body starts.
constexpr Marker kMarkers[] = {
    {"[Comments]", 10, kComments, true},      {"[Comments End]", 14, kComments, false},
    {"[Advanced data]", 15, kAdvanced, true}, {"[Advanced data End]", 19, kAdvanced, false},
    {"[Settings]", 10, kSettings, true},      {"[Settings End]", 14, kSettings, false},
    {"[Script]", 8, kScript, true},           {"[Script End]", 12, kScript, false},
};
// Must not be less than the longest length above, since it sets how far each chunk is read beyond
// its end.
constexpr qint64 kLongestMarker = 19;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The marker lines of one section: the first start marker (of the trailer)
// and the first end marker behind it.
struct Places {
    qint64 start = -1;      // the start marker's line
    qint64 bodyStart = -1;  // the line behind it
    qint64 end = -1;        // the end marker's line; -1: none
    qint64 laterEnd = -1;   // the first end marker behind the places seen so far
    bool complete() const { return start >= 0 && end >= 0; }
};

}  // namespace

// The script's first line does not count. If it takes 12 bytes with its CR LF, a section of 35
// bytes leaves 23 and gives false, while 36 bytes give true.
bool LogSections::hasScript() const {
    const qsizetype firstLineEnd = script.indexOf("\r\n");
    if (firstLineEnd < 0) return false;
    return script.size() - (firstLineEnd + 2) > 23;
}

LogSections findLogSections(LogSource& source, qsizetype windowBytes) {
    const qint64 size = source.size();
    const qint64 chunk = std::max<qsizetype>(windowBytes, 64);
    // A chunk, the byte before it (is a marker the start of a line?) and the
    // bytes a marker that starts in it needs behind it.
    std::vector<char> buffer(static_cast<std::size_t>(chunk + kLongestMarker + 3));
    Places places[kSectionCount];

    // From the end backwards, until the last "[Comments]" line: the first
    // start marker of each section then is the last one met, and its end the
    // last end marker met before it.
    bool trailerFound = false;
    for (qint64 b = size; b > 0 && !trailerFound;) {
        const qint64 a = std::max<qint64>(0, b - chunk);
        const qint64 readFrom = a > 0 ? a - 1 : 0;
        // The overlap keeps a marker whole when it straddles two chunks. For the chunk from 72 to
        // 136, bytes 71 to 156 are read; a 19-byte marker starting at 135 ends at 153, and its CR
        // LF at 154 and 155 is still there.
        const qint64 readTo = std::min<qint64>(size, b + kLongestMarker + 2);
        // On a failed or short read the search stops and the places found so far are used.
        if (source.readAt(readFrom, buffer.data(), readTo - readFrom) != readTo - readFrom) break;
        auto byteAt = [&](qint64 x) { return buffer[static_cast<std::size_t>(x - readFrom)]; };
        qint64 q = b;
        while (q > a && !trailerFound) {
            const void* hit =
                memrchr(buffer.data() + (a - readFrom), '[', static_cast<std::size_t>(q - a));
            if (!hit) break;
            q = static_cast<const char*>(hit) - buffer.data() + readFrom;
            // A bracket in the middle of a line is no marker; the search goes on to its left.
            if (q > 0 && !isLineEnd(byteAt(q - 1))) continue;
            for (const Marker& m : kMarkers) {
                const qint64 after = q + m.length;
                // The length test comes first, so bytes beyond the end of the file are not
                // compared. A marker must fill its line, up to a line end or the end of the file.
                if (after > size ||
                    std::memcmp(buffer.data() + (q - readFrom), m.text, std::size_t(m.length)) !=
                        0 ||
                    (after < size && !isLineEnd(byteAt(after)))) {
                    continue;
                }
                Places& p = places[m.section];
                if (!m.start) {
                    // Going backwards, ends are met before their start. With ends at 300 and 150
                    // and a start at 100, `laterEnd` is 300, then 150, and the start takes 150.
                    p.laterEnd = q;
                    break;
                }
                p.start = q;
                // For "[Settings]" at 1000 the text ends at 1010; the body starts at 1012 after CR
                // LF and at 1011 after a single CR or LF.
                p.bodyStart =
                    after == size ? size
                    : byteAt(after) == '\r' && after + 1 < size && byteAt(after + 1) == '\n'
                        ? after + 2
                        : after + 1;
                p.end = p.laterEnd;
                if (m.section == kComments) trailerFound = true;
                break;
            }
        }
        b = a;
    }

    // The bodies' lines, read forward, each with CR LF.
    QByteArray* bodies[kSectionCount] = {};
    LogSections sections;
    bodies[kComments] = &sections.comments;
    bodies[kAdvanced] = &sections.advancedData;
    bodies[kSettings] = &sections.settings;
    bodies[kScript] = &sections.script;
    qint64 from = size;
    qint64 to = 0;
    // Narrows the forward pass to the span from the first body to the last end marker, leaving out
    // incomplete and empty sections.
    for (const Places& p : places) {
        if (!p.complete() || p.bodyStart >= p.end) continue;
        from = std::min(from, p.bodyStart);
        to = std::max(to, p.end);
    }
    if (from < to) {
        LogWindow window(source, from, windowBytes);
        LineCursor lines(window);
        LinePiece piece;
        while (lines.next(&piece) && piece.at < to) {
            for (int x = 0; x < kSectionCount; ++x) {
                const Places& p = places[x];
                if (!p.complete() || piece.at < p.bodyStart || piece.at >= p.end) continue;
                bodies[x]->append(piece.b, static_cast<int>(piece.e - piece.b));
                // A long line may come in several pieces, and the line end follows the last one
                // only. Writing CR LF whatever the file used lets `hasScript` and the comment
                // reader look for that pair alone.
                if (piece.last) bodies[x]->append("\r\n", 2);
            }
        }
    }
    const Places& settings = places[kSettings];
    // The distance includes the start marker's own line: a start at 1000 needs its end marker at
    // 1101 or later.
    sections.settingsApplicable = settings.complete() && settings.end - settings.start >= 101;
    // True for an empty body as well, which keeps `LogReading::finish` from turning to the
    // journal.
    sections.commentsSection = places[kComments].complete();
    return sections;
}

LogSections findLogSections(const QByteArray& text) {
    MemorySource source(text);
    return findLogSections(source);
}

// The 2 stands for the start and end marker lines.
qint64 sectionLines(const QByteArray& body) { return countLines(body) + 2; }

// A line holds time, tab, an optional second tab, text, and optionally a tab and a colour. "12.5",
// two tabs, "valve open", tab, "128" gives exactly these three fields; without a colour it is 255,
// and a line without a tab is all text. An empty body leaves the table empty.
int readLogComments(const QByteArray& body, recording::CommentsTable& table,
                    const shell::DecimalChars& dc) {
    table.clear();
    int n = 0;
    qsizetype pos = 0;
    while (n < recording::CommentsTable::kMaxComments) {
        qsizetype end = 0;
        const qsizetype next = nextLine(body, pos, &end);
        if (next < 0) break;
        const QString line = shell::fromCp1252(body.constData() + pos, static_cast<int>(end - pos));
        pos = next;
        if (line.isEmpty()) break;

        ++n;
        const int tab = line.indexOf(QLatin1Char('\t'));
        QString time = tab >= 0 ? line.left(tab) : QString();
        QString rest = tab >= 0 ? line.mid(tab + 1) : line;
        if (rest.startsWith(QLatin1Char('\t'))) rest.remove(0, 1);
        QString text = rest;
        QString colour = QStringLiteral("255");
        const int second = rest.indexOf(QLatin1Char('\t'));
        // A tab at position 0 does not separate a colour; it stays part of the text.
        if (second > 0) {
            text = rest.left(second);
            colour = rest.mid(second + 1);
        }
        table.setComment(n, recording::CommentsTable::kTimeField,
                         shell::normalizeDecimal(time, dc));
        table.setComment(n, recording::CommentsTable::kTextField, text);
        table.setComment(n, recording::CommentsTable::kColourField, colour);

        // A next line shorter than three characters ends the comments.
        const qsizetype nextEnd = body.indexOf("\r\n", pos);
        if (nextEnd < 0 || nextEnd - pos < 3) break;
    }
    table.setCommentCount(n);
    // The last comment becomes the current one, or 0 when there is none.
    table.setCurrentComment(n);
    return n;
}

// Returns the journal's path when its comments were taken, even if it held none, and an empty
// string otherwise. The table is cleared only after the journal proved valid, so a failure leaves
// it as it was.
QString readJournalComments(const QString& journalFolder, const QString& logPath,
                            const QString& createdDate, const QString& createdTime,
                            recording::CommentsTable& table, const shell::DecimalChars& dc) {
    const QString path =
        recording::findCommentsJournal(journalFolder, logPath, createdDate, createdTime);
    if (path.isEmpty()) return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    const recording::JournalContent journal = recording::readCommentsJournal(file.readAll());
    if (!journal.valid) return QString();
    table.clear();
    int n = 0;
    for (const auto& comment : journal.comments) {
        ++n;
        table.setComment(n, recording::CommentsTable::kTimeField,
                         shell::normalizeDecimal(comment[0], dc));
        table.setComment(n, recording::CommentsTable::kTextField, comment[1]);
        table.setComment(n, recording::CommentsTable::kColourField, comment[2]);
    }
    table.setCommentCount(n);
    table.setCurrentComment(n);
    return path;
}

}  // namespace logfiles
