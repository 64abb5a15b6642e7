#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "advanced/advanced_services.h"
#include "comm/device_info.h"
#include "environment/background_drop_target.h"
#include "environment/frm_com.h"
#include "environment/tree_images.h"
#include "environment/tree_pane.h"
#include "shell/main_window_services.h"

namespace advanced {
class AdvancedData;
}
namespace charts {
class ChartCollection;
}
namespace comm {
class CommModule;
}
namespace shell {
struct AppContext;
class ShellWindows;
}  // namespace shell

namespace environment {

// The environment pane, as the program object sees it: the hardware tree with
// its image list and its hidden host window `frmCOM` (the refresh), the pane's
// menus, double click, drag and splitter, and the main window's free area as a
// drop target for tree nodes and legend pens.
//
// It is the main window's environment service, the data client's and the
// remote-control port's hardware tree (a request sets `UpdateHW`, a device's
// picture or channel information rebuilds at once), and a view of the advanced
// data (a new file asks for a refresh). The tree shows the servers' links of
// the data client, the files of the program state and the advanced-data rows.
class EnvironmentModule : public QObject,
                          public shell::EnvironmentService,
                          public comm::HardwareTreeView,
                          public advanced::AdvancedViews {
    Q_OBJECT

public:
    // The references must outlive the module. The module becomes the tree the
    // device information rebuilds.
    EnvironmentModule(shell::AppContext& app, comm::CommModule& comm,
                      charts::ChartCollection& charts, QObject* parent = nullptr);
    ~EnvironmentModule() override;

    // The advanced data whose rows the tree shows and whose legends and count
    // a refresh renews; null: none. The module becomes one of its views.
    void setAdvancedData(advanced::AdvancedData* advanced);
    // The main window's pane, tree and free area, and the services its menus
    // reach (options, script and advanced data editors).
    void attachWindows(shell::ShellWindows& windows);
    // Before the main window goes.
    void releaseWindows();

    TreeImages& images() { return m_images; }
    // Null until the main window is attached (or between the two steps of a
    // hardware search).
    frmCOM* host() const { return m_host.get(); }
    TreePane* pane() const { return m_pane.get(); }
    BackgroundDropTarget* dropTarget() const { return m_drop.get(); }

    // --- shell::EnvironmentService ---
    void loadTreeImages() override;
    void loadHost() override;
    // Also advanced::AdvancedViews's.
    void requestTreeUpdate() override;
    void mnuHWsearch_Click() override;

    // --- comm::HardwareTreeView ---
    void requestHardwareUpdate() override { requestTreeUpdate(); }
    void show_HW() override;

signals:
    // The hardware search destroyed `frmCOM` and made it again: what it
    // carried besides the tree (the scripts' serial port) starts afresh.
    void hostRecreated();

private:
    // The refresh's reads and follow-ups.
    class Refresh : public TreeRefreshHost {
    public:
        explicit Refresh(EnvironmentModule& m) : m_module(m) {}
        TreeInput treeInput() override;
        void afterRefresh() override;

    private:
        EnvironmentModule& m_module;
    };

    bool ensureHost();
    void onIconChanged(int source, const QString& idName);
    void send(int source, const QByteArray& message);
    DropSources dropSources() const;

    shell::AppContext& m_app;
    comm::CommModule& m_comm;
    charts::ChartCollection& m_charts;
    advanced::AdvancedData* m_advanced = nullptr;
    Refresh m_refresh{*this};
    TreeImages m_images;
    QPointer<shell::ShellWindows> m_windows;
    std::unique_ptr<frmCOM> m_host;
    std::unique_ptr<TreePane> m_pane;
    std::unique_ptr<BackgroundDropTarget> m_drop;
};

}  // namespace environment
