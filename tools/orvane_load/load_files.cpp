/*
 * Builds the input files of a load run as bytes in memory and reads the resulting LOG file back.
 * The settings, advanced data and script builders take the same LoadSetup and have to agree: fits
 * refer to pens by the names penName gave them in the settings, or to channels by the server's
 * name, which the script also uses for its commands. Writing the bytes to disk is left to the
 * caller. After the run, scanLog checks the recorded rows in one pass, while halvingsAfter works
 * from a row count alone.
 */
#include "tools/orvane_load/load_files.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include "advanced/adf_file.h"
#include "advanced/fit_catalogue.h"
#include "charts/config/settings_file_format.h"
#include "scripts/runner/event_table.h"
#include "scripts/runner/script_file.h"
#include "shell/codepage.h"

namespace loadtool {

namespace {

// Pixel sizes are multiplied by this on their way into the settings: a width of 1600 becomes
// 24000.
constexpr int kTwips = 15;
// The main window and the room its MDI area leaves the charts, in pixels.
constexpr int kMainWidth = 1600;
constexpr int kMainHeight = 1000;
constexpr int kAreaWidth = 1560;
constexpr int kAreaHeight = 780;
constexpr int kColumns = 6;

}  // namespace

QString penName(int chart, int pen) { return QStringLiteral("C%1P%2").arg(chart).arg(pen); }

QByteArray settingsFile(const LoadSetup& setup) {
    namespace ps = charts::pen_slot;
    namespace cs = charts::chart_slot;
    charts::ChartTables tables;
    charts::SettingsFile file;
    // advancedDataFile clamps in the same way, so its fits name pens of charts that exist here.
    const int count = std::clamp(setup.charts, 1, charts::ChartTables::kMaxCharts);
    file.declaredCharts = count;
    file.mainWindow = {0.0, 0.0, double(kMainHeight * kTwips), double(kMainWidth * kTwips)};
    // Rounded up, so a last row that is not full still gets its height: 24 charts need 4 rows, 7
    // need 2.
    const int rows = (count + kColumns - 1) / kColumns;
    for (int n = 1; n <= count; ++n) {
        tables.ResetChart(n);
        tables.setChartNames(n, charts::ChartTables::kChartNameEntry,
                             QStringLiteral("Chart %1").arg(n));
        for (int p = 0; p < charts::ChartTables::kPens; ++p) {
            // Four channels a chart, starting again after chart 16. Chart 6, pen 1 gets channel
            // 21, which is written as unit 2, channel 6, since both count from 1 in the file.
            const int channel = ((n - 1) * 4 + p) % 64;
            tables.setChartNames(n, p, penName(n, p));
            tables.setPenSettings(n, p, ps::kDrawn, 1);
            tables.setPenSettings(n, p, ps::kColor, float(1 + (n + p) % 14));
            tables.setPenSettings(n, p, ps::kUnit, float(1 + channel / 16));
            tables.setPenSettings(n, p, ps::kChannel, float(1 + channel % 16));
            tables.setPenSettings(n, p, ps::kAxis, float(p % 2));
        }
        // These two entries describe the chart's X window, not the pens: pen 2's slot takes 0 and
        // pen 3's the length in minutes.
        tables.setPenSettings(n, 2, ps::kXAxis, 0.0f);
        tables.setPenSettings(n, 3, ps::kXAxis, float(setup.windowMinutes));
        tables.setChartSettings(n, cs::kScroll, -1);
        int left = 0, top = 0, width = 0, height = 0;
        if (setup.tiled) {
            // With 24 charts each is 260 by 195 pixels; chart 8 is second in the second row, at
            // left 260, top 195.
            width = kAreaWidth / kColumns;
            height = kAreaHeight / rows;
            left = ((n - 1) % kColumns) * width;
            top = ((n - 1) / kColumns) * height;
        } else {
            width = kAreaWidth / 2;
            height = kAreaHeight / 2;
            // Each chart lies 24 pixels right of and 16 below the one before. The remainder starts
            // again at the edge in time to keep the whole window inside the area.
            left = (n - 1) * 24 % (kAreaWidth - width);
            top = (n - 1) * 16 % (kAreaHeight - height);
        }
        tables.setWindowGeometry(n, charts::ChartTables::kLeft, left * kTwips);
        tables.setWindowGeometry(n, charts::ChartTables::kTop, top * kTwips);
        tables.setWindowGeometry(n, charts::ChartTables::kWidth, width * kTwips);
        tables.setWindowGeometry(n, charts::ChartTables::kHeight, height * kTwips);
        file.charts.push_back(charts::settingsChartFromTables(tables, n));
    }
    file.fitWindow = charts::SettingsFitWindow{};
    return charts::settingsFileBytes(file);
}

QByteArray advancedDataFile(const LoadSetup& setup) {
    const std::vector<advanced::FitMethod>& methods = advanced::fitMethods();
    const int charts = std::clamp(setup.charts, 1, charts::ChartTables::kMaxCharts);
    QStringList lines{advanced::adfRecord({advanced::adfVersionText()})};
    for (int k = 1; k <= setup.fits; ++k) {
        // Four fits go to each chart, one a pen, and after the last chart they begin again at the
        // first. Fit 6 is on C2P1 with 40 points, or on unit 1, channel 6 when the fits are over
        // the server's channels.
        const int chart = (k - 1) / 4 % charts + 1;
        // The remainder needs at least one method in the catalogue.
        const QString method = methods[std::size_t(k - 1) % methods.size()].name;
        const QString points = QString::number(20 + 10 * (k % 4));
        const int channel = (k - 1) % 64;
        const QString source = setup.fitsOnServer ? QStringLiteral("%1%2 chn%3")
                                                        .arg(setup.serverClass)
                                                        .arg(1 + channel / 16)
                                                        .arg(1 + channel % 16)
                                                  : penName(chart, (k - 1) % 4);
        lines << advanced::adfRecord({QStringLiteral("Fit ") + source, method, points,
                                      QStringLiteral("0"), QStringLiteral("1")});
    }
    QByteArray bytes;
    for (const QString& line : lines) bytes += shell::toCp1252(line) + "\r\n";
    return bytes;
}

LogScan scanLog(const QString& path) {
    LogScan scan;
    QFile f(path);
    // A file that cannot be opened gives no data lines, counters of -1 and no trailer.
    if (!f.open(QIODevice::ReadOnly)) return scan;
    // Below every real time, so the first row is not counted as not later.
    double previousTime = -1e300;
    bool inComments = false;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.startsWith('[')) {
            // Another section after the comments ends their count, but the trailer stays found, so
            // no later line is taken for data.
            inComments = line.startsWith("[Comments]");
            scan.trailer = scan.trailer || inComments;
            continue;
        }
        if (inComments) {
            if (!line.trimmed().isEmpty()) ++scan.comments;
            continue;
        }
        // Data lines begin with the digit of their counter; this passes over headings and other
        // text.
        if (scan.trailer || line.isEmpty() || line[0] < '0' || line[0] > '9') continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2) continue;
        bool okCounter = false, okTime = false;
        const qint64 counter = fields[0].toLongLong(&okCounter);
        // Takes a decimal comma as well as a point: "12,5" is read as 12.5.
        const double time = QString::fromLatin1(fields[1]).replace(',', '.').toDouble(&okTime);
        if (!okCounter || !okTime) continue;
        ++scan.dataLines;
        // Counts breaks, not missing rows: 5 followed by 8 is one gap. A repeated or smaller
        // counter is one too.
        if (scan.lastCounter >= 0 && counter != scan.lastCounter + 1) ++scan.counterGaps;
        if (scan.firstCounter < 0) scan.firstCounter = counter;
        if (time <= previousTime) ++scan.notLater;
        scan.lastCounter = counter;
        previousTime = time;
    }
    return scan;
}

