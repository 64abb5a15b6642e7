#pragma once

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace shell {
struct AppContext;
}
namespace comm {
class frmDataClient;
}
namespace platform {
class Dialogs;
}

namespace options {

// Where the shortcut maker finds what it links to and where it writes.
struct ShortcutEnvironment {
    QString programFolder;  // the server programs and the working folder
    QString executable;     // the running main program
    QString desktopFolder;  // where a link name without a path goes
    // The links' remote computers fill the address boxes; may be null.
    comm::frmDataClient* dataClient = nullptr;
};

// "Make Shortcut": writes a desktop launcher that starts the running program
// with chosen settings, script and advanced data files, data-server links and
// immediate recording. The launcher is a freedesktop .desktop file; every
// argument reaches the program as typed.
class frmShortcut : public QDialog {
    Q_OBJECT

public:
    frmShortcut(shell::AppContext& app, platform::Dialogs& dialogs, ShortcutEnvironment env,
                QWidget* parent = nullptr);
    ~frmShortcut() override;

    // Create: checks, writes the launcher and closes; on a refused row or a
    // failed write the dialog stays open. True when the launcher was written.
    bool Command1_Click();
    void cmdEdit_Click(int index);
    // The launcher file Create writes for the name box as it stands.
    QString linkPath() const;

    std::array<QCheckBox*, 6> chkLink{};
    std::array<QLineEdit*, 8> txt{};
    std::array<QPushButton*, 6> cmdEdit{};  // 0, 1, 2 and 5 exist
    QComboBox* cmbPrimaryServer = nullptr;
    QComboBox* cmbServer = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void Form_Load();
    void Form_Unload();
    void applyVisibility();
    QString iconFile() const;

    shell::AppContext& m_app;
    platform::Dialogs& m_dialogs;
    ShortcutEnvironment m_env;
    bool m_unloaded = false;
};

}  // namespace options
