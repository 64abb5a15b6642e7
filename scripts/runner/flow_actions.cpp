#include "scripts/runner/flow_actions.h"

#include <cmath>

#include "scripts/runner/script_values.h"
#include "shell/text_limits.h"

namespace scripts {

namespace {

const QString kRemainingJumps = QStringLiteral("Remaining jumps");

}  // namespace

SystemFlowActions::SystemFlowActions(ScriptRunner& runner, QObject* parent)
    : QObject(parent), m_runner(runner), m_model(runner.model()) {
    m_syncPoll.setInterval(kSyncPollMs);
    connect(&m_syncPoll, &QTimer::timeout, this, &SystemFlowActions::syncPoll);
}

void SystemFlowActions::executeStep(int nrEvent, StepClass kind) {
    if (kind != StepClass::System) return;
    const QString action = m_model.table().actionOf(nrEvent);
    const auto is = [&action](const char* name) { return action == QLatin1String(name); };
    if (is("Jump to")) {
        jumpTo(nrEvent);
    } else if (is("Execute Script")) {
        executeScript(nrEvent);
    } else if (is("Sync to Count")) {
        syncToCount(nrEvent);
    } else if (is("Prompt User")) {
        promptUser(nrEvent);
    } else if (is("Inform User")) {
        informUser(nrEvent);
    } else if (is("Beep")) {
        if (MessageWindow* w = m_runner.messageWindow()) w->beep();
    } else if (is("Wait") || is("Do nothing")) {
        // The step timer carries out the wait.
    } else if (m_further) {
        m_further->executeStep(nrEvent, kind);
    }
}

// Value1 the row to go to, Value2 the number of jumps (empty: no limit). The
// counter in field 6 counts the jumps down; at 0 the run passes once and the
// counter is armed again for the next time the row is reached.
void SystemFlowActions::jumpTo(int nrEvent) {
    EventTable& t = m_model.table();
    const shell::DecimalChars& dc = m_model.decimalChars();
    ScriptView& v = m_model.view();
    const QString count = m_model.eventValue(2, nrEvent);

    if (!count.isEmpty()) {
        if (!toDouble(count, dc)) {
            // Taken as "no limit" this would loop for ever.
            m_runner.stopRun(QStringLiteral("Step %1 \"Jump to\": the number of jumps \"%2\" is "
                                            "no number; the script is stopped.")
                                 .arg(nrEvent)
                                 .arg(shell::excerpt(count)));
            return;
        }
        std::optional<double> counter = toDouble(t.field(nrEvent, kJumpCounterField), dc);
        if (!counter) {
            // Not armed yet (a row run before the start of its script).
            m_model.loadJumpCounter(nrEvent);
            counter = toDouble(t.field(nrEvent, kJumpCounterField), dc);
        }
        if (!counter || *counter <= 0) {
            m_model.loadJumpCounter(nrEvent);
            v.setValue3Cell(nrEvent, QString(), QString());
            return;
        }
        t.setField(nrEvent, kJumpCounterField, shell::doubleText(*counter - 1, dc));
    }

    m_runner.jumpTo(m_model.eventValue(1, nrEvent));
    const QString counter = t.field(nrEvent, kJumpCounterField);
    v.setValue3Cell(nrEvent, toDouble(counter, dc) ? counter : QString(), kRemainingJumps);
}

// Value1 the script file; Value2 1 hands over for good, empty or 0 calls it
// and comes back after its last row.
void SystemFlowActions::executeScript(int nrEvent) {
    ScriptModel& m = m_model;
    const shell::DecimalChars& dc = m.decimalChars();
    const QString file = m.eventText(1, nrEvent);
    const QString mode = m.eventValue(2, nrEvent);

    if (!mode.isEmpty()) {
        const std::optional<double> n = toDouble(mode, dc);
        if (!n) {
            m_runner.reportSkippedStep(
                nrEvent,
                QStringLiteral("\"Execute Script\": Value2 \"%1\" is neither 1 (hand over) "
                               "nor empty or 0 (call)")
                    .arg(shell::excerpt(mode)));
            return;
        }
        if (*n == 1.0) {
            m.OpenEventFile(file);
            m.ScriptLevel = 0;
            m.ScriptFiles[0].clear();
            m.view().setScriptUpVisible(false);
            m.CurrentStep = 0;
            return;
        }
    }

    if (m.ScriptLevel < 0 || m.ScriptLevel > kMaxScriptLevel) {
        m_runner.reportSkippedStep(
            nrEvent, QStringLiteral("\"Execute Script\": sub-scripts nest no deeper than %1 levels")
                         .arg(kMaxScriptLevel + 1));
        return;
    }
    const std::size_t level = std::size_t(m.ScriptLevel);
    for (int i = 1; i <= kMaxEventRows; ++i) {
        const std::optional<double> counter = toDouble(m.table().field(i, kJumpCounterField), dc);
        if (counter && std::fabs(*counter) < 2147483647.0) {
            m.JumpCounters[level][std::size_t(i)] = qint32(std::nearbyint(*counter));
        }
    }
    m.ScriptFiles[level] = m.ScriptFileName();
    m.LevelSteps[level] = m.CurrentStep;
    m.OpenEventFile(file);
    ++m.ScriptLevel;
    m.view().setScriptUpVisible(true);
    m.CurrentStep = 0;
}

// Holds the run until the acquisition has delivered one more row, the run is
// stopped or the program closes; the step timer stays off meanwhile.
void SystemFlowActions::syncToCount(int nrEvent) {
    m_syncStart = m_acquisition ? m_acquisition->Counts() : 0;
    m_syncRow = nrEvent;
    m_syncFromTick = m_runner.inTick();
    if (m_syncFromTick) m_runner.holdRun();
    m_syncPoll.start();
}

void SystemFlowActions::syncPoll() {
    if (m_acquisition && m_acquisition->unloadingAll()) {
        m_syncPoll.stop();
        return;
    }
    if (!m_runner.running()) {
        // "StopScript" ends the run here; a "Stop" of the acquisition (the
        // script's own, too) only ends the wait, and the run goes on.
        m_syncPoll.stop();
        if (m_syncFromTick) m_runner.endHold(m_syncRow);
        return;
    }
    if (!m_acquisition || m_acquisition->Counts() == m_syncStart) return;
    m_syncPoll.stop();
    if (m_syncFromTick) m_runner.switchEventTimerOn();
}

// Value1 the message; Value2 the row to go on at when the user answers Cancel
// (0 or empty: OK only). The run waits for the answer.
void SystemFlowActions::promptUser(int nrEvent) {
    const std::optional<int> cancelRow =
        toInteger16(m_model.eventValue(2, nrEvent), m_model.decimalChars());
    m_runner.setPromptRow(nrEvent);
    if (MessageWindow* w = m_runner.messageWindow()) {
        w->showMessage(QStringLiteral("Prompt"), m_model.eventText(1, nrEvent),
                       cancelRow && *cancelRow != 0, true);
    }
}

// Value1 the message; the run goes on while it beeps until OK.
void SystemFlowActions::informUser(int nrEvent) {
    if (MessageWindow* w = m_runner.messageWindow()) {
        w->showMessage(QStringLiteral("Information"), m_model.eventText(1, nrEvent), false, true);
    }
}

}  // namespace scripts
