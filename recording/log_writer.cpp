#include "recording/log_writer.h"

#include <QIODevice>
#include <charconv>
#include <cstring>

#include "shell/codepage.h"

namespace recording {

namespace {
const QChar kTab = QLatin1Char('\t');
const QByteArray kCrLf = QByteArrayLiteral("\r\n");
// Single-precision values: seven significant digits.
constexpr int kSingleDigits = 7;

void appendLine(QByteArray& out, const QString& line) {
    out += shell::toCp1252(line);
    out += kCrLf;
}

void appendSection(QByteArray& out, const SectionWriter* writer) {
    if (!writer) return;
    QStringList lines;
    writer->writeSection(lines);
    for (const QString& line : lines) appendLine(out, line);
}
}  // namespace

QString logDateText(const QDateTime& when) { return when.toString(kLogDateFormat); }
QString logTimeText(const QDateTime& when) { return when.toString(kLogTimeFormat); }

QString creationLine(const QDateTime& when) {
    return QStringLiteral("Created: ") + logDateText(when) + kTab + logTimeText(when);
}

QString startLine(const QDateTime& when) {
    return QStringLiteral("Start: ") + logDateText(when) + kTab + logTimeText(when);
}

QString columnHeader(int installedUnits) {
    QString header = QStringLiteral("counter\tt[min]");
    const int units = storableUnits(installedUnits);
    for (int u = 1; u <= units; ++u) {
        for (int i = 1; i <= kChannelsPerUnit; ++i) {
            header += QStringLiteral("\t#%1ch%2").arg(u).arg(i);
        }
    }
    for (int k = 1; k <= kMaxAdvRows; ++k) {
        header += QStringLiteral("\tX(Fit%1)").arg(k);
        for (int i = 1; i <= 4; ++i) header += QStringLiteral("\tFit%1a%2").arg(k).arg(i);
    }
    header += kTab;
    return header;
}

bool isFloppyPath(const QString& path) {
    return path.contains(QLatin1String("a:")) || path.contains(QLatin1String("b:"));
}

float truncatedTo(float value, int decimals) {
    return static_cast<float>(shell::cutDecimals(value, decimals, kSingleDigits));
}

void appendDataLine(QByteArray& line, DataBuffer& buffer, int row, qint32 counts,
                    int installedUnits, int advCount, const shell::DecimalChars& dc) {
    const int units = storableUnits(installedUnits);
    const int groups = advCount < 0 ? 0 : (advCount > kMaxAdvRows ? kMaxAdvRows : advCount);
    const char decimal = dc.decimal.toLatin1();
    // Every field is a TAB and at most one number text; the numbers are written
    // straight into the line's bytes.
    constexpr int kFieldRoom = 1 + shell::kNumberTextCapacity;
    const int start = line.size();
    line.resize(start + kFieldRoom * (3 + kChannelsPerUnit * units + 5 * groups));
    char* const begin = line.data();
    char* out = begin + start;
    auto tab = [&out] { *out++ = '\t'; };
    auto single = [&out, decimal](float v) {
        out = shell::writeNumberText(out, v, kSingleDigits, decimal);
    };
    auto cut = [&out, decimal](float v, int decimals) {
        out = shell::writeCutNumberText(out, v, decimals, kSingleDigits, kSingleDigits, decimal);
    };

    out = std::to_chars(out, out + shell::kNumberTextCapacity, counts).ptr;
    tab();
    cut(buffer.RowTime(row), 4);
    for (int u = 1; u <= units; ++u) {
        for (int j = 1; j <= kColumnsPerUnit; ++j) {
            for (int s = 1; s <= kMaxSubIndex; ++s) {
                tab();
                single(buffer.RawData(kColumnsPerUnit * (u - 1) + j, s, row));
            }
        }
    }
    for (int k = 1; k <= groups; ++k) {
        const int column = advancedColumn(units, k);
        if (buffer.AdvPending(k) && column <= kMaxColumn) {
            const int point = buffer.AdvPoints(k);
            tab();
            cut(buffer.AdvancedTime(k, point), 3);
            for (int s = 1; s <= kMaxSubIndex; ++s) {
                tab();
                cut(buffer.RawData(column, s, point), 3);
            }
        } else {
            static constexpr char kBlank[] = "\t    \t    \t    \t    \t    ";
            std::memcpy(out, kBlank, sizeof kBlank - 1);
            out += sizeof kBlank - 1;
        }
        buffer.setAdvPending(k, false);
    }
    tab();
    line.resize(static_cast<int>(out - begin));
}

QByteArray trailerBytes(const TrailerSources& sources, bool finalEmptyLine) {
    QByteArray out;
    out += "[Comments]\r\n";
    if (sources.comments) {
        const int count = sources.comments->CommentCount();
        for (int j = 1; j <= count; ++j) {
            appendLine(out, sources.comments->Comment(j, 0) + kTab +
                                sources.comments->Comment(j, 1) + kTab +
                                sources.comments->Comment(j, 2));
        }
    }
    out += "[Comments End]\r\n";
    out += "[Advanced data]\r\n";
    appendSection(out, sources.advancedData);
    out += "[Advanced data End]\r\n";
    out += "[Settings]\r\n";
    appendSection(out, sources.settings);
    out += "[Settings End]\r\n";
    out += "[Script]\r\n";
    appendSection(out, sources.script);
    out += "[Script End]\r\n";
    if (finalEmptyLine) out += kCrLf;
    return out;
}

bool WriteLogTrailer(QIODevice& out, const TrailerSources& sources) {
    const QByteArray bytes = trailerBytes(sources, true);
    return out.write(bytes) == bytes.size();
}

LogWriter::LogWriter(const Clock& clock, const shell::DecimalChars& dc) : m_clock(clock), m_dc(dc) {
    // Reserved, so that emptying it for the next line keeps the room.
    m_line.reserve(16384);
}

LogWriter::~LogWriter() { close(); }

bool LogWriter::makeNewLOGFile(const QString& path, int installedUnits, DataBuffer& buffer,
                               AcquisitionState& acquisition) {
    close();
    m_logFileName = path;
    acquisition.Counts = 0;
    buffer.setRows(0);

    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return false;
    }
    const QDateTime now = m_clock.now();
    QByteArray head;
    appendLine(head, creationLine(now));
    appendLine(head, columnHeader(installedUnits));
    if (!writeBytes(head)) {
        m_file.close();
        return false;
    }
    m_createdDate = logDateText(now);
    m_createdTime = logTimeText(now);
    for (int k = 1; k <= kMaxAdvRows; ++k) buffer.setAdvPending(k, false);
    return true;
}

