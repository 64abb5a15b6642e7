#pragma once

#include "scripts/runner/action_services.h"
#include "scripts/runner/script_runner.h"

namespace recording {
class AdvancedData;
class DataBuffer;
}  // namespace recording

namespace scripts {

// The fit and user-data actions: a value, the polarization, the last fit's
// results or a value of the fitted function become one point of a user-data
// field; a fit row is computed now; a row's points are cleared. The advanced
// data's `fitIt` adds every point (time, LOG line, halving, drawing), told by
// the step's row which action is meant.
class FitActions : public StepHandler {
public:
    struct Neighbours {
        // The table (`AdvCount`, `AdvData`) and `fitIt`.
        recording::AdvancedData* advanced = nullptr;
        // `AdvPoints`.
        recording::DataBuffer* buffer = nullptr;
        ScriptChartWindows* charts = nullptr;
        ScriptFitWindow* fitWindow = nullptr;
        // The polarization box `Potential`.
        ScriptDeviceControls* deviceControls = nullptr;
    };

    explicit FitActions(ScriptRunner& runner);

    void setNeighbours(const Neighbours& neighbours) { m_n = neighbours; }

    void executeStep(int nrEvent, StepClass kind) override;

private:
    // The first row 1..AdvCount whose field `field` is `text`; 0 for none.
    int findRow(int field, const QString& text) const;
    // The user-data field of that name, or 0 after reporting the step skipped.
    int userField(int nrEvent, const QString& name);
    void addValue(int nrEvent, const QString& name, const QString& value, const QString& what);
    void clearPoints(int row);
    void makeFit(int nrEvent);

    ScriptRunner& m_runner;
    ScriptModel& m_model;
    Neighbours m_n;
};

}  // namespace scripts
