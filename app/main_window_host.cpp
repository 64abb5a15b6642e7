/*
 * Answers the data client's queries from the recording and the terminal window, and passes its
 * messages to the status bar and the options module. Methods that need the terminal window look it
 * up anew, so before it exists they return an empty or false result or do nothing. Link texts are
 * also kept here, readable while no options module is set.
 */
#include "app/main_window_host.h"

#include <QAction>
#include <QComboBox>

#include "options/options_module.h"
#include "recording/recording_module.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"

namespace app {

QString MainWindowHost::linkStatus(int source) const {
    return source >= 1 && source <= 4 ? m_linkStatus[std::size_t(source)] : QString();
}

bool MainWindowHost::acquisitionActive() const { return m_recording.acquisitionActive(); }

QString MainWindowHost::acquisitionRateText() const {
    const shell::frmTerminal* t = m_windows.terminalIfCreated();
    return t ? t->dt_get_show->currentText() : QString();
}

bool MainWindowHost::oversamplingChecked() const {
    const shell::frmTerminal* t = m_windows.terminalIfCreated();
    return t && t->mnuOversampling->isChecked();
}

bool MainWindowHost::optionsDialogVisible() const {
    return m_options && m_options->linkLabelsVisible();
}

void MainWindowHost::setLinkStatusLabel(int source, const QString& text) {
    // Slot 0 stays unused, so source 4 takes the last of five slots; source 5 would not be stored,
    // yet still goes to the options module.
    if (source >= 1 && source <= 4) m_linkStatus[std::size_t(source)] = text;
    if (m_options) m_options->setLinkStatusLabel(source, text);
}

void MainWindowHost::showLinkProblem(const QString& text) {
    shell::frmTerminal* t = m_windows.terminalIfCreated();
    if (!t) return;
    if (shell::StatusPanel* status = t->sbrStatus->panel(QStringLiteral("Status"))) {
        // Unlike showServerStatus, this replaces the panel's text even during an acquisition.
        status->setText(text);
        status->setToolTip(text);
    }
}

void MainWindowHost::showServerStatus(const QString& text) {
    shell::frmTerminal* t = m_windows.terminalIfCreated();
    if (!t) return;
    shell::StatusPanel* status = t->sbrStatus->panel(QStringLiteral("Status"));
    if (!status) return;
    // During an acquisition the panel keeps saying whether it runs; the news
    // of a server goes to its tooltip.
    if (acquisitionActive()) {
        status->setToolTip(text);
    } else {
        status->setText(text);
    }
}

}  // namespace app
