/*
 * Writes LOG files with recording::LogWriter into a temporary directory, reads them back and
 * compares the result with what went in. The parameterised test fills a source buffer row by row,
 * adds a trailer, closes the writer and then checks the file's head, data, sections and comments
 * in turn. Two further tests check the start line of a file begun during a measurement and the
 * digits of fit values. Reading fills a separate target buffer, which the source's values reach
 * only through the text.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "logfiles/log_sections.h"
#include "logfiles/log_text.h"
#include "recording/comments_table.h"
#include "recording/log_writer.h"
#include "shell/codepage.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/recording/recording_fakes.h"

using namespace logfiles;
using recording::DataBuffer;

namespace {

struct RoundTripCase {
    const char* name;
    int units;
    int groups;
    shell::DecimalChars dc;
};
// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Values the writer's texts hold exactly: eighths, in seven digits at most.
float channelValue(int row, int j) { return float((row * 37 + j * 11) % 2001 - 1000) / 8.0f; }
// Eighths have an exact binary form, so the test can compare without a tolerance. The largest
// value is (64 * 4 * 3 + 300) / 8 = 133.5.
float fitValue(int row, int k, int s) { return float(k * s * 3 + row) / 8.0f; }
// Gives a group a point in every third row, shifted by its number: group 1 in rows 2, 5, 8, group
// 2 in rows 1, 4, 7. Over 300 rows that makes 100 points for a group.
bool hasPoint(int row, int k) { return (row + k) % 3 == 0; }

class LogRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// A LOG file written by the program's own writer reads back into the same
// buffer, comments and sections.
TEST_P(LogRoundTrip, WriterToReader) {
    const RoundTripCase& c = GetParam();
    constexpr int kRows = 300;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.txt"));

    auto source = std::make_unique<DataBuffer>();
    recordingtest::FakeClock clock;
    recording::AcquisitionState acquisition;
    recording::LogWriter log(clock, c.dc);
    ASSERT_TRUE(log.makeNewLOGFile(path, c.units, *source, acquisition));
    ASSERT_TRUE(log.writeStartLine(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))));
    for (int row = 1; row <= kRows; ++row) {
        source->setRowTime(row, row * 0.5f);
        for (int j = 1; j <= 16 * c.units; ++j) {
            // j counts channels from 1 across the units, four to a column: j = 6 goes to column 2,
            // sub 2, and with four units j = 64 ends at column 16, sub 4.
            source->setRawData((j - 1) / 4 + 1, (j - 1) % 4 + 1, row, channelValue(row, j));
        }
        for (int k = 1; k <= c.groups; ++k) {
            if (!hasPoint(row, k)) continue;
            // Points are numbered from 1 within their group and lag behind the rows, so p, not
            // row, indexes the fit values below. Group 1 gets p = 1 in row 2, at time 1.0.
            const int p = source->AdvPoints(k) + 1;
            source->setAdvPoints(k, p);
            source->setAdvancedTime(k, p, row * 0.5f);
            for (int s = 1; s <= 4; ++s) {
                source->setRawData(recording::advancedColumn(c.units, k), s, p,
                                   fitValue(row, k, s));
            }
            // Set only for groups that got a point in this row, and before writeDataLine is called
            // for it.
            source->setAdvPending(k, true);
        }
        ASSERT_TRUE(log.writeDataLine(*source, row, row, c.units, c.groups));
    }
    recording::CommentsTable comments;
    // The text holds a point, a comma and a degree sign outside ASCII, while the time uses the
    // case's decimal character. All of them must come back unchanged.
    comments.addComment(shell::singleText(1.5f, c.dc), QStringLiteral("pH 7.4, 25,5 \u00b0C"),
                        QStringLiteral("65280"));
    comments.addComment(shell::singleText(99.25f, c.dc), QStringLiteral("end"),
                        QStringLiteral("255"));
    const QStringList advancedLines{QStringLiteral("\"Version 1.0\""),
                                    QStringLiteral("\"Fit x\",\"Linear\",\"10\",\"0\",\"1\"")};
    QStringList settingsLines{QStringLiteral("\"Version 34 \"")};
    // A settings section with just its version line is found but is not settingsApplicable; these
    // eight lines make it long enough for the check further down.
    for (int i = 0; i < 8; ++i)
        settingsLines << QStringLiteral("\"Pen %1\",1,0,1,1,-1,0,1,0,0,1,3").arg(i);
    const QStringList scriptLines{
        QStringLiteral("\"Version 3\""),
        QStringLiteral("\"1\",\"System\",\"Wait\",\"00:00:05\",\"\",\"\"")};
    const recordingtest::FakeSection advanced(advancedLines), settings(settingsLines),
        script(scriptLines);
    ASSERT_TRUE(log.WriteLogTrailer({&comments, &advanced, &settings, &script}));
    log.close();

    const QByteArray text = logtest::readFile(path);
    const LogFileHead head = inspectLogText(text);
    ASSERT_EQ(head.verdict, LogFileHead::Verdict::Readable);
    EXPECT_EQ(head.createdDate, log.LogCreatedDate());
    EXPECT_EQ(head.createdTime, log.LogCreatedTime());

    auto target = std::make_unique<DataBuffer>();
    const logtest::ReadResult r = logtest::readData(text, *target);
    EXPECT_EQ(r.stop, LogDataReader::Stop::DataEnd);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.units, c.units);
    const QDateTime started(QDate(2027, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(r.startDate, recording::logDateText(started));
    EXPECT_EQ(r.startTime, recording::logTimeText(started));
    ASSERT_EQ(target->Rows(), kRows);
    // The loop above does not fill row 0, yet it is compared too: reading must not put anything
    // there that the source lacks.
    for (int row = 0; row <= kRows; ++row) {
        ASSERT_EQ(target->RowTime(row), source->RowTime(row)) << row;
        for (int column = 1; column <= 4 * c.units; ++column) {
            for (int s = 1; s <= 4; ++s) {
                ASSERT_EQ(target->RawData(column, s, row), source->RawData(column, s, row))
                    << "row " << row << " column " << column << " sub " << s;
            }
        }
    }
    // Goes over 64 groups even if fewer were written, so that a point read into a group that has
    // none in the source is caught.
    for (int k = 1; k <= 64; ++k) {
        ASSERT_EQ(target->AdvPoints(k), source->AdvPoints(k)) << k;
        const int column = recording::advancedColumn(c.units, k);
        for (int p = 1; p <= source->AdvPoints(k); ++p) {
            ASSERT_EQ(target->AdvancedTime(k, p), source->AdvancedTime(k, p)) << k << " " << p;
            for (int s = 1; s <= 4; ++s)
                ASSERT_EQ(target->RawData(column, s, p), source->RawData(column, s, p));
        }
    }

    const LogSections sections = findLogSections(text);
    EXPECT_EQ(shell::fromCp1252(sections.advancedData),
              advancedLines.join(QStringLiteral("\r\n")) + "\r\n");
    EXPECT_EQ(shell::fromCp1252(sections.settings),
              settingsLines.join(QStringLiteral("\r\n")) + "\r\n");
    EXPECT_EQ(shell::fromCp1252(sections.script),
              scriptLines.join(QStringLiteral("\r\n")) + "\r\n");
    EXPECT_TRUE(sections.hasAdvancedData());
    EXPECT_TRUE(sections.hasSettings());
    EXPECT_TRUE(sections.settingsApplicable);
    EXPECT_TRUE(sections.hasScript());

    recording::CommentsTable readBack;
    // Times are read with the decimal character they were written in, so the strings can be
    // compared as they stand. Comments count from 1; field 0 is the time, 1 the text, 2 the
    // colour.
    ASSERT_EQ(readLogComments(sections.comments, readBack, c.dc), 2);
    for (int j = 1; j <= 2; ++j) {
        for (int f = 0; f <= 2; ++f)
            EXPECT_EQ(readBack.Comments(j, f), comments.Comments(j, f)) << j << f;
    }
}

// A LOG file begun while a measurement runs (a script's "New LOG File")
// carries that measurement's start right behind its header, written as every
// "Start: " line, and the reader takes it as the start its times count from.
// One begun with no measurement running waits for Record's own line.
TEST(LogStartLine, AFileBegunWhileAMeasurementRunsHoldsItsStart) {
    const QDateTime started(QDate(2027, 1, 2), QTime(3, 4, 5));
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "running" : "idle");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("next.txt"));
        auto source = std::make_unique<DataBuffer>();
        recordingtest::FakeClock clock;
        recording::AcquisitionState acquisition;
        // The start time is set in both runs, so only the active flag decides whether it reaches
        // the file. The test never calls writeStartLine, so the line has to come from the writer
        // itself.
        acquisition.active = running;
        acquisition.startTime = started;
        recording::LogWriter log(clock, shell::DecimalChars::point());
        ASSERT_TRUE(log.makeNewLOGFile(path, 1, *source, acquisition));
        // The first row of the new file, 12 minutes into the measurement.
        source->setRowTime(1, 12.0f);
        source->setRows(1);
        ASSERT_TRUE(log.writeDataLine(*source, 1, 1, 1, 0));
        log.close();

        const QList<QByteArray> lines = logtest::readFile(path).split('\n');
        // Splitting at LF leaves an empty last piece, so the idle file's creation line, header and
        // data line give four, the lowest count allowed. The lines keep their CR, which is why the
        // expected start line gets a '\r' added.
        ASSERT_GE(lines.size(), 4);
        auto target = std::make_unique<DataBuffer>();
        const logtest::ReadResult r = logtest::readData(logtest::readFile(path), *target);
        EXPECT_EQ(r.dataLines, 1);
        EXPECT_EQ(target->RowTime(1), 12.0f);
        if (running) {
            EXPECT_EQ(lines[2], shell::toCp1252(recording::startLine(started)) + '\r');
            EXPECT_EQ(r.startDate, recording::logDateText(started));
            EXPECT_EQ(r.startTime, recording::logTimeText(started));
        } else {
            EXPECT_TRUE(lines[2].startsWith("1\t12\t")) << lines[2].toStdString();
            EXPECT_TRUE(r.startDate.isEmpty());
        }
    }
}

// Fit values keep seven significant digits in the LOG file, as channel values
// do: a slope of 0.00058 is no longer written as 0, and 123.4567 keeps its
// last digit.
TEST(LogFitValues, WrittenAndReadBackToSevenSignificantDigits) {
    // None has more than seven significant digits, so the text parsed again gives the same float
    // and the comparison at the end needs no tolerance.
    const float values[4] = {0.00058f, 123.4567f, -4.56f, 98765.43f};
    for (const shell::DecimalChars& dc :
         {shell::DecimalChars::point(), shell::DecimalChars::comma()}) {
        SCOPED_TRACE(dc.decimal.toLatin1());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fits.txt"));
        auto source = std::make_unique<DataBuffer>();
        recordingtest::FakeClock clock;
        recording::AcquisitionState acquisition;
        recording::LogWriter log(clock, dc);
        ASSERT_TRUE(log.makeNewLOGFile(path, 1, *source, acquisition));
        source->setRowTime(1, 0.5f);
        source->setAdvPoints(1, 1);
        source->setAdvancedTime(1, 1, 0.5f);
        const int column = recording::advancedColumn(1, 1);
        for (int s = 1; s <= 4; ++s) source->setRawData(column, s, 1, values[s - 1]);
        source->setAdvPending(1, true);
        ASSERT_TRUE(log.writeDataLine(*source, 1, 1, 1, 1));
        log.close();

        const QByteArray text = logtest::readFile(path);
        // The expected line ends with the four fit values joined by TABs and one more TAB before
        // the CR LF. Searching with the TAB in front and the line end behind rules out extra
        // digits or a further field.
        QByteArray fields = shell::toCp1252(shell::singleText(values[0], dc));
        for (int s = 1; s < 4; ++s) fields += '\t' + shell::toCp1252(shell::singleText(values[s], dc));
        EXPECT_TRUE(text.contains('\t' + fields + "\t\r\n")) << text.right(100).toStdString();
        // singleText also made the expectation above, so an error in it could pass there; this
        // check uses a literal text instead.
        EXPECT_TRUE(text.contains(dc.decimal == QLatin1Char('.') ? "\t123.4567\t" : "\t123,4567\t"));

        auto target = std::make_unique<DataBuffer>();
        const logtest::ReadResult r = logtest::readData(text, *target);
        ASSERT_EQ(r.skipped, 0);
        ASSERT_EQ(target->AdvPoints(1), 1);
        for (int s = 1; s <= 4; ++s) {
            EXPECT_EQ(target->RawData(column, s, 1), values[s - 1]) << s;
        }
    }
}

// The cases cover no fit groups, a few, and 64, the highest group number compared. GoogleTest
// needs the names the lambda returns to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    UnitsGroupsLocales, LogRoundTrip,
    ::testing::Values(
        RoundTripCase{"one_unit_point", 1, 0, shell::DecimalChars::point()},
        RoundTripCase{"one_unit_fits_comma", 1, 3, shell::DecimalChars::comma()},
        RoundTripCase{"two_units_fits_point", 2, 5, shell::DecimalChars::point()},
        RoundTripCase{"two_units_fits_comma", 2, 5, shell::DecimalChars::comma()},
        RoundTripCase{"four_units_64_groups_point", 4, 64, shell::DecimalChars::point()},
        RoundTripCase{"four_units_64_groups_comma", 4, 64, shell::DecimalChars::comma()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
