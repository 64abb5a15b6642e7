/*
 * Drives the acquisition control as its user, its servers and its timer do, and compares enabled
 * controls, status texts, stored settings and exact wire messages with the expected ones. The
 * tests share one fixture class that can check all marks together. Each test gets a new fixture
 * object, but the cases of a loop run one after another on the same window and may depend on what
 * the case before left. The usual sequence is to clear the fake links, act, and read what was
 * sent. Measurement requests go to both links, electrode commands to the primary link alone.
 */
#include <QApplication>
#include <QFile>
#include <QTest>
#include <functional>

#include "recording/row_time.h"
#include "tests/acquisition/acquisition_fixture.h"

using namespace acqtest;
using recording::AcquisitionControl;

namespace {

// The request at the fixture's starting state: oversampling on and the rate 1, which goes out
// multiplied by 1000. The name and its blanks fill 16 characters, as in the other messages here,
// so the blanks count in a comparison.
const QString kStart1s = QStringLiteral("AnalogIn:       1000\t1|");
// Expected after Pause and Stop, and as the first message of a rate change during a measurement.
const QString kStop = QStringLiteral("AnalogIn:       65535|");

// The marks the controls carry after an event.
struct Marks {
    bool record, play, pause, stop;              // menu items
    bool recordBtn, playBtn, pauseBtn, stopBtn;  // toolbar buttons
    // Stands for the pause state as well: expectMarks wants state.paused to be true exactly when
    // this text is "Resume", even after a stop.
    const char* pauseTip;
    const char* status;
    // Whether the timer behind the elapsed time is active. Both timers keep running through a
    // pause and end with Stop.
    bool clock;
    bool scriptTimer;
};

struct Step {
    const char* name;
    std::function<void(AcquisitionControl&)> action;
    Marks marks;
    QStringList sent;  // on the primary link, the same on the additional link
};

class ControlStates : public AcquisitionFixture {
protected:
    // Checks one row of the state table against the widgets, the two timers and the flags. `stop`
    // and `record` are used twice: an enabled Stop has to mean an active acquisition, and an
    // enabled Record has to agree with recordEnabled().
    void expectMarks(const Marks& m) {
        shell::frmTerminal& w = t();
        EXPECT_EQ(w.mnuRecord->isEnabled(), m.record);
        EXPECT_EQ(w.mnuPlay->isEnabled(), m.play);
        EXPECT_EQ(w.mnuPause->isEnabled(), m.pause);
        EXPECT_EQ(w.mnuStop->isEnabled(), m.stop);
        EXPECT_EQ(button("Record")->isEnabled(), m.recordBtn);
        EXPECT_EQ(button("Play")->isEnabled(), m.playBtn);
        EXPECT_EQ(button("Pause")->isEnabled(), m.pauseBtn);
        EXPECT_EQ(button("sstop")->isEnabled(), m.stopBtn);
        EXPECT_EQ(pauseTip(), QLatin1String(m.pauseTip));
        EXPECT_EQ(panel("Status"), QLatin1String(m.status));
        EXPECT_EQ(control->clockTimer().isActive(), m.clock);
        EXPECT_EQ(script.timerOn, m.scriptTimer);
        // What the window-free code reads follows the controls.
        EXPECT_EQ(state.active, m.stop);
        EXPECT_EQ(state.paused, QLatin1String(m.pauseTip) == QLatin1String("Resume"));
        EXPECT_EQ(control->acquisitionActive(), m.stop);
        EXPECT_EQ(control->recordEnabled(), m.record);
        EXPECT_EQ(control->acquisitionPaused(), state.paused);
    }
};

}  // namespace

