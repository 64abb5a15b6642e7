// The hardware tree's wanted node list, its keys and pictures, and the
// difference that keeps the nodes that stay.

#include <gtest/gtest.h>

#include <memory>

#include "comm/device_info.h"
#include "environment/tree_nodes.h"

namespace {

using namespace environment;
using Kind = NodeRef::Kind;

const QString kConnected = QStringLiteral("Connected");
const QString kClosed = QStringLiteral("Closed");

// "parent>key" per node, the tree's shape.
QStringList shape(const QVector<TreeNode>& nodes) {
    // Keeps the list order, so a comparison checks where a node stands as well as its parent. A
    // top-level node has an empty parent key and reads ">PC".
    QStringList out;
    for (const TreeNode& n : nodes) out << n.parentKey + QLatin1Char('>') + n.key;
    return out;
}

// The shape of a unit's node and its channel nodes.
QStringList unitShape(const QString& parent, int u, int channels) {
    // Unit first, then its channels from 1 up, in the order the builder lists them: unit 2 with
    // two channels under PC gives "PC>USB-Pot2", "USB-Pot2>P2Chn1", "USB-Pot2>P2Chn2".
    QStringList out{parent + QLatin1Char('>') + key::unit(u)};
    for (int c = 1; c <= channels; ++c) out << key::unit(u) + QLatin1Char('>') + key::channel(u, c);
    return out;
}

// Matches the key alone, not the parent, and gives the first match or null. The pointer goes into
// the vector's own storage, so it holds only while that vector lives unchanged; a temporary list
// passed in lasts to the end of the expression.
const TreeNode* find(const QVector<TreeNode>& nodes, const QString& k) {
    for (const TreeNode& n : nodes) {
        if (n.key == k) return &n;
    }
    return nullptr;
}

// Start state of the list tests: no link up, no second or third server, no file open and no port
// named. gtest builds a new fixture for each test, so a field set in one does not carry over to
// the next.
class TreeNodes : public ::testing::Test {
protected:
    TreeNodes() : hw(std::make_unique<comm::HardwareDescription>()) {
        in.hardware = hw.get();
        in.PrimaryServer = QStringLiteral("Ryx_Server");
        in.AdditionalServer = QStringLiteral("none");
        in.ThirdServer = QStringLiteral("none");
        in.tcpLocalHostName = QStringLiteral("bench");
        in.TCPServerLocalIP = QStringLiteral("10.0.0.7");
        in.tcp.ConnectState = kClosed;
        in.tcp2.ConnectState = kClosed;
        in.tcp3.ConnectState = kClosed;
    }
    // Owns the description that in.hardware points to without owning it, so it has to live as long
    // as the input is read.
    std::unique_ptr<comm::HardwareDescription> hw;
    TreeInput in;
};

// Checks both directions: the key functions write the number they are given, and parseNodeKey
// turns a key back into a kind with its numbers. If the two drift apart, a key written for a node
// is no longer understood when it is read.
TEST(NodeKeys, AreWrittenAndReadBackAsTheTreeAndTheDropUseThem) {
    EXPECT_EQ(key::unit(2), QStringLiteral("USB-Pot2"));
    EXPECT_EQ(key::channel(2, 11), QStringLiteral("P2Chn11"));
    EXPECT_EQ(key::additionalChannel(3), QStringLiteral("S3Chn3"));
    EXPECT_EQ(key::remoteClient(1), QStringLiteral("RemoteClient1"));
    EXPECT_EQ(key::advancedRow(12), QStringLiteral("Advanced12"));

    // Expected parse of one key. The pattern has to cover the whole key, in its exact case and
    // with a digit wherever a number belongs: a trailing space, a leading x or a missing number
    // gives None. A number the kind does not use stays 0, so "P2Chn11" has row 0, and "S3Chn3"
    // reports channel 3 but unit 0.
    struct Case {
        const char* key;
        Kind kind;
        int unit, channel, row;
    } cases[] = {
        {"USB-Pot2", Kind::Device, 2, 0, 0},
        {"USB-Pot12", Kind::Device, 12, 0, 0},  // the whole number, not its first digit
        {"P2Chn11", Kind::DeviceChannel, 2, 11, 0},
        {"P12Chn3", Kind::DeviceChannel, 12, 3, 0},
        {"DataServer", Kind::AdditionalServer, 0, 0, 0},
        {"S3Chn3", Kind::AdditionalChannel, 0, 3, 0},
        {"Advanced12", Kind::AdvancedRow, 0, 0, 12},
        {"PC", Kind::None, 0, 0, 0},
        {"PrimaryServerPort", Kind::None, 0, 0, 0},
        {"Script", Kind::None, 0, 0, 0},
        {"USB-Pot", Kind::None, 0, 0, 0},
        {"P2Chn", Kind::None, 0, 0, 0},
        {"Advanced", Kind::None, 0, 0, 0},
        {"usb-pot2", Kind::None, 0, 0, 0},
        {"USB-Pot2 ", Kind::None, 0, 0, 0},
        {"RemoteClient1", Kind::None, 0, 0, 0},
        {"P2Chn11x", Kind::None, 0, 0, 0},
        {"PChn1", Kind::None, 0, 0, 0},
        {"P2chn1", Kind::None, 0, 0, 0},
        {"S3Chn", Kind::None, 0, 0, 0},
        {"Advanced1a", Kind::None, 0, 0, 0},
        {"xUSB-Pot2", Kind::None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const NodeRef r = parseNodeKey(QLatin1String(c.key));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.unit, c.unit);
        EXPECT_EQ(r.channel, c.channel);
        EXPECT_EQ(r.row, c.row);
    }
}

// The first three letters decide, compared with case, and nothing need follow them: "COM" counts
// as serial, while "com1", the too short "CO" and the empty name take the other picture.
TEST(NodeKeys, PortPictureFollowsTheUpperCaseComPrefix) {
    struct Case {
        const char* port;
        int image;
    } cases[] = {{"COM1", image::kSerialPort}, {"COM", image::kSerialPort},
                 {"com1", image::kOtherPort},  {"USB", image::kOtherPort},
                 {"CO", image::kOtherPort},    {"", image::kOtherPort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(portImage(QLatin1String(c.port)), c.image);
    }
}

TEST_F(TreeNodes, NothingConnectedAndNoFileGivesTheComputerAlone) {
    const QVector<TreeNode> nodes = buildTreeNodes(in);
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_EQ(nodes[0], (TreeNode{QString(), QStringLiteral("PC"),
                                  QStringLiteral("bench (10.0.0.7)"), image::kComputer}));
}

TEST_F(TreeNodes, ConnectedPrimaryShowsItsPortUnitsAndChannels) {
    in.tcp.ConnectState = kConnected;
    in.PrimaryComPort = QStringLiteral("COM");
    in.InstalledUnits = 0;  // counts as one unit
    // The first index is the unit number, the second the channel number less one: [1][0] is the
    // name of P1Chn1.
    hw->ChannelNames[1][0] = QStringLiteral("#1 blank1");
    // Channel 2 has no name: its node is there with an empty text.

    const QVector<TreeNode> nodes = buildTreeNodes(in);
    QStringList expected{QStringLiteral(">PC"), QStringLiteral("PC>PrimaryServerPort")};
    expected += unitShape(QStringLiteral("PrimaryServerPort"), 1, 16);
    EXPECT_EQ(shape(nodes), expected);
    EXPECT_EQ(find(nodes, QStringLiteral("PrimaryServerPort"))->image, image::kSerialPort);
    const TreeNode* unit = find(nodes, QStringLiteral("USB-Pot1"));
    EXPECT_EQ(unit->text, QStringLiteral("Ryx_Server"));  // no title yet
    EXPECT_EQ(unit->image, image::kDeviceUnit);
    EXPECT_EQ(find(nodes, QStringLiteral("P1Chn1"))->text, QStringLiteral("#1 blank1"));
    // A channel's picture is 20 plus its number: channel 1 gives 21 and channel 16 gives 36, so
    // the channel pictures begin right behind the last client slot, 20.
    EXPECT_EQ(find(nodes, QStringLiteral("P1Chn1"))->image, 21);
    EXPECT_EQ(find(nodes, QStringLiteral("P1Chn2"))->text, QString());
    EXPECT_EQ(find(nodes, QStringLiteral("P1Chn16"))->image, 36);

    in.PrimaryServerTitle = QStringLiteral("RYX devices");
    in.InstalledUnits = 2;
    // With this server name and two units the list has five channels per unit: 2 + 2 * 6 = 14
    // rows, the second unit following the last channel of the first.
    in.PrimaryServer = QStringLiteral("Fendra_Server");
    const QVector<TreeNode> two = buildTreeNodes(in);
    expected = QStringList{QStringLiteral(">PC"), QStringLiteral("PC>PrimaryServerPort")};
    expected += unitShape(QStringLiteral("PrimaryServerPort"), 1, 5);
    expected += unitShape(QStringLiteral("PrimaryServerPort"), 2, 5);
    EXPECT_EQ(shape(two), expected);
    EXPECT_EQ(find(two, QStringLiteral("USB-Pot2"))->text, QStringLiteral("RYX devices"));
    EXPECT_EQ(find(two, QStringLiteral("P2Chn5"))->image, 25);
}

TEST_F(TreeNodes, ServerSetUpsPlaceHostsPortsAndTheAdditionalServer) {
    // One set-up of the two servers. The additional server hangs below the primary's port when
    // computer and port are the same, below a port node of its own when they differ, and straight
    // below its computer when it has no port. Remote is the primary's computer, shared when the
    // additional server runs there too; Remote2 appears when that one runs on another remote
    // computer.
    struct Case {
        const char* name;
        const char* primary;
        const char* additional;
        const char* primaryHost;  // `RemoteComputer` of tcp
        const char* additionalHost;
        const char* primaryPort;
        const char* additionalPort;
        QStringList shape;  // without the units and channels
    } cases[] = {
        {"both local, same port",
         "Ryx_Server",
         "Add_Server",
         "127.0.0.1",
         "127.0.0.1",
         "COM1",
         "COM1",
         {">PC", "PC>PrimaryServerPort", "PrimaryServerPort>DataServer", "DataServer>S1Chn1",
          "DataServer>S2Chn2"}},
        {"both local, own ports",
         "Ryx_Server",
         "Add_Server",
         "127.0.0.1",
         "127.0.0.1",
         "COM1",
         "COM2",
         {">PC", "PC>PrimaryServerPort", "PC>SecondaryServerPort", "SecondaryServerPort>DataServer",
          "DataServer>S1Chn1", "DataServer>S2Chn2"}},
        {"both remote on one computer, same port",
         "Remote",
         "Remote",
         "192.168.1.5",
         "192.168.1.5",
         "COM1",
         "COM1",
         {">PC", ">Remote", "Remote>PrimaryServerPort", "PrimaryServerPort>DataServer",
          "DataServer>S1Chn1", "DataServer>S2Chn2"}},
        {"additional remote on another computer, no port",
         "Remote",
         "Remote",
         "192.168.1.5",
         "192.168.1.6",
         "COM1",
         "",
         {">PC", ">Remote", ">Remote2", "Remote>PrimaryServerPort", "Remote2>DataServer",
          "DataServer>S1Chn1", "DataServer>S2Chn2"}},
        {"local primary, remote additional",
         "Ryx_Server",
         "Remote",
         "127.0.0.1",
         "192.168.1.6",
         "",
         "USB",
         {">PC", ">Remote2", "Remote2>SecondaryServerPort", "SecondaryServerPort>DataServer",
          "DataServer>S1Chn1", "DataServer>S2Chn2"}},
    };
    hw->AdditionalChannels = 2;
    // Read for S1Chn1, so the additional channels count from 1 here, unlike the second index of
    // ChannelNames.
    hw->AdditionalChannelNames[1][1] = QStringLiteral("pH");
    // Only the additional link is up. The primary's port shows by its name alone, but its units
    // and channels need tcp connected, which is why the expected shapes have none.
    in.tcp2.ConnectState = kConnected;
    in.PrimaryIP = QStringLiteral("192.168.1.5");
    in.AdditionalIP = QStringLiteral("192.168.1.6");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.PrimaryServer = QLatin1String(c.primary);
        in.AdditionalServer = QLatin1String(c.additional);
        in.tcp.RemoteComputer = QLatin1String(c.primaryHost);
        in.tcp2.RemoteComputer = QLatin1String(c.additionalHost);
        in.PrimaryComPort = QLatin1String(c.primaryPort);
        in.AdditionalComPort = QLatin1String(c.additionalPort);
        const QVector<TreeNode> nodes = buildTreeNodes(in);
        EXPECT_EQ(shape(nodes), c.shape);
        const TreeNode* server = find(nodes, QStringLiteral("DataServer"));
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->text, QLatin1String(c.additional));  // no title yet
        EXPECT_EQ(server->image, image::kDataServer);
        EXPECT_EQ(find(nodes, QStringLiteral("S1Chn1"))->text, QStringLiteral("pH"));
        if (const TreeNode* remote2 = find(nodes, QStringLiteral("Remote2"))) {
            EXPECT_EQ(remote2->text, QStringLiteral("192.168.1.6"));
        }
    }

