/*
 * Tests what happens to a row once it is in the buffer: dotherest draws it, computes the enabled
 * fits, appends its LOG line, halves a buffer above the limit and starts an autosave copy when one
 * is due. The fixture joins a RowStep to a real buffer, LOG file and settings store in a temporary
 * directory, with fakes for the clock and the neighbours. Its tests store a row first, then call
 * dotherest with the row's number and look at the charts' journal, the buffer and the bytes on
 * disk. Tests without the fixture cover the schedule and the time arithmetic.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "recording/row_step.h"
#include "recording/row_time.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/recording/recording_fakes.h"

using namespace recording;
using namespace recordingtest;

namespace {

class RowStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The fake is built without a buffer, so it has to get one before a step asks it for fits.
        advanced.buffer = buffer.get();
        step.setServices(services());
    }
    RowStepServices services() {
        RowStepServices s;
        s.charts = &charts;
        s.advanced = &advanced;
        s.hardware = &hardware;
        // The trailer gets a source for its comments alone, which is why the other sections of an
        // autosave copy come out as bare head and end lines.
        s.trailer.comments = &comments;
        return s;
    }
    QString logPath() const { return dir.filePath(QStringLiteral("run.txt")); }
    // A failed ASSERT leaves just this helper, not the calling test, which then runs on without a
    // LOG.
    void openLog() { ASSERT_TRUE(log.makeNewLOGFile(logPath(), hardware.units, *buffer, acquisition)); }
    void setOption(const shell::keys::Key& key, const QString& value) {
        settings.write(shell::keys::kOptions, key.key(), value);
    }
    // Does the storing that has to come before dotherest(r). Counts rises by one per call whatever
    // r is, and it is Counts that numbers the LOG line, so line number and row number differ once
    // a test jumps ahead in r.
    void storeRow(int r, float minutes) {
        buffer->setRowTime(r, minutes);
        buffer->setRows(r);
        ++acquisition.Counts;
    }

    // Members are built from top to bottom and later ones take earlier ones as arguments, so step
    // stands last. dir stands first and is destroyed last, so its files are removed after log and
    // settings are gone.
    QTemporaryDir dir;
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0))};
    shell::DecimalChars dc = shell::DecimalChars::point();
    LogWriter log{clock, dc};
    shell::SettingsStore settings{dir.filePath(QStringLiteral("Orvane.conf"))};
    FakeCharts charts{2};
    FakeAdvanced advanced;
    FakeHardware hardware{1};
    FakeComments comments;
    RowStep step{*buffer, acquisition, log, settings, clock, dc, {}, dir.filePath(QStringLiteral("data"))};
};

TEST_F(RowStepTest, EveryChartDrawsTheRowAndTheLineIsOnDiskWhenTheStepReturns) {
    openLog();
    storeRow(1, 0.5f);
    // The arguments are column, sub-index, row and value.
    buffer->setRawData(1, 1, 1, 7.25f);
    EXPECT_FALSE(step.dotherest(1));
    EXPECT_EQ(charts.journal, QStringList({"1:drawIt(1,1)", "2:drawIt(1,1)"}));
    // The fields are count, time and the unit's 16 channels, with 0 for the 15 that were not set.
    // The log is still open here, so the step itself must have brought the line to disk.
    EXPECT_TRUE(readAll(logPath()).endsWith("\r\n1\t0.5\t7.25\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t\r\n"));
}

TEST_F(RowStepTest, WithoutNeighboursTheStepStillRuns) {
    step.setServices({});
    storeRow(1, 0.5f);
    EXPECT_FALSE(step.dotherest(1));
    // The number passed in decides about halving, not Rows(): the buffer holds a single row, and 1
    // / 2 in integers leaves 0.
    EXPECT_FALSE(step.dotherest(27361));
    EXPECT_EQ(buffer->Rows(), 0);  // halved
}

TEST_F(RowStepTest, OnlyRowsEnabledWithExactlyOneAreComputedAndRepaired) {
    advanced.count = 4;
    // After the row number come the name, method, number of points, X offset and switch. The
    // number of points is column 3 and the offset column 4 when read back through AdvData.
    advanced.setRow(1, "Fit Linear", "Slope", "10", "2.5", "1");
    advanced.setRow(2, "Fit Mean", "Mean", "1", "0", "1 ");  // trailing blank: off
    advanced.setRow(3, "Fit Exp", "Exp", "many", "", "1");
    advanced.setRow(4, "User data", "", "x", "y", "0");
    openLog();
    storeRow(1, 0.5f);
    step.dotherest(1);
    ASSERT_EQ(advanced.calls.size(), 2u);
    const FakeAdvanced::FitCall& a = advanced.calls[0];
    EXPECT_EQ(a.nrFit, 1);
    EXPECT_EQ(a.nrEvent, 0);
    EXPECT_EQ(a.Method, QStringLiteral("Slope"));
    EXPECT_EQ(a.NrPoints, 10.0f);
    EXPECT_EQ(a.XOffset, 2.5f);
    EXPECT_EQ(a.PenName, QStringLiteral("Linear"));
    EXPECT_EQ(advanced.calls[1].nrFit, 3);
    // "many" is no number, so the fit runs with 1 point; the cell itself is rewritten to "1", and
    // the empty offset to "0".
    EXPECT_EQ(advanced.calls[1].NrPoints, 1.0f);
    EXPECT_EQ(advanced.AdvData(3, 3), QStringLiteral("1"));
    EXPECT_EQ(advanced.AdvData(3, 4), QStringLiteral("0"));
    EXPECT_EQ(advanced.AdvData(4, 3), QStringLiteral("x"));  // not computed, not repaired

    // The computed rows' points reach this row's LOG line, the others are blank.
    const QByteArray blank = "\t    \t    \t    \t    \t    ";
    // Four advanced rows give four groups of five fields. Rows 1 and 3 carry a time and four
    // values, rows 2 and 4 four spaces per field, so the columns stay aligned.
    EXPECT_TRUE(readAll(logPath()).endsWith("\t1.5\t2\t4\t6\t8" + blank + "\t1.5\t2\t4\t6\t8" + blank +
                                            "\t\r\n"));
    // Writing the line clears the pending mark, so a later line does not carry the same point
    // again.
    EXPECT_FALSE(buffer->AdvPending(1));
}

TEST_F(RowStepTest, HalvesAfterTheLineAboveTheLimitOnly) {
    openLog();
    // 27360 is the last row number that leaves the buffer alone. 27361 halves it to 27361 / 2 =
    // 13680, the odd row being lost to integer division.
    for (int r : {27360, 27361}) {
        SCOPED_TRACE(r);
        charts.journal.clear();
        storeRow(r, r * 0.5f);
        step.dotherest(r);
        const bool halved = r == 27361;
        EXPECT_EQ(buffer->Rows(), halved ? 13680 : 27360);
        EXPECT_EQ(charts.journal.contains("1:cutdown"), halved);
    }
    EXPECT_EQ(charts.journal,
              QStringList({"1:drawIt(1,27361)", "2:drawIt(1,27361)", "1:cutdown", "1:recalc(0)",
                           "1:recalc(1)", "1:recalc(2)", "1:recalc(3)", "2:cutdown", "2:recalc(0)",
                           "2:recalc(1)", "2:recalc(2)", "2:recalc(3)"}));
    // The row's line was written with its own time before the halving.
    EXPECT_TRUE(readAll(logPath()).contains("\r\n2\t13680.5\t"));
}

// Minutes count from midnight, so 600 is 10:00. When the day has turned, the stored minute drops
// by 1440 even if no copy is due: 1410 becomes -30, and at 0:30 the distance is 30 + 30 = 60. When
// a copy is due, the current minute is stored, rounded half to even.
TEST(AutosaveSchedule, DueTimesAcrossMidnight) {
    struct Case {
        const char* name;
        qint16 minute;  // AutosaveMinute before
        QTime now;
        int interval;
        bool due;
        qint16 after;
    } cases[] = {
        {"not yet", 600, QTime(10, 59, 59), 60, false, 600},
        {"due on the minute", 600, QTime(11, 0, 0), 60, true, 660},
        {"before midnight", 1410, QTime(23, 59, 59), 60, false, 1410},
        {"day turned, not yet", 1410, QTime(0, 29, 59), 60, false, -30},
        {"day turned, due", 1410, QTime(0, 30, 0), 60, true, 30},
        {"already turned", -30, QTime(0, 30, 0), 60, true, 30},
        {"half minute rounds to even", 600, QTime(11, 0, 30), 60, true, 660},
        {"half minute rounds up to even", 600, QTime(11, 1, 30), 60, true, 662},
        {"zero interval: every row", 600, QTime(10, 0, 0), 0, true, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint16 minute = c.minute;
        EXPECT_EQ(autosaveDue(minute, c.now, c.interval), c.due);
        EXPECT_EQ(minute, c.after);
    }
}

// The switch is off for "0"; other numbers and unreadable text leave it on. Intervals round half
// to even, so "2.5" gives 2, and "99999" falls back to 60 although it is a number.
TEST(AutosaveSchedule, SettingsThatAreNoNumbersTakeTheDefaults) {
    const auto dc = shell::DecimalChars::point();
    EXPECT_FALSE(autosaveEnabled("0", dc));
    EXPECT_TRUE(autosaveEnabled("1", dc));
    EXPECT_TRUE(autosaveEnabled("-1", dc));
    EXPECT_TRUE(autosaveEnabled("yes", dc));
    EXPECT_EQ(autosaveInterval("15", dc), 15);
    EXPECT_EQ(autosaveInterval("2.5", dc), 2);
    EXPECT_EQ(autosaveInterval("", dc), 60);
    EXPECT_EQ(autosaveInterval("ten", dc), 60);
    EXPECT_EQ(autosaveInterval("99999", dc), 60);
}

TEST_F(RowStepTest, AutosaveStartedAt2330ComesAt0030WithTheTrailerOfThatMoment) {
    comments.rows.push_back({"1.5", "probe in", "255"});
    openLog();
    acquisition.active = true;
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(23, 30, 0)));
    // Takes the start from the clock, 23 * 60 + 30 = 1410. No option is written in this test, so
    // the defaults apply: autosave on, every 60 minutes.
    step.restartAutosaveInterval();
    EXPECT_EQ(acquisition.AutosaveMinute, 1410);

    const QString copy = step.autosaveFilePath();
    EXPECT_TRUE(copy.endsWith(QStringLiteral("/data/autosave%1.txt").arg(QCoreApplication::applicationPid())));
    int r = 0;
    // These are 29 minutes and then one second short of 60 minutes after the start. The schedule
    // works on the time of day, so the date given with 23:59 has no effect.
    for (QTime t : {QTime(23, 59, 0), QTime(0, 29, 59)}) {
        clock.set(QDateTime(QDate(2026, 12, 15), t));
        ++r;
        storeRow(r, r * 1.0f);
        step.dotherest(r);
        EXPECT_FALSE(QFile::exists(copy)) << t.toString().toStdString();
    }
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(0, 30, 0)));
    ++r;
    storeRow(r, r * 1.0f);
    step.dotherest(r);
    const QByteArray logBytes = readAll(logPath());
    // The copy is made beside the rows: it holds the LOG file as it stood
    // when the copy fell due, not the rows that came while it was made.
    for (int later = 0; later < 3; ++later) {
        ++r;
        storeRow(r, r * 1.0f);
        step.dotherest(r);
    }
    ASSERT_GT(readAll(logPath()).size(), logBytes.size());
    // Waits for the copy; before this call the file may be missing or incomplete.
    step.finishAutosaveCopy();
    const QByteArray expected =
        logBytes + " \r\n[Comments]\r\n1.5\tprobe in\t255\r\n[Comments End]\r\n[Advanced data]\r\n"
                   "[Advanced data End]\r\n[Settings]\r\n[Settings End]\r\n[Script]\r\n[Script End]\r\n";
    EXPECT_EQ(readAll(copy), expected);
    EXPECT_EQ(acquisition.AutosaveMinute, 30);
    // The LOG file itself got no trailer.
    EXPECT_FALSE(logBytes.contains("[Comments]"));
}

TEST_F(RowStepTest, AutosaveRunsOnlyWhileAcquiringAndSwitchedOn) {
    openLog();
    struct Case {
        const char* name;
        bool active;
        const char* autosave;
        const char* interval;
        bool copied;
    } cases[] = {
        {"idle", false, "1", "1", false},
        {"switched off", true, "0", "1", false},
        {"switched on by any number", true, "-1", "1", true},
        {"unreadable switch: on", true, "on", "1", true},
        {"unreadable interval: 60, not due", true, "1", "soon", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same for the whole process, so a copy from the case before would pass
        // for one of this case.
        QFile::remove(step.autosaveFilePath());
        acquisition.active = c.active;
        setOption(shell::keys::options::kAutosave, QString::fromLatin1(c.autosave));
        setOption(shell::keys::options::kAutosaveTime, QString::fromLatin1(c.interval));
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        // Starts at 10:00 again; the row then comes five minutes later, which is due for an
        // interval of 1 and not for the fallback of 60.
        step.restartAutosaveInterval();
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 0)));
        storeRow(1, 1.0f);
        step.dotherest(1);
        step.finishAutosaveCopy();
        EXPECT_EQ(QFile::exists(step.autosaveFilePath()), c.copied);
    }
}

TEST_F(RowStepTest, NoAutosaveWithoutAnOpenLog) {
    acquisition.active = true;
    // With interval 0 a copy is due at every row, so the missing LOG is what prevents it.
    setOption(shell::keys::options::kAutosaveTime, "0");
    EXPECT_FALSE(step.makeAutosaveCopy());
    storeRow(1, 1.0f);
    step.dotherest(1);
    EXPECT_FALSE(QFile::exists(step.autosaveFilePath()));
}

// parseFixed4 gives whole ten-thousandths, rounded half to even: "1.5e-4" is 1.5 units and becomes
// 2. Either decimal character is read under the point setting. Twenty nines do not fit a qint64
// and give no value.
TEST(RowTime, FixedPointStampsAndMinutes) {
    const auto point = shell::DecimalChars::point();
    const auto comma = shell::DecimalChars::comma();
    struct Case {
        const char* text;
        bool valid;
        qint64 value;
    } cases[] = {
        {"834567890.1234", true, 8345678901234},
        {"834567890,1234", true, 8345678901234},
        {" 12 ", true, 120000},
        {"-1.5", true, -15000},
        {"0.00005", true, 0},        // half to even: 0
        {"0.00015", true, 2},        // half to even: 2
        {"0.000051", true, 1},
        {"1.23456789", true, 12346},
        {"1E3", true, 10000000},
        {"1.5e-4", true, 2},
        {".5", true, 5000},
        {"", false, 0},
        {"12a", false, 0},
        {"1.2.3", false, 0},
        {"1e", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = parseFixed4(QString::fromLatin1(c.text), point);
        ASSERT_EQ(v.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*v, c.value);
        }
    }
    EXPECT_EQ(parseFixed4("2,5", comma).value_or(-1), 25000);

    EXPECT_EQ(fixedCounterFromUtc(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)), 0);
    // One day and 1.5 s after the zero point of 2000-01-01 UTC is 86401.5 s, times 10000.
    EXPECT_EQ(fixedCounterFromUtc(QDateTime(QDate(2000, 1, 2), QTime(0, 0, 1, 500), Qt::UTC)),
              864015000);
    EXPECT_FLOAT_EQ(rowTimeMinutes(8345678901234 + 600000, 8345678901234), 1.0f);
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    // 1439.75 rounds up to 1440, one past the last minute of the day.
    EXPECT_EQ(autosaveMinuteOf(QTime(23, 59, 45)), 1440);
}

}  // namespace
