/*
 * Computes the hardware tree as plain data, so that a refresh can change only what differs.
 * buildTreeNodes turns the gathered state into the wanted rows, and diffTree compares them with a
 * snapshot of the present nodes to tell which stay, go or are added. Both lists must hold parents
 * before children. The functions in namespace key write the node keys that parseNodeKey later
 * takes apart, so the two must change together.
 */
#include "environment/tree_nodes.h"

#include <QHash>
#include <algorithm>

#include "comm/device_info.h"

namespace environment {

namespace key {
QString unit(int u) { return QStringLiteral("USB-Pot") + QString::number(u); }
QString channel(int u, int c) {
    return QLatin1Char('P') + QString::number(u) + QStringLiteral("Chn") + QString::number(c);
}
QString additionalChannel(int c) {
    return QLatin1Char('S') + QString::number(c) + QStringLiteral("Chn") + QString::number(c);
}
QString remoteClient(int i) { return QStringLiteral("RemoteClient") + QString::number(i); }
QString advancedRow(int r) { return QStringLiteral("Advanced") + QString::number(r); }
}  // namespace key

namespace {

const QString kConnected = QStringLiteral("Connected");
const QString kRemoteServer = QStringLiteral("Remote");
const QString kNoServer = QStringLiteral("none");
const QString kFendraServer = QStringLiteral("Fendra_Server");
constexpr int kChannels = 16;
constexpr int kFendraChannels = 5;
constexpr int kAdditionalChannels = 4;

// A whole number written as the keys write it; nothing for more digits than a
// table could ever use.
int keyNumber(const QString& digits) {
    // The length is checked before converting, so at most 9999 comes out and toInt cannot
    // overflow. The 0 for a longer number is also what NodeRef starts with.
    if (digits.isEmpty() || digits.size() > 4) return 0;
    return digits.toInt();
}

// Gathers rows in order and silently drops those past kMaxNodes. Since parents are added before
// their children, the cut cannot leave a child whose parent was dropped.
class NodeList {
public:
    void add(const QString& parent, const QString& key, const QString& text, int image) {
        if (m_nodes.size() >= kMaxNodes) return;
        m_nodes.push_back({parent, key, text, image});
    }
    // Moves the rows out, so it has to be the last call on the list.
    QVector<TreeNode> take() { return std::move(m_nodes); }

private:
    QVector<TreeNode> m_nodes;
};

// Where the run of ASCII digits that starts at `from` ends; -1 when none starts there.
int digitsEnd(const QString& k, int from) {
    // The caller sees from the result whether the digits fill the key: -1 never equals a length,
    // so "USB-Pot" without a number fails the same comparison as "USB-Pot2x".
    int end = from;
    while (end < k.size() && k[end] >= QLatin1Char('0') && k[end] <= QLatin1Char('9')) ++end;
    return end > from ? end : -1;
}

// "<prefix><digits>" and nothing more: the digits.
bool numberAfter(const QString& k, QLatin1String prefix, QString& number) {
    if (!k.startsWith(prefix)) return false;
    if (digitsEnd(k, prefix.size()) != k.size()) return false;
    number = k.mid(prefix.size());
    return true;
}

// "<letter><digits>Chn<digits>" and nothing more: both numbers.
bool channelKey(const QString& k, QLatin1Char letter, QString& first, QString& second) {
    static const QLatin1String kChn("Chn");
    if (k.isEmpty() || k[0] != letter) return false;
    const int firstEnd = digitsEnd(k, 1);
    // For "P2Chn11" firstEnd is 2, "Chn" fills 2..4, the second number starts at 5 and ends at 7,
    // the key's length. The outputs are written only after every check has passed.
    if (firstEnd < 0 || k.midRef(firstEnd, kChn.size()) != kChn) return false;
    const int secondStart = firstEnd + kChn.size();
    if (digitsEnd(k, secondStart) != k.size()) return false;
    first = k.mid(1, firstEnd - 1);
    second = k.mid(secondStart);
    return true;
}

}  // namespace

// Read by hand rather than by regular expressions: this runs for every tree
// node at start, and the expression engine would stay loaded for the whole run.
NodeRef parseNodeKey(const QString& k) {
    // Keys such as "PC", "PrimaryServerPort" and "Script" share a first letter with the channel
    // keys but have no digit after it, so they stay Kind::None. A number of more than four digits
    // keeps its kind but reads as 0.
    NodeRef r;
    QString first;
    QString second;
    if (numberAfter(k, QLatin1String("USB-Pot"), first)) {
        r.kind = NodeRef::Kind::Device;
        r.unit = keyNumber(first);
    } else if (channelKey(k, QLatin1Char('P'), first, second)) {
        r.kind = NodeRef::Kind::DeviceChannel;
        r.unit = keyNumber(first);
        r.channel = keyNumber(second);
    } else if (k == key::kDataServer) {
        r.kind = NodeRef::Kind::AdditionalServer;
    } else if (channelKey(k, QLatin1Char('S'), first, second)) {
        r.kind = NodeRef::Kind::AdditionalChannel;
        // The first number is not compared with the second; the channel is taken from the one
        // after "Chn".
        r.channel = keyNumber(second);
    } else if (numberAfter(k, QLatin1String("Advanced"), first)) {
        r.kind = NodeRef::Kind::AdvancedRow;
        r.row = keyNumber(first);
    }
    return r;
}

int portImage(const QString& portText) {
    return portText.startsWith(QLatin1String("COM")) ? image::kSerialPort : image::kOtherPort;
}

int clientImage(int i, const TreeInput& in) {
    // Only as many slots are searched as there are clients: with two clients, 13 and 14, even if a
    // later slot carries the name.
    const int count = in.clientNames.size();
    const QString name = in.clientNames.value(i - 1);
    // A connection that has not registered has sent no picture either.
    for (int v = 1; v <= count && v <= image::kClientSlots && !name.isEmpty(); ++v) {
        if (in.clientSlotTags[std::size_t(v - 1)] == name) return image::kFirstClientSlot + v - 1;
    }
    // Three clients give slot 16; eight give 21, which is past the last client slot, so picture 12
    // is used.
    const int next = image::kFirstClientSlot + count;
    return next <= image::kLastClientSlot ? next : image::kDefaultClient;
}

std::vector<int> unclaimedClientSlots(const std::array<QString, image::kClientSlots>& tags,
                                      const QStringList& clientNames) {
    std::vector<int> free;
    for (int s = 0; s < image::kClientSlots; ++s) {
        const QString& tag = tags[std::size_t(s)];
        // The empty test is needed on its own: clientNames may hold "" for an unregistered
        // connection, which would otherwise claim every untagged slot.
        if (tag.isEmpty() || !clientNames.contains(tag)) {
            free.push_back(image::kFirstClientSlot + s);
        }
    }
    return free;
}

QVector<TreeNode> buildTreeNodes(const TreeInput& in) {
    const comm::HardwareDescription* hw = in.hardware;
    // Zero or less becomes 1, and the upper bound keeps u within the units that index ChannelNames
    // below.
    const int units = std::clamp(in.InstalledUnits, 1, comm::HardwareDescription::kMaxUnit);

    const bool primaryRemote = in.PrimaryServer == kRemoteServer;
    const bool additionalRemote = in.AdditionalServer == kRemoteServer;
    // True when both servers are local, or both are remote with the same RemoteComputer. It
    // decides whether equal port names mean one port: "COM3" here and "COM3" on a remote computer
    // are two nodes.
    const bool shareComputer =
        (!primaryRemote && !additionalRemote) ||
        (primaryRemote && additionalRemote && in.tcp.RemoteComputer == in.tcp2.RemoteComputer);
    const bool samePort = in.AdditionalComPort == in.PrimaryComPort;
    const QString primaryHost = primaryRemote ? key::kRemote : key::kPC;
    const QString additionalHost = !additionalRemote ? key::kPC
                                   : shareComputer   ? key::kRemote
                                                     : key::kRemote2;

    NodeList nodes;
    nodes.add(QString(), key::kPC,
              in.tcpLocalHostName + QStringLiteral(" (") + in.TCPServerLocalIP + QLatin1Char(')'),
              image::kComputer);
    if (primaryRemote) nodes.add(QString(), key::kRemote, in.PrimaryIP, image::kComputer);
    if (additionalRemote && !shareComputer) {
        nodes.add(QString(), key::kRemote2, in.AdditionalIP, image::kComputer);
    }
    if (!in.PrimaryComPort.isEmpty()) {
        nodes.add(primaryHost, key::kPrimaryServerPort, in.PrimaryComPort,
                  portImage(in.PrimaryComPort));
    }
    // When this node is left out, the additional server goes under the primary's port node below;
    // both places must test the same condition, or its parent key would name no node.
    if (!in.AdditionalComPort.isEmpty() && !(samePort && shareComputer)) {
        nodes.add(additionalHost, key::kSecondaryServerPort, in.AdditionalComPort,
                  portImage(in.AdditionalComPort));
    }

    if (in.tcp.ConnectState == kConnected) {
        const QString parent = in.PrimaryComPort.isEmpty() ? primaryHost : key::kPrimaryServerPort;
        const QString title =
            in.PrimaryServerTitle.isEmpty() ? in.PrimaryServer : in.PrimaryServerTitle;
        const int channels = in.PrimaryServer.contains(kFendraServer) ? kFendraChannels : kChannels;
        for (int u = 1; u <= units; ++u) {
            nodes.add(parent, key::unit(u), title, image::kDeviceUnit);
            for (int c = 1; c <= channels; ++c) {
                // Units index the names from 1, channels from 0: channel 11 of unit 2 has key
                // "P2Chn11", name ChannelNames[2][10] and picture 31.
                nodes.add(key::unit(u), key::channel(u, c),
                          hw ? hw->ChannelNames[std::size_t(u)][std::size_t(c - 1)] : QString(),
                          image::kFirstChannel + c - 1);
            }
        }
    }

    if (in.tcp2.ConnectState == kConnected && in.AdditionalServer != kNoServer) {
        QString parent = key::kSecondaryServerPort;
        // Without a port the server hangs directly under its computer.
        if (in.AdditionalComPort.isEmpty()) {
            parent = additionalHost;
        } else if (samePort && shareComputer) {
            parent = key::kPrimaryServerPort;
        }
        nodes.add(
            parent, key::kDataServer,
            in.AdditionalServerTitle.isEmpty() ? in.AdditionalServer : in.AdditionalServerTitle,
            image::kDataServer);
        // A null hw gives 0 channels, which is what keeps the loop below from dereferencing it.
        const int channels =
            hw ? std::clamp<int>(hw->AdditionalChannels, 0, kAdditionalChannels) : 0;
        for (int c = 1; c <= channels; ++c) {
            nodes.add(key::kDataServer, key::additionalChannel(c),
                      hw->AdditionalChannelNames[std::size_t(c)][1], image::kFirstChannel + c - 1);
        }
    }

    if (in.tcp3.ConnectState == kConnected && in.ThirdServer != kNoServer) {
        nodes.add(QString(), key::kServer3,
                  in.ThirdServerTitle.isEmpty() ? in.tcp3ServerIDName : in.ThirdServerTitle,
                  image::kDataServer);
    }

    // Rows past kMaxNodes would be dropped anyway, so the loop stops there and spares the slot
    // search for each further client.
    for (int i = 1; i <= in.clientNames.size() && i <= kMaxNodes; ++i) {
        nodes.add(QString(), key::remoteClient(i), in.clientNames.at(i - 1), clientImage(i, in));
    }

    if (!in.ScriptFileName.isEmpty()) {
        nodes.add(key::kPC, key::kScript, QStringLiteral("Script"), image::kScript);
    }
    if (!in.AdvFileName.isEmpty()) {
        nodes.add(key::kPC, key::kData, QStringLiteral("Data"), image::kAdvancedFile);
        for (int r = 1; r <= in.advancedRows.size(); ++r) {
            const TreeInput::AdvancedRow& row = in.advancedRows.at(r - 1);
            // Skipped rows still count in r: if row 2 has no type, the keys are "Advanced1" and
            // "Advanced3", so the number remains the position in the list.
            if (row.type.isEmpty()) continue;
            if (row.type == QLatin1String("User data")) {
                nodes.add(key::kData, key::advancedRow(r), row.value1, image::kUserDataRow);
            } else {
                nodes.add(key::kData, key::advancedRow(r), row.type, image::kAdvancedRow);
            }
        }
    }
    return nodes.take();
}

TreeDiff diffTree(const QVector<TreeNode>& snapshot, const QVector<TreeNode>& wanted) {
    TreeDiff d;
    d.keptAs.assign(std::size_t(snapshot.size()), -1);
    d.rowMatched.assign(std::size_t(wanted.size()), false);

    // Rows by (parent key, key); the first row wins, as a search in list order would.
    QHash<QPair<QString, QString>, int> rows;
    // Inserting replaces an earlier entry of the same pair, so going backwards leaves the lowest
    // row in place.
    for (int i = wanted.size() - 1; i >= 0; --i) {
        rows.insert(qMakePair(wanted.at(i).parentKey, wanted.at(i).key), i);
    }
    QHash<QString, int> nodeOfKey;
    for (int a = 0; a < snapshot.size(); ++a) {
        const TreeNode& n = snapshot.at(a);
        nodeOfKey.insert(n.key, a);
        const auto hit = rows.constFind(qMakePair(n.parentKey, n.key));
        if (hit == rows.constEnd()) continue;
        // A parent that goes takes its children along, so a child that would
        // stay is added again instead.
        if (!n.parentKey.isEmpty()) {
            const auto parent = nodeOfKey.constFind(n.parentKey);
            // If a port moves from "PC" to "Remote", its old node has no row and goes. Its unit
            // still finds a row by parent and key, but stays at -1 with the row unmatched, and the
            // same then holds for the unit's channels.
            if (parent == nodeOfKey.constEnd() || d.keptAs[std::size_t(*parent)] < 0) continue;
        }
        // Of two nodes with the same pair the first keeps the row and the second goes, so a row is
        // never given to two nodes.
        if (d.rowMatched[std::size_t(*hit)]) continue;
        d.keptAs[std::size_t(a)] = *hit;
        d.rowMatched[std::size_t(*hit)] = true;
    }
    return d;
}

bool bringsIntoView(const QString& k) {
    // Bringing a channel into view would expand its unit, so "P2Chn11", "S3Chn3" and "Advanced4"
    // give false while "USB-Pot2" gives true.
    return !k.contains(QLatin1String("Chn")) && !k.contains(QLatin1String("Advanced"));
}

}  // namespace environment
