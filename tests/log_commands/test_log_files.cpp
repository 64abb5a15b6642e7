/*
 * Checks the functions that number, recognise, compare, inspect and copy log files, and the list
 * of recent logs kept in the settings store. Tests that need files build them in a QTemporaryDir
 * through writeFile and look at results through readFile, while the line filter is fed from
 * QBuffer objects in memory. Most inputs start with the same two-line head, kHead, so expected
 * output can be written as the head plus the lines that must survive. The history tests share one
 * store with the object under test and check both sides of it.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "recording/log_files.h"
#include "shell/settings_store.h"

using namespace recording;

namespace {

// The ASSERT macros need a void function and leave only this helper, so after a failure here the
// calling test still runs on. The file closes when f goes out of scope, which puts the bytes on
// disk before the code under test opens it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that can't be opened gives the same empty array as an empty one, so only a comparison
// with non-empty content proves that the file exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both lines contain tabs, and the second even ends in one like a data line, so a check that took
// every line with a tab for data would fail on the head alone.
const QByteArray kHead = "Created: 2026-12-14\t10:00:00\r\ncounter\tt[min]\t#1ch1\t\r\n";

// ---------------------------------------------------------------------------
// Unnamed LOG files

TEST(UnnamedLogFiles, NextFreeNumberIsOneMoreThanTheHighest) {
    struct Case {
        const char* name;
        QStringList files;
        int expected;
    };
    // The stem is matched with case and the extension without: unnamed4.TXT leads to 5, but
    // UNNAMED6.txt leaves the answer at 1. In the last case 70000 is above 65535 and is passed
    // over, so 2 is the highest and 3 follows.
    const Case cases[] = {
        {"empty folder", {}, 1},
        {"gap is not filled", {"unnamed1.txt", "unnamed7.txt"}, 8},
        {"name without a number ignored", {"unnamed1.txt", "unnamed2.txt", "unnamedX.txt"}, 3},
        {"upper-case extension listed", {"unnamed4.TXT"}, 5},
        {"other extensions not listed", {"unnamed9.log", "unnamed2.txt"}, 3},
        {"anywhere in the name", {"old_unnamed5.txt"}, 6},
        {"no number at all", {"unnamed.txt", "notes.txt"}, 1},
        {"upper-case name is another name", {"UNNAMED6.txt"}, 1},
        {"beyond 16 bits ignored", {"unnamed70000.txt", "unnamed2.txt"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since files of an earlier one, such as unnamed7.txt, would
        // raise the later numbers.
        QTemporaryDir dir;
        for (const QString& f : c.files) writeFile(dir.filePath(f), kHead);
        EXPECT_EQ(nextFreeUnnamedNumber(dir.path()), c.expected);
    }
    // A folder that can't be listed counts as an empty one.
    EXPECT_EQ(nextFreeUnnamedNumber(QStringLiteral("/nonexistent/orvane-folder")), 1);
}

TEST(UnnamedLogFiles, PathAndRecognition) {
    QTemporaryDir dir;
    QTemporaryDir other;
    EXPECT_EQ(unnamedLogPath(dir.path(), 3), dir.path() + QStringLiteral("/unnamed3.txt"));
    // The folder's own name lets the path below step out with ".." and back in, giving a different
    // string for the same place. No unnamed3.txt is ever created here, so recognition must not
    // depend on the file existing.
    const QString base = QFileInfo(dir.path()).fileName();
    EXPECT_TRUE(isUnnamedLogFile(dir.filePath("unnamed3.txt"), dir.path()));
    EXPECT_TRUE(isUnnamedLogFile(dir.path() + "/../" + base + "/unnamed3.txt", dir.path()));
    EXPECT_FALSE(isUnnamedLogFile(other.filePath("unnamed3.txt"), dir.path()))
        << "a file the user called unnamed elsewhere is the user's";
    EXPECT_FALSE(isUnnamedLogFile(dir.filePath("run.txt"), dir.path()));
    EXPECT_FALSE(isUnnamedLogFile(QString(), dir.path()));
}

// ---------------------------------------------------------------------------
// Same file

TEST(SameFile, OtherSpellingsOfOneFile) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a");
    const QString file = dir.filePath("a/x.txt");
    writeFile(file, kHead);
    // Same bytes as x.txt, so a comparison by content would wrongly call the two files one.
    writeFile(dir.filePath("a/y.txt"), kHead);
    // Cleaning up the path text can't turn link/x.txt into a/x.txt; the link itself has to be
    // resolved.
    ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("link")));

    EXPECT_TRUE(sameFile(file, dir.filePath("a/../a/x.txt")));
    EXPECT_TRUE(sameFile(file, dir.filePath("a/./x.txt")));
    EXPECT_TRUE(sameFile(file, dir.filePath("link/x.txt")));
    EXPECT_FALSE(sameFile(file, dir.filePath("a/y.txt")));
    EXPECT_FALSE(sameFile(file, dir.filePath("a/missing.txt")));
    // Equal strings are not enough: two empty paths name no file.
    EXPECT_FALSE(sameFile(QString(), QString()));
}

// ---------------------------------------------------------------------------
// Data lines written

TEST(LogFileHoldsDataLine, OnlyLinesBeyondHeadAndStartLinesCount) {
    struct Case {
        const char* name;
        QByteArray content;
        bool expected;
    };
    const Case cases[] = {
        {"head only", kHead, false},
        {"start lines only",
         kHead + "Start: 2026-12-14\t10:00:01\r\nStart: 2026-12-14\t10:05:00\r\n", false},
        {"empty lines", kHead + "\r\n\r\n", false},
        {"one data line", kHead + "Start: 2026-12-14\t10:00:01\r\n1\t0.0166\t1.5\t\r\n", true},
        {"data line without line end", kHead + "1\t0.0166\t1.5\t", true},
        {"empty file", QByteArray(), false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncation in writeFile replaces the previous case's content under the same name.
        writeFile(dir.filePath("log.txt"), c.content);
        EXPECT_EQ(logFileHoldsDataLine(dir.filePath("log.txt")), c.expected);
    }
    EXPECT_FALSE(logFileHoldsDataLine(dir.filePath("missing.txt")));
}

// ---------------------------------------------------------------------------
// Save-as copy

TEST(CopyLogLines, KeepsHeadStartAndDataLinesDropsTrailersAndEmptyLines) {
    // The rows inside the bracketed sections have tabs like data lines, so they can be dropped
    // only by tracking the section. Copying must resume after [Comments End] and again after
    // [Script End], which here closes [Advanced data]. Outside the sections, a line without a tab
    // or with nothing before its first tab is dropped as well.
    const QByteArray source = kHead +
                              "Start: 2026-12-14\t10:00:01\r\n"
                              "1\t0.0166\t1.5\t\r\n"
                              "[Comments]\r\n"
                              "0.5\tfirst\t16777215\r\n"
                              "[Comments End]\r\n"
                              "[Advanced data]\r\n"
                              "1\tFit\t\r\n"
                              "[Script End]\r\n"
                              "\r\n"
                              "Start: 2026-12-14\t11:00:00\r\n"
                              "1\t60.0166\t2.5\t\r\n"
                              "no tab here\r\n"
                              "\tleading tab\r\n"
                              "2\t60.0333\t2.75\t";  // last line without its line end
    QBuffer in;
    in.setData(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(copyLogLines(in, out));
    // The final data line gains the CRLF it lacked in the source, so text appended later starts on
    // a line of its own.
    EXPECT_EQ(out.data(), kHead +
                              "Start: 2026-12-14\t10:00:01\r\n"
                              "1\t0.0166\t1.5\t\r\n"
                              "Start: 2026-12-14\t11:00:00\r\n"
                              "1\t60.0166\t2.5\t\r\n"
                              "2\t60.0333\t2.75\t\r\n");
}

// The row after [Comments] looks like data but belongs to a section that never closes. The copy
// still reports success.
TEST(CopyLogLines, TrailerWithoutEndSkipsTheRest) {
    QBuffer in;
    in.setData(kHead + "[Comments]\r\n1\t2\t3\r\n");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(copyLogLines(in, out));
    EXPECT_EQ(out.data(), kHead);
}

TEST(SaveLogCopy, ToANewFileWithTrailer) {
    QTemporaryDir dir;
    const QString source = dir.filePath("run.txt");
    const QByteArray lines = kHead + "1\t0.0166\t1.5\t\r\n";
    writeFile(source, lines);
    QString error;
    ASSERT_TRUE(saveLogCopy(source, dir.filePath("new.txt"), "[Comments]\r\n", &error))
        << error.toStdString();
    EXPECT_EQ(readFile(dir.filePath("new.txt")), lines + "[Comments]\r\n");
    EXPECT_EQ(readFile(source), lines);
}

TEST(SaveLogCopy, OntoItselfUnderOtherSpellingsNeverEmptiesTheSource) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a");
    ASSERT_TRUE(QFile::link(dir.filePath("a"), dir.filePath("link")));
    const QString source = dir.filePath("a/x.txt");
    const QByteArray lines = kHead + "1\t0.0166\t1.5\t\r\n2\t0.0333\t1.75\t\r\n";
    for (const QString& spelling :
         {dir.filePath("a/../a/x.txt"), dir.filePath("link/x.txt"), dir.filePath("a/x.txt")}) {
        SCOPED_TRACE(spelling.toStdString());
        // Written anew on each pass because the previous save removed the sections. With them back
        // in place, a save that did nothing would be noticed.
        writeFile(source, lines + "[Comments]\r\n[Script End]\r\n\r\n");
        QString error;
        ASSERT_TRUE(saveLogCopy(source, spelling, QByteArray(), &error)) << error.toStdString();
        EXPECT_EQ(readFile(source), lines);
        EXPECT_TRUE(QFileInfo(dir.filePath("link")).isSymLink()) << "the link stays a link";
        // Hidden files are listed too, or a leftover whose name starts with a dot would go unseen.
        EXPECT_EQ(QDir(dir.filePath("a")).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"x.txt"})
            << "no temporary file left behind";
    }
}

TEST(SaveLogCopy, FailureLeavesTheTargetAsItWas) {
    QTemporaryDir dir;
    const QString target = dir.filePath("old.txt");
    writeFile(target, "keep me\r\n");
    QString error;
    EXPECT_FALSE(saveLogCopy(dir.filePath("missing.txt"), target, QByteArray(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(target), QByteArray("keep me\r\n"));

    writeFile(dir.filePath("run.txt"), kHead);
    // Cleared so that the message from the first failure can't satisfy the next check.
    error.clear();
    EXPECT_FALSE(saveLogCopy(dir.filePath("run.txt"), dir.filePath("no/such/folder/x.txt"),
                             QByteArray(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(saveLogCopy(QString(), target, QByteArray(), &error));
    EXPECT_EQ(readFile(target), QByteArray("keep me\r\n"));
}

// ---------------------------------------------------------------------------
// Recent LOG list

class LogHistoryTest : public ::testing::Test {
protected:
    // Writes slots 1 to n straight into the store, with p1 as the newest, and leaves higher slots
    // alone. The history object already exists by then, so it has to work from the store's current
    // content.
    void fill(int n) {
        for (int k = 1; k <= n; ++k) store.write("LOG File List", QString::number(k), name(k));
    }
    static QString name(int k) { return QStringLiteral("/logs/p%1.txt").arg(k); }

    // Declaration order matters: the store needs the folder's path and the history needs the
    // store, and they are destroyed in reverse.
    QTemporaryDir dir;
    shell::SettingsStore store{dir.filePath("Orvane.conf")};
    LogHistory history{store};
};

TEST_F(LogHistoryTest, NewEntryOnTopAtMostNine) {
    history.UpdateLogHistory("/logs/a.txt", false);
    history.UpdateLogHistory("/logs/b.txt", false);
    // Slots never written read as empty strings.
    EXPECT_EQ(history.entries().mid(0, 3), (QStringList{"/logs/b.txt", "/logs/a.txt", ""}));

    fill(9);
    history.UpdateLogHistory("/logs/new.txt", false);
    QStringList expected{"/logs/new.txt"};
    for (int k = 1; k <= 8; ++k) expected << name(k);
    EXPECT_EQ(history.entries(), expected) << "the oldest falls out";
    EXPECT_EQ(store.read("LOG File List", "1", "<none>"), QStringLiteral("/logs/new.txt"));
}

TEST_F(LogHistoryTest, ListedPathMovesToTheTopWithoutDuplicate) {
    fill(9);
    history.UpdateLogHistory(name(4), false);
    // Only the entries above the old position shift: p4 leaves slot 4, p1 to p3 move down by one,
    // and p5 to p9 stay.
    EXPECT_EQ(history.entries(), (QStringList{name(4), name(1), name(2), name(3), name(5), name(6),
                                              name(7), name(8), name(9)}));
    history.UpdateLogHistory(name(4), false);
    EXPECT_EQ(history.entry(1), name(4));
    EXPECT_EQ(history.entry(2), name(1));
    EXPECT_EQ(history.entries().count(name(4)), 1);

    // Paths compare exactly: another case is another entry.
    history.UpdateLogHistory(name(4).toUpper(), false);
    EXPECT_EQ(history.entry(1), name(4).toUpper());
    EXPECT_EQ(history.entry(2), name(4));
}

TEST_F(LogHistoryTest, Remove) {
    fill(5);
    history.UpdateLogHistory(name(4), true);
    // The gap closes: p5 moves from slot 5 to 4, and the list still has nine entries.
    EXPECT_EQ(history.entries(),
              (QStringList{name(1), name(2), name(3), name(5), "", "", "", "", ""}));

    fill(9);
    history.UpdateLogHistory(name(2), true);
    // Removing p2 moves p3 to p9 up into slots 2 to 8, so slot 9 has to be blanked.
    EXPECT_EQ(history.entry(8), name(9));
    EXPECT_EQ(history.entry(9), QString()) << "the last entry is not left standing twice";

    const QStringList before = history.entries();
    history.UpdateLogHistory("/logs/unlisted.txt", true);
    EXPECT_EQ(history.entries(), before);
    // Slots run from 1 to 9; a number on either side gives an empty string.
    EXPECT_EQ(history.entry(0), QString());
    EXPECT_EQ(history.entry(10), QString());
}

}  // namespace
