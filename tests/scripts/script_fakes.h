/*
 * Runs scripts in tests without windows, hardware, links or real time, and records what the runner
 * asks of its surroundings. Runner builds the real model, runner and action handlers and connects
 * them to the fakes it owns. A test fills the table with setRows, calls start() and then run(),
 * which moves the clock by the timer's interval and ticks the runner until the timer is off or a
 * limit is reached. Afterwards the test reads the fakes' plain fields.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "comm/remote_interfaces.h"
#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "scripts/runner/flow_actions.h"
#include "scripts/runner/runner_services.h"
#include "scripts/runner/script_model.h"
#include "scripts/runner/script_runner.h"
#include "scripts/runner/server_commands.h"
#include "shell/program_state.h"
#include "tests/shell/qstring_printer.h"

namespace scriptfakes {

// The step timer on a clock of the test's own: nothing fires by itself.
struct FakeTimer : scripts::EventTimer {
    bool active = false;
    int ms = 10;
    int starts = 0;
    void start() override {
        active = true;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void setInterval(int interval) override { ms = interval; }
    int interval() const override { return ms; }
};

// Records what is reported to the script window. The plain fields keep the last value set, while
// the counters and histories grow, so a test can check both the end state and the way to it.
struct View : scripts::ScriptView {
    int fills = 0;
    QString caption;
    bool changed = false;
    int hardwareUpdates = 0;
    std::vector<int> marks;
    std::map<int, std::pair<QString, QString>> value3;  // row -> text, tooltip
    std::vector<std::pair<int, QString>> value3History;
    QString info;
    QString infoToolTip;
    QStringList infoHistory;
    bool running = false;
    bool scriptUpVisible = false;

    void fillEventList() override { ++fills; }
    void setCaption(const QString& c) override { caption = c; }
    void setChangedFlag(bool c) override { changed = c; }
    void requestHardwareUpdate() override { ++hardwareUpdates; }
    void markRunningRow(int row) override { marks.push_back(row); }
    void setValue3Cell(int row, const QString& text, const QString& tip) override {
        // The map keeps a row's latest text and tooltip, the history each text written: "3" and
        // then "2" for row 4 leave value3[4] at "2" but two history entries.
        value3[row] = {text, tip};
        value3History.emplace_back(row, text);
    }
    void setScriptInfo(const QString& text) override {
        info = text;
        infoHistory << text;
    }
    void setScriptInfoToolTip(const QString& tip) override { infoToolTip = tip; }
    void setRunButtons(bool r) override { running = r; }
    void setScriptUpVisible(bool v) override { scriptUpVisible = v; }
};

struct MessageWindow : scripts::MessageWindow {
    struct Shown {
        QString caption;
        QString text;
        bool cancel;
        bool beeping;
    };
    std::vector<Shown> shown;
    bool visible = false;
    QString currentText;
    int beeps = 0;
    void showMessage(const QString& caption, const QString& text, bool cancel,
                     bool beeping) override {
        shown.push_back({caption, text, cancel, beeping});
        visible = true;
        currentText = text;
    }
    bool isShown() const override { return visible; }
    QString text() const override { return currentText; }
    // Changes only the text on display; the entry in `shown` keeps the text the window was opened
    // with.
    void appendText(const QString& t) override { currentText += QLatin1Char('\n') + t; }
    void beep() override { ++beeps; }
};

struct Dialogs : scripts::ScriptDialogs {
    std::deque<platform::Answer> answers;
    std::vector<platform::MessageRequest> asked;
    platform::Answer message(const platform::MessageRequest& r) override {
        asked.push_back(r);
        // With no answer queued, an Ok-only message gets Ok and any other gets Cancel, so an
        // unexpected question can neither block the test nor gain consent.
        if (answers.empty()) {
            return r.buttons == platform::MessageButtons::Ok ? platform::Answer::Ok
                                                             : platform::Answer::Cancel;
        }
        const platform::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& r : asked) t << r.text;
        return t;
    }
};

struct Charts : comm::RemoteChartValues {
    struct Pen {
        int chart;
        int pen;
        QString name;
        float value;
        double drawFlag = 1.0;
    };
    int charts = 0;
    std::vector<Pen> pens;
    int refreshes = 0;
    // Gives the first match, so a second entry for the same chart and pen is not found. The
    // pointer leads into `pens` and may be void once that vector grows.
    const Pen* find(int chart, int pen) const {
        for (const Pen& p : pens) {
            if (p.chart == chart && p.pen == pen) return &p;
        }
        return nullptr;
    }
    int NrChilds() const override { return charts; }
    bool Get_Values_Now(int chart) override {
        // Counted before the range check, so refused charts count too. Charts are numbered from 1:
        // with `charts` at 2, 1 and 2 succeed while 0 and 3 fail.
        ++refreshes;
        return chart >= 1 && chart <= charts;
    }
    double penDrawFlag(int chart, int pen) const override {
        const Pen* p = find(chart, pen);
        return p ? p->drawFlag : 0.0;
    }
    QString ChartName(int chart, int pen) const override {
        const Pen* p = find(chart, pen);
        return p ? p->name : QString();
    }
    float penValue(int chart, int pen) const override {
        const Pen* p = find(chart, pen);
        return p ? p->value : 0.0f;
    }
    double penUnitCode(int, int) const override { return 0.0; }
};

struct Acquisition : scripts::ScriptAcquisition {
    qint32 counts = 0;
    int pauses = 0;
    bool unloading = false;
    bool active = false;
    bool paused = false;
    qint32 Counts() const override { return counts; }
    // Pauses, or resumes while paused, as the main window's command does.
    void Pause_Click() override {
        ++pauses;
        paused = !paused;
    }
    bool unloadingAll() const override { return unloading; }
    bool acquisitionActive() const override { return active; }
    bool acquisitionPaused() const override { return paused; }
};

struct Links : scripts::ScriptLinks {
    std::vector<std::pair<int, QByteArray>> sent;  // server, message
    std::vector<QByteArray> remote;
    void sendToDataServer(int server, const QByteArray& m) override {
        sent.emplace_back(server, m);
    }
    void sendToRemoteClients(const QByteArray& m) override { remote.push_back(m); }
};

struct DeviceControls : scripts::ScriptDeviceControls {
    int units = 1;
    std::map<int, float> potentials;
    QString potential;
    std::map<comm::ElectrodeControl, int> switches;
    int InstalledUnits() const override { return units; }
    float Potentials(int unit) const override {
        const auto it = potentials.find(unit);
        return it == potentials.end() ? 0.0f : it->second;
    }
    void setPotentials(int unit, float mv) override { potentials[unit] = mv; }
    QString potentialText() const override { return potential; }
    void setPotentialText(const QString& t) override { potential = t; }
    void setSwitchValue(comm::ElectrodeControl c, int v) override { switches[c] = v; }
};

// Rows of an unknown class ("Mark") recorded with the test clock when run:
// the order and the times of the steps.
struct Marks : scripts::StepHandler {
    // Has to be set before the first step runs, as executeStep uses it unchecked; a null `clock`
    // is allowed and gives time 0.
    const scripts::ScriptModel* model = nullptr;
    const qint64* clock = nullptr;
    std::vector<std::pair<QString, qint64>> seen;  // Action, time
    void executeStep(int row, scripts::StepClass) override {
        seen.emplace_back(model->table().actionOf(row), clock ? *clock : 0);
    }
    QStringList actions() const {
        QStringList a;
        for (const auto& s : seen) a << s.first;
        return a;
    }
};

// A script file's bytes from rows of {Class, Action, Value1, Value2, Value3}.
inline QByteArray scriptBytes(const std::vector<QStringList>& rows, int count = -1) {
    // The header's count includes the closing row: two rows give 3. A `count` of 0 or more is
    // written as it is, so a test can make a header that disagrees with the rows.
    QByteArray b = "\"Nr. of Events\"," +
                   QByteArray::number(count < 0 ? int(rows.size()) + 1 : count) +
                   ",\"Version 4.16\"\r\n";
    int i = 0;
    for (QStringList r : rows) {
        while (r.size() < 5) r << QString();
        b += "\"" + QByteArray::number(++i) + "\",\"0\"";
        for (const QString& f : r) b += ",\"" + f.toLatin1() + "\"";
        b += "\r\n";
    }
    // The closing row has the next number and six empty fields.
    b += "\"" + QByteArray::number(++i) + "\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    return b;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills a script table from rows of Class, Action, Value1..Value3; the other
// rows are empty.
inline void setRows(scripts::EventTable& t, const std::vector<QStringList>& rows) {
    // Clears the steps of an earlier call, which fewer new rows would otherwise leave standing
    // behind them.
    t.fill(QString());
    int i = 0;
    for (const QStringList& r : rows) {
        ++i;
        t.setField(i, scripts::kReservedField, QStringLiteral("0"));
        for (int f = 0; f < r.size(); ++f) t.setField(i, scripts::kClassField + f, r.at(f));
    }
}

inline QString writeScript(const QTemporaryDir& dir, const QString& name,
                           const std::vector<QStringList>& rows) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    // The path is returned even if the file could not be opened. On success the bytes are written
    // out by the return, because QFile closes as it goes out of scope.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(scriptBytes(rows));
    return path;
}

// The window-free runner with every neighbour faked, on the test's clock.
struct Runner {
    // Members are built in the order written here, and initialisers below refer to earlier ones:
    // `model` needs `state` and `servers`, `runner` needs `model` and `timer`. Keep to that order
    // when adding members.
    shell::ProgramState state;
    shell::ServerSettings servers;
    comm::ServerInfo info;
    scripts::ScriptModel model{state, servers};
    FakeTimer timer;
    scripts::ScriptRunner runner{model, servers, &timer};
    scripts::SystemFlowActions flow{runner};
    scripts::DataServerCommands commands{model};
    scripts::CncActions cnc{model};
    View view;
    MessageWindow window;
    Dialogs dialogs;
    Charts charts;
    Acquisition acquisition;
    Links links;
    DeviceControls controls;
    Marks marks;
    qint64 clock = 0;  // ms since the run started

    Runner() {
        servers.PrimaryServer = QStringLiteral("Ryx_Server");
        servers.AdditionalServer = QStringLiteral("none");
        servers.ThirdServer = QStringLiteral("none");
        model.setView(&view);
        model.setDialogs(&dialogs);
        model.setServerInfo(&info);
        runner.setMessageWindow(&window);
        runner.setCharts(&charts);
        // The three server classes share one handler object, so their effects land in the same
        // `links` and `controls`.
        runner.setHandler(scripts::StepClass::System, &flow);
        runner.setHandler(scripts::StepClass::PrimaryServer, &commands);
        runner.setHandler(scripts::StepClass::AdditionalServer, &commands);
        runner.setHandler(scripts::StepClass::ThirdServer, &commands);
        runner.setHandler(scripts::StepClass::Cnc, &cnc);
        runner.setHandler(scripts::StepClass::None, &marks);
        flow.setAcquisition(&acquisition);
        commands.setLinks(&links);
        commands.setDeviceControls(&controls);
        cnc.setLinks(&links);
        cnc.setAcquisition(&acquisition);
        marks.model = &model;
        marks.clock = &clock;
    }

    // Rows 1.. of {Class, Action, Value1, Value2, Value3}; the rest empty.
    void setRows(const std::vector<QStringList>& rows) {
        model.table().fill(QString());
        int i = 0;
        for (const QStringList& r : rows) {
            ++i;
            model.table().setField(i, scripts::kReservedField, QStringLiteral("0"));
            for (int f = 0; f < r.size() && f < 5; ++f) {
                model.table().setField(i, scripts::kClassField + f, r.at(f));
            }
        }
    }

    // Fires the step timer as its intervals pass, until it stays off or
    // `limitMs` of test time have passed. Returns the ticks run.
    int run(qint64 limitMs = 3600 * 1000, int maxTicks = 100000) {
        int ticks = 0;
        // `limitMs` is compared with the whole clock, not with the time spent in this call, so a
        // second call goes on towards the same limit. Steps of 10 ms with a limit of 25 tick at 10
        // and 20 and return 2, as 30 would pass it. An interval of 0 does not move the clock, so
        // `maxTicks` then bounds the loop.
        while (timer.active && ticks < maxTicks && clock + timer.ms <= limitMs) {
            // The clock moves before the tick so that a step sees the time at which its timer
            // fires. The interval is read anew on each round, as a tick may change it.
            clock += timer.ms;
            ++ticks;
            runner.tick();
        }
        return ticks;
    }

    void start() {
        // Of the test's records only the clock is set back here; `marks.seen`, for one, keeps what
        // earlier runs left.
        clock = 0;
        runner.startRun();
    }
};

}  // namespace scriptfakes
