// tcpRyx_Server: the device data server.
//
//   tcpRyx_Server [--minimized] [--port N] [--port-folder DIR] [--def-folder DIR]
//
// --minimized        start minimized (to the notification area where there is one)
//                    and stay so until the window is opened
// --port N           listen on port N for this run only (0: any free port); the
//                    saved "TCPPort" stays as it is
// --port-folder DIR  COM port n is the link DIR/COM<n> for this run, and only
//                    links there count as ports (default: the setting
//                    "PortFolder")
// --def-folder DIR   folder of the hardware settings file "#Ryx.def" for this
//                    run (default: the setting "DefFolder", else the program's
//                    folder)
//
// The settings are Ryx_Server/Ryx_Server.conf in the user's config folder, or
// the file that RYX_SERVER_SETTINGS names.
//
// Prints "listening ADDRESS:PORT" once the server listens; before that, on
// standard error, whether "#Ryx.def" is missing and whether it runs offscreen
// for want of a display. SIGINT, SIGTERM and SIGHUP end it without the exit
// question, saving its settings and closing its ports.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "platform/dialogs.h"
#include "platform/host_system.h"
#include "platform/unix_signals.h"
#include "server/acquisition_clock.h"
#include "server/acquisition_engine.h"
#include "server/channel_tables.h"
#include "server/device_port.h"
#include "server/frm_ryx.h"
#include "server/ryx_server.h"
#include "server/server_dialogs.h"
#include "server/settings_file.h"
#include "server/settings_keys.h"
#include "shell/number_text.h"
#include "shell/settings_store.h"

int main(int argc, char** argv) {
    // Without a display the platform plugin would abort the program.
    const bool offscreen = platform::takeOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (offscreen) {
        std::fputs("tcpRyx_Server: no display, running on the offscreen platform\n", stderr);
    }
    QApplication::setApplicationName(server::keys::kApplication);
    // The window may sit in the notification area with no window shown; the
    // program ends with the main window's unload.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Ryx device data server."));
    parser.addHelpOption();
    const QCommandLineOption minimized(QStringLiteral("minimized"),
                                       QStringLiteral("Start minimized."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port for this run only (0: any free port)."),
                                  QStringLiteral("N"));
    const QCommandLineOption portFolder(
        QStringLiteral("port-folder"),
        QStringLiteral("Folder of the links COM<n> that stand for the serial ports (this run)."),
        QStringLiteral("DIR"));
    const QCommandLineOption defFolder(
        QStringLiteral("def-folder"),
        QStringLiteral("Folder of the hardware settings file #Ryx.def (default: program folder)."),
        QStringLiteral("DIR"));
    parser.addOptions({minimized, port, portFolder, defFolder});
    parser.process(app);

    std::optional<quint16> portOverride;
    if (parser.isSet(port)) {
        bool ok = false;
        const uint p = parser.value(port).toUInt(&ok);
        if (!ok || p > 65535) {
            std::fputs("tcpRyx_Server: --port takes a port number 0..65535\n", stderr);
            return 2;
        }
        portOverride = static_cast<quint16>(p);
    }

    const shell::DecimalChars dc = shell::DecimalChars::fromLocale();
    server::ChannelTables tables;
    shell::SettingsStore settings(server::settingsFilePath());
    server::SystemClock clock;
    server::PortMap portMap = parser.isSet(portFolder)
                                  ? server::PortMap(parser.value(portFolder), QString())
                                  : server::PortMap(server::portFolderFromSettings(settings));
    server::AcquisitionEngine engine(tables, settings, clock, server::serialPortFactory(portMap),
                                     dc);

    server::ServerPaths paths;
    paths.programFolder = parser.isSet(defFolder)
                              ? QDir(parser.value(defFolder)).absolutePath()
                              : server::definitionFolderFromSettings(
                                    settings, QCoreApplication::applicationDirPath());
    paths.settingsFolder = QFileInfo(settings.filePath()).absolutePath();
    // The window's message about it may go unseen (offscreen, minimized): the
    // console hears of it too.
    const QString defFile = paths.defaultSettingsFile();
    if (!QFileInfo::exists(defFile)) {
        std::fprintf(stderr, "tcpRyx_Server: hardware definition file %s not found\n",
                     QDir::toNativeSeparators(defFile).toLocal8Bit().constData());
    }
    server::RyxServer ryx(tables, settings, engine, clock, paths, dc);
    ryx.setPortOverride(portOverride);

    bool announced = false;
    QObject::connect(&ryx.tcp(), &comm::TCPControl::ConnectStateChanged, &app,
                     [&](const QString& state) {
                         if (announced || state != QLatin1String("Listening")) return;
                         announced = true;
                         std::printf("listening %s:%u\n",
                                     ryx.tcp().listenAddress().toString().toLocal8Bit().constData(),
                                     static_cast<unsigned>(ryx.tcp().listeningPort()));
                         std::fflush(stdout);
                     });
    QObject::connect(&ryx, &server::RyxServer::listenError, &app, [](const QString& text) {
        std::fprintf(stderr, "tcpRyx_Server: %s\n", text.toLocal8Bit().constData());
    });

    platform::Dialogs dialogs;
    server::ServerDialogs serverDialogs(dialogs);
    server::frmRyx window(ryx, tables, settings, serverDialogs);
    QObject::connect(&window, &server::frmRyx::unloadedSignal, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::terminationRequested, &window,
                     [&window](int) { window.requestTermination(); });

    server::frmRyx::LoadOptions options;
    options.minimized = parser.isSet(minimized);
    options.caption = server::frmRyx::captionOf(QCoreApplication::applicationFilePath());
    window.load(options);
    return app.exec();
}
