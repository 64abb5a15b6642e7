/*
 * Table-driven tests for the shell's small helpers: number formatting, pen naming, server reset,
 * line counting, path splitting, modulo, minimum and maximum, and priority levels. A typical test
 * walks an array of cases with a SCOPED_TRACE ahead of the checks, so a failure names its row.
 * Helpers that take a DecimalChars run their whole table twice, once for the point and once for
 * the comma. Pen data comes from an in-memory PenTable. The last tests change the priority of the
 * running process, so what they accept depends on its privileges and its starting nice value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/helpers.h"
#include "shell/priority.h"

using namespace shell;

namespace {

// Puts the decimal character into the failure label, because the same row runs once per locale and
// its text alone would not tell which pass failed.
std::string trace(const QString& text, const DecimalChars& dc) {
    return QStringLiteral("\"%1\" on \"%2\"").arg(text).arg(dc.decimal).toStdString();
}

// A PenTable over a plain list. A pen that is not listed reads as not drawn and unnamed, and a pen
// may be listed for a chart beyond the chart count, which is how a case offers one that must be
// ignored.
struct FakePens : PenTable {
    struct Pen {
        int chart;
        int pen;
        float drawFlag;
        QString name;
    };
    int charts = 2;
    std::vector<Pen> pens;

    int chartCount() const override { return charts; }
    // Only the draw flag slot is answered; another slot reads 0 even for a listed pen. If a chart
    // and pen pair is listed twice, the first entry wins.
    float penSetting(int chart, int pen, int slot) const override {
        for (const Pen& p : pens) {
            if (p.chart == chart && p.pen == pen && slot == kPenDrawFlagSlot) return p.drawFlag;
        }
        return 0.0f;
    }
    // The name comes back whatever the draw flag says, so leaving out undrawn pens is up to the
    // code under test.
    QString penName(int chart, int pen) const override {
        for (const Pen& p : pens) {
            if (p.chart == chart && p.pen == pen) return p.name;
        }
        return {};
    }
};

}  // namespace

// The band is chosen before rounding: 9.9999 still gets the three decimals of values below 10 and
// gives "10.000". From 1000 to 10000 no decimals are left but the decimal character stays, as in
// "1235.". Below 0.01 and above 10000 an exponent text takes over, with trailing zeros dropped:
// 12000 gives "1.2E4". The row of 1e-13 shows that a tiny value counts as zero, and 0.0625, an
// exact half, goes up to "0.063".
TEST(FormatByMagnitude, DecimalsFollowTheMagnitude) {
    struct Case {
        double x;
        const char* text;  // "." stands for the locale's decimal character
    } cases[] = {
        {0.0, "0.000"},         {-0.0, "0.000"},      {0.5, "0.500"},       {9.9999, "10.000"},
        {12.3456, "12.35"},     {123.456, "123.5"},   {1234.56, "1235."},   {9999.7, "10000."},
        {12345.0, "1.23E4"},    {0.005, "5E-3"},      {99999.0, "1E5"},     {150000.0, "1.5E5"},
        {0.0012345, "1.23E-3"}, {0.01, "0.010"},      {-0.5, "-0.500"},     {-12.345, "-12.35"},
        {0.0625, "0.063"},      {1.0005, "1.001"},    {-1234.5, "-1235."},  {1e-13, "0.000"},
        {1e-11, "1E-11"},       {-2.5e-7, "-2.5E-7"}, {6.02e23, "6.02E23"}, {1234.4, "1234."},
        {0.004, "4E-3"},        {12000.0, "1.2E4"},
    };
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(trace(QLatin1String(c.text), dc));
            QString text = QLatin1String(c.text);
            // This also reaches a bare trailing character: "1235." is expected as "1235," in the
            // comma pass.
            text.replace(QLatin1Char('.'), dc.decimal);
            EXPECT_EQ(FormatByMagnitude(c.x, dc), text);
        }
    }
}

// A bracketed number at the end is dropped first, then numbers are tried from 1 until no other
// drawn pen has the name. So "T(1)" beside a pen "T" becomes "T" and then "T(1)" again. Only the
// last bracket goes, and four digits are not taken as a suffix. The comparison is case-sensitive,
// and a draw flag other than exactly 1 keeps a pen out of it.
TEST(UniquePenName, AddsTheFirstFreeNumber) {
    struct Case {
        const char* name;
        // In the restart row, chart 1 holds "T(1)" and chart 2 holds "T". The clash comes in chart
        // 2, so a scan that merely went on from there would hand out "T(1)" a second time.
        std::vector<FakePens::Pen> others;
        const char* result;
    } cases[] = {
        {"T", {}, "T"},
        {"T", {{2, 1, 1.0f, "T"}}, "T(1)"},
        {"T", {{1, 1, 1.0f, "T"}, {2, 3, 1.0f, "T(1)"}}, "T(2)"},
        // A clash in a later chart restarts the scan from chart 1.
        {"T", {{1, 2, 1.0f, "T(1)"}, {2, 0, 1.0f, "T"}}, "T(2)"},
        {"T(12)", {}, "T"},
        {"pH(3)", {}, "pH"},
        {"T(1)", {{2, 0, 1.0f, "T"}}, "T(1)"},
        {"T(1234)", {}, "T(1234)"},
        {"T(1234)", {{2, 0, 1.0f, "T(1234)"}}, "T(1234)(1)"},
        {"T(a)", {}, "T(a)"},
        {"T(1)(2)", {}, "T(1)"},
        {"T", {{2, 0, 1.0f, "t"}}, "T"},
        {"T", {{2, 0, 0.0f, "T"}, {2, 1, -1.0f, "T"}, {2, 2, 2.0f, "T"}}, "T"},
        {"T", {{3, 0, 1.0f, "T"}}, "T"},  // chart 3 is not open
        {"T", {{1, 0, 1.0f, "T"}}, "T"},  // the pen's own name
    };
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(
                trace(QLatin1String(c.name) + QLatin1String(" -> ") + QLatin1String(c.result), dc));
            FakePens pens;
            pens.pens = c.others;
            // The pen being named is pen 0 of chart 1, which makes an entry {1, 0, ...} the pen
            // itself and no clash.
            EXPECT_EQ(UniquePenName(QLatin1String(c.name), 1, 0, pens, dc),
                      QLatin1String(c.result));
        }
    }
}

// Each field starts with a value that differs from its cleared state, so one the reset skipped
// would show. The checks read through the const info, whose fields must still appear changed after
// the call.
TEST(ResetServerInfo, ForgetsTheAdditionalServer) {
    AdditionalChannelNameTable names;
    for (int ch = 1; ch <= 4; ++ch) {
        names[ch][1] = QStringLiteral("Chn%1").arg(ch);
        names[ch][2] = QStringLiteral("mV");
    }
    std::int16_t channels = 4;
    QString comPort = QStringLiteral("COM3");
    QString title = QStringLiteral("Pump");
    bool icon = true;
    bool chnInfo = true;
    const AdditionalServerState info{names, channels, comPort, title, icon, chnInfo};

    EXPECT_TRUE(ResetServerInfo(info));
    for (int ch = 1; ch <= 4; ++ch) {
        EXPECT_TRUE(info.channelNames[ch][1].isEmpty());
        EXPECT_TRUE(info.channelNames[ch][2].isEmpty());
    }
    EXPECT_EQ(info.channels, 0);
    EXPECT_TRUE(info.comPort.isEmpty());
    EXPECT_TRUE(info.serverTitle.isEmpty());
    EXPECT_FALSE(info.iconReceived);
    EXPECT_FALSE(info.chnInfoReceived);
}

// Only a CR directly followed by LF ends a line. Text after the last pair counts as one more line,
// and the result is at least 1: "\r\r\n\n" has one pair and a leftover LF, which makes 2.
TEST(CountLines, CountsCrLfPairs) {
    struct Case {
        const char* text;
        int lines;
    } cases[] = {
        {"", 1},        {"a", 1},        {"a\r\n", 1},    {"a\r\nb", 2}, {"a\r\nb\r\n", 2},
        {"a\rb\nc", 1}, {"\r\n\r\n", 2}, {"\r\r\n\n", 2}, {"a\n\r", 1},
    };
    for (const auto& c : cases) {
        // Hex keeps the control characters readable in the failure message.
        SCOPED_TRACE(QByteArray(c.text).toHex().toStdString());
        EXPECT_EQ(CountLines(QLatin1String(c.text)), c.lines);
    }
}

// Both slashes count as separators and the last of either kind decides. Without one the folder is
// empty, so folder plus file name gives the path again.
TEST(FolderOfPath, KeepsTheLastSeparator) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\data\\run.txt", "C:\\data\\"},
        {"run.txt", ""},
        {"\\run.txt", "\\"},
        {"/home/u/run.txt", "/home/u/"},
        {"a/b\\c.txt", "a/b\\"},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOfPath(QLatin1String(c.path)), QLatin1String(c.folder));
    }
}

// Same sign rule as std::fmod, but a zero divisor gives 0 where fmod would give NaN.
TEST(ModFloat, SignFollowsTheDividend) {
    struct Case {
        double x, y, r;
    } cases[] = {
        {53, 26, 1}, {5.5, 2, 1.5}, {-7, 4, -3}, {7, 4, 3}, {7, -4, 3}, {1, 0, 0}, {0, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " mod " << c.y);
        EXPECT_DOUBLE_EQ(ModFloat(c.x, c.y), c.r);
    }
}

// For texts, one unreadable side makes the second argument the result of both functions, and an
// unreadable second reads as 0. So "x" and "2" give 2, while "1" and "x" give 0.
TEST(MinMaxOf, TieGivesTheFirstAndTextsFallBackToTheSecond) {
    EXPECT_EQ(MinOf(1.0, 2.0), 1.0);
    EXPECT_EQ(MinOf(2.0, 1.0), 1.0);
    EXPECT_EQ(MaxOf(1.0, 2.0), 2.0);
    EXPECT_EQ(MaxOf(2.0, 1.0), 2.0);
    // +0 and -0 compare equal: the first argument comes back.
    EXPECT_FALSE(std::signbit(MinOf(0.0, -0.0)));
    // The sign bit has to be read, since EXPECT_EQ would accept either zero.
    EXPECT_FALSE(std::signbit(MaxOf(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(MinOf(-0.0, 0.0)));

    struct Case {
        const char* a;
        const char* b;
        double min, max;
    } cases[] = {
        {"1", "2", 1, 2}, {"1,5", "1.25", 1.25, 1.5}, {"x", "2", 2, 2}, {"1", "x", 0, 0},
        {"", "", 0, 0},   {"-3", "-3.0", -3, -3},
    };
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(trace(QLatin1String(c.a) + QLatin1Char('|') + QLatin1String(c.b), dc));
            EXPECT_EQ(MinOf(QLatin1String(c.a), QLatin1String(c.b), dc), c.min);
            EXPECT_EQ(MaxOf(QLatin1String(c.a), QLatin1String(c.b), dc), c.max);
        }
    }
}

// Levels 4 and 5 share the TimeCritical thread priority and differ only in the process class.
TEST(SetPriority, LevelsOfThePriorityMenu) {
    using platform::PriorityClass;
    using platform::ThreadPriority;
    struct Case {
        int level;
        PriorityClass cls;
        ThreadPriority thread;
    } cases[] = {
        {0, PriorityClass::Idle, ThreadPriority::Idle},
        {1, PriorityClass::BelowNormal, ThreadPriority::BelowNormal},
        {2, PriorityClass::Normal, ThreadPriority::Normal},
        {3, PriorityClass::AboveNormal, ThreadPriority::AboveNormal},
        {4, PriorityClass::High, ThreadPriority::TimeCritical},
        {5, PriorityClass::RealTime, ThreadPriority::TimeCritical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const auto p = priorityOfLevel(c.level);
        // Must be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->processClass, c.cls);
        EXPECT_EQ(p->thread, c.thread);
    }
    // Levels outside 0 to 5 are refused, not moved to the nearest valid one.
    for (int level : {-1, 6, 7}) EXPECT_FALSE(priorityOfLevel(level).has_value()) << level;
}

// Each test runs in a process of its own, so lowering its priority is harmless.
TEST(SetPriority, AnUnknownLevelChangesNothing) {
    const int before = platform::currentThreadNice();
    SetPriority(7);
    SetPriority(-1);
    EXPECT_EQ(platform::currentThreadNice(), before);
}

TEST(SetPriority, BelowNormalLowersTheThread) {
    // The starting value is inherited and may already be above 11. Started at nice 15, for
    // example, an unprivileged process stays at 15, which the check below accepts.
    const int before = platform::currentThreadNice();
    SetPriority(1);
    const int after = platform::currentThreadNice();
    // Without privileges a nice value above 11 cannot come down again.
    EXPECT_TRUE(after == 11 || (before > 11 && after == before)) << before << " -> " << after;
}

// Level 1 gives a known starting point. Level 5 is then either refused, leaving that value, or
// granted in full with -20; a value in between fails.
TEST(SetPriority, ALevelTheProcessMayNotTakeIsSkippedSilently) {
    SetPriority(1);
    const int lowered = platform::currentThreadNice();
    SetPriority(5);  // needs privileges unless the tests run as root
    const int after = platform::currentThreadNice();
    EXPECT_TRUE(after == lowered || after == -20) << lowered << " -> " << after;
}
