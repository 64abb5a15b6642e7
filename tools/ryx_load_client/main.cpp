// ryx_load_client: a client of tcpRyx_Server on loopback that registers as the
// main program does and asks for readings at every acquisition tick
// ("AnalogIn:" 0, periodic), then counts the data lines that arrive.
//
//   ryx_load_client PORT [--seconds N] [--name NAME]
//
// Prints "registered" once the server has answered, and at the end (after N
// seconds, 60 by default, or at SIGINT/SIGTERM) "data lines: COUNT".
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "platform/unix_signals.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Asks tcpRyx_Server for readings at every tick and counts them."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("The server's port."));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("How long to run (default 60)."),
                                     QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The client's ID name (default LoadClient)."),
                                  QStringLiteral("NAME"), QStringLiteral("LoadClient"));
    parser.addOptions({seconds, name});
    parser.process(app);
    bool portOk = false, secondsOk = false;
    const int port = parser.positionalArguments().value(0).toInt(&portOk);
    const int runSeconds = parser.value(seconds).toInt(&secondsOk);
    if (!portOk || port < 1 || port > 65535 || !secondsOk || runSeconds < 1) {
        std::fputs("ryx_load_client: give the port and a run time in seconds (see --help)\n",
                   stderr);
        return 2;
    }

    comm::TCPControl tcp;
    tcp.setIDName(parser.value(name));
    tcp.setRemoteComputer(QStringLiteral("127.0.0.1"));
    tcp.setPort(static_cast<quint16>(port));
    long lines = 0;
    bool asked = false;
    QObject::connect(
        &tcp, &comm::TCPControl::MessageIN, &app,
        [&](const QString& sender, const QByteArray& message) {
            if (!asked && !sender.isEmpty()) {
                // The server has named itself: registered.
                asked = true;
                std::puts("registered");
                std::fflush(stdout);
                tcp.SendBytes(comm::wire::keyedMessage(QLatin1String(comm::wire::key::kAnalogIn),
                                                       QStringLiteral("0\t1")));
            }
            if (message.startsWith("data:")) ++lines;
        });
    tcp.Connect(false);

    auto finish = [&] {
        std::printf("data lines: %ld\n", lines);
        std::fflush(stdout);
        app.quit();
    };
    QTimer::singleShot(runSeconds * 1000, &app, finish);
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &app,
                     finish);
    return app.exec();
}
