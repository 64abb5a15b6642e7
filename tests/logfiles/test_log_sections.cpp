/*
 * Checks findLogSections, readLogComments and logFileType on small texts built in memory, without
 * a file or a writer. The section tests wrap bodies in marker lines and look at what is cut out
 * and how long a body must be to count. The comment tests hand bodies straight to readLogComments,
 * and the last test classifies a file by its first line. Tests with a table of cases name the
 * failing one through SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include "logfiles/log_file_type.h"
#include "logfiles/log_sections.h"
#include "recording/comments_table.h"
#include "tests/logfiles/log_fixtures.h"

using namespace logfiles;
using logtest::crlf;
using recording::CommentsTable;

namespace {

// A body that is not empty has to bring its own CR LF at the end, as crlf() gives it. Otherwise
// the end marker would be joined to the last body line, and a marker inside a line does not count.
QByteArray trailer(const QByteArray& comments, const QByteArray& advanced,
                   const QByteArray& settings, const QByteArray& script) {
    return "[Comments]\r\n" + comments + "[Comments End]\r\n[Advanced data]\r\n" + advanced +
           "[Advanced data End]\r\n[Settings]\r\n" + settings + "[Settings End]\r\n[Script]\r\n" +
           script + "[Script End]\r\n\r\n";
}

TEST(LogSections, BodiesBetweenTheirMarkerLines) {
    // The 120 filler bytes make the section long enough for settingsApplicable, which the version
    // line alone does not reach.
    const QByteArray settings = crlf({"\"Version 34 \"", QByteArray(120, 'x')});
    const QByteArray text =
        crlf({logtest::creation(), logtest::header(1), logtest::dataLine(1, "1", 1, 0)}) +
        trailer(crlf({"1\tnote\t255"}), crlf({"\"Version 1.0\"", "\"a\",\"b\""}), settings,
                crlf({"\"Version 3\"", "\"1\",\"System\",\"Wait\",\"5\",\"\",\"\""}));
    const LogSections s = findLogSections(text);
    EXPECT_EQ(s.comments, QByteArray("1\tnote\t255\r\n"));
    EXPECT_EQ(s.advancedData, QByteArray("\"Version 1.0\"\r\n\"a\",\"b\"\r\n"));
    EXPECT_EQ(s.settings, settings);
    EXPECT_TRUE(s.settingsApplicable);
    EXPECT_TRUE(s.hasAdvancedData());
    EXPECT_TRUE(s.hasSettings());
    EXPECT_TRUE(s.hasScript());
    // Two body lines plus two more, as many as the marker lines around them.
    EXPECT_EQ(sectionLines(s.advancedData), 2 + 2);
}

TEST(LogSections, AbsentShortOrMisplacedSections) {
    // The script lengths include the line end: 21 letters and CR LF make 23, 22 letters make 24.
    // Settings need two flags, because a section with only its version line is found but not
    // applicable.
    struct Case {
        const char* name;
        QByteArray text;
        bool advanced, settings, applicable, script;
    } cases[] = {
        {"no trailer", crlf({logtest::creation(), logtest::header(1)}), false, false, false, false},
        {"advanced data without script",
         crlf({"[Advanced data]", "\"Version 1.0\"", "\"x\"", "[Advanced data End]"}), true, false,
         false, false},
        // 23 characters after the script's first line are not enough, 24 are.
        {"short script", trailer({}, {}, {}, crlf({"\"Version 3\"", QByteArray(21, 'a')})), false,
         false, false, false},
        {"long enough script", trailer({}, {}, {}, crlf({"\"Version 3\"", QByteArray(22, 'a')})),
         false, false, false, true},
        {"short settings", trailer({}, {}, crlf({"\"Version 34 \""}), {}), false, true, false,
         false},
        {"end before start", crlf({"[Settings End]", "[Settings]", QByteArray(200, 's')}), false,
         false, false, false},
        {"marker inside a line is no marker",
         crlf({"x[Advanced data]", QByteArray(50, 'a'), "[Advanced data End]"}), false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogSections s = findLogSections(c.text);
        EXPECT_EQ(s.hasAdvancedData(), c.advanced);
        EXPECT_EQ(s.hasSettings(), c.settings);
        EXPECT_EQ(s.settingsApplicable, c.applicable);
        EXPECT_EQ(s.hasScript(), c.script);
    }
}

TEST(LogComments, LineForms) {
    // time, text and colour are those of the last comment read, not the first: in "three
    // characters go on" they belong to row 2. With no comments that is row 0, which must read as
    // empty.
    struct Case {
        const char* name;
        QByteArray body;
        int count;
        const char* time;
        const char* text;
        const char* colour;
    } cases[] = {
        {"time text colour", crlf({"1.5\tstart\t65280"}), 1, "1.5", "start", "65280"},
        {"time and text take red", crlf({"2\tonly text"}), 1, "2", "only text", "255"},
        {"empty field after the time", crlf({"3\t\tnote\t16711680"}), 1, "3", "note", "16711680"},
        {"no tab: all is text", crlf({"just words"}), 1, "", "just words", "255"},
        {"empty line ends", crlf({"1\ta", "", "2\tb"}), 1, "1", "a", "255"},
        {"short next line ends", crlf({"1\ta", "xy", "2\tb"}), 1, "1", "a", "255"},
        {"three characters go on", crlf({"1\ta", "2\tb"}), 2, "2", "b", "255"},
        {"no comments", QByteArray(), 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsTable table;
        // This old entry must be gone after reading; if it stayed, the count for an empty body
        // would be 1 instead of 0.
        table.addComment(QStringLiteral("9"), QStringLiteral("old"), CommentsTable::kWhite);
        EXPECT_EQ(readLogComments(c.body, table, shell::DecimalChars::point()), c.count);
        EXPECT_EQ(table.CommentCount(), c.count);
        EXPECT_EQ(table.CurrentComment(), c.count);
        EXPECT_EQ(table.Comments(c.count, 0), QLatin1String(c.time));
        EXPECT_EQ(table.Comments(c.count, 1), QLatin1String(c.text));
        EXPECT_EQ(table.Comments(c.count, 2), QLatin1String(c.colour));
    }
}

// The decimal repair touches the time only.
TEST(LogComments, TextsKeepTheirPointsAndCommas) {
    CommentsTable table;
    readLogComments(crlf({"1.25\tpH 7.4, temp 25,5\t255"}), table, shell::DecimalChars::comma());
    EXPECT_EQ(table.Comments(1, 0), QStringLiteral("1,25"));
    EXPECT_EQ(table.Comments(1, 1), QStringLiteral("pH 7.4, temp 25,5"));
    // The same table is read into again, and row 1 must now hold the new comment, so a second call
    // replaces the first one's rows.
    readLogComments(crlf({"1,25\tpH 7.4, temp 25,5\t255"}), table, shell::DecimalChars::point());
    EXPECT_EQ(table.Comments(1, 0), QStringLiteral("1.25"));
    EXPECT_EQ(table.Comments(1, 1), QStringLiteral("pH 7.4, temp 25,5"));
}

TEST(LogComments, AtMostAThousand) {
    QList<QByteArray> lines;
    for (int i = 1; i <= 1005; ++i) lines << QByteArray::number(i) + "\tc" + QByteArray::number(i);
    CommentsTable table;
    EXPECT_EQ(readLogComments(crlf(lines), table, shell::DecimalChars::point()), 1000);
    // The last five lines are dropped, not the first five: if the latest were kept, row 1000 would
    // hold c1005.
    EXPECT_EQ(table.Comments(1000, 1), QStringLiteral("c1000"));
}

TEST(LogFileType, FirstLines) {
    // "Created: " must match in case and with its blank. For an export, a leading "T" and a "/"
    // are not enough: "Tue 14/03/2023" fails, while a clock time or a bare "PM" behind it makes it
    // pass.
    struct Case {
        const char* line;
        LogFileType type;
    } cases[] = {
        {"Created: 2026-12-14\t22:35:27", LogFileType::Log},
        {"Created:2026-12-14", LogFileType::Unknown},
        {"created: 2026-12-14", LogFileType::Unknown},
        {"Tue 14/03/2023  10:05:00 AM, P1, 1, 2, 3, 4", LogFileType::InstrumentExport},
        {"Thu 3/14/23  22:05, P1", LogFileType::InstrumentExport},
        {"Tue 14.03.2023  10:05:00, P1", LogFileType::Unknown},  // no "/"
        {"Tue 14/03/2023 PM", LogFileType::InstrumentExport},
        {"Tue 14/03/2023", LogFileType::Unknown},
        {"14/03/2023  10:05", LogFileType::Unknown},  // not beginning with "T"
        {"", LogFileType::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(logFileType(QByteArray(c.line)), c.type);
    }
}

}  // namespace
