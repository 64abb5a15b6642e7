#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "charts/config/chart_props_rules.h"
#include "charts/engine/chart_context.h"

class QWidget;

namespace comm {
struct HardwareDescription;
}
namespace platform {
class Dialogs;
}
namespace shell {
struct ServerSettings;
}

namespace charts {

class ChartCollection;
class frmChart;
class frmChartProps;
class frmValues;

// What the chart properties dialog reads of the fits of the advanced data.
class FitCatalogue {
public:
    virtual ~FitCatalogue() = default;
    // Result channels of the fit of advanced row FitNr (0 for no fit).
    virtual int NumChnsFit(int FitNr) const = 0;
    // The fit's formula and what each result holds ("" for no fit).
    virtual QString ShowFitInfo(int FitNr) const = 0;
};

// The chart properties dialog `frmChartProps` as the rest of the program
// reaches it: at most one, created when it is first used and gone again when
// it closes. A chart window asks for it with `chartPropertiesRequested`; the
// drops, the pen menu's Delete and the settings-file loader use it through the
// chart context's `ChartPropertiesDialog`.
class ChartPropertiesHost : public QObject, public ChartPropertiesDialog {
    Q_OBJECT

public:
    // The references must outlive the host.
    ChartPropertiesHost(ChartContext& context, ChartCollection& charts,
                        comm::HardwareDescription& hardware, const shell::ServerSettings& servers,
                        platform::Dialogs& dialogs, QObject* parent = nullptr);
    ~ChartPropertiesHost() override;

    // The window the dialog belongs to (the main window) and the values
    // window it refreshes; both may be null.
    void setWindows(QWidget* parent, frmValues* values);
    void setFitCatalogue(const FitCatalogue* fits) { m_fits = fits; }

    // Opens the dialog for chart `CurrentChart`, or reloads it for that chart
    // when it is open. Nothing when there is no such chart window.
    void Form_Load();

    // ---- ChartPropertiesDialog ----
    double assignChart() override;
    void hide() override;
    // The close request: refused (and the dialog stays, hidden) while a drawn
    // pen has no name.
    void unload() override;
    // Without a dialog, none is built for it unless the closing would be
    // refused: every chart of a layout being loaded comes this way.
    double assignChartAndUnload() override;
    void Apply_Change() override;
    void deleteUnloaded() override;

    // "Copy": chart `source` into a new chart window (`copyChartRows`), which
    // is loaded into the dialog, has its pens applied and becomes the current
    // chart; the dialog closes. Nothing with 24 charts open (the dialog stays).
    void copyChart(int source);

    // The dialog while it exists; null when closed.
    frmChartProps* form() const;

    // ---- for the dialog ----
    ChartContext& context() { return m_ctx; }
    ChartCollection& charts() { return m_charts; }
    comm::HardwareDescription& hardware() { return m_hardware; }
    platform::Dialogs& dialogs() { return m_dialogs; }
    frmValues* valuesWindow() const;
    // The source lists' material as it stands now.
    SourceCatalogue catalogue() const;
    // The dialog closed: it goes.
    void discard(frmChartProps* form);

private:
    frmChartProps* loadForm();
    // A chart window's toolbar, menu or mouse asks for the dialog.
    void watch(frmChart* chart);

    ChartContext& m_ctx;
    ChartCollection& m_charts;
    comm::HardwareDescription& m_hardware;
    const shell::ServerSettings& m_servers;
    platform::Dialogs& m_dialogs;
    const FitCatalogue* m_fits = nullptr;
    QPointer<QWidget> m_parent;
    QPointer<frmValues> m_values;
    QPointer<frmChartProps> m_form;
    // Dialogs let go whose deferred deletion has not come yet.
    std::vector<QPointer<frmChartProps>> m_discarded;
};

}  // namespace charts
