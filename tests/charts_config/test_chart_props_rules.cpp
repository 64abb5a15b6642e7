/*
 * Pins down the rules behind the chart properties dialog as plain calls, with no window open:
 * source entries are classified and picked, channels limited, units compared per axis, number text
 * repaired and colours encoded. Several tests walk a table of cases and name the failing one
 * through SCOPED_TRACE. The source tests share catalogue(), which builds a new SourceCatalogue for
 * each call, so one test may change its counts without affecting another. An entry text goes in
 * together with the slots held before, and the pick returns the new slots, the channel list and
 * what is to be visible.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QPair>
#include <optional>

#include "charts/config/chart_props_rules.h"
#include "charts/engine/chart_tables.h"
#include "tests/shell/qstring_printer.h"

namespace {

using charts::SourceCatalogue;
using charts::SourceKind;
using charts::SourcePick;
using charts::SourceSlots;
namespace slot = charts::pen_slot;

// Units 1..4 of the server "Ryx", the additional server "Tormid" with three
// channels in row 5, and four rows of the advanced data table: a user-data
// row, two fits (Linear: 3 results, Min: 1), and a user-data row whose field
// name begins with "Fit".
SourceCatalogue catalogue() {
    // Keyed by (row, field): field 1 is the row's type, field 2 a fit's function and field 3 a
    // user-data name, which is why row 1 lists as "1: Flow" but row 2 as "2: Fit Pen A". Row 12
    // lies beyond advCount and is reached through an entry text alone. The map is static because
    // the advData lambda reads it after this function has returned.
    static const QMap<QPair<int, int>, QString> rows = {
        {{1, 1}, "User data"}, {{1, 3}, "Flow"},     {{2, 1}, "Fit Pen A"}, {{2, 2}, "Linear"},
        {{3, 1}, "Fit B"},     {{3, 2}, "Min"},      {{4, 1}, "User data"}, {{4, 3}, "Fit speed"},
        {{5, 1}, "Tormid"},    {{12, 1}, "Fit Far"}, {{12, 2}, "Nothing"},
    };
    SourceCatalogue cat;
    cat.installedUnits = 4;
    cat.primaryServer = "Ryx";
    cat.additionalServer = "Tormid";
    cat.hasAdditional = true;
    cat.additionalChannels = 3;
    // Indexed by channel number, so index 0 is left empty and "pH" belongs to channel 1.
    cat.additionalChannelNames = {QString(), "pH", "O2", "T", "unused"};
    // The additional server's row is the last one: a count of 5 makes row 5 the server's, and a
    // lower count moves it.
    cat.advCount = 5;
    cat.advData = [](int row, int field) { return rows.value({row, field}); };
    cat.numChnsFit = [](int row) { return row == 2 ? 3 : row == 3 ? 1 : 0; };
    cat.showFitInfo = [](int row) { return row == 2 ? QString("y = a + b x") : QString(); };
    return cat;
}

struct PickCase {
    const char* name;
    QString entry;
    SourceSlots before;  // unit, channel, row
    int installedUnits;
    SourceKind kind;
    SourceSlots after;
    // Differs from 0, which stands for a new but empty list, as for a fit without results.
    std::optional<int> entries;  // channel entries offered; nothing: list kept
    QString channelText;
    bool channelVisible;
    bool helpVisible;
    QString helpTooltip;
};

// The stored channel is limited to what the source allows: 12 stays 12 on an installed unit with
// 16 channels, drops to 4 on unit 7 of 4 installed, and to 3 for a fit with three results. The
// additional server limits to four even while it lists three channels, so the box can show
// "Channel 4" with three entries. For rows of the data table the unit slot takes the row number as
// well.
TEST(ChartPropsRules, APrimarySourcePickStoresItsKindAndTheChannelItsBoxShows) {
    const PickCase cases[] = {
        {"device unit: 16 channels, channel kept",
         "#2 Ryx",
         {0, 12, 0},
         4,
         SourceKind::Device,
         {2, 12, 0},
         16,
         "Channel 12",
         true,
         false,
         ""},
        {"device unit beyond the installed ones: four",
         "#7 Ryx",
         {1, 12, 3},
         4,
         SourceKind::Device,
         {7, 4, 0},
         4,
         "Channel 4",
         true,
         false,
         ""},
        {"no unit installed: four",
         "#2 Ryx",
         {0, 12, 0},
         0,
         SourceKind::Device,
         {2, 4, 0},
         4,
         "Channel 4",
         true,
         false,
         ""},
        {"two-digit unit",
         "#12 Ryx",
         {0, 3, 0},
         20,
         SourceKind::Device,
         {12, 3, 0},
         16,
         "Channel 3",
         true,
         false,
         ""},
        {"entry without a unit number keeps the unit",
         "#x Ryx",
         {3, 2, 0},
         4,
         SourceKind::Device,
         {3, 2, 0},
         16,
         "Channel 2",
         true,
         false,
         ""},
        {"user data row: channel 1, box hidden",
         "1: Flow",
         {2, 12, 0},
         4,
         SourceKind::UserData,
         {1, 1, 1},
         std::nullopt,
         "User data",
         false,
         false,
         ""},
        {"fit row: the result the box shows is stored",
         "2: Fit Pen A",
         {1, 12, 0},
         4,
         SourceKind::Fit,
         {2, 3, 2},
         3,
         "Fit Result 3",
         true,
         true,
         "Fit function: Linear"},
        {"fit row within its results",
         "2: Fit Pen A",
         {1, 2, 0},
         4,
         SourceKind::Fit,
         {2, 2, 2},
         3,
         "Fit Result 2",
         true,
         true,
         "Fit function: Linear"},
        {"fit row without results",
         "12: Fit Far",
         {1, 3, 0},
         4,
         SourceKind::Fit,
         {12, 1, 12},
         0,
         "Fit Result 1",
         true,
         true,
         "Fit function: Nothing"},
        {"user data named Fit... counts as a fit",
         "4: Fit speed",
         {1, 1, 0},
         4,
         SourceKind::Fit,
         {4, 1, 4},
         0,
         "Fit Result 1",
         true,
         true,
         "Fit function: "},
        {"additional server: its channels",
         "5: Tormid Results",
         {1, 12, 0},
         4,
         SourceKind::Additional,
         {5, 4, 5},
         3,
         "Channel 4",
         true,
         true,
         "Channel information"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        SourceCatalogue cat = catalogue();
        // Set per case, because the installed count decides between 16 and 4 channels for a device
        // unit.
        cat.installedUnits = c.installedUnits;
        const SourcePick pick = charts::pickPrimarySource(c.entry, c.before, cat);
        EXPECT_EQ(pick.kind, c.kind);
        EXPECT_EQ(pick.source.unit, c.after.unit);
        EXPECT_EQ(pick.source.channel, c.after.channel);
        EXPECT_EQ(pick.source.row, c.after.row);
        EXPECT_EQ(pick.channel.entries.has_value(), c.entries.has_value());
        // A failed presence test above does not end the case, so both sides are tested again
        // before they are dereferenced.
        if (pick.channel.entries && c.entries) {
            EXPECT_EQ(pick.channel.entries->size(), *c.entries);
        }
        EXPECT_EQ(pick.channel.text, c.channelText);
        EXPECT_EQ(pick.channel.visible, c.channelVisible);
        EXPECT_EQ(pick.helpVisible, c.helpVisible);
        EXPECT_EQ(pick.helpTooltip.value_or(QString()), c.helpTooltip);
    }
}

// Unlike a primary pick, a secondary one may be "None": it stores unit -1 as the mark for no
// source and still brings a list of four channels. A fit passes two limits: channel 12 first
// becomes 4 and then 3, the number of its results.
TEST(ChartPropsRules, ASecondarySourcePickLimitsAdvancedChannelsToFourAndNoneHidesTheOptions) {
    struct Case {
        const char* name;
        QString entry;
        SourceSlots before;
        SourceKind kind;
        SourceSlots after;
        int entries;
        QString channelText;
        bool optionsVisible;
        bool helpVisible;
    };
    const Case cases[] = {
        {"None: -1, channel limited to four",
         "None",
         {2, 12, 3},
         SourceKind::None,
         {-1, 4, 0},
         4,
         "Channel 4",
         false,
         false},
        {"device unit",
         "#2 Ryx",
         {-1, 12, 0},
         SourceKind::Device,
         {2, 12, 0},
         16,
         "Channel 12",
         true,
         false},
        {"fit row: four first, then its results",
         "2: Fit Pen A",
         {-1, 12, 0},
         SourceKind::Fit,
         {2, 3, 2},
         3,
         "Fit Result 3",
         true,
         true},
        {"additional server",
         "5: Tormid Results",
         {-1, 12, 0},
         SourceKind::Additional,
         {5, 4, 5},
         3,
         "Channel 4",
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourcePick pick = charts::pickSecondarySource(c.entry, c.before, catalogue());
        EXPECT_EQ(pick.kind, c.kind);
        EXPECT_EQ(pick.source.unit, c.after.unit);
        EXPECT_EQ(pick.source.channel, c.after.channel);
        EXPECT_EQ(pick.source.row, c.after.row);
        ASSERT_TRUE(pick.channel.entries.has_value());
        EXPECT_EQ(pick.channel.entries->size(), c.entries);
        EXPECT_EQ(pick.channel.text, c.channelText);
        EXPECT_EQ(pick.optionsVisible, c.optionsVisible);
        EXPECT_EQ(pick.helpVisible, c.helpVisible);
    }
    // A user-data row forces channel 1 whatever was held before, 12 here, and hides the channel
    // box. The table above demands a channel list, which this case leaves open.
    const SourcePick user = charts::pickSecondarySource("1: Flow", {-1, 12, 0}, catalogue());
    EXPECT_EQ(user.source.channel, 1);
    EXPECT_FALSE(user.channel.visible);
    EXPECT_EQ(user.channel.text, "User data");
}

TEST(ChartPropsRules, LimitAndTheChannelOfAnEntry) {
    struct Case {
        float v, N, expected;
    };
    // Values below 1 become 1 and values above N become N; with N = 0 the lower bound wins and
    // gives 1. A fraction inside the range passes unrounded, as 2.5 does.
    for (const Case& c : {Case{12, 16, 12}, Case{0, 4, 1}, Case{-3, 4, 1}, Case{5, 4, 4},
                          Case{3, 0, 1}, Case{2.5f, 4, 2.5f}}) {
        EXPECT_EQ(charts::limit(c.v, c.N), c.expected) << c.v << " " << c.N;
    }
    EXPECT_EQ(charts::channelOfEntry("Channel 12"), 12);
    EXPECT_EQ(charts::channelOfEntry("Channel 3"), 3);
    EXPECT_EQ(charts::channelOfEntry("Fit Result 3"), 3);
    // A text without a number gives nothing rather than 0, so a box reading "User data" is not
    // taken for channel 0.
    EXPECT_EQ(charts::channelOfEntry("User data"), std::nullopt);
    EXPECT_EQ(charts::channelOfEntry(""), std::nullopt);
}

// Matching respects case, so "none" ends up as Device, and so does a row number of three digits. A
// Device entry need not yield a number: "#3" with no server name behind it has none. The position
// of the server name matters too: "6: x: Tormid" is Additional, while "5: Fit Tormid Results" is a
// fit.
TEST(ChartPropsRules, EntryTextsClassifyAsTheirKindWithTheirNumber) {
    struct Case {
        QString entry;
        SourceKind kind;
        std::optional<float> number;
    };
    const Case cases[] = {
        {"#3 Ryx", SourceKind::Device, 3.0f},
        {"#15 Ryx", SourceKind::Device, 15.0f},
        {"#3", SourceKind::Device, std::nullopt},
        {"None", SourceKind::None, std::nullopt},
        {"none", SourceKind::Device, std::nullopt},
        {"7: Flow", SourceKind::UserData, 7.0f},
        {"12: Fit A", SourceKind::Fit, 12.0f},
        {"5: Tormid Results", SourceKind::Additional, 5.0f},
        // The additional server's test comes before the fit's.
        {"5: Fit Tormid Results", SourceKind::Fit, 5.0f},
        {"6: x: Tormid", SourceKind::Additional, 6.0f},
        {"123: Fit A", SourceKind::Device, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const charts::SourceEntry e = charts::classifySourceEntry(c.entry, "Tormid");
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.number, c.number);
    }
}

TEST(ChartPropsRules, SourceListsAndTheEntryOfAPensSlots) {
    SourceCatalogue cat = catalogue();
    // The order is units, then the additional server, then the ordinary rows; row 5 does not
    // appear a second time at the end.
    EXPECT_EQ(charts::sourceListEntries({1, 2}, cat),
              QStringList({"#1 Ryx", "#2 Ryx", "5: Tormid Results", "1: Flow", "2: Fit Pen A",
                           "3: Fit B", "4: Fit speed"}));
    cat.additionalChannels = 0;  // the server announced no channels: no entry of its own
    EXPECT_EQ(charts::sourceListEntries({}, cat),
              QStringList({"1: Flow", "2: Fit Pen A", "3: Fit B", "4: Fit speed"}));
    cat.hasAdditional = false;  // row 5 is then an ordinary row
    EXPECT_EQ(charts::sourceListEntries({}, cat).constLast(), "5: Tormid");
    cat.hasAdditional = true;
    cat.advCount = 1;
    cat.additionalChannels = 2;
    // With one row in all, that row is the server's, so the user data in row 1 is no longer
    // listed.
    EXPECT_EQ(charts::sourceListEntries({}, cat), QStringList({"1: Tormid Results"}));

    cat = catalogue();
    // Two units are installed, so unit 3 with row 0 has no entry. A row beyond the table, such as
    // 70, is ignored and the unit decides: unit 2 gives "#2 Ryx" and unit 0 gives nothing.
    cat.installedUnits = 2;
    struct Case {
        float unit, row;
        std::optional<QString> entry;
    };
    const Case cases[] = {
        {2, 0, QString("#2 Ryx")},
        {3, 0, std::nullopt},
        {2, 2, QString("2: Fit Pen A")},
        {1, 1, QString("1: Flow")},
        {5, 5, QString("5: Tormid Results")},
        {0, 70, std::nullopt},
        {2, 70, QString("#2 Ryx")},
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(charts::sourceEntryOf(c.unit, c.row, cat), c.entry) << c.unit << " " << c.row;
    }
}

TEST(ChartPropsRules, TheUnitListTheOperatorsAndTheAxes) {
    const QStringList plain = charts::unitListEntries("none");
    const QStringList tormid = charts::unitListEntries("Tormid");
    EXPECT_EQ(plain.size(), 15);
    EXPECT_EQ(tormid.size(), 20);
    // The additional server brings five more units, yet both lists keep the empty entry first and
    // the same two units last.
    for (const QStringList& units : {plain, tormid}) {
        EXPECT_EQ(units.first(), "");
        EXPECT_EQ(units.mid(units.size() - 2), QStringList({"\u00B5l/min", "\u00B5l/h"}));
    }
    EXPECT_TRUE(tormid.contains("\u00B5m\u00B2"));
    // The server name is compared with its case, so "tormid" does not get the unit "s".
    EXPECT_FALSE(charts::unitListEntries("tormid").contains("s"));

    EXPECT_EQ(charts::operatorCode("exponent"), 4);
    EXPECT_EQ(charts::operatorCode("Exponent"), std::nullopt);
    EXPECT_EQ(charts::operatorText(2), QString("multiply"));
    EXPECT_EQ(charts::operatorText(5), std::nullopt);
    EXPECT_EQ(charts::operatorText(1.5f), std::nullopt);
    EXPECT_EQ(charts::axisCode("Left axis"), 0);
    // An axis text that differs in case counts as right instead of failing, and so does a code of
    // 3; the operators above give nothing for what they do not know.
    EXPECT_EQ(charts::axisCode("left axis"), 1);
    EXPECT_EQ(charts::axisText(0), "Left axis");
    EXPECT_EQ(charts::axisText(3), "Right axis");
}

// Two pens clash when both have a drawn flag of exactly 1, share an axis and differ in unit. The
// answer is the lowest such pen other than the changed one: with nA, uA and mV on pens 0, 1 and 2
// and pen 2 changed, it is 0. In X-Y mode pen 0 takes no part, so a change to it finds no clash
// and pens 1 and 3 are compared without it.
TEST(ChartPropsRules, TheAxisUnitCheckNamesTheFirstClashingDrawnPenOnTheSameAxis) {
    struct PenSetup {
        int drawn, axis, unit;
    };
    struct Case {
        const char* name;
        std::array<PenSetup, 4> pens;
        bool xy;
        int changed;
        std::optional<int> clash;
    };
    // Unit codes as stored in the pen's slot. Since nA is -1, a negative code is a real unit and
    // not a sign that none is set.
    constexpr int nA = -1, uA = 4, mV = 2;
    const Case cases[] = {
        {"other unit on the same axis",
         {{{1, 0, nA}, {0, 0, nA}, {1, 0, mV}, {0, 0, nA}}},
         false,
         2,
         0},
        {"same unit", {{{1, 0, nA}, {0, 0, nA}, {1, 0, nA}, {0, 0, nA}}}, false, 2, std::nullopt},
        {"two clash: the lower one",
         {{{1, 0, nA}, {1, 0, uA}, {1, 0, mV}, {0, 0, nA}}},
         false,
         2,
         0},
        {"the other pen not drawn",
         {{{0, 0, nA}, {0, 0, nA}, {1, 0, mV}, {0, 0, nA}}},
         false,
         2,
         std::nullopt},
        {"the changed pen not drawn",
         {{{1, 0, nA}, {0, 0, nA}, {0, 0, mV}, {0, 0, nA}}},
         false,
         2,
         std::nullopt},
        {"draw flag other than 1",
         {{{2, 0, nA}, {0, 0, nA}, {1, 0, mV}, {0, 0, nA}}},
         false,
         2,
         std::nullopt},
        {"other axis", {{{1, 1, nA}, {0, 0, nA}, {1, 0, mV}, {0, 0, nA}}}, false, 2, std::nullopt},
        {"X-Y mode: pen 0 gives X",
         {{{1, 0, nA}, {0, 0, nA}, {1, 0, mV}, {0, 0, nA}}},
         true,
         2,
         std::nullopt},
        {"X-Y mode: pen 0 changed",
         {{{1, 0, nA}, {0, 0, nA}, {1, 0, mV}, {0, 0, nA}}},
         true,
         0,
         std::nullopt},
        {"X-Y mode: pens 1 and 3", {{{1, 0, nA}, {1, 0, uA}, {0, 0, nA}, {1, 0, mV}}}, true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        charts::ChartTables t;
        t.ResetChart(2);
        for (int p = 0; p < 4; ++p) {
            t.setPenSettings(2, p, slot::kDrawn, static_cast<float>(c.pens[p].drawn));
            t.setPenSettings(2, p, slot::kAxis, static_cast<float>(c.pens[p].axis));
            t.setPenSettings(2, p, slot::kUnitCode, static_cast<float>(c.pens[p].unit));
        }
        t.setChartSettings(2, charts::chart_slot::kXYMode, c.xy ? 1.0f : 0.0f);
        EXPECT_EQ(charts::axisUnitClash(t, 2, c.changed), c.clash);
    }
    EXPECT_EQ(charts::axisUnitMessage("Pen 1"),
              "Pen Pen 1 shares same axes,\r\n  but has different units !");
}

// A call repairs the decimal character and removes at most one character here, the one before the
// caret. In an ordinary box the repair moves the caret to the start, so "1.5x" becomes "1,5x" and
// still has no value; a weight box keeps caret 4 and loses the x. "abc" becomes "ab", not an empty
// text. "1e40" has the form of a number but exceeds a single, so its text stays and no value comes
// back.
TEST(ChartPropsRules, TheNumberRoutineRepairsTheDecimalAndRemovesABadCharacter) {
    const shell::DecimalChars comma = shell::DecimalChars::comma();
    const shell::DecimalChars point = shell::DecimalChars::point();
    struct Case {
        const char* name;
        shell::DecimalChars dc;
        QString text;
        int caret;
        bool weight;  // the weight box keeps its caret through the repair
        QString after;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"point typed on a comma locale", comma, "2.5", 3, false, "2,5", 2.5f},
        {"the same in a weight box", comma, "2.5", 3, true, "2,5", 2.5f},
        {"letter after the number", comma, "1,5x", 4, false, "1,5", 1.5f},
        {"repair puts the caret first: nothing removed", comma, "1.5x", 4, false, "1,5x",
         std::nullopt},
        {"weight box: repaired, letter removed", comma, "1.5x", 4, true, "1,5", 1.5f},
        {"beyond the single range", comma, "1e40", 4, false, "1e40", std::nullopt},
        {"exponent", comma, "1e3", 3, false, "1e3", 1000.0f},
        {"empty", comma, "", 0, false, "", std::nullopt},
        {"letters only", comma, "abc", 3, false, "ab", std::nullopt},
        {"caret at the start removes nothing", comma, "x1", 0, false, "x1", std::nullopt},
        {"comma typed on a point locale", point, "2,5", 3, false, "2.5", 2.5f},
        {"letter on a point locale", point, "1.5x", 4, false, "1.5", 1.5f},
        {"negative", point, "-0.25", 5, false, "-0.25", -0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const charts::NumberEntry n = charts::readNumberEntry(c.text, c.caret, c.weight, c.dc);
        EXPECT_EQ(n.text, c.after);
        EXPECT_EQ(n.value, c.value);
    }
    // What the box shows afterwards: the stored single in the locale's form.
    EXPECT_EQ(shell::singleText(2.5f, comma), "2,5");
    EXPECT_EQ(shell::singleText(1000.0f, comma), "1000");
}

TEST(ChartPropsRules, HelpTextsWeightResetAndChosenColours) {
    const SourceCatalogue cat = catalogue();
    EXPECT_EQ(charts::sourceHelpText("2: Fit Pen A", 2, cat), "y = a + b x");
    // User data and device units give an empty text, not a missing one; fits and the additional
    // server have something to tell.
    EXPECT_EQ(charts::sourceHelpText("1: Flow", 1, cat), "");
    EXPECT_EQ(charts::sourceHelpText("#1 Ryx", 0, cat), "");
    SourceCatalogue five = cat;
    five.additionalChannels = 5;  // only four channels have a name line
    EXPECT_EQ(charts::sourceHelpText("5: Tormid Results", 5, five),
              "Tormid\r\n\r\n   Channel1:pH\r\n   Channel2:O2\r\n   Channel3:T\r\n"
              "   Channel4:unused\r\n");

    const shell::DecimalChars comma = shell::DecimalChars::comma();
    EXPECT_TRUE(charts::weightNeedsReset("0", comma));
    EXPECT_TRUE(charts::weightNeedsReset("", comma));
    EXPECT_TRUE(charts::weightNeedsReset("abc", comma));
    EXPECT_FALSE(charts::weightNeedsReset("1,5", comma));

    // Red 1..15 would read as palette numbers: stored with green 1.
    EXPECT_EQ(charts::chosenColorNumber(0), 0.0f);
    // 5 + 256 = 261, the added 256 being green 1. Red 0 stays 0, and 16 already lies outside the
    // palette range. The largest colour, 16777215, is below 2^24 and so fits a single without
    // rounding.
    EXPECT_EQ(charts::chosenColorNumber(5), 261.0f);
    EXPECT_EQ(charts::chosenColorNumber(15), 271.0f);
    EXPECT_EQ(charts::chosenColorNumber(16), 16.0f);
    EXPECT_EQ(charts::chosenColorNumber(0xFFFFFF), 16777215.0f);
}

}  // namespace
