#pragma once

#include "scripts/runner/action_services.h"
#include "scripts/runner/script_runner.h"

namespace charts {
class ChartTables;
}
namespace recording {
class AdvancedData;
class DataBuffer;
}  // namespace recording

namespace scripts {

// The pen and chart actions: "X-form Pen" sets a pen's transform, "Calibrate
// Pen" moves its offset or gain so that the mean of its newest readings shows
// a given value, "Copy Pen Data" keeps a pen's newest value that "Paste Pen
// Data" adds to a user-data field, and "Graphs" prints a chart or scales it
// over all its data. Pens are found by name, charts by caption. Only the pen
// settings change; the data stay as recorded.
class PenActions : public StepHandler {
public:
    struct Neighbours {
        // `PenSettings` and `ChartNames`.
        charts::ChartTables* tables = nullptr;
        ScriptChartWindows* charts = nullptr;
        // `Rows` and `AdvPoints`.
        const recording::DataBuffer* buffer = nullptr;
        // The user-data fields and `fitIt`.
        recording::AdvancedData* advanced = nullptr;
    };

    explicit PenActions(ScriptRunner& runner);

    void setNeighbours(const Neighbours& neighbours) { m_n = neighbours; }

    void executeStep(int nrEvent, StepClass kind) override;

    // Kept from one step to the next; 0 until the first copy.
    double CopiedPenValue() const { return m_copiedPenValue; }

private:
    struct Pen {
        int chart = 0;
        int pen = -1;
        bool found() const { return pen >= 0; }
    };
    // The first pen of that exact name, charts 1..NrChilds, pens 0..3, drawn or not.
    Pen findPen(const QString& name) const;
    // The newest position of the pen's data: `AdvPoints` of the row that feeds
    // it, else `Rows`.
    qint32 newestPosition(const Pen& pen) const;
    float slot(const Pen& pen, int slot) const;
    void setSlot(const Pen& pen, int slot, float value);

    void transformPen(int nrEvent);
    void calibratePen(int nrEvent);
    void copyPenData(int nrEvent);
    void pastePenData(int nrEvent);
    void graphs(int nrEvent);

    ScriptRunner& m_runner;
    ScriptModel& m_model;
    Neighbours m_n;
    double m_copiedPenValue = 0.0;  // `CopiedPenValue`
};

}  // namespace scripts
