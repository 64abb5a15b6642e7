#pragma once

#include <QString>
#include <array>

#include "comm/data_client_host.h"

namespace options {
class OptionsModule;
}
namespace recording {
class RecordingModule;
}
namespace shell {
class ShellWindows;
}

namespace app {

// What the data client reads from and shows on the main window: the
// acquisition's state from the recording, the rate box, "Oversampling" and
// the status bar from the main window, and the link-state texts the options
// dialog shows.
class MainWindowHost : public comm::DataClientHost {
public:
    // The references must outlive the object.
    MainWindowHost(shell::ShellWindows& windows, const recording::RecordingModule& recording)
        : m_windows(windows), m_recording(recording) {}

    // The last link-state text of a data link (1, 2 or 4) for the options dialog.
    QString linkStatus(int source) const;
    // The options dialog that shows the link states; null: none.
    void setOptions(options::OptionsModule* options) { m_options = options; }

    bool acquisitionActive() const override;
    QString acquisitionRateText() const override;
    bool oversamplingChecked() const override;
    bool optionsDialogVisible() const override;
    void setLinkStatusLabel(int source, const QString& text) override;
    void showServerStatus(const QString& text) override;
    void showLinkProblem(const QString& text) override;

private:
    shell::ShellWindows& m_windows;
    const recording::RecordingModule& m_recording;
    options::OptionsModule* m_options = nullptr;
    std::array<QString, 5> m_linkStatus;  // by source number 1..4
};

}  // namespace app
