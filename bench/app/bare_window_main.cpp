// The floor for the shut-down benchmark: a Qt program with one window that
// ends on SIGTERM through the same signal path as Orvane, and nothing else.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

#include "platform/host_system.h"
#include "platform/unix_signals.h"

int main(int argc, char** argv) {
    platform::takeOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    platform::TerminationSignals termination;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                     [&window] { window.close(); });
    window.show();
    QTimer::singleShot(0, [] {
        std::puts("shown");
        std::fflush(stdout);
    });
    return app.exec();
}
