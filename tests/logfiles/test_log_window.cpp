// The reader through its window, against what it read before it had one:
// every sample LOG file the tests hold reads into the same buffer, bit for
// bit, whatever the window's size and wherever its edges cut the lines, the
// line ends and the trailer; and the sections and the head come out as
// before.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <limits>
#include <memory>

#include "logfiles/column_map.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_sections.h"
#include "logfiles/log_text.h"
#include "recording/data_buffer.h"
#include "tests/logfiles/buffer_digest.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/logfiles/sample_logs.h"

using namespace logfiles;

namespace {

// What a sample gave before the window: its buffer's fingerprint and counts,
// the last "Start: " line, its sections' fingerprint and its head.
struct Before {
    const char* name;
    std::uint64_t buffer;
    int dataLines;
    int skipped;
    int units;
    const char* start;
    std::uint64_t sections;
    int verdict;
    qint64 lineEstimate;
    const char* createdDate;
    const char* createdTime;
};

constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();

const Before kBefore[] = {
    {"three rows", 0xa28393648a631254ull, 3, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 2, "2026-12-14",
     "22:35:27"},
    {"two fit groups", 0x5f6ebf5aed2db1bfull, 3, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 2,
     "2026-12-14", "22:35:27"},
    {"layout: one unit", 0xb58c8701e222e326ull, 2, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"layout: two units", 0x3ee9f9fd97ef6006ull, 2, 0, 2, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"layout: four units", 0x0d63c1df6d0d0fbfull, 2, 0, 4, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"layout: three units", 0x5a01bc93103a9819ull, 2, 0, 3, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"layout: no header names", 0xb5624a188904a958ull, 2, 0, 2, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"layout: header of one, lines of four", 0xcd89e5adc35aee0full, 2, 0, 4, " ",
     0x6ba3981479c7ff79ull, 0, 1, "2026-12-14", "22:35:27"},
    {"layout: no units at all", 0xbf9311fc88ef387cull, 2, 0, 0, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"layout: twenty units", 0x80e6cf2585f94283ull, 2, 0, 20, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"reversed header", 0x6e220b6ae9482cd9ull, 1, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 0,
     "2026-12-14", "22:35:27"},
    {"a place named twice", 0x192ddb37350d0541ull, 4, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 3,
     "2026-12-14", "22:35:27"},
    {"lines that are no rows", 0x25df5f90a8e9cbc1ull, 2, 1, 1, "2027-01-03 04:05:06",
     0x6ba3981479c7ff79ull, 0, 7, "2026-12-14", "22:35:27"},
    {"damaged lines", 0x23cdd0997e567fbdull, 2, 5, 1, " ", 0x6ba3981479c7ff79ull, 0, 6,
     "2026-12-14", "22:35:27"},
    {"a field that is no number", 0x73ecf8301911421cull, 1, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 0,
     "2026-12-14", "22:35:27"},
    {"rows closer than a quarter second", 0xb2154c1639a97308ull, 5, 0, 1, " ",
     0x6ba3981479c7ff79ull, 0, 4, "2026-12-14", "22:35:27"},
    {"fit points, one unit", 0x7add875764631b33ull, 150, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 149,
     "2026-12-14", "22:35:27"},
    {"fit points, twenty units", 0x0226b639d77e982cull, 150, 0, 20, " ", 0x6ba3981479c7ff79ull, 0,
     149, "2026-12-14", "22:35:27"},
    {"rows and a fit group halved", 0x7916ddd5ea262813ull, 27371, 0, 1, " ", 0x6ba3981479c7ff79ull,
     0, 27370, "2026-12-14", "22:35:27"},
    {"data end at the trailer", 0x37c6a0053d77c8cdull, 1, 0, 1, " ", 0xfc52c41c72b75df4ull, 0, 4,
     "2026-12-14", "22:35:27"},
    {"cut in a line", 0x37c6a0053d77c8cdull, 1, 1, 1, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"more units later", 0x5dfe6871b41d13f8ull, 2, 0, 2, " ", 0x6ba3981479c7ff79ull, 0, 1,
     "2026-12-14", "22:35:27"},
    {"run with trailer", 0xb48f15bd5428d08dull, 3, 0, 1, "2027-01-02 03:04:05",
     0xcc994196114eab47ull, 0, 23, "2026-12-14", "22:35:27"},
    {"run of two units without trailer", 0xef05114791a3d361ull, 2000, 0, 2, "2027-01-02 03:04:05",
     0x6ba3981479c7ff79ull, 0, 2000, "2026-12-14", "22:35:27"},
    {"long run of four units with trailer", 0x526532d580c12164ull, 3000, 0, 4,
     "2027-01-02 03:04:05", 0xcc994196114eab47ull, 0, 3020, "2026-12-14", "22:35:27"},
    {"damaged and cut", 0x4a088091ee119cb5ull, 4, 3, 1, "2027-01-02 03:04:05",
     0x6ba3981479c7ff79ull, 0, 7, "2026-12-14", "22:35:27"},
    {"one unit with its fit", 0xb218683c918e50beull, 2, 0, 1, "2026-12-14 22:35:30",
     0x005b6f5cbc7f2997ull, 0, 21, "2026-12-14", "22:35:27"},
    {"decimal commas, damaged", 0xfd5eb2fd1aebf9c5ull, 0, 3, -1, "x ", 0x6ba3981479c7ff79ull, 0, 4,
     "2026-12-14", "22:35:27"},
    {"header only", 0xfd5eb2fd1aebf9c5ull, 0, 0, -1, " ", 0x6ba3981479c7ff79ull, 2, -1,
     "2026-12-14", "22:35:27"},
    {"binary garbage", 0xfd5eb2fd1aebf9c5ull, 0, 0, -1, " ", 0x6ba3981479c7ff79ull, 1, 0, "", ""},
    {"sections without comments", 0x37c6a0053d77c8cdull, 1, 0, 1, " ", 0x88e96a6be1ef9609ull, 0, 8,
     "2026-12-14", "22:35:27"},
    {"two trailers, the last holds", 0x2d193cd14b8563c9ull, 20, 0, 1, "2027-01-02 03:04:05",
     0x62a512be9839eb4cull, 0, 62, "2026-12-14", "22:35:27"},
    {"settings end before start", 0x37c6a0053d77c8cdull, 1, 0, 1, " ", 0x6ba3981479c7ff79ull, 0, 5,
     "2026-12-14", "22:35:27"},
    {"written: one unit", 0xe1409b864d24fbfbull, 300, 0, 1, "2027-01-02 03:04:05",
     0xe19d897f386998faull, 0, 324, "2026-12-14", "22:35:27"},
    {"written: two units, commas", 0x3c4c78e864fe6b6eull, 300, 0, 2, "2027-01-02 03:04:05",
     0x196ec49da9a2d2d3ull, 0, 324, "2026-12-14", "22:35:27"},
    {"written: four units, 64 groups", 0x5f13ef1cc3bf03dbull, 1200, 0, 4, "2027-01-02 03:04:05",
     0xe19d897f386998faull, 0, 1224, "2026-12-14", "22:35:27"},
};

std::uint64_t sectionsDigest(const LogSections& s) {
    logtest::Digest d;
    d.add(s.comments);
    d.add(s.advancedData);
    d.add(s.settings);
    d.add(s.script);
    d.add(s.settingsApplicable ? 1 : 0);
    return d.value();
}

struct Reading {
    qint64 dataLines = 0;
    qint64 skipped = 0;
    int units = -1;
    QString start;
    LogDataReader::Stop stop = LogDataReader::Stop::Budget;
};

// The data lines of a source through a window of `window` bytes, in slices.
Reading readThrough(LogSource& source, const QByteArray& header, recording::DataBuffer& buffer,
                    qsizetype window, int slice) {
    buffer.cleanXY();
    LogDataReader reader(source, buffer, ColumnMap::fromHeader(header), window);
    Reading r;
    do {
        r.stop = reader.step(slice);
    } while (r.stop == LogDataReader::Stop::Budget || r.stop == LogDataReader::Stop::Halved);
    r.dataLines = reader.dataLines();
    r.skipped = reader.skippedLines();
    r.units = reader.installedUnits();
    r.start = reader.startDate() + QLatin1Char(' ') + reader.startTime();
    return r;
}

class ReaderWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("sample.txt"));
        logtest::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    // The buffer of a sample's first reading, to compare the others with.
    std::unique_ptr<recording::DataBuffer> first = std::make_unique<recording::DataBuffer>();
};

