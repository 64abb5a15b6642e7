#pragma once

#include <QString>
#include <memory>

#include "logfiles/frm_excel.h"

namespace shell {
struct AppContext;
}

namespace logfiles {

// The export command of the File menu ("Export...") and of scripts: it chooses
// the target file, then the export window writes it.
class LogExport {
public:
    // The references must outlive the object.
    LogExport(shell::AppContext& app, platform::Dialogs& dialogs, ExportSources sources,
              ExportHost& host);
    ~LogExport();

    // "Export...": "Nothing to Export" without rows; otherwise the dialog
    // "Export Graph Data" (".tab" is added to a name without an extension),
    // the replace question for an existing file (Cancel asks again), then the
    // export window with the name.
    void mnuExportLog_Click();

    // A script's export: `path` becomes `ExportFileName`, the export window
    // shows (loaded afresh unless it is open already, whose line count and
    // group size then hold) and writes the file at once. True when the file
    // was written; a failure leaves the window open with its message.
    bool exportLog(const QString& path);

    // The export window, loaded when an export first needs it: a run that
    // never exports keeps no hidden window for it.
    frmExcel& window();

private:
    // Shows the window, centred on the main window when it opens.
    void showWindow();
    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    ExportHost& m_host;
    const recording::DataBuffer& m_buffer;
    ExportSources m_sources;
    std::unique_ptr<frmExcel> m_window;
};

}  // namespace logfiles
