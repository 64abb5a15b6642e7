#pragma once

#include <QString>
#include <array>

#include "comm/remote_interfaces.h"
#include "recording/row_consumers.h"
#include "shell/number_text.h"

namespace recording {

class CommentsObserver;

// Comments made elsewhere come in through the sink that the remote-control
// port declares.
using CommentSink = comm::CommentSink;

// The comments of the open LOG file: `Comments` (comment 1..1000, field
// 0..2), `CommentCount` and `CurrentComment`. Comments keep the order in which
// they were added; they are never sorted by time.
//
// Every text is stored without control characters (0x00-0x1F and 0x7F each
// become a blank): the LOG trailer writes one comment per line with
// TAB-separated fields, and a TAB, a line break, a VT or FF, or a NUL or 1Ah
// that readers take for the end of the file would break it for every reader.
class CommentsTable : public CommentSource, public CommentSink {
public:
    static constexpr int kMaxComments = 1000;
    enum Field { kTimeField = 0, kTextField = 1, kColourField = 2 };
    static constexpr int kFields = 3;

    // Colour texts: white (the bar's first comment); red (a client's first,
    // `kRed`) comes with the sink.
    static const QString kWhite;

    // Times and colours are read with `dc` as they are stored.
    explicit CommentsTable(const shell::DecimalChars& dc = shell::DecimalChars::point())
        : m_dc(dc) {}

    // CommentSource
    int CommentCount() const override { return m_count; }
    QString Comment(int j, int field) const override { return Comments(j, field); }
    std::optional<double> commentMinutes(int j, const shell::DecimalChars& dc) const override;
    quint32 commentColour(int j, const shell::DecimalChars& dc) const override;
    std::optional<quint64> commentsRevision() const override { return m_revision; }
    std::optional<quint64> commentRevision(int j) const override;

    // "" outside comment 1..1000 and field 0..2.
    QString Comments(int j, int field) const;
    // Refused (false) outside comment 1..1000 and field 0..2.
    bool setComment(int j, int field, const QString& text);

    int CurrentComment() const override { return m_current; }
    // Kept inside 0..CommentCount.
    void setCurrentComment(int n);
    // Kept inside 0..1000 (reading a LOG file back); the current comment
    // follows when it lies beyond.
    void setCommentCount(int n);
    bool isEmpty() const { return m_count == 0; }
    bool isFull() const { return m_count >= kMaxComments; }

    // Text of the current comment; "" when there is none.
    QString currentCommentText() const { return Comments(m_current, kTextField); }

    // CommentSink: appends and makes the new comment current.
    int addComment(const QString& timeText, const QString& text,
                   const QString& firstColour) override;

    // Removes comment `CurrentComment`: later comments move one number down
    // and the number stays current (now the following comment); removing the
    // last comment makes the one before it current. False on an empty table.
    bool deleteCurrent();

    // Empties the table (closing the LOG file, making a new one).
    void clear();

    // Who hears of every change of the comments (not of the current number);
    // null: nobody. It must outlive the table or be taken off first.
    void setObserver(CommentsObserver* observer) { m_observer = observer; }

    // The comment's time in minutes (field 0 read with the locale's number
    // conversion; 0 when it is no number).
    double timeMinutes(int j, const shell::DecimalChars& dc) const;

    // Colour texts are Windows colour values, red + 256·green + 65536·blue;
    // a text that is no such value reads as white.
    static quint32 colourValue(const QString& colourText, const shell::DecimalChars& dc) {
        return commentColourValue(colourText, dc);
    }
    static QString colourText(quint32 value) { return QString::number(value & 0xFFFFFF); }

private:
    static bool validIndex(int j, int field) {
        return j >= 1 && j <= kMaxComments && field >= 0 && field < kFields;
    }

    // What the per-row path reads of a comment, read from its texts once,
    // when they are stored: the charts place their marks by these.
    struct Numbers {
        double minutes = 0.0;     // field 0 as a number, 0 when it is none
        bool minutesRead = false; // field 0 is a finite number
        quint32 colour = 0xFFFFFF;
    };
    struct Entry {
        std::array<QString, kFields> texts;
        Numbers numbers;
        quint64 revision = 0;  // the table's revision at the entry's last change
    };

    bool sameDecimals(const shell::DecimalChars& dc) const {
        return dc.decimal == m_dc.decimal && dc.other == m_dc.other;
    }
    void changed() { ++m_revision; }
    // Stores a field's text and what is read of it, telling nobody.
    void storeField(int j, int field, const QString& text);

    shell::DecimalChars m_dc;
    // Slot 0 unused, so that comment numbers index the table directly.
    std::array<Entry, kMaxComments + 1> m_comments;
    int m_count = 0;
    int m_current = 0;
    quint64 m_revision = 0;
    CommentsObserver* m_observer = nullptr;
};

}  // namespace recording
