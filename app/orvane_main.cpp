#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app/orvane_program.h"
#include "platform/dialogs.h"
#include "platform/host_system.h"
#include "platform/program_log.h"
#include "platform/unix_signals.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/start_procedure.h"
#include "shell/tool_bar.h"

int main(int argc, char** argv) {
    // Without a display the platform plugin would abort the program.
    const bool offscreen = platform::takeOffscreenWithoutDisplay();
    // Every window is drawn in memory and none with OpenGL: left to offer
    // OpenGL to its windows, the X platform loads the system's OpenGL
    // driver with the first window, and a software driver alone keeps more
    // than 50 MB resident for the whole run.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    if (offscreen) std::fputs("Orvane: no display, running on the offscreen platform\n", stderr);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    shell::shareStandardIcons();
    // The program ends through its main window's unload, never because the
    // splash window happened to be the last one open.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before anything is written, so that SIGINT/SIGTERM/SIGHUP always end the program
    // through its close path.
    platform::TerminationSignals termination;

    shell::AppContext context;
    shell::Main(context, shell::commandLineFromArguments(QCoreApplication::arguments()));

    // What goes wrong while nobody can be asked (after a signal, a script's
    // Exit) is written to standard error and to Orvane.log in the data folder.
    const platform::ProgramLog log(
        QStringLiteral("Orvane"),
        QDir(recording::RowStep::defaultAutosaveFolder()).filePath(QStringLiteral("Orvane.log")));
    for (const QString& unused : context.state.commandLineUnused)
        log.write(QStringLiteral("command line: ") + unused);
    platform::Dialogs dialogs;
    dialogs.setUnattendedReport([&log](const QString& text) { log.write(text); });
    app::OrvaneProgram program(context, dialogs);
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &program,
                     &app::OrvaneProgram::requestTermination);
    QObject::connect(&program, &app::OrvaneProgram::programEnded, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    program.start();
    return app.exec();
}
