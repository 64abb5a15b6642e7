#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>

#include "options/start_up_actions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace options {

// "Program Options": every program option in one modeless dialog without
// Cancel. Each control stores its key the moment it changes, and most changes
// act at once (server links, the remote-control port, the charts, the
// autostart launcher, the screen saver). Constructing it runs its load
// (`StartUpActions::load`), which brings every control in line with the store
// and so stores again what differs from the layout; or it shows a load that
// ran while it was not built.
class frmStartUp : public QDialog {
    Q_OBJECT

public:
    // Runs the load; what it has to tell comes over `parent`.
    frmStartUp(shell::AppContext& app, platform::Dialogs& dialogs, OptionsHost& host,
               OptionsLinks links, const QString& programFolder, QWidget* parent = nullptr);
    // Shows `loaded` without loading again; the labels as they are in it.
    frmStartUp(shell::AppContext& app, platform::Dialogs& dialogs, OptionsHost& host,
               OptionsLinks links, QString programFolder, const StartUpValues& loaded,
               QWidget* parent = nullptr);
    ~frmStartUp() override;

    // OK: re-applies links whose boxes differ from the link, then unloads.
    void cmdOK_Click();
    // The status labels from the links' states.
    void showLinkStates();
    // The links' status labels, in the order of StartUpActions::kSources.
    std::array<QLabel*, 3> statusLabels() const;

    // Handlers, also reached by tests as a user would.
    void chooseServer(int source, const QString& text);
    void ApplyPrimaryServer();
    void ApplyAdditionalServer();
    void ApplyThirdServer();

    // Communication group (source 1 primary, 2 additional, 4 third).
    QComboBox* cmbPrimaryServer = nullptr;
    QComboBox* cmbServer = nullptr;
    QComboBox* cmbServer3 = nullptr;
    QLineEdit* RemoteIP = nullptr;
    QLineEdit* RemotePort = nullptr;
    QLineEdit* RemoteIP2 = nullptr;
    QLineEdit* RemotePort2 = nullptr;
    QLineEdit* RemoteIP3 = nullptr;
    QLineEdit* RemotePort3 = nullptr;
    std::array<QLabel*, 3> Label{};  // "Local TCP Port" under each address box
    QLabel* lblStatus = nullptr;
    QLabel* lblStatus2 = nullptr;
    QLabel* lblStatus3 = nullptr;
    QCheckBox* HW0 = nullptr;  // `HW(0)`: the remote-control port open
    QLineEdit* ServerPort = nullptr;
    QLabel* lblServerStatus = nullptr;
    QLabel* lblBindAddress = nullptr;  // the address the port listens on

    // Files, safety, temperature, screen saver.
    std::array<QRadioButton*, 3> INI{};
    std::array<QRadioButton*, 3> EVT{};
    std::array<QRadioButton*, 3> LOG{};
    std::array<QCheckBox*, 3> Start{};
    QLineEdit* AutoSaveTime = nullptr;
    QLineEdit* txtNormTemp = nullptr;
    QGroupBox* Frame5 = nullptr;  // "Internal Screen Saver"
    QCheckBox* SW1 = nullptr;     // `SW(1)` "Use"
    QWidget* Frame4 = nullptr;
    QLineEdit* txtScreenSaverTime = nullptr;
    std::array<QRadioButton*, 3> SS{};
    QPushButton* cmdOK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ServerRow;

    void buildLayout();
    void applyValues(const StartUpValues& values);
    void connectHandlers();

    void Start_Click(int index);
    void SW_Click();
    void HW_Click();
    void textChanged(StartUpActions::TextBox box, QLineEdit* edit);

    void applyServer(int source);
    ServerRow row(int source);
    comm::TCPControl* link(int source) const { return m_actions.link(source); }

    shell::AppContext& m_app;
    OptionsLinks m_links;
    StartUpActions m_actions;
};

}  // namespace options
