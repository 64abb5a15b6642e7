/*
 * These tests send tab-separated text commands to a running server and check what comes back or
 * changes: replies, window signals, request slots, calibration tables and settings files. Most
 * commands travel from a connected client through the server's port. Some tests call
 * ExecuteCommand directly instead, to act under another client name or on a server with another
 * decimal character. The fixture's tables, engine, fake bus and clock are shared with the server,
 * so a test prepares state there, sends a command and reads the result from the same objects.
 * Calibration needs a reading first, so a device frame has to be read before such a command can
 * take effect.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <cmath>

#include "comm/wire_protocol.h"
#include "server/settings_file.h"
#include "tests/server_app/server_fixture.h"

using namespace server;
using namespace serverapptest;
namespace wire = comm::wire;

namespace {

class Commands : public ServerFixture {
protected:
    // The base class comes first because the client needs the port of a running server. Waiting
    // for the InstalledUnits: message as well as the registration means it has already arrived
    // when a test starts to look at replies.
    void SetUp() override {
        ServerFixture::SetUp();
        client = std::make_unique<Client>(QStringLiteral("C"), port());
        ASSERT_TRUE(client->waitRegistered());
        ASSERT_TRUE(testsupport::waitFor([&] { return client->count("InstalledUnits:") >= 1; }));
    }
    // The command as a client sends it; the replies it got.
    std::vector<QByteArray> command(const QString& text) {
        return client->exchange(wire::keyedMessage(QStringLiteral("Command:"), text));
    }
    // Dereferences the result unchecked, so the channel must already have a reading. The value
    // follows the gain and offset tables at once: after a calibration it changes without a new
    // frame.
    double shown(int device, int channel) { return *engine.shownValue(device, channel); }
    // Slots are numbered from 1. Inactive ones are passed over, so a stopped request gives nullptr
    // even if its slot still carries the name. The result points into the engine's own table and
    // is no snapshot.
    const RequestSlot* slotOf(const QString& name) {
        for (int k = 1; k <= engine.requests().slotCount(); ++k) {
            const RequestSlot& s = engine.requests().slot(k);
            if (s.slotActive && s.slotClient == name) return &s;
        }
        return nullptr;
    }
    QString programFolder() const { return server.paths().programFolder; }
    QString settingsFolder() const { return server.paths().settingsFolder; }

    // Registered as "C", the name its request slots carry in slotClient.
    std::unique_ptr<Client> client;
};

}  // namespace

TEST_F(Commands, SystemTimeAnswersOnlyTheArgumentZero) {
    const auto got = command(QStringLiteral("System Time\t0"));
    ASSERT_EQ(got.size(), 1u);
    // The key is 12 characters padded with 4 spaces to 16; the payload follows it.
    EXPECT_EQ(got[0].left(16), QByteArray("System Time:    "));
    const auto seconds =
        wire::parseSystemTimePayload(payloadOf(got[0]), shell::DecimalChars::point());
    ASSERT_TRUE(seconds.has_value());
    // 2024-05-06 07:08:09.250 UTC
    EXPECT_NEAR(*seconds, secondsSince2000(clock.utc), 1e-6);
    // Checks the fraction on its own, so a time cut to whole seconds would fail even if the
    // expected value above had lost its fraction too.
    EXPECT_NEAR(std::fmod(*seconds, 1.0), 0.25, 1e-6);
    // Another argument, no argument and a different letter case each leave the command without a
    // reply.
    for (const char* text : {"System Time\t1", "System Time", "system Time\t0"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(command(QLatin1String(text)).empty());
    }
}

// A missing argument or one that is no number counts as show, like 1. The numbers 0 and 2 both
// minimize, so it is not just 0 that hides the window.
TEST_F(Commands, ShowRestoresOrMinimizes) {
    struct Case {
        const char* text;
        bool show;
    };
    const Case cases[] = {
        {"Show", true},     {"Show\t1", true},  {"Show\tabc", true},
        {"Show\t0", false}, {"Show\t2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // New spies for each case start at zero, so each command must raise exactly one of the two
        // signals and not the other.
        QSignalSpy show(&server, &RyxServer::showWindowRequested);
        QSignalSpy minimize(&server, &RyxServer::minimizeWindowRequested);
        EXPECT_TRUE(command(QLatin1String(c.text)).empty());
        EXPECT_EQ(show.count(), c.show ? 1 : 0);
        EXPECT_EQ(minimize.count(), c.show ? 0 : 1);
    }
}

TEST_F(Commands, GetReadingsActsLikeAnalogIn) {
    struct Case {
        const char* name;
        shell::DecimalChars dc;
        const char* text;
        bool expectSlot;
        bool periodic;
        double interval;  // periodic interval in seconds
        double dueIn;     // seconds from now
    };
    // Both decimal characters are understood on the comma locale: 2.5 and 1,5 give 2.5 and 1.5
    // seconds. A missing or unreadable flag means a single reply, whose interval is 0.
    const Case cases[] = {
        {"point, periodic", shell::DecimalChars::point(), "Get reading(s)\t2.5\t1", true, true, 2.5,
         2.5},
        {"comma locale, point text", shell::DecimalChars::comma(), "Get reading(s)\t2.5\t1", true,
         true, 2.5, 2.5},
        {"comma locale, comma text", shell::DecimalChars::comma(), "Get reading(s)\t1,5\t1", true,
         true, 1.5, 1.5},
        {"once without flag", shell::DecimalChars::point(), "Get reading(s)\t3", true, false, 0, 3},
        {"flag not a number", shell::DecimalChars::point(), "Get reading(s)\t3\tx", true, false, 0,
         3},
        {"time not a number keeps the last", shell::DecimalChars::point(),
         "Get reading(s)\tsoon\t1", true, true, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelTables t;
        // Each case gets its own tables, engine and server, because the decimal character is fixed
        // at construction and the last time used must not carry over from the case before.
        AcquisitionEngine e(t, settings, clock, servertest::fakePorts(bus), c.dc);
        RyxServer s(t, settings, e, clock, server.paths(), c.dc);
        // Leaves 3 seconds as the last time used, under another client name. The case with "soon"
        // falls back on it, which shows that the remembered time is shared between clients.
        s.ExecuteCommand(QStringLiteral("Get reading(s)\t3"), QStringLiteral("warm-up"));
        s.ExecuteCommand(QLatin1String(c.text), QStringLiteral("C"));
        const RequestSlot* slot = nullptr;
        for (int k = 1; k <= e.requests().slotCount(); ++k) {
            if (e.requests().slot(k).slotClient == QLatin1String("C")) slot = &e.requests().slot(k);
        }
        ASSERT_EQ(slot != nullptr, c.expectSlot);
        EXPECT_EQ(slot->slotPeriodic, c.periodic);
        EXPECT_NEAR(slot->slotInterval, c.interval, 1e-9);
        // Due times count in steps of 1/10000 second on the clock's counter: 2.5 seconds from now
        // is 25000 steps ahead.
        EXPECT_EQ(slot->slotDue, std::llround((clock.counter + c.dueIn) * 10000));
    }
}

// With no time in the command and none remembered from an earlier one, the request is due at the
// current counter value, that is at once.
TEST_F(Commands, GetReadingsWithoutAnyTimeUsesZero) {
    command(QStringLiteral("Get reading(s)"));
    const RequestSlot* s = slotOf(QStringLiteral("C"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slotDue, std::llround(clock.counter * 10000));
}

TEST_F(Commands, StopAcquisitionEndsTheSendersRequests) {
    client->sendKeyed(wire::key::kAnalogIn, QStringLiteral("1000\t1"));
    // Sending does not wait for the server, so the slot must be seen to exist first. Otherwise its
    // absence after the stop would prove nothing.
    ASSERT_TRUE(testsupport::waitFor([&] { return slotOf(QStringLiteral("C")) != nullptr; }));
    // A second request under another name shows that stopping goes by the sender and does not
    // clear the whole table.
    server.ExecuteCommand(QStringLiteral("Get reading(s)\t1\t1"), QStringLiteral("other"));
    command(QStringLiteral("Stop Acquisition"));
    EXPECT_EQ(slotOf(QStringLiteral("C")), nullptr);
    EXPECT_NE(slotOf(QStringLiteral("other")), nullptr);
}

// The ending .def is added unless the name already contains it, in lower case and anywhere:
// lab.def.old stays as it is, while LAB.DEF becomes LAB.DEF.def. Names with a path separator, and
// "..", write nothing.
TEST_F(Commands, SaveSettingsWritesOnlyBareNamesIntoTheSettingsFolder) {
    // A gain unlike the default marks the file: reading 4 back shows that it holds the server's
    // current tables.
    tables.chnGain[5] = 4.0f;
    struct Case {
        const char* text;
        const char* written;  // relative to the settings folder; nullptr: nothing
    };
    const Case cases[] = {
        {"Save settings\tlab", "lab.def"},
        {"Save settings\tlab.def", "lab.def"},
        {"Save settings\tlab.def.old", "lab.def.old"},
        {"Save settings\tLAB.DEF", "LAB.DEF.def"},
        {"Save settings\t../escape", nullptr},
        {"Save settings\t/tmp/absolute", nullptr},
        {"Save settings\tsub\\name", nullptr},
        {"Save settings\t..", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Removing the folder keeps files of earlier cases out of the listing, and it makes the
        // server create the folder again when it saves. For a refused name the folder may stay
        // missing; the listing is then empty.
        QDir(settingsFolder()).removeRecursively();
        EXPECT_TRUE(command(QLatin1String(c.text)).empty());
        const QStringList files = QDir(settingsFolder()).entryList(QDir::Files | QDir::Hidden);
        if (c.written) {
            EXPECT_EQ(files, QStringList{QLatin1String(c.written)});
            ChannelTables back;
            ReadSettingsFile(QDir(settingsFolder()).filePath(QLatin1String(c.written)), 0, back,
                             shell::DecimalChars::point());
            EXPECT_EQ(back.chnGain[5], 4.0f);
        } else {
            EXPECT_TRUE(files.isEmpty()) << files.join(' ').toStdString();
        }
    }
    // An empty settings folder does not show that nothing was written elsewhere, so places outside
    // it are checked as well.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath("escape.def")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute.def")));
}

// Whole numbers are written as such and fractions with the digits they need;
// the server reads this form and the exponent form alike.
TEST_F(Commands, SavedSettingsWriteNumbersPlainlyAndReadBothForms) {
    // 123456 is still written in full, but 12000000 turns into 1.2E+07. Very small and very large
    // values also take an exponent, with a sign and at least two digits.
    const struct {
        float value;
        const char* text;
    } cases[] = {{10, "10"},    {30, "30"},       {120, "120"},         {2500, "2500"},
                 {25, "25"},    {1.5f, "1.5"},    {123456, "123456"},   {-0.25f, "-0.25"},
                 {0.1f, "0.1"}, {1e-5f, "1E-05"}, {7.5e20f, "7.5E+20"}, {12000000, "1.2E+07"}};
    QList<QByteArray> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        tables.chnGain[int(i)] = cases[i].value;
        expected << cases[i].text;
    }
    command(QStringLiteral("Save settings\tplain"));
    QFile file(QDir(settingsFolder()).filePath(QStringLiteral("plain.def")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 15);
    const QList<QByteArray> gains = lines[0].split(',');
    ASSERT_EQ(gains.size(), 32);
    EXPECT_EQ(gains.mid(0, int(std::size(cases))), expected);
    // Splitting at the line feed leaves the carriage return on the last field, so lines end in
    // both characters. The value 1 is the untouched gain of the last channel.
    EXPECT_EQ(gains.last(), "1\r");

    // The file as it was written before: the same values in exponent form.
    QList<QByteArray> old = lines;
    // Replaces the first eight gains only, with -.25 also lacking its leading zero. The fields
    // from index 8 on are taken over as written, including the carriage return at the end of the
    // line.
    old[0] = "1E+01,3E+01,1.2E+02,2.5E+03,2.5E+01,1.5,1.23456E+05,-.25," + gains.mid(8).join(',');
    const QString oldPath = QDir(settingsFolder()).filePath(QStringLiteral("old.def"));
    QFile oldFile(oldPath);
    ASSERT_TRUE(oldFile.open(QIODevice::WriteOnly));
    oldFile.write(old.join('\n'));
    oldFile.close();
    for (const QString& path : {file.fileName(), oldPath}) {
        SCOPED_TRACE(path.toStdString());
        ChannelTables back;
        const SettingsReadResult r = ReadSettingsFile(path, 0, back, shell::DecimalChars::point());
        EXPECT_FALSE(r.damaged) << r.message.toStdString();
        // Compares the complete tables, so a number misread on another line of the file would show
        // up too.
        EXPECT_TRUE(back == tables);
    }
}

// Without a name the file goes to the default path, which is derived from the program folder and
// not from the settings folder.
TEST_F(Commands, SaveSettingsWithoutNameWritesTheDefaultFile) {
    tables.chnOffset[0] = 1.5f;
    command(QStringLiteral("Save settings"));
    const QString file = defaultSettingsFilePath(programFolder());
    ASSERT_TRUE(QFileInfo::exists(file));
    ChannelTables back;
    ReadSettingsFile(file, 0, back, shell::DecimalChars::point());
    EXPECT_EQ(back.chnOffset[0], 1.5f);
}

// A shown value is (reading - offset) * gain. Here the reading is 30 and the gain 2, so an offset
// of 25 gives (30 - 25) * 2 = 10.
TEST_F(Commands, CalibrateOffsetMakesTheChannelShowTheTarget) {
    device1Reads();
    tables.chnGain[2] = 2.0f;  // channel 3 shows 60
    const ChannelTables before = tables;
    command(QStringLiteral("Calibrate offset\t1\t3\t10"));
    EXPECT_NEAR(shown(1, 3), 10.0, 1e-4);
    ChannelTables expected = before;
    expected.chnOffset[2] = tables.chnOffset[2];
    EXPECT_TRUE(tables == expected) << "only channel 3's offset changes";
    EXPECT_NEAR(tables.chnOffset[2], 25.0, 1e-4);  // (60 - 10) / 2
}

// Channel 0 stands for the six measuring channels, each with a gain of its own: channel 1 reads 10
// and gets 5, channel 6 reads 60 and gets about 0.833.
TEST_F(Commands, CalibrateGainOfAllChannels) {
    device1Reads();
    command(QStringLiteral("Calibrate gain\t1\t0\t50"));
    for (int c = 1; c <= 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(shown(1, c), 50.0, 1e-3);
    }
    EXPECT_EQ(tables.chnGain[6], 1.0f);  // the temperature is no target
}

TEST_F(Commands, CalibrationUsesTheNewestValuesWhileTheWindowIsMinimized) {
    device1Reads(1);
    engine.setDisplayActive(false);
    device1Reads(2);  // channel 1 now reads 20; the label still shows 10
    EXPECT_EQ(engine.device(1).labels[1], QStringLiteral("10.00 "));
    command(QStringLiteral("Calibrate gain\t1\t1\t40"));
    // The target 40 divided by the new reading 20 gives 2. Taking the value from the stale label
    // would give 40 / 10 = 4.
    EXPECT_FLOAT_EQ(tables.chnGain[0], 2.0f);
}

TEST_F(Commands, CalibrationCasesThatChangeNothing) {
    struct Case {
        const char* name;
        const char* text;
        bool reading;
        float gain0;
    };
    // The last two cases set the gain to 0. An offset would then need a division by that gain, and
    // a new gain a division by the shown value, which is 0 as well.
    const Case cases[] = {
        {"no reading yet", "Calibrate gain\t1\t1\t40", false, 1},
        {"device out of range", "Calibrate gain\t9\t1\t40", true, 1},
        {"device zero", "Calibrate gain\t0\t1\t40", true, 1},
        {"channel seven", "Calibrate gain\t1\t7\t40", true, 1},
        {"negative channel", "Calibrate gain\t1\t-1\t40", true, 1},
        {"offset at gain zero", "Calibrate offset\t1\t1\t40", true, 0},
        {"gain of a reading of zero", "Calibrate gain\t1\t1\t40", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each case from reset tables keeps the gain of 0 from reaching another case.
        tables.reset();
        tables.chnGain[0] = c.gain0;
        engine.chooseComPort(1, QStringLiteral("X"));
        if (c.reading) device1Reads();
        const ChannelTables before = tables;
        command(QLatin1String(c.text));
        EXPECT_TRUE(tables == before);
    }
}

// A command whose device, channel or value is missing, no whole number or out
// of range changes nothing (not even on the device of the command before), and
// neither does a gain calibration that would store a gain of 0; each is
// reported in the log.
TEST_F(Commands, CalibrationWithABadFieldOrAZeroGainIsRefusedAndReported) {
    device1Reads();
    // An accepted command comes first, so that a later one with an unreadable device would have a
    // previous device to fall back on. Channel 4 still shows 40, so wrongly applying one of the
    // channel 4 commands would alter the tables.
    command(QStringLiteral("Calibrate offset\t1\t2\t5"));
    ASSERT_NEAR(shown(1, 2), 5.0, 1e-4);
    // The value 1e-60 is not zero as a double, but divided by the shown 40 it is far below the
    // smallest single and would be stored as a gain of 0. "0,0" is read as zero with a decimal
    // comma, and channel 0 applies it to all channels.
    const char* const refused[] = {
        "Calibrate offset\tx\t4\t7",   "Calibrate offset\t\t4\t7",
        "Calibrate offset\t1.5\t4\t7", "Calibrate offset\t9\t4\t7",
        "Calibrate offset\t0\t4\t7",   "Calibrate offset\t-1\t4\t7",
        "Calibrate offset\t1\tx\t7",   "Calibrate offset\t1\t7\t7",
        "Calibrate offset\t1\t-1\t7",  "Calibrate offset\t1\t2.5\t7",
        "Calibrate offset\t1\t4\ty",   "Calibrate offset\t1\t4",
        "Calibrate offset\t1",         "Calibrate offset",
        "Calibrate gain\t1\t4\t0",     "Calibrate gain\t1\t0\t0,0",
        "Calibrate gain\t1\t4\t1e-60", "Calibrate gain\tx\t4\t7",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        const ChannelTables before = tables;
        // Created anew for each command, so the count of one covers that command alone, even when
        // it addresses all channels.
        testsupport::WarningLog log;
        command(QLatin1String(text));
        EXPECT_TRUE(tables == before);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Ryx_Server: command refused")))
            << log.lines().first().toStdString();
    }
    // A reading of 0 gives no gain either.
    tables.chnOffset[ChannelTables::index(1, 5)] = 50.0f;
    ASSERT_EQ(shown(1, 5), 0.0);
    {
        const ChannelTables before = tables;
        testsupport::WarningLog log;
        command(QStringLiteral("Calibrate gain\t1\t5\t7"));
        EXPECT_TRUE(tables == before);
        EXPECT_EQ(log.lines().size(), 1);
    }
    // Whole numbers written as such still serve.
    command(QStringLiteral("Calibrate offset\t1.0\t4\t7"));
    EXPECT_NEAR(shown(1, 4), 7.0, 1e-4);
}

TEST_F(Commands, CalibrationReadsCommasOnAPointSystem) {
    device1Reads();
    command(QStringLiteral("Calibrate offset\t1\t1\t2,5"));
    EXPECT_NEAR(shown(1, 1), 2.5, 1e-4);
}

// Device 1 sends exactly 7.89 on channel 3 and -0.01 on channel 4. A
// calibration brings the channel to the value asked for, in the data lines
// too, where readings are cut rather than rounded: not 9.9999 for 10.
TEST_F(Commands, CalibratedChannelsShowTheTargetExactlyOnBothDecimalCharacters) {
    struct Case {
        const char* name;
        const char* command;  // "." stands for the locale's decimal character
        int channel;
        const char* shown;
        float stored;  // the offset or gain the channel gets
    };
    // Words count in hundredths, so 789 is 7.89. The stored values follow from that: 7.89 - 10 =
    // -2.11 and -0.01 + 2.11 = 2.1 for the offsets, 0.0301 / -0.01 = -3.01 for a gain. They are
    // compared as exact singles, without tolerance.
    const Case cases[] = {
        // -2.11 as a single is a little above -2.11; it is taken for what it
        // stands for.
        {"offset", "Calibrate offset\t1\t3\t10", 3, "10", -2.11f},
        {"offset with decimals", "Calibrate offset\t1\t4\t-2.11", 4, "-2.11", 2.1f},
        // The single nearest to 10 / 7.89 leaves 9.9999; the next one up
        // shows 10.
        {"gain", "Calibrate gain\t1\t3\t10", 3, "10", std::nextafter(10.0f / 7.89f, 2.0f)},
        {"gain with decimals", "Calibrate gain\t1\t4\t0.0301", 4, "0.0301", -3.01f},
        {"gain to a negative target", "Calibrate gain\t1\t3\t-12.5", 3, "-12.5", -12.5f / 7.89f},
    };
    for (const shell::DecimalChars& dc :
         {shell::DecimalChars::point(), shell::DecimalChars::comma()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + dc.decimal.toLatin1());
            ChannelTables t;
            AcquisitionEngine e(t, settings, clock, servertest::fakePorts(bus), dc);
            RyxServer s(t, settings, e, clock, server.paths(), dc);
            QSignalSpy lines(&e, &AcquisitionEngine::dataLine);
            // The port is made available and chosen, and one tick reads the first frame. Without
            // that reading the calibration below would be refused.
            bus.available.insert(3);
            e.chooseComPort(1, QStringLiteral("3"));
            const int words[6] = {1000, 2000, 789, -1, 5000, 6000};
            bus.incoming[3] = servertest::type4(words, 0x0190, 1001);
            e.tick();

            QString command = QLatin1String(c.command);
            // The decimal character is the only point in these commands, so replacing it
            // everywhere turns -12.5 into -12,5 and touches nothing else.
            command.replace(QLatin1Char('.'), dc.decimal);
            s.ExecuteCommand(command, QStringLiteral("C"));
            const int i = ChannelTables::index(1, c.channel);
            const bool gain = command.startsWith(QLatin1String("Calibrate gain"));
            EXPECT_EQ(gain ? t.chnGain[i] : t.chnOffset[i], c.stored);
            // Cutting drops digits instead of rounding, so a value just below the target would
            // show up here as 9.9999 instead of 10.
            EXPECT_DOUBLE_EQ(RequestTable::cutReading(*e.shownValue(1, c.channel)),
                             std::strtod(c.shown, nullptr));

            // One reply averaging ten more frames, two read per tick.
            e.AnalogIn(QStringLiteral("C"), QStringLiteral("1000\t0"));
            // The clock stands still during these ticks, so all ten frames are gathered before the
            // request falls due; advancing by one second then releases a single line.
            for (int tick = 0; tick < 5; ++tick) {
                for (int f = 0; f < 2; ++f)
                    bus.incoming[3] += servertest::type4(words, 0x0190, 1001);
                e.tick();
            }
            clock.advance(1.0);
            e.tick();
            ASSERT_EQ(lines.count(), 1);
            const QStringList fields =
                lines.at(0).at(1).toString().mid(wire::kKeyWidth).split(QLatin1Char('\t'));
            // The same text is expected for both locales, so data lines keep the decimal point on
            // a comma system as well. Averaging must not push the value below the target either.
            EXPECT_EQ(fields.at(c.channel), QLatin1String(c.shown))
                << "offset " << t.chnOffset[i] << ", gain " << t.chnGain[i];
            // This field holds the number of frames averaged. The frame read before the request is
            // not among the ten.
            EXPECT_EQ(fields.at(65), QStringLiteral("10"));
        }
    }
}

TEST_F(Commands, WaitForDeviceOneIsAPendingReply) {
    Client other(QStringLiteral("D"), port());
    ASSERT_TRUE(other.waitRegistered());
    other.sendKeyed(wire::key::kAnalogIn, QStringLiteral("0\t1"));
    client->sendKeyed(wire::key::kCommand, QStringLiteral("Wait for RYX #1 data"));
    client->sendKeyed(wire::key::kCommand, QStringLiteral("Wait for RYX #1 data"));
    // Two waits of the same client are kept as separate entries and are each answered later.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.waitingForDevice1().size() == 2; }));
    EXPECT_TRUE(engine.awaitingDevice1());

    // Other devices' frames and the other client's requests go on meanwhile.
    bus.available.insert(5);
    engine.chooseComPort(2, QStringLiteral("5"));
    const int words[6] = {1, 2, 3, 4, 5, 6};
    bus.incoming[5] = servertest::type4(words, 0x0190, 1002);
    engine.tick();
    ASSERT_TRUE(testsupport::waitFor([&] { return other.count("data:") == 1; }));
    // This exchange shows that the waiting client's connection is still served. It also gives a
    // resume sent too early time to arrive before the count is checked.
    ASSERT_TRUE(client->exchange(wire::keyedMessage(QStringLiteral("Hello:"))).empty());
    EXPECT_EQ(client->resumes, 0);

    // Both waits end at the same frame of device 1: the bare word, no key.
    device1Reads();
    // One frame releases both entries, and the client gets a resume for each.
    ASSERT_TRUE(testsupport::waitFor([&] { return client->resumes == 2; }));
    EXPECT_TRUE(server.waitingForDevice1().isEmpty());
    EXPECT_FALSE(engine.awaitingDevice1());
    EXPECT_EQ(other.resumes, 0);
}

// No frame of device 1 arrives here. Releasing the wait on the engine is enough for the client to
// get its resume.
TEST_F(Commands, TheAboutWindowReleasesTheWaitByHand) {
    command(QStringLiteral("Wait for RYX #1 data"));
    ASSERT_EQ(server.waitingForDevice1().size(), 1);
    engine.releaseAwaitingDevice1();
    ASSERT_TRUE(testsupport::waitFor([&] { return client->resumes == 1; }));
}

TEST_F(Commands, UnknownCommandsAreIgnored) {
    const ChannelTables before = tables;
    // Command names must match in full and in letter case: "show" is not Show, and "Stop" is not
    // taken as a short form of Stop Acquisition.
    for (const char* text : {"", "Foo", "show", "Stop", "calibrate gain\t1\t1\t5"}) {
        SCOPED_TRACE(text);
        QSignalSpy show(&server, &RyxServer::showWindowRequested);
        EXPECT_TRUE(command(QLatin1String(text)).empty());
        EXPECT_EQ(show.count(), 0);
    }
    EXPECT_TRUE(tables == before);
    EXPECT_EQ(engine.requests().activeCount(), 0);
}

// This runs without server or client, since the function only turns a name into a file name or
// refuses it. Empty names, "." and "..", and names with a slash, backslash or tab are refused.
// "..def" passes: it is no parent folder and already contains .def.
TEST(ClientSettingsFileName, BareNamesOnly) {
    struct Case {
        const char* name;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {"a", "a.def"},    {"a.def", "a.def"},  {"a.DEF", "a.DEF.def"}, {"#Ryx", "#Ryx.def"},
        {"", nullptr},     {".", nullptr},      {"..", nullptr},        {"a/b", nullptr},
        {"a\\b", nullptr}, {"/etc/x", nullptr}, {"a\tb", nullptr},      {"..def", "..def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = clientSettingsFileName(QLatin1String(c.name));
        if (c.expected) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, QLatin1String(c.expected));
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
}
