#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "shell/number_text.h"
#include "shell/text_limits.h"

// The text protocol spoken on every TCP connection of the system: between the
// main program and its data servers, and on the main program's remote-control
// port. Text travels as single-byte Windows-1252, one byte per character.
//
// A keyed message is a 16-character key (key text ending in ":", padded with
// blanks), the payload (fields separated by TAB) and the terminator byte 255.
// Builders return the whole message with its terminator, ready for
// TCPControl::SendBytes; parsers take the payload as ProcessLine sees it (the
// line without terminator, from character 17 on).
namespace comm::wire {

constexpr char kTerminator = '\xFF';
constexpr QChar kTerminatorChar = QChar(0xFF);
constexpr char kFieldSeparator = '\t';
constexpr int kKeyWidth = 16;

constexpr char kFileStart[] = "[FileStart]";
constexpr char kFileEnd[] = "[FileEnd]";
constexpr char kSenderId[] = "SenderID";
constexpr char kServerId[] = "ServerID";
constexpr char kResumeWord[] = "RESUME";

// Keys, exactly as they travel (case counts).
namespace key {
// Data server to main program.
constexpr char kData[] = "data:";
constexpr char kChnInfo[] = "ChnInfo:";
constexpr char kDeviceIcon[] = "DeviceIcon:";
constexpr char kName[] = "Name:";
constexpr char kPort[] = "Port:";
constexpr char kInstalledUnits[] = "InstalledUnits:";
constexpr char kSerial[] = "Serial:";
constexpr char kContextMenu[] = "ContextMenu:";
constexpr char kCommandDict[] = "CommandDict:";
constexpr char kShowCE[] = "ShowCE:";
constexpr char kShowRE[] = "ShowRE:";
constexpr char kShowUP[] = "ShowUP:";
constexpr char kSetCE[] = "SetCE:";
constexpr char kSetRE[] = "SetRE:";
constexpr char kPotential[] = "Potential:";
constexpr char kDeviceAttached[] = "DeviceAttached:";
constexpr char kDeviceDetached[] = "DeviceDetached:";
constexpr char kEditorResult[] = "EditorResult:";
constexpr char kSystemTime[] = "System Time:";
constexpr char kPing[] = "Ping:";
constexpr char kCommand[] = "Command:";
// Main program to data server.
constexpr char kSendContextMenu[] = "SendContextMenu:";
constexpr char kSettings[] = "Settings:";
constexpr char kAnalogIn[] = "AnalogIn:";
constexpr char kDoContextMenu[] = "DoContextMenu:";
constexpr char kShowPropPage[] = "ShowPropPage:";
constexpr char kLaunchEditor[] = "Launch Editor:";
constexpr char kAnalogOut[] = "AnalogOut:";
// Main program to remote-control clients.
constexpr char kReadAll[] = "Read All:";
// The answer to a "COMMENT" that was not taken: "Refused", the reason and
// the comment's text, each followed by TAB.
constexpr char kComment[] = "Comment:";
}  // namespace key

// ---- General form ----------------------------------------------------------

// The key padded with blanks to 16 characters (a longer key stays as it is).
QString padKey(const QString& key);
// Padded key, payload, terminator.
QByteArray keyedMessage(const QString& key, const QString& payload = QString());
// The same with a payload of raw bytes (file blocks).
QByteArray keyedMessageBytes(const QString& key, const QByteArray& payload);

struct KeyedLine {
    QString key;      // characters 1 to 16, blanks trimmed
    QString payload;  // from character 17 on; empty for shorter lines
};
KeyedLine splitKeyedLine(const QString& line);

// Blanks (not other white space) trimmed from both ends, as keys, names and
// texts on the wire are compared.
QString trimBlanks(const QString& text);

// Each field followed by TAB: the list form of most payloads.
QString joinFieldList(const QStringList& fields);
// Fields of such a payload; the empty text behind the final TAB is no field.
QStringList splitFieldList(const QString& payload);

// A whole number text ("4", " -1 "); nothing when it is no whole number.
std::optional<int> parseWholeNumber(const QString& text);

// ---- Registration, words and other unpadded forms --------------------------

QByteArray senderIdMessage(const QString& idName);  // "SenderID" name 255
QByteArray serverIdMessage(const QString& idName);  // "ServerID" name 255
// The name of a registration message (terminator already cut off), blanks
// trimmed; nothing when the message is no registration of that kind.
std::optional<QString> registrationName(const QByteArray& message, const char* prefix);

QByteArray settingsRequest();  // "Settings:" 255, unpadded
QByteArray resumeWord();       // "RESUME", no terminator
// Remote-control words ("START", "STOP", "RESUME", "Waiting", ...): word 255.
QByteArray plainWord(const QString& word);
// "COMMENT", the text (a leading blank belongs to it), 255.
QByteArray commentMessage(const QString& text);

// ---- File blocks -----------------------------------------------------------

QByteArray fileBlock(const QByteArray& fileBytes);  // "[FileStart]" bytes "[FileEnd]"
// The file bytes between "[FileStart]" and the last "[FileEnd]" of a payload.
std::optional<QByteArray> takeFileBlock(const QByteArray& payload);
std::optional<QByteArray> takeFileBlock(const QString& payload);

// ---- Data server to main program --------------------------------------------

// "data:": the data server's answer to a data request, one row of readings.
// The row is written and read by the code below alone: the server's reply
// table writes it, the main program's intake reads it, and the tests and
// benchmarks go through the same code. A row is the time stamp (seconds since
// 2000-01-01 00:00 UTC), the channel values and the sender's sample count,
// each followed by TAB. Numbers are written with "." whatever the locale, in
// the general form with 15 significant digits. One payload may carry several
// rows separated by CR LF.
constexpr char kRowSeparator[] = "\r\n";

// Writes one row, in the order it travels: stamp(), the values (values() or
// readings()), count().
class DataRowWriter {
public:
    // A row of the data server (8 devices of 8 channels) fits in the writer
    // itself; a longer one takes memory as it grows.
    static constexpr int kValuesInPlace = 64;