TEST_F(ControlStates, RecordPauseResumeStopPlayFollowTheStateTable) {
    // The rows the control moves between. `idle` and `stoppedRunning` differ only in the status
    // text; `stopped` differs from `stoppedRunning` only in the tip, because the measurement was
    // paused when it was stopped.
    const Marks idle{true,  true,  false,   false, true,  false,
                     false, false, "Pause", "",    false, false};
    const Marks running{false, false, true,    true,          false, false,
                        true,  true,  "Pause", "Running... ", true,  true};
    const Marks paused{false, false, true,     true,         false, false,
                       true,  true,  "Resume", "Paused... ", true,  true};
    const Marks stopped{true,  true,  false,    false,         true,  true,
                        false, false, "Resume", "Stopped... ", false, false};
    const Marks stoppedRunning{true,  true,  false,   false,         true,  true,
                               false, false, "Pause", "Stopped... ", false, false};

    const Step steps[] = {
        {"record", [](AcquisitionControl& c) { c.Record_Click(); }, running, {kStart1s}},
        {"pause", [](AcquisitionControl& c) { c.Pause_Click(); }, paused, {kStop}},
        {"resume", [](AcquisitionControl& c) { c.Pause_Click(); }, running, {kStart1s}},
        {"pause again", [](AcquisitionControl& c) { c.Pause_Click(); }, paused, {kStop}},
        // Stop leaves the pause mark as it was.
        {"stop while paused", [](AcquisitionControl& c) { c.sstop_Click(); }, stopped, {kStop}},
        {"play clears the pause mark",
         [](AcquisitionControl& c) { c.Play_Click(); },
         running,
         {kStart1s}},
        {"stop", [](AcquisitionControl& c) { c.sstop_Click(); }, stoppedRunning, {kStop}},
        {"record after stop", [](AcquisitionControl& c) { c.Record_Click(); }, running, {kStart1s}},
    };

    {
        SCOPED_TRACE("load");
        expectMarks(idle);
    }
    // The steps form one chain, each starting from the marks the step before left, so their order
    // matters. The links are cleared first, which limits the comparison to the messages of the one
    // step.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        links.clear();
        s.action(*control);
        expectMarks(s.marks);
        EXPECT_EQ(shown(links.primary), s.sent);
        EXPECT_EQ(shown(links.additional), s.sent);
    }
    // Three of the eight steps are starts: record, play and record after stop. Resume requests
    // data again but does not count; if it restarted the script, this would be 4.
    EXPECT_EQ(script.starts, 3);   // every start runs the script from its top
    EXPECT_EQ(script.resets, 2);   // only Record resets its position
    EXPECT_EQ(charts.redraws, 3);  // every start redraws the charts
    EXPECT_EQ(charts.rebuilds, 2);
    EXPECT_EQ(charts.hitTests, 2 + 2);  // both pauses and both stops
}

TEST_F(ControlStates, MenuAndToolbarReachTheControl) {
    // Each trigger has to pass the window and the forwarding service before it reaches the
    // control. Pausing on the toolbar and resuming from the menu shows that both work on the same
    // pause state.
    t().mnuRecord->trigger();
    EXPECT_TRUE(t().mnuStop->isEnabled());
    button("Pause")->trigger();
    EXPECT_EQ(pauseTip(), QStringLiteral("Resume"));
    t().mnuPause->trigger();
    EXPECT_EQ(pauseTip(), QStringLiteral("Pause"));
    button("sstop")->trigger();
    EXPECT_FALSE(t().mnuStop->isEnabled());
    // Without a timer tick in between the icon has not blinked; after Stop it has to be the one
    // for rest in either case.
    EXPECT_EQ(control->windowIconShown(), AcquisitionControl::WindowIcon::Rest);
}

