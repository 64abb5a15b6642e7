// Opening a LOG file in the program: the program object in this process
// (offscreen) reads a LOG file back as File > Open does, "Open" pressed at
// once, its settings applied and its rows charted (the status window's
// defaults), from the call to the end of the reading; beside it in the same
// run, in turns, a plain parse of the same file (its lines split at LF and
// TAB, every field through std::from_chars). The file is a full buffer (28,801
// rows) of four device units and four fit groups, with the 24-chart layout of
// the load runs as its settings (about 20 MB), written by the program's own
// LOG writer; the large one holds sixteen times the rows.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/orvane_program.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "logfiles/logfiles_module.h"
#include "platform/dialogs.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tools/orvane_load/load_files.h"

namespace {

using namespace recording;

constexpr int kUnits = 4;
constexpr int kFits = 4;

class FixedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)); }
};

class Lines : public SectionWriter {
public:
    explicit Lines(QStringList lines) : m_lines(std::move(lines)) {}
    void writeSection(QStringList& out) const override { out += m_lines; }

private:
    QStringList m_lines;
};

// A LOG file of `sizes` full buffers of rows.
QString writeLog(const QString& path, int sizes) {
    auto buffer = std::make_unique<DataBuffer>();
    FixedClock clock;
    AcquisitionState acquisition;
    LogWriter log(clock, shell::DecimalChars::point());
    log.makeNewLOGFile(path, kUnits, *buffer, acquisition);
    log.writeStartLine(clock.now());
    int row = 0;
    for (int line = 1; line <= sizes * kRowCapacity; ++line) {
        row = row >= kMaxRow ? 1 : row + 1;
        buffer->setRowTime(row, line * (1.0f / 60.0f));
        for (int j = 1; j <= kUnits * kChannelsPerUnit; ++j) {
            buffer->setRawData((j - 1) / 4 + 1, (j - 1) % 4 + 1, row,
                               1000.0f * std::sin(0.001f * line + j) + 0.001f * j);
        }
        for (int k = 1; k <= kFits; ++k) {
            const int p = buffer->AdvPoints(k) >= kMaxRow ? 1 : buffer->AdvPoints(k) + 1;
            buffer->setAdvPoints(k, p);
            buffer->setAdvancedTime(k, p, line * (1.0f / 60.0f));
            for (int s = 1; s <= 4; ++s) {
                buffer->setRawData(advancedColumn(kUnits, k), s, p, 0.125f * s + 0.001f * line);
            }
            buffer->setAdvPending(k, true);
        }
        log.writeDataLine(*buffer, row, line, kUnits, kFits);
    }
    CommentsTable comments;
    for (int i = 1; i <= 20; ++i) {
        comments.addComment(QString::number(i * 20), QStringLiteral("comment %1").arg(i),
                            CommentsTable::kWhite);
    }
    loadtool::LoadSetup setup;
    setup.fits = 0;
    const QStringList settings =
        QString::fromLatin1(loadtool::settingsFile(setup)).split(QStringLiteral("\r\n"),
                                                                 Qt::SkipEmptyParts);
    const Lines advanced({QStringLiteral("\"Version 1.0\"")});
    const Lines settingsSection(settings);
    const Lines script({});
    log.WriteLogTrailer({&comments, &advanced, &settingsSection, &script});
    log.close();
    return path;
}

// The plain parser: the file in chunks, lines split at their LF, fields at
// their TAB, every field through std::from_chars into the row's floats.
double parsePlain(const QString& path) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f) return 0;
    constexpr std::size_t kCapacity = 1 << 20;
    std::vector<char> chunk(kCapacity);
    std::vector<float> row(2 + 64 + 64 * 5);
    std::size_t kept = 0;
    double sum = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data() + kept, 1, kCapacity - kept, f);
        const std::size_t size = kept + got;
        const char* p = chunk.data();
        const char* const end = chunk.data() + size;
        for (;;) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!lf) break;
            std::size_t field = 0;
            for (const char* b = p; b < lf;) {
                const char* tab = static_cast<const char*>(std::memchr(b, '\t', std::size_t(lf - b)));
                if (!tab) break;
                float value = 0.0f;
                if (std::from_chars(b, tab, value).ec == std::errc() && field < row.size()) {
                    row[field] = value;
                }
                ++field;
                b = tab + 1;
            }
            sum += row[1];
            p = lf + 1;
        }
        kept = std::size_t(end - p);
        std::memmove(chunk.data(), p, kept);
        if (got == 0 || kept == kCapacity) break;
    }
    std::fclose(f);
    return sum;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The program, started as a user starts it (no data server), its start over.
struct Program {
    QTemporaryDir folder;
    bool configured = [this] {
        qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        return true;
    }();
    std::unique_ptr<shell::AppContext> app = std::make_unique<shell::AppContext>();
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;

    Program() {
        shell::Main(*app, shell::commandLineFromArguments(
                              {QStringLiteral("Orvane"), QStringLiteral("/tcpRemote.exe:127.0.0.9:6850")}));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        waitFor([&] { return program->terminal().isLoaded(); }, 30000);
    }
    ~Program() {
        bool ended = false;
        QObject::connect(program.get(), &app::OrvaneProgram::programEnded, [&ended] { ended = true; });
        program->requestTermination();
        waitFor([&] { return ended; }, 30000);
        program.reset();
    }

    // Seconds from File > Open to the end of the reading, "Open" pressed at once.
    double open(const QString& path) {
        logfiles::LogReading& reading = program->logFiles().reading();
        QElapsedTimer t;
        t.start();
        program->logFiles().OpenLog_open(path);
        if (!reading.isReading()) return -1;
        program->logFiles().statusWindow().cmdOKMain->click();
        if (!waitFor([&] { return !reading.isReading(); }, 600000)) return -1;
        return t.nsecsElapsed() * 1e-9;
    }
};

void BM_OpenLogInTheProgram(benchmark::State& state) {
    const int sizes = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    QTemporaryDir files;
    const QString path = writeLog(files.filePath(QStringLiteral("run.txt")), sizes);
    Program program;
    std::vector<double> opened, parsed;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const double s = program.open(path);
            if (s < 0) {
                state.SkipWithError("the reading did not start or end");
                return;
            }
            opened.push_back(s);
            QElapsedTimer t;
            t.start();
            benchmark::DoNotOptimize(parsePlain(path));
            parsed.push_back(t.nsecsElapsed() * 1e-9);
        }
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.counters["open_ms"] = 1e3 * median(opened);
    state.counters["plain_ms"] = 1e3 * median(parsed);
    state.counters["x_plain"] = median(opened) / median(parsed);
}
// sizes of the file, rounds of each
BENCHMARK(BM_OpenLogInTheProgram)
    ->ArgNames({"sizes", "rounds"})
    ->Args({1, 5})
    ->Args({16, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
