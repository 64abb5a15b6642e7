#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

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

    // The dialog, loaded (hidden) when it is not.
    frmStartUp& startUp();
    frmStartUp* startUpIfLoaded() const { return m_startUp; }
    frmShortcut* shortcutIfLoaded() const { return m_shortcut; }
    frmSS* screenSaverIfLoaded() const { return m_saver; }

    // shell::OptionsService
    void showProgramOptions() override;
    void showShortcutMaker() override;

    // What the data client shows: the primary link's "..." loads the dialog.
    bool linkLabelsVisible() const { return m_startUp && m_startUp->isVisible(); }
    void setLinkStatusLabel(int source, const QString& text);

    // comm::RemotePortStatusView
    bool optionsDialogVisible() const override { return linkLabelsVisible(); }
    void setServerStatusLabel(const QString& state) override;

private:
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
    QPointer<frmShortcut> m_shortcut;
    QPointer<frmSS> m_saver;
};

}  // namespace options
