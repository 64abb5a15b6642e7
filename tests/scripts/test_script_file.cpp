/*
 * Checks how a script's event table becomes file text and comes back. scriptFileRecords and
 * scriptFileBytes turn a table into a header and one record per row, and parseScriptFile turns
 * bytes into a status, the announced count and rows of fields. splitRecord, which cuts one line
 * into texts, is tested by itself. The decimal characters are passed in with each parse, so the
 * expected texts can be checked for point and comma alike.
 */
#include <gtest/gtest.h>

#include "scripts/runner/script_file.h"
#include "tests/scripts/script_fakes.h"

using namespace scripts;

namespace {

// Fills rows from 1 upwards, with "0" in the reserved field and the given texts from the Class
// field on. Fields past the end of a short list are not set, so {"System", "Beep"} leaves the
// values empty.
EventTable tableWith(const std::vector<QStringList>& rows) {
    EventTable t;
    int i = 0;
    for (const QStringList& r : rows) {
        ++i;
        t.setField(i, kReservedField, QStringLiteral("0"));
        for (int f = 0; f < r.size(); ++f) t.setField(i, kClassField + f, r.at(f));
    }
    return t;
}

EventTable filledRows(int n) {
    std::vector<QStringList> rows;
    for (int i = 0; i < n; ++i) rows.push_back({"System", "Beep"});
    return tableWith(rows);
}

}  // namespace

TEST(ScriptFile, WritesTheListedRowsAndReadsThemBack) {
    const EventTable t = tableWith({{"System", "Wait", "10"},
                                    {"Ryx_Server", "Set Polarization", "-250", "1"},
                                    {"System", "Jump to", "1", "3", "x y"}});
    // Three filled rows and the empty one that closes the list. That fourth row was never set, so
    // its reserved field is written as "" and not as "0".
    ASSERT_EQ(t.eventListCount(), 4);
    const QByteArray bytes = scriptFileBytes(t, t.eventListCount());
    EXPECT_EQ(bytes,
              "\"Nr. of Events\",4,\"Version 4.16\"\r\n"
              "\"1\",\"0\",\"System\",\"Wait\",\"10\",\"\",\"\"\r\n"
              "\"2\",\"0\",\"Ryx_Server\",\"Set Polarization\",\"-250\",\"1\",\"\"\r\n"
              "\"3\",\"0\",\"System\",\"Jump to\",\"1\",\"3\",\"x y\"\r\n"
              "\"4\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");

    const ScriptFileContents c = parseScriptFile(bytes, shell::DecimalChars::point());
    ASSERT_EQ(c.status, ScriptFileContents::Status::Ok);
    EXPECT_EQ(c.count, 4);
    ASSERT_EQ(c.rows.size(), 4u);
    // The table counts its rows from 1, the parsed rows from 0. The row number that opens each
    // record is not kept, so six of its seven fields remain to compare.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(c.rows[std::size_t(i - 1)][std::size_t(f)], t.field(i, f));
    }
}

TEST(ScriptFile, EventListCountsTheFilledRowsAndOneEmptyRowBelow99) {
    struct Case {
        int filled;
        int expected;
    };
    // 98 is the turning point: 97 filled rows give 98 with the closing row, while 98 stay 98
    // because an empty row 99 is not counted.
    for (const Case c : {Case{0, 1}, Case{3, 4}, Case{97, 98}, Case{98, 98}, Case{99, 99}}) {
        SCOPED_TRACE(c.filled);
        EXPECT_EQ(filledRows(c.filled).eventListCount(), c.expected);
        const QStringList lines = scriptFileRecords(filledRows(c.filled), c.expected);
        EXPECT_EQ(lines.size(), c.expected + 1);
    }
    // A fresh "New Script" row ("0") ends the list like an empty one.
    EventTable t = tableWith({{"System", "Beep"}, {"0", "0"}});
    EXPECT_EQ(t.filledRows(), 1);
    EXPECT_EQ(t.eventListCount(), 2);
}

