#pragma once

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_transform.h"

namespace comm {
struct ServerInfo;
}
namespace platform {
class Dialogs;
}
namespace recording {
class AdvancedData;
class CommentSource;
class DataBuffer;
}  // namespace recording
namespace shell {
struct ProgramState;
}

namespace charts {

class ChartAnnotations;

// The chart properties dialog `frmChartProps`, as the chart windows use it.
class ChartPropertiesDialog {
public:
    virtual ~ChartPropertiesDialog() = default;
    // Loads the dialog when needed and fills it with the settings of chart
    // `CurrentChart` (which writes the chosen sources back into the pen
    // settings and recalculates the pens concerned). The result is not used.
    virtual double assignChart() = 0;
    // Hides the dialog; it stays loaded.
    virtual void hide() = 0;
    // Hides and unloads the dialog (nothing when it is not loaded).
    virtual void unload() = 0;
    // `assignChart`, then `unload`: what a chart window applying its pen
    // settings asks for (once per chart when a layout loads). The dialog may
    // do it without being built when nothing of it would be left to show.
    virtual double assignChartAndUnload() {
        const double result = assignChart();
        unload();
        return result;
    }
    // Pushes the pen settings of chart `CurrentChart`, as the tables now hold
    // them, to its chart window and closes the dialog (after a pen was dropped,
    // deleted or a chart copied).
    virtual void Apply_Change() = 0;
    // Deletes at once the dialogs `unload` let go, whose deletion otherwise
    // waits for the event loop. Only for callers no dialog handler can have
    // reached: loading a layout may load and unload the dialog once per chart
    // (when one was open, or a pen lacks its name), and 24 of them waiting at
    // once took about 25 MB.
    virtual void deleteUnloaded() {}
};

// Everything a chart window reads and changes outside itself. One object for
// the whole run, owned by the program (a test builds its own); the pointers may
// stay null while their owner does not exist, and what needs them is skipped.
struct ChartContext {
    ChartContext(ChartTables& tables_, recording::DataBuffer& buffer_, shell::ProgramState& state_)
        : tables(tables_), buffer(buffer_), state(state_) {
        transform.buffer = &buffer_;
    }

    ChartTables& tables;            // chart and pen tables
    recording::DataBuffer& buffer;  // `RawData`, `RowTime`, `Rows`, advanced-data points
    shell::ProgramState& state;     // LoadingSettings, UnloadingAll, SettingsChanged, ...

    // Temperature table, primary server name and `NormTemp` for the pen
    // transform; `transform.buffer` is the data buffer above.
    PenTransformEnv transform;

    const comm::ServerInfo* serverInfo = nullptr;        // `InstalledUnits`
    platform::Dialogs* dialogs = nullptr;                // message boxes
    ChartPropertiesDialog* chartProps = nullptr;         // `frmChartProps`
    const recording::CommentSource* comments = nullptr;  // `CommentCount`
    const recording::AdvancedData* advanced = nullptr;   // `AdvData`, `AdvCount`
    // Legend, captions, axis labels, comment marks and current values.
    ChartAnnotations* annotations = nullptr;

    // The values window shows the pens of chart `ValuesChart`.
    bool ValuesShown = false;
    int ValuesChart = 0;

    // Set only while a settings file recreates the charts whose rows it has
    // read: "New Graph" then keeps the rows instead of resetting them.
    bool KeepChartSettings = false;
};

}  // namespace charts
