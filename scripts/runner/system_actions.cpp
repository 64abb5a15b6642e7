/*
 * Carries out one System row of a script at a time: executeStep compares the row's Action text
 * with the names it knows and either calls a neighbour directly or hands the row number to a
 * helper. Values are read from the script model when the step runs, so a helper that writes to the
 * table changes what later reads see. The neighbours are plain pointers that may be null, and each
 * is tested before it is used.
 */
#include "scripts/runner/system_actions.h"

#include <QProcess>

#include "platform/power_control.h"
#include "platform/program_launcher.h"
#include "platform/window_control.h"
#include "recording/acquisition_state.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_files.h"
#include "scripts/runner/script_values.h"
#include "shell/main_window_services.h"
#include "shell/program_state.h"

namespace scripts {

namespace {

using Power = platform::PowerControl::Request;

// The colour of a first "Add Comment": red.
const QString kAddColour = QStringLiteral("255");

}  // namespace

// The model is the runner's own, and the runner and the program state are kept by reference, so
// both must outlive this object.
SystemActions::SystemActions(ScriptRunner& runner, shell::ProgramState& state,
                             NewLogNames::Exists exists)
    : m_runner(runner), m_model(runner.model()), m_state(state), m_names(std::move(exists)) {}

QStringList SystemActions::commandArguments(const QString& commandLine) {
    return QProcess::splitCommand(commandLine);
}

void SystemActions::notAvailable(int nrEvent, const QString& why) {
    m_runner.reportSkippedStep(nrEvent, why);
}

// A row of another class is left alone, and a System Action that matches no name below passes
// without effect or report.
void SystemActions::executeStep(int nrEvent, StepClass kind) {
    if (kind != StepClass::System) return;
    const QString action = m_model.table().actionOf(nrEvent);
    // The comparison is exact and case-sensitive, so "Lock PC" would not match "LOCK PC".
    const auto is = [&action](const char* name) { return action == QLatin1String(name); };
    ScriptMainWindow* main = m_n.mainWindow;
    platform::PowerControl* power = m_n.power;

    if (is("Prompt for Comment")) {
        addComment(nrEvent, true);
    } else if (is("Add Comment")) {
        addComment(nrEvent, false);
    } else if (is("Status bar message")) {
        if (main) main->setStatusText(m_model.eventText(1, nrEvent));
    } else if (is("Record")) {
        startAcquisition(nrEvent, true);
    } else if (is("Play")) {
        startAcquisition(nrEvent, false);
    } else if (is("Pause")) {
        // Pause and Resume share one click, so the state is tested first: a second "Pause" in a
        // row must not send the click that resumes.
        if (main && main->acquisitionActive() && !main->acquisitionPaused()) main->Pause_Click();
    } else if (is("Resume")) {
        if (main && main->acquisitionPaused()) main->Pause_Click();
    } else if (is("Stop")) {
        if (main) main->sstop_Click();
    } else if (is("Acquisition Rate")) {
        if (main) {
            // A value that is no number leaves the box as it is; the box's
            // text is applied in any case.
            const std::optional<float> rate =
                toSingle(m_model.eventValue(1, nrEvent), m_model.decimalChars());
            main->setAcquisitionRate(rate ? shell::singleText(*rate, m_model.decimalChars())
                                          : QString());
        }
    } else if (is("Set topmost")) {
        if (main) main->setTopmost();
    } else if (is("Run program")) {
        runProgram(nrEvent);
    } else if (is("Close window")) {
        closeWindow(nrEvent);
    } else if (is("Load INI File")) {
        if (main && !main->loadINI(m_model.eventText(1, nrEvent))) {
            notAvailable(nrEvent, QStringLiteral("\"Load INI File\": settings files are not "
                                                 "available in this program"));
        }
    } else if (is("Load ADVANCED DATA File")) {
        if (m_n.advanced) m_n.advanced->OpenAdvancedFile(m_model.eventText(1, nrEvent));
    } else if (is("Close LOG File")) {
        if (m_n.logFiles) m_n.logFiles->mnuCloseLog_Click();
    } else if (is("New LOG File")) {
        newLogFile(nrEvent);
    } else if (is("Export LOG File")) {
        exportLogFile(nrEvent);
    } else if (is("Print Report")) {
        if (main && !main->printReport()) {
            notAvailable(nrEvent, QStringLiteral("\"Print Report\": printing the report is not "
                                                 "available in this program"));
        }
    } else if (is("Exit") || is("Shutdown PC") || is("Restart PC")) {
        endProgram(action);
    } else if (is("Prevent Power Save")) {
        if (power) power->preventPowerSave();
    } else if (is("Enable Power Save")) {
        if (power) power->allowPowerSave();
    } else if (is("LOCK PC")) {
        if (power) power->request(Power::LockSession);
    } else if (is("MONITOR OFF")) {
        if (power) power->request(Power::MonitorOff);
    } else if (is("MONITOR ON")) {
        if (power) power->request(Power::MonitorOn);
    } else if (is("STANDBY")) {
        if (power) power->request(Power::Suspend);
    } else if (is("HIBERNATE")) {
        if (power) power->request(Power::Hibernate);
    } else if (is("Send Message")) {
        notAvailable(nrEvent, QStringLiteral("\"Send Message\" has no counterpart on this "
                                             "system; nothing was sent to %1")
                                  .arg(quoted(m_model.eventText(1, nrEvent))));
    }
}

// A comment at the newest row's time ("Prompt for Comment", then the comment
// editor) or at the time since the acquisition started ("Add Comment").
void SystemActions::addComment(int nrEvent, bool prompt) {
    if (!m_n.comments) return;
    const shell::DecimalChars& dc = m_model.decimalChars();
    QString time;
    if (prompt) {
        const float minutes = m_n.buffer ? m_n.buffer->RowTime(m_n.buffer->Rows()) : 0.0f;
        time = shell::singleText(minutes, dc);
    } else {
        // Before any acquisition there is no start to count from.
        double minutes = 0.0;
        if (m_n.acquisition && m_n.clock && m_n.acquisition->startTime.isValid()) {
            // Milliseconds to minutes: 90000 ms after the start gives 1.5.
            minutes = double(m_n.acquisition->startTime.msecsTo(m_n.clock->now())) / 60000.0;
        }
        time = shell::doubleText(minutes, dc);
    }
    const int added =
        m_n.comments->addComment(time, m_model.eventText(1, nrEvent),
                                 prompt ? recording::CommentsTable::kWhite : kAddColour);
    // The editor opens only if addComment returned something other than 0; "Add Comment" does not
    // open it, whatever the result.
    if (added != 0 && prompt) m_n.comments->EditComment();
}

// Every start of the acquisition puts the script back to row 1 of the top
// script. A "Record" or "Play" in that row would then run for ever: the run
// goes on with row 2 instead.
void SystemActions::startAcquisition(int nrEvent, bool record) {
    if (!m_n.mainWindow) return;
    // Noted before the click, because the click itself moves the script back. Only row 1 of the
    // top script would meet itself again as the next step.
    const bool topRowOne = nrEvent == 1 && m_model.ScriptLevel == 0;
    if (record) {
        m_runner.stopTimer();
        m_n.mainWindow->Record_Click();
    } else {
        m_n.mainWindow->Play_Click();
    }
    // CurrentStep 1 counts row 1 as done, so the next step is row 2. The level is tested again so
    // that the step is set only if the run is still in the top script after the click.
    if (topRowOne && m_model.ScriptLevel == 0) m_model.CurrentStep = 1;
}

void SystemActions::runProgram(int nrEvent) {
    if (!m_n.launcher) return;
    QStringList words = commandArguments(m_model.eventText(1, nrEvent));
    // An empty or blank command line has no first word, and takeFirst needs a list that is not
    // empty.
    if (words.isEmpty()) return;
    const QString program = words.takeFirst();
    m_n.launcher->start(program, words);
}

void SystemActions::closeWindow(int nrEvent) {
    if (!m_n.windows) return;
    const QString title = m_model.eventText(1, nrEvent);
    if (m_n.windows->closeWindow(title) == platform::WindowControl::CloseResult::NotAvailable) {
        notAvailable(nrEvent,
                     QStringLiteral("\"Close window\" %1: closing another program's window is not "
                                    "available on this desktop (it takes X11 and the program "
                                    "wmctrl)")
                         .arg(quoted(title)));
    }
}

void SystemActions::newLogFile(int nrEvent) {
    shell::LogFileService* files = m_n.logFiles;
    if (!files) return;
    if (files->logFileOpen()) files->mnuCloseLog_Click();
    // Fewer than four characters count as no name, so an empty value and "ab" both get an unnamed
    // path.
    if (m_model.eventText(1, nrEvent).size() < 4) {
        // The next unnamed file; the script keeps the name and counts on from it.
        m_model.table().setField(
            nrEvent, kValue1Field,
            recording::unnamedLogPath(files->unnamedLogFolder(), files->NextFreeUnnamedFile()));
    }
    // The value is read again here because the branch above may just have replaced it.
    files->makeNewLOGFile(m_names.nextName(m_model.eventText(1, nrEvent), m_model.decimalChars()));
}

void SystemActions::exportLogFile(int nrEvent) {
    if (!m_n.mainWindow) return;
    const QString log = m_n.mainWindow->LogFileName();
    // The last four characters are cut whatever they are: "run1.log" becomes "run1.tab". A shorter
    // log name leaves ExportFileName as it was, and the export below uses that earlier name.
    if (log.size() >= 4) m_state.ExportFileName = log.left(log.size() - 4) + QStringLiteral(".tab");
    if (!m_n.mainWindow->exportLog(m_state.ExportFileName)) {
        notAvailable(nrEvent, QStringLiteral("\"Export LOG File\" to %1: the export is not "
                                             "available in this program")
                                  .arg(quoted(m_state.ExportFileName)));
    }
}

// "Exit", "Shutdown PC", "Restart PC": the program closes asking nothing, the
// machine is asked to power off or restart, and nothing more of the script runs.
void SystemActions::endProgram(const QString& action) {
    // The flag is set before the calls below, so code they reach already sees that the script is
    // ending the program.
    m_state.ScriptExit = true;
    if (m_n.power) {
        // "Exit" matches neither name, so it closes the program without a power request.
        if (action == QLatin1String("Shutdown PC")) m_n.power->request(Power::PowerOff);
        if (action == QLatin1String("Restart PC")) m_n.power->request(Power::Reboot);
    }
    // The run is halted before the window closes, so no further row starts while the program is
    // closing.
    m_runner.haltRun();
    if (m_n.mainWindow) m_n.mainWindow->closeProgram();
}

}  // namespace scripts