    explicit DataRowWriter(int values = kValuesInPlace);
    // Not copied: the write position points into its own buffer.
    DataRowWriter(const DataRowWriter&) = delete;
    DataRowWriter& operator=(const DataRowWriter&) = delete;

    void stamp(double seconds) { values(&seconds, 1); }
    void values(const double* v, int n);
    // Readings that keep `decimals` decimals, cut and never rounded, after
    // the noise of their binary form is rounded away at `significant` digits
    // (shell::writeCutNumberText).
    void readings(const double* v, int n, int decimals, int significant);
    void count(double samples);

    // The whole message: padded key, the fields, terminator.
    QByteArray message() const;
    // The fields and the terminator as text, one character per byte.
    QString terminatedPayload();

private:
    static constexpr int kFieldRoom = shell::kNumberTextCapacity + 1;

    // Room for `fields` more fields, each with its TAB.
    char* room(int fields = 1) {
        if (m_limit - m_end < fields * kFieldRoom) grow(fields * kFieldRoom);
        return m_end;
    }
    void grow(std::ptrdiff_t bytes);
    int size() const { return static_cast<int>(m_end - m_begin); }

    char m_inPlace[(kValuesInPlace + 2) * kFieldRoom + 1];
    std::unique_ptr<char[]> m_grown;  // for longer rows
    char* m_begin = m_inPlace;
    char* m_end = m_inPlace;
    char* m_limit = m_inPlace + sizeof m_inPlace;
};

// Reads the fields of one row, the time stamp first. A receiver takes as many
// values as it has room for; what follows them (the count) it need not look at.
class DataRowReader {
public:
    // `row`: one row, without the CR LF that separates it from the next.
    explicit DataRowReader(QStringView row) : m_row(row) {}

