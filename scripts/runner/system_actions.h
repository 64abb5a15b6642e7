#pragma once

#include "scripts/runner/action_services.h"
#include "scripts/runner/new_log_name.h"
#include "scripts/runner/script_runner.h"

namespace platform {
class PowerControl;
class ProgramLauncher;
class WindowControl;
}  // namespace platform
namespace recording {
class DataBuffer;
struct AcquisitionState;
}  // namespace recording
namespace shell {
class AdvancedService;
class Clock;
class LogFileService;
struct ProgramState;
}  // namespace shell

namespace scripts {

// The System actions that act on the program and the machine: comments, the
// status bar, the measurement commands, the acquisition rate, the main
// window's place, programs and other windows, settings and advanced data
// files, the LOG file (close, new, export, report), the end of the program,
// and the screen and power state. The flow of the run itself ("Jump to",
// "Wait", prompts ...) is `SystemFlowActions`', which hands these on.
//
// Programs start with an argument list, never through a shell. What has no
// counterpart on this system ("Send Message", a window close without the
// desktop's tool) is reported in the message window and skipped; a program
// that cannot be started is skipped, and the script goes on.
class SystemActions : public StepHandler {
public:
    struct Neighbours {
        ScriptMainWindow* mainWindow = nullptr;
        shell::LogFileService* logFiles = nullptr;
        ScriptComments* comments = nullptr;
        shell::AdvancedService* advanced = nullptr;
        // The newest row's time (`RowTime`(`Rows`)) and the acquisition's start.
        const recording::DataBuffer* buffer = nullptr;
        const recording::AcquisitionState* acquisition = nullptr;
        const shell::Clock* clock = nullptr;
        platform::ProgramLauncher* launcher = nullptr;
        platform::PowerControl* power = nullptr;
        platform::WindowControl* windows = nullptr;
    };

    SystemActions(ScriptRunner& runner, shell::ProgramState& state,
                  NewLogNames::Exists exists = {});

    void setNeighbours(const Neighbours& neighbours) { m_n = neighbours; }
    const Neighbours& neighbours() const { return m_n; }

    void executeStep(int nrEvent, StepClass kind) override;

    // `NewLogCounter` and the names it gives.
    NewLogNames& newLogNames() { return m_names; }

    // The program and arguments of a "Run program" command line (quotes group
    // words; no shell sees it); empty for an empty line.
    static QStringList commandArguments(const QString& commandLine);

private:
    void addComment(int nrEvent, bool prompt);
    void startAcquisition(int nrEvent, bool record);
    void runProgram(int nrEvent);
    void closeWindow(int nrEvent);
    void newLogFile(int nrEvent);
    void exportLogFile(int nrEvent);
    void endProgram(const QString& action);
    void notAvailable(int nrEvent, const QString& why);

    ScriptRunner& m_runner;
    ScriptModel& m_model;
    shell::ProgramState& m_state;
    NewLogNames m_names;
    Neighbours m_n;
};

}  // namespace scripts
