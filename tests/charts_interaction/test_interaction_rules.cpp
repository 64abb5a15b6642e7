/*
 * Checks the chart rules that turn plain values into texts, positions and table entries, without
 * opening a window. The first three groups call functions that take their input as arguments and
 * compare the returned value: pen formulas, the printed page, and the axis dialog in both
 * directions. The drop group differs, because its rules read and change shared chart tables: a
 * source is first judged by dropAccepted or dropVerdict, then fillDroppedPen writes it into a free
 * pen. A legend drag also needs its pen copied into the tables beforehand. Many tests run a list
 * of named cases, with the name traced on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charts/engine/chart_tables.h"
#include "charts/interaction/axis_scaling_rules.h"
#include "charts/interaction/chart_page.h"
#include "charts/interaction/pen_description.h"
#include "charts/interaction/pen_drop_rules.h"
#include "comm/device_info.h"
#include "shell/pen_table.h"

namespace {

using namespace charts;
namespace slot = pen_slot;

// Used by the tests except the one that checks the comma as decimal character.
const shell::DecimalChars kPoint = shell::DecimalChars::point();

// ---- CreateLabelInfo -------------------------------------------------------------

PenSlots devicePen(float unit, float channel) {
    // Here unit is the device number printed after #, not a unit of measure, and channel is the
    // number after Chn. Slots not set stay 0, so slot 14 names no advanced row. The -1 in slot 4
    // means no second operand, and a weight of 1 in slot 6 is left out of the text.
    PenSlots s{};
    s[0] = 1;
    s[2] = unit;
    s[3] = channel;
    s[4] = -1;
    s[6] = 1;
    return s;
}

PenDescriptionSources sources() {
    PenDescriptionSources src;
    src.PrimaryServer = QStringLiteral("tcpRyx_Server");
    src.AdditionalServer = QStringLiteral("tcpExtra");
    // The row whose number equals AdvCount, here 5, stands for the additional server as long as
    // one is named.
    src.AdvCount = 5;
    // Row 2 is printed from fields 1 and 3 as "User data: Flow", row 3 from fields 1 and 2 as "Fit
    // A [Linear]". Other rows give empty texts. The test for field <= 3 keeps the index inside the
    // four entries.
    src.advData = [](int row, int field) -> QString {
        if (row == 2) {
            const char* f[] = {"", "User data", "", "Flow"};
            return field <= 3 ? QString::fromLatin1(f[field]) : QString();
        }
        if (row == 3) {
            const char* f[] = {"", "Fit A", "Linear", ""};
            return field <= 3 ? QString::fromLatin1(f[field]) : QString();
        }
        return QString();
    };
    src.dc = kPoint;
    return src;
}

TEST(CreateLabelInfo, WritesThePensFormulaPieceByPiece) {
    struct Case {
        const char* name;
        PenSlots S;
        QString expected;
    };
    std::vector<Case> cases;
    cases.push_back({"device channel: two blanks after the equals sign", devicePen(1, 3),
                     "I1 =  (#1tcpRyx_Server Chn.3)"});
    {
        // Each push_back stores a copy of s, so the cases of this block build on each other: a
        // slot set for one case stays set for the next until it is changed. Reordering them
        // changes what they test.
        PenSlots s = devicePen(1, 3);
        // With slot 4 set, slot 5 gives the second channel. Slot 17 is still 0, which stands for
        // minus.
        s[4] = 1;
        s[5] = 5;
        cases.push_back({"minus a second channel with weight 1", s,
                         "I1 =  (#1tcpRyx_Server Chn.3 -  #1tcpRyx_Server Chn.5)"});
        s[6] = 0.5f;
        cases.push_back({"weight 0.5: two blanks before #", s,
                         "I1 =  (#1tcpRyx_Server Chn.3 - 0.5 *  #1tcpRyx_Server Chn.5)"});
        // The operator text is missing, so weight and channel run together: "Chn.30.5" is channel
        // 3 followed by the weight 0.5.
        s[17] = 7;
        cases.push_back({"operator outside 0..4: weight and source still written", s,
                         "I1 =  (#1tcpRyx_Server Chn.30.5 *  #1tcpRyx_Server Chn.5)"});
        // The weight goes back to 1 so that it drops out of the text again, and slot 15 now takes
        // the second operand from an advanced row instead of a device channel.
        s[17] = 4;
        s[6] = 1;
        s[15] = 3;
        cases.push_back(
            {"power of a fit row", s, "I1 =  (#1tcpRyx_Server Chn.3 exp  Fit A [Linear])"});
        s[15] = 2;
        s[17] = 3;
        cases.push_back({"divided by a user data field", s,
                         "I1 =  (#1tcpRyx_Server Chn.3 /  User data: Flow)"});
        s[15] = 5;
        s[17] = 2;
        cases.push_back({"times an additional server result", s,
                         "I1 =  (#1tcpRyx_Server Chn.3 *  tcpExtra chn.5)"});
    }
    {
        PenSlots s = devicePen(2, 1);
        // A row number in slot 14 replaces the device channel as first operand, so the device 2
        // given above no longer appears in the text.
        s[14] = 2;
        cases.push_back({"user data row", s, "I1 = (User data: Flow)"});
        // Row 5 equals AdvCount and therefore means the additional server; its channel comes from
        // slot 3.
        s[14] = 5;
        s[3] = 2;
        cases.push_back({"the additional server's row", s, "I1 = (tcpExtra chn.2)"});
        s[14] = 3;
        cases.push_back({"a fit row", s, "I1 = (Fit A [Linear])"});
    }
    {
        PenSlots s = devicePen(1, 3);
        // Slot 7 chooses the calibration form. The offset in slot 8 is printed with its sign
        // turned: -1 becomes "1 +", and 0.5 in the next case becomes "-0.5 +".
        s[7] = 1;
        s[8] = -1;
        cases.push_back({"baseline shift with offset -1", s, "I1 = 1 + (#1tcpRyx_Server Chn.3)"});
        s[7] = 2;
        s[8] = 0.5f;
        // The gain is written for the two-point form; the baseline shift above prints none.
        s[9] = 2;
        cases.push_back({"two-point with offset 0.5 and gain 2", s,
                         "I1 = (-0.5 + (#1tcpRyx_Server Chn.3)) * 2"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateLabelInfo(QStringLiteral("I1"), c.S, sources()), c.expected);
    }
}

TEST(CreateLabelInfo, WithoutAnAdditionalServerTheLastRowIsAnOrdinaryRow) {
    PenDescriptionSources src = sources();
    src.AdditionalServer = QStringLiteral("none");
    PenSlots s = devicePen(5, 1);
    // The same row 5 that means the server in the tests above. With the server named "none" it is
    // looked up like other rows, and its empty fields leave just the blank and the brackets.
    s[14] = 5;
    EXPECT_EQ(CreateLabelInfo(QStringLiteral("X"), s, src), QStringLiteral("X = ( [])"));
}

TEST(CreateLabelInfo, NumbersTakeTheLocalesDecimalCharacterAndSevenDigits) {
    PenDescriptionSources src = sources();
    src.dc = shell::DecimalChars::comma();
    PenSlots s = devicePen(1, 3);
    s[7] = 2;
    s[8] = 0.125f;
    // One third has no end in decimals, so it shows the cut after seven digits. The offset 0.125
    // is exact and prints without padding zeros.
    s[9] = 1.0f / 3.0f;
    EXPECT_EQ(CreateLabelInfo(QStringLiteral("p"), s, src),
              QStringLiteral("p = (-0,125 + (#1tcpRyx_Server Chn.3)) * 0,3333333"));
}

// ---- printed page ----------------------------------------------------------------

TEST(ChartPage, PenFormulasStandSideBySideAtEightyTwipsACharacter) {
    // The lengths 30, 40 and 25 differ so that each pen's position depends on the texts before it.
    // The last formula's own length moves nothing.
    const std::vector<std::pair<int, QString>> formulas = {{0, QString(30, QLatin1Char('a'))},
                                                           {1, QString(40, QLatin1Char('b'))},
                                                           {2, QString(25, QLatin1Char('c'))},
                                                           {3, QStringLiteral("d")}};
    const std::vector<PlacedText> texts = chartPageTexts({}, formulas, 200);
    // Title and dates take the first two places even when empty, so the formulas start at index 2.
    ASSERT_EQ(texts.size(), 6u);
    struct Expect {
        int pen;
        double x;
    } expect[] = {{0, 1000},
                  {1, 1000 + 80 * 30 + 300},
                  {2, 1000 + 2700 + 80 * 40 + 300},
                  {3, 1000 + 2700 + 3500 + 80 * 25 + 300}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts[2 + i].pen, expect[i].pen);
        EXPECT_DOUBLE_EQ(texts[2 + i].x, expect[i].x);
        EXPECT_DOUBLE_EQ(texts[2 + i].y, 600);
    }
}

TEST(ChartPage, TitleAndDatesLine) {
    ChartPageTexts t;
    t.LogFileName = QStringLiteral("/data/run 7.txt");
    t.MeasurementStartDate = QStringLiteral("01.02.2026");
    t.MeasurementStartTime = QStringLiteral("10:00:00");
    t.LogCreatedDate = QStringLiteral("01.02.2026");
    t.LogCreatedTime = QStringLiteral("09:59:58");
    t.reportDate = QStringLiteral("03.02.2026");
    t.reportTime = QStringLiteral("12:30:00");
    struct Case {
        const char* name;
        QString chart;
        QString log;
        // The separator of two blanks on each side of the dash is written only between two parts,
        // so the path alone stands without it.
        QString title;
    } cases[] = {{"named chart", "Flow", t.LogFileName, "Flow  -  /data/run 7.txt"},
                 {"no chart name: the LOG file's path", "", t.LogFileName, "/data/run 7.txt"},
                 {"neither: empty", "", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartPageTexts u = t;
        u.chartName = c.chart;
        u.LogFileName = c.log;
        EXPECT_EQ(chartPageTitle(u), c.title);
    }
    EXPECT_EQ(chartPageDates(t),
              QStringLiteral("Measurement started: 01.02.2026/10:00:00   LOG-file created: "
                             "01.02.2026/09:59:58   Report: 03.02.2026/12:30:00"));
    const std::vector<PlacedText> texts = chartPageTexts(t, {}, 195);
    ASSERT_EQ(texts.size(), 2u);  // no drawn pen: title and dates only
    EXPECT_DOUBLE_EQ(texts[0].x, 1000);
    EXPECT_DOUBLE_EQ(texts[0].y, 0);
    // The dates line follows the title's line height of 195 with a gap of 120, at 315.
    EXPECT_DOUBLE_EQ(texts[1].y, 195 + 120);
}

// The chart picture starts below the texts: no line stands on the plot, and
// a dates line that reaches the pen line pushes the formulas down.
TEST(ChartPage, TheTextsStandAboveThePicture) {
    const std::vector<std::pair<int, QString>> formulas = {{0, QStringLiteral("a = (#1 Chn.1)")}};
    struct Case {
        const char* name;
        double titleLine, line;
        // The dates stand at title height plus 120. In the small case they end at 200 + 120 + 180
        // = 500, so the pen line stays at 600. In the large case they end at 300 + 120 + 280 =
        // 700, and the pens move there. The picture then starts one line of the greater height and
        // another 120 further down: 920 and 1120.
        double penTop, pictureTop;
    } cases[] = {
        {"small font: the pen line at 600", 200, 180, 600, 600 + 200 + 120},
        {"large font: the pens below the dates", 300, 280, 300 + 120 + 280, 700 + 300 + 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PlacedText> texts = chartPageTexts({}, formulas, c.titleLine, c.line);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_DOUBLE_EQ(texts[2].y, c.penTop);
        const double top = chartPictureTop(texts, std::max(c.titleLine, c.line));
        EXPECT_DOUBLE_EQ(top, c.pictureTop);
        for (const PlacedText& t : texts) EXPECT_LE(t.y + c.line, top) << t.text.toStdString();
    }
}

TEST(ChartPage, TheCanvasIsCentredAtItsOwnSizeUnlessTooLarge) {
    struct Case {
        const char* name;
        QSizeF canvas, page;
        // The scale is the smaller of the two ratios, but never above 1. Too wide: 16000 / 20000 =
        // 0.8, the height becomes 8000 and (11000 - 8000) / 2 leaves 1500 on top. Too high: 11000
        // / 22000 = 0.5, the width becomes 5000 and 5500 stays on the left.
        double left, top, scale;
    } cases[] = {
        {"fits", {15000, 10000}, {16000, 11000}, 500, 500, 1},
        {"too wide", {20000, 10000}, {16000, 11000}, 0, 1500, 0.8},
        {"too high", {10000, 22000}, {16000, 11000}, 5500, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CanvasPlace p = placeCanvas(c.canvas, c.page);
        EXPECT_DOUBLE_EQ(p.left, c.left);
        EXPECT_DOUBLE_EQ(p.top, c.top);
        EXPECT_DOUBLE_EQ(p.scale, c.scale);
    }
}

// ---- axis dialog -----------------------------------------------------------------

TEST(AxisHandOver, TimeAxisShowsSignedTimesAndHidesTheUnits) {
    struct Case {
        const char* name;
        float xmin, width;
        // The axis counts in minutes, and the second text is xmin plus width: -0.5 + 2 = 1.5
        // minutes, or 00:01:30. An end of exactly 0 is written with a minus sign. From 1440
        // minutes on, a day count goes in front.
        QString first, second;
    } cases[] = {{"-30 s to 90 s", -0.5f, 2.0f, "-00:00:30", "00:01:30"},
                 {"ending exactly at 0", -1.5f, 1.5f, "-00:01:30", "-00:00:00"},
                 {"one day on", 1440.0f, 90.0f, "1:00:00:00", "1:01:30:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AxisView v;
        v.xmin = c.xmin;
        v.width = c.width;
        v.xLabel = QStringLiteral("[min]");
        // Entry 4 is the fix box of the X minimum and entry 5 that of the maximum.
        v.fixBoxes = {false, false, false, false, true, false};
        const auto h = handOverAxis(0, v, kPoint);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->caption, "X-axis");
        // The source axis is the asked axis less one: -1 for X, 0 for left, 1 for right.
        EXPECT_EQ(h->SourceAxis, -1);
        EXPECT_EQ(h->text[0], c.first);
        EXPECT_EQ(h->text[1], c.second);
        EXPECT_EQ(h->toolTip[0], "minimum value [d:hh:mm:ss]");
        EXPECT_EQ(h->toolTip[1], "maximum value [d:hh:mm:ss]");
        EXPECT_EQ(h->unitVisible, (std::array<bool, 2>{false, false}));
        EXPECT_EQ(h->fixChecked, (std::array<bool, 2>{true, false}));
        EXPECT_EQ(h->widthTwips[0], 1155);
        EXPECT_EQ(h->widthTwips[1], 1155);
        // What the box shows reads back as the window's edge.
        EXPECT_NEAR(dialogTimeSpan(*h->text[0], kPoint), c.xmin, 1e-6);
    }
}

TEST(AxisHandOver, ScrollingXYAndYAxes) {
    AxisView v;
    v.xmin = 10;
    v.width = 2;
    v.xFactor = 1;
    v.xLabel = QStringLiteral("Pen A [mV]");
    v.ymin = -1;
    v.height = 4.5f;
    v.yLabel = QStringLiteral("I [nA]");
    // The entries stand in pairs: left maximum and minimum, right maximum and minimum, then X
    // minimum and maximum. The pattern gives each axis a different pair from its neighbour: left
    // true and false, right and X false and true.
    v.fixBoxes = {true, false, false, true, false, true};

    AxisView scroll = v;
    // In scroll mode the dialog asks for the width alone, so just the second box is shown and
    // holds 2 minutes.
    scroll.scroll = true;
    auto h = handOverAxis(0, scroll, kPoint);
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->text[0]);  // the hidden box keeps what it held
    EXPECT_EQ(h->text[1], "00:02:00");
    EXPECT_EQ(h->toolTip[1], "scale width [d:hh:mm:ss]");
    EXPECT_EQ(h->valueVisible, (std::array<bool, 2>{false, true}));
    EXPECT_EQ(h->fixVisible, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(h->unitVisible, (std::array<bool, 2>{false, false}));
    EXPECT_EQ(h->widthTwips[0], 855);
    EXPECT_EQ(h->widthTwips[1], 1155);

    AxisView xy = v;
    xy.xyMode = true;
    // Both edges are multiplied by the factor: 10 * 2 = 20 and (10 + 2) * 2 = 24. X-Y mode shows
    // plain numbers, with the unit taken from the brackets of the axis label.
    xy.xFactor = 2;
    h = handOverAxis(0, xy, kPoint);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->text[0], "20");
    EXPECT_EQ(h->text[1], "24");
    EXPECT_EQ(h->unit, "[mV]");
    EXPECT_EQ(h->unitVisible, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(h->fixChecked, (std::array<bool, 2>{false, true}));

    h = handOverAxis(1, v, kPoint);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->caption, "Left Y-axis");
    EXPECT_EQ(h->SourceAxis, 0);
    // The Y axes put the maximum in the first box, the reverse of the X axis: -1 + 4.5 = 3.5
    // stands above -1.
    EXPECT_EQ(h->text[0], "3.5");  // the top first
    EXPECT_EQ(h->text[1], "-1");
    EXPECT_EQ(h->toolTip[0], "maximum value");
    EXPECT_EQ(h->unit, "[nA]");
    EXPECT_EQ(h->fixChecked, (std::array<bool, 2>{true, false}));
    EXPECT_FALSE(h->widthTwips[0]);  // the Y axes leave the widths

    h = handOverAxis(2, v, kPoint);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->caption, "Right Y-axis");
    EXPECT_EQ(h->SourceAxis, 1);
    EXPECT_EQ(h->fixChecked, (std::array<bool, 2>{false, true}));
    // The dialog knows axes 0 to 2; another number gives an empty result instead of a default
    // axis.
    EXPECT_FALSE(handOverAxis(3, v, kPoint));
}

TEST(AxisValues, XWindowFromTheTypedTexts) {
    struct Case {
        const char* name;
        XAxisInput in;
        float xmin, width, recordMin, recordMax;
    };
    std::vector<Case> cases;
    XAxisInput time;
    time.text = {QStringLiteral("1:30"), QStringLiteral("00:10:00")};
    time.xmin = 0;
    time.width = 5;
    // Typed times become minutes: 1:30 is 1.5 and 00:10:00 is 10, which leaves a width of 8.5. The
    // recorded pair is minimum and maximum, not minimum and width.
    cases.push_back({"1:30 in the first box: minimum 1.5 min", time, 1.5f, 8.5f, 1.5f, 10.0f});
    // The width is still the difference of both boxes, 10 - 1.5 = 8.5, but the window keeps its
    // old minimum 0. The recorded maximum is therefore 8.5 and not the typed 10.
    time.keyIndex = 1;
    cases.push_back(
        {"a key in the second box changes only the width", time, 0.0f, 8.5f, 0.0f, 8.5f});
    time.keyIndex = 0;
    // A number without colons counts as seconds, so 90 is 1.5 minutes.
    time.text = {QStringLiteral("-00:00:30"), QStringLiteral("90")};
    cases.push_back({"a negative time as the hand-over writes it", time, -0.5f, 2.0f, -0.5f, 1.5f});
    time.text = {QStringLiteral("5:00"), QStringLiteral("5:00")};
    cases.push_back({"no width: 0.1 min", time, 5.0f, 0.1f, 5.0f, 5.1f});
    XAxisInput scroll;
    scroll.scroll = true;
    // The first box is hidden in scroll mode, so its unreadable text must not disturb the result.
    scroll.text = {QStringLiteral("stale"), QStringLiteral("120")};
    scroll.xmin = 50;
    scroll.width = 5;
    // The window ends past this row by 1 % of its own width: 100 - 2 * 0.99 = 98.02, and for the
    // width 5 it is 100 - 5 * 0.99 = 95.05. In scroll mode the recorded maximum holds the width
    // itself.
    scroll.newestButOne = 100.0f;
    cases.push_back({"scroll width 120 s ends 1 % past the newest row but one", scroll, 98.02f,
                     2.0f, 98.02f, 2.0f});
    scroll.text[1] = QStringLiteral("0");
    cases.push_back({"a width of 0 only moves the window", scroll, 95.05f, 5.0f, 95.05f, 5.0f});
    scroll.newestButOne.reset();
    scroll.text[1] = QStringLiteral("120");
    cases.push_back({"no row yet: the minimum stays", scroll, 50.0f, 2.0f, 50.0f, 2.0f});
    XAxisInput xy;
    xy.xyMode = true;
    // Read as a time, 1.5 would be seconds; here it is the axis value itself.
    xy.text = {QStringLiteral("1.5"), QStringLiteral("4")};
    xy.xmin = 0;
    xy.width = 1;
    cases.push_back({"X-Y: numbers, not seconds", xy, 1.5f, 2.5f, 1.5f, 4.0f});
    // One unreadable box is enough to drop the whole entry, even though the other box holds a
    // valid 4.
    xy.text = {QStringLiteral("-"), QStringLiteral("4")};
    cases.push_back(
        {"X-Y: a text that is no number leaves the values", xy, 0.0f, 1.0f, 0.0f, 1.0f});
    xy.text = {QStringLiteral("4"), QStringLiteral("3")};
    // The width 3 - 4 = -1 is replaced in the same way as a width of 0 on the time axis.
    cases.push_back({"X-Y: a negative width becomes 0.1", xy, 4.0f, 0.1f, 4.0f, 4.1f});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XAxisResult r = applyXAxis(c.in, kPoint);
        EXPECT_NEAR(r.xmin, c.xmin, 1e-4);
        EXPECT_NEAR(r.width, c.width, 1e-4);
        EXPECT_NEAR(r.recordMin, c.recordMin, 1e-4);
        EXPECT_NEAR(r.recordMax, c.recordMax, 1e-4);
        EXPECT_TRUE(r.places.has_value());
        EXPECT_TRUE(std::isfinite(r.factor));
    }
}

TEST(AxisValues, YWindowAndTheRecordedBox) {
    // The texts come as maximum and minimum, and the second argument names the box whose value is
    // recorded: 45 for box 0.
    YAxisResult r = applyYAxis({QStringLiteral("45"), QStringLiteral("20")}, 0, kPoint);
    EXPECT_EQ(r.ymin, 20.0f);
    EXPECT_EQ(r.height, 25.0f);
    EXPECT_EQ(r.record, 45.0f);
    r = applyYAxis({QStringLiteral("45"), QStringLiteral("2,5")}, 1, kPoint);
    EXPECT_EQ(r.ymin, 2.5f);  // the other decimal character reads too
    EXPECT_EQ(r.record, 2.5f);
    // The minimum can still be read and is applied. The height needs both boxes and the record
    // needs box 0, so these two stay empty.
    r = applyYAxis({QStringLiteral("4x"), QStringLiteral("20")}, 0, kPoint);
    EXPECT_EQ(r.ymin, 20.0f);
    EXPECT_FALSE(r.height);
    EXPECT_FALSE(r.record);
    EXPECT_EQ(yLimitEntry(1, 0), 2);  // right maximum
    EXPECT_EQ(yLimitEntry(1, 1), 3);
    // The X axis has its pair at 4 and 5, behind the Y entries. The limit entries checked above
    // follow the same order on the right axis, where 2 is the maximum and 3 the minimum.
    EXPECT_EQ(chartFixBox(-1, 0), 4);
    EXPECT_EQ(chartFixBox(-1, 1), 5);
    EXPECT_EQ(chartFixBox(1, 0), 2);
    EXPECT_FALSE(chartFixBox(0, 2));
}

// ---- drops -----------------------------------------------------------------------

class TablePens : public shell::PenTable {
public:
    TablePens(const ChartTables& t, int count) : m_t(t), m_count(count) {}
    int chartCount() const override { return m_count; }
    float penSetting(int c, int p, int s) const override { return m_t.PenSettings(c, p, s); }
    QString penName(int c, int p) const override { return m_t.ChartNames(c, p); }

private:
    // A reference, not a copy: pens drawn or dropped later are visible at once, and the tables
    // must outlive this object.
    const ChartTables& m_t;
    int m_count;
};

class DropRules : public ::testing::Test {
protected:
    DropRules() {
        for (int c = 1; c <= 2; ++c) tables.ResetChart(c);
        // The first index is the device number as in the key, the second counts channels from 0,
        // so this entry belongs to P1Chn3.
        hw.ChannelNames[1][2] = QStringLiteral("I3");
        hw.ChannelUnits[1][2] = -1;  // nA
        hw.ChannelUnits[2][0] = 9;   // °C, unnamed
        // For an additional channel, field 1 holds the name and field 2 the unit as text. The drop
        // turns "mV" into the unit code 2.
        hw.AdditionalChannelNames[2][1] = QStringLiteral("pH");
        hw.AdditionalChannelNames[2][2] = QStringLiteral("mV");
        n.hardware = &hw;
        n.AdvCount = 6;
        n.dc = kPoint;
    }
    // Sets just what the drop rules look at: the drawn mark, unit, axis (0 left, 1 right) and
    // name. Other slots keep their contents.
    void draw(int chart, int pen, float unitCode, float axis, const QString& name) {
        tables.setPenSettings(chart, pen, slot::kDrawn, 1);
        tables.setPenSettings(chart, pen, slot::kUnitCode, unitCode);
        tables.setPenSettings(chart, pen, slot::kAxis, axis);
        tables.setChartNames(chart, pen, name);
    }
    static DropSource node(const QString& key, const QString& text = QString()) {
        DropSource s;
        s.kind = DropSource::Kind::TreeNode;
        s.key = key;
        s.text = text;
        return s;
    }
    // Does what the start of a legend drag must leave behind: the pen's slots go into the tables'
    // dragged pen, while the source itself carries the caption alone. A successful drop uses the
    // copy up, so call this again before each drop.
    DropSource legend(int chart, int pen) {
        for (int j = 0; j < ChartTables::kPenSlots; ++j) {
            tables.setDraggedPen(j, tables.PenSettings(chart, pen, j));
        }
        DropSource s;
        s.kind = DropSource::Kind::LegendPen;
        s.caption = tables.ChartNames(chart, pen);
        return s;
    }

    ChartTables tables;
    comm::HardwareDescription hw;
    DropNeighbours n;
    // Bound to tables, which must be declared before it. The 2 makes the names of both charts
    // count in the search for a free name.
    TablePens pens{tables, 2};
};

TEST_F(DropRules, TheChartTakesChannelAndRowNodesOnly) {
    // Chart 1 has no pen here, so a refusal comes from the key alone. Keys of the right form still
    // fail on their number, such as Advanced0, Advanced65 and P1Chn17.
    struct Case {
        const char* key;
        bool accepted;
    } cases[] = {{"P1Chn3", true},      {"P2Chn1", true},      {"S2Chn2", true},
                 {"Advanced4", true},   {"P10Chn3", false},    {"USB-Pot1", false},
                 {"DataServer", false}, {"P1Chn17", false},    {"S5Chn5", false},
                 {"Advanced0", false},  {"Advanced65", false}, {"", false},
                 {"Computer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(dropAccepted(tables, 1, node(QString::fromLatin1(c.key)), n), c.accepted);
    }
}

TEST_F(DropRules, AFullChartOrOneWithBothAxesTakenByOtherUnitsRefuses) {
    draw(1, 0, 3, 0, "a");
    draw(1, 1, 3, 0, "b");
    draw(1, 2, 3, 0, "c");
    EXPECT_TRUE(dropAccepted(tables, 1, node("P1Chn3"), n));  // other unit: the right axis is free
    // The fourth pen fills the chart. Advanced1 has unit 3 like the pens drawn here, so its
    // refusal below comes from the missing pen and not from the axes.
    draw(1, 3, 3, 0, "d");
    EXPECT_FALSE(dropAccepted(tables, 1, node("Advanced1"), n));  // full
    EXPECT_EQ(dropVerdict(tables, 1, node("Advanced1"), n).reason,
              "Chart 1 has no free pen: drop on the free area for a new chart.");

    // Both axes are now taken, by unit 1 on the left and unit 2 on the right, while two pens are
    // still free.
    draw(2, 0, 1, 0, "mM left");
    draw(2, 1, 2, 1, "mV right");
    EXPECT_FALSE(dropAccepted(tables, 2, node("P1Chn3"), n));  // nA: no axis left
    EXPECT_EQ(dropVerdict(tables, 2, node("P1Chn3"), n).reason,
              "Chart 2 takes no pen in \"nA\": both Y axes carry other units.");
    EXPECT_TRUE(dropAccepted(tables, 2, node("S2Chn2"), n));  // mV: the right axis fits
    EXPECT_EQ(dropVerdict(tables, 2, node("S2Chn2"), n).reason, QString());
    // Items no chart takes are refused without a word.
    EXPECT_EQ(dropVerdict(tables, 2, node("USB-Pot1"), n).reason, QString());
}

TEST_F(DropRules, ALegendLabelNeedsItsPenAndACaption) {
    draw(1, 0, 3, 0, "a");
    DropSource s = legend(1, 0);
    EXPECT_TRUE(dropAccepted(tables, 2, s, n));
    s.caption.clear();
    EXPECT_FALSE(dropAccepted(tables, 2, s, n));
    s = legend(1, 0);
    // The caption is valid again at this point, so the refusal rests on the empty dragged pen.
    tables.clearDraggedPen();
    EXPECT_FALSE(dropAccepted(tables, 2, s, n));
}

TEST_F(DropRules, FillsTheFirstFreePenBySourceKind) {
    struct Expect {
        const char* name;
        DropSource source;
        QString penName;
        std::vector<std::pair<int, float>> expected;
    };
    // The expected pairs are slot and value. Slot 10 receives the unit code and slot 11 the axis:
    // units other than the drawn pen's 3 go right, and the advanced row with unit 3 stays left.
    // Slot 9 starts at 0 for device channels and at 1 for the other sources.
    std::vector<Expect> cases = {
        {"named device channel",
         node("P1Chn3"),
         "I3",
         {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, -1}, {6, 1}, {9, 0}, {10, -1}, {11, 1}, {14, 0}}},
        {"device channel without a name",
         node("P2Chn1"),
         "Pot2-#1",
         {{2, 2}, {3, 1}, {9, 0}, {10, 9}, {11, 1}}},
        {"additional server channel",
         node("S2Chn2"),
         "pH",
         {{0, 1}, {1, 1}, {2, 6}, {3, 2}, {4, -1}, {6, 1}, {9, 1}, {10, 2}, {11, 1}, {14, 6}}},
        {"advanced row",
         node("Advanced4", "Fit A"),
         "Fit A",
         {{2, 4}, {3, 1}, {9, 1}, {10, 3}, {11, 0}, {14, 4}, {7, 0}, {17, 0}}},
    };
    for (Expect& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills a pen, so without the reset the next one would find pen 1 taken.
        for (int ch = 1; ch <= 2; ++ch) tables.ResetChart(ch);
        draw(1, 0, 3, 0, "Flow");
        // Leftovers of an earlier pen and the axis entries.
        tables.setPenSettings(1, 1, 7, 2);
        // The advanced row expects slots 7 and 17 back at 0: a new pen must not inherit the
        // calibration form or operator of an earlier one.
        tables.setPenSettings(1, 1, 17, 3);
        tables.setPenSettings(1, 1, slot::kYLimits, 45);
        tables.setPenSettings(1, 1, slot::kXAxis, 12);
        tables.setPenSettings(1, 1, slot::kFixFlags, 1);
        ASSERT_TRUE(dropAccepted(tables, 1, c.source, n));
        const auto K = fillDroppedPen(tables, 1, c.source, n, pens);
        ASSERT_EQ(K, 1);
        EXPECT_EQ(tables.SelectedPenTab(1), 1);
        EXPECT_EQ(tables.CurrentChart(), 1);
        EXPECT_EQ(tables.ChartNames(1, 1), c.penName);
        for (const auto& [s, v] : c.expected) {
            SCOPED_TRACE(s);
            EXPECT_EQ(tables.PenSettings(1, 1, s), v);
        }
        // These entries describe the chart's axes although they are stored in pen rows, so a drop
        // must leave them as they were.
        EXPECT_EQ(tables.PenSettings(1, 1, slot::kYLimits), 45);
        EXPECT_EQ(tables.PenSettings(1, 1, slot::kXAxis), 12);
        EXPECT_EQ(tables.PenSettings(1, 1, slot::kFixFlags), 1);
    }
}

TEST_F(DropRules, ALegendPenIsCopiedWithAUniqueNameAndItsAxisEntriesStay) {
    draw(1, 0, 2, 1, "pH(2)");
    tables.setPenSettings(1, 0, slot::kOffset, 0.25f);
    tables.setPenSettings(1, 0, slot::kColor, 9);
    tables.setPenSettings(1, 0, slot::kYLimits, 99);
    draw(2, 0, 2, 0, "pH");
    // Differs from the source's 99, so the check below can tell a kept entry from a copied one.
    tables.setPenSettings(2, 1, slot::kYLimits, 7);
    const DropSource s = legend(1, 0);

    // Onto another chart: "pH" is drawn there, so the stem takes the first free number.
    auto K = fillDroppedPen(tables, 2, s, n, pens);
    ASSERT_EQ(K, 1);
    // The number is stripped from "pH(2)" before the search. Names of both charts count: "pH" is
    // taken on chart 2 and "pH(2)" on chart 1, which leaves "pH(1)".
    EXPECT_EQ(tables.ChartNames(2, 1), "pH(1)");
    EXPECT_EQ(tables.PenSettings(2, 1, slot::kOffset), 0.25f);
    EXPECT_EQ(tables.PenSettings(2, 1, slot::kColor), 9);
    EXPECT_EQ(tables.PenSettings(2, 1, slot::kYLimits), 7);
    EXPECT_EQ(tables.PenSettings(2, 1, slot::kAxis), 1);  // as dragged: no pen of another unit
    EXPECT_EQ(tables.DraggedPen(0), 0);                   // the drag is used up

    // Onto its own chart.
    const DropSource again = legend(1, 0);
    K = fillDroppedPen(tables, 1, again, n, pens);
    ASSERT_EQ(K, 1);
    // "pH", "pH(1)" and the source's own "pH(2)" are drawn.
    EXPECT_EQ(tables.ChartNames(1, 1), "pH(3)");
    EXPECT_EQ(tables.ChartNames(1, 0), "pH(2)");
}

TEST_F(DropRules, TheNewPenGoesOppositeAPenOfAnotherUnit) {
    draw(1, 0, 1, 0, "mM");                                       // left
    auto K = fillDroppedPen(tables, 1, node("P1Chn3"), n, pens);  // nA
    ASSERT_EQ(K, 1);
    // The only drawn pen stands on the left in another unit, so the new one goes right.
    EXPECT_EQ(tables.PenSettings(1, 1, slot::kAxis), 1);
    // Both pens differ from the row's unit 3: the last of them (nA, right) decides.
    K = fillDroppedPen(tables, 1, node("Advanced2", "r2"), n, pens);  // unit 3
    // fillDroppedPen still picks an axis here, although both already carry other units. Refusing
    // such a drop is the task of dropAccepted, which has to be asked before.
    ASSERT_EQ(K, 2);
    EXPECT_EQ(tables.PenSettings(1, 2, slot::kAxis), 0);
}

TEST_F(DropRules, AFullChartChangesNothing) {
    for (int p = 0; p < 4; ++p) draw(1, p, 3, 0, QStringLiteral("p%1").arg(p));
    tables.setSelectedPenTab(1, 2);
    // An empty result means that no pen was free. The selected tab and the names must then be
    // untouched, so the caller has nothing to undo.
    EXPECT_FALSE(fillDroppedPen(tables, 1, node("P1Chn3"), n, pens));
    EXPECT_EQ(tables.SelectedPenTab(1), 2);
    EXPECT_EQ(tables.ChartNames(1, 0), "p0");
}

}  // namespace
