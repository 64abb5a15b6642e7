#include "recording/row_step.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

#include "platform/whole_file.h"
#include "recording/row_time.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"

namespace recording {

namespace {
const QString kEnabled = QStringLiteral("1");
constexpr int kMinutesPerDay = 1440;

// Copies the first `bytes` of the LOG file `source` and then `tail` to
// `target`, replacing the old copy only once the new one is complete. The
// reason of a failure; "" when the copy was written. `stop` gives it up
// between two chunks (the old copy stays).
QString copyLogFile(const QString& source, qint64 bytes, const QByteArray& tail,
                    const QString& target, const std::atomic<bool>& stop) {
    platform::WholeFileWriter copy(target);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        copy.cancel(QStringLiteral("the LOG file cannot be read: ") + file.errorString());
    }
    copy.open();
    constexpr qint64 kChunk = 1 << 20;
    qint64 left = bytes;
    while (!copy.failed() && left > 0) {
        if (stop.load()) {
            copy.cancel(QStringLiteral("the copy was given up"));
            break;
        }
        const QByteArray chunk = file.read(std::min(kChunk, left));
        if (chunk.isEmpty()) {
            copy.cancel(QStringLiteral("the LOG file cannot be read: ") + file.errorString());
        } else {
            copy.write(chunk);
            left -= chunk.size();
        }
    }
    const bool written = !copy.failed() && copy.write(tail) && copy.commit();
    return written ? QString() : copy.failureText();
}
}  // namespace

bool autosaveDue(qint16& autosaveMinute, const QTime& now, int intervalMinutes) {
    const double exact = minuteOfDay(now);
    const auto rounded = static_cast<qint16>(roundHalfEven(exact));
    if (rounded < autosaveMinute) autosaveMinute = static_cast<qint16>(autosaveMinute - kMinutesPerDay);
    if (exact - autosaveMinute < intervalMinutes) return false;
    autosaveMinute = rounded;
    return true;
}

bool autosaveEnabled(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double value = shell::readNumber(text, dc, &ok);
    return ok ? value != 0.0 : true;
}

int autosaveInterval(const QString& text, const shell::DecimalChars& dc) {
    const int fallback = shell::keys::options::kAutosaveTime.def().toInt();
    bool ok = false;
    const double value = shell::readNumber(text, dc, &ok);
    if (!ok) return fallback;
    const qint64 minutes = roundHalfEven(value);
    if (minutes < std::numeric_limits<qint16>::min() || minutes > std::numeric_limits<qint16>::max())
        return fallback;
    return static_cast<int>(minutes);
}

RowStep::RowStep(DataBuffer& buffer, AcquisitionState& acquisition, LogWriter& log,
                 shell::SettingsStore& settings, const Clock& clock,
                 const shell::DecimalChars& dc, RowStepServices services, QString autosaveFolder)
    : m_buffer(buffer),
      m_acquisition(acquisition),
      m_log(log),
      m_settings(settings),
      m_clock(clock),
      m_dc(dc),
      m_services(services),
      m_autosaveFolder(std::move(autosaveFolder)) {}

RowStep::~RowStep() { stopAutosaveCopy(); }

int RowStep::installedUnits() const {
    return m_services.hardware ? m_services.hardware->InstalledUnits() : 0;
}

int RowStep::advCount() const {
    if (!m_services.advanced) return 0;
    const int count = m_services.advanced->AdvCount();
    return count < 0 ? 0 : (count > kMaxAdvRows ? kMaxAdvRows : count);
}

int RowStep::additionalRow() const {
    if (!m_services.advanced) return 0;
    const int row = m_services.advanced->additionalRow();
    return row < 1 || row > kMaxAdvRows ? 0 : row;
}

bool RowStep::additionalServerConfigured() const {
    return m_services.hardware && m_services.hardware->additionalServerConfigured();
}

