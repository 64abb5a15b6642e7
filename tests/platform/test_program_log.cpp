#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/program_log.h"

namespace {

QByteArray contentsOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each report is one dated line appended to the log file (a box's text of
// several lines included), its folder made when missing; a log file that
// cannot be written is told to the caller, and standard error has the line
// all the same.
TEST(ProgramLog, AppendsOneDatedLinePerReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const platform::ProgramLog log("Orvane", dir.filePath("data/Orvane/Orvane.log"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(log.write("File error!\nThe end sections could not be written to /d/run1.txt."));
    EXPECT_TRUE(log.write("second"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
              "Orvane: File error! The end sections could not be written to /d/run1.txt.\n"
              "Orvane: second\n");

    const QList<QByteArray> lines = contentsOf(log.filePath()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    // "2024-05-01T12:00:00 " before the text.
    EXPECT_EQ(lines[0].indexOf(' '), 19) << lines[0].constData();
    EXPECT_TRUE(
        lines[0].endsWith(" File error! The end sections could not be written to /d/run1.txt."));
    EXPECT_TRUE(lines[1].endsWith(" second"));

    // The log's folder is a file: nothing can go there.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const platform::ProgramLog nowhere("Orvane", dir.filePath("blocked/Orvane.log"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(nowhere.write("lost?"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Orvane: lost?\n");
}

}  // namespace
