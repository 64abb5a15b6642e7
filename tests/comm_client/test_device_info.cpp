/*
 * Hands payload strings straight to DeviceInfo, without a network, and checks what reaches the
 * hardware description, the stored pictures and the tree. The source number decides where data
 * goes: 1 is the primary server, 2 the additional one, 3 a client and 4 the third server. Serial
 * numbers ask the tree for an update within the call, while channel information and pictures
 * schedule a rebuild that runs later from the event loop, so tests wait for it. Tests with a case
 * table build a fresh description for each case, so nothing carries over.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <functional>

#include "comm/device_info.h"
#include "comm/wire_protocol.h"
#include "shell/codepage.h"
#include "shell/units.h"
#include "tests/comm/qt_print.h"
#include "tests/comm_client/client_fakes.h"
#include "tests/support/test_support.h"

namespace {

using clienttest::FakeTree;
using clienttest::whiteBitmap;
using comm::DeviceInfo;
using comm::HardwareDescription;
using testsupport::waitFor;

// The payload as the dispatcher hands it on: the bytes read one character each.
QString iconPayload(const QByteArray& fileBytes, const QByteArray& before = "ryx") {
    // The bytes in front make sure that the picture is found by the markers of its block and not
    // by its position.
    return shell::fromCp1252(before + comm::wire::fileBlock(fileBytes));
}

// Unit u, temperature channel t, then per channel name,unit,offset,gain; each with TAB.
QString chnInfo(const QString& unit, const QString& temp, const QStringList& entries) {
    // Unit "2", temperature channel "7" and the entry "Flow" give "2\t7\tFlow\t". The closing TAB
    // matters, because the reader for the additional server skips an entry without one.
    return (QStringList{unit, temp} + entries).join('\t') + '\t';
}

class DeviceInfoTest : public ::testing::Test {
protected:
    HardwareDescription hw;
    FakeTree tree;
    // Declared after hw and tree because it is built from both of them.
    DeviceInfo info{hw, &tree};
};

TEST_F(DeviceInfoTest, SerialNumbers) {
    struct Case {
        const char* name;
        QString payload;
        std::function<void(HardwareDescription&)> expect;  // applied to a fresh description
    };
    // An entry is a unit number, a comma and a serial number, closed by a TAB. An accepted unit u
    // is entered as UnitList[u] = u whatever its serial looks like: "2,abc" lists unit 2 and
    // leaves its serial untouched. The serial 70000 is dropped in the same way, as 16 bits end at
    // 65535.
    const Case cases[] = {
        {"one device on a serial port", "1,COM1\t",
         [](HardwareDescription& h) { h.UnitList[1] = 1; }},
        {"COM without number", "1,COM\t", [](HardwareDescription& h) { h.UnitList[1] = 1; }},
        {"two units", "1,501\t2,502\t",
         [](HardwareDescription& h) {
             h.UnitSerials[1] = 501;
             h.UnitSerials[2] = 502;
             h.UnitList[1] = 1;
             h.UnitList[2] = 2;
         }},
        {"unit 5 is listed but has no serial slot", "5,505\t",
         [](HardwareDescription& h) { h.UnitList[5] = 5; }},
        {"unit beyond 80 is ignored", "81,1\t", nullptr},
        {"unreadable unit number skips its entry", "x,501\t2,502\t",
         [](HardwareDescription& h) {
             h.UnitSerials[2] = 502;
             h.UnitList[2] = 2;
         }},
        {"unreadable serial lists the unit only", "1,501\t2,abc\t",
         [](HardwareDescription& h) {
             h.UnitSerials[1] = 501;
             h.UnitList[1] = 1;
             h.UnitList[2] = 2;
         }},
        {"serial beyond 16 bits is not taken", "1,70000\t",
         [](HardwareDescription& h) { h.UnitList[1] = 1; }},
        {"last entry without TAB", "3,503",
         [](HardwareDescription& h) {
             h.UnitSerials[3] = 503;
             h.UnitList[3] = 3;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareDescription h;
        FakeTree t;
        DeviceInfo d(h, &t);
        d.GetTavrineSerials(c.payload);
        HardwareDescription expected;
        // A null expect means that the payload must leave the description at its defaults.
        if (c.expect) c.expect(expected);
        EXPECT_EQ(h.UnitList, expected.UnitList);
        EXPECT_EQ(h.UnitSerials, expected.UnitSerials);
        // Each payload asks for one update, even if nothing in it could be used.
        EXPECT_EQ(t.updates, 1);
    }
}

TEST_F(DeviceInfoTest, PrimaryChannelInformation) {
    hw.ChannelOffsets[2][2] = 7.5f;   // kept: channel 3's offset is no number
    hw.ChannelOffsets[2][10] = 3.0f;  // kept: channel 11 is not in the message
    hw.ChannelNames[2][10] = "old";
    hw.ChannelGains[2][10] = 2.0f;
    const QString degC = QString::fromUtf8("\u00B0C");
    // Six entries are sent for unit 2, so channels 7 to 16 are missing from the message. The fifth
    // entry is empty and still takes up its place, which makes "A" channel 6.
    info.ChnInfoString("Ryx_Server",
                       chnInfo("2", "7",
                               {"pO2,mV,0.5,1.25", "Temp," + degC + ",-1.5,2", "pH,mV,abc,1",
                                "Flow", "", "A,mV,1,x"}),
                       1);
    EXPECT_TRUE(hw.PrimaryChnInfoReceived);
    EXPECT_EQ(hw.TempColumn[2][0], 6);
    EXPECT_EQ(hw.TempColumn[2][1], 3);

    EXPECT_EQ(hw.ChannelNames[2][0], "pO2");
    EXPECT_EQ(hw.ChannelUnits[2][0], shell::unitCode("mV"));
    EXPECT_FLOAT_EQ(hw.ChannelOffsets[2][0], 0.5f);
    EXPECT_FLOAT_EQ(hw.ChannelGains[2][0], 1.25f);
    EXPECT_EQ(hw.ChannelUnits[2][1], shell::unitCode(degC));
    // A channel without a unit also gets 0, so the match above would not by itself show that the
    // degree unit was recognised.
    EXPECT_NE(hw.ChannelUnits[2][1], 0);
    EXPECT_FLOAT_EQ(hw.ChannelOffsets[2][1], -1.5f);
    // Offset and gain treat bad text differently: the unreadable offset "abc" keeps the old value,
    // while the unreadable gain "x" of channel 6 becomes 0.
    EXPECT_FLOAT_EQ(hw.ChannelOffsets[2][2], 7.5f);
    EXPECT_FLOAT_EQ(hw.ChannelGains[2][2], 1.0f);
    // Missing parts: no unit, no gain; the offset stays.
    EXPECT_EQ(hw.ChannelNames[2][3], "Flow");
    EXPECT_EQ(hw.ChannelUnits[2][3], 0);
    EXPECT_FLOAT_EQ(hw.ChannelGains[2][3], 0.0f);
    EXPECT_FLOAT_EQ(hw.ChannelGains[2][5], 0.0f);
    // A channel missing from the message loses its old name and gain but keeps its offset.
    EXPECT_EQ(hw.ChannelNames[2][10], "");
    EXPECT_FLOAT_EQ(hw.ChannelGains[2][10], 0.0f);
    EXPECT_FLOAT_EQ(hw.ChannelOffsets[2][10], 3.0f);
    // Other units are untouched.
    EXPECT_EQ(hw.ChannelNames[1][0], "");
    EXPECT_EQ(hw.TempColumn[1][0], 0);
}

// Channels are stored for units 1 to 80, but a temperature channel needs a unit from 1 to 4 and a
// channel from 1 to 16. The cases lie on both sides of these limits. Keep them in step with the
// array sizes, since the unit number from the message becomes an index.
TEST_F(DeviceInfoTest, PrimaryUnitNumberBounds) {
    struct Case {
        const char* name;
        QString unit;
        QString temp;
        bool channelsStored;
        bool tempStored;
    };
    const Case cases[] = {
        {"unit 1", "1", "7", true, true},
        {"unit 4, channel 16", "4", "16", true, true},
        {"unit 5 has no temperature slot", "5", "7", true, false},
        {"unit 80", "80", "7", true, false},
        {"unit 81", "81", "7", false, false},
        {"unit 0", "0", "7", false, false},
        {"unit is no number", "u", "7", false, false},
        {"temperature channel 0", "1", "0", true, false},
        {"temperature channel 17", "1", "17", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareDescription h;
        FakeTree t;
        DeviceInfo d(h, &t);
        d.ChnInfoString("s", chnInfo(c.unit, c.temp, {"N,mV,0,1"}), 1);
        // The message counts as received even when its unit number is refused.
        EXPECT_TRUE(h.PrimaryChnInfoReceived);
        // toInt gives 0 for the unreadable "u"; u serves as an index below just for cases that
        // expect stored channels.
        const int u = c.unit.toInt();
        // Searches all units and not just the one sent, so a name stored under a wrong unit is
        // noticed as well.
        const bool anyName = [&] {
            for (const auto& unit : h.ChannelNames) {
                for (const QString& n : unit) {
                    if (!n.isEmpty()) return true;
                }
            }
            return false;
        }();
        EXPECT_EQ(anyName, c.channelsStored);
        const bool anyTemp = [&] {
            for (const auto& t : h.TempColumn) {
                if (t[0] != 0 || t[1] != 0) return true;
            }
            return false;
        }();
        EXPECT_EQ(anyTemp, c.tempStored);
        if (c.channelsStored) {
            EXPECT_EQ(h.ChannelNames[u][0], "N");
        }
    }
}

// Leading number fields are skipped, whether there are two, one or none, and at most four channels
// follow. An entry is split at its first comma, so "O2,%,x" has the name "O2" and the unit "%,x".
// An entry counts once its TAB has been seen: "1\t7\tA\tB" gives one channel.
TEST_F(DeviceInfoTest, AdditionalChannelNames) {
    struct Case {
        const char* name;
        QString payload;
        int channels;
        QStringList names;  // "name|unit" for channels 1..4
    };
    const QString degC = QString::fromUtf8("\u00B0C");
    const Case cases[] = {
        {"five entries give four channels", "1\t7\tA\tB\tC\tD\tE\t", 4, {"A|", "B|", "C|", "D|"}},
        {"name with unit, name without",
         "1\t7\tTemp," + degC + "\tFlow\t",
         2,
         {"Temp|" + degC, "Flow|", "|", "|"}},
        {"no leading fields", "Temp," + degC + "\tFlow\t", 2, {"Temp|" + degC, "Flow|", "|", "|"}},
        {"one leading field", "9\tO2,%,x\t", 1, {"O2|%,x", "|", "|", "|"}},
        {"entry without TAB is not read", "1\t7\tA\tB", 1, {"A|", "|", "|", "|"}},
        {"empty payload", "", 0, {"|", "|", "|", "|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareDescription h;
        // Cases with fewer than three channels show by this entry that old names are cleared and
        // do not linger.
        h.AdditionalChannelNames[3][1] = "stale";
        FakeTree t;
        DeviceInfo d(h, &t);
        d.ChnInfoString("s", c.payload, 2);
        // Even an empty payload sets the flag; it then stands for a server with no channels.
        EXPECT_TRUE(h.AdditionalChnInfoReceived);
        EXPECT_FALSE(h.PrimaryChnInfoReceived);
        EXPECT_EQ(h.AdditionalChannels, c.channels);
        QStringList names;
        for (int ch = 1; ch <= 4; ++ch) {
            // Channels count from 1 here, with the name in column 1 and the unit in column 2.
            names << h.AdditionalChannelNames[ch][1] + "|" + h.AdditionalChannelNames[ch][2];
        }
        EXPECT_EQ(names, c.names);
    }
}

// Channel names and units of either server are cut to 255 characters.
TEST_F(DeviceInfoTest, OversizedChannelNamesAreCut) {
    const QString longName(70000, QLatin1Char('c'));
    const QString limit(255, QLatin1Char('c'));
    info.ChnInfoString("s", chnInfo("1", "7", {longName + ",mV,0,1", "short,mV,0,1"}), 1);
    EXPECT_EQ(hw.ChannelNames[1][0], limit);
    // The cut applies to the stored text and not to the payload, so the entry after the long one
    // is still read correctly.
    EXPECT_EQ(hw.ChannelNames[1][1], "short");
    // There are no leading number fields here, so the long text is itself channel 1, with an
    // equally long unit.
    info.ChnInfoString("s", longName + "," + longName + "\t", 2);
    EXPECT_EQ(hw.AdditionalChannelNames[1][1], limit);
    EXPECT_EQ(hw.AdditionalChannelNames[1][2], limit);
}

TEST_F(DeviceInfoTest, OtherSourcesOnlyRebuildTheTree) {
    // Clients and the third server have no place for channel data in the description, so a valid
    // payload from them must leave it unchanged.
    for (int source : {3, 4}) {
        SCOPED_TRACE(source);
        HardwareDescription h;
        FakeTree t;
        DeviceInfo d(h, &t);
        d.ChnInfoString("client", chnInfo("1", "7", {"N,mV,0,1"}), source);
        EXPECT_FALSE(h.PrimaryChnInfoReceived);
        EXPECT_FALSE(h.AdditionalChnInfoReceived);
        EXPECT_EQ(h.ChannelNames[1][0], "");
        EXPECT_EQ(h.AdditionalChannels, 0);
        EXPECT_TRUE(waitFor([&] { return t.rebuilds == 1; }));
    }
}

TEST_F(DeviceInfoTest, ChannelInformationOfSeveralUnitsRebuildsOnce) {
    for (int u = 1; u <= 4; ++u) {
        info.ChnInfoString("s", chnInfo(QString::number(u), "7", {"N,mV,0,1"}), 1);
    }
    // The event loop has not run since the calls, so four requests have left just one pending
    // rebuild and none carried out.
    EXPECT_EQ(tree.rebuilds, 0);
    EXPECT_TRUE(info.rebuildPending());
    ASSERT_TRUE(waitFor([&] { return tree.rebuilds == 1; }));
    // The wait ends as soon as the count reaches 1. The cleared flag shows that no second rebuild
    // is queued behind it.
    EXPECT_FALSE(info.rebuildPending());
}

TEST_F(DeviceInfoTest, DevicePicturesBySource) {
    const QByteArray white = whiteBitmap();
    ASSERT_TRUE(white.contains('\xFF'));
    const QImage expected = QImage::fromData(white, "BMP");
    const QImage red = QImage::fromData(whiteBitmap(4, Qt::red), "BMP");

    info.DeviceIcon("Ryx_Server", iconPayload(white), 1);
    EXPECT_TRUE(hw.PrimaryIconReceived);
    EXPECT_EQ(info.serverIcon(1), expected);
    EXPECT_EQ(info.imageForSlot(DeviceInfo::kPrimaryImageSlot), expected);
    // The primary picture has a slot of its own and leaves the one shared by the other servers
    // empty.
    EXPECT_TRUE(info.imageForSlot(DeviceInfo::kServerImageSlot).isNull());

    info.DeviceIcon("Add", iconPayload(whiteBitmap(4, Qt::red)), 2);
    EXPECT_TRUE(hw.AdditionalIconReceived);
    EXPECT_EQ(info.imageForSlot(DeviceInfo::kServerImageSlot), red);

    // The third server takes the shared slot over; no flag belongs to it.
    info.DeviceIcon("Third", iconPayload(white), 4);
    EXPECT_EQ(info.serverIcon(4), expected);
    // The picture kept for source 2 is unchanged; just the shared slot now shows the newer one.
    EXPECT_EQ(info.serverIcon(2), red);
    EXPECT_EQ(info.imageForSlot(DeviceInfo::kServerImageSlot), expected);

    // Pictures from clients are kept by client name, and asking for a forgotten name gives a null
    // image.
    info.DeviceIcon("Client7", iconPayload(white), 3);
    EXPECT_EQ(info.clientIcon("Client7"), expected);
    EXPECT_EQ(info.clientIcons().size(), 1);
    info.forgetClientIcon("Client7");
    EXPECT_TRUE(info.clientIcon("Client7").isNull());

    EXPECT_TRUE(waitFor([&] { return tree.rebuilds >= 1; }));
}

TEST_F(DeviceInfoTest, PayloadsThatAreNoUsablePicture) {
    const QByteArray good = whiteBitmap();
    // A header that claims a picture far larger than any icon.
    QByteArray huge = good;
    // Width and height, little-endian 32-bit at offsets 18 and 22: 40000 each.
    for (int at : {18, 22}) huge.replace(at, 4, QByteArray("\x40\x9C\x00\x00", 4));
    struct Case {
        const char* name;
        QString payload;
    };
    // Thirty bytes still include the width and height at offsets 18 to 25, but no pixels. The last
    // case is a valid file, refused because its side is one pixel over kMaxIconSide.
    const Case cases[] = {
        {"text, no bitmap", iconPayload("not a bitmap")},
        {"no markers, no bitmap", "plain text"},
        {"empty block", iconPayload(QByteArray())},
        {"cut bitmap", iconPayload(good.left(30))},
        {"oversized header", iconPayload(huge)},
        {"larger than an icon", iconPayload(whiteBitmap(DeviceInfo::kMaxIconSide + 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HardwareDescription h;
        FakeTree t;
        DeviceInfo d(h, &t);
        // A good picture goes in first, so that the bad payload has something it could wrongly
        // replace or clear.
        d.DeviceIcon("Ryx_Server", iconPayload(good), 1);
        const QImage before = d.serverIcon(1);
        ASSERT_FALSE(before.isNull());
        d.DeviceIcon("Ryx_Server", c.payload, 1);
        // Already set by the good picture; a refused payload must not take it back.
        EXPECT_TRUE(h.PrimaryIconReceived);
        EXPECT_EQ(d.serverIcon(1), before);
        EXPECT_TRUE(waitFor([&] { return t.rebuilds >= 1; }));
    }
}

TEST_F(DeviceInfoTest, BitmapWithoutMarkersIsTakenWhole) {
    // Without markers the whole payload is tried as a picture. That fails for "plain text" in the
    // test above and succeeds for a real bitmap.
    info.DeviceIcon("s", shell::fromCp1252(whiteBitmap()), 2);
    EXPECT_FALSE(info.serverIcon(2).isNull());
}

TEST_F(DeviceInfoTest, ResetServerInfoForgetsTheAdditionalServer) {
    comm::ServerInfo serverInfo;
    serverInfo.AdditionalComPort = "COM4";
    serverInfo.AdditionalServerTitle = "Add";
    serverInfo.PrimaryComPort = "COM1";
    // Fills two channels, the first with a unit, so that the reset has names and a count to clear.
    info.ChnInfoString("s", "1\t7\tA,mV\tB\t", 2);
    hw.AdditionalIconReceived = true;
    hw.PrimaryIconReceived = true;

    // additionalServerState ties the additional server's fields in both objects together, so one
    // reset clears them in hw and in serverInfo.
    shell::ResetServerInfo(comm::additionalServerState(hw, serverInfo));
    EXPECT_EQ(hw.AdditionalChannels, 0);
    EXPECT_EQ(hw.AdditionalChannelNames[1][1], "");
    EXPECT_EQ(hw.AdditionalChannelNames[1][2], "");
    EXPECT_FALSE(hw.AdditionalIconReceived);
    EXPECT_FALSE(hw.AdditionalChnInfoReceived);
    EXPECT_EQ(serverInfo.AdditionalComPort, "");
    EXPECT_EQ(serverInfo.AdditionalServerTitle, "");
    // The primary server's values were set beforehand to show that the reset leaves them alone.
    EXPECT_EQ(serverInfo.PrimaryComPort, "COM1");
    EXPECT_TRUE(hw.PrimaryIconReceived);
}

}  // namespace
