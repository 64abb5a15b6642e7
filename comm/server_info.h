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
    // 16-channel device units of the primary server; 0 until it has reported.
    int InstalledUnits = 0;

    // The field a source stores into, or nullptr where that source has none.
    QString* comPort(int source);
    QString* serverTitle(int source);
    QString* contextMenu(int source);
    QString* commandDict(int source);
};

}  // namespace comm
