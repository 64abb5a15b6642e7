/*
 * Passes a script's requests to the recording, the charts, the main window, the LOG files and the
 * fit window, and keeps no copy of their state. The recording, the charts and the settings file
 * commands are there from construction. The main window, the LOG files and the advanced module are
 * attached later through setters, so the methods that need them check for null first. Without them
 * a request does nothing, or answers false.
 */
#include "app/script_action_hosts.h"

#include <QComboBox>
#include <QTimer>

#include "advanced/advanced_module.h"
#include "charts/config/settings_file_commands.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/charts_module.h"
#include "logfiles/logfiles_module.h"
#include "recording/recording_module.h"
#include "shell/frm_terminal.h"
#include "shell/status_panel_bar.h"

namespace app {

ScriptActionHosts::ScriptActionHosts(recording::RecordingModule& recording,
                                     charts::ChartsModule& charts,
                                     charts::SettingsFileCommands& settingsFile)
    : m_recording(recording), m_charts(charts), m_settingsFile(settingsFile) {}

// ---- The main window -----------------------------------------------------------------

void ScriptActionHosts::Record_Click() { m_recording.Record_Click(); }
void ScriptActionHosts::Play_Click() { m_recording.Play_Click(); }
void ScriptActionHosts::Pause_Click() { m_recording.Pause_Click(); }
void ScriptActionHosts::sstop_Click() { m_recording.sstop_Click(); }
bool ScriptActionHosts::acquisitionActive() const { return m_recording.acquisitionActive(); }
bool ScriptActionHosts::acquisitionPaused() const { return m_recording.acquisitionPaused(); }

void ScriptActionHosts::setStatusText(const QString& text) {
    // m_terminal is a QPointer: it is null before setMainWindow() and again once the window is
    // destroyed. The text is then dropped, not kept for a later window.
    if (!m_terminal || !m_terminal->sbrStatus) return;
    if (shell::StatusPanel* panel = m_terminal->sbrStatus->panel(QStringLiteral("Status"))) {
        panel->setText(text);
    }
}

// A null rate leaves the selection in dt_get_show as it is but still runs the click handler. An
// empty string that is not null is set like other text. Without the window or the acquisition
// control neither step runs.
void ScriptActionHosts::setAcquisitionRate(const QString& rate) {
    recording::AcquisitionControl* control = m_recording.acquisitionIfCreated();
    if (!m_terminal || !control) return;
    if (!rate.isNull()) m_terminal->dt_get_show->setCurrentText(rate);
    control->dt_get_show_Click();
}

void ScriptActionHosts::setTopmost() {
    if (!m_terminal) return;
    // raise() and activateWindow() do not restore a minimized window, so it has to be shown
    // normally first.
    if (m_terminal->isMinimized()) m_terminal->showNormal();
    m_terminal->raise();
    m_terminal->activateWindow();
}

// True says only that the load was requested; its outcome is not passed on.
bool ScriptActionHosts::loadINI(const QString& path) {
    m_settingsFile.loadINI(path);
    return true;
}

void ScriptActionHosts::closeProgram() {
    // After the step: the close takes the windows (the script's own among
    // them) away, which must not happen under the step that asks for it.
    if (QPointer<shell::frmTerminal> t = m_terminal) {
        // The zero timer fires once control is back in the event loop. The window is the timer's
        // context object, so if it is destroyed before that, the call is dropped.
        QTimer::singleShot(0, t, [t] {
            if (t) t->requestTermination();
        });
    }
}

QString ScriptActionHosts::LogFileName() const { return m_recording.logWriter().LogFileName(); }

// Both report their own failures (the export window's message, the PDF file's
// "File error !"); false only says that there is no export or report.
bool ScriptActionHosts::exportLog(const QString& path) {
    if (!m_logFiles) return false;
    m_logFiles->exportLog(path);
    return true;
}

bool ScriptActionHosts::printReport() {
    if (!m_logFiles) return false;
    m_logFiles->printReport();
    return true;
}

// ---- The comments bar ----------------------------------------------------------------

int ScriptActionHosts::addComment(const QString& timeText, const QString& text,
                                  const QString& firstColour) {
    // With no comments bar the comment is not stored and the result is 0.
    recording::CommentsBar* bar = m_recording.commentsBar();
    return bar ? bar->addComment(timeText, text, firstColour) : 0;
}

void ScriptActionHosts::EditComment() {
    if (recording::CommentsBar* bar = m_recording.commentsBar()) bar->EditComment();
}

// ---- The chart windows ---------------------------------------------------------------

int ScriptActionHosts::NrChilds() const { return m_charts.collection().NrChilds(); }

// Chart numbers start at 1, as in redrawAll(). A number for which the collection finds no window
// gives a null string.
QString ScriptActionHosts::caption(int chart) const {
    const charts::frmChart* c = m_charts.collection().GRFchilds(chart);
    return c ? c->windowTitle() : QString();
}

double ScriptActionHosts::getG(int chart, int pen, qint32 position) const {
    // A missing value becomes 0.0, which the caller cannot tell from a measured zero.
    return m_charts.collection().getG(chart, pen, position).value_or(0.0);
}

void ScriptActionHosts::recalc(int chart, int pen) {
    if (charts::frmChart* c = m_charts.collection().GRFchilds(chart)) c->recalc(pen);
}

void ScriptActionHosts::Autosize(int chart) {
    if (charts::frmChart* c = m_charts.collection().GRFchilds(chart)) c->Autosize();
}

// A print the user cancels (no PDF file named) or that fails reports itself.
bool ScriptActionHosts::PrintChart(int chart) {
    if (charts::frmChart* c = m_charts.collection().GRFchilds(chart)) {
        m_charts.printing().DoPrint(*c);
    }
    return true;
}

void ScriptActionHosts::redrawAll() {
    charts::ChartCollection& all = m_charts.collection();
    // The last number is NrChilds() itself: with three charts n runs 1, 2, 3. A number without a
    // window is skipped and the loop goes on.
    for (int n = 1; n <= all.NrChilds(); ++n) {
        if (charts::frmChart* c = all.GRFchilds(n)) c->redraw_all();
    }
}

// ---- The fit window ------------------------------------------------------------------

bool ScriptActionHosts::isShown() const {
    // A missing module and a missing window both read as not shown. A fit window covered by other
    // windows still counts as shown, since isVisible() does not look at what lies on top.
    const advanced::frmFit* fit = m_advanced ? m_advanced->fitWindow() : nullptr;
    return fit && fit->isVisible();
}

// The caption goes to the present fit window only; without one it is not remembered for a window
// made later.
void ScriptActionHosts::setCaption(const QString& caption) {
    if (advanced::frmFit* fit = m_advanced ? m_advanced->fitWindow() : nullptr) {
        fit->setWindowTitle(caption);
    }
}

}  // namespace app
