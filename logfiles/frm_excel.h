#pragma once

#include <QString>
#include <QWidget>
#include <array>

#include "logfiles/tab_export.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace charts {
class ChartTables;
}
namespace platform {
class Dialogs;
}
namespace recording {
class CommentSource;
class DataBuffer;
}  // namespace recording
namespace shell {
class StatusPanel;
class StatusPanelBar;
}  // namespace shell

namespace logfiles {

// What the export reads besides the buffer, the comments and the charts.
class ExportHost {
public:
    virtual ~ExportHost() = default;
    // The main window: parent of the window and its questions; may be null.
    virtual QWidget* mainWindow() const = 0;
    virtual QString LogFileName() const = 0;
    virtual QString MeasurementStartDate() const = 0;
    virtual QString MeasurementStartTime() const = 0;
    // `AdvCount`.
    virtual int AdvCount() const = 0;
};

// The tables the export writes from. The references must outlive the window.
struct ExportSources {
    const recording::DataBuffer& buffer;
    const recording::CommentSource& comments;
    const charts::ChartTables& tables;
    const ExportCharts& charts;
};

// The export window "Export": how many lines and the group size, the target
// file, and "Export". Not modal; it closes after a successful export or
// "Cancel", and stays open after a failed one for another try.
class frmExcel : public QWidget {
    Q_OBJECT
public:
    frmExcel(ExportSources sources, ExportHost& host, platform::Dialogs& dialogs,
             const shell::DecimalChars& dc, QWidget* parent = nullptr);
    ~frmExcel() override;

    // The kind of export chosen in the file dialog (its filter index - 1).
    int FileType = 0;

    // The load: the lower frame hidden for FileType 1, "Exporting" `Rows`
    // lines, group size 1, the target file, "Ready".
    void Form_Load(const QString& exportFileName);
    // Another target file for an open window, its boxes as they are.
    void setExportFileName(const QString& exportFileName);
    // Writes the file with the window's values. The buttons are disabled
    // meanwhile; on success the window closes ("Done"), on failure it says
    // "File access error !" and stays open. True when the file was written.
    bool cmdExport_Click();
    void cmdCancel_Click();

    // The boxes' values as the export takes them.
    int lineCount() const;
    int meanCount() const;
    QString exportFileName() const { return m_fileName; }
    // Status panel 1.
    QString statusText() const;

    // --- controls ---
    QFrame* Frame1 = nullptr;
    std::array<QLabel*, 7> Label1{};
    QLineEdit* num = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text1 = nullptr;
    std::array<QFrame*, 2> Frame2{};
    QLineEdit* ModExp = nullptr;
    QCheckBox* chkExcelLaunch = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdCancel = nullptr;
    shell::StatusPanelBar* StatusBar1 = nullptr;

private:
    // The change handlers: a number is kept within 1..`Rows`, anything else
    // gives the box's default.
    void clampBox(QLineEdit* box, int notNumber);
    void setStatus(const QString& text);

    ExportSources m_sources;
    ExportHost& m_host;
    platform::Dialogs& m_dialogs;
    shell::DecimalChars m_dc;
    QString m_fileName;
    shell::StatusPanel* m_status = nullptr;
};

}  // namespace logfiles
