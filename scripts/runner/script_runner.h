#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "comm/line_receivers.h"
#include "comm/remote_interfaces.h"
#include "scripts/runner/runner_services.h"
#include "scripts/runner/script_model.h"
#include "shell/text_limits.h"

namespace shell {
struct ServerSettings;
}

namespace scripts {

// What a script row is, by the order in which `executeEvent` tests its Class
// and Action; the first test that holds decides.
enum class StepClass {
    Condition,         // Class begins with "IF"
    AddPotential,      // Action contains "Add Potential to"
    AddData,           // Action contains "Add data to"
    ClearData,         // Action contains "Clear data from "
    ClearFitData,      // "Clear Fit Data"
    MakeFit,           // "Make Fit"
    CopyLastFit,       // "Copy Last Fit to"
    FitFunctionValue,  // "Fit-function value to"
    SubScriptEnd,      // Class empty
    Cnc,               // "Bortel CNC"
    TransformPen,      // "X-form Pen"
    CopyPenData,       // "Copy Pen Data"
    PastePenData,      // "Paste Pen Data"
    CalibratePen,      // "Calibrate Pen"
    Graphs,            // "Graphs"
    Variables,         // "Variables"
    System,            // "System"
    ComPort,           // "COM-Port"
    PrimaryServer,     // the primary data server's name
    AdditionalServer,  // the additional data server's name
    ThirdServer,       // the third data server's name
    SyringePump,       // "Syringe Pump"
    None,              // anything else: nothing is done
};
constexpr int kStepClasses = int(StepClass::None) + 1;

StepClass classifyStep(const QString& cls, const QString& action,
                       const shell::ServerSettings& servers);

// Carries out the rows of one or more step classes. The runner hands a row to
// the handler set for its class; a class without a handler does nothing.
class StepHandler {
public:
    virtual ~StepHandler() = default;
    virtual void executeStep(int nrEvent, StepClass kind) = 0;
};

// The step timer `EventTimer` on a QTimer.
class QtEventTimer : public EventTimer {
public:
    explicit QtEventTimer(std::function<void()> onTick);
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

// The script runner: one step per tick of the step timer. A tick chooses the
// pause before the next one (10 ms, a short wait, or one tick of a long wait),
// runs the row through `executeEvent`, moves on, and starts the timer again
// unless the row holds the run (a prompt, "Wait for ...", a step that waits for
// a data row) or the script has ended.
//
// `executeEvent` marks the row, shows it in the status panel and dispatches it
// by its class: conditions, variables and the end of a sub-script are its
// own; every other class goes to the handler set for it.
class ScriptRunner : public QObject,
                     public comm::ScriptWaitReceiver,
                     public comm::RemoteScriptVariables {
    Q_OBJECT

public:
    // Consecutive restarts at row 1 that one tick runs before it leaves the
    // rest to the next tick, so that a script restarting itself keeps the
    // program responsive.
    static constexpr int kSameTickRuns = 100;
    static constexpr int kStepPauseMs = 10;
    // A wait longer than this many seconds runs on ticks of at most this length.
    static constexpr double kLongWaitSeconds = 30.0;

    // `timer` null: a QTimer of the runner's own.
    ScriptRunner(ScriptModel& model, const shell::ServerSettings& servers,
                 EventTimer* timer = nullptr, QObject* parent = nullptr);
    ~ScriptRunner() override;

    ScriptModel& model() { return m_model; }
    EventTimer& eventTimer() { return *m_timer; }

    void setHandler(StepClass kind, StepHandler* handler);
    void setMessageWindow(MessageWindow* window) { m_window = window; }
    MessageWindow* messageWindow() const { return m_window; }
    // The chart windows, for the conditions on pens.
    void setCharts(comm::RemoteChartValues* charts) { m_charts = charts; }

    // --- The run ---
    // One tick of the step timer.
    void tick();
    // Carries out one row; 1 when it was processed (whatever its class), 0
    // for a number outside 1..99 (nothing is done).
    double executeEvent(int nrEvent);
    // The "!" button: the row once, without the timer.
    void executeNow(int row);
    // `resetCounters`, then the timer at 10 ms started: the script runs from its top.
    void startRun();
    // The timer stopped; the script stays where it is.
    void stopTimer();
    // A new recording: no wait counted, step 0, the open table the script of
    // its level, back to level 0 (reading the top-level script again when
    // another level was open), the saved jump counters of levels 1..99 cleared,
    // the timer's interval 10 ms.
    void resetScriptPosition();
    // The run counts as going ("StopScript" enabled, "RunScript" not) or not.
    void setRunning(bool running);
    bool running() const { return m_running; }
    bool inTick() const { return m_inTick; }

    // --- comm::ScriptWaitReceiver ---
    int currentStep() const override { return m_model.CurrentStep; }
    QString eventAction(int row) const override { return m_model.table().actionOf(row); }
    void switchEventTimerOn() override;

    // --- comm::RemoteScriptVariables ---
    QString ScriptVar(int index) const override { return m_model.ScriptVar(index); }
    void setScriptVar(int index, const QString& value) override {
        m_model.setScriptVar(index, value);
    }

    // --- For the step handlers ---
    // The run continues at the row that `target` names (1..99; 100 and more
    // end the run, 0 and less mean row 1). A target that is no number changes
    // nothing.
    void jumpTo(const QString& target);
    // The step just run leaves the timer off; whoever ends the hold starts it.
    void holdRun() { m_hold = true; }
    // The hold of row `heldRow` ends: the run goes on with the row after it,
    // unless the run was stopped or sent elsewhere meanwhile ("StopScript",
    // a step that stopped it, a new start).
    void endHold(int heldRow);
    // The step stops the run and says why.
    void stopRun(const QString& why);
    // The step ends the run without a word (the program is closing).
    void haltRun();
    // A step that cannot be carried out is skipped; the message window says so.
    void reportSkippedStep(int row, const QString& why);
    // The "Prompt User" row whose Value2 the message window's Cancel takes.
    void setPromptRow(int row) { m_promptRow = row; }

    // --- The message window's buttons ---
    // `Relaunch`: true only after a "Prompt User" step; OK and Cancel then
    // start the timer again.
    bool Relaunch = false;
    void messageOk();
    void messageCancel();

    // "Step:" n " " or "Script Level:" level " Step:" n " ".
    QString stepText(int row) const;

signals:
    // The run ended with "Script completed ".
    void scriptCompleted();

private:
    void conditionOnVariable(int nrEvent);
    void conditionOnPen(int nrEvent);
    void variables(int nrEvent);
    void returnFromSubScript();
    void completeRun();
    // The wait of a "Wait" row; false when the tick ends without running it.
    bool waitTick(int row);

    ScriptModel& m_model;
    const shell::ServerSettings& m_servers;
    std::unique_ptr<EventTimer> m_ownTimer;
    EventTimer* m_timer = nullptr;
    std::array<StepHandler*, kStepClasses> m_handlers{};
    MessageWindow* m_window = nullptr;
    comm::RemoteChartValues* m_charts = nullptr;

    qint32 m_waitTickCount = 0;  // `WaitTickCount`
    bool m_running = false;
    bool m_inTick = false;
    bool m_hold = false;
    bool m_stopRequested = false;
    int m_promptRow = 0;
};

// A name as the reports of skipped steps show it: in double quotes.
inline QString quoted(const QString& text) {
    return QLatin1Char('"') + shell::excerpt(text) + QLatin1Char('"');
}

}  // namespace scripts
