#pragma once

#include <QString>

namespace comm {

// Source numbers of the lines handed to the dispatcher: which link a line came
// from. They are also the `Server` argument of the intake routines.
enum Source : int {
    kPrimarySource = 1,        // primary data server, link `tcp`
    kAdditionalSource = 2,     // additional data server, link `tcp2`
    kRemoteControlSource = 3,  // remote-control port, link `TCPServer`
    kThirdSource = 4,          // third data server, link `tcp3`
};

// What the data servers (and a remote-control client) told about themselves,
// stored by the line dispatcher and read by the hardware tree, the script
// editor and the data client.
struct ServerInfo {
    // Largest unit count the data buffer has columns for (80 columns, 4 a unit).
    static constexpr int kMaxInstalledUnits = 20;

    QString PrimaryComPort;  // "Port:"
    QString AdditionalComPort;
    QString ThirdComPort;
    QString PrimaryServerTitle;  // "Name:"
    QString AdditionalServerTitle;
    QString ThirdServerTitle;
    QString PrimaryContextMenu;  // "ContextMenu:"
    QString AdditionalContextMenu;
    QString ThirdContextMenu;
    QString PrimaryCommandDict;  // "CommandDict:"
    QString AdditionalCommandDict;
    QString ThirdCommandDict;
    QString ClientCommandDict;  // of the remote-control client
    // 16-channel device units in force, the columns of the data buffer
    // follow: the primary server's count (0 until it has reported), or, while
    // a LOG file read back is shown, the file's (holdFileUnits).
    int InstalledUnits = 0;
    // The primary server's own count as it last reported it; 0: not yet.
    int ReportedUnits = 0;
    // A LOG file read back holds `InstalledUnits` at its count: a server's
    // report then only goes to `ReportedUnits`.
    bool FileUnitsHeld = false;

    // The primary server reports its units (1..kMaxInstalledUnits).
    void reportUnits(int units);
    // The LOG reader sets the file's units; they stay in force while the file
    // is shown, whatever a connected server reports.
    void holdFileUnits(int units);
    // New rows take the buffer (a new LOG file, an acquisition): the server's
    // count, when it has reported one, is in force again.
    void releaseFileUnits();
    // The units of the devices the primary server has, for what is sent to
    // them: its report, or `InstalledUnits` before it reported.
    int serverUnits() const { return ReportedUnits > 0 ? ReportedUnits : InstalledUnits; }

    // The field a source stores into, or nullptr where that source has none.
    QString* comPort(int source);
    QString* serverTitle(int source);
    QString* contextMenu(int source);
    QString* commandDict(int source);
};

}  // namespace comm
