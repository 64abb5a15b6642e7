/*
 * Tests the chart settings file in both directions: a SettingsFile is written as lines or bytes,
 * read again and compared with what went in, or checked against exact text. sampleChart and
 * sampleFile supply full data for round trips, while penLine and oldFile write records by hand so
 * that older versions can be fed to the reader. Records stand in groups, all pens, then all chart
 * windows, then all chart records, so a miscounted group shifts what follows, and tests look at
 * the last records too. An unreadable number refuses the whole file up to the chart windows; from
 * the chart records on, only that item is left out.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "charts/config/settings_file_format.h"
#include "charts/engine/chart_tables.h"
#include "shell/codepage.h"
#include "tests/shell/qstring_printer.h"

namespace {

using charts::ChartTables;
using charts::SettingsChart;
using charts::SettingsFile;
namespace slot = charts::pen_slot;
namespace cslot = charts::chart_slot;

// A chart whose every slot holds something of its own, with all chart slots.
SettingsChart sampleChart(int c) {
    // The reset fills the slots not set below with normal values, so that the sample reads back
    // without notes, as readBack demands.
    ChartTables t;
    t.ResetChart(1);
    SettingsChart chart = charts::settingsChartFromTables(t, 1);
    for (int k = 0; k < 4; ++k) {
        // Chart and pen number in the name make a swapped record visible: pen 2 of chart 3 is "I3
        // µA 2°". The name holds no comma, which lets tests exchange the field up to the first
        // comma.
        chart.penNames[k] = QStringLiteral("I%1 µA %2°").arg(c).arg(k);
        auto& s = chart.pens[k];
        s[slot::kDrawn] = k % 2;
        // The remainder keeps colours within 0 to 15: pen 1 of chart 15 wraps to 0.
        s[slot::kColor] = static_cast<float>((c + k) % 16);
        s[slot::kUnit] = 1;
        s[slot::kChannel] = static_cast<float>(k + 1);
        s[slot::kGain] = 0.25f;
        s[slot::kOffset] = -12.5f;
        // Seven significant digits, here and in slot 25, fail the exact comparison if the writer
        // rounds to six: 1.234567 would come back as 1.23457.
        s[slot::kTempCoeff] = 1.234567f;
        // Odd charts carry a tiny positive number and even ones a huge negative number, so it
        // takes two charts to cover both.
        s[slot::kYLimits] = c % 2 ? 2.5e-6f : -7.25e+12f;
        s[25] = 123456.7f;
    }
    // Places go to the limits of 32 bits, and 40000 + c fits no signed 16-bit number. The lowest
    // value is written as a difference because 2147483648 is no int literal.
    chart.geometry = {-32768, 40000 + c, 2147483647, -2147483647 - 1};
    chart.selectedPenTab = static_cast<qint16>(c % 4);
    chart.name = QStringLiteral("chart µ°%1").arg(c);
    // Each slot first gets its own index, so that a shifted record shows. This must come before
    // the named slots below, which it would otherwise overwrite.
    for (int s = 0; s < ChartTables::kChartSlots; ++s) chart.settings[s] = static_cast<float>(s);
    chart.settings[cslot::kBackColor] = 16777215;
    // A float holds this power of two exactly. The other colours lie below 2^24 = 16777216 and are
    // exact too, so they can be compared without a tolerance.
    chart.settings[cslot::kGridColor] = -2147483648.0f;
    chart.settings[cslot::kFrameColor] = 12345678;
    chart.settings[cslot::kScaleColor] = 3;
    // Stays within 0 to 2; a state such as 5 or 9 is left out by the reader.
    chart.settings[cslot::kWindowState] = static_cast<float>(c % 3);
    return chart;
}

SettingsFile sampleFile(int charts) {
    SettingsFile f;
    f.declaredCharts = charts;
    f.mainWindow = {-150, 30000, 9000, 123456};
    for (int c = 1; c <= charts; ++c) f.charts.push_back(sampleChart(c));
    f.fitWindow = charts::SettingsFitWindow{{100, 200, 3000, 4000}, true};
    // With 24 charts the file has no line for the fit state, so it stays unset to match what comes
    // back.
    if (charts < 24) f.fitWindowState = 2;
    f.view.environment = true;
    f.view.toolBar = false;
    f.view.commentsBar = true;
    f.view.statusBar = false;
    f.view.paneWidth = 2835;
    f.view.menu = true;
    f.mainWindowState = 2;
    return f;
}

// ASSERT_EQ needs a void function, and when the sizes differ it leaves only this function: the
// caller carries on. Floats are compared exactly, so a single digit lost in writing shows.
void expectSameCharts(const SettingsFile& a, const SettingsFile& b) {
    ASSERT_EQ(a.charts.size(), b.charts.size());
    for (std::size_t c = 0; c < a.charts.size(); ++c) {
        SCOPED_TRACE(testing::Message() << "chart " << c + 1);
        const SettingsChart& x = a.charts[c];
        const SettingsChart& y = b.charts[c];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(x.penNames[k], y.penNames[k]);
            for (int s = 0; s < 32; ++s) {
                SCOPED_TRACE(testing::Message() << "pen " << k << " slot " << s);
                EXPECT_EQ(x.pens[k][s], y.pens[k][s]);
            }
        }
        EXPECT_EQ(x.geometry, y.geometry);
        EXPECT_EQ(x.selectedPenTab, y.selectedPenTab);
        EXPECT_EQ(x.name, y.name);
        for (int s = 0; s < 13; ++s) {
            SCOPED_TRACE(testing::Message() << "chart slot " << s);
            EXPECT_EQ(x.settings[s], y.settings[s]);
        }
    }
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. If the file is
// refused, an empty SettingsFile goes back, so the caller's comparisons fail instead of an empty
// optional being dereferenced. A note from the reader counts as a failure as well.
SettingsFile readBack(const SettingsFile& f) {
    const charts::SettingsReadResult r = charts::readSettingsFile(charts::settingsFileBytes(f));
    EXPECT_TRUE(r.file.has_value()) << r.error.toStdString();
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join(QLatin1Char('\n')).toStdString();
    return r.file.value_or(SettingsFile());
}

// ---- writing and reading back -----------------------------------------------------

// A pen or chart name of 20 MB (a damaged or hostile file, or a LOG file's
// settings section) is cut to 255 characters on reading; the cut is noted
// once, however many names are cut, and a name of 255 stays whole.
TEST(SettingsFileRead, OversizedNamesAreCutAndNotedOnce) {
    SettingsFile f = sampleFile(2);
    const QString huge(20 * 1024 * 1024, QLatin1Char('x'));
    const QString limit(255, QLatin1Char('x'));
    f.charts[0].penNames[1] = huge;
    f.charts[0].penNames[2] = limit;
    // With 256 characters this is the shortest name that is cut: it loses only the "y" and then
    // equals limit. Together with the two huge names it makes three cuts, spread over both charts,
    // for the one note expected.
    f.charts[1].penNames[3] = limit + QLatin1Char('y');
    f.charts[1].name = huge;
    const charts::SettingsReadResult r = charts::readSettingsFile(charts::settingsFileBytes(f));
    ASSERT_TRUE(r.file.has_value()) << r.error.toStdString();
    const SettingsFile& got = *r.file;
    EXPECT_EQ(got.charts[0].penNames[1], limit);
    EXPECT_EQ(got.charts[0].penNames[2], limit);
    EXPECT_EQ(got.charts[1].penNames[3], limit);
    EXPECT_EQ(got.charts[1].name.value_or(QString()), limit);
    EXPECT_EQ(got.charts[0].penNames[0], f.charts[0].penNames[0]);
    ASSERT_EQ(r.notes.size(), 1) << r.notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.notes[0].contains(QStringLiteral("longer than 255 characters are cut")));
}

// The bytes of a file are read without converting them first; they read as
// the same file converted to text does, names at the edges of what the records
// take included: blanks inside and around quotes, code-page characters that
// are or are not blanks (NBSP, the ellipsis 0x85), commas between quotes, a
// quote never closed, a chart record starting with a number, over-long names.
TEST(SettingsFileRead, BytesReadAsTheirTextDoes) {
    struct Case {
        QByteArray penField;    // the first field of chart 1's first pen record
        QByteArray chartField;  // the first field of chart 1's chart record
        QString penName;        // as read; empty when the file does not read
        // An empty string expects a name that was read as empty. nullopt stands only beside the
        // unclosed quote, where the file is refused and no name is compared.
        std::optional<QString> chartName;
    };
    const QString ellipsis(QChar(0x2026));
    // Each byte becomes one character, so 256 of them are one over the limit and left(255) is what
    // remains of the 300 in the last case.
    const QString long256 = shell::fromCp1252(QByteArray(256, '\x80'));
    // Byte 0x85 stays at the ends of an unquoted pen name but is dropped from those of an unquoted
    // chart name. A quoted pen name may hold a comma; a chart name whose quote is not closed reads
    // as empty, as does a chart field that is a number. "\x85" and "chart" are separate literals
    // because the "c" would otherwise count as a hex digit.
    const Case cases[] = {
        {"\"  blanks kept  \"", "\"  chart  \"", QStringLiteral("  blanks kept  "),
         QStringLiteral("  chart  ")},
        {"  \x85 ends \x85  ",
         "\x85"
         "chart\x85",
         ellipsis + QStringLiteral(" ends ") + ellipsis, QStringLiteral("chart")},
        {"\xA0nbsp\xA0", "\"a", QStringLiteral("nbsp"), QString()},
        {"\"a,b\"", "", QStringLiteral("a,b"), QString()},
        {"\"x\"", " 12", QStringLiteral("x"), QString()},
        {"\"unclosed", "\"c\"", QString(), std::nullopt},
        {" " + QByteArray(300, '\x80') + " ", "\"" + QByteArray(300, '\x9F') + "\"",
         long256.left(255), shell::fromCp1252(QByteArray(255, '\x9F'))},
    };
    // Splitting at the line feed leaves the carriage return on each line, so joining with a line
    // feed restores the file's line ends.
    const QList<QByteArray> lines = charts::settingsFileBytes(sampleFile(1)).split('\n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.penField.toStdString());
        QList<QByteArray> edited = lines;
        // Line 3 is the first pen record, line 8 the chart record.
        edited[2] = c.penField + edited[2].mid(edited[2].indexOf(','));
        // mid starts at the comma itself, so only the first field is exchanged and the slots
        // behind it keep their positions.
        edited[7] = c.chartField + edited[7].mid(edited[7].indexOf(','));
        const QByteArray bytes = edited.join('\n');
        const charts::SettingsReadResult fromBytes = charts::readSettingsFile(bytes);
        const charts::SettingsReadResult fromText =
            charts::readSettingsFile(shell::fromCp1252(bytes));
        // Compared before it is known whether the file reads, so that a refusal must also give the
        // same message both ways.
        EXPECT_EQ(fromBytes.error, fromText.error);
        EXPECT_EQ(fromBytes.notes, fromText.notes);
        ASSERT_EQ(fromBytes.file.has_value(), fromText.file.has_value());
        ASSERT_EQ(fromBytes.file.has_value(), !c.penName.isEmpty())
            << fromBytes.error.toStdString();
        if (!fromBytes.file) continue;
        expectSameCharts(*fromBytes.file, *fromText.file);
        EXPECT_EQ(fromBytes.file->charts[0].penNames[0], c.penName);
        EXPECT_EQ(fromBytes.file->charts[0].name, c.chartName);
        // The last record of the file: it reads as 2 only if the edited names did not shift the
        // records after them.
        EXPECT_EQ(fromBytes.file->mainWindowState, 2);
    }
}

// A field of 4 MB anywhere (a damaged or hostile file, or a LOG file's
// settings section): digits, which look like the start of a number, or
// letters. The file is read or refused as with a short field of its kind, and
// whatever the reader says quotes no more than the first 80 characters of it.
TEST(SettingsFileRead, AFieldOfMegabytesIsQuotedShort) {
    struct Case {
        const char* name;
        int line;   // 0-based, in a file of one chart
        int field;  // comma-separated
        bool reads;
    };
    // Line 1 the main window, 2..5 the pens, 6 the chart window, 7 the chart
    // record, 8 the fit window, 9 its state, 10 the view, 11 the main state.
    const Case cases[] = {
        {"chart count", 1, 0, false},      {"main window place", 1, 2, false},
        {"pen setting", 2, 3, false},      {"chart window place", 6, 1, false},
        {"pen tab", 6, 4, false},          {"chart record slot", 7, 1, true},
        {"chart window state", 7, 12, true}, {"fit window", 8, 0, true},
        {"view switch", 10, 1, true},      {"main window state", 11, 0, true},
    };
    const QList<QByteArray> lines = charts::settingsFileBytes(sampleFile(1)).split('\n');
    for (const char fill : {'1', 'x'}) {
        const QByteArray huge(4 * 1024 * 1024, fill);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " of '" << fill << "'");
            QList<QByteArray> edited = lines;
            // A plain split is enough because the sample's names hold no commas. When the field is
            // the last of its line, as the pen tab is, the carriage return goes with it and that
            // line ends in a line feed alone.
            QList<QByteArray> fields = edited[c.line].split(',');
            ASSERT_LT(c.field, fields.size());
            fields[c.field] = huge;
            edited[c.line] = fields.join(',');
            const charts::SettingsReadResult r = charts::readSettingsFile(edited.join('\n'));
            EXPECT_EQ(r.file.has_value(), c.reads) << r.error.toStdString();
            // The 80 quoted characters leave 120 for the rest of the message. The failure output
            // is cut as well, so that a failing run does not print megabytes.
            EXPECT_LE(r.error.size(), 200) << r.error.left(300).toStdString();
            for (const QString& note : r.notes) EXPECT_LE(note.size(), 200);
            // A message need not quote the field at all. A run of 20 fill characters shows that it
            // does, and then the quote must break off with dots after 80.
            if (r.error.contains(QString(20, QLatin1Char(fill)))) {
                EXPECT_TRUE(r.error.contains(QString(80, QLatin1Char(fill)) +
                                             QStringLiteral("...\"")))
                    << r.error.toStdString();
            }
        }
    }
}

TEST(SettingsFileFormat, TwentyFourChartsComeBackWithColoursNamesAndExtremePlaces) {
    const SettingsFile f = sampleFile(24);
    const QByteArray bytes = charts::settingsFileBytes(f);
    // Eight-digit and system colours as whole numbers; µ and ° as single bytes.
    EXPECT_TRUE(bytes.contains(",16777215,")) << bytes.left(300).constData();
    EXPECT_TRUE(bytes.contains(",-2147483648,"));
    EXPECT_TRUE(bytes.contains(",12345678,"));
    // This is chart 1's name. The literal is split before the "1" because that digit would
    // otherwise be read as part of the hex escape.
    EXPECT_TRUE(
        bytes.contains("\"chart \xB5\xB0"
                       "1\","));
    EXPECT_TRUE(bytes.startsWith("\"Version 34 \"\r\n"));
    // 1 + 1 + 96 + 24 + 24 + fit record, no fit state, view, state.
    EXPECT_EQ(bytes.count("\r\n"), 1 + 1 + 96 + 24 + 24 + 1 + 1 + 1);

    const SettingsFile back = readBack(f);
    EXPECT_EQ(back.version, 34);
    EXPECT_EQ(back.declaredCharts, 24);
    EXPECT_EQ(back.mainWindow, f.mainWindow);
    expectSameCharts(f, back);
    ASSERT_TRUE(back.fitWindow.has_value());
    EXPECT_EQ(back.fitWindow->geometry, f.fitWindow->geometry);
    EXPECT_TRUE(back.fitWindow->shown);
    // A value here would mean that the view record had been taken for the state line, which would
    // shift the view checks below.
    EXPECT_FALSE(back.fitWindowState.has_value());
    EXPECT_EQ(back.view.environment, true);
    EXPECT_EQ(back.view.toolBar, false);
    EXPECT_EQ(back.view.commentsBar, true);
    EXPECT_EQ(back.view.statusBar, false);
    EXPECT_EQ(back.view.paneWidth, 2835.0f);
    EXPECT_EQ(back.view.menu, true);
    EXPECT_EQ(back.mainWindowState, 2);
}

TEST(SettingsFileFormat, WithoutChartsTheFileHasSixLinesAndKeepsTheFitState) {
    SettingsFile f = sampleFile(0);
    const QStringList lines = charts::WriteINIString(f);
    // Version, main window, fit window, fit state, view and main window state: without charts the
    // three chart groups vanish and leave no blank lines.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], QStringLiteral("0,-150,30000,9000,123456"));
    EXPECT_EQ(lines[2], QStringLiteral("100,200,3000,4000,1"));
    EXPECT_EQ(lines[3], QStringLiteral("2"));
    // Environment, tool bar, comments bar, status bar, pane width, menu. The sample alternates the
    // first four switches so that two neighbours exchanged would show.
    EXPECT_EQ(lines[4], QStringLiteral("1,0,1,0,2835,1"));
    EXPECT_EQ(lines[5], QStringLiteral("2"));
    const SettingsFile back = readBack(f);
    EXPECT_TRUE(back.charts.empty());
    EXPECT_EQ(back.fitWindowState, 2.0f);
}

TEST(SettingsFileFormat, AResetPenWritesItsThirtyThreeItems) {
    ChartTables t;
    t.ResetChart(1);
    SettingsFile f;
    f.charts.push_back(charts::settingsChartFromTables(t, 1));
    const QStringList lines = charts::WriteINIString(f);
    // Stands for slots 20 to 31; the text before it carries the name and slots 0 to 19.
    const QString zeros12 = QStringLiteral(",0,0,0,0,0,0,0,0,0,0,0,0");
    // Pen 0 differs from pen 1 in slot 16 alone, which holds 1 here and 0 there.
    EXPECT_EQ(lines[2], QStringLiteral("\"\",0,4,0,1,-1,1,1,0,0,1,3,0,0,0,0,0,1,0,0,0") + zeros12);
    EXPECT_EQ(lines[3], QStringLiteral("\"\",0,4,0,1,-1,1,1,0,0,1,3,0,0,0,0,0,0,0,0,0") + zeros12);
    // Pen 3 has 0.1 in slot 18. It must be written in this short form, not as the longer decimal
    // expansion of the float.
    EXPECT_EQ(lines[5],
              QStringLiteral("\"\",0,4,0,1,-1,1,1,0,0,1,3,0,0,0,0,0,0,0,0.1,0") + zeros12);
    // The name and 32 settings; the empty name adds no comma to the count.
    EXPECT_EQ(lines[2].split(QLatin1Char(',')).size(), 33);
    EXPECT_EQ(lines[6], QStringLiteral("0,0,0,0,0"));
    EXPECT_EQ(lines[7], QStringLiteral("\"\",7,-1,1,0,1,0,0,0,-2147483648,0,0,0,0"));
}

TEST(SettingsFileFormat, NamesLoseWhatTheFormatCannotCarry) {
    SettingsFile f;
    f.charts.push_back(sampleChart(1));
    f.charts[0].penNames[0] = QStringLiteral("say \"hi\", twice");
    f.charts[0].name = QStringLiteral("a, \"b\"");
    const SettingsFile back = readBack(f);
    ASSERT_EQ(back.charts.size(), 1u);
    // Each quote becomes one blank, which gives two blanks before "hi" and one after it. The comma
    // survives, since a pen name is read up to its closing quote.
    EXPECT_EQ(back.charts[0].penNames[0], QStringLiteral("say  hi , twice"));
    // In a chart name the comma becomes a blank too, because the reader ends that name at the
    // first comma. Comma, blank and quote make the three blanks between "a" and "b".
    EXPECT_EQ(back.charts[0].name, QStringLiteral("a   b "));
    EXPECT_EQ(back.charts[0].settings[cslot::kBackColor], 16777215.0f);
}

// ---- older files ----------------------------------------------------------------

// Pen record of `slotCount` settings: name, draw flag 1, colour, unit 1, channel
// `channel`, then defaults, gain `gain`, conversion `mode`.
QString penLine(const QString& name, int channel, const QString& gain, int mode,
                int slotCount = 32) {
    QStringList items{QStringLiteral("\"%1\"").arg(name)};
    // The index is the slot: 3 the channel, 7 the conversion, 9 the gain. The last twelve strings
    // are left empty and the loop writes them as 0. slotCount must not exceed 32, the size of this
    // array; with 13 the record ends at slot 12, so gain and conversion are still in it.
    const QString defaults[32] = {"1",  "4",  "1", QString::number(channel),
                                  "-1", "1",  "1", QString::number(mode),
                                  "0",  gain, "3", "0",
                                  "0",  "0",  "0", "0",
                                  "1",  "0",  "0", "0"};
    for (int s = 0; s < slotCount; ++s)
        items << (defaults[s].isEmpty() ? QStringLiteral("0") : defaults[s]);
    return items.join(QLatin1Char(','));
}

// declared is the count on the main window line, entries the number of charts whose records are
// really written. They differ in older versions: a version 26 file with 2 charts has 12 entries.
// gain is text so that a form such as ".5" reaches the reader unchanged.
struct OldFile {
    QString version;  // "" for no version line
    int declared;
    int entries;  // per record kind
    int slotCount;
    QString gain;
    int mode = 0;
};

QString oldFile(const OldFile& o) {
    QStringList lines;
    if (!o.version.isEmpty()) lines << QStringLiteral("\"Version %1 \"").arg(o.version);
    lines << QStringLiteral("%1,1000,1500,8000,12000").arg(o.declared);
    for (int c = 1; c <= o.entries; ++c) {
        for (int k = 0; k < 4; ++k) {
            lines << penLine(QStringLiteral("c%1p%2").arg(c).arg(k), k + 1, o.gain, o.mode,
                             o.slotCount);
        }
    }
    // The place grows with the chart, 300, 600 and so on, so that a test can tell which entry a
    // window was read from.
    for (int c = 1; c <= o.entries; ++c) lines << QStringLiteral("%1,%1,6000,5000,1").arg(300 * c);
    for (int c = 1; c <= o.entries; ++c) {
        lines << QStringLiteral("\"name%1\",7,-1,1,0,1,0,0,1,0,0,0,0,0").arg(c);
    }
    lines << QStringLiteral("11,22,3333,4444,0");
    // The fit state line is present only below 24 charts; a file declaring 30 goes straight on to
    // the view record.
    if (std::min(o.declared, 24) < 24) lines << QStringLiteral("1");
    lines << QStringLiteral("1,1,0,1,2835,1");
    lines << QStringLiteral("0");
    // Because of the last line end, tests that split this text get an empty final element, and
    // joining puts the line end back.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

TEST(SettingsFileFormat, OlderFilesAreReadByTheirVersionRules) {
    struct Case {
        const char* name;
        OldFile file;
        int version;
        std::size_t charts;
        float gain;
        int slotsRead;
    };
    // In the version 26 and 31 cases the stored gain is a divisor, so 2 reads as 0.5 and 4 as
    // 0.25; without a version line and in version 34 it is taken as it stands. Version 34 turns a
    // gain of 0 into 1 for conversions 0 and 1 but keeps it for 2. Entries beyond the charts taken
    // are passed over.
    const Case cases[] = {
        {"no version line: 13 settings a pen, 12 entries", {"", 1, 12, 13, "2"}, 0, 1, 2.0f, 13},
        {"version 26 with 2 charts: 12 entries", {"26", 2, 12, 32, "2"}, 26, 2, 0.5f, 32},
        {"version 31: gain 4 stored as reciprocal", {"31", 2, 2, 32, "4"}, 31, 2, 0.25f, 32},
        {"version 31: reciprocal rounded to 6 places", {"31", 1, 1, 32, "3"}, 31, 1, 0.333333f, 32},
        {"version 34: gain 0, mode 0 becomes 1", {"34", 2, 2, 32, "0", 0}, 34, 2, 1.0f, 32},
        {"version 34: gain 0, mode 1 becomes 1", {"34", 1, 1, 32, "0", 1}, 34, 1, 1.0f, 32},
        {"version 34: gain 0, mode 2 stays 0", {"34", 1, 1, 32, "0", 2}, 34, 1, 0.0f, 32},
        {"30 charts: 24 taken", {"34", 30, 30, 32, "1"}, 34, 24, 1.0f, 32},
        {"version 26 with 30 charts: all entries", {"26", 30, 30, 32, "1"}, 26, 24, 1.0f, 32},
        {"digit before the point left out", {"34", 1, 1, 32, ".5"}, 34, 1, 0.5f, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const charts::SettingsReadResult r = charts::readSettingsFile(oldFile(c.file));
        ASSERT_TRUE(r.file.has_value()) << r.error.toStdString();
        const SettingsFile& f = *r.file;
        EXPECT_EQ(f.version, c.version);
        EXPECT_EQ(f.declaredCharts, c.file.declared);
        ASSERT_EQ(f.charts.size(), c.charts);
        for (std::size_t k = 0; k < f.charts.size(); ++k) {
            const SettingsChart& chart = f.charts[k];
            EXPECT_EQ(chart.penSlotsRead, c.slotsRead);
            // The tolerance is four float steps. 0.333333 and an unrounded third lie about eleven
            // steps apart, so the rounding to six places is really tested.
            EXPECT_FLOAT_EQ(chart.pens[3][slot::kGain], c.gain);
            EXPECT_EQ(chart.penNames[3], QStringLiteral("c%1p3").arg(k + 1));
            EXPECT_EQ(chart.geometry[0], 300 * static_cast<int>(k + 1));
            EXPECT_EQ(chart.name, QStringLiteral("name%1").arg(k + 1));
        }
        // The records after the charts are found behind the skipped entries.
        ASSERT_TRUE(f.fitWindow.has_value());
        EXPECT_EQ(f.fitWindow->geometry, (std::array<qint32, 4>{11, 22, 3333, 4444}));
        // c.charts is the number taken, at most 24, so both files with 30 charts are expected to
        // have no fit state.
        EXPECT_EQ(f.fitWindowState.has_value(), c.charts < 24);
        EXPECT_EQ(f.view.paneWidth, 2835.0f);
        EXPECT_EQ(f.mainWindowState, 0);
    }
}

TEST(SettingsFileFormat, AVersionZeroPenKeepsTheSlotsItDoesNotHold) {
    const charts::SettingsReadResult r = charts::readSettingsFile(oldFile({"", 1, 12, 13, "2"}));
    ASSERT_TRUE(r.file.has_value());
    ChartTables t;
    t.ResetChart(1);
    // Slots 13..31 of every pen hold values no reset gives them.
    for (int k = 0; k < 4; ++k) {
        // Slots stay below 100, so the value names both pen and slot: slot 13 of pen 2 holds 213.
        for (int s = 13; s < ChartTables::kPenSlots; ++s)
            t.setPenSettings(1, k, s, static_cast<float>(100 * k + s));
    }
    t.setPenSettings(1, 2, 12, 1);  // held by the file: read anew
    charts::applySettingsChart(r.file->charts[0], t, 1);
    EXPECT_EQ(t.PenSettings(1, 0, slot::kDrawn), 1);
    EXPECT_EQ(t.PenSettings(1, 0, slot::kGain), 2);
    EXPECT_EQ(t.PenSettings(1, 2, 12), 0);
    for (int k = 0; k < 4; ++k) {
        for (int s = 13; s < ChartTables::kPenSlots; ++s) {
            EXPECT_EQ(t.PenSettings(1, k, s), static_cast<float>(100 * k + s))
                << "pen " << k << " slot " << s;
        }
    }
    // Indexes 0 to 3 are the pen names, 4 is the name of the chart.
    EXPECT_EQ(t.ChartNames(1, 4), QStringLiteral("name1"));

    // A file with every slot takes them all.
    const charts::SettingsReadResult full =
        charts::readSettingsFile(oldFile({"34", 1, 1, 32, "1"}));
    ASSERT_TRUE(full.file.has_value());
    charts::applySettingsChart(full.file->charts[0], t, 1);
    // The tables are the same ones as above, where these two slots held 19 and 331; the zeros show
    // that the file's values replaced them.
    EXPECT_EQ(t.PenSettings(1, 0, 19), 0);
    EXPECT_EQ(t.PenSettings(1, 3, 31), 0);
}

// A colour number outside the palette is a colour value: white, 17 and the
// all-ones value keep their pens with name, sources and conversion.
TEST(SettingsFileFormat, AColourOutsideThePaletteIsAColourValueOfAKeptPen) {
    QStringList lines = oldFile({"34", 1, 1, 32, "1"}).split(QStringLiteral("\r\n"));
    const QStringList colours{QStringLiteral("16777215"), QStringLiteral("17"),
                              QStringLiteral("-1")};
    for (int k = 0; k < 3; ++k) {
        QStringList items = penLine(QStringLiteral("I%1").arg(k), 5 + k, QStringLiteral("2"), 2)
                                .split(QLatin1Char(','));
        // Item 0 is the name and item 1 the draw flag, so the colour, slot 1, is item 2.
        items[2] = colours[k];
        lines[2 + k] = items.join(QLatin1Char(','));
    }
    const charts::SettingsReadResult r =
        charts::readSettingsFile(lines.join(QStringLiteral("\r\n")));
    ASSERT_TRUE(r.file.has_value()) << r.error.toStdString();
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join(QLatin1Char('\n')).toStdString();
    const SettingsChart& chart = r.file->charts[0];

    ChartTables t;
    charts::applySettingsChart(chart, t, 1);
    const float expected[] = {16777215.0f, 17.0f, -1.0f};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(chart.penSkipped[k]);
        EXPECT_EQ(t.ChartNames(1, k), QStringLiteral("I%1").arg(k));
        EXPECT_EQ(t.PenSettings(1, k, slot::kDrawn), 1);
        EXPECT_EQ(t.PenSettings(1, k, slot::kColor), expected[k]);
        EXPECT_EQ(t.PenSettings(1, k, slot::kUnit), 1);
        EXPECT_EQ(t.PenSettings(1, k, slot::kChannel), 5 + k);
        EXPECT_EQ(t.PenSettings(1, k, slot::kConversion), 2);
        EXPECT_EQ(t.PenSettings(1, k, slot::kGain), 2);
    }

    // And they are written back as they were read.
    SettingsFile again = *r.file;
    const QStringList written = charts::WriteINIString(again);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(written[2 + k].split(QLatin1Char(','))[2], colours[k])
            << written[2 + k].toStdString();
}

// ---- what cannot be read ------------------------------------------------------------

TEST(SettingsFileFormat, AFileThatCannotBeReadUpToTheChartWindowsGivesNothing) {
    const QString good = oldFile({"34", 1, 1, 32, "1"});
    QStringList lines = good.split(QStringLiteral("\r\n"));
    // Works on a copy of the lines, so each case differs from a readable file only in the line it
    // replaces.
    auto with = [&](int line, const QString& text) {
        QStringList l = lines;
        l[line] = text;
        return l.join(QStringLiteral("\r\n"));
    };
    // Keeping 4 lines ends the file after the second pen, keeping 6 after the fourth.
    auto cut = [&](int keep) {
        return QStringList(lines.mid(0, keep)).join(QStringLiteral("\r\n"));
    };
    struct Case {
        const char* name;
        QString text;
    };
    // "1x" shows that a number must fill its whole field. A stored gain of 0 has no reciprocal in
    // version 31. Tab 40000 exceeds the 16-bit limit of 32767 and refuses the file, unlike a tab
    // that fits 16 bits but names no pen.
    const Case cases[] = {
        {"empty", QString()},
        {"main window record short", with(1, QStringLiteral("1,1000,1500"))},
        {"negative chart count", with(1, QStringLiteral("-1,1000,1500,8000,12000"))},
        {"chart count no number", with(1, QStringLiteral("x,1000,1500,8000,12000"))},
        {"pen setting no number", with(2, penLine("a", 1, "1x", 0))},
        {"pen record short", with(3, QStringLiteral("\"b\",1,2,3"))},
        {"file ends in the pens", cut(4)},
        {"file ends before the chart windows", cut(6)},
        {"chart window place no number", with(6, QStringLiteral("a,b,c,d,0"))},
        {"version 31 gain 0", oldFile({"31", 1, 1, 32, "0"})},
        {"a stored 16-bit tab out of range", with(6, QStringLiteral("1,1,1,1,40000"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const charts::SettingsReadResult r = charts::readSettingsFile(c.text);
        EXPECT_FALSE(r.file.has_value());
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(SettingsFileFormat, FromTheChartRecordsOnWhatCannotBeReadIsLeftOut) {
    const QString good = oldFile({"34", 2, 2, 32, "1"});
    QStringList lines = good.split(QStringLiteral("\r\n"));
    // Lines 2..9 the pens, 10 and 11 the chart windows, 12 and 13 the chart records.
    lines[12] = QString();                                       // chart 1: nothing
    lines[13] = QStringLiteral("\"x,y\",5,bad,1,0,1,0,9,1,42");  // chart 2: a comma in its name
    lines[14] = QStringLiteral("a,b");                           // fit window record
    lines[16] = QStringLiteral("0,1,zz");                        // view record, short
    const charts::SettingsReadResult r =
        charts::readSettingsFile(lines.join(QStringLiteral("\r\n")));
    ASSERT_TRUE(r.file.has_value()) << r.error.toStdString();
    const SettingsFile& f = *r.file;
    // The blank line still counts as chart 1's record, so chart 2's record is found on the next
    // line.
    EXPECT_FALSE(f.charts[0].name.has_value());
    EXPECT_FALSE(f.charts[0].settings[0].has_value());
    // The name ends at the first comma; its second part stands in slot 0, "5"
    // in slot 1, "bad" leaves slot 2, 9 is no window state, 42 no axis colour.
    EXPECT_EQ(f.charts[1].name, QString());
    EXPECT_FALSE(f.charts[1].settings[0].has_value());
    EXPECT_EQ(f.charts[1].settings[1], 5.0f);
    EXPECT_FALSE(f.charts[1].settings[2].has_value());
    EXPECT_EQ(f.charts[1].settings[3], 1.0f);
    EXPECT_FALSE(f.charts[1].settings[cslot::kWindowState].has_value());
    EXPECT_EQ(f.charts[1].settings[cslot::kGridColor], 1.0f);
    EXPECT_FALSE(f.charts[1].settings[cslot::kScaleColor].has_value());
    EXPECT_FALSE(f.fitWindow.has_value());
    // The broken fit window record uses up just its own line, so the state behind it is still
    // found.
    EXPECT_EQ(f.fitWindowState, 1.0f);
    EXPECT_EQ(f.view.environment, false);
    EXPECT_EQ(f.view.toolBar, true);
    EXPECT_FALSE(f.view.commentsBar.has_value());
    EXPECT_FALSE(f.view.paneWidth.has_value());
    EXPECT_EQ(f.mainWindowState, 0);

    // The file may end after any record from the chart records on.
    for (int keep : {13, 14, 15, 16, 17, 18}) {
        SCOPED_TRACE(keep);
        const charts::SettingsReadResult part =
            charts::readSettingsFile(QStringList(lines.mid(0, keep)).join(QStringLiteral("\r\n")));
        ASSERT_TRUE(part.file.has_value());
        EXPECT_EQ(part.file->mainWindowState.has_value(), keep >= 18);
        EXPECT_EQ(part.file->fitWindowState.has_value(), keep >= 16);
    }
}

TEST(SettingsFileFormat, NumbersThatSelectTableEntriesAreCheckedItemByItem) {
    QStringList lines = oldFile({"34", 1, 1, 32, "1"}).split(QStringLiteral("\r\n"));
    lines[3] = penLine(QStringLiteral("far"), 99, QStringLiteral("1"), 0);  // pen 1: channel 99
    lines[6] = QStringLiteral("-99999999999,0,1e12,100,7");                 // tab 7
    lines[7] = QStringLiteral("\"n\",7,-1,1,0,1,0,0,5,0,44,0,0,0");  // state 5, axis colour 44
    const charts::SettingsReadResult r =
        charts::readSettingsFile(lines.join(QStringLiteral("\r\n")));
    ASSERT_TRUE(r.file.has_value()) << r.error.toStdString();
    const SettingsChart& chart = r.file->charts[0];
    EXPECT_FALSE(chart.penSkipped[0]);
    EXPECT_TRUE(chart.penSkipped[1]);
    // Places outside 32 bits are drawn to the nearest limit rather than refused: -99999999999
    // becomes the lowest value and 1e12 the highest.
    EXPECT_EQ(chart.geometry, (std::array<qint32, 4>{-2147483647 - 1, 0, 2147483647, 100}));
    // Tab 7 fits 16 bits but is no pen's tab, so the first one is taken.
    EXPECT_EQ(chart.selectedPenTab, 0);
    EXPECT_FALSE(chart.settings[cslot::kWindowState].has_value());
    EXPECT_FALSE(chart.settings[cslot::kScaleColor].has_value());
    // As many notes as there are numbers that select nothing: channel 99, tab 7, state 5 and axis
    // colour 44. The two places drawn to their limits do not raise the count.
    EXPECT_EQ(r.notes.size(), 4) << r.notes.join(QLatin1Char('\n')).toStdString();

    ChartTables t;
    charts::applySettingsChart(chart, t, 1);
    // Nothing of the skipped pen's record reaches the tables, neither the name "far" nor draw flag
    // 1 nor channel 99, while pen 0 beside it is taken over.
    EXPECT_EQ(t.ChartNames(1, 1), QString());
    EXPECT_EQ(t.PenSettings(1, 1, slot::kDrawn), 0);
    EXPECT_EQ(t.PenSettings(1, 1, slot::kChannel), 1);
    EXPECT_EQ(t.ChartNames(1, 0), QStringLiteral("c1p0"));
}

}  // namespace
