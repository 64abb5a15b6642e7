// The program object started as a user starts it, from a settings store of
// its own, in a program folder that holds no data-server program, and ended
// through its own exit question.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

#include "app/orvane_program.h"
#include "comm/tcp_control.h"
#include "platform/dialogs.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tests/app/program_end.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::waitFor;

class ProgramStart : public ::testing::Test {
protected:
    void TearDown() override { apptest::endProgram(program); }

    // One start: the start procedure with `arguments`, the program object and
    // its load (the second start stage held back).
    void start(const QStringList& arguments = {}) {
        app = std::make_unique<shell::AppContext>();
        shell::Main(*app, shell::commandLineFromArguments(QStringList{"Orvane"} + arguments));
        dialogs = platform::ScriptedDialogs();
        app::OrvaneProgram::Options options;
        options.programFolder = programFolder.path();
        options.autosaveFolder = programFolder.path();
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
    }

    // Ends the program as the user does: the main window closed, the exit
    // question answered Yes.
    void exitAsTheUser() {
        bool ended = false;
        QObject::connect(program.get(), &app::OrvaneProgram::programEnded,
                         [&ended] { ended = true; });
        dialogs.answerFile(QString());  // a changed layout's settings file: not saved
        dialogs.answer(platform::Answer::Yes);
        program->terminal().close();
        ASSERT_TRUE(waitFor([&] { return ended; }, 20000));
        ASSERT_TRUE(dialogs.messageTexts().contains(QStringLiteral("Exit Orvane ?")));
        program.reset();
    }

    QString option(const char* key) {
        return app->store.read(QStringLiteral("Options"), QLatin1String(key),
                               QStringLiteral("<absent>"));
    }

    // A loopback port where nothing listens: the primary link finds no
    // server that is not the test's.
    static QString closedPort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return QStringLiteral("9");
        return QString::number(probe.serverPort());
    }

    testsupport::ScopedConfigHome home;  // a store of this test alone
    QTemporaryDir programFolder;         // without any data-server program
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
};

}  // namespace

// The primary server "Ryx_Server" whose program is not in the program folder
// is reported at every start and stays the primary server: it is neither
// replaced by "Remote" nor stored as such at the exit, and its link stays on
// this computer.
TEST_F(ProgramStart, AMissingPrimaryServerProgramIsReportedAtEveryStart) {
    const QString expected =
        QStringLiteral("Serverapplication  tcpRyx_Server.exe\n") +
        QStringLiteral("not found in directory ") + programFolder.path() +
        QStringLiteral(" !\n\nPlease check your settings in Extras\\Options Menu.");
    const QString port = closedPort();
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("/tcpRyx_Server.exe:") + port}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        start(arguments);
        if (HasFatalFailure()) return;
        EXPECT_EQ(dialogs.messageTexts(), QStringList{expected});
        EXPECT_EQ(app->servers.PrimaryServer, QStringLiteral("Ryx_Server"));
        EXPECT_EQ(program->comm().dataClient().tcp().RemoteComputer(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(program->comm().dataClient().tcp().PortNr(), port);
        exitAsTheUser();
        if (HasFatalFailure()) return;
        EXPECT_EQ(option("OrvanePrimaryDataServer"), QStringLiteral("Ryx_Server"));
    }
}

// A first start and an orderly exit leave "AutosaveDelete" unset, and the
// autosave copy stays: only the user's tick in the options deletes it.
TEST_F(ProgramStart, AFirstStartAndExitKeepTheAutosaveCopy) {
    start({QStringLiteral("/tcpRemote.exe:127.0.0.1:") + closedPort()});
    if (HasFatalFailure()) return;
    const QString autosave = program->recording().rowStep().autosaveFilePath();
    {
        QFile copy(autosave);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("Created: copy\r\n");
    }
    exitAsTheUser();
    if (HasFatalFailure()) return;
    EXPECT_EQ(option("AutosaveDelete"), QStringLiteral("<absent>"));
    EXPECT_TRUE(QFileInfo::exists(autosave)) << autosave.toStdString();
}

// The recent LOG list as the program starts with it ends at its first empty
// entry: later entries stay hidden.
TEST_F(ProgramStart, TheRecentLogListEndsAtItsFirstGap) {
    {
        shell::AppContext before;
        before.store.write(QStringLiteral("LOG File List"), QStringLiteral("1"),
                           programFolder.filePath(QStringLiteral("a.txt")));
        before.store.write(QStringLiteral("LOG File List"), QStringLiteral("2"),
                           programFolder.filePath(QStringLiteral("b.txt")));
        before.store.write(QStringLiteral("LOG File List"), QStringLiteral("4"),
                           programFolder.filePath(QStringLiteral("d.txt")));
    }
    start({QStringLiteral("/tcpRemote.exe:127.0.0.1:") + closedPort()});
    if (HasFatalFailure()) return;
    shell::frmTerminal& t = program->terminal();
    EXPECT_TRUE(t.f[1]->isVisible());
    EXPECT_TRUE(t.f[1]->text().endsWith(QStringLiteral("a.txt")));
    EXPECT_TRUE(t.f[2]->isVisible());
    for (int k = 3; k <= 9; ++k) EXPECT_FALSE(t.f[std::size_t(k)]->isVisible()) << k;
}
