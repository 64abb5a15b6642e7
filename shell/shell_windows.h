#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "shell/main_window_services.h"

namespace platform {
class Dialogs;
}

namespace shell {

struct AppContext;
class frmTerminal;
class frmSplash;

// The windows of the shell and what they share for one run of the program:
// main() builds one after the start procedure, a test builds its own. It owns
// the main window for the whole run; the splash window comes and goes (start,
// About box).
class ShellWindows : public QObject {
    Q_OBJECT
public:
    // `programFolder` empty: the folder of the running program.
    ShellWindows(AppContext& context, MainWindowServices services, platform::Dialogs& dialogs,
                 QString programFolder = QString());
    ~ShellWindows() override;

    AppContext& context() { return m_context; }
    const MainWindowServices& services() const { return m_services; }
    platform::Dialogs& dialogs() { return m_dialogs; }
    const QString& programFolder() const { return m_programFolder; }

    // The first start stage after the start procedure: creates the splash
    // window, whose load loads the main window, and runs its load once more.
    void start();

    // The main window, created on first use.
    frmTerminal& terminal();
    frmTerminal* terminalIfCreated() const { return m_terminal.get(); }
    // The splash window; creating it runs its load.
    frmSplash& splash();
    frmSplash* splashIfLoaded() const;

    // Set by the first load of the splash window; never cleared.
    bool SplashFirstLoadDone = false;

    // Starts the main window's load (from the splash window's first load).
    void loadMainWindow();
    // The program has ended: nothing of it may run any more.
    bool ended() const { return m_ended; }

    // SIGINT or SIGTERM: the program closes as a script ending it does, asking
    // nothing.
    void requestTermination();

signals:
    // The main window has finished its load.
    void mainWindowLoaded();
    // The main window was unloaded: the event loop should end.
    void programEnded();

private:
    void onProgramEnded();

    AppContext& m_context;
    MainWindowServices m_services;
    platform::Dialogs& m_dialogs;
    QString m_programFolder;
    std::unique_ptr<frmTerminal> m_terminal;
    QPointer<frmSplash> m_splash;
    bool m_ended = false;
};

}  // namespace shell
