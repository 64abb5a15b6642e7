/*
 * Checks the bytes the LOG writer puts on disk: creation line, column header, data lines, start
 * lines and the closing trailer. The parameterized tests run once with a point and once with a
 * comma as decimal character, each under a matching default QLocale, because numbers follow the
 * DecimalChars given to the writer while dates follow the default locale. The data-line tests
 * create the file before they fill the buffer, since makeNewLOGFile resets the row count and the
 * pending flags. The remaining tests check text helpers, file creation and the trailer without
 * parameters.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

#include "recording/log_writer.h"
#include "tests/recording/recording_fakes.h"

using namespace recording;
using recordingtest::FakeClock;
using recordingtest::readAll;

namespace {

// dc and locale are set separately, one on the writer and one as the process default, so a new
// case has to keep the two in agreement.
struct LocaleCase {
    const char* name;
    shell::DecimalChars dc;
    const char* locale;
    // The creation line of 2026-12-14 22:35:27 and the start line of
    // 2027-01-02 03:04:05 on that locale.
    const char* created;
    const char* start;
};
// GoogleTest finds this by argument-dependent lookup and shows the case name in failures instead
// of the struct's raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class LogWriterTest : public ::testing::TestWithParam<LocaleCase> {
protected:
    // The default locale has to be in place before a test creates its file, because the creation
    // line is formed at that point.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QLocale::setDefault(QLocale(QLatin1String(GetParam().locale)));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }
    QString path(const char* name = "run.txt") const {
        return dir.filePath(QString::fromLatin1(name));
    }

    // Row 1 of one unit with values that exercise the number text.
    void fillRow1() {
        buffer->setRowTime(1, 12.34567f);
        // These show that channel values are not cut to a fixed number of decimals: 1e-5 survives
        // as 1E-05, and 1234567.8 is rounded to seven significant digits, 1234568. The row time
        // above is cut to four decimals, so 12.34567 gives 12.3456 where rounding would give
        // 12.3457.
        const float values[16] = {1.5f, -0.25f, 0.0f, 1234567.8f, 0.1f, 1e-5f, 123.4567f, 8,
                                  9,    10,     11,   12,         13,   14,    15,        16};
        // Sixteen channels spread over four columns of four values; channel 5, for example, is
        // column 2, sub-index 1.
        for (int c = 1; c <= 16; ++c)
            buffer->setRawData(channelColumn(1, c), channelSubIndex(c), 1, values[c - 1]);
    }
    // The expected numbers of fillRow1 with "." as decimal character.
    static QByteArray row1Fields() {
        return "12.3456\t1.5\t-0.25\t0\t1234568\t0.1\t1E-05\t123."
               "4567\t8\t9\t10\t11\t12\t13\t14\t15\t16";
    }
    // Replaces every point in the text, so it suits number fields only; a German date passed
    // through it would lose its points too.
    QByteArray localized(QByteArray text) const {
        if (GetParam().dc.decimal != QLatin1Char('.')) text.replace('.', ',');
        return text;
    }

    // Captured when the fixture is constructed, before SetUp changes the default, so TearDown can
    // put the former locale back.
    const QLocale m_locale;
    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
};

TEST_P(LogWriterTest, NewFileHasCreationLineAndHeaderForOneUnit) {
    LogWriter log(clock, GetParam().dc);
    // The counter, row count and pending flag start out non-zero so that the checks below can tell
    // that creating the file resets them.
    acquisition.Counts = 9;
    buffer->setRows(40);
    buffer->setAdvPending(7, true);
    ASSERT_TRUE(log.makeNewLOGFile(path(), 1, *buffer, acquisition));
    EXPECT_TRUE(log.isOpen());
    EXPECT_EQ(log.LogFileName(), path());
    EXPECT_EQ(acquisition.Counts, 0);
    EXPECT_EQ(buffer->Rows(), 0);
    EXPECT_FALSE(buffer->AdvPending(7));
    const QByteArray created = GetParam().created;
    EXPECT_EQ(log.LogCreatedDate() + '\t' + log.LogCreatedTime(), created);

    const QList<QByteArray> lines = readAll(path()).split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines, each ended by CR LF
    EXPECT_EQ(lines[0], "Created: " + created + "\r");
    QByteArray header = lines[1];
    // Each name is followed by a tab, the last one included; dropping that tab and the CR keeps
    // split from yielding an empty extra name.
    ASSERT_TRUE(header.endsWith("\t\r"));
    header.chop(2);
    const QList<QByteArray> names = header.split('\t');
    // Counter and time, 16 channels, then five names for each of 64 fits: 338 in all. Fit k starts
    // at index 18 + 5 * (k - 1), so Fit64 starts at 333 and its a4 is 337.
    ASSERT_EQ(names.size(), 2 + 16 + 320);
    EXPECT_EQ(names[0], "counter");
    EXPECT_EQ(names[1], "t[min]");
    EXPECT_EQ(names[2], "#1ch1");
    EXPECT_EQ(names[17], "#1ch16");
    EXPECT_EQ(names[18], "X(Fit1)");
    EXPECT_EQ(names[19], "Fit1a1");
    EXPECT_EQ(names[22], "Fit1a4");
    EXPECT_EQ(names[337], "Fit64a4");
}

TEST_P(LogWriterTest, DataLineOfOneUnitHasEighteenFieldsAndAFinalTab) {
    LogWriter log(clock, GetParam().dc);
    ASSERT_TRUE(log.makeNewLOGFile(path(), 1, *buffer, acquisition));
    fillRow1();
    // The counter field comes from the argument 3 and not from the buffer row, which is 1.
    ASSERT_TRUE(log.writeDataLine(*buffer, 1, 3, 1, 0));
    const QByteArray expected = localized("3\t" + row1Fields() + "\t\r\n");
    // The line is on disk while the file is still open.
    EXPECT_TRUE(readAll(path()).endsWith(expected)) << readAll(path()).right(120).constData();
}

TEST_P(LogWriterTest, AdvancedGroupsWritePendingPointsOnceAndBlanksOtherwise) {
    LogWriter log(clock, GetParam().dc);
    ASSERT_TRUE(log.makeNewLOGFile(path(), 1, *buffer, acquisition));
    fillRow1();
    const int column = advancedColumn(1, 1);
    // Three points are counted but only the newest, point 3, is filled and expected in the line.
    buffer->setAdvPoints(1, 3);
    buffer->setAdvancedTime(1, 3, 12.34567f);
    const float values[4] = {-1.23456f, 2.0009f, 1e-4f, 99.9999f};
    for (int s = 1; s <= 4; ++s) buffer->setRawData(column, s, 3, values[s - 1]);
    buffer->setAdvPending(1, true);

    // Nothing in the buffer is changed between the two calls: the first write clears the pending
    // flag, so the second line has blanks where the fit values stood.
    ASSERT_TRUE(log.writeDataLine(*buffer, 1, 1, 1, 2));
    ASSERT_TRUE(log.writeDataLine(*buffer, 1, 2, 1, 2));
    // An idle group still takes its five fields, four spaces each, so later columns stay under
    // their headers. The second group is never pending and is blank in both lines.
    const QByteArray blank = "\t    \t    \t    \t    \t    ";
    const QByteArray first =
        localized("1\t" + row1Fields() + "\t12.345\t-1.23456\t2.0009\t0.0001\t99.9999" + blank +
                  "\t\r\n");
    const QByteArray second = localized("2\t" + row1Fields() + blank + blank + "\t\r\n");
    EXPECT_TRUE(readAll(path()).endsWith(first + second)) << readAll(path()).right(300).constData();
    EXPECT_FALSE(buffer->AdvPending(1));
}

// Singles such as 2.01 or -4.56 lie a little below their decimal in binary;
// cutting that noise would lose a unit in the last decimal.
TEST_P(LogWriterTest, TimesAndFitValuesExactInDecimalAreWrittenExactly) {
    LogWriter log(clock, GetParam().dc);
    ASSERT_TRUE(log.makeNewLOGFile(path(), 1, *buffer, acquisition));
    fillRow1();
    // Plain truncation of the stored single would give 2.0099 here and 0.289 for the fit time
    // below.
    buffer->setRowTime(1, 2.01f);
    const int column = advancedColumn(1, 1);
    buffer->setAdvPoints(1, 1);
    buffer->setAdvancedTime(1, 1, 0.29f);
    // The last value shows that fit values are rounded to seven significant digits, giving
    // 1.234568, and not cut like the times.
    const float values[4] = {-4.56f, 7.89f, -0.01f, 1.23456789f};
    for (int s = 1; s <= 4; ++s) buffer->setRawData(column, s, 1, values[s - 1]);
    buffer->setAdvPending(1, true);

    ASSERT_TRUE(log.writeDataLine(*buffer, 1, 1, 1, 1));
    QByteArray fields = row1Fields();
    // Done before localized(), while the text still has its decimal point to match.
    fields.replace("12.3456", "2.01");
    EXPECT_TRUE(readAll(path()).endsWith(
        localized("1\t" + fields + "\t0.29\t-4.56\t7.89\t-0.01\t1.234568\t\r\n")))
        << readAll(path()).right(120).constData();
}

TEST_P(LogWriterTest, StartLineUsesTheLocalesDateAndTimeForms) {
    LogWriter log(clock, GetParam().dc);
    ASSERT_TRUE(log.makeNewLOGFile(path(), 0, *buffer, acquisition));
    // The moment differs from the fake clock's, so the text must come from the argument; its
    // single-digit day, month and hour reveal whether the locale pads with zeros.
    ASSERT_TRUE(log.writeStartLine(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))));
    EXPECT_TRUE(readAll(path()).endsWith("\r\nStart: " + QByteArray(GetParam().start) + "\r\n"))
        << readAll(path()).right(40).constData();
}

// The case name becomes the suffix of the test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Locales, LogWriterTest,
    ::testing::Values(LocaleCase{"point", shell::DecimalChars::point(), "en_US",
                                 "12/14/2026\t10:35:27 PM", "1/2/2027\t3:04:05 AM"},
                      LocaleCase{"comma", shell::DecimalChars::comma(), "de_DE",
                                 "14.12.2026\t22:35:27", "02.01.2027\t03:04:05"}),
    [](const auto& info) { return std::string(info.param.name); });

// The short date with its year in four digits and the long time without its
// zone, in Latin digits and one byte a character, whatever the locale.
TEST(LogDateTime, TheLocalesShortDateAndLongTime) {
    const QDateTime when(QDate(2026, 12, 14), QTime(22, 35, 27));
    const struct {
        const char* locale;
        const char* date;
        const char* time;
    } cases[] = {
        {"de_DE", "14.12.2026", "22:35:27"},    {"en_US", "12/14/2026", "10:35:27 PM"},
        {"en_GB", "14/12/2026", "22:35:27"},    {"sv_SE", "2026-12-14", "22:35:27"},
        {"C", "14 Dec 2026", "22:35:27"},       {"fa_IR", "2026/12/14", "22:35:27"},
        {"ar_EG", "14/12/2026", "10:35:27 PM"},  // without its marks of direction
    };
    // The default locale is shared by the whole process. The loop uses EXPECT, which does not
    // leave the function on failure, so the restore at the end is still reached.
    const QLocale old;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        EXPECT_EQ(logDateText(when), QLatin1String(c.date));
        EXPECT_EQ(logTimeText(when), QLatin1String(c.time));
        EXPECT_EQ(creationLine(when), QStringLiteral("Created: ") + QLatin1String(c.date) +
                                          QLatin1Char('\t') + QLatin1String(c.time));
    }
    QLocale::setDefault(old);
}

TEST(LogNumberText, TruncatesTowardZeroBeforeTheText) {
    // Negative values show the direction: -1.23456 at three decimals gives -1.234, where rounding
    // down would give -1.235. What is cut to nothing reads 0, without a minus sign.
    struct Case {
        float value;
        int decimals;
        const char* text;
    } cases[] = {{12.34567f, 4, "12.3456"}, {-1.23456f, 3, "-1.234"}, {59.99999f, 4, "59.9999"},
                 {-0.0004f, 3, "0"},        {0.0f, 4, "0"},           {1440.5f, 4, "1440.5"},
                 {-4.56f, 3, "-4.56"},      {2.01f, 4, "2.01"},       {0.29f, 3, "0.29"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shell::singleText(truncatedTo(c.value, c.decimals), shell::DecimalChars::point()),
                  QLatin1String(c.text));
    }
}

TEST(LogFile, CreationFailsCleanly) {
    FakeClock clock;
    auto buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    LogWriter log(clock, shell::DecimalChars::point());
    EXPECT_FALSE(log.makeNewLOGFile(QStringLiteral("/nonexistent-folder/x/run.txt"), 1, *buffer,
                                    acquisition));
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.writeDataLine(*buffer, 1, 1, 1, 0));
    // On Linux this device opens normally but fails each write for lack of space; where it does
    // not exist the check is skipped.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        // The file opens but its head cannot be written: no LOG file then.
        EXPECT_FALSE(log.makeNewLOGFile(QStringLiteral("/dev/full"), 1, *buffer, acquisition));
        EXPECT_FALSE(log.isOpen());
    }
}

TEST(LogFile, CreatingOverAnExistingFileEmptiesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before the writer opens the
        // same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough that a tail left behind the new head would show; the header itself has only
        // a capital X.
        f.write(QByteArray(5000, 'x'));
    }
    FakeClock clock;
    auto buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    LogWriter log(clock, shell::DecimalChars::point());
    ASSERT_TRUE(log.makeNewLOGFile(path, 0, *buffer, acquisition));
    log.close();
    const QByteArray content = readAll(path);
    EXPECT_TRUE(content.startsWith("Created: "));
    EXPECT_FALSE(content.contains('x'));
}

TEST(LogFile, FloppyWarningOnlyForLowerCaseDriveLetters) {
    EXPECT_TRUE(isFloppyPath(QStringLiteral("a:\\run.txt")));
    EXPECT_TRUE(isFloppyPath(QStringLiteral("b:/run.txt")));
    EXPECT_FALSE(isFloppyPath(QStringLiteral("A:\\run.txt")));
    EXPECT_FALSE(isFloppyPath(QStringLiteral("/home/lab/run.txt")));
}

TEST(LogTrailer, SectionsInOrderInWindows1252) {
    recordingtest::FakeComments comments;
    comments.rows.push_back(
        {QStringLiteral("1.5"), QStringLiteral("Start \u00b5A"), QStringLiteral("255")});
    comments.rows.push_back({QStringLiteral("2"), QString(), QStringLiteral("0")});
    recordingtest::FakeSection advanced({QStringLiteral("\"Version 1.0\"")});
    recordingtest::FakeSection script({QStringLiteral("a"), QStringLiteral("b")});
    // The settings source is null, yet its pair of section markers is still expected in the
    // output.
    TrailerSources sources{&comments, &advanced, nullptr, &script};

    // The micro sign must come out as the single byte B5, where UTF-8 would give two. The literal
    // is split after it because the following A would otherwise be read as part of the hex escape.
    // The empty comment text leaves two tabs side by side.
    const QByteArray body =
        "[Comments]\r\n1.5\tStart \xb5"
        "A\t255\r\n2\t\t0\r\n[Comments End]\r\n"
        "[Advanced data]\r\n\"Version 1.0\"\r\n[Advanced data End]\r\n"
        "[Settings]\r\n[Settings End]\r\n"
        "[Script]\r\na\r\nb\r\n[Script End]\r\n";
    EXPECT_EQ(trailerBytes(sources, false), body);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Writing to a device adds one blank line behind the bytes that trailerBytes returns.
    EXPECT_TRUE(WriteLogTrailer(out, sources));
    EXPECT_EQ(out.data(), body + "\r\n");

    EXPECT_TRUE(
        trailerBytes(TrailerSources{}, true).startsWith("[Comments]\r\n[Comments End]\r\n"));
}

}  // namespace
