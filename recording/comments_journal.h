#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace recording {

class CommentsTable;

// What the comments table tells of its changes, after each one.
class CommentsObserver {
public:
    virtual ~CommentsObserver() = default;
    // Comment j holds new texts (added, or one of its fields set).
    virtual void commentStored(int j) = 0;
    // Comment j was removed; the later ones moved one number down.
    virtual void commentRemoved(int j) = 0;
    // `CommentCount` was set to n (the comments beyond it stay as they were).
    virtual void commentCountSet(int n) = 0;
    // The table was emptied.
    virtual void commentsCleared() = 0;
};

// The comments of the LOG file open for writing, kept on disk while they
// change: a LOG file gets its comments only with its trailer, when it is
// closed, so without this a crash would lose every comment of the recording.
//
// The journal is a text file beside the autosave copy. Every change appends
// one line to it with one write, so a burst of comments costs a line each,
// however long the LOG file; after many changes (a comment's text is stored
// at every key typed) it is written whole again, which costs the comments, not
// the LOG file. It names its LOG file by path and creation line, so that
// reading that LOG file back after a crash finds it (`findCommentsJournal`).
// It goes when the LOG file is complete (closed with its trailer, or
// discarded).
//
// File (Windows-1252, lines ended by CR LF):
//   [Comments journal]
//   LOG: <path of the LOG file>
//   Created: <date> TAB <time>       (the LOG file's own creation line)
//   then one line per change:
//   + TAB j TAB time TAB text TAB colour   comment j holds these texts
//                                          (the count becomes j if less)
//   - TAB j                                comment j removed
//   # TAB n                                the count is n
//   0                                      the table emptied
// A last line without its line end (cut off by a crash) is not read.
class CommentsJournal : public CommentsObserver {
public:
    explicit CommentsJournal(const CommentsTable& table);
    ~CommentsJournal() override;
    CommentsJournal(const CommentsJournal&) = delete;
    CommentsJournal& operator=(const CommentsJournal&) = delete;

    // The journal of the LOG file `logPath`, created at `createdDate` and
    // `createdTime` (the texts of its creation line), at `path`, beginning
    // with the comments the table holds now; an older file there is
    // replaced. False when it could not be written (the user is told; the
    // journal tries again at the next change).
    bool begin(const QString& path, const QString& logPath, const QString& createdDate,
               const QString& createdTime);
    // The LOG file holds its comments now, or is gone: the journal file goes.
    void end();
    bool isActive() const { return m_active; }
    const QString& path() const { return m_path; }
    // The journal has a write that failed and is not written again yet.
    bool failed() const { return m_failed; }

    // Lines appended since it was last written whole; beyond
    // `kSlackLines` + 2 × the comments, it is written whole again.
    static constexpr int kSlackLines = 256;
    int appendedLines() const { return m_appended; }

    // Who tells the user of a failed write and of the journal written again
    // (the status bar); null: the program log only.
    void setNoticeHandler(std::function<void(const QString&)> handler) {
        m_notice = std::move(handler);
    }

    // CommentsObserver: each change becomes a line, while the journal is active.
    void commentStored(int j) override;
    void commentRemoved(int j) override;
    void commentCountSet(int n) override;
    void commentsCleared() override;

private:
    void record(const QByteArray& line);
    bool writeWhole();
    void writeFailed(const QString& why);
    void notify(const QString& text) const;

    const CommentsTable& m_table;
    QFile m_file;
    QString m_path;
    QString m_logPath;
    QString m_createdDate;
    QString m_createdTime;
    bool m_active = false;
    bool m_failed = false;
    int m_appended = 0;
    std::function<void(const QString&)> m_notice;
};

// A journal read back: its LOG file and the comments it holds, 1..n as
// entries 0..n-1 (time, text, colour texts as they were stored).
struct JournalContent {
    bool valid = false;  // the file begins as a journal does
    QString logPath;
    QString createdDate;
    QString createdTime;
    std::vector<std::array<QString, 3>> comments;
};
JournalContent readCommentsJournal(const QByteArray& bytes);

// The journal beside the autosave copy <folder>/autosave<N>.txt:
// <folder>/autosave<N>.comments.
QString commentsJournalPath(const QString& autosavePath);
// The journal in `folder` kept for the LOG file named like `logPath` (its file
// name) whose creation line holds `createdDate` and `createdTime`; the newest
// when there are several; "" when there is none.
QString findCommentsJournal(const QString& folder, const QString& logPath,
                            const QString& createdDate, const QString& createdTime);

}  // namespace recording
