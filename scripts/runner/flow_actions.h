#pragma once

#include <QObject>
#include <QTimer>

#include "scripts/runner/script_runner.h"

namespace scripts {

// The actions of class "System" that steer the run itself: "Jump to" (a loop
// with a counted number of passes), "Execute Script" (call a sub-script and
// come back, or hand over for good), "Sync to Count", "Wait" (the step timer's
// business), "Prompt User", "Inform User", "Beep" and "Do nothing". Every other
// System action goes to the further handler (recording, files, programs), when
// one is set.
class SystemFlowActions : public QObject, public StepHandler {
    Q_OBJECT

public:
    // How often a "Sync to Count" step looks whether a data row has arrived.
    static constexpr int kSyncPollMs = 20;

    SystemFlowActions(ScriptRunner& runner, QObject* parent = nullptr);

    void setAcquisition(ScriptAcquisition* acquisition) { m_acquisition = acquisition; }
    // The System actions of the recording, files, messages, power and programs.
    void setFurtherActions(StepHandler* further) { m_further = further; }

    void executeStep(int nrEvent, StepClass kind) override;

    // A "Sync to Count" step is waiting for the next data row.
    bool syncing() const { return m_syncPoll.isActive(); }

private:
    void jumpTo(int nrEvent);
    void executeScript(int nrEvent);
    void syncToCount(int nrEvent);
    void syncPoll();
    void promptUser(int nrEvent);
    void informUser(int nrEvent);

    ScriptRunner& m_runner;
    ScriptModel& m_model;
    ScriptAcquisition* m_acquisition = nullptr;
    StepHandler* m_further = nullptr;

    QTimer m_syncPoll;
    qint32 m_syncStart = 0;
    int m_syncRow = 0;
    bool m_syncFromTick = false;
};

}  // namespace scripts