    // An additional server named "none" shows nothing even with its link up.
    in.AdditionalServer = QStringLiteral("none");
    // The last case has left PrimaryComPort empty and tcp2 connected. With the primary local again
    // and the second port cleared, a row beside PC could come only from the additional server.
    in.PrimaryServer = QStringLiteral("Ryx_Server");
    in.AdditionalComPort.clear();
    EXPECT_EQ(shape(buildTreeNodes(in)), (QStringList{">PC"}));
}

TEST_F(TreeNodes, ThirdServerClientsAndFilesAreTopLevelOrUnderTheComputer) {
    in.tcp3.ConnectState = kConnected;
    in.ThirdServer = QStringLiteral("Other");
    in.tcp3ServerIDName = QStringLiteral("Other Server");
    in.clientNames = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    in.clientSlotTags[1] = QStringLiteral("B");  // slot 14 holds B's picture
    in.ScriptFileName = QStringLiteral("/x/run.sct");
    in.AdvFileName = QStringLiteral("/x/fits.adf");
    // The row number counts the empty row, which gets no node, so the third entry keeps the key
    // Advanced3. The "User data" row shows its second field as text, with a picture of its own;
    // the "Fit Pot 1" row shows its first field.
    in.advancedRows = {{QStringLiteral("User data"), QStringLiteral("Temperature")},
                       {QString(), QString()},
                       {QStringLiteral("Fit Pot 1"), QStringLiteral("5")}};

    const QVector<TreeNode> nodes = buildTreeNodes(in);
    EXPECT_EQ(shape(nodes),
              (QStringList{">PC", ">Server3", ">RemoteClient1", ">RemoteClient2", "PC>Script",
                           "PC>Data", "Data>Advanced1", "Data>Advanced3"}));
    EXPECT_EQ(find(nodes, QStringLiteral("Server3"))->text, QStringLiteral("Other Server"));
    EXPECT_EQ(find(nodes, QStringLiteral("RemoteClient1"))->image, 15);  // 13 + 2 clients
    EXPECT_EQ(find(nodes, QStringLiteral("RemoteClient2"))->image, 14);
    EXPECT_EQ(find(nodes, QStringLiteral("Script"))->image, image::kScript);
    EXPECT_EQ(find(nodes, QStringLiteral("Data"))->image, image::kAdvancedFile);
    EXPECT_EQ(*find(nodes, QStringLiteral("Advanced1")),
              (TreeNode{QStringLiteral("Data"), QStringLiteral("Advanced1"),
                        QStringLiteral("Temperature"), image::kUserDataRow}));
    EXPECT_EQ(*find(nodes, QStringLiteral("Advanced3")),
              (TreeNode{QStringLiteral("Data"), QStringLiteral("Advanced3"),
                        QStringLiteral("Fit Pot 1"), image::kAdvancedRow}));

    // The title wins over tcp3ServerIDName, which is the text until a title is set.
    in.ThirdServerTitle = QStringLiteral("Third");
    EXPECT_EQ(find(buildTreeNodes(in), QStringLiteral("Server3"))->text, QStringLiteral("Third"));
}

