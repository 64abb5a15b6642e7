/*
 * Ties the action handlers it owns to the script runner. Three class tables say which handler
 * serves which step classes; `install` registers them and the destructor clears the same entries,
 * so a class added to a table is covered in both places. The System handler stands in no table
 * here and gets no `setHandler` call.
 */
#include "scripts/runner/runner_actions.h"

namespace scripts {

namespace {

constexpr StepClass kPenClasses[] = {StepClass::TransformPen, StepClass::CalibratePen,
                                     StepClass::CopyPenData, StepClass::PastePenData,
                                     StepClass::Graphs};
constexpr StepClass kFitClasses[] = {StepClass::AddPotential,    StepClass::AddData,
                                     StepClass::ClearData,       StepClass::ClearFitData,
                                     StepClass::MakeFit,         StepClass::CopyLastFit,
                                     StepClass::FitFunctionValue};
constexpr StepClass kPortClasses[] = {StepClass::ComPort, StepClass::SyringePump};

}  // namespace

RunnerActions::RunnerActions(ScriptRunner& runner, shell::ProgramState& state,
                             platform::ComPortMap ports)
    : m_runner(runner),
      m_system(runner, state),
      m_pens(runner),
      m_fits(runner),
      m_port(std::move(ports)),
      m_comPort(runner, m_port) {}

// The entries are cleared while the handlers still exist, since members are destroyed after this
// body. The runner is called here, so it has to outlive this object.
RunnerActions::~RunnerActions() {
    for (StepClass k : kPenClasses) m_runner.setHandler(k, nullptr);
    for (StepClass k : kFitClasses) m_runner.setHandler(k, nullptr);
    for (StepClass k : kPortClasses) m_runner.setHandler(k, nullptr);
}

void RunnerActions::install() {
    for (StepClass k : kPenClasses) m_runner.setHandler(k, &m_pens);
    for (StepClass k : kFitClasses) m_runner.setHandler(k, &m_fits);
    for (StepClass k : kPortClasses) m_runner.setHandler(k, &m_comPort);
}

void RunnerActions::setNeighbours(const Neighbours& n) {
    m_system.setNeighbours(n.system);
    m_pens.setNeighbours(n.pens);
    m_fits.setNeighbours(n.fits);
}

}  // namespace scripts
