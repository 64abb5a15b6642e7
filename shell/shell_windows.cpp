/*
 * Creates the shell's windows on demand and passes on the two events the rest of the program waits
 * for: main window loaded and program ended. Starting goes through the splash window to
 * loadMainWindow(), which creates the main window, connects its signals and then runs its load.
 * Ending goes through onProgramEnded(), whether the main window reports it or a termination
 * request finds no loaded window, and m_ended then blocks further loads.
 */
#include "shell/shell_windows.h"

#include <QCoreApplication>

#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/settings_keys.h"

namespace shell {

ShellWindows::ShellWindows(AppContext& context, MainWindowServices services,
                           platform::Dialogs& dialogs, QString programFolder)
    : m_context(context),
      m_services(services),
      m_dialogs(dialogs),
      m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                              : std::move(programFolder)) {}

ShellWindows::~ShellWindows() {
    // Both windows were given a reference to this object, so they go while its members still
    // exist. Deleting a null splash pointer does nothing.
    delete m_splash.data();
    m_terminal.reset();
}

void ShellWindows::start() {
    // Creating the splash window runs its load; the start procedure runs it
    // once more right after.
    splash().Form_Load();
}

frmTerminal& ShellWindows::terminal() {
    if (!m_terminal) {
        m_terminal = std::make_unique<frmTerminal>(*this);
        // Connected before the caller can run Form_Load(), so the end of the load cannot be
        // missed.
        connect(m_terminal.get(), &frmTerminal::loadFinished, this, [this] {
            const QString version = frmSplash::versionText();
            if (m_context.store.read(keys::kSettings, keys::settings::kVersion.key(),
                                     keys::settings::kVersion.def()) != version) {
                m_context.store.write(keys::kSettings, keys::settings::kVersion.key(), version);
            }
            emit mainWindowLoaded();
        });
        connect(m_terminal.get(), &frmTerminal::programEnded, this, &ShellWindows::onProgramEnded);
    }
    return *m_terminal;
}

frmSplash& ShellWindows::splash() {
    // The QPointer turns null when the window is deleted, so the next call builds a new one.
    if (!m_splash) m_splash = new frmSplash(*this);
    return *m_splash;
}

frmSplash* ShellWindows::splashIfLoaded() const { return m_splash.data(); }

void ShellWindows::loadMainWindow() {
    if (m_ended) return;
    terminal().Form_Load();
}

void ShellWindows::requestTermination() {
    if (m_ended) return;
    if (m_terminal && !m_terminal->isUnloaded()) {
        m_terminal->requestTermination();
    } else {
        // Without a loaded main window no signal would come from it, so the end is announced from
        // here.
        onProgramEnded();
    }
}

void ShellWindows::onProgramEnded() {
    if (m_ended) return;
    // Set before the signal, so a slot that calls back in returns at once and programEnded goes
    // out at most once.
    m_ended = true;
    if (m_splash) {
        m_splash->Timer1.stop();
        m_splash->hide();
    }
    emit programEnded();
}

}  // namespace shell
