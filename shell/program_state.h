#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

#include "shell/number_text.h"

namespace shell {

// State of the main program that belongs to no other subsystem. The start
// procedure fills the start-up part once; the windows read it for the whole run.
struct ProgramState {
    // Start-up files and flags, from the command line and the settings store.
    QString LogFileName;           // LOG file named on the command line ("" for none)
    bool NewLogFlag = false;       // "/n": create the named LOG file new
    bool StartRecordFlag = false;  // "/s": record at the end of the second start stage
    QString IniFileName;           // settings file to load at start-up ("" for none)
    QString ScriptFileName;        // script file to open at start-up ("" for none)
    QString AdvFileName;           // advanced data file to open at start-up ("" for none)
    // The top-level script when the command line names one, else "": the script
    // runner takes it as the file of its level 0.
    QString commandLineScript;
    // What the command line named that the start could not use; the program
    // says it on standard error and in its log.
    QStringList commandLineUnused;
    QString ExportFileName;

    // DecimalChar (decimalChars.decimal) and OtherDecimalChar (decimalChars.other),
    // fixed once at start-up.
    DecimalChars decimalChars;

    // Runs from the start of the program; the program's high-resolution clock.
    QElapsedTimer highResolutionCounter;

    bool ScriptWindowLoading = false;
    bool LoadingForm = false;
    bool LoadingSettings = false;
    bool StartupDone = false;
    bool SettingsChanged = false;  // the window layout differs from the settings file
    bool UnloadingAll = false;     // the program is closing
    bool ScriptExit = false;       // a script step ends the program; the close asks nothing
    bool HasAdditional = false;

    // The main window's normal-state top, left, height and width in twips, in this order.
    std::array<qint32, 4> MainWindowGeometry{};
    // Time of day of the last user activity (read by the screen saver).
    QTime LastActivityTime;

    // `CopiedRow`: the row last copied in the script editor or the advanced
    // data editor, which paste it position by position; slot 0 the row's
    // number, 1.. its cells. Empty until something is copied.
    std::array<QString, 7> CopiedRow{};
};

// The data servers: program name without "tcp" and ".exe", "Remote" (another
// computer, only connected to) or "none"; addresses and ports as texts.
struct ServerSettings {
    QString PrimaryServer;
    QString PrimaryIP;
    QString PrimaryPort;
    QString AdditionalServer;
    QString AdditionalIP;
    QString AdditionalPort;
    QString ThirdServer;
    QString ThirdIP;
    QString ThirdPort;
    // What the servers announce about themselves (their command dictionaries
    // among it) is comm::ServerInfo's.
};

}  // namespace shell
