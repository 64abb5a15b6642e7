#include <QApplication>
#include <QMainWindow>

#include "platform/unix_signals.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvane"));
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                     &QMainWindow::close);
    window.show();
    return app.exec();
}
