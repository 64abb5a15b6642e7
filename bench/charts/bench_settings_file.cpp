// Loading a settings file (as the chart windows' "Load settings" and a LOG
// file's "[Settings]" section do: the bytes read from disk, then the records
// parsed), once with a 20 MB pen name and a 20 MB chart name, a damaged or
// hostile file, and beside it in the same run the same file with normal names
// as the baseline. The long names are cut to 255 characters while reading; the
// time should stay within a few copies of the bytes, not grow with copies of
// the long line. A pen setting of 4 MB of digits is refused as no number with
// a message that quotes 80 characters of it (the baseline is the same file
// with normal names).
//
// The files are written into a temporary folder when the benchmark starts.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "charts/config/settings_file_format.h"
#include "charts/engine/chart_tables.h"

namespace {

constexpr int kCharts = 3;
constexpr int kLongName = 20 * 1024 * 1024;
constexpr int kLongSetting = 4 * 1024 * 1024;

struct Files {
    QTemporaryDir dir;
    QString normal;
    QString longNames;
    QString longSetting;

    static QByteArray layout(const QString& longName) {
        charts::ChartTables tables;
        charts::SettingsFile file;
        file.declaredCharts = kCharts;
        file.mainWindow = {300, 450, 7500, 9000};
        for (int n = 1; n <= kCharts; ++n) {
            tables.ResetChart(n);
            charts::SettingsChart chart = charts::settingsChartFromTables(tables, n);
            for (int k = 0; k < charts::ChartTables::kPens; ++k)
                chart.penNames[k] = QStringLiteral("chart %1 pen %2").arg(n).arg(k);
            chart.name = QStringLiteral("chart %1").arg(n);
            file.charts.push_back(chart);
        }
        if (!longName.isEmpty()) {
            file.charts[0].penNames[2] = longName;
            file.charts[1].name = longName;
        }
        file.fitWindow = charts::SettingsFitWindow{{150, 300, 4500, 3000}, true};
        file.fitWindowState = 0;
        file.mainWindowState = 0;
        return charts::settingsFileBytes(file);
    }

    static QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return QString();
        return path;
    }

    Files() {
        normal = write(dir, "normal.ini", layout(QString()));
        longNames = write(dir, "long_names.ini", layout(QString(kLongName, QLatin1Char('n'))));
        // The third item of the first pen record (line 3).
        QList<QByteArray> lines = layout(QString()).split('\n');
        QList<QByteArray> pen = lines[2].split(',');
        pen[3] = QByteArray(kLongSetting, '7');
        lines[2] = pen.join(',');
        longSetting = write(dir, "long_setting.ini", lines.join('\n'));
    }
};

Files& files() {
    static Files f;
    return f;
}

void loadFile(benchmark::State& state, const QString& path) {
    if (path.isEmpty()) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    qint64 size = 0;
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the settings file could not be read");
            return;
        }
        const QByteArray bytes = f.readAll();
        const charts::SettingsReadResult read = charts::readSettingsFile(bytes);
        if (!read.file || read.file->charts.size() != kCharts) {
            state.SkipWithError("the settings file did not read");
            return;
        }
        benchmark::DoNotOptimize(read.file->charts[0].penNames[2].size());
        size = bytes.size();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_SettingsFile_NormalNames(benchmark::State& state) { loadFile(state, files().normal); }
BENCHMARK(BM_SettingsFile_NormalNames)->Unit(benchmark::kMicrosecond);

void BM_SettingsFile_TwoNamesOf20MB(benchmark::State& state) { loadFile(state, files().longNames); }
BENCHMARK(BM_SettingsFile_TwoNamesOf20MB)->Unit(benchmark::kMillisecond);

void BM_SettingsFile_PenSettingOf4MB(benchmark::State& state) {
    const QString& path = files().longSetting;
    if (path.isEmpty()) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the settings file could not be read");
            return;
        }
        const charts::SettingsReadResult read = charts::readSettingsFile(f.readAll());
        if (read.file || read.error.size() > 200) {
            state.SkipWithError("the pen setting was not refused with a short message");
            return;
        }
        benchmark::DoNotOptimize(read.error.size());
    }
}
BENCHMARK(BM_SettingsFile_PenSettingOf4MB)->Unit(benchmark::kMillisecond);

}  // namespace