bool RowStep::dotherest(qint32 datcount) {
    ChartCollection* charts = m_services.charts;
    if (charts && charts->NrChilds() >= 1) {
        const int count = charts->NrChilds();
        for (int n = 1; n <= count; ++n) {
            if (ChartWindow* chart = charts->chart(n)) chart->drawIt(1, static_cast<float>(datcount));
        }
    }

    computeAdvancedRows();

    if (m_log.isOpen()) {
        m_log.writeDataLine(m_buffer, datcount, m_acquisition.Counts, installedUnits(), advCount());
    }

    if (datcount > kHalvingLimit) HalveDataBuffer();

    autosaveIfDue();
    return false;
}

void RowStep::computeAdvancedRows() {
    AdvancedData* advanced = m_services.advanced;
    const int count = advCount();
    // The table's texts are read as copies that share their characters with
    // the table: unchanged, they compare by a pointer.
    auto same = [](const QString& a, const QString& b) { return a.isSharedWith(b) || a == b; };
    for (int k = 1; k <= count; ++k) {
        if (!same(advanced->AdvData(k, 5), kEnabled)) continue;
        // A row's texts are read as numbers (and its source taken from its
        // Type) only when they change: this runs for 64 rows every data row.
        RowTexts& row = m_rowTexts[std::size_t(k)];
        const QString type = advanced->AdvData(k, 1);
        if (!row.read || !same(type, row.type)) {
            row.read = false;
            row.type = type;
            row.source = type.mid(4);
            // Only a fit row reads Value1 and Value2 as its point count and X
            // offset, and mends a text that is no number there; a user data
            // row's Value1 is the field's name, which scripts and the file keep.
            row.fitRow = type.startsWith(QLatin1String("Fit"));
        }
        const bool fitRow = row.fitRow;
        // Field 3 or 4 as a number; a text that is none counts as `fallback`.
        auto number = [&](int field, QString& seen, double& value, const char* fallback) {
            const QString text = advanced->AdvData(k, field);
            if (row.read && same(text, seen)) return;
            bool ok = false;
            value = shell::readNumber(text, m_dc, &ok);
            if (!ok) {
                if (fitRow) advanced->setAdvData(k, field, QLatin1String(fallback));
                value = shell::readNumber(QLatin1String(fallback), m_dc);
            }
            seen = advanced->AdvData(k, field);
        };
        number(3, row.points, row.nrPoints, "1");
        number(4, row.offset, row.xOffset, "0");
        row.read = true;
        advanced->fitIt(0, k, advanced->AdvData(k, 2), static_cast<float>(row.nrPoints), 0, 0,
                        static_cast<float>(row.xOffset), row.source);
    }
}

bool RowStep::HalveDataBuffer() {
    m_buffer.halveRows(installedUnits());
    if (ChartCollection* charts = m_services.charts) {
        const int count = charts->NrChilds();
        for (int n = 1; n <= count; ++n) {
            ChartWindow* chart = charts->chart(n);
            if (!chart) continue;
            chart->cutdown();
            for (int pen = 0; pen <= 3; ++pen) chart->recalc(pen);
        }
    }
    return true;
}

void RowStep::halveAdvancedRow(int k) {
    m_buffer.halveAdvancedRow(k, advancedColumn(storableUnits(installedUnits()), k));
    if (ChartCollection* charts = m_services.charts) {
        const int count = charts->NrChilds();
        for (int n = 1; n <= count; ++n) {
            ChartWindow* chart = charts->chart(n);
            if (!chart) continue;
            for (int pen = 0; pen <= 3; ++pen) chart->recalc(pen);
        }
    }
}

void RowStep::restartAutosaveInterval() {
    m_acquisition.AutosaveMinute = autosaveMinuteOf(m_clock.now().time());
    m_autosaveCheckedSecond = std::numeric_limits<qint64>::min();
}

QString RowStep::defaultAutosaveFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(shell::keys::kApplication);
}

