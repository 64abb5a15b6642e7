#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "recording/comments_journal.h"
#include "recording/comments_table.h"
#include "tests/support/test_support.h"

using recording::CommentsJournal;
using recording::CommentsTable;

namespace {

using testsupport::fileContents;

// A comments table whose journal is kept in a temporary folder, as the
// recording keeps it while a LOG file is open.
class Journal : public ::testing::Test {
protected:
    Journal() { table.setObserver(&journal); }
    ~Journal() override { table.setObserver(nullptr); }

    QString path() const { return dir.filePath(QStringLiteral("autosave42.comments")); }
    QString logPath() const { return dir.filePath(QStringLiteral("run.txt")); }
    bool begin() {
        return journal.begin(path(), logPath(), QStringLiteral("2027-01-02"),
                             QStringLiteral("03:04:05"));
    }
    // The journal on disk read back equals the table.
    void expectJournalHoldsTable() {
        const recording::JournalContent back = recording::readCommentsJournal(fileContents(path()));
        ASSERT_TRUE(back.valid);
        EXPECT_EQ(back.logPath, logPath());
        EXPECT_EQ(back.createdDate, QStringLiteral("2027-01-02"));
        EXPECT_EQ(back.createdTime, QStringLiteral("03:04:05"));
        ASSERT_EQ(static_cast<int>(back.comments.size()), table.CommentCount());
        for (int j = 1; j <= table.CommentCount(); ++j) {
            for (int f = 0; f < CommentsTable::kFields; ++f) {
                ASSERT_EQ(back.comments[std::size_t(j - 1)][std::size_t(f)], table.Comments(j, f))
                    << j << " " << f;
            }
        }
    }

    QTemporaryDir dir;
    CommentsTable table;
    CommentsJournal journal{table};
    QStringList notices;
};

// Every change of the table is on disk at once, and the file read back gives
// the table as it is, whatever the changes were.
TEST_F(Journal, EveryChangeIsOnDiskAndReadsBackAsTheTable) {
    table.addComment("0.5", "before the LOG file", CommentsTable::kWhite);
    ASSERT_TRUE(begin());
    expectJournalHoldsTable();  // begins with what the table holds

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"added",
         [&] { table.addComment("1.25", QStringLiteral("pH 7,4 \u00b0"), CommentsTable::kWhite); }},
        {"text typed",
         [&] { table.setComment(2, CommentsTable::kTextField, QStringLiteral("pH 7,4 \u00b0C")); }},
        {"added empty", [&] { table.addComment("2", "", CommentsTable::kWhite); }},
        {"time edited", [&] { table.setComment(1, CommentsTable::kTimeField, "0.75"); }},
        {"recoloured", [&] { table.setComment(3, CommentsTable::kColourField, "65280"); }},
        {"middle deleted",
         [&] {
             table.setCurrentComment(2);
             table.deleteCurrent();
         }},
        {"last deleted",
         [&] {
             table.setCurrentComment(2);
             table.deleteCurrent();
         }},
        {"two more", [&] {
             table.addComment("3", "c", CommentsTable::kWhite);
             table.addComment("4", "d", CommentsTable::kWhite);
         }},
        {"count cut", [&] { table.setCommentCount(2); }},
        {"emptied", [&] { table.clear(); }},
        {"after emptying", [&] { table.addComment("5", "e", CommentsTable::kRed); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        expectJournalHoldsTable();
    }
    // One line per change: the journal grows by the change, not by the table.
    EXPECT_EQ(journal.appendedLines(), 12);
}

// A burst of 1,000 comments costs a line each; many edits of the same text
// (a line for every key typed) keep the file at the size of the comments.
TEST_F(Journal, ABurstOfCommentsAndManyEditsKeepTheFileSmall) {
    ASSERT_TRUE(begin());
    const qint64 head = QFileInfo(path()).size();
    for (int i = 1; i <= CommentsTable::kMaxComments; ++i) {
        ASSERT_EQ(table.addComment(QString::number(i), QStringLiteral("note %1").arg(i),
                                   CommentsTable::kWhite),
                  i);
    }
    EXPECT_EQ(journal.appendedLines(), CommentsTable::kMaxComments);
    EXPECT_LT(QFileInfo(path()).size() - head, 40 * CommentsTable::kMaxComments);
    expectJournalHoldsTable();

    table.clear();
    table.addComment("1", "", CommentsTable::kWhite);
    QString text;
    for (int key = 0; key < 5000; ++key) {
        text += QLatin1Char('a' + key % 26);
        table.setComment(1, CommentsTable::kTextField, text.right(40));
    }
    EXPECT_LE(journal.appendedLines(), CommentsJournal::kSlackLines + 2);
    EXPECT_LT(QFileInfo(path()).size(), 400 * 100);
    expectJournalHoldsTable();
}

// The journal goes once the LOG file holds its comments; changes made then
// write nothing.
TEST_F(Journal, EndRemovesTheFileAndLaterChangesWriteNothing) {
    ASSERT_TRUE(begin());
    table.addComment("1", "a", CommentsTable::kWhite);
    ASSERT_TRUE(QFileInfo::exists(path()));
    journal.end();
    EXPECT_FALSE(journal.isActive());
    EXPECT_FALSE(QFileInfo::exists(path()));
    table.addComment("2", "b", CommentsTable::kWhite);
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// A folder that takes no file: the user is told once, the table keeps the
// comments, and the journal is written whole (with every change) as soon as it
// can be again.
TEST_F(Journal, AFailedWriteIsToldAndMadeGoodWhenTheFolderTakesFilesAgain) {
    journal.setNoticeHandler([this](const QString& text) { notices << text; });
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QFile(blocked).open(QIODevice::WriteOnly);  // a file where the folder should be
    const QString inBlocked = QDir(blocked).filePath(QStringLiteral("autosave42.comments"));
    EXPECT_FALSE(journal.begin(inBlocked, logPath(), "2027-01-02", "03:04:05"));
    EXPECT_TRUE(journal.failed());
    table.addComment("1", "a", CommentsTable::kWhite);
    table.addComment("2", "b", CommentsTable::kWhite);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("Comments not saved")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(inBlocked));
    EXPECT_EQ(table.CommentCount(), 2);

    ASSERT_TRUE(QFile::remove(blocked));
    table.addComment("3", "c", CommentsTable::kWhite);
    EXPECT_FALSE(journal.failed());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[1].startsWith("Comments saved again"));
    const recording::JournalContent back = recording::readCommentsJournal(fileContents(inBlocked));
    ASSERT_EQ(back.comments.size(), 3u);
    EXPECT_EQ(back.comments[2][1], "c");
}