TEST_F(ControlStates, StartingBringsTheConfiguredServersUp) {
    // Server names and the servers a start is expected to open, in order. "none" and an empty name
    // open nothing, and neither does "Remote"; an additional server is opened after the primary
    // one.
    struct Case {
        const char* primary;
        const char* additional;
        QStringList opened;
    } cases[] = {
        {"Ryx_Server", "none", {"Ryx_Server"}},
        {"Ryx_Server", "", {"Ryx_Server"}},
        {"Remote", "Remote", {}},
        {"Ryx_Server", "Other_Server", {"Ryx_Server", "Other_Server"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.additional);
        app.servers.PrimaryServer = QLatin1String(c.primary);
        app.servers.AdditionalServer = QLatin1String(c.additional);
        // Also empties `opened`, which would otherwise still hold the servers of the case before.
        links.clear();
        control->Play_Click();
        EXPECT_EQ(links.opened, c.opened);
        // The requests go to both links whatever is configured.
        EXPECT_EQ(links.additional.size(), 1u);
        // Ends the measurement so that the next case begins with a start from rest under its own
        // server names.
        control->sstop_Click();
    }
}

TEST_F(ControlStates, TheRequestCarriesTheRateOnlyWithOversampling) {
    // The first number of the request is the rate times 1000, or 0 without oversampling. Halves
    // show the rounding: 0.0005 gives 0.5 and goes to 0, while 0.0015 gives 1.5 and goes to 2.
    struct Case {
        const char* rate;
        bool comma;
        bool oversampling;
        const char* request;
    } cases[] = {
        {"1", false, true, "AnalogIn:       1000\t1|"},
        {"1", false, false, "AnalogIn:       0\t1|"},
        {"0.01", false, true, "AnalogIn:       10\t1|"},
        {"0,01", true, true, "AnalogIn:       10\t1|"},
        {"0.01", true, true, "AnalogIn:       10\t1|"},    // the other character is read too
        {"0.0005", false, true, "AnalogIn:       0\t1|"},  // halves go to the even neighbour
        {"0.0015", false, true, "AnalogIn:       2\t1|"},
        {"abc", false, false,
         "AnalogIn:       0\t1|"},  // without oversampling the rate is not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Set before the start, since the rate text is read according to these characters when the
        // request is made.
        app.state.decimalChars =
            c.comma ? shell::DecimalChars::comma() : shell::DecimalChars::point();
        // Setting the text does not count as choosing a rate: nothing is stored or sent until
        // Record reads the box.
        t().dt_get_show->setEditText(QLatin1String(c.rate));
        t().mnuOversampling->setChecked(c.oversampling);
        links.clear();
        control->Record_Click();
        EXPECT_EQ(shown(links.primary), QStringList{QLatin1String(c.request)});
        // Matters above all for "abc" without oversampling: a text that is not read must not bring
        // up the message about an invalid rate.
        EXPECT_EQ(panel("Status"), QStringLiteral("Running... "));
        control->sstop_Click();
    }
}

TEST_F(ControlStates, ARateThatIsNoNumberRequestsNothingAndSaysSo) {
    // A negative rate and one far too large are treated like text that is no number: same status,
    // no request. Oversampling is on from the start, so the rate is read.
    for (const char* rate : {"abc", "", "-1", "1e99"}) {
        SCOPED_TRACE(rate);
        t().dt_get_show->setEditText(QLatin1String(rate));
        links.clear();
        control->Record_Click();
        EXPECT_TRUE(links.primary.empty());
        EXPECT_TRUE(links.additional.empty());
        // The status repeats the text from the box, so the expected value is built from the same
        // text.
        EXPECT_EQ(panel("Status"), AcquisitionControl::invalidRateStatus(QLatin1String(rate)));
        EXPECT_TRUE(panel("Status").contains(QStringLiteral("not a number")));
        // The rest of the start runs: a valid rate chosen now is requested.
        EXPECT_TRUE(t().mnuStop->isEnabled());
        EXPECT_TRUE(control->clockTimer().isActive());

        control->Pause_Click();
        // The pause has just sent its stop request; clearing it leaves only what Resume sends,
        // which has to be nothing while the rate is still invalid.
        links.clear();
        control->Pause_Click();  // resume
        EXPECT_TRUE(links.primary.empty());
        EXPECT_EQ(panel("Status"), AcquisitionControl::invalidRateStatus(QLatin1String(rate)));
        control->sstop_Click();
    }
}

TEST_F(ControlStates, ChoosingARateIsStoredAndSentOnOnlyWhileRunning) {
    // Idle: stored, nothing sent.
    t().dt_get_show->setEditText(QStringLiteral("3"));
    // Called directly, as if the rate had been confirmed in the box. The setting has to be written
    // even though no measurement is running.
    control->dt_get_show_Click();
    EXPECT_EQ(settingsValue(QStringLiteral("AcquisitionRate")), QStringLiteral("3"));
    EXPECT_TRUE(links.primary.empty());

    // Running: the stop request at once, the new request a moment later.
    control->Record_Click();
    // Drops the start request of Record, so that the counts below begin with the rate change.
    links.clear();
    t().dt_get_show->setEditText(QStringLiteral("0.1"));
    control->dt_get_show_Click();
    // Checked without letting events run: the stop goes out within the call, while the new request
    // waits for a timer, which is what rateChangePending() reports.
    EXPECT_EQ(shown(links.primary), QStringList{kStop});
    EXPECT_TRUE(control->rateChangePending());
    // Waiting runs the event loop, and with it the timer that sends the second message: 0.1
    // becomes 100.
    ASSERT_TRUE(testsupport::waitFor([&] { return links.primary.size() == 2; }, 5000));
    EXPECT_EQ(shown(links.primary),
              (QStringList{kStop, QStringLiteral("AnalogIn:       100\t1|")}));
    EXPECT_EQ(shown(links.additional), shown(links.primary));
    EXPECT_EQ(settingsValue(QStringLiteral("AcquisitionRate")), QStringLiteral("0.1"));

    // Paused: stored; the servers stay silent until Resume asks at the new rate.
    control->Pause_Click();
    // Removes the stop request sent by Pause. From here on any message would come from the rate
    // change, which must stay silent during a pause.
    links.clear();
    t().dt_get_show->setEditText(QStringLiteral("10"));
    control->dt_get_show_Click();
    EXPECT_TRUE(links.primary.empty());
    control->Pause_Click();
    EXPECT_EQ(shown(links.primary), QStringList{QStringLiteral("AnalogIn:       10000\t1|")});

    // A change whose new request is still waiting when Stop comes sends no request.
    links.clear();
    // The measurement runs again, so this sends a stop request and starts the wait; sstop_Click()
    // then sends the second stop and has to cancel the waiting request.
    control->dt_get_show_Click();
    control->sstop_Click();
    // A condition that never holds turns this into a pause with running events. Three times the
    // wait gives a request that was not cancelled ample time to appear and fail the comparison.
    testsupport::waitFor([] { return false; }, AcquisitionControl::kRateChangeWaitMs * 3);
    EXPECT_EQ(shown(links.primary), (QStringList{kStop, kStop}));

    // An entry picked from the list and Enter in the box both count as
    // choosing; stepping through the list (wheel, arrow keys) does not.
    control->Record_Click();
    links.clear();
    const int entry = t().dt_get_show->findText(QStringLiteral("30"));
    ASSERT_GE(entry, 0);
    // The signal alone, without an open list, is what wheel and arrow keys cause. The box's own
    // handling must not take it for a choice.
    emit t().dt_get_show->activated(entry);
    EXPECT_TRUE(links.primary.empty());
    // The same entry chosen from the open list does count: it is stored, and the stop request goes
    // out before any wait.
    pick(t().dt_get_show, entry);
    EXPECT_EQ(t().dt_get_show->currentText(), QStringLiteral("30"));
    EXPECT_EQ(settingsValue(QStringLiteral("AcquisitionRate")), QStringLiteral("30"));
    EXPECT_EQ(shown(links.primary), QStringList{kStop});
    t().dt_get_show->setEditText(QStringLiteral("60"));
    QTest::keyClick(t().dt_get_show->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(settingsValue(QStringLiteral("AcquisitionRate")), QStringLiteral("60"));
    // The request for 30 is still waiting when 60 is confirmed. Two stop requests and one start
    // request are expected, and the last one carries 60000, so the later choice replaces the
    // earlier one.
    ASSERT_TRUE(testsupport::waitFor([&] { return links.primary.size() >= 3; }, 5000));
    EXPECT_EQ(shown(links.primary).last(), QStringLiteral("AnalogIn:       60000\t1|"));
    // The keypad's Enter, where the keyboard sends it: to the box, which has
    // the focus.
    links.clear();
    t().dt_get_show->setEditText(QStringLiteral("10"));
    // Sent to the box and not to its edit field, unlike the Return above, so both ways of reaching
    // the handler are covered.
    QTest::keyClick(t().dt_get_show, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(settingsValue(QStringLiteral("AcquisitionRate")), QStringLiteral("10"));
    ASSERT_TRUE(testsupport::waitFor([&] { return links.primary.size() >= 2; }, 5000));
    EXPECT_EQ(shown(links.primary),
              (QStringList{kStop, QStringLiteral("AnalogIn:       10000\t1|")}));
}

TEST_F(ControlStates, TheRateListAndItsStoredText) {
    EXPECT_EQ(t().dt_get_show->count(), 9);
    QStringList items;
    for (int i = 0; i < t().dt_get_show->count(); ++i) items << t().dt_get_show->itemText(i);
    EXPECT_EQ(items, (QStringList{"0.01", "0.03", "0.1", "0.3", "1", "3", "10", "30", "60"}));
    EXPECT_EQ(t().dt_get_show->currentText(), QStringLiteral("1"));

    // From 1000 down to -1000 in steps of 25: 2000 / 25 = 80 steps make 81 entries, with 0 in the
    // middle at index 40.
    ASSERT_EQ(t().Potential->count(), 81);
    EXPECT_EQ(t().Potential->itemText(0), QStringLiteral("1000"));
    EXPECT_EQ(t().Potential->itemText(40), QStringLiteral("0"));
    EXPECT_EQ(t().Potential->itemText(80), QStringLiteral("-1000"));

    // Devices whose first unit has no serial number take the fast rates; the
    // fractions follow the locale.
    info.InstalledUnits = 2;
    app.state.decimalChars = shell::DecimalChars::comma();
    app.store.write(QStringLiteral("Settings"), QStringLiteral("AcquisitionRate"),
                    QStringLiteral("0,3"));
    // Builds the list anew and reads the stored rate again, so the unit count, the decimal
    // character and the setting have to be in place before the call.
    control->set_dtget();
    EXPECT_EQ(t().dt_get_show->count(), 11);
    EXPECT_EQ(t().dt_get_show->itemText(0), QStringLiteral("0,001"));
    EXPECT_EQ(t().dt_get_show->itemText(2), QStringLiteral("0,01"));
    EXPECT_EQ(t().dt_get_show->currentText(), QStringLiteral("0,3"));

    // The slot belongs to unit 1, not to the second unit. With a serial number there the two
    // additional fast rates disappear again: 11 entries become 9.
    hw.UnitSerials[1] = 4711;
    control->set_dtget();
    EXPECT_EQ(t().dt_get_show->count(), 9);
}

TEST_F(ControlStates, RecordBeginsANewMeasurementAndPlayContinuesIt) {
    // The LOG is opened first, so Record finds it and has no need to ask for a new one.
    ASSERT_TRUE(log->makeNewLOGFile(dir.filePath("run.txt"), 1, buffer, state));
    // Leftovers of an earlier measurement: 120 rows, the newest at 10 minutes, plus averaging
    // points and a count. Record has to clear each of them.
    buffer.setRows(120);
    buffer.setRowTime(120, 10.0f);
    buffer.setAdvPoints(3, 7);
    state.Counts = 55;

    control->Record_Click();
    EXPECT_EQ(buffer.Rows(), 0);
    EXPECT_EQ(buffer.AdvPoints(3), 0);
    EXPECT_EQ(state.Counts, 0);
    EXPECT_EQ(panel("show_counts"), QStringLiteral("counts: 0 "));
    // The clock does not advance by itself, so the start time can be compared for equality,
    // without a tolerance.
    EXPECT_EQ(state.startTime, clock.time);
    EXPECT_EQ(state.startTimeCounter, recording::fixedCounterFromUtc(clock.time.toUTC()));
    EXPECT_EQ(control->MeasurementStartDate(), recording::logDateText(clock.time));
    EXPECT_EQ(control->MeasurementStartTime(), recording::logTimeText(clock.time));
    EXPECT_EQ(state.AutosaveMinute, recording::autosaveMinuteOf(clock.time.time()));
    EXPECT_TRUE(panel("Status").startsWith(QStringLiteral("Running")));
    EXPECT_EQ(t().sbrStatus->panel(QStringLiteral("ConnectTime"))->toolTip(),
              QStringLiteral("Started at ") + QLocale().toString(clock.time, QLocale::ShortFormat));

    // Stop and Play with rows in the buffer: the time axis goes on from the
    // newest row, and the clock shows the time already measured.
    control->sstop_Click();
    buffer.setRows(120);
    buffer.setRowTime(120, 10.0f);
    state.Counts = 120;
    // An hour passes between Stop and Play. It must not appear in the measured time, which goes on
    // from the newest row.
    clock.time = clock.time.addSecs(3600);
    control->Play_Click();
    EXPECT_EQ(buffer.Rows(), 120);
    EXPECT_EQ(state.Counts, 120);
    // The newest row stands at 10 minutes, so the start is set 600 seconds before the present. A
    // row arriving now then gets about 10 minutes as its time, not 0 and not 70.
    EXPECT_EQ(state.startTimeCounter,
              recording::fixedCounterFromUtc(clock.time.toUTC()) - 600 * recording::kFixedScale);
    EXPECT_EQ(state.startTime, clock.time.addSecs(-600));
    // Called by hand in place of the timer, to bring the panel up to date at a known moment.
    control->tmrCONNECT_Timer();
    EXPECT_EQ(panel("ConnectTime"), QStringLiteral("00:10:00 "));
    EXPECT_EQ(panel("show_counts"), QStringLiteral("counts: 120 "));
    control->sstop_Click();

    // A second Record on the LOG still open appends its own start line.
    control->Record_Click();
    control->sstop_Click();
    // Closed before reading, so that everything written is in the file.
    log->close();
    QFile f(dir.filePath("run.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    // Three starts ran on this LOG, two with Record and one with Play, yet two start lines are
    // expected: continuing a measurement does not begin a new one.
    EXPECT_EQ(text.count(QStringLiteral("\r\nStart: ")), 2);
    // The first start line carries the time before the clock was moved on by an hour, hence the
    // 3600 seconds taken off.
    EXPECT_TRUE(text.contains(recording::startLine(clock.time.addSecs(-3600))));
}

TEST_F(ControlStates, RecordWithoutALogAsksForOneAndRunsWithoutIt) {
    FakeLogFiles logFiles([] {});  // the New dialog is cancelled
    // Begins with the present neighbours and adds one, because setNeighbours() takes the whole
    // set; an empty set would lose the charts and the script.
    recording::AcquisitionControl::Neighbours n = control->neighbours();
    n.logFiles = &logFiles;
    control->setNeighbours(n);
    control->Record_Click();
    EXPECT_EQ(logFiles.newCalls, 1);
    // The cancelled dialog leaves no LOG, but the measurement starts all the same and requests its
    // data.
    EXPECT_FALSE(log->isOpen());
    EXPECT_TRUE(t().mnuStop->isEnabled());
    EXPECT_EQ(shown(links.primary), QStringList{kStart1s});
    control->sstop_Click();

    // A LOG that is open needs no dialog, and the start line goes into it.
    ASSERT_TRUE(log->makeNewLOGFile(dir.filePath("b.txt"), 1, buffer, state));
    control->Record_Click();
    // Still 1 after the second Record: an open LOG keeps the dialog away.
    EXPECT_EQ(logFiles.newCalls, 1);
}

TEST_F(ControlStates, AChangedScriptIsOfferedForSavingBeforeRecording) {
    // Cancel gives up the start, and the script stays marked as changed. No starts without
    // writing, Yes writes once; both clear the mark, so the next Record does not ask about the
    // same change.
    struct Case {
        platform::Answer answer;
        bool records;
        int writes;
    } cases[] = {
        {platform::Answer::Cancel, false, 0},
        {platform::Answer::No, true, 0},
        {platform::Answer::Yes, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        script.changed = true;
        script.written.clear();
        links.clear();
        // The answer has to be in place before Record, which asks its question and uses the reply
        // within the same call.
        dialogs.answer(c.answer);
        control->Record_Click();
        ASSERT_FALSE(dialogs.asked().empty());
        // The list of questions grows from case to case, so the newest one is looked at. Its title
        // is the name of the script file.
        EXPECT_EQ(dialogs.asked().back().message.text, QStringLiteral("Save changed Script ?"));
        EXPECT_EQ(dialogs.asked().back().message.title, QStringLiteral("/tmp/run.sct"));
        EXPECT_EQ(t().mnuStop->isEnabled(), c.records);
        EXPECT_EQ(links.primary.empty(), !c.records);
        EXPECT_EQ(script.written.size(), c.writes);
        EXPECT_EQ(script.changed, !c.records);
        // Brings the control back to rest for the next case; after Cancel nothing was running.
        control->sstop_Click();
    }
}

TEST_F(ControlStates, TheClockShowsTimeAndCountsAndBlinks) {
    // The limits of the format: parts of a second are cut off, days appear only from 24 hours on,
    // and a negative time, as after a clock set back, shows as zero. The text ends with a blank,
    // which belongs to the comparison.
    struct Case {
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00 "},          {999, "00:00:00 "},
        {61000, "00:01:01 "},      {86399000, "23:59:59 "},
        {86400000, "1:00:00:00 "}, {(86400 + 2 * 3600 + 3 * 60 + 4) * 1000LL, "1:02:03:04 "},
        {-5000, "00:00:00 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AcquisitionControl::elapsedText(c.ms), QLatin1String(c.text));
    }

    // Both flags are raised before the start and have to be consumed by the first tick, as the
    // checks after it show.
    app.state.StartRecordFlag = true;
    app.state.SettingsChanged = true;
    control->Record_Click();
    clock.time = clock.time.addSecs(5);
    state.Counts = 4;
    // Called directly, so each tick is counted exactly; the real timer cannot add one while no
    // events are processed.
    control->tmrCONNECT_Timer();
    EXPECT_EQ(panel("ConnectTime"), QStringLiteral("00:00:05 "));
    EXPECT_EQ(panel("show_counts"), QStringLiteral("counts: 4 "));
    EXPECT_EQ(control->windowIconShown(), AcquisitionControl::WindowIcon::Busy);
    EXPECT_EQ(charts.cycles, 1);
    EXPECT_FALSE(app.state.StartRecordFlag);
    EXPECT_FALSE(app.state.SettingsChanged);
    control->tmrCONNECT_Timer();
    EXPECT_EQ(control->windowIconShown(), AcquisitionControl::WindowIcon::Blank);
    // The second tick finds the flags lowered and must not cycle the charts again, while the icon
    // changes from Busy to Blank.
    EXPECT_EQ(charts.cycles, 1);
    // The clock goes on through a pause.
    control->Pause_Click();
    EXPECT_TRUE(control->clockTimer().isActive());
    EXPECT_EQ(control->clockTimer().interval(), 1000);
    control->sstop_Click();
    EXPECT_EQ(control->windowIconShown(), AcquisitionControl::WindowIcon::Rest);
}

// ---------------------------------------------------------------------------
// Electrode switches and polarization

namespace {

// Writes a command as shown() prints it: the values separated by tabs, with "|" for the
// terminator. The values "1" and "2" after an electrode's name mean switched on, for unit 2.
QString command(const char* name, const QStringList& values) {
    return QStringLiteral("Command:        ") + QLatin1String(name) + QLatin1Char('\t') +
           values.join(QLatin1Char('\t')) + QLatin1Char('|');
}

}  // namespace

TEST_F(ControlStates, ElectrodeSwitchesSendOneCommandPerUnitOnRelease) {
    comm::ControlDisplay shown_;
    shown_.visible = true;
    // The controls have to be made visible before the mouse can reach them; showing the window
    // alone is not enough.
    control->showControl(comm::ElectrodeControl::CounterElectrode, shown_);
    control->showControl(comm::ElectrodeControl::ReferenceElectrode, shown_);
    t().resize(1200, 400);
    t().show();
    QCheckBox* ce = t().chkCEOn;
    QCheckBox* ref = t().chkRefOn;
    ASSERT_TRUE(ce->isVisible());
    ASSERT_TRUE(ce->isChecked());  // design state: connected

    // The cases follow one another on the same two boxes: the second click on the counter
    // electrode switches back on what the first switched off. With one unit or none known only the
    // value is sent; with three, each unit gets a message with its number behind the value.
    struct Case {
        const char* name;
        int units;
        QCheckBox* box;
        Qt::MouseButton button;
        QStringList sent;
        const char* key;
        const char* stored;
    } cases[] = {
        {"one unit, counter electrode off",
         1,
         ce,
         Qt::LeftButton,
         {command("Connect Counter Electrode", {"0"})},
         "CEOn",
         "0"},
        {"no unit known",
         0,
         ce,
         Qt::LeftButton,
         {command("Connect Counter Electrode", {"1"})},
         "CEOn",
         "1"},
        {"three units, reference on",
         3,
         ref,
         Qt::LeftButton,
         {command("Connect Reference Electrode", {"1", "1"}),
          command("Connect Reference Electrode", {"1", "2"}),
          command("Connect Reference Electrode", {"1", "3"})},
         "RefOn",
         "1"},
        // The right button changes nothing but sends the value again.
        {"right button",
         1,
         ref,
         Qt::RightButton,
         {command("Connect Reference Electrode", {"1"})},
         "RefOn",
         "1"},
        {"reference off",
         1,
         ref,
         Qt::LeftButton,
         {command("Connect Reference Electrode", {"0"})},
         "RefOn",
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.InstalledUnits = c.units;
        links.clear();
        // A point near the left edge lies on the check mark; a click at the middle of a wide box
        // could miss the part that reacts.
        QTest::mouseClick(c.box, c.button, Qt::NoModifier, QPoint(5, c.box->height() / 2));
        // The command may follow the release through the event loop, so the test waits for the
        // first message. The further 20 ms give surplus messages time to arrive and be noticed.
        ASSERT_TRUE(testsupport::waitFor([&] { return !links.primary.empty(); }, 5000));
        testsupport::waitFor([] { return false; }, 20);
        EXPECT_EQ(shown(links.primary), c.sent);
        // Unlike the measurement requests, switch commands must not reach the additional server.
        EXPECT_TRUE(links.additional.empty());
        EXPECT_EQ(settingsValue(QLatin1String(c.key)), QLatin1String(c.stored));
    }

    // Values set by a server or changed with the keyboard send nothing.
    links.clear();
    // The box has to follow the value from the server without sending it on, or each report would
    // come back as a new command.
    control->setSwitchValue(comm::ElectrodeControl::CounterElectrode, 0);
    EXPECT_FALSE(ce->isChecked());
    control->setSwitchValue(comm::ElectrodeControl::CounterElectrode, 1);
    EXPECT_TRUE(ce->isChecked());
    ce->setFocus();
    // The space bar does change the box, so an empty list of messages shows that the mouse
    // release, not the change of state, triggers the command.
    QTest::keyClick(ce, Qt::Key_Space);
    testsupport::waitFor([] { return false; }, 50);
    EXPECT_FALSE(ce->isChecked());
    EXPECT_TRUE(links.primary.empty());
}

TEST_F(ControlStates, AConfirmedPolarizationGoesToEveryUnitAsAnalogueOutput) {
    QComboBox* box = t().Potential;
    info.InstalledUnits = 2;
    const int entry = box->findText(QStringLiteral("-400"));
    ASSERT_GE(entry, 0);
    // Stepping through the list sends nothing; a pick does.
    box->setCurrentIndex(entry);
    // The index and the signal together imitate a step with wheel or arrow key, which must not set
    // a voltage on the way to the wanted entry.
    emit box->activated(entry);
    EXPECT_TRUE(links.primary.empty());
    pick(box, entry);
    // Unit u and -400 mV: (u * 256 + 1) * 65536 + 32768 - 400.
    EXPECT_EQ(shown(links.primary), (QStringList{QStringLiteral("AnalogOut:      16875120|"),
                                                 QStringLiteral("AnalogOut:      33652336|")}));
    // The potentials are indexed by unit number from 1. Slot 3 belongs to no installed unit and
    // has to keep its 0.
    EXPECT_FLOAT_EQ(hw.Potentials[1], -400.0f);
    EXPECT_FLOAT_EQ(hw.Potentials[2], -400.0f);
    EXPECT_FLOAT_EQ(hw.Potentials[3], 0.0f);

    // Every key released in the box sends what the box holds then: typing
    // -250 sends -2, -25 and -250 (a lone minus sign is no value), Return and
    // the keypad's Enter send the value again. The keys go where a keyboard
    // sends them, to the widget with the focus: the box, not its edit field.
    links.clear();
    box->setEditText(QString());
    t().show();
    t().activateWindow();
    box->setFocus();
    // Focus arrives only once the window system has activated the window, so it is waited for.
    // Keys sent earlier could go to another widget.
    ASSERT_TRUE(testsupport::waitFor([&] { return QApplication::focusWidget() == box; }));
    QWidget* keyboard = QApplication::focusWidget();
    // The two numbers are the messages for 0 mV: (1 * 256 + 1) * 65536 + 32768 = 16875520 for unit
    // 1, and 65536 * 256 more for unit 2. Millivolts are simply added.
    const auto analogOut = [](int millivolts) {
        return QStringList{QStringLiteral("AnalogOut:      %1|").arg(16875520 + millivolts),
                           QStringLiteral("AnalogOut:      %1|").arg(33652736 + millivolts)};
    };
    QTest::keyClicks(keyboard, QStringLiteral("-250"));
    EXPECT_EQ(box->currentText(), QStringLiteral("-250"));
    EXPECT_EQ(shown(links.primary), analogOut(-2) + analogOut(-25) + analogOut(-250));
    links.clear();
    QTest::keyClick(keyboard, Qt::Key_Return);
    EXPECT_EQ(shown(links.primary), analogOut(-250));
    links.clear();
    QTest::keyClick(keyboard, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shown(links.primary), analogOut(-250));
    // A key held down sends once, when it is let go.
    links.clear();
    box->setEditText(QStringLiteral("-2"));
    // Press, repeated release, repeated press, final release: the two presses type "55" behind
    // "-2". Only the last release is not marked as a repeat, so only it may send, with the
    // finished value -255.
    QTest::simulateEvent(keyboard, true, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), false);
    QTest::simulateEvent(keyboard, false, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
    QTest::simulateEvent(keyboard, true, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
    QTest::simulateEvent(keyboard, false, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), false);
    EXPECT_EQ(box->currentText(), QStringLiteral("-255"));
    EXPECT_EQ(shown(links.primary), analogOut(-255));
    EXPECT_EQ(box->count(), 81);  // a typed value does not join the list
    // Leaving the box with a typed value confirms nothing.
    links.clear();
    box->setEditText(QStringLiteral("-300"));
    t().chkCEOn->show();
    // Moving the focus away makes the box lose its typed text's edit session without a key
    // release; such a loss must not count as a confirmation.
    t().chkCEOn->setFocus();
    testsupport::waitFor([] { return false; }, 20);
    EXPECT_TRUE(links.primary.empty());

    // Only what the devices take is sent.
    for (const char* text : {"-", "abc", "1000.6", "-1500", ""}) {
        SCOPED_TRACE(text);
        links.clear();
        box->setEditText(QLatin1String(text));
        // Neither a text without a value nor one outside -1000 to 1000 may be sent, and it is not
        // pulled to the nearest limit either: 1000.6 sends nothing, while exactly 1000 below sends
        // one message for each of the two units.
        control->Potential_Click();
        EXPECT_TRUE(links.primary.empty());
    }
    links.clear();
    box->setEditText(QStringLiteral("1000"));
    control->Potential_Click();
    EXPECT_EQ(links.primary.size(), 2u);
    // The server setting the text sends nothing.
    links.clear();
    // As with the switches, a value that comes from the server is only displayed; sending it would
    // return it to its source.
    control->setPotentialText(QStringLiteral("-300"));
    EXPECT_EQ(box->currentText(), QStringLiteral("-300"));
    EXPECT_TRUE(links.primary.empty());

    // With no unit known the first one is meant.
    info.InstalledUnits = 0;
    box->setEditText(QStringLiteral("0"));
    // The call itself corrects the unit count from 0 to 1 and then sends to unit 1 alone.
    control->Potential_Click();
    EXPECT_EQ(info.InstalledUnits, 1);
    EXPECT_EQ(shown(links.primary), QStringList{QStringLiteral("AnalogOut:      16875520|")});
}

TEST_F(ControlStates, TheServerShowsAndLabelsTheControls) {
    comm::ControlDisplay d;
    d.visible = true;
    d.caption = QStringLiteral("CE");
    d.tooltip = QStringLiteral("Counter electrode");
    control->showControl(comm::ElectrodeControl::CounterElectrode, d);
    // isHidden() asks for the control's own setting. isVisible() would be false here in any case,
    // because the window itself has not been shown.
    EXPECT_FALSE(t().chkCEOn->isHidden());
    EXPECT_EQ(t().chkCEOn->text(), QStringLiteral("CE"));
    EXPECT_EQ(t().chkCEOn->toolTip(), QStringLiteral("Counter electrode"));

    comm::ControlDisplay p;
    p.visible = false;
    // For the polarization the caption is the value in the box, not a label beside it. It has to
    // arrive as text without any message going out.
    p.caption = QStringLiteral("-200");
    control->showControl(comm::ElectrodeControl::Polarization, p);
    EXPECT_TRUE(t().Potential->isHidden());
    EXPECT_EQ(t().Potential->currentText(), QStringLiteral("-200"));
    // No tooltip was given in `p`, so the box has to show its standard one.
    EXPECT_EQ(t().Potential->toolTip(), QStringLiteral("Polarization"));
    EXPECT_TRUE(links.primary.empty());
}
