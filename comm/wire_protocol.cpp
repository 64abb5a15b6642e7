/*
 * Builds the byte messages that cross the link and reads their payloads back. The general form is
 * a key filled with blanks to kKeyWidth, a payload and kTerminator, in code page 1252;
 * splitKeyedLine separates the two again, and the parse functions take the payload alone. Required
 * parts that cannot be read give nullopt, while optional ones fall back to defaults. DataRowWriter
 * is the one piece with state: it gathers number text in a growing buffer, filled in the order
 * time stamp, values, sample count, because parseDataPayload tells these apart by position only.
 */
#include "comm/wire_protocol.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "shell/codepage.h"
#include "shell/text_limits.h"

namespace comm::wire {

namespace {

QString latin(const char* text) { return QString::fromLatin1(text); }

// Reads with a fixed decimal point, matching the '.' that DataRowWriter writes, so the result does
// not depend on the decimal characters a caller uses elsewhere.
std::optional<double> readPointNumber(const QString& text) {
    bool ok = false;
    const double v = shell::readNumber(text, shell::DecimalChars::point(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

// ---- General form ----------------------------------------------------------

QString padKey(const QString& key) {
    // A longer key is passed on uncut; splitKeyedLine would then hand its tail over as the start
    // of the payload, so keys have to fit kKeyWidth.
    if (key.size() >= kKeyWidth) return key;
    return key + QString(kKeyWidth - key.size(), QLatin1Char(' '));
}

QByteArray keyedMessage(const QString& key, const QString& payload) {
    QByteArray out = shell::toCp1252(padKey(key) + payload);
    out.append(kTerminator);
    return out;
}

// Only the key is converted here. The payload goes out byte for byte, which file contents need and
// which spares finished number text a second conversion.
QByteArray keyedMessageBytes(const QString& key, const QByteArray& payload) {
    QByteArray out = shell::toCp1252(padKey(key));
    out.append(payload);
    out.append(kTerminator);
    return out;
}

// A line shorter than kKeyWidth is all key and gives an empty payload. The payload keeps its own
// blanks, since they may be part of a text.
KeyedLine splitKeyedLine(const QString& line) {
    return {trimBlanks(line.left(kKeyWidth)), line.mid(kKeyWidth)};
}

// Takes off blanks only, unlike QString::trimmed, which would also remove tabs and line ends. A
// text of nothing but blanks gives an empty one.
QString trimBlanks(const QString& text) {
    int first = 0;
    int last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    return text.mid(first, last - first);
}

// Each field is closed by a separator, the last one too. That is what lets an empty last field
// survive: "a" and "" become a, separator, separator, which splitFieldList reads as two fields
// again.
QString joinFieldList(const QStringList& fields) {
    QString out;
    for (const QString& f : fields) {
        out += f;
        out += QLatin1Char(kFieldSeparator);
    }
    return out;
}

QStringList splitFieldList(const QString& payload) {
    QStringList fields = payload.split(QLatin1Char(kFieldSeparator));
    // Only the one empty piece behind the closing separator is dropped. An empty payload splits
    // into a single empty piece and so ends as an empty list; a payload without the closing
    // separator keeps its last field.
    if (!fields.isEmpty() && fields.last().isEmpty()) fields.removeLast();
    return fields;
}

// Text with a fraction such as "2.0", an empty text and a number beyond the range of int all give
// nullopt.
std::optional<int> parseWholeNumber(const QString& text) {
    bool ok = false;
    const int v = trimBlanks(text).toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

// ---- Registration, words and other unpadded forms --------------------------

QByteArray senderIdMessage(const QString& idName) {
    return QByteArray(kSenderId) + shell::toCp1252(idName) + kTerminator;
}

QByteArray serverIdMessage(const QString& idName) {
    return QByteArray(kServerId) + shell::toCp1252(idName) + kTerminator;
}

// The prefix must stand at the very start. With nothing behind it the result is an empty name, not
// nullopt, so callers can tell a nameless registration from another message.
std::optional<QString> registrationName(const QByteArray& message, const char* prefix) {
    if (!message.startsWith(prefix)) return std::nullopt;
    QByteArray name = message.mid(static_cast<int>(qstrlen(prefix)));
    const int term = name.indexOf(kTerminator);
    if (term >= 0) name.truncate(term);
    QString text = trimBlanks(shell::fromCp1252(name));
    // A name, shown in the hardware tree and the lists: cut like every name read.
    if (shell::cutText(text)) {
        qWarning("comm: a registration name longer than %d characters is cut",
                 shell::kMaxNameLength);
    }
    return text;
}

QByteArray settingsRequest() { return QByteArray(key::kSettings) + kTerminator; }

// Goes out without a terminator, since the receiver recognises this word bare at a message
// boundary.
QByteArray resumeWord() { return QByteArray(kResumeWord); }

QByteArray plainWord(const QString& word) { return shell::toCp1252(word) + kTerminator; }

QByteArray commentMessage(const QString& text) {
    return QByteArray("COMMENT") + shell::toCp1252(text) + kTerminator;
}

// ---- File blocks -----------------------------------------------------------

QByteArray fileBlock(const QByteArray& fileBytes) {
    return QByteArray(kFileStart) + fileBytes + QByteArray(kFileEnd);
}

std::optional<QByteArray> takeFileBlock(const QByteArray& payload) {
    const int start = payload.indexOf(kFileStart);
    if (start < 0) return std::nullopt;
    // sizeof counts the closing zero of the marker text, which is not sent, hence the minus one.
    const int from = start + static_cast<int>(sizeof(kFileStart) - 1);
    // The block ends at the last marker: the file bytes may hold the text too.
    const int end = payload.lastIndexOf(kFileEnd);
    // Covers both a missing end marker, where end is -1, and one that stands only before or inside
    // the start marker. An end directly at from is a valid empty file.
    if (end < from) return std::nullopt;
    return payload.mid(from, end - from);
}

// The text is turned back into bytes first, so the file comes out unchanged only if the payload
// was decoded with the same code page.
std::optional<QByteArray> takeFileBlock(const QString& payload) {
    return takeFileBlock(shell::toCp1252(payload));
}

// ---- Data server to main program --------------------------------------------

DataRowWriter::DataRowWriter(int values) {
    // Room for the values plus two fields, the time stamp and the sample count, and one byte for
    // the terminator that terminatedPayload sets.
    const int bytes = (values + 2) * kFieldRoom + 1;
    if (bytes > m_limit - m_begin) grow(bytes);
}

void DataRowWriter::grow(std::ptrdiff_t bytes) {
    const std::ptrdiff_t used = m_end - m_begin;
    // At least doubling keeps repeated growth cheap, and the second term covers a single large
    // request. With 1000 bytes of room, 900 used and 300 wanted, the new block has 2000; with 1500
    // wanted it has 2400.
    const std::ptrdiff_t room = std::max(2 * (m_limit - m_begin), used + bytes);
    std::unique_ptr<char[]> grown(new char[static_cast<size_t>(room)]);
    // The copy must come before m_grown is replaced: after an earlier growth m_begin points into
    // the block that the assignment frees.
    std::memcpy(grown.get(), m_begin, static_cast<size_t>(used));
    m_grown = std::move(grown);
    m_begin = m_grown.get();
    m_end = m_begin + used;
    m_limit = m_begin + room;
}

// The write position stays in a local while the fields are written: kept in
// the writer, it would be read back after every number.
void DataRowWriter::values(const double* v, int n) {
    // Space for all n fields is reserved at once, so the loop writes without checking the limit.
    char* out = room(n);
    for (int i = 0; i < n; ++i) {
        out = shell::writeNumberText(out, v[i], shell::kDoubleDigits, '.');
        *out++ = kFieldSeparator;
    }
    m_end = out;
}

// Works like values, but each number is first cut to the given decimals and significant digits,
// which shortens the row at the cost of precision.
void DataRowWriter::readings(const double* v, int n, int decimals, int significant) {
    char* out = room(n);
    for (int i = 0; i < n; ++i) {
        out = shell::writeCutNumberText(out, v[i], decimals, significant, shell::kDoubleDigits, '.');
        *out++ = kFieldSeparator;
    }
    m_end = out;
}

void DataRowWriter::count(double samples) {
    // A count is a whole number: written as one, it skips the digit rounding
    // and reads as the general text would.
    if (samples == std::trunc(samples) && std::fabs(samples) < 1e15) {
        char* out = std::to_chars(room(), m_limit, static_cast<qint64>(samples)).ptr;
        *out++ = kFieldSeparator;
        m_end = out;
    } else {
        // Fractions, NaN, infinities and magnitudes from 1e15 up come here, as the cast to qint64
        // would lose or not define their value.
        values(&samples, 1);
    }
}

QByteArray DataRowWriter::message() const {
    // fromRawData only refers to the writer's buffer; keyedMessageBytes appends it to the key and
    // so copies it, and the returned message outlives the writer.
    return keyedMessageBytes(QLatin1String(key::kData), QByteArray::fromRawData(m_begin, size()));
}

QString DataRowWriter::terminatedPayload() {
    *room() = kTerminator;
    // The terminator lies behind the counted size and is added only to this text, so message can
    // still be called without sending it twice.
    return QString::fromLatin1(m_begin, size() + 1);
}

QByteArray dataMessage(const DataRow& row) {
    DataRowWriter writer(row.values.size());
    writer.stamp(row.timeStamp);
    writer.values(row.values.constData(), row.values.size());
    writer.count(row.sampleCount);
    return writer.message();
}

// One unreadable field rejects the whole row, since skipping it would shift the later values to
// the wrong channels.
std::optional<DataRow> parseDataPayload(const QString& payload) {
    const shell::DecimalChars point = shell::DecimalChars::point();
    DataRowReader reader(payload);
    const std::optional<QStringView> stampField = reader.next();
    if (!stampField) return std::nullopt;
    const std::optional<QString> stampText = numberText(*stampField);
    if (!stampText) return std::nullopt;
    bool ok = false;
    DataRow row;
    row.timeStamp = shell::readNumber(*stampText, point, &ok);
    if (!ok) return std::nullopt;
    while (const std::optional<QStringView> field = reader.next()) {
        const std::optional<double> v = readChannelValue(*field, point);
        if (!v) return std::nullopt;
        row.values.push_back(*v);
    }
    if (row.values.isEmpty()) return std::nullopt;
    // The count arrives as the last of the fields behind the stamp. Fields 1.5, 2, 3, 10 give
    // stamp 1.5, values 2 and 3, and count 10. A stamp and a count alone still make a row, with no
    // values.
    row.sampleCount = row.values.takeLast();
    return row;
}

QByteArray chnInfoMessage(const ChnInfo& info) {
    QStringList fields;
    fields << QString::number(info.unit) << info.kind;
    for (const ChannelEntry& c : info.channels) {
        // The commas divide the parts by position, so a comma inside a name or unit would push
        // offset and gain out of place when read.
        fields << c.name + QLatin1Char(',') + c.unitText + QLatin1Char(',') +
                      shell::singleTextPoint(c.offset) + QLatin1Char(',') +
                      shell::singleTextPoint(c.gain);
    }
    return keyedMessage(latin(key::kChnInfo), joinFieldList(fields));
}

std::optional<ChnInfo> parseChnInfoPayload(const QString& payload) {
    const QStringList fields = splitFieldList(payload);
    if (fields.size() < 2) return std::nullopt;
    const auto unit = parseWholeNumber(fields.at(0));
    if (!unit) return std::nullopt;
    ChnInfo info;
    info.unit = *unit;
    info.kind = fields.at(1);
    for (int i = 2; i < fields.size(); ++i) {
        const QStringList parts = fields.at(i).split(QLatin1Char(','));
        ChannelEntry c;
        c.name = parts.value(0);
        c.unitText = parts.value(1);
        // value gives an empty text for a part that is absent, so a short entry is no error.
        // Whatever does not read as a number becomes offset 0 and gain 1, and the channel stays in
        // the list to keep the order.
        c.offset = static_cast<float>(readPointNumber(parts.value(2)).value_or(0));
        c.gain = static_cast<float>(readPointNumber(parts.value(3)).value_or(1));
        info.channels.push_back(c);
    }
    return info;
}

// The icon takes the byte form of the message, because its contents are no text and must not pass
// through the code page.
QByteArray deviceIconMessage(const QByteArray& fileBytes) {
    return keyedMessageBytes(latin(key::kDeviceIcon), fileBlock(fileBytes));
}

QByteArray textMessage(const char* key, const QString& text) {
    return keyedMessage(latin(key), text);
}

QByteArray unitCountMessage(const char* key, int units) {
    return keyedMessage(latin(key), QString::number(units));
}

QByteArray serialMessage(const QVector<SerialEntry>& entries) {
    QStringList fields;
    for (const SerialEntry& e : entries) fields << QString::number(e.unit) + ',' + e.serial;
    return keyedMessage(latin(key::kSerial), joinFieldList(fields));
}

QVector<SerialEntry> parseSerialPayload(const QString& payload) {
    QVector<SerialEntry> entries;
    for (const QString& field : splitFieldList(payload)) {
        // Only the first comma divides: "2,AB,7" is unit 2 with serial "AB,7". A field without a
        // comma is all serial and leaves the unit at its default.
        const int comma = field.indexOf(QLatin1Char(','));
        SerialEntry e;
        if (comma < 0) {
            e.serial = field;
        } else {
            e.unit = parseWholeNumber(field.left(comma)).value_or(0);
            e.serial = field.mid(comma + 1);
        }
        entries.push_back(e);
    }
    return entries;
}

QByteArray contextMenuMessage(const QStringList& entries) {
    return keyedMessage(latin(key::kContextMenu), joinFieldList(entries));
}

QByteArray commandDictMessage(const QVector<CommandEntry>& entries) {
    QStringList fields;
    for (const CommandEntry& e : entries) {
        fields << (QStringList{e.name} + e.parameters).join(QLatin1Char(','));
    }
    return keyedMessage(latin(key::kCommandDict), joinFieldList(fields));
}

QVector<CommandEntry> parseCommandDictPayload(const QString& payload) {
    QVector<CommandEntry> entries;
    for (const QString& field : splitFieldList(payload)) {
        QStringList parts = field.split(QLatin1Char(','));
        CommandEntry e;
        // split returns at least one piece even for an empty field, so there is always a first one
        // to take. "Set,Value,Time" gives the name "Set" and two parameters.
        e.name = parts.takeFirst();
        e.parameters = parts;
        entries.push_back(e);
    }
    return entries;
}

QByteArray showControlMessage(const char* key, const QString& visibleText,
                              const std::optional<QString>& caption,
                              const std::optional<QString>& tooltip) {
    QString payload = visibleText;
    // A tooltip without a caption still sends an empty caption field, because the reader would
    // otherwise take the tooltip for the caption.
    if (caption || tooltip) payload += QLatin1Char(kFieldSeparator) + caption.value_or(QString());
    if (tooltip) payload += QLatin1Char(kFieldSeparator) + *tooltip;
    return keyedMessage(latin(key), payload);
}

std::optional<bool> parseBooleanText(const QString& text, const shell::DecimalChars& dc) {
    const QString t = trimBlanks(text);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = shell::readNumber(t, dc, &ok);
    if (!ok) return std::nullopt;
    // Any number other than 0 counts as true, so "-1" does as well as "1".
    return v != 0;
}

ShowControl parseShowControlPayload(const QString& payload, const shell::DecimalChars& dc) {
    ShowControl s;
    const int tab = payload.indexOf(QLatin1Char(kFieldSeparator));
    // A visibility that cannot be read hides the control; the caption and tooltip behind it are
    // still taken.
    s.visible = parseBooleanText(tab < 0 ? payload : payload.left(tab), dc).value_or(false);
    if (tab < 0) return s;
    const QString rest = payload.mid(tab + 1);
    const int tab2 = rest.indexOf(QLatin1Char(kFieldSeparator));
    if (tab2 < 0) {
        s.caption = rest;
    } else {
        s.caption = rest.left(tab2);
        s.tooltip = rest.mid(tab2 + 1);
    }
    return s;
}

QByteArray switchMessage(const char* key, bool on) {
    return keyedMessage(latin(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<int> parseSwitchPayload(const QString& payload) {
    const auto v = readPointNumber(payload);
    // Stricter than parseBooleanText: 2, -1 or 0.5 is refused rather than taken as on.
    if (!v || (*v != 0 && *v != 1)) return std::nullopt;
    return static_cast<int>(*v);
}

QByteArray systemTimeMessage(double seconds, const shell::DecimalChars& dc) {
    return keyedMessage(latin(key::kSystemTime), shell::doubleText(seconds, dc));
}

// The caller's decimal characters have to match those given to systemTimeMessage, unlike in data
// rows, where the point is fixed.
std::optional<double> parseSystemTimePayload(const QString& payload,
                                             const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(payload, dc, &ok);
    if (!ok) return std::nullopt;
    return v;
}

QByteArray pingMessage(bool answer) {
    return keyedMessage(latin(key::kPing), answer ? QStringLiteral("1") : QStringLiteral("0"));
}

bool pingWantsAnswer(const QString& payload) {
    // A payload that is no number also asks for an answer. The "1" of an answer does not, which
    // keeps two programs from answering each other without end.
    return payload == QLatin1String("0") || !readPointNumber(payload);
}

QByteArray commandMessage(const QString& name, const QStringList& values) {
    // No separator follows the last value, unlike in joinFieldList, so parseCommandPayload drops
    // nothing and a trailing empty value is kept.
    return keyedMessage(latin(key::kCommand),
                        (QStringList{name} + values).join(QLatin1Char(kFieldSeparator)));
}

CommandLine parseCommandPayload(const QString& payload) {
    QStringList parts = payload.split(QLatin1Char(kFieldSeparator));
    CommandLine c;
    c.name = parts.takeFirst();
    c.values = parts;
    return c;
}

// ---- Main program to data server ---------------------------------------------

QByteArray requestMessage(const char* key) { return keyedMessage(latin(key)); }

QByteArray analogInMessage(int intervalMs) {
    return keyedMessage(latin(key::kAnalogIn),
                        QString::number(intervalMs) + QLatin1Char(kFieldSeparator) + '1');
}

QByteArray analogInStopMessage() {
    return keyedMessage(latin(key::kAnalogIn), QString::number(kAnalogInStop));
}

std::optional<AnalogInRequest> parseAnalogInPayload(const QString& payload) {
    const QStringList fields = payload.split(QLatin1Char(kFieldSeparator));
    const auto interval = readPointNumber(fields.at(0));
    // NaN would pass the comparison with 2.0e9, so it is refused separately. The bound keeps the
    // rounded value within int.
    if (!interval || !std::isfinite(*interval) || std::fabs(*interval) > 2.0e9) return std::nullopt;
    AnalogInRequest r;
    r.intervalMs = static_cast<int>(std::lround(*interval));
    // Compared after rounding, so the stop value is recognised however its number was written.
    // "99.6" becomes an interval of 100.
    r.stop = r.intervalMs == kAnalogInStop;
    if (fields.size() > 1) r.periodicFlag = parseWholeNumber(fields.at(1)).value_or(0);
    return r;
}

QByteArray doContextMenuMessage(const QString& caption, QChar device) {
    // The device is found by its position right behind the padded caption, so a caption longer
    // than kKeyWidth would put another character in its place.
    return keyedMessage(latin(key::kDoContextMenu), padKey(caption) + device);
}

ContextMenuCall parseDoContextMenuPayload(const QString& payload) {
    ContextMenuCall c;
    c.caption = trimBlanks(payload.left(kKeyWidth));
    if (payload.size() > kKeyWidth) c.device = payload.at(kKeyWidth);
    return c;
}

QByteArray showPropPageMessage(QChar device) {
    return keyedMessage(latin(key::kShowPropPage), QString(device));
}

QByteArray launchEditorMessage(const QString& command, const QString& value) {
    return keyedMessage(latin(key::kLaunchEditor), command + QLatin1Char(kFieldSeparator) + value);
}

EditorLaunch parseLaunchEditorPayload(const QString& payload) {
    const int tab = payload.indexOf(QLatin1Char(kFieldSeparator));
    if (tab < 0) return {payload, QString()};
    // Divides at the first separator only, so the value may hold further ones.
    return {payload.left(tab), payload.mid(tab + 1)};
}

QByteArray analogOutMessage(qint64 packed) {
    return keyedMessage(latin(key::kAnalogOut), QString::number(packed));
}

std::optional<qint64> parseAnalogOutPayload(const QString& payload) {
    bool ok = false;
    // Read as a 64-bit whole number and never through double, which would lose the low bits of
    // large packed values.
    const qint64 v = trimBlanks(payload).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QByteArray reportRequest(const char* key) { return keyedMessage(latin(key), QStringLiteral("-1")); }

}  // namespace comm::wire