// What a crash leaves: a last line without its line end is not read; lines
// the reader does not know are skipped; a file that is no journal gives none.
TEST(CommentsJournalFile, ReadsWhatWasWrittenWholeAndNothingElse) {
    const QByteArray head = "[Comments journal]\r\nLOG: /data/run.txt\r\nCreated: 2027-01-02\t03:04:05\r\n";
    struct Case {
        const char* name;
        QByteArray body;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {"cut off", "+\t1\t1\ta\t255\r\n+\t2\t2\tb\t2", {"a"}},
        {"unknown and broken lines", "?\r\n+\tx\t1\ta\t1\r\n+\t1\t1\ta\t255\r\n-\t9\r\n#\t-1\r\n",
         {"a"}},
        {"removed in the middle",
         "+\t1\t1\ta\t1\r\n+\t2\t2\tb\t1\r\n+\t3\t3\tc\t1\r\n-\t2\r\n",
         {"a", "c"}},
        {"count set", "+\t1\t1\ta\t1\r\n+\t2\t2\tb\t1\r\n#\t1\r\n", {"a"}},
        {"emptied", "+\t1\t1\ta\t1\r\n0\r\n+\t1\t1\tz\t1\r\n", {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const recording::JournalContent back = recording::readCommentsJournal(head + c.body);
        ASSERT_TRUE(back.valid);
        EXPECT_EQ(back.logPath, "/data/run.txt");
        std::vector<QString> texts;
        for (const auto& comment : back.comments) texts.push_back(comment[1]);
        EXPECT_EQ(texts, c.texts);
    }
    EXPECT_FALSE(recording::readCommentsJournal("Created: 2027-01-02\t03:04:05\r\n").valid);
}

// The journal of a LOG file is found by the file's name and its creation
// line, the newest first; another file's, or a LOG file made again under the
// same name, is not taken.
TEST(CommentsJournalFile, FoundByTheLogFilesNameAndCreationLine) {
    QTemporaryDir dir;
    CommentsTable table;
    CommentsJournal first(table), second(table), other(table);
    EXPECT_EQ(recording::commentsJournalPath(dir.filePath("autosave7.txt")),
              dir.filePath("autosave7.comments"));
    ASSERT_TRUE(first.begin(dir.filePath("autosave1.comments"), "/old/place/run.txt", "2027-01-02",
                            "03:04:05"));
    ASSERT_TRUE(other.begin(dir.filePath("autosave2.comments"), "/data/other.txt", "2027-01-02",
                            "03:04:05"));
    ASSERT_TRUE(second.begin(dir.filePath("autosave3.comments"), "/data/run.txt", "2027-01-03",
                             "03:04:05"));
    EXPECT_EQ(recording::findCommentsJournal(dir.path(), "/moved/run.txt", "2027-01-02", "03:04:05"),
              dir.filePath("autosave1.comments"));
    EXPECT_EQ(recording::findCommentsJournal(dir.path(), "/data/run.txt", "2027-01-03", "03:04:05"),
              dir.filePath("autosave3.comments"));
    EXPECT_EQ(recording::findCommentsJournal(dir.path(), "/data/run.txt", "2027-01-04", "03:04:05"),
              QString());
    EXPECT_EQ(recording::findCommentsJournal(QString(), "/data/run.txt", "2027-01-03", "03:04:05"),
              QString());
}

}  // namespace
