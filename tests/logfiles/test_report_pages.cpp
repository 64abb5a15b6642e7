// The report's page model: the rows with their texts and places, the blocks
// of comments, script, advanced data and hardware, and the page break.

#include <gtest/gtest.h>

#include <tuple>

#include "logfiles/report_pages.h"
#include "tests/comm/qt_print.h"

using namespace logfiles;

namespace {

// (x, y, text, style "b", "u", "i" letters)
using Placed = std::tuple<int, int, QString, QString>;

QString style(const ReportText& t) {
    return QString::fromLatin1(t.bold ? "b" : "") + (t.underline ? "u" : "") +
           (t.italic ? "i" : "");
}

std::vector<Placed> placed(const ReportPage& page) {
    std::vector<Placed> out;
    for (const ReportText& t : page.texts) out.emplace_back(t.x, t.y, t.text, style(t));
    return out;
}

const ReportText* find(const std::vector<ReportPage>& pages, const QString& text,
                       std::size_t* pageIndex = nullptr) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const ReportText& t : pages[p].texts) {
            if (t.text == text) {
                if (pageIndex) *pageIndex = p;
                return &t;
            }
        }
    }
    return nullptr;
}

ReportData baseData() {
    ReportData d;
    d.LogFileName = QStringLiteral("/data/run7.txt");
    d.LogCreatedDate = QStringLiteral("2027-01-02");
    d.LogCreatedTime = QStringLiteral("03:04:05");
    d.MeasurementStartDate = QStringLiteral("2027-01-02");
    d.MeasurementStartTime = QStringLiteral("03:10:00");
    d.reportDate = QStringLiteral("2027-01-03");
    d.reportTime = QStringLiteral("08:00:00");
    d.scriptRows.resize(100);
    d.advancedRows.resize(65);
    return d;
}

const ReportLayout kLayout{10000, 15000, 200};

}  // namespace

// The report's rows with their places; the comment at 90 min of a
// measurement whose newest row lies three hours in reads "1.5 [h]  <text>".
TEST(ReportPages, RowsOfTheReport) {
    ReportData d = baseData();
    d.comments.push_back({QStringLiteral("90"), QStringLiteral("added glucose")});
    d.newestRowMinutes = 180.0f;
    const std::vector<ReportPage> pages = PrintReportPage(d, kLayout);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<Placed> expected = {
        {120, 100, "LOG-File: /data/run7.txt", "b"},
        {120, 300, "File created at: 2027-01-02/03:04:05", ""},
        {120, 500, "Measurement started at: 2027-01-02/03:10:00", ""},
        {120, 700, "Report created at: 2027-01-03/08:00:00", ""},
        {120, 1100, "Comments:", "bu"},
        {300, 1300, "1.5 [h]  added glucose", ""},
        {120, 1700, "Script:", "bu"},
        {300, 1900, "none", ""},
        {120, 2300, "Advanced data:", "bu"},
        {300, 2500, "none", ""},
    };
    EXPECT_EQ(placed(pages[0]), expected);
}

