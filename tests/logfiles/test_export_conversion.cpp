/*
 * Checks how a comma-separated sample export becomes a tab-separated log, from the text of single
 * numbers and times up to files on disk. Most tests build input with sample(), join it with
 * logtest::crlf, pass it to convertExportText with the fixed settings(), and take the output apart
 * again with linesOf() and dataLines(). The clock and screen size come from settings(), so the
 * creation line and the chart geometry can be compared as exact text. The last test runs the same
 * conversion through ConvertToLog in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include "logfiles/export_conversion.h"
#include "tests/logfiles/log_fixtures.h"

using namespace logfiles;

namespace {

// The screen is given in twips at 15 per pixel, 28800 wide and 16200 high. The [Settings] numbers
// expected below derive from these two values, so changing them means recomputing the window and
// chart sizes there.
ConversionSettings settings(shell::DecimalChars dc = shell::DecimalChars::point()) {
    ConversionSettings s;
    s.dc = dc;
    s.now = QDateTime(QDate(2027, 5, 6), QTime(7, 8, 9));
    s.screenWidthTwips = 1920 * 15;
    s.screenHeightTwips = 1080 * 15;
    return s;
}

// Splits at the line feed and drops one carriage return per line, so expectations can be written
// without line ends. Text that ends in a line end yields an empty last element.
QList<QByteArray> linesOf(const QByteArray& log) {
    QList<QByteArray> lines = log.split('\n');
    for (QByteArray& l : lines) {
        if (l.endsWith('\r')) l.chop(1);
    }
    return lines;
}

// Data lines (after the header and the start line) up to the trailer.
QList<QByteArray> dataLines(const QByteArray& log) {
    // The loop starts at index 2, past the creation line and the column header, and stops at the
    // first line that opens a bracketed section. With no samples, index 2 is already "[Comments]"
    // and the list stays empty.
    QList<QByteArray> out;
    const QList<QByteArray> lines = linesOf(log);
    for (int i = 2; i < lines.size() && !lines[i].startsWith('['); ++i) {
        if (!lines[i].startsWith("Start: ")) out << lines[i];
    }
    return out;
}

// Date and time are joined by two spaces, the other fields by a comma and a space. The converter
// depends on that double space: the same line with one space is counted as skipped in
// LinesThatCannotBeConverted. The default values end in a further separator, which yields no extra
// cell.
QByteArray sample(const char* date, const char* time, const char* id,
                  const char* values = "1.5, 2, 3, 25.25, ") {
    return QByteArray(date) + "  " + time + ", " + id + ", " + values;
}

TEST(ExportConversion, ElapsedMinutesText) {
    struct Case {
        double minutes;
        const char* text;
    } cases[] = {{0, ".00"},          {12.3456, "12.35"}, {5, "5.00"},    {0.5, ".50"},
                 {-1430, "-1430.00"}, {-0.25, "-.25"},    {0.004, ".00"}, {1439.999, "1440.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(elapsedMinutesText(c.minutes, QLatin1Char('.')), QLatin1String(c.text));
    }
    EXPECT_EQ(elapsedMinutesText(12.3456, QLatin1Char(',')), QStringLiteral("12,35"));
}

// Minutes since midnight: 10:05:30 is 10 * 60 + 5 + 30 / 60 = 605.5. Twelve AM counts as 0 and
// 12:30 PM as 750. Seconds may carry a fraction after a point or a comma. Hour 24, hour 13 with PM
// and a one-digit minute are refused with an empty optional.
TEST(ExportConversion, TimesOfDay) {
    struct Case {
        const char* text;
        double minutes;  // -1: not a time
    } cases[] = {{"10:05", 605},
                 {"10:05:30", 605.5},
                 {"10:05:30 AM", 605.5},
                 {"12:00:00 AM", 0},
                 {"12:30 PM", 750},
                 {"1:00:00 pm", 780},
                 {"23:59:59", 1439 + 59.0 / 60},
                 {"10:05:30.5", 605 + 30.5 / 60},
                 {"10:05:30,5", 605 + 30.5 / 60},
                 {"24:00", -1},
                 {"13:00 PM", -1},
                 {"10:5", -1},
                 {"10", -1},
                 {"ab:cd", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = timeOfDayMinutes(QString::fromLatin1(c.text));
        if (c.minutes < 0) {
            EXPECT_FALSE(m.has_value());
        } else {
            // ASSERT leaves the test here, so the empty optional is not dereferenced on the next
            // line.
            ASSERT_TRUE(m.has_value());
            EXPECT_NEAR(*m, c.minutes, 1e-9);
        }
    }
}

// The creation line and the start line's time in the forms of the locale
// (here a US one), the start date as the export has it.
TEST(ExportConversion, ThreeLinesOfOneSample) {
    // A default-constructed QLocale takes the current default, which is kept here because
    // setDefault acts on the whole process. It is put back right after the conversion and before
    // any check, so a failing ASSERT cannot leave later tests with the US locale.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray exportText = logtest::crlf({sample("Tue 14/03/2023", "10:00:00 AM", "P1"),
                                                 sample("Tue 14/03/2023", "10:05:00 AM", "P1"),
                                                 sample("Tue 14/03/2023", "10:10:00 AM", "P1")});
    ConversionResult result;
    const QByteArray log = convertExportText(exportText, settings(), &result);
    QLocale::setDefault(old);
    const QList<QByteArray> lines = linesOf(log);
    EXPECT_EQ(lines[0], "Created: 5/6/2027\t7:08:09 AM");
    EXPECT_TRUE(lines[1].startsWith("counter\tt[min]\t#1ch1\t#1ch2"));
    EXPECT_TRUE(lines[1].endsWith("\tX(Fit36)\tFit36a1\tFit36a2\tFit36a3\tFit36a4\t"));
    // Each column ends in a tab, the last one too: counter and minutes, 16 channel columns, then
    // 36 groups of five (X and four values), 198 in all. The header names all 36 groups even
    // though the export has one sample.
    EXPECT_EQ(lines[1].count('\t'), 2 + 16 + 36 * 5);
    EXPECT_EQ(lines[2], "Start: Tue 14/03/2023\t10:00:00 AM");
    const QList<QByteArray> data = dataLines(log);
    ASSERT_EQ(data.size(), 3);
    const QByteArray zeros = "\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0";
    // The elapsed minutes stand twice, in the second column and again as the X cell of the
    // sample's group. Between them the 16 channel columns are filled with zeros.
    EXPECT_EQ(data[0], "1\t.00" + zeros + "\t.00\t1.5\t2\t3\t25.25\t");
    EXPECT_EQ(data[1], "2\t5.00" + zeros + "\t5.00\t1.5\t2\t3\t25.25\t");
    EXPECT_EQ(data[2], "3\t10.00" + zeros + "\t10.00\t1.5\t2\t3\t25.25\t");
    EXPECT_EQ(result.dataLines, 3);
    EXPECT_EQ(result.groups, 1);
    EXPECT_EQ(result.skippedLines, 0);
}

TEST(ExportConversion, MinutesAcrossMidnight) {
    {
        // A new date text: one day later, 10 minutes after 23:55.
        const QByteArray log =
            convertExportText(logtest::crlf({sample("Tue 14/03/2023", "11:55:00 PM", "P"),
                                             sample("Wed 15/03/2023", "12:05:00 AM", "P")}),
                              settings());
        const QList<QByteArray> data = dataLines(log);
        ASSERT_EQ(data.size(), 2);
        // 23:55 is minute 1435 and 00:05 is minute 5. The changed date text adds a day of 1440, so
        // 1445 - 1435 = 10.
        EXPECT_TRUE(data[1].startsWith("2\t10.00\t")) << data[1].constData();
    }
    {
        // The same times under one date text: 1430 minutes earlier.
        const QByteArray log =
            convertExportText(logtest::crlf({sample("Tue 14/03/2023", "23:55", "P"),
                                             sample("Tue 14/03/2023", "00:05", "P")}),
                              settings());
        const QList<QByteArray> data = dataLines(log);
        ASSERT_EQ(data.size(), 2);
        // Without a new date text no day is added, and 5 - 1435 stays negative rather than being
        // wrapped to the next day.
        EXPECT_TRUE(data[1].startsWith("2\t-1430.00\t")) << data[1].constData();
    }
}

// Each new identifier opens the next group of columns, and a later line with a known identifier
// goes back to its own group. P takes group 1 and Q group 2, so there are two advanced rows, two
// charts and two identifier lines.
TEST(ExportConversion, TwoAlternatingSamples) {
    const QByteArray log = convertExportText(
        logtest::crlf({sample("T 1/1/24", "10:00", "P"), sample("T 1/1/24", "10:01", "Q"),
                       sample("T 1/1/24", "10:02", "P")}),
        settings());
    const QList<QByteArray> data = dataLines(log);
    ASSERT_EQ(data.size(), 3);
    // Q's line: five empty cells before its group.
    EXPECT_TRUE(data[1].endsWith("\t0\t\t\t\t\t\t1.00\t1.5\t2\t3\t25.25\t")) << data[1].constData();
    // The line stops after its own group: 2 + 16 cells, five empty ones for P and five for Q. It
    // is not padded to the 36 groups of the header.
    EXPECT_EQ(data[1].count('\t'), 2 + 16 + 10);

    const QList<QByteArray> lines = linesOf(log);
    const int advanced = static_cast<int>(lines.indexOf("[Advanced data]"));
    ASSERT_GE(advanced, 0);
    EXPECT_EQ(lines[advanced + 1], "\"Version 4.5\"");
    EXPECT_EQ(lines[advanced + 2],
              "\"Fit Tavrine_Server1 chn1\",\"Linear+Sqrt\",\"1\",\"0\",\"0\"");
    EXPECT_EQ(lines[advanced + 3],
              "\"Fit Tavrine_Server1 chn2\",\"Linear+Sqrt\",\"1\",\"0\",\"0\"");
    EXPECT_EQ(lines[advanced + 4], "[Advanced data End]");
    const int s = static_cast<int>(lines.indexOf("[Settings]"));
    ASSERT_GE(s, 0);
    EXPECT_EQ(lines[s + 1], "\"Version 34 \"");
    // The leading 2 is the number of charts. The last two numbers are nine tenths of the screen
    // height and width: 16200 * 0.9 = 14580 and 28800 * 0.9 = 25920.
    EXPECT_EQ(lines[s + 2], "2,0,0,14580,25920");
    EXPECT_EQ(lines[s + 3],
              "\"Glc\",1,0,1,1,-1,0,1,0,0,1,3,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(lines[s + 6],
              "\"Temp\",1,3,1,4,-1,0,1,0,0,1,3,1,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(lines[s + 7].left(6), "\"Glc\",");
    // Each group has four series lines, so the second group starts at s + 7. Its fourth field has
    // moved from 1 to 2, the group number.
    EXPECT_TRUE(lines[s + 7].startsWith("\"Glc\",1,0,2,1,"));
    // Each chart is half the screen in size, 14400 by 8100. Its corner moves by a twentieth of the
    // screen per group: 1440,810 for the first and 2880,1620 for the second.
    EXPECT_EQ(lines[s + 11], "1440,810,14400,8100,1");
    EXPECT_EQ(lines[s + 12], "2880,1620,14400,8100,1");
    EXPECT_EQ(lines[s + 13], "\"P\",7,-1,-1,0,-1,0,0,0,-2147484000,0,0,0,0");
    EXPECT_EQ(lines[s + 14], "\"Q\",7,-1,-1,0,-1,0,0,0,-2147484000,0,0,0,0");
    EXPECT_EQ(lines[s + 15], "0,0,0,0,0");
    EXPECT_EQ(lines[s + 16], "0");
    EXPECT_EQ(lines[s + 17], "0,0,0,0,4290,1");
    EXPECT_EQ(lines[s + 18], "2");
    EXPECT_EQ(lines[s + 19], "[Settings End]");
    EXPECT_TRUE(log.endsWith("[Settings End]\r\n[Script]\r\n[Script End]\r\n\r\n"));
}

TEST(ExportConversion, EmptyExport) {
    const QByteArray log = convertExportText(QByteArray(), settings());
    const QList<QByteArray> lines = linesOf(log);
    // With no samples there is no start line, so the section after the header moves up to index 2.
    // The header and the sections are still written, with a chart count of 0.
    EXPECT_EQ(lines[2], "[Comments]");
    EXPECT_EQ(lines[lines.indexOf("[Settings]") + 2], "0,0,0,14580,25920");
    EXPECT_TRUE(dataLines(log).isEmpty());
}

// Numbers take the locale's decimal character; dates and identifiers stay as
// they are.
// Under a decimal comma every "." of a line becomes a comma: in the values,
// and in its date, time and identifier as well.
TEST(ExportConversion, DecimalCommaInTheWholeLine) {
    const QByteArray log = convertExportText(
        logtest::crlf({sample("Tue 14.3/2023", "10:00:30.5", "S.1", "5.25, 1, 2, 3"),
                       sample("Tue 14.3/2023", "10:01:30.5", "S.1", "6.5, 1, 2, 3")}),
        settings(shell::DecimalChars::comma()));
    const QList<QByteArray> lines = linesOf(log);
    // The start line drops the fraction of the seconds. The second sample still comes out at
    // exactly 1,00 minute, since both times carry the same half second.
    EXPECT_EQ(lines[2], "Start: Tue 14,3/2023\t10:00:30");
    const QList<QByteArray> data = dataLines(log);
    ASSERT_EQ(data.size(), 2);
    // The value 5,25 stays one cell although commas also separate the input fields.
    EXPECT_TRUE(data[0].endsWith("\t,00\t5,25\t1\t2\t3\t")) << data[0].constData();
    // One identifier, one day: the comma in the time reads as its decimal.
    EXPECT_TRUE(data[1].endsWith("\t1,00\t6,5\t1\t2\t3\t")) << data[1].constData();
    EXPECT_TRUE(log.contains("\"S,1\",7,"));
    EXPECT_FALSE(log.contains("S.1"));
    // Under a decimal point the line keeps its points.
    const QByteArray point = convertExportText(
        logtest::crlf({sample("Tue 14.3/2023", "10:00:30.5", "S.1", "5.25, 1, 2, 3")}),
        settings(shell::DecimalChars::point()));
    EXPECT_TRUE(point.contains("Start: Tue 14.3/2023\t10:00:30"));
    EXPECT_TRUE(point.contains("\t.00\t5.25\t1\t2\t3\t"));
    EXPECT_TRUE(point.contains("\"S.1\",7,"));
}

TEST(ExportConversion, LinesThatCannotBeConverted) {
    // Three lines of the first four cannot be read: one with a single space before the time, one
    // whose time is not a time, and one that ends after the time.
    QList<QByteArray> lines{sample("T 1/1/24", "10:00", "P"), "T 1/1/24 10:00, P, 1, 2, 3, 4",
                            sample("T 1/1/24", "ab:cd", "P"), "T 1/1/24  10:00"};
    for (int i = 1; i <= 37; ++i)
        lines << sample("T 1/1/24", "10:30", QByteArray("id" + QByteArray::number(i)).constData());
    ConversionResult result;
    const QByteArray log = convertExportText(logtest::crlf(lines), settings(), &result);
    EXPECT_EQ(result.groups, 36);
    // P already holds one of the 36 groups, so id1 to id35 fill the rest. The lines of id36 and
    // id37 find no free group and are counted as skipped with the three unreadable ones.
    EXPECT_EQ(result.dataLines, 1 + 35);
    EXPECT_EQ(result.skippedLines, 3 + 2);
    // Charts for 24 groups at most; advanced rows for all 36.
    const QList<QByteArray> out = linesOf(log);
    EXPECT_EQ(out[out.indexOf("[Settings]") + 2].left(3), "24,");
    // Between the two marks lie the version line and 36 rows, so the distance is 1 + 36 + 1.
    EXPECT_EQ(out.indexOf("[Advanced data End]") - out.indexOf("[Advanced data]"), 2 + 36);
}

TEST(ExportConversion, FileBesideTheExport) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("run.csv"));
    // Both names are worked out before the source file exists. conversionTarget keeps answering
    // "(1)" even once that file is there, while freeConversionTarget looks for the lowest unused
    // number and so finds the gap at 2 although 3 is taken.
    EXPECT_EQ(conversionTarget(source), dir.filePath(QStringLiteral("run(1).txt")));
    EXPECT_EQ(freeConversionTarget(source), dir.filePath(QStringLiteral("run(1).txt")));
    logtest::writeFile(source, logtest::crlf({sample("T 1/1/24", "10:00", "P")}));
    // With earlier conversions the other name is the next free number.
    logtest::writeFile(dir.filePath(QStringLiteral("run(1).txt")), "first conversion");
    logtest::writeFile(dir.filePath(QStringLiteral("run(3).txt")), "third conversion");
    EXPECT_EQ(conversionTarget(source), dir.filePath(QStringLiteral("run(1).txt")));
    EXPECT_EQ(freeConversionTarget(source), dir.filePath(QStringLiteral("run(2).txt")));
    const QString target = dir.filePath(QStringLiteral("run(1).txt"));
    QString error;
    ASSERT_TRUE(ConvertToLog(source, target, settings(), nullptr, &error)) << error.toStdString();
    // The file the caller names is written whole.
    EXPECT_TRUE(logtest::readFile(target).startsWith("Created: "));
    // A source that cannot be read makes the call fail and leaves the log already at the target in
    // place.
    EXPECT_FALSE(ConvertToLog(dir.filePath(QStringLiteral("missing.csv")), target, settings(),
                              nullptr, &error));
    EXPECT_TRUE(logtest::readFile(target).startsWith("Created: "));
}

}  // namespace
