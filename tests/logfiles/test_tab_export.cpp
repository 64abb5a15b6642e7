// The tab-separated export without its window: groups, clamping, comment
// placement by time, the header and the data lines, and the file.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "shell/codepage.h"
#include "tests/logfiles/buffer_digest.h"
#include "tests/logfiles/export_fixtures.h"
#include "tests/logfiles/export_samples.h"
#include "tests/logfiles/log_fixtures.h"

using namespace logfiles;
using exporttest::Tables;

namespace {

std::vector<int> firsts(const std::vector<ExportGroup>& groups) {
    std::vector<int> out;
    for (const ExportGroup& g : groups) out.push_back(g.first);
    return out;
}

std::vector<int> range(int from, int to, int step) {
    std::vector<int> out;
    for (int i = from; i <= to; i += step) out.push_back(i);
    return out;
}

}  // namespace

// Every row gets into a line: the remainder of rows short of m forms a last
// mean line, and with m = 1 the newest row has its own line.
TEST(TabExport, GroupsKeepEveryRowUpToTheLineCount) {
    struct Case {
        const char* name;
        int rows;
        int lines;
        int mean;
        int advPoints;  // of advanced-data row 1, 0: none
        std::vector<int> firsts;
        int lastSize;
    };
    const Case cases[] = {
        {"m 10, 95 rows", 95, 95, 10, 0, range(1, 91, 10), 5},
        {"m 1, 95 rows", 95, 95, 1, 0, range(1, 95, 1), 1},
        {"m 10, 91 rows: row 91 alone", 91, 91, 10, 0, range(1, 91, 10), 1},
        {"m 10, 100 rows: no remainder", 100, 100, 10, 0, range(1, 91, 10), 10},
        {"n 50 of 95 rows", 95, 50, 10, 0, range(1, 41, 10), 10},
        {"n 45 of 95 rows", 95, 45, 10, 0, range(1, 41, 10), 5},
        {"one row", 1, 1, 1, 0, {1}, 1},
        {"m larger than the rows", 3, 3, 3, 0, {1}, 3},
        {"advanced points past the rows", 10, 10, 4, 15, {1, 5, 9, 13}, 3},
        {"advanced points past n are not", 10, 8, 4, 15, {1, 5}, 4},
        {"advanced points within the rows", 10, 10, 4, 6, {1, 5, 9}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        t.rows(c.rows, 1.0f);
        t.devicePen(1, 0, QStringLiteral("I"), 4, [](int r) { return float(r); });
        if (c.advPoints > 0) {
            t.advancedPen(1, 1, QStringLiteral("Fit"), 2, 1, c.advPoints,
                          [](int p) { return float(p); });
        }
        const TabExport e = t.exportOf(c.lines, c.mean, c.advPoints > 0 ? 1 : 0);
        EXPECT_EQ(firsts(e.groups()), c.firsts);
        ASSERT_FALSE(e.groups().empty());
        EXPECT_EQ(e.groups().back().size, c.lastSize);
    }

    EXPECT_TRUE(exportGroups(0, 10).empty());
    EXPECT_EQ(firsts(exportGroups(5, 0)), range(1, 5, 1));
}

TEST(TabExport, BoxesClampToOneAndTheRowCount) {
    struct Case {
        const char* text;
        int rows;
        int notNumber;
        shell::DecimalChars dc;
        int expected;
    };
    const auto point = shell::DecimalChars::point();
    const auto comma = shell::DecimalChars::comma();
    const Case cases[] = {
        {"10", 95, 1, point, 10},          {"200", 95, 1, point, 95},  {"0", 95, 1, point, 1},
        {"-5", 95, 1, point, 1},           {"abc", 95, 1, point, 1},   {"abc", 95, 95, point, 95},
        {"", 95, 95, point, 95},           {"7.9", 95, 1, point, 7},   {"7,9", 95, 1, comma, 7},
        {"7,9", 95, 1, point, 7},          {" 12 ", 95, 1, point, 12}, {"1e9", 95, 1, point, 95},
        {"99999999999", 95, 1, point, 95}, {"5", 0, 1, point, 1},      {"abc", 0, 0, point, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(clampExportCount(QString::fromLatin1(c.text), c.rows, c.notNumber, c.dc),
                  c.expected);
    }
}

// The groups as file lines: 95 rows, one pen whose value is the row
// number, rows half a minute apart.
TEST(TabExport, LinesAverageTheirGroup) {
    Tables t;
    t.rows(95, 0.5f);
    t.devicePen(1, 0, QStringLiteral("I"), 4, [](int r) { return float(r); });

    const TabExport tens = t.exportOf(95, 10);
    ASSERT_EQ(tens.groups().size(), 10u);
    EXPECT_EQ(tens.dataLine(0), QStringLiteral("1\t2.75\t5.5\t"));
    // The last line averages rows 91..95.
    EXPECT_EQ(tens.dataLine(9), QStringLiteral("91\t46.5\t93\t"));

    const TabExport ones = t.exportOf(95, 1);
    ASSERT_EQ(ones.groups().size(), 95u);
    EXPECT_EQ(ones.dataLine(94), QStringLiteral("95\t47.5\t95\t"));

    // A line count below the rows: the lines stop at row 50.
    const TabExport fifty = t.exportOf(50, 20);
    ASSERT_EQ(fifty.groups().size(), 3u);
    EXPECT_EQ(fifty.dataLine(2), QStringLiteral("41\t22.75\t45.5\t"));
}

// Times take the unit of the newest row, without the noise of a Single
// factor: 45 min of a three-hour measurement is 0.75 h.
TEST(TabExport, TimesInTheUnitOfTheNewestRow) {
    struct Case {
        const char* name;
        float minutesPerRow;
        const char* label;
        const char* firstTime;  // mean of rows 1 and 2
    };
    const Case cases[] = {
        {"seconds", 0.1f, "[s]", "9"},
        {"minutes", 5.0f, "[min]", "7.5"},
        {"hours", 30.0f, "[h]", "0.75"},
        {"days", 600.0f, "[d]", "0.625"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        t.rows(6, c.minutesPerRow);
        t.devicePen(1, 0, QStringLiteral("I"), 4, [](int r) { return float(r); });
        const TabExport e = t.exportOf(6, 2);
        EXPECT_EQ(e.unit().label, QString::fromLatin1(c.label));
        EXPECT_TRUE(e.headerLine().startsWith(QStringLiteral("counter\t") + c.label + "\t"));
        EXPECT_EQ(e.dataLine(0), QStringLiteral("1\t") + c.firstTime + QStringLiteral("\t1.5\t"));
    }
}

// Comments stand beside the line whose rows came in while they were made,
// whatever their number.
TEST(TabExport, CommentsArePlacedByTime) {
    struct Case {
        const char* name;
        int lastRow;
        std::vector<double> times;
        std::vector<std::vector<int>> expected;  // per group
    };
    // Rows 1..10 at 1..10 min; groups of three: rows 1-3, 4-6, 7-9, 10.
    const Case cases[] = {
        {"one per group", 10, {2.0, 5.0, 8.0, 10.0}, {{1}, {2}, {3}, {4}}},
        {"at a group's last row", 10, {3.0, 6.0}, {{1}, {2}, {}, {}}},
        {"just after a group's last row", 10, {3.01, 5.99, 6.5}, {{}, {1, 2}, {3}, {}}},
        {"before the first row", 10, {0.0, 0.5}, {{1, 2}, {}, {}, {}}},
        {"after the newest row", 10, {9.5, 12.0, 10.0}, {{}, {}, {}, {1, 2, 3}}},
        {"table order kept", 10, {8.0, 7.5, 9.0}, {{}, {}, {1, 2, 3}, {}}},
        {"past the exported rows", 6, {2.0, 6.5, 11.0}, {{1}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        t.rows(10, 1.0f);
        const std::vector<ExportGroup> groups = exportGroups(c.lastRow, 3);
        EXPECT_EQ(placeComments(groups, *t.buffer, c.lastRow, c.times), c.expected);
    }
}

TEST(TabExport, CommentCellsAndHeaderColumns) {
    Tables t;
    t.rows(6, 30.0f);  // 30 .. 180 min: hours
    t.devicePen(1, 0, QStringLiteral("I"), 4, [](int r) { return float(r); });

    // Without comments the header ends after the pens.
    EXPECT_EQ(t.exportOf(6, 2).headerLine(), QStringLiteral("counter\t[h]\tI [\u00b5A]\t"));

    t.comment(QStringLiteral("90"), QStringLiteral("added glucose"));
    t.comment(QStringLiteral("95"), QStringLiteral("second"));
    t.comment(QStringLiteral("20"), QStringLiteral("early"));
    const TabExport e = t.exportOf(6, 2);
    // Two comments share the line of rows 3 and 4 (90 and 120 min): two pairs.
    EXPECT_EQ(e.headerLine(), QStringLiteral("counter\t[h]\tI [\u00b5A]\t[h] (Comments)\tComment\t"
                                             "[h] (Comments)\tComment\t"));
    EXPECT_EQ(e.dataLine(0), QStringLiteral("1\t0.75\t1.5\t0.333333333333333\tearly\t"));
    EXPECT_EQ(e.dataLine(1),
              QStringLiteral("3\t1.75\t3.5\t1.5\tadded glucose\t1.58333333333333\tsecond\t"));
    EXPECT_EQ(e.dataLine(2), QStringLiteral("5\t2.75\t5.5\t"));

    // With m = 1 each comment stands beside the first row at or after it.
    const TabExport ones = t.exportOf(6, 1);
    EXPECT_EQ(ones.comments(), (std::vector<std::vector<int>>{{3}, {}, {1}, {2}, {}, {}}));
}

// Header and a data line for charts of one, two and four device units on
// both decimal characters: per unit a chart with a device pen and a pen fed
// by that unit's advanced-data row.
TEST(TabExport, HeaderAndLineForUnitsAndDecimalCharacters) {
    struct Case {
        int units;
        shell::DecimalChars dc;
    };
    const Case cases[] = {{1, shell::DecimalChars::point()}, {2, shell::DecimalChars::point()},
                          {4, shell::DecimalChars::point()}, {1, shell::DecimalChars::comma()},
                          {2, shell::DecimalChars::comma()}, {4, shell::DecimalChars::comma()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.units << " units, '" << QString(c.dc.decimal).toStdString() << "'");
        Tables t;
        t.rows(4, 0.25f);
        QString header = QStringLiteral("counter\t[min]");
        QString line = QStringLiteral("1\t0") + c.dc.decimal + QStringLiteral("5");
        for (int u = 1; u <= c.units; ++u) {
            const QString name = QStringLiteral("#%1ch1").arg(u);
            t.devicePen(u, 0, name, 4, [u](int r) { return float(u) + float(r) / 4.0f; });
            t.advancedPen(u, 2, QStringLiteral("Fit %1").arg(u), 9, u, 4,
                          [u](int p) { return float(u * 10 + p); });
            header += QStringLiteral("\t") + name + QStringLiteral(" [\u00b5A]") +
                      QStringLiteral("\t X of Fit %1\tFit %1 [\u00b0C]").arg(u);
            // Rows 1..3: mean 0.5 above the unit; points 1..3: mean time 2, value u*10+2.
            line += QStringLiteral("\t%1").arg(u) + c.dc.decimal + QStringLiteral("5\t2\t") +
                    QString::number(u * 10 + 2);
        }
        const TabExport e = t.exportOf(4, 3, c.units, c.dc);
        EXPECT_EQ(e.headerLine(), header + QStringLiteral("\t"));
        EXPECT_EQ(e.dataLine(0), line + QStringLiteral("\t"));
        EXPECT_EQ(e.firstLine(), QStringLiteral("Created: 2027-01-02 03:04:05"));
    }
}

TEST(TabExport, FileIsWindows1252WithCrLf) {
    Tables t;
    t.rows(3, 1.0f);
    t.devicePen(1, 0, QStringLiteral("T"), 9, [](int r) { return float(r); });
    t.comment(QStringLiteral("2"), QStringLiteral("25 \u00b0C reached"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.tab"));
    std::vector<int> progress;
    QString error;
    ASSERT_TRUE(writeTabExport(t.exportOf(3, 1), path, &error, [&progress](int first) {
        progress.push_back(first);
    })) << error.toStdString();
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(logtest::readFile(path), QByteArray("Created: 2027-01-02 03:04:05\r\n"
                                                  "counter\t[min]\tT [\xb0"
                                                  "C]\t[min] (Comments)\tComment\t\r\n"
                                                  "1\t1\t1\t\r\n"
                                                  "2\t2\t2\t2\t25 \xb0"
                                                  "C reached\t\r\n"
                                                  "3\t3\t3\t\r\n"));

    // A target that cannot be written reports why and leaves nothing behind.
    const QString blocked = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(blocked));
    error.clear();
    EXPECT_FALSE(writeTabExport(t.exportOf(3, 1), blocked, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

namespace {

// The charts as TellIt gives their cells, nothing more: the export takes its
// text in the system's code page.
class TextCharts : public ExportCharts {
public:
    explicit TextCharts(const ExportCharts& charts) : m_charts(charts) {}
    int NrChilds() const override { return m_charts.NrChilds(); }
    QString TellIt(int chart, int i, int modCount, float timeFactor) const override {
        return m_charts.TellIt(chart, i, modCount, timeFactor);
    }

private:
    const ExportCharts& m_charts;
};

}  // namespace

// Whole files of several shapes are, byte for byte, what the export wrote when
// it built each line as texts and turned it into the code page (their size and
// fingerprint then), whether the charts give their cells as bytes or as text.
TEST(TabExport, FilesAreByteForByteWhatTheyWere) {
    const struct {
        const char* name;
        int size;
        std::uint64_t digest;
    } before[] = {
        {"four charts, one row a line", 83700, 0x61cffe4047a9b784ull},
        {"four charts, means of seven, commas", 13989, 0xf749b711360b91beull},
        {"six charts, part of the rows, hours", 19132, 0x44747820754f6a84ull},
        {"one chart, days", 1056, 0x503df93b419e5ea2ull},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shape.tab"));
    std::vector<exporttest::ExportSample> samples = exporttest::exportSamples();
    ASSERT_EQ(samples.size(), std::size(before));
    for (std::size_t n = 0; n < samples.size(); ++n) {
        exporttest::ExportSample& sample = samples[n];
        SCOPED_TRACE(sample.name);
        ASSERT_EQ(QByteArray(sample.name), QByteArray(before[n].name));
        exporttest::Tables& t = *sample.tables;
        t.charts.dc = sample.dc;
        const TextCharts text(t.charts);
        for (const ExportCharts* charts : {static_cast<const ExportCharts*>(&t.charts),
                                           static_cast<const ExportCharts*>(&text)}) {
            ExportRequest request;
            request.lines = sample.lines;
            request.mean = sample.mean;
            request.advCount = sample.advCount;
            request.startDate = QStringLiteral("2027-01-02");
            request.startTime = QStringLiteral("03:04:05");
            request.dc = sample.dc;
            const TabExport e(*t.buffer, t.comments, t.tables, *charts, request);
            ASSERT_TRUE(writeTabExport(e, path));
            const QByteArray bytes = logtest::readFile(path);
            logtest::Digest digest;
            digest.add(bytes);
            EXPECT_EQ(bytes.size(), before[n].size);
            EXPECT_EQ(digest.value(), before[n].digest);
        }
    }
}
