#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "recording/row_step.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/recording/recording_fakes.h"
#include "tests/shell/qstring_printer.h"

using namespace recording;
using namespace recordingtest;

namespace {

// The counter field of every data line, in file order; the other lines by
// their first word.
QStringList linesOf(const QByteArray& file) {
    QStringList out;
    const QList<QByteArray> lines = file.split('\n');
    for (int i = 2; i < lines.size(); ++i) {  // after creation line and header
        const QByteArray& line = lines[i];
        if (line.isEmpty()) continue;
        const int end = line.startsWith("Start:") ? line.indexOf(' ') : line.indexOf('\t');
        out << QString::fromLatin1(line.left(end));
    }
    return out;
}

class LogBacklogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log.setNoticeHandler([this](const QString& text) { notices << text; });
        log.setRescueFolder(dir.filePath(QStringLiteral("data")));
        RowStepServices s;
        s.hardware = &hardware;
        s.trailer.comments = &comments;
        step.setServices(s);
        ASSERT_TRUE(log.makeNewLOGFile(logPath(), 1, *buffer, acquisition));
    }
    QString logPath() const { return dir.filePath(QStringLiteral("run.txt")); }
    // Rows stored and stepped with counters first..last.
    void rows(int first, int last) {
        for (int r = first; r <= last; ++r) {
            buffer->setRowTime(r, r * 0.1f);
            buffer->setRawData(1, 1, r, static_cast<float>(r));
            buffer->setRows(r);
            acquisition.Counts = r;
            step.dotherest(r);
        }
    }
    static QStringList counters(int first, int last) {
        QStringList out;
        for (int c = first; c <= last; ++c) out << QString::number(c);
        return out;
    }

    QTemporaryDir dir;
    QStringList notices;  // before the writer, which may still speak while it closes
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    FakeClock clock;
    shell::DecimalChars dc = shell::DecimalChars::point();
    FailingLogWriter log{clock, dc};
    shell::SettingsStore settings{dir.filePath(QStringLiteral("Orvane.conf"))};
    FakeHardware hardware{1};
    FakeComments comments;
    RowStep step{*buffer, acquisition, log, settings, clock, dc, {}, dir.filePath(QStringLiteral("data"))};
};

}  // namespace

// Rows 4..9 meet a full disk (the first of them half written), a start line
// comes in between; once the disk takes lines again every row is in the file
// once and in order, the half line is gone, and the user heard of it twice.
TEST_F(LogBacklogTest, RowsThatFailAreWrittenFirstOnceTheFileTakesLinesAgain) {
    rows(1, 3);
    log.failing = true;
    log.partial = 7;
    rows(4, 6);
    ASSERT_TRUE(notices.size() == 1) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("No space left on device"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(logPath()));
    EXPECT_FALSE(log.writeStartLine(clock.now()));
    rows(7, 9);
    EXPECT_EQ(log.backlogRows(), 6);
    // Every later row tried the kept lines first: one refusal per row.
    EXPECT_EQ(log.refused, 7);
    EXPECT_EQ(linesOf(readAll(logPath())), counters(1, 3));

    log.failing = false;
    rows(10, 11);
    EXPECT_FALSE(log.hasBacklog());
    QStringList expected = counters(1, 6);
    expected << QStringLiteral("Start:") << counters(7, 11);
    EXPECT_EQ(linesOf(readAll(logPath())), expected);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].contains(QStringLiteral("6 rows that waited written"))) << notices[1].toStdString();

    // A failure after that is told again, as a new one.
    log.failing = true;
    rows(12, 12);
    EXPECT_EQ(notices.size(), 3);
}

// The trailer only ever follows the last row: while rows wait it is refused
// and leaves the file as it is; the autosave copy carries the waiting rows.
TEST_F(LogBacklogTest, TrailerAndAutosaveCopyKeepTheWaitingRowsInPlace) {
    rows(1, 2);
    log.failing = true;
    rows(3, 4);
    const QByteArray before = readAll(logPath());
    EXPECT_FALSE(log.WriteLogTrailer({}));
    EXPECT_EQ(readAll(logPath()), before);

    ASSERT_TRUE(step.makeAutosaveCopy());
    QByteArray copy = readAll(step.autosaveFilePath());
    copy.truncate(copy.indexOf("\r\n \r\n") + 2);
    EXPECT_EQ(linesOf(copy), counters(1, 4));

    log.failing = false;
    EXPECT_TRUE(log.WriteLogTrailer({}));
    const QByteArray after = readAll(logPath());
    EXPECT_TRUE(after.contains("\r\n4\t0.4\t4\t") && after.endsWith("[Script End]\r\n\r\n"));
    EXPECT_LT(after.indexOf("\r\n4\t"), after.indexOf("[Comments]"));
}

// The rows kept are bounded by the data buffer's rows: the rows beyond are
// counted and told of once. A file closed with rows waiting leaves them in a
// rescue file that reads back as a LOG file, and says where; with the
// rescue folder unusable the system's temporary folder takes them.
TEST_F(LogBacklogTest, BoundedBacklogAndRescueFileWhenTheFileIsClosedWithRowsWaiting) {
    log.failing = true;
    // A file in place of the rescue folder: no folder can be made there.
    QFile blocker(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int overflow = 5;
    for (int c = 1; c <= LogWriter::kBacklogLines + overflow; ++c) {
        acquisition.Counts = c;
        log.writeDataLine(*buffer, 1, c, 1, 0);
    }
    EXPECT_EQ(log.backlogRows(), LogWriter::kBacklogLines);
    EXPECT_EQ(log.droppedRows(), overflow);
    ASSERT_EQ(notices.size(), 2) << notices.join('\n').toStdString();
    EXPECT_TRUE(notices[1].contains(QStringLiteral("full"))) << notices[1].toStdString();

    log.close();
    const QString rescue = log.rescueFile();
    ASSERT_FALSE(rescue.isEmpty());
    EXPECT_EQ(QFileInfo(rescue).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    const QByteArray saved = readAll(rescue);
    QFile::remove(rescue);
    EXPECT_TRUE(saved.startsWith("Created: "));
    EXPECT_EQ(linesOf(saved), counters(1, LogWriter::kBacklogLines));
    ASSERT_EQ(notices.size(), 3);
    EXPECT_TRUE(notices[2].contains(rescue)) << notices[2].toStdString();
    EXPECT_TRUE(notices[2].contains(QStringLiteral("%1 rows not written").arg(LogWriter::kBacklogLines)));
    EXPECT_TRUE(notices[2].contains(QStringLiteral("%1 more rows could not be kept").arg(overflow)));
    EXPECT_FALSE(log.hasBacklog());
}