bool LogWriter::continueIn(const QString& path) {
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return false;
    }
    m_logFileName = path;
    return true;
}

bool LogWriter::writeBytes(const QByteArray& bytes) {
    if (!m_file.isOpen()) return false;
    const qint64 before = m_file.pos();
    if (m_file.write(bytes) == bytes.size()) return true;
    // A disk that fills up can take part of a line; cut it off so that the
    // next line starts where a reader expects one.
    m_file.resize(before);
    m_file.seek(before);
    return false;
}

bool LogWriter::writeLine(const QString& text) {
    QByteArray bytes = shell::toCp1252(text);
    bytes += kCrLf;
    return writeBytes(bytes);
}

bool LogWriter::writeDataLine(DataBuffer& buffer, int row, qint32 counts, int installedUnits,
                              int advCount) {
    if (!m_file.isOpen()) return false;
    m_line.resize(0);
    appendDataLine(m_line, buffer, row, counts, installedUnits, advCount, m_dc);
    m_line += kCrLf;
    return writeBytes(m_line);
}

bool LogWriter::WriteLogTrailer(const TrailerSources& sources) {
    return writeBytes(trailerBytes(sources, true));
}

void LogWriter::close() {
    if (m_file.isOpen()) m_file.close();
}

}  // namespace recording