    // The next field, without its TAB; nothing after the last one. The empty
    // text behind a final TAB is no field.
    std::optional<QStringView> next() {
        if (m_pos >= m_row.size()) return std::nullopt;
        qsizetype tab = m_row.indexOf(QLatin1Char(kFieldSeparator), m_pos);
        if (tab < 0) tab = m_row.size();
        const QStringView field = m_row.mid(m_pos, tab - m_pos);
        m_pos = tab + 1;
        return field;
    }

private:
    QStringView m_row;
    qsizetype m_pos = 0;
};

// A field's text when it may be a number at all: a number written by any of
// the programs takes a few dozen characters, so a longer field is not even
// copied.
inline std::optional<QString> numberText(QStringView field) {
    if (field.size() > shell::kMaxNumberTextLength) return std::nullopt;
    return field.toString();
}

// A channel value: a number in the notation of `dc` (either decimal character
// is taken) that a single holds. Nothing for any other text, NaN, infinity,
// or a magnitude beyond 3.4e38; the receiver stores such a value as 0 and
// keeps the row.
inline std::optional<double> readChannelValue(QStringView field, const shell::DecimalChars& dc) {
    if (field.size() > shell::kMaxNumberTextLength) return std::nullopt;
    bool ok = false;
    const double v = shell::readNumber(field.toString(), dc, &ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return v;
}

// The whole row in doubles, for tests and tools.
struct DataRow {
    double timeStamp = 0;  // seconds since 2000-01-01 00:00 UTC
    QVector<double> values;
    double sampleCount = 0;
};
QByteArray dataMessage(const DataRow& row);
// Reads one row with "." as decimal point; nothing when the count field is
// missing, the stamp is no number or a value or the count is no channel value
// (where the intake would write 0).
std::optional<DataRow> parseDataPayload(const QString& payload);

// "ChnInfo:": unit number, "7", then per channel name, unit text, offset and
// gain separated by ",".
struct ChannelEntry {
    QString name;
    QString unitText;
    float offset = 0;
    float gain = 1;
};
struct ChnInfo {
    int unit = 0;
    QString kind = QStringLiteral("7");
    QVector<ChannelEntry> channels;
};
QByteArray chnInfoMessage(const ChnInfo& info);
std::optional<ChnInfo> parseChnInfoPayload(const QString& payload);

// "DeviceIcon:": a file block holding a picture file.
QByteArray deviceIconMessage(const QByteArray& fileBytes);

// "Name:", "Port:", "Potential:", "EditorResult:": the payload is the text.
QByteArray textMessage(const char* key, const QString& text);

// "InstalledUnits:", "DeviceAttached:", "DeviceDetached:": a number of units.
QByteArray unitCountMessage(const char* key, int units);

// "Serial:": entries unit "," serial, each followed by TAB (or a text naming a
// COM port, which parses as an entry without comma).
struct SerialEntry {
    int unit = 0;
    QString serial;
};
QByteArray serialMessage(const QVector<SerialEntry>& entries);
QVector<SerialEntry> parseSerialPayload(const QString& payload);

// "ContextMenu:": captions, each followed by TAB; "-" is a separator.
QByteArray contextMenuMessage(const QStringList& entries);

// "CommandDict:": entries, each followed by TAB; an entry is the command name,
// optionally followed by "," and parameter descriptions separated by ",".
struct CommandEntry {
    QString name;
    QStringList parameters;
};
QByteArray commandDictMessage(const QVector<CommandEntry>& entries);
QVector<CommandEntry> parseCommandDictPayload(const QString& payload);

// "ShowCE:", "ShowRE:", "ShowUP:": a boolean text, optionally TAB and a
// caption, optionally TAB and a tooltip.
struct ShowControl {
    bool visible = false;  // false also when the first field is no boolean text
    std::optional<QString> caption;
    std::optional<QString> tooltip;
};
QByteArray showControlMessage(const char* key, const QString& visibleText,
                              const std::optional<QString>& caption = std::nullopt,
                              const std::optional<QString>& tooltip = std::nullopt);
ShowControl parseShowControlPayload(const QString& payload, const shell::DecimalChars& dc);
// "True", "False" (any letter case) or a number, non-zero meaning true.
std::optional<bool> parseBooleanText(const QString& text, const shell::DecimalChars& dc);

// "SetCE:", "SetRE:": 0 off, 1 on.
QByteArray switchMessage(const char* key, bool on);
std::optional<int> parseSwitchPayload(const QString& payload);

// "System Time:": seconds since 2000-01-01 00:00 UTC with fraction, written
// with the sender's decimal character.
QByteArray systemTimeMessage(double seconds, const shell::DecimalChars& dc);
std::optional<double> parseSystemTimePayload(const QString& payload, const shell::DecimalChars& dc);

// "Ping:": "0" asks for an answer, "1" is the answer ("Ping:           1").
QByteArray pingMessage(bool answer);
// True for "0" and for a payload that is no number.
bool pingWantsAnswer(const QString& payload);

// "Command:": the command name, optionally TAB and values (both directions).
struct CommandLine {
    QString name;
    QStringList values;
};
QByteArray commandMessage(const QString& name, const QStringList& values = QStringList());
CommandLine parseCommandPayload(const QString& payload);

// ---- Main program to data server ---------------------------------------------

// A request without payload: "ChnInfo:", "DeviceIcon:", "SendContextMenu:",
// "CommandDict:". ("Settings:" has its own unpadded form above.)
QByteArray requestMessage(const char* key);

// "AnalogIn:": interval in milliseconds, TAB, "1"; or "65535" alone, which
// ends every data request of the client.
constexpr int kAnalogInStop = 65535;
struct AnalogInRequest {
    bool stop = false;
    int intervalMs = 0;
    int periodicFlag = 0;
};
QByteArray analogInMessage(int intervalMs);
QByteArray analogInStopMessage();
std::optional<AnalogInRequest> parseAnalogInPayload(const QString& payload);

// "DoContextMenu:": the entry's caption padded to 16, then one character
// naming the device.
struct ContextMenuCall {
    QString caption;  // blanks trimmed
    QChar device;     // null when missing
};
QByteArray doContextMenuMessage(const QString& caption, QChar device);
ContextMenuCall parseDoContextMenuPayload(const QString& payload);

// "ShowPropPage:": one character naming the device.
QByteArray showPropPageMessage(QChar device);

// "Launch Editor:": command name, TAB, current value text.
struct EditorLaunch {
    QString command;
    QString value;
};
QByteArray launchEditorMessage(const QString& command, const QString& value);
EditorLaunch parseLaunchEditorPayload(const QString& payload);

// "AnalogOut:": one whole number packing unit and output value.
QByteArray analogOutMessage(qint64 packed);
std::optional<qint64> parseAnalogOutPayload(const QString& payload);

// "Serial:" and "InstalledUnits:" with "-1": asks the device data server to
// report them.
QByteArray reportRequest(const char* key);

}  // namespace comm::wire
