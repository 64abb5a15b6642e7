#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <vector>

namespace comm {
struct HardwareDescription;
}

namespace environment {

// One node of the hardware tree: its parent's key ("" for a top-level node),
// its own key, its text and its picture (an index into the tree's image list).
struct TreeNode {
    QString parentKey;
    QString key;
    QString text;
    int image = 0;

    bool operator==(const TreeNode& o) const {
        return parentKey == o.parentKey && key == o.key && text == o.text && image == o.image;
    }
};

// Pictures of the tree's image list `ilHW`, by index.
namespace image {
constexpr int kComputer = 1;
constexpr int kSerialPort = 2;
constexpr int kOtherPort = 3;
constexpr int kDeviceUnit = 4;  // the primary server's device picture once it arrived
constexpr int kScript = 5;
constexpr int kDragIcon = 6;
constexpr int kAdvancedFile = 7;
constexpr int kAdvancedRow = 8;
constexpr int kUserDataRow = 9;
constexpr int kDataServer = 10;  // the additional server's picture once it arrived
// Not used by the design's nodes: it holds the default remote-client picture
// for a client that no slot 13..20 can take.
constexpr int kDefaultClient = 12;
constexpr int kFirstClientSlot = 13;
constexpr int kLastClientSlot = 20;
constexpr int kClientSlots = kLastClientSlot - kFirstClientSlot + 1;
constexpr int kFirstChannel = 21;  // channel c (1..16) shows picture 20 + c
constexpr int kLast = 36;
}  // namespace image

// Node keys. Numbers are written in decimal without sign, leading zeros or
// blanks; an additional-server channel carries its number twice.
namespace key {
const QString kPC = QStringLiteral("PC");
const QString kRemote = QStringLiteral("Remote");
const QString kRemote2 = QStringLiteral("Remote2");
const QString kPrimaryServerPort = QStringLiteral("PrimaryServerPort");
const QString kSecondaryServerPort = QStringLiteral("SecondaryServerPort");
const QString kDataServer = QStringLiteral("DataServer");
const QString kServer3 = QStringLiteral("Server3");
const QString kScript = QStringLiteral("Script");
const QString kData = QStringLiteral("Data");

QString unit(int u);               // "USB-Pot2"
QString channel(int u, int c);     // "P2Chn11"
QString additionalChannel(int c);  // "S3Chn3"
QString remoteClient(int i);       // "RemoteClient1"
QString advancedRow(int r);        // "Advanced12"
}  // namespace key

// What a node key stands for, as the drop and the menus read it. The numbers
// are read whole, so units from 10 on are recognised as well.
struct NodeRef {
    enum class Kind {
        None,
        Device,             // "USB-Pot" u
        DeviceChannel,      // "P" u "Chn" c
        AdditionalServer,   // "DataServer"
        AdditionalChannel,  // "S" c "Chn" c
        AdvancedRow,        // "Advanced" r
    };
    Kind kind = Kind::None;
    int unit = 0;
    int channel = 0;
    int row = 0;
};
NodeRef parseNodeKey(const QString& key);

// Picture of a port node: a serial port for a text beginning with "COM"
// (upper case only), another port otherwise.
int portImage(const QString& portText);

// A data link of the main program as the tree reads it.
struct LinkView {
    QString ConnectState;
    QString RemoteComputer;
};

// Everything the tree shows, gathered from the shared state at a refresh.
struct TreeInput {
    // Server settings.
    QString PrimaryServer;
    QString AdditionalServer;
    QString ThirdServer;
    QString PrimaryIP;
    QString AdditionalIP;

    // What the servers told.
    QString PrimaryComPort;
    QString AdditionalComPort;
    QString PrimaryServerTitle;
    QString AdditionalServerTitle;
    QString ThirdServerTitle;
    // 0 counts as 1, as the first refresh makes it.
    int InstalledUnits = 0;
    // Channel names by unit and channel, and the additional server's channels;
    // null: every name empty and no additional channel.
    const comm::HardwareDescription* hardware = nullptr;

    // The links `tcp`, `tcp2`, `tcp3` and the remote-control listener `TCPServer`.
    LinkView tcp;
    LinkView tcp2;
    LinkView tcp3;
    QString tcpLocalHostName;
    QString TCPServerLocalIP;
    // `ClientIDName(0)` of `tcp3`: the name the third server answered with.
    QString tcp3ServerIDName;
    // `ClientIDName(1..ConnectedClients)` of `TCPServer`; "" for a connection
    // that has not registered.
    QStringList clientNames;
    // The tags of the remote-client picture slots 13..20.
    std::array<QString, image::kClientSlots> clientSlotTags;

    QString ScriptFileName;
    QString AdvFileName;
    // The advanced-data rows 1.. in list order: field 1 (Type) and field 3 (Value1).
    struct AdvancedRow {
        QString type;
        QString value1;
    };
    QVector<AdvancedRow> advancedRows;
};

// Rows the wanted list holds at most; rows past it are not shown.
constexpr int kMaxNodes = 500;

// `buildTreeNodes`: the complete wanted node list for the state, every parent
// before its children.
QVector<TreeNode> buildTreeNodes(const TreeInput& in);

// Picture of remote client i (1..clientNames.size()): the first slot 13.. whose
// tag is the client's name, else the slot after the clients' ones; a slot past
// 20 is no client slot, and the default client picture stands in.
int clientImage(int i, const TreeInput& in);

// Client picture slots (13..20) whose tag names no registered client: their
// pictures go back to the default client picture. With no client, all.
std::vector<int> unclaimedClientSlots(const std::array<QString, image::kClientSlots>& tags,
                                      const QStringList& clientNames);

// How the tree comes to the wanted list by difference. A node is matched by the
// pair of parent key and key; a matched node keeps its place, expansion and
// selection and takes the row's text and picture.
struct TreeDiff {
    // Per node of the snapshot (in collection order): the wanted row it stays
    // as, or -1 when it goes.
    std::vector<int> keptAs;
    // Per wanted row: an existing node stays as it; false: the row is added.
    std::vector<bool> rowMatched;
};
// `snapshot` holds the tree's nodes in collection order, every parent before
// its children. A node whose parent goes goes with it, so its row is added
// again under the new parent instead of being lost.
TreeDiff diffTree(const QVector<TreeNode>& snapshot, const QVector<TreeNode>& wanted);

// The refresh's step 7: nodes other than channels and advanced-data rows are
// brought into view (their ancestors expanded).
bool bringsIntoView(const QString& key);

}  // namespace environment
