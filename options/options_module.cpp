#include "options/options_module.h"

#include <QLabel>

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
    if (!m_startUp) {
        m_startUp =
            new frmStartUp(m_app, m_dialogs, *this, m_links, m_env.programFolder, m_env.mainWindow);
    }
    return *m_startUp;
}

void OptionsModule::showProgramOptions() {
    frmStartUp& dialog = startUp();
    // Loaded hidden during the start, before the main window stood where
    // it stands: it opens over the main window's middle.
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
    // The primary link's "..." comes at each of its state changes, and loads
    // the dialog as touching its label does.
    if (source == 1 && text == QLatin1String("...")) startUp();
    if (!m_startUp) return;
    QLabel* label = source == 1   ? m_startUp->lblStatus
                    : source == 2 ? m_startUp->lblStatus2
                    : source == 4 ? m_startUp->lblStatus3
                                  : nullptr;
    if (label) label->setText(text);
}

void OptionsModule::setServerStatusLabel(const QString& state) {
    if (m_startUp) m_startUp->lblServerStatus->setText(state);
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