TEST(ScriptFile, RecordFieldsReadAsTheOldInputStatementReadsThem) {
    struct Case {
        const char* name;
        const char* line;
        QStringList texts;
    };
    // A quoted text ends at the next quote, and the rest up to the comma is dropped: of "say "hi"
    // there" only say and its blank remain, and z follows as the next field.
    const Case cases[] = {
        {"quoted with a comma inside", "\"a,b\",\"c\"", {"a,b", "c"}},
        {"unquoted, blanks around dropped", "  12 , abc  ,x", {"12", "abc", "x"}},
        {"a quote inside a text cuts it", "\"say \"hi\" there\",\"z\"", {"say ", "z"}},
        {"empty fields", "\"\",,\"\"", {"", "", ""}},
        {"trailing comma gives an empty field", "\"a\",", {"a", ""}},
        {"unclosed quote runs to the end", "\"abc", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList texts;
        for (const RecordField& f : splitRecord(QString::fromLatin1(c.line))) texts << f.text;
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(ScriptFile, HeaderAndRowCountsAsTheFileGivesThem) {
    const shell::DecimalChars dc = shell::DecimalChars::point();
    struct Case {
        const char* name;
        QByteArray bytes;
        ScriptFileContents::Status status;
        int rows;
    };
    // Both the announced 150 and the 120 records present exceed 99, so the 99 rows expected come
    // from the limit and not from running out of records.
    QByteArray many = "\"Nr. of Events\",150,\"Version 4.16\"\r\n";
    for (int i = 1; i <= 120; ++i)
        many += "\"" + QByteArray::number(i) + "\",\"0\",\"System\",\"Beep\",\"\",\"\",\"\"\r\n";
    const QByteArray three =
        scriptfakes::scriptBytes({{"System", "Beep"}, {"System", "Beep"}, {"System", "Beep"}}, 5);
    // In these cases the status follows from the header alone. A record that is missing or too
    // short ends the rows but keeps those before it. 40000 fails because it is above 32767, the
    // largest signed 16-bit number.
    const Case cases[] = {
        {"count 150 reads 99 rows", many, ScriptFileContents::Status::Ok, 99},
        {"count 0 reads none",
         "\"Nr. of Events\",0,\"Version 4.16\"\r\n\"1\",\"0\",\"S\",\"A\",\"\",\"\",\"\"\r\n",
         ScriptFileContents::Status::Ok, 0},
        // Five announced, four records present (three and the empty row).
        {"missing records end the rows", three, ScriptFileContents::Status::Ok, 4},
        {"a broken record ends the rows",
         "\"Nr. of Events\",3,\"V\"\r\n\"1\",\"0\",\"S\",\"A\",\"\",\"\",\"\"\r\n\"2\",\"0\"\r\n",
         ScriptFileContents::Status::Ok, 1},
        {"line feeds alone are read too",
         "\"Nr. of Events\",1,\"V\"\n\"1\",\"0\",\"S\",\"A\",\"\",\"\",\"\"\n",
         ScriptFileContents::Status::Ok, 1},
        {"another header is no script", "\"Version 34 \",1,2\r\n",
         ScriptFileContents::Status::NotAScript, 0},
        {"an empty file is unreadable", "", ScriptFileContents::Status::Unreadable, 0},
        {"a count that is no number is unreadable", "\"Nr. of Events\",x,\"V\"\r\n",
         ScriptFileContents::Status::Unreadable, 0},
        {"a count past 16 bits is unreadable", "\"Nr. of Events\",40000,\"V\"\r\n",
         ScriptFileContents::Status::Unreadable, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptFileContents r = parseScriptFile(c.bytes, dc);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(int(r.rows.size()), c.rows);
    }
}

TEST(ScriptFile, NumbersTakeTheLocalesDecimalCharacterOnlyInValues) {
    // The first record has number-like texts in field 0, Class and Action too, which shows that
    // the position decides what is converted.
    const QByteArray bytes =
        "\"Nr. of Events\",2,\"Version 4.16\"\r\n"
        "\"1\",\"1.5\",\"1.5\",\"2.5\",\"1.5\",\"abc.def\",\"7\"\r\n"
        "\"2\",\"0\",\"System\",\"Wait\",2.50,3,\"x\"\r\n";
    const ScriptFileContents comma = parseScriptFile(bytes, shell::DecimalChars::comma());
    ASSERT_EQ(comma.rows.size(), 2u);
    const auto& r1 = comma.rows[0];
    EXPECT_EQ(r1[0], "1.5");      // field 0 never repaired
    EXPECT_EQ(r1[1], "1.5");      // nor the Class
    EXPECT_EQ(r1[2], "2.5");      // nor the Action
    EXPECT_EQ(r1[3], "1,5");      // a value that reads as a number
    EXPECT_EQ(r1[4], "abc.def");  // a value that does not
    EXPECT_EQ(r1[5], "7");
    // Unquoted numbers are read with "." and kept in the locale's form.
    EXPECT_EQ(comma.rows[1][3], "2,5");
    EXPECT_EQ(comma.rows[1][4], "3");

    const ScriptFileContents point = parseScriptFile(bytes, shell::DecimalChars::point());
    EXPECT_EQ(point.rows[0][3], "1.5");
    // The unquoted 2.50 is read as a number and written anew, so its last zero is lost: 2.5 here,
    // 2,5 with the comma.
    EXPECT_EQ(point.rows[1][3], "2.5");
}
