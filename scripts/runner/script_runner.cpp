/*
 * Runs a script table row by row, driven by a timer. On each timeout tick takes the current row,
 * lets waitTick set the pause of a wait, runs the row through executeEvent, advances CurrentStep
 * and then starts the timer, leaves it off or completes the run. executeEvent handles conditions,
 * variables and the end of a sub-script here and passes other classes to registered handlers.
 * Position and script level live in the shared ScriptModel, so a jump is a change of CurrentStep
 * made before tick advances it.
 */
#include "scripts/runner/script_runner.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scripts/runner/script_values.h"
#include "shell/program_state.h"
#include "shell/text_limits.h"
#include "shell/time_span.h"

namespace scripts {

namespace {

const QString kWait = QStringLiteral("Wait");
const QString kWaitFor = QStringLiteral("Wait for ");
const QString kPromptUser = QStringLiteral("Prompt User");
const QString kJumpTo = QStringLiteral("Jump to");
const QString kRemainingWait = QStringLiteral("Remaining waiting time");

bool is(const QString& text, const char* name) { return text == QLatin1String(name); }

}  // namespace

// The order of the tests decides rows that fit several. An Action containing "Add data to" wins
// over a Class naming a server, and a server called "Graphs" is never reached, because the fixed
// name matches first.
StepClass classifyStep(const QString& cls, const QString& action,
                       const shell::ServerSettings& servers) {
    if (cls.startsWith(QLatin1String("IF"))) return StepClass::Condition;
    if (action.contains(QLatin1String("Add Potential to"))) return StepClass::AddPotential;
    if (action.contains(QLatin1String("Add data to"))) return StepClass::AddData;
    if (action.contains(QLatin1String("Clear data from "))) return StepClass::ClearData;
    if (is(cls, "Clear Fit Data")) return StepClass::ClearFitData;
    if (is(cls, "Make Fit")) return StepClass::MakeFit;
    if (is(cls, "Copy Last Fit to")) return StepClass::CopyLastFit;
    if (is(cls, "Fit-function value to")) return StepClass::FitFunctionValue;
    // Must stay ahead of the server comparisons: a server whose configured name is empty would
    // otherwise claim the rows that end a sub-script.
    if (cls.isEmpty()) return StepClass::SubScriptEnd;
    if (is(cls, "Bortel CNC")) return StepClass::Cnc;
    if (is(cls, "X-form Pen")) return StepClass::TransformPen;
    if (is(cls, "Copy Pen Data")) return StepClass::CopyPenData;
    if (is(cls, "Paste Pen Data")) return StepClass::PastePenData;
    if (is(cls, "Calibrate Pen")) return StepClass::CalibratePen;
    if (is(cls, "Graphs")) return StepClass::Graphs;
    if (is(cls, "Variables")) return StepClass::Variables;
    if (is(cls, "System")) return StepClass::System;
    if (is(cls, "COM-Port")) return StepClass::ComPort;
    if (cls == servers.PrimaryServer) return StepClass::PrimaryServer;
    if (cls == servers.AdditionalServer) return StepClass::AdditionalServer;
    if (cls == servers.ThirdServer) return StepClass::ThirdServer;
    if (is(cls, "Syringe Pump")) return StepClass::SyringePump;
    return StepClass::None;
}

QtEventTimer::QtEventTimer(std::function<void()> onTick) {
    m_timer.setInterval(ScriptRunner::kStepPauseMs);
    // A coarse timer may fire up to 5 % of its interval early or late (1.5 s
    // of a 30 s tick): the script's waits keep their time to the millisecond.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
}

ScriptRunner::ScriptRunner(ScriptModel& model, const shell::ServerSettings& servers,
                           EventTimer* timer, QObject* parent)
    : QObject(parent), m_model(model), m_servers(servers), m_timer(timer) {
    // A timer passed in stays the caller's and is not connected to tick here, so its owner has to
    // call tick on each timeout.
    if (!m_timer) {
        m_ownTimer = std::make_unique<QtEventTimer>([this] { tick(); });
        m_timer = m_ownTimer.get();
    }
}

ScriptRunner::~ScriptRunner() = default;

// The pointer is kept without ownership, and null removes a handler. executeEvent serves
// Condition, SubScriptEnd and Variables itself, so a handler set for one of these is never called.
void ScriptRunner::setHandler(StepClass kind, StepHandler* handler) {
    m_handlers[std::size_t(kind)] = handler;
}

QString ScriptRunner::stepText(int row) const {
    if (m_model.ScriptLevel != 0) {
        return QStringLiteral("Script Level:%1 Step:%2 ").arg(m_model.ScriptLevel).arg(row);
    }
    return QStringLiteral("Step:%1 ").arg(row);
}

// ---------------------------------------------------------------------------
// Run control

void ScriptRunner::startRun() {
    m_model.resetCounters();
    m_timer->setInterval(kStepPauseMs);
    m_timer->start();
    setRunning(true);
}

void ScriptRunner::stopTimer() { m_timer->stop(); }

void ScriptRunner::resetScriptPosition() {
    ScriptModel& m = m_model;
    m.tickCounter = 0;
    m.CurrentStep = 0;
    // Stored before the level changes, so that the name lands in the slot of the level still open.
    m.ScriptFiles[std::size_t(std::clamp(m.ScriptLevel, 0, kMaxScriptLevel))] = m.ScriptFileName();
    m.LevelSteps[0] = 1;
    if (m.ScriptLevel != 0) {
        m.ScriptLevel = 0;
        m.view().setScriptUpVisible(false);
        m.OpenEventFile(m.ScriptFiles[0]);
    }
    for (int level = 1; level <= kMaxScriptLevel; ++level) {
        m.JumpCounters[std::size_t(level)].fill(0);
    }
    m_timer->setInterval(kStepPauseMs);
}

void ScriptRunner::setRunning(bool running) {
    m_running = running;
    m_model.view().setRunButtons(running);
}

void ScriptRunner::switchEventTimerOn() {
    // Starting a QTimer that already runs begins its interval again, which would lengthen a pause
    // under way.
    if (!m_timer->isActive()) m_timer->start();
}

void ScriptRunner::endHold(int heldRow) {
    // tick has already moved past the held row, so a hold of row 5 ends only while CurrentStep is
    // 6. A call made while row 5 is still executing finds 5 and does nothing.
    if (m_stopRequested || m_model.CurrentStep != heldRow + 1) return;
    switchEventTimerOn();
}

void ScriptRunner::completeRun() {
    m_timer->stop();
    setRunning(false);
    ScriptView& v = m_model.view();
    v.setScriptInfo(QStringLiteral("Script completed "));
    v.setScriptInfoToolTip(QString());
    // Emitted last, with the timer off and running() already false, so a slot that starts another
    // run is not undone here.
    emit scriptCompleted();
}

void ScriptRunner::stopRun(const QString& why) {
    m_timer->stop();
    // Makes a tick that is still executing this step return without starting the timer. The flag
    // stays set until the next tick, so endHold does not revive a stopped run.
    m_stopRequested = true;
    setRunning(false);
    ScriptView& v = m_model.view();
    v.setScriptInfo(QStringLiteral("Script stopped"));
    v.setScriptInfoToolTip(why);
    if (m_window) m_window->showMessage(QStringLiteral("Information"), why, false, false);
}

void ScriptRunner::haltRun() {
    m_timer->stop();
    m_stopRequested = true;
    setRunning(false);
}

void ScriptRunner::reportSkippedStep(int row, const QString& why) {
    const QString report = QStringLiteral("Step %1 skipped: %2").arg(row).arg(why);
    m_model.view().setScriptInfoToolTip(report);
    if (!m_window) return;
    // A prompt or an earlier report that is still up keeps its caption and
    // buttons; a step repeated in a loop is reported once.
    if (m_window->isShown()) {
        if (!m_window->text().contains(report)) m_window->appendText(report);
        return;
    }
    m_window->showMessage(QStringLiteral("Information"), report, false, false);
}

void ScriptRunner::jumpTo(const QString& target) {
    const std::optional<int> row = toInteger16(target, m_model.decimalChars());
    if (!row) return;
    // One less than the target, because tick adds one after the step: "5" stores 4 and row 5 runs
    // next. "250" is clamped to 100 and stores 99, so tick arrives past the last row and ends the
    // run.
    m_model.CurrentStep = std::clamp(*row, 1, kMaxEventRows + 1) - 1;
}

// ---------------------------------------------------------------------------
// The tick

bool ScriptRunner::waitTick(int row) {
    ScriptModel& m = m_model;
    ScriptView& v = m.view();
    v.markRunningRow(row);
    v.setScriptInfo(stepText(row));
    // The value is read again on each tick, so an edit during a long wait changes the rest of it.
    // A parsed 1.25 minutes becomes 75 s.
    const double s = 60.0 * shell::ParseTimeSpan(m.eventValue(1, row), m.decimalChars());

    if (s > kLongWaitSeconds) {
        ++m.tickCounter;
        // Adding 0.4999 before rounding nearly rounds up but leaves whole multiples alone: 60 s
        // gives 2.4999 and 2 ticks, 75 s gives 2.9999 and 3 ticks of 25 s. Those come at 0, 25 and
        // 50 s, and the next row at 75 s.
        const double ticks = std::nearbyint(s / kLongWaitSeconds + 0.4999);
        m_waitTickCount = ticks >= double(std::numeric_limits<qint32>::max())
                              ? std::numeric_limits<qint32>::max()
                              : qint32(ticks);
        const double tickSeconds = s / m_waitTickCount;
        m_timer->setInterval(int(std::trunc(tickSeconds * 1000.0)));
        if (m.tickCounter < m_waitTickCount) {
            m_timer->start();
            // Only the whole seconds of a tick count, so the rest shown can fall short: 70 s runs
            // as 3 ticks of 23.33 s and shows 46 s after the first.
            const double remaining =
                std::trunc(tickSeconds) * double(m_waitTickCount - m.tickCounter);
            const QString cell =
                QStringLiteral("> ") +
                shell::FormatTimeSpan(QString::number(remaining, 'f', 0), m.decimalChars());
            v.setValue3Cell(row, cell, kRemainingWait);
            v.setScriptInfoToolTip(kRemainingWait + QLatin1Char(' ') + cell);
            return false;
        }
        m.tickCounter = 0;
        v.setValue3Cell(row, QString(), QString());
        v.setScriptInfoToolTip(QString());
        return true;
    }

    const double ms = std::trunc(s * 1000.0);
    m_timer->setInterval(ms >= 1.0 ? int(ms) : kStepPauseMs);
    m.tickCounter = 0;
    v.setValue3Cell(row, QString(), QString());
    if (m.CurrentStep == 1) m_timer->start();
    return true;
}

void ScriptRunner::tick() {
    // A nested event loop (a message box of a step) may fire the timer again:
    // the tick that runs decides alone.
    if (m_inTick) return;
    m_inTick = true;
    // Clears the flag on every return path below; left set, it would block all later ticks.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    ScriptModel& m = m_model;
    const EventTable& t = m.table();
    ScriptView& v = m.view();
    QString executedAction;
    int executedRow = 0;
    m_hold = false;
    m_stopRequested = false;

    // Another pass follows only when the step leads back to row 1: jumpTo stores 0, the increment
    // makes it 1, and that row runs without a timer pause.
    for (int run = 0;; ++run) {
        if (m.CurrentStep == 0) m.CurrentStep = 1;
        // The timer repeats by itself, so it is stopped first and the run goes on only where a
        // branch below starts it again. Resetting the interval keeps an earlier wait from
        // stretching the next pause.
        m_timer->stop();
        m_timer->setInterval(kStepPauseMs);
        if (!EventTable::isRow(m.CurrentStep)) {
            completeRun();
            return;
        }
        const int row = m.CurrentStep;
        if (t.actionOf(row) == kWait) {
            if (!waitTick(row)) return;
        } else {
            // Drops the count of a wait left unfinished, so the next Wait row begins at its first
            // tick.
            m.tickCounter = 0;
        }
        // Taken before the step runs, because a step may open another script and the table then no
        // longer holds this row.
        executedAction = t.actionOf(row);
        executedRow = row;
        m_hold = false;
        executeEvent(row);
        ++m.CurrentStep;
        if (m_stopRequested) return;
        if (m.CurrentStep > 1) break;
        if (run + 1 >= kSameTickRuns) {
            m_timer->start();
            return;
        }
    }

    Relaunch = false;
    const int next = m.CurrentStep;
    const bool pastEnd = next > kMaxEventRows;
    // A Class of fewer than two characters counts as no step. In a sub-script the timer starts
    // even so, since running the empty row is what returns to the caller.
    if (pastEnd || t.classOf(next).size() > 1 || m.ScriptLevel > 0) {
        if (executedAction == kPromptUser) {
            Relaunch = true;
        } else if (!executedAction.startsWith(kWaitFor) && !m_hold) {
            m_timer->start();
        }
    }

    // The end of the top-level script: the next row has no class.
    if (!pastEnd && t.classOf(1).size() > 1 && m.ScriptLevel == 0 && t.classOf(next).size() <= 1) {
        if (m_hold) {
            // The hold ends first; the next tick runs the empty row and ends.
        } else if (executedAction == kWait) {
            // The wait runs out first, in the same way.
            m_timer->start();
        } else {
            completeRun();
            return;
        }
    }

    // executeEvent leaves the tool tip alone for a Wait row, so its text is set here and stays up
    // during the pause.
    if (next > 1 && executedAction == kWait) {
        v.setScriptInfo(stepText(executedRow));
        v.setScriptInfoToolTip(t.field(executedRow, kReservedField) + QLatin1Char(' ') +
                               t.classOf(executedRow) + QLatin1Char(' ') + t.actionOf(executedRow) +
                               QLatin1Char(' ') + t.rawValue(executedRow, 1));
    }

    if (pastEnd) completeRun();
}

void ScriptRunner::executeNow(int row) {
    if (!EventTable::isRow(row)) return;
    executeEvent(row);
}

// ---------------------------------------------------------------------------
// One step

double ScriptRunner::executeEvent(int nrEvent) {
    if (!EventTable::isRow(nrEvent)) return 0;
    ScriptView& v = m_model.view();
    const EventTable& t = m_model.table();
    const QString cls = t.classOf(nrEvent);
    const QString action = t.actionOf(nrEvent);

    v.markRunningRow(nrEvent);
    if (cls.size() > 1) {
        v.setScriptInfo(stepText(nrEvent));
        const QString head =
            t.field(nrEvent, kReservedField) + QLatin1Char(' ') + cls + QLatin1Char(' ') + action;
        if (action == kJumpTo) {
            v.setScriptInfoToolTip(head + QLatin1Char(' ') + t.field(nrEvent, kJumpCounterField) +
                                   QLatin1Char('x'));
        } else if (action != kWait) {
            v.setScriptInfoToolTip(head);
        }
    } else {
        v.setScriptInfo(QString());
        v.setScriptInfoToolTip(QString());
    }

    const StepClass kind = classifyStep(cls, action, m_servers);
    switch (kind) {
        case StepClass::Condition:
            // Exactly "IF A" to "IF D" test a script variable, so a pen named by one of these
            // letters alone is out of reach. Other classes, such as "IF Temp", are looked up among
            // the pens.
            if (cls.size() == 4 && cls.startsWith(QLatin1String("IF ")) && cls.at(3) >= 'A' &&
                cls.at(3) <= 'D') {
                conditionOnVariable(nrEvent);
            } else {
                conditionOnPen(nrEvent);
            }
            break;
        case StepClass::SubScriptEnd:
            returnFromSubScript();
            break;
        case StepClass::Variables:
            variables(nrEvent);
            break;
        default:
            if (StepHandler* h = m_handlers[std::size_t(kind)]) h->executeStep(nrEvent, kind);
            break;
    }
    return 1;
}

namespace {

// "<", ">" or "="; any other operator never holds.
bool compare(const QString& op, float left, float right) {
    if (op == QLatin1String("<")) return left < right;
    if (op == QLatin1String(">")) return left > right;
    // Equality is exact, but both sides are floats by now: a limit of "0.1" matches a pen holding
    // the float nearest to 0.1.
    if (op == QLatin1String("=")) return left == right;
    return false;
}

}  // namespace

void ScriptRunner::conditionOnVariable(int nrEvent) {
    const EventTable& t = m_model.table();
    const shell::DecimalChars& dc = m_model.decimalChars();
    const QString cls = t.classOf(nrEvent);
    const QString op = t.actionOf(nrEvent);
    // executeEvent has checked for four characters ending in A to D, so at(3) exists and "IF C"
    // gives index 2.
    const int index = cls.at(3).unicode() - 'A';
    const QString name(cls.at(3));
    const QString variable = m_model.ScriptVar(index);
    const QString value = m_model.eventValue(1, nrEvent);
    const std::optional<float> left = toSingle(variable, dc);
    const std::optional<float> right = toSingle(value, dc);
    // A comparison that cannot be made takes no jump.
    if (!left || !right) {
        QString why;
        // Texts are not compared: "abc" = "abc" ends here too, with a report and no jump.
        if (op == QLatin1String("=")) {
            why = QStringLiteral("String comparison (%1 = \"%2\", value \"%3\")")
                      .arg(name, shell::excerpt(variable), shell::excerpt(value));
        } else if (!left) {
            why = QStringLiteral("%1 holds no number (\"%2\")").arg(name, shell::excerpt(variable));
        } else {
            why = QStringLiteral("the value compared with is no number (\"%1\")")
                      .arg(shell::excerpt(value));
        }
        reportSkippedStep(nrEvent, cls + QLatin1Char(' ') + op + QStringLiteral(": ") + why);
        return;
    }
    if (compare(op, *left, *right)) jumpTo(m_model.eventValue(2, nrEvent));
}

void ScriptRunner::conditionOnPen(int nrEvent) {
    const EventTable& t = m_model.table();
    const QString cls = t.classOf(nrEvent);
    const QString op = t.actionOf(nrEvent);
    int chart = 0;
    int pen = -1;
    if (m_charts) {
        const int count = m_charts->NrChilds();
        // The first drawn pen of that name wins, so of two with the same name the one in the
        // lower-numbered chart is tested.
        for (int c = 1; c <= count && pen < 0; ++c) {
            for (int p = 0; p <= 3; ++p) {
                if (m_charts->penDrawFlag(c, p) == 1.0 &&
                    QStringLiteral("IF ") + m_charts->ChartName(c, p) == cls) {
                    chart = c;
                    pen = p;
                    break;
                }
            }
        }
    }
    // A hidden, renamed or absent pen cannot be tested: no jump.
    if (pen < 0 || !m_charts->Get_Values_Now(chart)) {
        reportSkippedStep(nrEvent, cls + QStringLiteral(": no drawn pen of that name"));
        return;
    }
    const float value = m_charts->penValue(chart, pen);
    const QString limit = m_model.eventValue(1, nrEvent);
    const std::optional<float> right = toSingle(limit, m_model.decimalChars());
    if (!right) {
        reportSkippedStep(nrEvent,
                          cls + QLatin1Char(' ') + op +
                              QStringLiteral(": the value compared with is no number (\"") + limit +
                              QStringLiteral("\")"));
        return;
    }
    if (compare(op, value, *right)) jumpTo(m_model.eventValue(2, nrEvent));
}

void ScriptRunner::variables(int nrEvent) {
    const QString action = m_model.table().actionOf(nrEvent);
    const shell::DecimalChars& dc = m_model.decimalChars();
    for (int i = 0; i <= 3; ++i) {
        const QString name(QChar('A' + i));
        if (action == QStringLiteral("Set ") + name) {
            m_model.setScriptVar(i, m_model.eventText(1, nrEvent));
            return;
        }
        if (action == QStringLiteral("Increment ") + name) {
            // An empty variable or one without a number stays as it is.
            const std::optional<float> add = toSingle(m_model.eventValue(1, nrEvent), dc);
            const std::optional<float> old = toSingle(m_model.ScriptVar(i), dc);
            if (!add || !old) return;
            const float sum = *old + *add;
            // A sum beyond the float range is infinite and is dropped, which keeps the old value;
            // "1.5" plus "2" stores 3.5.
            if (std::isfinite(sum)) m_model.setScriptVar(i, shell::singleText(sum, dc));
            return;
        }
    }
}

// At level 0 an empty row changes nothing here. Otherwise the calling script is opened again and
// CurrentStep takes the step saved for its level; tick then adds one, so a saved 7 goes on at row
// 8.
void ScriptRunner::returnFromSubScript() {
    ScriptModel& m = m_model;
    if (m.ScriptLevel <= 0) return;
    --m.ScriptLevel;
    const std::size_t level = std::size_t(std::min(m.ScriptLevel, kMaxScriptLevel));
    if (m.ScriptLevel == 0) m.view().setScriptUpVisible(false);
    m.OpenEventFile(m.ScriptFiles[level]);
    m.CurrentStep = m.LevelSteps[level];
    // Done after the file is opened, so that the saved counters go into the caller's rows.
    for (int i = 1; i <= kMaxEventRows; ++i) {
        m.table().setField(i, kJumpCounterField,
                           QString::number(m.JumpCounters[level][std::size_t(i)]));
    }
}

// ---------------------------------------------------------------------------
// Message window

void ScriptRunner::messageOk() {
    if (Relaunch) m_timer->start();
}

void ScriptRunner::messageCancel() {
    const int row = m_promptRow > 0 ? m_promptRow : m_model.CurrentStep - 1;
    const std::optional<int> target =
        toInteger16(m_model.eventValue(2, row), m_model.decimalChars());
    // No increment follows outside a tick, so the target is stored unchanged, where jumpTo stores
    // one less: "12" makes the next tick run row 12. An unreadable target leaves the run on the
    // row after the prompt.
    if (target) m_model.CurrentStep = std::clamp(*target, 0, kMaxEventRows + 1);
    if (Relaunch) m_timer->start();
}

}  // namespace scripts
