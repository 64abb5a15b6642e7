#pragma once

#include <QFrame>
#include <QMainWindow>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <functional>

#include "server/channel_tables.h"
#include "server/frm_about.h"
#include "server/frm_property_page.h"
#include "shell/number_text.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;

namespace shell {
class SettingsStore;
}

namespace server {

class AcquisitionEngine;
class PortMarkShape;
class RyxServer;
class ServerDialogs;
class TrayArea;

// The main window of the data server: the eight devices with their ports,
// live values and states, the menus, the tray icon, and the life cycle of the
// program (load, exit question, unload). The protocol and the acquisition run
// in RyxServer and AcquisitionEngine; this window shows them and offers their
// controls.
class frmRyx : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kDevices = ChannelTables::kDevices;
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kDesignWidthTwips = 11265;
    static constexpr int kLoadHeightTwips = 3630;
    // While requests are served the tray tooltip is written again at most
    // this often.
    static constexpr int kIconMs = 1500;
    // The devices' values, marks and bars are shown at most this often: in
    // the wake-up of an acquisition tick, or, when ticks pause, this much
    // later by a timer of their own.
    static constexpr int kDisplayMs = 250;
    static constexpr int kDisplayGraceMs = 100;

    struct LoadOptions {
        // The window starts minimized (as the main program starts it).
        bool minimized = false;
        // The window caption and ID name; from the program file name.
        QString caption = QStringLiteral("Ryx_Server");
    };

    frmRyx(RyxServer& server, ChannelTables& tables, shell::SettingsStore& settings,
           ServerDialogs& dialogs, QWidget* parent = nullptr);
    ~frmRyx() override;

    // Sets the process priority of a priority item; tests hand in a recorder.
    void setPriorityApplier(std::function<void(int)> apply) { m_applyPriority = std::move(apply); }

    // The window's load: placement, ticks, tray, priority, the hardware
    // settings file, caption, topmost, listening, the port scan, acquisition.
    void load(const LoadOptions& options);

    // The caption of a program file: its name without extension and without
    // the first three characters ("tcpRyx_Server" gives "Ryx_Server").
    static QString captionOf(const QString& programFile);

    void MakeTrayToolTipText();
    void ShowPropertyPage();
    void showAbout();
    void showNormalWindow();
    void minimizeWindow();
    void choosePriority(int index);
    void toggleTopmost();
    void toggleMinimizeOnConnect();
    void toggleAutoUnload();
    void chooseTcpPort();

    // Ends the program without the exit question, once every open box has
    // returned (the termination signals).
    void requestTermination();

    bool minimizeOnConnect() const;
    bool topmost() const;
    int priorityIndex() const;
    bool unloaded() const { return m_unloaded; }
    frmPropertyPage* propertyPage() const { return m_propertyPage; }
    frmAbout* aboutBox() const { return m_about; }
    TrayArea& trayArea() { return *m_tray; }
    QLabel* chn(int index) const { return m_chn[static_cast<size_t>(index)]; }
    QComboBox* cmbCOM(int k) const { return m_cmbCOM[static_cast<size_t>(k)]; }
    QWidget* frInfo() const { return m_frInfo; }
    QWidget* frWrite() const { return m_frWrite; }
    QMenu* trayMenu() const { return m_mnuTop; }
    QAction* action(const QString& name) const;
    QString clientsMenuCaption() const;
    QString requestsMenuCaption() const;
    QString tcpPortMenuCaption() const;
    // Devices have changed and are shown at the next display refresh.
    bool displayRefreshPending() const { return m_displayTimer.isActive(); }

signals:
    // The unload has run: settings saved, clients disconnected, ports closed.
    void unloadedSignal();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildDevices(QWidget* central);
    void buildInfoPanel(QWidget* central);
    void buildServicePanel(QWidget* central);
    void place();
    void followWindowState();
    void applyTopmost(bool on);
    void paintDevice(int n);
    void onDeviceChanged(int n);
    void refreshDevices();
    void fillPortLists();
    void onClientsChanged(int connected);
    void onActivity();
    void unload();
    void checkServiceField(int k);
    void writeServiceFrame();

    RyxServer& m_server;
    AcquisitionEngine& m_engine;
    ChannelTables& m_tables;
    shell::SettingsStore& m_settings;
    ServerDialogs& m_dialogs;
    shell::DecimalChars m_dc;
    std::function<void(int)> m_applyPriority;
    QString m_designCaption = QStringLiteral("Ryx_Server");

    TrayArea* m_tray = nullptr;
    QPointer<frmPropertyPage> m_propertyPage;
    QPointer<frmAbout> m_about;

    std::array<QLabel*, ChannelTables::kChannels> m_chn{};
    std::array<PortMarkShape*, kDevices> m_shpCOMState{};
    std::array<QComboBox*, kDevices> m_cmbCOM{};
    std::array<QGroupBox*, kDevices> m_fr{};
    std::array<QProgressBar*, kDevices> m_progress{};
    std::array<QPlainTextEdit*, kDevices> m_txtI{};
    QFrame* m_frInfo = nullptr;
    std::array<QLabel*, 2> m_lblInfo{};
    QFrame* m_frWrite = nullptr;
    std::array<QLineEdit*, 4> m_txtDat{};
    std::array<QString, 4> m_lastDatText{};

    QMenu* m_mnuComm = nullptr;
    QAction* m_mnuTCPport = nullptr;
    QAction* m_mnuNumRequests = nullptr;
    std::array<QAction*, 9> m_mnuProp{};
    std::array<QAction*, 6> m_mnuP{};
    QMenu* m_mnuTop = nullptr;
    QAction* m_mnuShow = nullptr;

    QElapsedTimer m_sinceIcon;  // since the tray tooltip was written for activity
    // Device changes are merged: a device that changed is shown again at the
    // next display refresh, and only while the window can be seen.
    QElapsedTimer m_sinceRefresh;
    QTimer m_displayTimer;
    std::array<bool, kDevices + 1> m_displayDirty{};
    // Started minimized (as the main program starts it), the window waits,
    // in the tray where there is one, until it is opened: the clients' coming
    // and going does not bring it up over the main program's questions.
    bool m_keepMinimized = false;
    bool m_unloaded = false;
    bool m_asking = false;
    bool m_closeWhenIdle = false;
};

}  // namespace server
