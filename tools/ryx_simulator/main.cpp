// ryx_simulator: measuring devices of the Ryx family on pseudo-terminals.
//
//   ryx_simulator PORT_FOLDER [--devices N] [--first-port P] [--rate HZ]
//                 [--id-base ID] [--seed S] [--print-frames] [--write-def DIR]
//
// Device k (0-based) answers on COM<P+k>: the link PORT_FOLDER/COM<P+k> points
// at its pseudo-terminal. Prints "COM<n> <pty> <link>" per device, then
// "ready". Commands on standard input, one per line:
//   temp N | error N CODE | type1 N | pause N | resume N | raw N HEX... | quit
// (N is the COM number). Service frames the server writes are logged to
// standard error. SIGINT/SIGTERM end it and remove its links.
//
// --write-def DIR writes DIR/#Ryx.def for the data server's --def-folder before
// the devices start: device d of the file is the d-th simulated device, so a
// server whose device d reads COM<P+d-1> finds its channels described.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "platform/unix_signals.h"
#include "ryx_simulator.h"
#include "server/settings_file.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ryx_simulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated Ryx measuring devices on pseudo-terminals."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("port-folder"),
        QStringLiteral("Folder for the links COM<n> (created if missing)."));
    const QCommandLineOption devices({QStringLiteral("n"), QStringLiteral("devices")},
                                     QStringLiteral("Number of devices, 1..8 (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption firstPort(
        QStringLiteral("first-port"), QStringLiteral("COM number of the first device (default 1)."),
        QStringLiteral("P"), QStringLiteral("1"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Frames per second per device (default 10)."),
                                  QStringLiteral("HZ"), QStringLiteral("10"));
    const QCommandLineOption idBase(
        QStringLiteral("id-base"),
        QStringLiteral("Device ID is this plus the COM number (default 1000)."),
        QStringLiteral("ID"), QStringLiteral("1000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Noise seed (default 1)."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption printFrames(
        QStringLiteral("print-frames"),
        QStringLiteral("Print the values of every type 4 frame sent."));
    const QCommandLineOption writeDef(
        QStringLiteral("write-def"),
        QStringLiteral("Write DIR/#Ryx.def describing the devices, for the data server."),
        QStringLiteral("DIR"));
    parser.addOptions({devices, firstPort, rate, idBase, seed, printFrames, writeDef});
    parser.process(app);

    ryxsim::Options o;
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        std::fputs("ryx_simulator: give the port folder (see --help)\n", stderr);
        return 2;
    }
    o.portFolder = args.first();
    bool ok1, ok2, ok3, ok4, ok5;
    o.devices = parser.value(devices).toInt(&ok1);
    o.firstPort = parser.value(firstPort).toInt(&ok2);
    o.framesPerSecond = parser.value(rate).toDouble(&ok3);
    o.idBase = parser.value(idBase).toUInt(&ok4);
    o.seed = parser.value(seed).toUInt(&ok5);
    o.printFrames = parser.isSet(printFrames);
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5 || o.devices < 1 || o.devices > 8 || o.firstPort < 1 ||
        o.firstPort + o.devices - 1 > 127 || o.framesPerSecond <= 0 || o.framesPerSecond > 1000) {
        std::fputs("ryx_simulator: bad option value (see --help)\n", stderr);
        return 2;
    }

    if (parser.isSet(writeDef)) {
        const QString path = server::defaultSettingsFilePath(parser.value(writeDef));
        QDir().mkpath(parser.value(writeDef));
        const server::SettingsWriteResult written =
            server::WriteSettingsFile(path, ryxsim::definitionTables(o.devices));
        if (!written.ok) {
            std::fprintf(stderr, "ryx_simulator: %s\n", written.message.toLocal8Bit().constData());
            return 1;
        }
    }

    ryxsim::Simulator simulator(o);
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &app,
                     &QCoreApplication::quit);
    QString error;
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "ryx_simulator: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    const int rc = app.exec();
    simulator.stop();
    return rc;
}
