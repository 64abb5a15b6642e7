/*
 * Exports the buffer's rows to a file, from either the menu command or a script call, through one
 * frmExcel window that is made on first need and then reused. Both entries record the path in the
 * shared application state and set FileType before they load or show the window. The menu entry
 * then leaves the window to the user, while the script entry triggers the write itself.
 */
#include "logfiles/log_export.h"

#include <QCheckBox>
#include <QPushButton>

#include "platform/dialogs.h"
#include "recording/data_buffer.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/settings_keys.h"
#include "shell/window_fit.h"

namespace logfiles {

// m_buffer is declared before m_sources and so is initialised first; it must bind from the
// parameter, not from the member.
LogExport::LogExport(shell::AppContext& app, platform::Dialogs& dialogs, ExportSources sources,
                     ExportHost& host)
    : m_app(app), m_dialogs(dialogs), m_host(host), m_buffer(sources.buffer), m_sources(sources) {}

LogExport::~LogExport() = default;

frmExcel& LogExport::window() {
    if (!m_window) {
        m_window =
            std::make_unique<frmExcel>(m_sources, m_host, m_dialogs, m_app.state.decimalChars);
    }
    return *m_window;
}

void LogExport::mnuExportLog_Click() {
    QWidget* parent = m_host.mainWindow();
    if (m_buffer.Rows() == 0) {
        m_dialogs.inform(parent, QStringLiteral("Nothing to Export"));
        return;
    }

    // The last four characters are cut: "run1.log" offers "run1", while a name of four characters
    // or fewer offers none.
    const QString log = m_host.LogFileName();
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = QStringLiteral("Export Graph Data");
    request.filter = QStringLiteral("Tab delimited file (*.tab)|*.tab");
    request.startPath = shell::FolderOfPath(
        m_app.store.read(shell::keys::kLogFileList, QStringLiteral("1"), QString()));
    // The LOG file without its extension is offered (in its own folder).
    if (log.size() > 4) request.fileName = log.left(log.size() - 4);

    const QString path =
        platform::askFileToWrite(m_dialogs, parent, request, QStringLiteral("tab"));
    // Leaving here keeps the previous ExportFileName.
    if (path.isEmpty()) return;

    m_app.state.ExportFileName = path;
    frmExcel& w = window();
    w.FileType = 0;
    // Unlike exportLog, this loads the window again even when it is already open.
    w.Form_Load(path);
    showWindow();
    w.raise();
    w.cmdExport->setFocus();
}

void LogExport::showWindow() {
    // A window that opens comes up over the main window.
    frmExcel& w = window();
    // A visible window keeps its present size and place.
    if (!w.isVisible()) {
        w.adjustSize();
        shell::centreOnParent(&w, m_host.mainWindow());
    }
    w.show();
}

bool LogExport::exportLog(const QString& path) {
    m_app.state.ExportFileName = path;
    frmExcel& w = window();
    w.FileType = 0;
    // An open window is not loaded again: the export takes the line count
    // and group size its user has set.
    if (w.isVisible()) {
        w.setExportFileName(path);
    } else {
        w.Form_Load(path);
    }
    // Cleared after the load, so that nothing Form_Load sets there survives.
    w.chkExcelLaunch->setChecked(false);
    showWindow();
    return w.cmdExport_Click();
}

}  // namespace logfiles