// The longest line of a text, line ends included.
qsizetype longestLine(const QByteArray& text) {
    qsizetype longest = 0;
    qsizetype pos = 0;
    qsizetype end = 0;
    for (qsizetype next; (next = nextLine(text, pos, &end)) >= 0; pos = next) {
        longest = std::max(longest, next - pos);
    }
    return std::max(longest, text.size() - pos);
}

// Windows for a text: from just the longest line to all of it, of sizes that
// put their edges at other places of the lines, and edges on purpose inside
// the "[Comments]" line that ends the data (forward), inside and at the
// trailer's marker (backward, from the file's end), and between a CR and its
// LF.
std::vector<qsizetype> windowsFor(const QByteArray& text) {
    const qsizetype least = longestLine(text) + 1;
    std::vector<qsizetype> windows{LogWindow::kDefaultBytes, least, least + 13,
                                   std::max<qsizetype>(least, 4093), 65537};
    const qsizetype trailer = text.lastIndexOf("\n[Comments]") + 1;
    if (trailer > 0) {
        const qsizetype size = text.size();
        for (qsizetype w : {trailer + 3, size - trailer - 3, size - trailer, size - trailer + 1}) {
            windows.push_back(w);
        }
    }
    const qsizetype cr = text.indexOf('\r', least);
    if (cr > 0) windows.push_back(cr + 1);
    return windows;
}

