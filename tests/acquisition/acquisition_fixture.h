/*
 * Builds an acquisition control on real buffer, state, log, row step and intake objects, and
 * surrounds it with fakes that record what it does. A click on a menu entry or tool button travels
 * from the terminal window through the forwarding service to the control, whose requests end as
 * byte arrays in the fake links. The fakes for charts and script count calls and keep the flags
 * the control sets, so that a test can act first and compare afterwards. Construction and teardown
 * follow a fixed order, since some of the parts point at others.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "comm/device_info.h"
#include "recording/data_intake.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "recording/acquisition_control.h"
#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/main_window_services.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"
#include "tests/comm/qt_print.h"
#include "tests/support/test_support.h"

namespace acqtest {

// Time stands still until a test assigns `time`, so start times and elapsed times can be compared
// exactly.
class FakeClock : public recording::Clock {
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250));
};

// The two data links as byte sinks, and the analogue output through the real
// intake (which packs it and hands it back as a primary message).
class FakeLinks : public recording::AcquisitionLinks, public recording::IntakeHost {
public:
    void OpenServer(const QString& serverName) override { opened << serverName; }
    void sendOnPrimary(const QByteArray& message) override { primary.push_back(message); }
    void sendOnAdditional(const QByteArray& message) override { additional.push_back(message); }
    void SetTavrineAnalogOut(qint16 unit, qint16 millivolts) override {
        // The intake turns the two values into a message and returns it through sendOnPrimary, so
        // tests find analogue output among the `primary` bytes. Until the fixture has set
        // `intake`, the call has no effect.
        if (intake) intake->SetTavrineAnalogOut(unit, millivolts);
    }
    // recording::IntakeHost
    void sstop_Click() override {}
    void setPotential(int unit, float millivolts) override {
        potentials.push_back({unit, millivolts});
    }

    // Empties the records only; `intake` stays connected, so a test can clear between steps.
    void clear() {
        primary.clear();
        additional.clear();
        opened.clear();
        potentials.clear();
    }

    recording::DataIntake* intake = nullptr;
    QStringList opened;
    std::vector<QByteArray> primary;
    std::vector<QByteArray> additional;
    std::vector<std::pair<int, float>> potentials;
};

class FakeCharts : public recording::AcquisitionCharts {
public:
    void RedrawCharts() override { ++redraws; }
    void EnableChartHitTest() override { ++hitTests; }
    void rebuildCharts() override { ++rebuilds; }
    void cycleMaximizedCharts() override { ++cycles; }
    int redraws = 0;
    int hitTests = 0;
    int rebuilds = 0;
    int cycles = 0;
};

class FakeScript : public recording::AcquisitionScript {
public:
    bool scriptChanged() const override { return changed; }
    QString ScriptFileName() const override { return QStringLiteral("/tmp/run.sct"); }
    void WriteEventsToFile(const QString& path) override { written << path; }
    // Clearing the flag lets a test see whether the control considers the changes dealt with,
    // either saved or given up.
    void disableSaveScript() override { changed = false; }
    void resetScriptPosition() override { ++resets; }
    void startScript() override {
        ++starts;
        // Stands for the script's event timer, which the control starts here and ends through
        // stopEventTimer(); no real timer runs.
        timerOn = true;
    }
    void stopEventTimer() override { timerOn = false; }
    void setAcquisitionRunning(bool r) override { running = r; }
    bool changed = false;
    QStringList written;
    int resets = 0;
    int starts = 0;
    bool timerOn = false;
    bool running = false;
};

class FakeLogFiles : public shell::LogFileService {
public:
    explicit FakeLogFiles(std::function<void()> onNew) : m_onNew(std::move(onNew)) {}
    bool logFileOpen() const override { return false; }
    void mnuNewLog_Click() override {
        ++newCalls;
        // The callback plays the part of the user in the New dialog: it may open a LOG, or do
        // nothing, as after Cancel.
        if (m_onNew) m_onNew();
    }
    void mnuSaveAs_Click() override {}
    void mnuCloseLog_Click() override {}
    void makeNewLOGFile(const QString&) override {}
    int NextFreeUnnamedFile() override { return 1; }
    QString unnamedLogFolder() const override { return QString(); }
    void setUnnamedLogFile(const QString&) override {}
    void deleteAutosaveFile() override {}
    QString currentCommentText() const override { return QString(); }
    int newCalls = 0;

private:
    std::function<void()> m_onNew;
};

// The main window stands in for itself: the services hand its measurement
// entries to the control under test.
class ForwardingAcquisition : public shell::AcquisitionService {
public:
    void Record_Click() override { control->Record_Click(); }
    void Play_Click() override { control->Play_Click(); }
    void Pause_Click() override { control->Pause_Click(); }
    void sstop_Click() override { control->sstop_Click(); }
    void set_dtget() override { control->set_dtget(); }
    void mnuOversampling_Click() override { control->mnuOversampling_Click(); }
    // Empty until the fixture has built the control. The window's entries must not be triggered
    // before that, since the calls above go through this pointer unchecked.
    recording::AcquisitionControl* control = nullptr;
};

// The main window (not loaded), the recording's parts, fake links, charts and
// script, and the control under test.
class AcquisitionFixture : public ::testing::Test {
protected:
    AcquisitionFixture() {
        app.servers.PrimaryServer = QStringLiteral("Ryx_Server");
        app.servers.AdditionalServer = QStringLiteral("none");
        app.servers.ThirdServer = QStringLiteral("none");
        // A fixed decimal point keeps rate texts such as "0.01" independent of the locale of the
        // machine; single tests switch to the comma.
        app.state.decimalChars = shell::DecimalChars::point();
        shell::MainWindowServices services;
        // The window needs its services before the control exists, and the control needs the
        // window. The forwarder breaks this circle: its address goes in now, its target follows
        // once the control is built.
        services.acquisition = &forward;
        windows = std::make_unique<shell::ShellWindows>(app, services, dialogs, dir.path());
        log = std::make_unique<recording::LogWriter>(clock, app.state.decimalChars);
        step = std::make_unique<recording::RowStep>(buffer, state, *log, app.store, clock,
                                                    app.state.decimalChars,
                                                    recording::RowStepServices{}, dir.path());
        intake = std::make_unique<recording::DataIntake>(*step, links, app.state.decimalChars);
        // Links and intake need each other too: the intake takes the links when it is built, and
        // the links learn of the intake here.
        links.intake = intake.get();
        control = std::make_unique<recording::AcquisitionControl>(
            app, t(), dialogs, buffer, state, *log, *step, clock, info, hw, links);
        forward.control = control.get();
        recording::AcquisitionControl::Neighbours n;
        n.charts = &charts;
        n.script = &script;
        control->setNeighbours(n);
        // Fills the rate list and selects the stored rate. It comes last because it works through
        // the control and the window.
        control->set_dtget();
    }
    ~AcquisitionFixture() override {
        // The control was built with the terminal window and goes first; destroyed after the
        // window, it would be left with a reference to a dead object.
        control.reset();
        windows.reset();
        // Deletions requested with deleteLater() wait for an event loop, and none runs any more at
        // this point. Sending them here destroys those objects while the other members still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    shell::frmTerminal& t() { return windows->terminal(); }
    QAction* button(const char* key) { return t().toolButton(QLatin1String(key)); }
    QString panel(const char* key) { return t().sbrStatus->panel(QLatin1String(key))->text(); }
    QString pauseTip() { return button("Pause")->toolTip(); }
    // Picks entry `entry` from the box's open list with the keyboard, as a user does.
    void pick(QComboBox* box, int entry) {
        t().show();
        box->showPopup();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
        // expectations still run afterwards.
        ASSERT_TRUE(testsupport::waitFor([box] { return box->view()->isVisible(); }, 5000));
        // Moves the highlight within the open list; only the Return that follows chooses the entry
        // and closes the list.
        box->view()->setCurrentIndex(box->model()->index(entry, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        ASSERT_FALSE(box->view()->isVisible());
    }
    QString settingsValue(const QString& key) {
        // The default text tells a key that was never written from one stored with an empty value.
        return app.store.read(QStringLiteral("Settings"), key, QStringLiteral("<absent>"));
    }

    // Declared ahead of `app`, so that it is in place before the settings store is created and
    // goes away after it.
    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    shell::AppContext app;
    platform::ScriptedDialogs dialogs;
    ForwardingAcquisition forward;
    std::unique_ptr<shell::ShellWindows> windows;
    FakeClock clock;
    recording::DataBuffer buffer;
    recording::AcquisitionState state;
    std::unique_ptr<recording::LogWriter> log;
    std::unique_ptr<recording::RowStep> step;
    std::unique_ptr<recording::DataIntake> intake;
    comm::ServerInfo info;
    comm::HardwareDescription hw;
    FakeLinks links;
    FakeCharts charts;
    FakeScript script;
    std::unique_ptr<recording::AcquisitionControl> control;
};

// Wire bytes written as text with "|" for the terminator byte 255.
inline QString shown(const QByteArray& message) {
    // Latin-1 maps each byte to the character of the same number, so byte 255 becomes U+00FF and
    // can be replaced as a character.
    QString s = QString::fromLatin1(message);
    s.replace(QChar(0xFF), QLatin1Char('|'));
    return s;
}

inline QStringList shown(const std::vector<QByteArray>& messages) {
    QStringList out;
    // One entry for each message in the order of sending, so that a comparison covers number,
    // order and content at once.
    for (const QByteArray& m : messages) out << shown(m);
    return out;
}

}  // namespace acqtest
