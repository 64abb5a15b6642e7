#include <QApplication>
#include <QMainWindow>

#include "platform/unix_signals.h"
#include "shell/app_context.h"
#include "shell/start_procedure.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    // Before anything is written, so that SIGINT/SIGTERM always end the program
    // through its close path.
    platform::TerminationSignals termination;

    shell::AppContext context;
    shell::Main(context, shell::commandLineFromArguments(QCoreApplication::arguments()));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvane"));
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                     &QMainWindow::close);
    window.show();
    return app.exec();
}