QString RowStep::autosaveFilePath() const {
    const QString folder = m_autosaveFolder.isEmpty() ? defaultAutosaveFolder() : m_autosaveFolder;
    return QDir(folder).filePath(
        QStringLiteral("autosave%1.txt").arg(QCoreApplication::applicationPid()));
}

void RowStep::autosaveIfDue() {
    using namespace shell::keys;
    if (!m_acquisition.active) return;
    // The autosave counts whole minutes: one look a second is enough, and
    // spares every other row two reads of the settings file and the local time.
    const qint64 second = m_clock.nowUtc().toSecsSinceEpoch();
    if (second == m_autosaveCheckedSecond) return;
    m_autosaveCheckedSecond = second;
    const QString enabled =
        m_settings.read(kOptions, options::kAutosave.key(), options::kAutosave.def());
    if (!autosaveEnabled(enabled, m_dc)) return;
    const QString interval =
        m_settings.read(kOptions, options::kAutosaveTime.key(), options::kAutosaveTime.def());
    if (!autosaveDue(m_acquisition.AutosaveMinute, m_clock.now().time(),
                     autosaveInterval(interval, m_dc)))
        return;
    startAutosaveCopy();
}

bool RowStep::takeAutosaveSnapshot(AutosaveSnapshot& snapshot) {
    if (!m_log.isOpen()) return false;
    snapshot.target = autosaveFilePath();
    QDir().mkpath(QFileInfo(snapshot.target).absolutePath());
    snapshot.source = m_log.LogFileName();
    // Every row the LOG file took went there with its own write: its size
    // now holds each of them whole.
    snapshot.bytes = QFileInfo(snapshot.source).size();
    // Rows the LOG file could not take yet belong in the copy all the same.
    snapshot.tail = m_log.backlogBytes();
    snapshot.tail += QByteArrayLiteral(" \r\n");
    snapshot.tail += trailerBytes(m_services.trailer, false);
    return true;
}

void RowStep::startAutosaveCopy() {
    if (autosaveCopyRunning()) return;
    AutosaveSnapshot snapshot;
    if (!takeAutosaveSnapshot(snapshot)) return;
    m_copyStop = false;
    m_copyTarget = snapshot.target;
    const quint64 generation = ++m_copyGeneration;
    m_copyThread = std::thread([this, snapshot, generation] {
        m_copyFailure = copyLogFile(snapshot.source, snapshot.bytes, snapshot.tail, snapshot.target,
                                    m_copyStop);
        QMetaObject::invokeMethod(
            &m_copyContext,
            [this, generation] {
                if (generation == m_copyGeneration) finishAutosaveCopy();
            },
            Qt::QueuedConnection);
    });
}

void RowStep::finishAutosaveCopy() {
    if (!m_copyThread.joinable()) return;
    m_copyThread.join();
    reportAutosaveCopy(m_copyFailure, m_copyTarget);
}

void RowStep::stopAutosaveCopy() {
    if (!m_copyThread.joinable()) return;
    m_copyStop = true;
    m_copyThread.join();
    ++m_copyGeneration;
}

bool RowStep::makeAutosaveCopy() {
    stopAutosaveCopy();
    AutosaveSnapshot snapshot;
    if (!takeAutosaveSnapshot(snapshot)) return false;
    const std::atomic<bool> never{false};
    const QString failure =
        copyLogFile(snapshot.source, snapshot.bytes, snapshot.tail, snapshot.target, never);
    reportAutosaveCopy(failure, snapshot.target);
    return failure.isEmpty();
}

void RowStep::reportAutosaveCopy(const QString& failure, const QString& target) {
    // Told once when it starts failing (or fails for another reason), and
    // once when it is written again.
    if (failure != m_autosaveFailure) {
        m_log.notify(failure.isEmpty() ? QStringLiteral("Autosave copy written again - ") + target
                                       : QStringLiteral("Autosave copy not written: ") + failure);
        m_autosaveFailure = failure;
    }
}

}  // namespace recording
