#include "options/options_module.h"

#include <QLabel>
#include <array>
#include <utility>

#include "comm/data_client.h"
#include "platform/desktop_entry.h"
#include "shell/window_fit.h"

namespace options {

OptionsModule::OptionsModule(shell::AppContext& app, platform::Dialogs& dialogs,
                             platform::ProgramLauncher& launcher, Environment env, QObject* parent)
    : QObject(parent), m_app(app), m_dialogs(dialogs), m_power(launcher), m_env(std::move(env)) {
    if (m_env.desktopFolder.isEmpty()) m_env.desktopFolder = platform::userDesktopFolder();
}

OptionsModule::~OptionsModule() {
    delete m_shortcut.data();
    delete m_startUp.data();
    delete m_saver.data();
}

frmStartUp& OptionsModule::startUp() {
    // The load runs under loadOptions's guard, so a link state reported
    // during it starts no second one.
    loadOptions();
    if (!m_startUp) {
        // Empty only when asked for from within the load (a box it shows):
        // the dialog then runs its own.
        m_startUp = m_loaded
                        ? new frmStartUp(m_app, m_dialogs, *this, m_links, m_env.programFolder,
                                         *std::exchange(m_loaded, std::nullopt), m_env.mainWindow)
                        : new frmStartUp(m_app, m_dialogs, *this, m_links, m_env.programFolder,
                                         m_env.mainWindow);
    }
    return *m_startUp;
}

void OptionsModule::loadOptions() {
    if (m_startUp || m_loaded || m_loading) return;
    // A link state reported during the load starts no second one.
    m_loading = true;
    // What the load has to tell (a failed autostart entry) comes over the
    // main window, the window the dialog belongs to.
    StartUpValues loaded = StartUpActions(m_app, m_dialogs, *this, m_links, m_env.programFolder)
                               .load(m_env.mainWindow);
    m_loading = false;
    // A dialog built meanwhile holds its own load.
    if (!m_startUp) m_loaded = std::move(loaded);
}

void OptionsModule::showProgramOptions() {
    frmStartUp& dialog = startUp();
    // Built now, or hidden before the main window stood where it stands: it
    // opens over the main window's middle.
    if (!dialog.isVisible()) {
        dialog.adjustSize();
        shell::centreOnParent(&dialog, m_env.mainWindow);
    }
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.showLinkStates();
}

void OptionsModule::showShortcutMaker() {
    if (!m_shortcut) {
        ShortcutEnvironment env;
        env.programFolder = m_env.programFolder;
        env.executable = m_env.executable;
        env.desktopFolder = m_env.desktopFolder;
        env.dataClient = m_links.dataClient;
        m_shortcut = new frmShortcut(m_app, m_dialogs, env, m_env.mainWindow);
    }
    if (!m_shortcut->isVisible()) {
        m_shortcut->adjustSize();
        shell::centreOnParent(m_shortcut, m_env.mainWindow);
    }
    m_shortcut->show();
    m_shortcut->raise();
}

void OptionsModule::setLinkStatusLabel(int source, const QString& text) {
    // The primary link's "..." comes at each of its state changes, and runs
    // the dialog's load as touching its label does.
    if (source == StartUpActions::kPrimary && text == QLatin1String("...")) loadOptions();
    const int row = StartUpActions::rowOf(source);
    if (row < 0) return;
    if (m_startUp) {
        m_startUp->statusLabels()[std::size_t(row)]->setText(text);
    } else if (m_loaded) {
        m_loaded->servers[std::size_t(row)].status = text;
    }
}

void OptionsModule::setServerStatusLabel(const QString& state) {
    if (m_startUp) {
        m_startUp->lblServerStatus->setText(state);
    } else if (m_loaded) {
        m_loaded->serverStatus = state;
    }
}

void OptionsModule::setNormTemp(float celsius) {
    m_normTemp = celsius;
    if (m_charts) m_charts->setNormTemp(celsius);
}

void OptionsModule::recalcCharts() {
    if (m_charts) m_charts->recalcCharts();
}

void OptionsModule::setScreenSaverLoaded(bool loaded) {
    if (!loaded) {
        delete m_saver.data();
        return;
    }
    if (!m_saver) m_saver = new frmSS(m_app, m_power, m_values);
}

}  // namespace options
