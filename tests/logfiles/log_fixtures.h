#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

#include "logfiles/column_map.h"
#include "logfiles/log_data_reader.h"
#include "logfiles/log_text.h"
#include "recording/data_buffer.h"

// Small helpers of the LOG reading tests.
namespace logtest {

// Lines joined with CR LF, each ended by one.
inline QByteArray crlf(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines) out += l + "\r\n";
    return out;
}

inline QByteArray creation() { return QByteArrayLiteral("Created: 2026-12-14\t22:35:27"); }

// "counter", "t[min]", the channel names of `units` units, 64 fit groups, final TAB.
inline QByteArray header(int units) {
    QByteArray h = "counter\tt[min]";
    for (int u = 1; u <= units; ++u)
        for (int c = 1; c <= 16; ++c)
            h += "\t#" + QByteArray::number(u) + "ch" + QByteArray::number(c);
    for (int k = 1; k <= 64; ++k) {
        h += "\tX(Fit" + QByteArray::number(k) + ")";
        for (int v = 1; v <= 4; ++v)
            h += "\tFit" + QByteArray::number(k) + "a" + QByteArray::number(v);
    }
    return h + "\t";
}

// A data line: counter, time, 16 * units channel values (channel j of the row
// is `base` + j), then the given groups ("" for a blank group), final TAB.
inline QByteArray dataLine(int counter, const QByteArray& time, int units, int base,
                           const QList<QByteArray>& groups = {}) {
    QByteArray l = QByteArray::number(counter) + "\t" + time;
    for (int j = 1; j <= 16 * units; ++j) l += "\t" + QByteArray::number(base + j);
    for (const QByteArray& g : groups)
        l += g.isEmpty() ? QByteArray("\t    \t    \t    \t    \t    ") : "\t" + g;
    return l + "\t";
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// The data lines of `text` read in one go, as the reader does in slices.
struct ReadResult {
    int dataLines = 0;
    int skipped = 0;
    int units = -1;
    logfiles::LogDataReader::Stop stop = logfiles::LogDataReader::Stop::Budget;
    QString startDate;
    QString startTime;
};

inline ReadResult readData(const QByteArray& text, recording::DataBuffer& buffer) {
    const logfiles::ColumnMap map = logfiles::ColumnMap::fromHeader(logfiles::headerLine(text));
    logfiles::LogDataReader reader(text, buffer, map);
    ReadResult r;
    do {
        r.stop = reader.step(1000);
    } while (r.stop == logfiles::LogDataReader::Stop::Budget ||
             r.stop == logfiles::LogDataReader::Stop::Halved);
    r.dataLines = reader.dataLines();
    r.skipped = reader.skippedLines();
    r.units = reader.installedUnits();
    r.startDate = reader.startDate();
    r.startTime = reader.startTime();
    return r;
}

}  // namespace logtest
