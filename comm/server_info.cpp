/*
 * Picks the text field that belongs to a source number and settles which unit count is in force.
 * The accessors return pointers into the struct, so a caller reads and stores through them. The
 * unit methods share one hold flag.
 */
#include "comm/server_info.h"

namespace comm {

namespace {
QString* bySource(int source, QString* primary, QString* additional, QString* remote,
                  QString* third) {
    switch (source) {
        case kPrimarySource:
            return primary;
        case kAdditionalSource:
            return additional;
        case kRemoteControlSource:
            return remote;
        case kThirdSource:
            return third;
        default:
            return nullptr;
    }
}
}  // namespace

QString* ServerInfo::comPort(int source) {
    // Source 3 has no port field, so it yields nullptr just as an unknown number does.
    return bySource(source, &PrimaryComPort, &AdditionalComPort, nullptr, &ThirdComPort);
}

QString* ServerInfo::serverTitle(int source) {
    return bySource(source, &PrimaryServerTitle, &AdditionalServerTitle, nullptr,
                    &ThirdServerTitle);
}

QString* ServerInfo::contextMenu(int source) {
    return bySource(source, &PrimaryContextMenu, &AdditionalContextMenu, nullptr,
                    &ThirdContextMenu);
}

QString* ServerInfo::commandDict(int source) {
    return bySource(source, &PrimaryCommandDict, &AdditionalCommandDict, &ClientCommandDict,
                    &ThirdCommandDict);
}

void ServerInfo::reportUnits(int units) {
    ReportedUnits = units;
    if (!FileUnitsHeld) InstalledUnits = units;
}

void ServerInfo::holdFileUnits(int units) {
    InstalledUnits = units;
    FileUnitsHeld = true;
}

void ServerInfo::releaseFileUnits() {
    if (!FileUnitsHeld) return;
    FileUnitsHeld = false;
    // Server reported 2, file holds 5, server then reports 3: release puts 3 in force. Without a
    // report the file's count stays.
    if (ReportedUnits > 0) InstalledUnits = ReportedUnits;
}

}  // namespace comm
