/*
 * Pins down the text protocol of comm::wire byte by byte, in both directions: messages are built
 * and compared with literal bytes, and texts are parsed to see what is taken and what is refused.
 * Most messages are a key filled with blanks to 16 characters, a payload whose fields are split by
 * tabs, and a 0xFF terminator; registrations and a few bare words have forms of their own. The
 * round trips follow the path of a received line: drop the terminator, split off the key, then
 * give the payload to its parser. No sockets are involved, and most tests are tables in which a
 * new case is one more row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "comm/wire_protocol.h"
#include "shell/codepage.h"
#include "tests/comm/qt_print.h"

namespace {

namespace wire = comm::wire;
namespace key = comm::wire::key;

// Stops at the first zero byte, so expected bytes that contain one are built with an explicit
// length instead.
QByteArray bytes(const char* text) { return QByteArray(text); }

TEST(WireProtocol, FixedForms) {
    struct Form {
        const char* name;
        QByteArray built;
        QByteArray expected;
    };
    // "Ping:" has 5 characters and gets 11 blanks, while "SendContextMenu:" fills all 16 and gets
    // none. The context menu call pads its caption to 16 as well, so the device character follows
    // at a fixed place. The icon message is 42 bytes long: 16 for the key, 11 for the start mark,
    // 5 of file, 9 for the end mark and the terminator. Literals are split where a hex digit such
    // as "A" or "C" would otherwise be read into the \x escape before it.
    const Form forms[] = {
        {"registration of a client", wire::senderIdMessage("Orvane10/0/0/5"),
         bytes("SenderIDOrvane10/0/0/5\xFF")},
        {"registration answer", wire::serverIdMessage("Orvane Server"),
         bytes("ServerIDOrvane Server\xFF")},
        {"settings request, unpadded", wire::settingsRequest(), bytes("Settings:\xFF")},
        {"ping answer", wire::pingMessage(true), bytes("Ping:           1\xFF")},
        {"ping question", wire::pingMessage(false), bytes("Ping:           0\xFF")},
        {"channel information request", wire::requestMessage(key::kChnInfo),
         bytes("ChnInfo:        \xFF")},
        {"device icon request", wire::requestMessage(key::kDeviceIcon),
         bytes("DeviceIcon:     \xFF")},
        {"a 16-character key has no padding", wire::requestMessage(key::kSendContextMenu),
         bytes("SendContextMenu:\xFF")},
        {"command dictionary request", wire::requestMessage(key::kCommandDict),
         bytes("CommandDict:    \xFF")},
        {"acquisition request", wire::analogInMessage(1000), bytes("AnalogIn:       1000\t1\xFF")},
        {"acquisition stop", wire::analogInStopMessage(), bytes("AnalogIn:       65535\xFF")},
        {"command with values", wire::commandMessage("Connect Counter Electrode", {"1", "2"}),
         bytes("Command:        Connect Counter Electrode\t1\t2\xFF")},
        {"context menu call", wire::doContextMenuMessage("Show", QChar('1')),
         bytes("DoContextMenu:  Show            1\xFF")},
        {"property page", wire::showPropPageMessage(QChar('1')), bytes("ShowPropPage:   1\xFF")},
        {"editor launch", wire::launchEditorMessage("Set A", "5"),
         bytes("Launch Editor:  Set A\t5\xFF")},
        {"analogue output", wire::analogOutMessage(65736), bytes("AnalogOut:      65736\xFF")},
        {"serial report request", wire::reportRequest(key::kSerial),
         bytes("Serial:         -1\xFF")},
        {"units report request", wire::reportRequest(key::kInstalledUnits),
         bytes("InstalledUnits: -1\xFF")},
        {"units", wire::unitCountMessage(key::kInstalledUnits, 4), bytes("InstalledUnits: 4\xFF")},
        {"context menu", wire::contextMenuMessage({"Show", "Settings", "About", "-", "Close"}),
         bytes("ContextMenu:    Show\tSettings\tAbout\t-\tClose\t\xFF")},
        {"serial list", wire::serialMessage({{1, "COM"}}), bytes("Serial:         1,COM\t\xFF")},
        {"show control", wire::showControlMessage(key::kShowCE, "False"),
         bytes("ShowCE:         False\xFF")},
        {"show control with tooltip", wire::showControlMessage(key::kShowUP, "True", "mV", "Bias"),
         bytes("ShowUP:         True\tmV\tBias\xFF")},
        {"switch", wire::switchMessage(key::kSetRE, true), bytes("SetRE:          1\xFF")},
        {"system time with the sender's decimal character",
         wire::systemTimeMessage(757382400.25, shell::DecimalChars::comma()),
         bytes("System Time:    757382400,25\xFF")},
        {"the bare word", wire::resumeWord(), bytes("RESUME")},
        {"remote-control word", wire::plainWord("Waiting"), bytes("Waiting\xFF")},
        {"comment", wire::commentMessage(" first run"), bytes("COMMENT first run\xFF")},
        {"text in the single-byte code page",
         wire::textMessage(key::kName, QString::fromUtf8("µA °C")),
         bytes("Name:           \xB5"
               "A \xB0"
               "C\xFF")},
        {"icon with terminators in the file",
         wire::deviceIconMessage(QByteArray("BM\xFF\x00\xFF", 5)),
         QByteArray("DeviceIcon:     [FileStart]BM\xFF\x00\xFF[FileEnd]\xFF", 42)},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // QByteArray compares length and content, so a missing blank or a lost zero byte fails
        // here too.
        EXPECT_EQ(f.built, f.expected);
    }
}

TEST(WireProtocol, KeyAndPayloadOfALine) {
    struct Split {
        QString line;
        QString key;
        QString payload;
    };
    // The key is the first 16 characters without their outer blanks, and the payload is everything
    // after them, trailing tabs included. In "  Ping:         0" the two leading blanks count
    // towards the 16, so the "0" is still the payload. A shorter line has an empty payload.
    const Split cases[] = {
        {"Name:           Ryx_Server", "Name:", "Ryx_Server"},
        {"Settings:", "Settings:", ""},
        {"SendContextMenu:", "SendContextMenu:", ""},
        {"data:           1\t2\t", "data:", "1\t2\t"},
        {"  Ping:         0", "Ping:", "0"},
        {"", "", ""},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const wire::KeyedLine kl = wire::splitKeyedLine(c.line);
        EXPECT_EQ(kl.key, c.key);
        EXPECT_EQ(kl.payload, c.payload);
    }
}

TEST(WireProtocol, RegistrationName) {
    EXPECT_EQ(wire::registrationName("SenderID  Orvane  ", wire::kSenderId), QString("Orvane"));
    // An empty name is still a result, unlike the missing value for a line that is no such
    // registration. The caller can thus tell a client without a name from an ordinary message.
    EXPECT_EQ(wire::registrationName("SenderID", wire::kSenderId), QString(""));
    // The name ends at the terminator, whatever follows it.
    EXPECT_EQ(wire::registrationName("ServerIDRyx\xFFjunk", wire::kServerId), QString("Ryx"));
    // A name longer than any list shows is cut.
    EXPECT_EQ(wire::registrationName("SenderID" + QByteArray(100000, 'c'), wire::kSenderId),
              QString(255, QLatin1Char('c')));
    // The word is compared with its case, and each side's word counts only where that word is
    // asked for.
    EXPECT_FALSE(wire::registrationName("senderidX", wire::kSenderId));
    EXPECT_FALSE(wire::registrationName("ServerIDX", wire::kSenderId));
}

TEST(WireProtocol, DataRowRoundTrip) {
    wire::DataRow row;
    row.timeStamp = 757382400.125;
    // The values run from -15 to 32.25 in steps of 0.75. They are exact in binary and short in
    // decimal, so the way through 15-digit text gives back the very same doubles and they can be
    // compared with ==.
    for (int i = 0; i < 64; ++i) row.values << (i - 20) * 0.75;
    row.sampleCount = 17;
    const QByteArray msg = wire::dataMessage(row);
    // Every field ends with a tab, the last one too, so the terminator always follows a tab.
    ASSERT_TRUE(msg.endsWith("\t\xFF"));
    const wire::KeyedLine kl = wire::splitKeyedLine(QString::fromLatin1(msg.chopped(1)));
    ASSERT_EQ(kl.key, "data:");
    const auto parsed = wire::parseDataPayload(kl.payload);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->timeStamp, row.timeStamp);
    EXPECT_EQ(parsed->values, row.values);
    EXPECT_EQ(parsed->sampleCount, row.sampleCount);

    // One field that is no number refuses the whole row, and so does a row of a single field.
    EXPECT_FALSE(wire::parseDataPayload("1\tx\t3\t"));
    EXPECT_FALSE(wire::parseDataPayload("1\t"));
}

// Each field as the data server writes it: the general 15-digit text, and
// readings cut (never rounded) to four decimals.
TEST(DataRowCodec, FieldTexts) {
    enum class Field { Stamp, Value, Reading, Count };
    struct Case {
        const char* name;
        Field field;
        double v;
        const char* text;
    };
    // 0.1 + 0.2 is 0.30000000000000004 as a double and becomes "0.3" at 15 digits. Cutting
    // 1.23456789 gives "1.2345", where rounding would give "1.2346", and -0.00005 becomes "0"
    // without a minus sign. The mean of equal readings must stay "7.89" even if the arithmetic
    // leaves it a hair below, where plain cutting would give "7.8899". Counts switch to exponent
    // form at 1e15, the first with 16 digits.
    const Case cases[] = {
        {"stamp with fraction", Field::Stamp, 768294489.25, "768294489.25"},
        {"15 significant digits", Field::Value, 0.1 + 0.2, "0.3"},
        {"large value", Field::Value, 1e20, "1E+20"},
        {"small value", Field::Value, 2.5e-5, "2.5E-05"},
        {"no number", Field::Value, std::nan(""), "NaN"},
        {"reading cut, not rounded", Field::Reading, 1.23456789, "1.2345"},
        {"reading toward zero", Field::Reading, -1.23456, "-1.2345"},
        {"reading below the last decimal", Field::Reading, -0.00005, "0"},
        {"mean of equal readings", Field::Reading, 7.89 * 3 / 3, "7.89"},
        {"count", Field::Count, 17, "17"},
        {"largest count of a device", Field::Count, 2147483647, "2147483647"},
        {"count with fraction", Field::Count, 2.5, "2.5"},
        {"negative zero count", Field::Count, -0.0, "0"},
        {"15-digit count", Field::Count, 999999999999999.0, "999999999999999"},
        {"count beyond 15 digits", Field::Count, 1e15, "1E+15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire::DataRowWriter writer;
        switch (c.field) {
        case Field::Stamp: writer.stamp(c.v); break;
        case Field::Value: writer.values(&c.v, 1); break;
        // Four decimals are kept here, which is where the cut in the reading cases comes from.
        case Field::Reading: writer.readings(&c.v, 1, 4, 10); break;
        case Field::Count: writer.count(c.v); break;
        }
        EXPECT_EQ(writer.message(), "data:           " + QByteArray(c.text) + "\t\xFF");
        // The same row without its key and as text, with the terminator as the character U+00FF.
        // Both forms are asked of one writer, so producing the first must leave the row intact.
        EXPECT_EQ(writer.terminatedPayload(), QString::fromLatin1(c.text) + "\t" + QChar(0xFF));
    }
}

// A row longer than the writer keeps in place, whether announced or not.
TEST(DataRowCodec, ALongRowKeepsEveryField) {
    std::vector<double> values;
    QString expected;
    for (int i = 0; i < 1000; ++i) {
        // Multiples of 1.5 have one decimal at most, so cutting to four changes nothing, and
        // values() and readings() write the same text. The largest, 1498.5, also fits the six
        // digits QString::number gives by default.
        values.push_back(i * 1.5);
        expected += QString::number(i * 1.5) + '\t';
    }
    expected += QChar(0xFF);
    // Without an announced length the writer has to grow while it writes; with 1000 it can make
    // room beforehand. The text must be the same.
    for (int announced : {0, 1000}) {
        SCOPED_TRACE(announced);
        wire::DataRowWriter writer(announced);
        // In pieces, so that the room runs out in the middle of a row.
        writer.values(values.data(), 3);
        // Continues behind the three values already written: 3 + 997 gives all 1000 fields.
        writer.readings(values.data() + 3, 997, 4, 10);
        EXPECT_EQ(writer.terminatedPayload(), expected);
    }
}

TEST(DataRowCodec, FieldsOfARow) {
    struct Case {
        QString row;
        QStringList fields;
    };
    // A tab ends a field and does not begin a new one, so "1\t2\t" and "1\t2" both have two
    // fields. Only a second tab at the end adds an empty one; a lone tab is one empty field, and
    // an empty row has none.
    const Case cases[] = {
        {"1\t2\t", {"1", "2"}},
        {"1\t2", {"1", "2"}},
        {"1\t\t2\t", {"1", "", "2"}},
        {"1\t2\t\t", {"1", "2", ""}},
        {"\t", {""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        wire::DataRowReader reader(c.row);
        // next() gives no value at the end of the row, but an empty field is a value; otherwise
        // the loop would stop at the gap in "1\t\t2\t".
        QStringList fields;
        while (const auto field = reader.next()) fields << field->toString();
        EXPECT_EQ(fields, c.fields);
    }
}

// What the intake stores; anything else is written as 0 and the row kept.
TEST(DataRowCodec, ChannelValues) {
    const shell::DecimalChars point = shell::DecimalChars::point();
    const shell::DecimalChars comma = shell::DecimalChars::comma();
    struct Case {
        QString text;
        shell::DecimalChars dc;
        std::optional<double> value;
    };
    // The range is that of a single-precision number, whose largest value is about 3.4028e38:
    // 3.4e38 still fits and 3.5e38 does not. The length limit is 64 characters: "1." with 62 zeros
    // is exactly that long and is read as 1, and one more zero is refused although the number
    // would be the same.
    const Case cases[] = {
        {"1.25", point, 1.25},
        {"1,25", point, 1.25},  // either decimal character
        {"-2,5", comma, -2.5},
        {" 7 ", point, 7},
        {"3.4e38", point, 3.4e38},
        {"-3.4e38", point, -3.4e38},
        {"3.5e38", point, std::nullopt},  // beyond a single
        {"1e309", point, std::nullopt},
        {"NaN", point, std::nullopt},
        {"inf", point, std::nullopt},
        {"-inf", point, std::nullopt},
        {"", point, std::nullopt},
        {"1e", point, std::nullopt},
        {"abc", point, std::nullopt},
        {"1." + QString(62, '0'), point, 1},
        {"1." + QString(63, '0'), point, std::nullopt},  // longer than any number text
    };
    for (const Case& c : cases) {
        // Shortened because two of the texts are more than 60 characters long.
        SCOPED_TRACE(c.text.left(10).toStdString());
        EXPECT_EQ(wire::readChannelValue(c.text, c.dc), c.value);
    }
    // The whole row in doubles has no 0 to stand for such a value: no row.
    EXPECT_FALSE(wire::parseDataPayload("1\t3.5e38\t3\t"));
    // The length limit holds for the count at the end of the row as well: 65 digits are one too
    // many.
    EXPECT_FALSE(wire::parseDataPayload("1\t2\t" + QString(65, '1') + "\t"));
    EXPECT_TRUE(wire::parseDataPayload("1\t3.4e38\t3\t"));
}

TEST(WireProtocol, ChannelInformationRoundTrip) {
    wire::ChnInfo info;
    info.unit = 2;
    // Offsets and gains such as 0.5 and 1.25 are exact in a float, so they can be compared with ==
    // after the way through text.
    info.channels = {{"I1", "nA", 0.5f, 1.25f}, {"T", QString::fromUtf8("°C"), 0, 1}};
    const QByteArray msg = wire::chnInfoMessage(info);
    // Unit and kind come first, then one field per channel with its parts split by commas. The "7"
    // is what the kind holds when nothing sets it, as here. The degree sign takes the single byte
    // 0xB0.
    EXPECT_EQ(msg, bytes("ChnInfo:        2\t7\tI1,nA,0.5,1.25\tT,\xB0"
                         "C,0,1\t\xFF"));
    const auto parsed = wire::parseChnInfoPayload(
        wire::splitKeyedLine(QString::fromLatin1(msg.chopped(1))).payload);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->unit, 2);
    EXPECT_EQ(parsed->kind, "7");
    ASSERT_EQ(parsed->channels.size(), 2);
    EXPECT_EQ(parsed->channels[0].name, "I1");
    EXPECT_EQ(parsed->channels[0].offset, 0.5f);
    EXPECT_EQ(parsed->channels[0].gain, 1.25f);
    EXPECT_EQ(parsed->channels[1].unitText, QString::fromUtf8("°C"));
    // A unit that is not a number refuses the whole payload.
    EXPECT_FALSE(wire::parseChnInfoPayload("x\t7\t"));
}

TEST(WireProtocol, ListPayloads) {
    // Tabs separate the commands, and commas separate a name from its parameters. The semicolon in
    // "once=0; periodic=1" separates nothing, so this stays one parameter.
    const auto dict = wire::parseCommandDictPayload(
        "Get reading(s),acquisition time [s],once=0; periodic=1\tStop Acquisition\t");
    ASSERT_EQ(dict.size(), 2);
    EXPECT_EQ(dict[0].name, "Get reading(s)");
    EXPECT_EQ(dict[0].parameters, (QStringList{"acquisition time [s]", "once=0; periodic=1"}));
    EXPECT_TRUE(dict[1].parameters.isEmpty());
    // Building from the parsed list must give back the same text, which shows that parsing lost
    // nothing.
    EXPECT_EQ(wire::commandDictMessage(dict),
              bytes("CommandDict:    Get reading(s),acquisition time [s],once=0; periodic=1\t"
                    "Stop Acquisition\t\xFF"));

    const auto serials = wire::parseSerialPayload("1,4711\t2,4712\tCOM3\t");
    ASSERT_EQ(serials.size(), 3);
    EXPECT_EQ(serials[1].unit, 2);
    EXPECT_EQ(serials[1].serial, "4712");
    // An entry without a comma is a serial alone and gets unit 0.
    EXPECT_EQ(serials[2].unit, 0);
    EXPECT_EQ(serials[2].serial, "COM3");

    EXPECT_EQ(wire::splitFieldList("a\t\tb\t"), (QStringList{"a", "", "b"}));
    // An empty text is a list of no fields, not a list with one empty field.
    EXPECT_EQ(wire::splitFieldList(""), QStringList());
}

TEST(WireProtocol, RequestPayloads) {
    const auto in = wire::parseAnalogInPayload("250\t1");
    ASSERT_TRUE(in);
    EXPECT_FALSE(in->stop);
    EXPECT_EQ(in->intervalMs, 250);
    EXPECT_EQ(in->periodicFlag, 1);
    // The interval 65535 means stop and needs no periodic flag after it.
    EXPECT_TRUE(wire::parseAnalogInPayload("65535")->stop);
    EXPECT_FALSE(wire::parseAnalogInPayload("soon\t1"));

    // "Settings" is 8 characters long and filled to 16, so the device is the character at index
    // 16. A caption without that column, as in "Show" below, gives a null device and not a blank.
    const auto menu = wire::parseDoContextMenuPayload("Settings        2");
    EXPECT_EQ(menu.caption, "Settings");
    EXPECT_EQ(menu.device, QChar('2'));
    EXPECT_TRUE(wire::parseDoContextMenuPayload("Show").device.isNull());

    const auto launch = wire::parseLaunchEditorPayload("Set A\t1\t2");
    EXPECT_EQ(launch.command, "Set A");
    // Only the first tab splits here: the rest stays one value with its tab, while a command
    // payload, below, is split at every tab.
    EXPECT_EQ(launch.value, "1\t2");

    const auto cmd = wire::parseCommandPayload("Calibrate offset\t1\t0\t2.5");
    EXPECT_EQ(cmd.name, "Calibrate offset");
    EXPECT_EQ(cmd.values, (QStringList{"1", "0", "2.5"}));

    // Larger than 16 bits can hold (65535), so the value must be read into a wider type. A
    // fraction is refused and not rounded.
    EXPECT_EQ(wire::parseAnalogOutPayload("65736"), 65736);
    EXPECT_FALSE(wire::parseAnalogOutPayload("1.5"));
}

TEST(WireProtocol, BooleansSwitchesAndPings) {
    const auto dc = shell::DecimalChars::point();
    struct Bool {
        QString text;
        std::optional<bool> value;
    };
    // A number is true unless it is zero, so "-1" and " 2.5 " are true. Any other text, and an
    // empty one, gives no value, which the caller can tell from false.
    const Bool bools[] = {{"True", true},  {"false", false},      {"-1", true},      {"0", false},
                          {" 2.5 ", true}, {"yes", std::nullopt}, {"", std::nullopt}};
    for (const Bool& b : bools) {
        SCOPED_TRACE(b.text.toStdString());
        EXPECT_EQ(wire::parseBooleanText(b.text, dc), b.value);
    }
    EXPECT_EQ(wire::parseSwitchPayload("1"), 1);
    EXPECT_EQ(wire::parseSwitchPayload("0"), 0);
    // A switch is stricter than a boolean text: 2 is refused and does not count as on.
    EXPECT_FALSE(wire::parseSwitchPayload("2"));
    EXPECT_TRUE(wire::pingWantsAnswer("0"));
    EXPECT_TRUE(wire::pingWantsAnswer("?"));
    EXPECT_FALSE(wire::pingWantsAnswer("1"));
    // The payload is not judged as a number: "0.0" asks for no answer though it equals 0, while
    // "?" does ask for one.
    EXPECT_FALSE(wire::pingWantsAnswer("0.0"));
    EXPECT_EQ(wire::parseSystemTimePayload("757382400,5", shell::DecimalChars::comma()),
              757382400.5);
}

TEST(WireProtocol, FileBlockKeepsItsBytes) {
    // Eleven bytes chosen to mislead a parser: terminators, a zero byte and the beginning of a
    // mark, "[File". The explicit length keeps what follows the zero byte.
    const QByteArray file("BM\xFF\xFF[File\x00\xFF", 11);
    const QByteArray msg = wire::deviceIconMessage(file);
    // Drops the 16-character key and the last terminator. The marks stay, and they alone decide
    // where the file begins and ends.
    const QByteArray payload = msg.mid(wire::kKeyWidth).chopped(1);
    EXPECT_EQ(wire::takeFileBlock(payload), file);
    // The same through the text the dispatcher hands on.
    EXPECT_EQ(wire::takeFileBlock(shell::fromCp1252(payload)), file);
    EXPECT_FALSE(wire::takeFileBlock(QByteArray("[FileStart]no end")));
    // Both marks are present, but the end comes before the start, so there is no block.
    EXPECT_FALSE(wire::takeFileBlock(QByteArray("[FileEnd][FileStart]")));
}

}  // namespace