TEST_F(ReaderWindow, EverySampleReadsAsBeforeThroughAnyWindow) {
    const std::vector<logtest::SampleLog> samples = logtest::sampleLogs();
    int compared = 0;
    for (const Before& before : kBefore) {
        const auto sample = std::find_if(samples.begin(), samples.end(), [&](const auto& s) {
            return QByteArray(s.name) == before.name;
        });
        ASSERT_NE(sample, samples.end()) << before.name;
        const qsizetype least = longestLine(sample->text) + 1;
        {
            // The first reading, through the usual window, gives what the
            // reader gave before it had one.
            SCOPED_TRACE(before.name);
            MemorySource bytes(sample->text);
            readThrough(bytes, headerLine(sample->text), *first, LogWindow::kDefaultBytes, 1000);
            ASSERT_EQ(logtest::bufferDigest(*first), before.buffer);
        }
        const struct {
            const char* name;
            QByteArray text;
        } endings[] = {{"CR LF", sample->text},
                       {"LF", QByteArray(sample->text).replace("\r\n", "\n")},
                       {"CR", QByteArray(sample->text).replace("\r\n", "\r")}};
        for (const auto& ending : endings) {
            const QByteArray& text = ending.text;
            const QString path = write(text);
            const QByteArray header = headerLine(text);
            std::vector<qsizetype> windows = windowsFor(text);
            // The other line ends through two windows.
            if (ending.text.size() != sample->text.size()) windows = {least + 13, 65537};
            for (qsizetype window : windows) {
                SCOPED_TRACE(::testing::Message() << before.name << ", " << ending.name
                                                  << " line ends, window of " << window);
                // A window holds the longest line: a longer one is skipped.
                const qsizetype lines = std::max(window, least);
                FileSource file;
                ASSERT_EQ(file.open(path, kAnySize), FileSource::Failure::None);
                const Reading r =
                    readThrough(file, header, *buffer, lines, window == least ? 7 : 1000);
                EXPECT_TRUE(logtest::sameBuffer(*buffer, *first));
                EXPECT_EQ(r.dataLines, before.dataLines);
                EXPECT_EQ(r.skipped, before.skipped);
                EXPECT_EQ(r.units, before.units);
                EXPECT_EQ(r.start, QString::fromLatin1(before.start));

                EXPECT_EQ(sectionsDigest(findLogSections(file, window)), before.sections);
                const LogFileHead head = inspectLog(file, lines);
                EXPECT_EQ(int(head.verdict), before.verdict);
                EXPECT_EQ(head.createdDate, QString::fromLatin1(before.createdDate));
                EXPECT_EQ(head.createdTime, QString::fromLatin1(before.createdTime));
                EXPECT_EQ(head.header, header);
                if (text.size() <= lines) {
                    EXPECT_EQ(head.lineEstimate, before.lineEstimate);
                } else if (lines >= 65536) {
                    // Scaled to the file from the lines at its start and at its
                    // end (windows of a few lines over lines that grow fast say
                    // little).
                    EXPECT_NEAR(double(head.lineEstimate), double(before.lineEstimate),
                                0.15 * double(before.lineEstimate));
                }
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, int(std::size(kBefore)) * 9);
}

// Where the line end rule reads more than before: a file cut between the CR
// and the LF of its last line ends that line with the CR, so the line is read
// (before, the line was cut and skipped).
TEST_F(ReaderWindow, ACrAtTheVeryEndEndsTheLastLine) {
    const QByteArray full =
        logtest::crlf({logtest::creation(), logtest::header(1), logtest::dataLine(1, "1", 1, 0),
                       logtest::dataLine(2, "2", 1, 50)});
    for (qsizetype window :
         {LogWindow::kDefaultBytes, qsizetype(400), qsizetype(full.size() - 1)}) {
        SCOPED_TRACE(window);
        const QString path = write(full.left(full.size() - 1));
        FileSource file;
        ASSERT_EQ(file.open(path, kAnySize), FileSource::Failure::None);
        const Reading r = readThrough(file, headerLine(full), *buffer, window, 1000);
        EXPECT_EQ(r.dataLines, 2);
        EXPECT_EQ(r.skipped, 0);
        EXPECT_EQ(buffer->Rows(), 2);
        EXPECT_EQ(buffer->RawData(1, 1, 2), 51.0f);
    }
}

// A line longer than the window is no line of the writer: it is skipped and
// counted, and the lines behind it are read, also when the line's CR LF falls
// on the window's edge.
TEST_F(ReaderWindow, ALineLongerThanTheWindowIsSkipped) {
    QList<QByteArray> lines{logtest::creation(), logtest::header(1)};
    for (int i = 1; i <= 60; ++i) lines << logtest::dataLine(i, QByteArray::number(i), 1, i);
    // A data line with 20,000 blanks behind its last TAB: read whole, a row.
    lines[20] += QByteArray(20000, ' ');
    const QByteArray text = logtest::crlf(lines);
    auto whole = std::make_unique<recording::DataBuffer>();
    const logtest::ReadResult all = logtest::readData(text, *whole);
    ASSERT_EQ(all.dataLines, 60);
    const qsizetype longEnd = text.indexOf(QByteArray(20000, ' ')) + 20000;  // its CR
    for (qsizetype window : {qsizetype(8192), qsizetype(12000), longEnd + 1 - 8192 * 2}) {
        SCOPED_TRACE(window);
        FileSource file;
        ASSERT_EQ(file.open(write(text), kAnySize), FileSource::Failure::None);
        const Reading r = readThrough(file, headerLine(text), *buffer, window, 1000);
        EXPECT_EQ(r.dataLines, 59);
        EXPECT_EQ(r.skipped, 1);
        ASSERT_EQ(buffer->Rows(), 59);
        // Rows behind the long line are the next lines'.
        EXPECT_EQ(buffer->RowTime(18), 18.0f);
        EXPECT_EQ(buffer->RowTime(19), 20.0f);
        EXPECT_EQ(buffer->RawData(1, 1, 59), 61.0f);
    }
}

}  // namespace