TEST_F(TreeNodes, ClientPicturesStayWithinTheClientSlots) {
    // Clients, the tags of the picture slots and what follows from them. Tag index 0 is picture
    // 13, so a client tagged at index 2 gets 15. A client without a tag gets 13 plus the number of
    // clients: three clients give 16. With eight that would be 21, the picture of channel 1, so 12
    // is used instead. An empty tag marks no client, hence an empty name does not match it.
    struct Case {
        const char* name;
        QStringList clients;
        std::array<QString, image::kClientSlots> tags;
        std::vector<int> images;
        // Slots whose tag names no present client, ascending. The tags alone decide: with A, B and
        // C, picture 16 is borrowed by A and B and is still listed.
        std::vector<int> unclaimed;
    } cases[] = {
        {"no client resets every slot", {}, {"A"}, {}, {13, 14, 15, 16, 17, 18, 19, 20}},
        {"a client with its slot", {"A"}, {"A"}, {13}, {14, 15, 16, 17, 18, 19, 20}},
        {"a client without a slot takes the one after the clients",
         {"A", "B", "C"},
         {"", "", "C"},
         {16, 16, 15},
         {13, 14, 16, 17, 18, 19, 20}},
        // Numbering by "13 + clients" would name a channel picture past seven clients.
        {"eight clients without slots",
         {"1", "2", "3", "4", "5", "6", "7", "8"},
         {},
         {12, 12, 12, 12, 12, 12, 12, 12},
         {13, 14, 15, 16, 17, 18, 19, 20}},
        {"an unregistered connection takes no tagged slot",
         {""},
         {""},
         {14},
         {13, 14, 15, 16, 17, 18, 19, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in.clientNames = c.clients;
        in.clientSlotTags = c.tags;
        std::vector<int> images;
        for (int i = 1; i <= c.clients.size(); ++i) images.push_back(clientImage(i, in));
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(unclaimedClientSlots(c.tags, c.clients), c.unclaimed);
    }
}

TEST_F(TreeNodes, TheListStopsAtFiveHundredRows) {
    in.tcp.ConnectState = kConnected;
    // Enough units to fill the list, so the limit falls among them and cuts off whatever is listed
    // later.
    in.InstalledUnits = comm::HardwareDescription::kMaxUnit;
    in.ScriptFileName = QStringLiteral("/x/run.sct");
    const QVector<TreeNode> nodes = buildTreeNodes(in);
    EXPECT_EQ(nodes.size(), kMaxNodes);
    EXPECT_EQ(find(nodes, QStringLiteral("Script")), nullptr);  // past row 500
    // A unit count no table holds reads no channel name past the tables.
    in.InstalledUnits = 100000;
    EXPECT_EQ(buildTreeNodes(in).size(), kMaxNodes);
}

// diffTree answers in two arrays. keptAs has one entry per old node: its row in the new list, or
// -1 when it goes. rowMatched has one entry per new row, false where a node must be created.
// Together they tell a refresh what to delete, update and add.
TEST(TreeDiff, KeepsWhatStaysAndAddsWhatIsNew) {
    const auto node = [](const char* parent, const char* key, const char* text, int image) {
        return TreeNode{QLatin1String(parent), QLatin1String(key), QLatin1String(text), image};
    };
    const QVector<TreeNode> before{node("", "PC", "pc", 1), node("PC", "USB-Pot1", "Ryx", 4),
                                   node("USB-Pot1", "P1Chn1", "a", 21),
                                   node("PC", "Script", "Script", 5)};

    // Unchanged: every node stays, nothing is added.
    TreeDiff same = diffTree(before, before);
    EXPECT_EQ(same.keptAs, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(same.rowMatched, (std::vector<bool>{true, true, true, true}));

    // A text changes, the script goes, an advanced-data file comes: nodes
    // are matched by parent and key, not by text.
    const QVector<TreeNode> next{node("", "PC", "pc", 1), node("PC", "USB-Pot1", "Ryx", 4),
                                 node("USB-Pot1", "P1Chn1", "renamed", 21),
                                 node("PC", "Data", "Data", 7)};
    TreeDiff changed = diffTree(before, next);
    // Old row 3, the script, and new row 3, the data file, stand in the same place and are still
    // not matched. P1Chn1 is kept as row 2 in spite of its new text, which the refresh then has to
    // write.
    EXPECT_EQ(changed.keptAs, (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(changed.rowMatched, (std::vector<bool>{true, true, true, false}));

    // The unit moves under its port: it goes and comes back with its channel,
    // which would otherwise be lost with it.
    const QVector<TreeNode> moved{
        node("", "PC", "pc", 1), node("PC", "PrimaryServerPort", "COM", 2),
        node("PrimaryServerPort", "USB-Pot1", "Ryx", 4), node("USB-Pot1", "P1Chn1", "a", 21)};
    TreeDiff move = diffTree(before, moved);
    // P1Chn1 has the same parent key in both lists and would match by itself, yet it is -1: a node
    // is kept only when its parent is kept, as deleting a tree item deletes its children.
    EXPECT_EQ(move.keptAs, (std::vector<int>{0, -1, -1, -1}));
    EXPECT_EQ(move.rowMatched, (std::vector<bool>{true, false, false, false}));

    // The same key under another parent is another node.
    const QVector<TreeNode> other{node("", "PC", "pc", 1), node("", "USB-Pot1", "Ryx", 4)};
    EXPECT_EQ(diffTree(before, other).rowMatched, (std::vector<bool>{true, false}));
}

// Judged from the key. Showing a node opens the ones above it, so if channels asked for this, a
// refresh that adds them would open their unit, and advanced rows would open the data file.
TEST(TreeDiff, ChannelsAndAdvancedRowsAreNotBroughtIntoView) {
    EXPECT_TRUE(bringsIntoView(QStringLiteral("USB-Pot1")));
    EXPECT_TRUE(bringsIntoView(QStringLiteral("Data")));
    EXPECT_FALSE(bringsIntoView(QStringLiteral("P1Chn1")));
    EXPECT_FALSE(bringsIntoView(QStringLiteral("S2Chn2")));
    EXPECT_FALSE(bringsIntoView(QStringLiteral("Advanced3")));
}

}  // namespace