int halvingsAfter(qint64 rows) {
    // Seen from outside, as the LOG file counts rows: the buffer's newest row
    // index passing 95 % of 28,800 halves it, and the halving leaves half.
    constexpr qint64 first = 27361;
    // 27361 / 2 + 1 = 13681 rows are left, so 13680 more bring the buffer back to the limit.
    constexpr qint64 every = first - (first / 2 + 1);
    // 27360 rows give 0, 27361 give 1 and 41041 give 2; 60000 give 1 + 32639 / 13680 = 3.
    return rows < first ? 0 : static_cast<int>(1 + (rows - first) / every);
}

QByteArray scriptFile(const LoadSetup& setup) {
    scripts::EventTable t;
    int row = 0;
    auto add = [&](const QString& cls, const QString& action, const QString& v1 = QString(),
                   const QString& v2 = QString()) {
        // Rows count from 1, and `row` stays at the last one written, which the jump targets rely
        // on.
        ++row;
        t.setField(row, scripts::kReservedField, QStringLiteral("0"));
        t.setField(row, scripts::kClassField, cls);
        t.setField(row, scripts::kActionField, action);
        t.setField(row, scripts::kValue1Field, v1);
        t.setField(row, scripts::kValue2Field, v2);
    };
    const QString system = QStringLiteral("System");
    const QString mark = QStringLiteral("mark");
    if (setup.comments > 0) {
        add(system, QStringLiteral("Add Comment"), QStringLiteral("load comment"));
        if (setup.comments > 1) {
            // The first pass has already added one comment, so 300 comments take 299 jumps back to
            // row 1.
            add(system, QStringLiteral("Jump to"), QStringLiteral("1"),
                QString::number(setup.comments - 1));
        }
    }
    // The row after the opening part, so the endless loop does not repeat the comments: 3 after a
    // comment and its jump, 2 after a single comment, 1 without.
    const int loop = row + 1;
    for (const int seconds : {2, 3}) {
        // The two commands around the wait let the server time it from their arrivals; main.cpp
        // reads the wait back from this value, so it must be in ms and match the Wait below.
        add(setup.serverClass, mark, QString::number(seconds * 1000));
        add(system, QStringLiteral("Wait"), QStringLiteral("0:00:00:%1").arg(seconds, 2, 10, QLatin1Char('0')));
        add(setup.serverClass, mark, QStringLiteral("end"));
        if (setup.commentAfterWaits) {
            add(system, QStringLiteral("Add Comment"), QStringLiteral("after %1 s").arg(seconds));
        }
    }
    // Each round waits 5 s, so 30000 jumps last for more than 41 hours.
    add(system, QStringLiteral("Jump to"), QString::number(loop), QStringLiteral("30000"));
    return scripts::scriptFileBytes(t, row + 1);
}

}  // namespace loadtool
