#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "comm/remote_control.h"
#include "options/frm_shortcut.h"
#include "options/frm_ss.h"
#include "options/frm_start_up.h"
#include "platform/power_control.h"
#include "shell/main_window_services.h"

namespace platform {
class ProgramLauncher;
}

namespace options {

// The chart windows as the normalization temperature reaches them.
class ChartTemperature {
public:
    virtual ~ChartTemperature() = default;
    virtual void setNormTemp(float celsius) = 0;
    // Every chart window recalculates its pens 0..3.
    virtual void recalcCharts() = 0;
};

// The options subsystem of one run: the options dialog (loaded on first need
// and again after each closing), the shortcut maker (on demand) and the
// screen saver (while switched on). The program creates it and hands it the
// links and the charts; the main window reaches it as its OptionsService, the
// data client through the status-label calls.
//
// The dialog's load may run before the dialog is needed (the primary link's
// state during the start): its values and the status labels set since are
// kept here then, and the dialog shows them when it is first shown.
class OptionsModule : public QObject,
                      public shell::OptionsService,
                      public comm::RemotePortStatusView,
                      private OptionsHost {
    Q_OBJECT

public:
    struct Environment {
        QString programFolder;
        QString executable;     // the running main program, for shortcuts
        QString desktopFolder;  // empty: the user's desktop
        QWidget* mainWindow = nullptr;
    };

    OptionsModule(shell::AppContext& app, platform::Dialogs& dialogs,
                  platform::ProgramLauncher& launcher, Environment env, QObject* parent = nullptr);
    ~OptionsModule() override;

    void setLinks(const OptionsLinks& links) { m_links = links; }
    // The window the dialogs belong to.
    void setMainWindow(QWidget* window) { m_env.mainWindow = window; }
    void setCharts(ChartTemperature* charts) { m_charts = charts; }
    void setValuesWindow(SaverValuesWindow* values) { m_values = values; }

    // `NormTemp`: 0 until the options dialog's first load.
    float NormTemp() const { return m_normTemp; }

    // The dialog, built (hidden) when it is not: it shows the load that ran
    // meanwhile, or loads now.
    frmStartUp& startUp();
    frmStartUp* startUpIfLoaded() const { return m_startUp; }
    // The dialog's load has run since it was last closed: the dialog holds
    // its values, or they wait for it here.
    bool optionsLoaded() const { return m_startUp || m_loaded; }
    frmShortcut* shortcutIfLoaded() const { return m_shortcut; }
    frmSS* screenSaverIfLoaded() const { return m_saver; }

    // shell::OptionsService
    void showProgramOptions() override;
    void showShortcutMaker() override;

    // What the data client shows: the primary link's "..." runs the dialog's
    // load.
    bool linkLabelsVisible() const { return m_startUp && m_startUp->isVisible(); }
    void setLinkStatusLabel(int source, const QString& text);

    // comm::RemotePortStatusView
    bool optionsDialogVisible() const override { return linkLabelsVisible(); }
    void setServerStatusLabel(const QString& state) override;

private:
    // The dialog's load without the dialog, unless it ran already.
    void loadOptions();

    // OptionsHost
    void setNormTemp(float celsius) override;
    void recalcCharts() override;
    void setScreenSaverLoaded(bool loaded) override;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    platform::PowerControl m_power;
    Environment m_env;
    OptionsLinks m_links;
    ChartTemperature* m_charts = nullptr;
    SaverValuesWindow* m_values = nullptr;
    float m_normTemp = 0.0f;
    QPointer<frmStartUp> m_startUp;
    // The load's values while the dialog is not built.
    std::optional<StartUpValues> m_loaded;
    bool m_loading = false;
    QPointer<frmShortcut> m_shortcut;
    QPointer<frmSS> m_saver;
};

}  // namespace options
