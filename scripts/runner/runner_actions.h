#pragma once

#include <QObject>

#include "scripts/runner/com_port.h"
#include "scripts/runner/fit_actions.h"
#include "scripts/runner/pen_actions.h"
#include "scripts/runner/system_actions.h"

namespace scripts {

// The step handlers of the program's own actions: the System actions on the
// recording, files, comments, programs and power state, the pen and chart
// actions, the fit and user-data actions, and the COM port with the syringe
// pump. `install` hands the runner the handlers of their classes (the System
// actions reach the runner through the flow actions, which pass on what is
// not theirs); the destructor takes them back.
class RunnerActions {
public:
    struct Neighbours {
        SystemActions::Neighbours system;
        PenActions::Neighbours pens;
        FitActions::Neighbours fits;
    };

    RunnerActions(ScriptRunner& runner, shell::ProgramState& state, platform::ComPortMap ports);
    ~RunnerActions();
    RunnerActions(const RunnerActions&) = delete;
    RunnerActions& operator=(const RunnerActions&) = delete;

    void install();
    void setNeighbours(const Neighbours& neighbours);

    SystemActions& system() { return m_system; }
    PenActions& pens() { return m_pens; }
    FitActions& fits() { return m_fits; }
    ScriptComPort& port() { return m_port; }
    ComPortActions& comPort() { return m_comPort; }

private:
    ScriptRunner& m_runner;
    SystemActions m_system;
    PenActions m_pens;
    FitActions m_fits;
    ScriptComPort m_port;
    ComPortActions m_comPort;
};

}  // namespace scripts
