#include "logfiles/log_sections.h"

#include <algorithm>

#include "logfiles/log_text.h"
#include "recording/comments_table.h"
#include "shell/codepage.h"

namespace logfiles {

namespace {

// Position of the line `marker` (preceded by a line end or at `from`,
// followed by CR LF or the end of the text) at or after `from`; -1 if none.
qsizetype findMarkerLine(const QByteArray& text, const QByteArray& marker, qsizetype from) {
    qsizetype at = from;
    while ((at = text.indexOf(marker, at)) >= 0) {
        const qsizetype after = at + marker.size();
        const bool lineStart = at == from || text.at(at - 1) == '\n';
        const bool lineEnd =
            after == text.size() ||
            (after + 1 < text.size() && text.at(after) == '\r' && text.at(after + 1) == '\n');
        if (lineStart && lineEnd) return at;
        at = after;
    }
    return -1;
}

QByteArray sectionBody(const QByteArray& text, const char* start, const char* end, qsizetype from,
                       qsizetype* startAt = nullptr, qsizetype* endAt = nullptr) {
    const QByteArray startMarker(start);
    const qsizetype s = findMarkerLine(text, startMarker, from);
    if (startAt) *startAt = s;
    if (s < 0) return QByteArray();
    const qsizetype bodyStart = std::min(s + startMarker.size() + 2, qsizetype(text.size()));
    const qsizetype e = findMarkerLine(text, QByteArray(end), bodyStart);
    if (endAt) *endAt = e;
    if (e < 0) return QByteArray();
    return text.mid(bodyStart, e - bodyStart);
}

}  // namespace

bool LogSections::hasScript() const {
    const qsizetype firstLineEnd = script.indexOf("\r\n");
    if (firstLineEnd < 0) return false;
    return script.size() - (firstLineEnd + 2) > 23;
}

LogSections findLogSections(const QByteArray& text) {
    LogSections sections;
    // The trailer lies at the end; its "[Comments]" line is found from there.
    qsizetype trailer = text.lastIndexOf("\n[Comments]\r\n");
    trailer = trailer < 0 ? 0 : trailer + 1;
    sections.comments = sectionBody(text, "[Comments]", "[Comments End]", trailer);
    sections.advancedData = sectionBody(text, "[Advanced data]", "[Advanced data End]", trailer);
    qsizetype settingsStart = -1;
    qsizetype settingsEnd = -1;
    sections.settings =
        sectionBody(text, "[Settings]", "[Settings End]", trailer, &settingsStart, &settingsEnd);
    sections.settingsApplicable =
        settingsStart >= 0 && settingsEnd >= 0 && settingsEnd - settingsStart >= 101;
    sections.script = sectionBody(text, "[Script]", "[Script End]", trailer);
    return sections;
}

qint64 sectionLines(const QByteArray& body) { return countCrLfLines(body) + 2; }

int readLogComments(const QByteArray& body, recording::CommentsTable& table,
                    const shell::DecimalChars& dc) {
    table.clear();
    int n = 0;
    qsizetype pos = 0;
    while (n < recording::CommentsTable::kMaxComments) {
        qsizetype end = 0;
        const qsizetype next = nextCrLfLine(body, pos, &end);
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
    table.setCurrentComment(n);
    return n;
}

}  // namespace logfiles