TEST(ReportPages, CommentTimesAreCutToHundredths) {
    struct Case {
        double minutes;
        double factor;
        shell::DecimalChars dc;
        const char* expected;
    };
    const auto point = shell::DecimalChars::point();
    const Case cases[] = {
        {90, 1.0 / 60, point, "1.5"},
        {100, 1.0 / 60, point, "1.66"},   // 1.666.. cut, not rounded
        {17.4, 1.0 / 60, point, "0.29"},  // 28.999.. in binary, 29 in decimal
        {0.5, 60, point, "30"},
        {1.2345, 1, point, "1.23"},
        {2880, 1.0 / 1440, point, "2"},
        {0, 1, point, "0"},
        {90, 1.0 / 60, shell::DecimalChars::comma(), "1,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(reportCommentTime(c.minutes, c.factor, c.dc), QString::fromLatin1(c.expected));
    }

    // The unit follows the newest row, and the stored text is read with either
    // decimal character.
    ReportData d = baseData();
    d.newestRowMinutes = 0.5f;
    d.comments.push_back({QStringLiteral("0,25"), QStringLiteral("start")});
    d.comments.push_back({QStringLiteral("0.5"), QStringLiteral("end")});
    const auto pages = PrintReportPage(d, kLayout);
    EXPECT_NE(find(pages, QStringLiteral("15 [s]  start")), nullptr);
    EXPECT_NE(find(pages, QStringLiteral("30 [s]  end")), nullptr);
}

TEST(ReportPages, ScriptAndAdvancedDataListings) {
    struct Case {
        const char* name;
        int scriptFilled;       // rows 1..n with a class
        const char* stopClass;  // class of row n + 1
        int advancedFilled;
        int scriptRowsListed;  // -1: "none"
        int advancedRowsListed;
    };
    const Case cases[] = {
        {"neither", 0, "", 0, -1, -1},         {"first class 0", 0, "0", 0, -1, -1},
        {"three rows", 3, "", 2, 3, 2},        {"stops at class 0", 5, "0", 4, 5, 4},
        {"all 99 and 64", 99, "", 64, 99, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportData d = baseData();
        d.ScriptFileName = QStringLiteral("/s/cycle.sct");
        d.AdvFileName = QStringLiteral("/s/fits.adf");
        for (int r = 1; r <= 99; ++r) {
            auto& row = d.scriptRows[std::size_t(r)];
            row = {r <= c.scriptFilled ? QStringLiteral("System") : QString(),
                   QStringLiteral("Wait"), QStringLiteral("10"), QStringLiteral("a"),
                   QStringLiteral("b")};
        }
        if (c.scriptFilled < 99) d.scriptRows[std::size_t(c.scriptFilled + 1)][0] = c.stopClass;
        // Rows past the stop are not listed even when filled.
        if (c.scriptFilled + 2 <= 99) d.scriptRows[std::size_t(c.scriptFilled + 2)][0] = "System";
        for (int r = 1; r <= 64; ++r) {
            d.advancedRows[std::size_t(r)] = {
                r <= c.advancedFilled ? QStringLiteral("Fit I") : QString(),
                QStringLiteral("Linear"), QStringLiteral("10"), QStringLiteral("0")};
        }
        if (c.advancedFilled < 64)
            d.advancedRows[std::size_t(c.advancedFilled + 1)][0] = c.stopClass;

        const auto pages = PrintReportPage(d, {10000, 100000, 200});
        ASSERT_EQ(pages.size(), 1u);
        int scriptRows = 0;
        int advancedRows = 0;
        bool scriptFile = false;
        bool advancedFile = false;
        int nones = 0;
        for (const ReportText& t : pages[0].texts) {
            if (t.text.endsWith(QStringLiteral("\tSystem"))) ++scriptRows;
            if (t.text.endsWith(QStringLiteral("\tFit I"))) ++advancedRows;
            scriptFile |= t.text == QStringLiteral("Script-file: /s/cycle.sct");
            advancedFile |= t.text == QStringLiteral("Advanced data-file: /s/fits.adf");
            if (t.text == QStringLiteral("none")) ++nones;
        }
        EXPECT_EQ(scriptRows, std::max(c.scriptRowsListed, 0));
        EXPECT_EQ(advancedRows, std::max(c.advancedRowsListed, 0));
        EXPECT_EQ(scriptFile, c.scriptRowsListed > 0);
        EXPECT_EQ(advancedFile, c.advancedRowsListed > 0);
        EXPECT_EQ(nones, (c.scriptRowsListed < 0) + (c.advancedRowsListed < 0) + 1);  // + comments
    }
}

// A script row is three texts on one line: number and class, action, values.
TEST(ReportPages, ScriptRowTextsShareALine) {
    ReportData d = baseData();
    d.ScriptFileName = QStringLiteral("cycle.sct");
    d.scriptRows[1] = {QStringLiteral("System"), QStringLiteral("Wait"), QStringLiteral("1:30"),
                       QString(), QString()};
    d.advancedRows[1] = {QStringLiteral("Fit I"), QStringLiteral("Linear"), QStringLiteral("20"),
                         QStringLiteral("5")};
    const auto pages = PrintReportPage(d, kLayout);
    const ReportText* number = find(pages, QStringLiteral("1\tSystem"));
    const ReportText* action = find(pages, QStringLiteral("Wait"));
    const ReportText* values = find(pages, QStringLiteral("1:30\t\t\t"));
    ASSERT_TRUE(number && action && values);
    EXPECT_EQ(std::make_tuple(number->x, action->x, values->x), std::make_tuple(300, 2300, 4800));
    EXPECT_EQ(number->y, action->y);
    EXPECT_EQ(number->y, values->y);
    const ReportText* file = find(pages, QStringLiteral("Script-file: cycle.sct"));
    ASSERT_TRUE(file);
    EXPECT_EQ(number->y, file->y + 2 * kLayout.lineHeight);  // an empty row between
    const ReportText* adv = find(pages, QStringLiteral("20\t\t5"));
    ASSERT_TRUE(adv);
    EXPECT_EQ(adv->x, 4800);
}

// Units stand two side by side, each in its half of the canvas; units 3 and 4
// follow below the first two in the same columns.
TEST(ReportPages, HardwareBlockForEveryInstalledUnit) {
    for (int units : {1, 2, 3, 4}) {
        SCOPED_TRACE(units);
        ReportData d = baseData();
        for (int u = 1; u <= units; ++u) {
            ReportUnit unit;
            for (int c = 0; c < 16; ++c) {
                unit[std::size_t(c)] = {float(u) + 0.5f, 2.0f, 2.0f,
                                        QStringLiteral("U%1C%2").arg(u).arg(c + 1)};
            }
            d.units.push_back(unit);
        }
        const auto pages = PrintReportPage(d, {10000, 100000, 200});
        ASSERT_EQ(pages.size(), 1u);
        int headingY[5] = {};
        for (int u = 1; u <= units; ++u) {
            const int left = (u - 1) % 2 * 5000;
            const ReportText* h =
                find(pages, QStringLiteral("Hardware settings: USB-device #%1").arg(u));
            ASSERT_TRUE(h);
            EXPECT_EQ(h->x, left + 120);
            EXPECT_EQ(style(*h), QStringLiteral("bu"));
            headingY[u] = h->y;
            const ReportText* name = find(pages, QStringLiteral("U%1C16").arg(u));
            ASSERT_TRUE(name);
            EXPECT_EQ(name->x, left + 3600);
            EXPECT_EQ(name->y, h->y + 17 * 200);
        }
        if (units >= 2) {
            EXPECT_EQ(headingY[2], headingY[1]);
        }
        // The second pair starts below the first, after an empty row.
        if (units >= 3) {
            EXPECT_EQ(headingY[3], headingY[1] + 19 * 200);
        }
        if (units == 4) {
            EXPECT_EQ(headingY[4], headingY[3]);
        }

        // A channel row: number, offset, gain, unit text, name.
        std::vector<Placed> row;
        for (const ReportText& t : pages[0].texts) {
            if (t.y == headingY[1] + 2 * 200 && t.x < 5000)
                row.emplace_back(t.x, t.y, t.text, style(t));
        }
        const int y = headingY[1] + 400;
        EXPECT_EQ(row, (std::vector<Placed>{{120, y, "Channel: 1", ""},
                                            {1100, y, "1.5", ""},
                                            {2000, y, "2", ""},
                                            {3000, y, "mV", ""},
                                            {3600, y, "U1C1", ""}}));
    }
}

// Units that are not installed (no channel described) are left out; the
// others keep their numbers and stand side by side.
TEST(ReportPages, UnitsThatAreNotInstalledAreLeftOut) {
    ReportData d = baseData();
    ReportUnit blank;  // as the server describes a unit without devices
    for (ReportChannel& k : blank) k.gain = 1.0f;
    ReportUnit described = blank;
    described[14].name = QStringLiteral("T dev2");
    ReportUnit offsetOnly = blank;
    offsetOnly[3].offset = 0.25f;
    d.units = {blank, described, ReportUnit(), offsetOnly};
    EXPECT_FALSE(unitDescribed(blank));
    EXPECT_FALSE(unitDescribed(ReportUnit()));
    EXPECT_TRUE(unitDescribed(described));
    EXPECT_TRUE(unitDescribed(offsetOnly));

    const auto pages = PrintReportPage(d, {10000, 100000, 200});
    EXPECT_FALSE(find(pages, QStringLiteral("Hardware settings: USB-device #1")));
    EXPECT_FALSE(find(pages, QStringLiteral("Hardware settings: USB-device #3")));
    const ReportText* second = find(pages, QStringLiteral("Hardware settings: USB-device #2"));
    const ReportText* fourth = find(pages, QStringLiteral("Hardware settings: USB-device #4"));
    ASSERT_TRUE(second && fourth);
    EXPECT_EQ(second->x, 120);
    EXPECT_EQ(fourth->x, 5000 + 120);
    EXPECT_EQ(fourth->y, second->y);

    d.units = {blank, blank};
    const auto none = PrintReportPage(d, {10000, 100000, 200});
    for (const ReportText& t : none.back().texts)
        EXPECT_FALSE(t.text.startsWith(QStringLiteral("Hardware"))) << t.text.toStdString();
}

// With the canvas font's widths, every column of the channel table starts
// beyond the widest text of the one before: "Channel: 16" never runs into its
// offset, nor a long offset into its gain.
TEST(ReportPages, ChannelColumnsAreWideEnoughForTheirTexts) {
    ReportData d = baseData();
    ReportUnit unit;
    for (int c = 0; c < 16; ++c) unit[std::size_t(c)] = {0.0f, 1.0f, 2.0f, QStringLiteral("n")};
    unit[9].offset = -0.0012345f;  // "-0.0012345"
    d.units = {unit};
    ReportLayout layout{10000, 100000, 200};
    // 100 twips a character, bold texts wider.
    layout.textWidth = [](const QString& text, bool bold, bool) {
        return int(text.size()) * (bold ? 110 : 100);
    };
    const auto pages = PrintReportPage(d, layout);
    const ReportText* channel = find(pages, QStringLiteral("Channel: 16"));
    const ReportText* offset = find(pages, QStringLiteral("-0.0012345"));
    ASSERT_TRUE(channel && offset);
    std::vector<int> columns;
    for (const ReportText& t : pages[0].texts) {
        if (t.y == channel->y) columns.push_back(t.x);
    }
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0], 120);
    EXPECT_EQ(columns[1], 120 + 1100 + 120) << "after \"Channel: 16\"";
    EXPECT_EQ(columns[2], columns[1] + 1000 + 120) << "after the longest offset";
    EXPECT_EQ(columns[3], columns[2] + 440 + 120) << "after the bold head \"Gain\"";
    EXPECT_EQ(columns[4], 3600) << "the unit's column is narrow enough";
    const ReportText* head = find(pages, QStringLiteral("Offset"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->x, columns[1]) << "the heads stand over their columns";
}

// Past 96 % of the canvas height the page goes out and the next text starts
// at 200 on a fresh canvas; a row's texts stay together on one line.
TEST(ReportPages, PageBreakAtNinetySixPercent) {
    ReportData d = baseData();
    d.newestRowMinutes = 100.0f;
    for (int k = 1; k <= 40; ++k) {
        d.comments.push_back({QString::number(k), QStringLiteral("note %1").arg(k)});
    }
    d.ScriptFileName = QStringLiteral("cycle.sct");
    for (int r = 1; r <= 20; ++r) {
        d.scriptRows[std::size_t(r)] = {QStringLiteral("System"), QStringLiteral("Wait %1").arg(r),
                                        QStringLiteral("%1").arg(r), QString(), QString()};
    }
    const ReportLayout layout{10000, 3000, 200};  // breaks once the pen passes 2880
    const auto pages = PrintReportPage(d, layout);
    // Page 1: the head and comments 1..8 (1300..2700); then 14 lines a page
    // (200..2800). The script's first six rows end page 4 at 2800; row 7 starts
    // page 5, all three of its texts at 200.
    ASSERT_EQ(pages.size(), 6u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_FALSE(pages[p].texts.empty());
        for (const ReportText& t : pages[p].texts) EXPECT_LE(t.y, 2880);
    }
    EXPECT_EQ(pages[0].texts.back().text, QStringLiteral("0.13 [h]  note 8"));
    EXPECT_EQ(pages[0].texts.back().y, 2700);
    EXPECT_EQ(pages[1].texts.front().text, QStringLiteral("0.15 [h]  note 9"));
    EXPECT_EQ(pages[1].texts.front().y, 200);
    for (int r = 1; r <= 20; ++r) {
        std::size_t pa = 0, pb = 0, pc = 0;
        const ReportText* a = find(pages, QStringLiteral("%1\tSystem").arg(r), &pa);
        const ReportText* b = find(pages, QStringLiteral("Wait %1").arg(r), &pb);
        const ReportText* c = find(pages, QStringLiteral("%1\t\t\t").arg(r), &pc);
        ASSERT_TRUE(a && b && c) << r;
        EXPECT_EQ(std::make_tuple(pa, a->y), std::make_tuple(pb, b->y)) << r;
        EXPECT_EQ(std::make_tuple(pa, a->y), std::make_tuple(pc, c->y)) << r;
        if (r == 6) {
            EXPECT_EQ(std::make_tuple(pa, a->y), std::make_tuple(std::size_t(3), 2800));
        }
        if (r == 7) {
            EXPECT_EQ(std::make_tuple(pa, a->y), std::make_tuple(std::size_t(4), 200));
        }
    }
    // An empty row that meets the break still moves to the fresh page.
    EXPECT_EQ(pages[5].texts.front().text, QStringLiteral("Advanced data:"));
    EXPECT_EQ(pages[5].texts.front().y, 400);
}

TEST(ReportPages, CanvasBreakMovesTheCallersPlaceTo200) {
    ReportCanvas canvas({10000, 1000, 500});
    int x = 120;
    int y = 100;
    canvas.PrintReportLine(QStringLiteral("a"), x, y);  // at 100, pen to 600
    x = 0;
    y = 0;
    canvas.PrintReportLine(QStringLiteral("b"), x, y);  // at 600, pen to 1100 > 960
    x = 300;
    y = 700;
    canvas.PrintReportLine(QStringLiteral("c"), x, y, false, false, false, 255);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(canvas.ReportRowTop, 200);
    EXPECT_EQ(canvas.currentY(), 700);
    const auto pages = canvas.finish();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(placed(pages[0]), (std::vector<Placed>{{120, 100, "a", ""}, {0, 600, "b", ""}}));
    ASSERT_EQ(pages[1].texts.size(), 1u);
    EXPECT_EQ(pages[1].texts[0].y, 200);
    EXPECT_EQ(pages[1].texts[0].x, 300);
    EXPECT_EQ(pages[1].texts[0].colour, 255u);
}
