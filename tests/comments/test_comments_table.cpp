/*
 * Pins down how the comments table numbers, colours, changes and refuses comments, and which bytes
 * it passes on to a LOG file's trailer. The tests that use a table fill a fresh one with
 * addComment, act on it through its public calls and read the fields back by comment number,
 * counted from 1. Adding makes the new comment the current one, so tests that need another one
 * current select it before they delete or overfill. Where the written form matters, the table goes
 * through the real trailer writer and the section is compared byte for byte.
 */
#include <gtest/gtest.h>

#include "recording/comments_table.h"
#include "recording/log_writer.h"

using recording::CommentsTable;

namespace {

// Cuts the trailer just before the closing marker, so the result starts at whatever the writer
// puts first. Without a marker the whole trailer comes back, and a comparison then fails with all
// the bytes in view.
QByteArray commentsSection(const CommentsTable& table) {
    recording::TrailerSources sources;
    sources.comments = &table;
    const QByteArray trailer = recording::trailerBytes(sources, true);
    const int end = trailer.indexOf("[Comments End]");
    return end < 0 ? trailer : trailer.left(end);
}

TEST(CommentsTable, ColoursFollowTheCommentBeforeAndTheCurrentIsTheNewest) {
    CommentsTable t;
    EXPECT_EQ(t.addComment("1", "a", CommentsTable::kRed), 1);
    EXPECT_EQ(t.Comments(1, CommentsTable::kColourField), "255");
    t.setComment(1, CommentsTable::kColourField, "65280");
    EXPECT_EQ(t.addComment("2", "b", CommentsTable::kWhite), 2);
    // White was passed, yet the comment takes 65280, the colour comment 1 was given after it was
    // added: the colour is looked up at the moment of adding.
    EXPECT_EQ(t.Comments(2, CommentsTable::kColourField), "65280");
    EXPECT_EQ(t.CurrentComment(), 2);
    EXPECT_EQ(t.CommentCount(), 2);
}

TEST(CommentsTable, AFullTableTakesNothingAndOverwritesNothing) {
    CommentsTable t;
    for (int i = 1; i <= CommentsTable::kMaxComments; ++i) {
        ASSERT_EQ(t.addComment(QString::number(i), QString("c%1").arg(i), CommentsTable::kWhite),
                  i);
    }
    // The last add left 1000 current. Moving to 17 lets the check below notice a refused add that
    // still changes the current comment.
    t.setCurrentComment(17);
    EXPECT_TRUE(t.isFull());
    // 0 means refused; it can't be mistaken for a comment, as numbers start at 1.
    EXPECT_EQ(t.addComment("9999", "late", CommentsTable::kRed), 0);
    EXPECT_EQ(t.CommentCount(), CommentsTable::kMaxComments);
    EXPECT_EQ(t.CurrentComment(), 17);
    EXPECT_EQ(t.Comments(1000, CommentsTable::kTextField), "c1000");
    EXPECT_EQ(t.Comments(1001, CommentsTable::kTextField), "");
}

// A reader that looked at the table at revision r knows each comment whose
// own revision is at most r as it stands: only a change of the comment
// itself, or another comment taking its number, moves its revision on.
TEST(CommentsTable, EachCommentsRevisionMovesOnlyWithItsOwnChanges) {
    CommentsTable t;
    for (int i = 1; i <= 4; ++i) t.addComment(QString::number(i), QString("c%1").arg(i), "0");
    const quint64 seen = *t.commentsRevision();
    auto changedSince = [&](int j) { return *t.commentRevision(j) > seen; };

    t.addComment("5", "c5", "0");
    t.setCurrentComment(2);
    t.setComment(3, CommentsTable::kTextField, "three");
    EXPECT_FALSE(changedSince(1));
    EXPECT_FALSE(changedSince(2)) << "becoming current changes no field";
    EXPECT_TRUE(changedSince(3));
    EXPECT_FALSE(changedSince(4));
    EXPECT_TRUE(changedSince(5));

    // A new mark is needed: 3 and 5 are already past the first one, so comparing with that would
    // prove nothing about the deletion.
    const quint64 before = *t.commentsRevision();
    t.deleteCurrent();  // comment 2: 3, 4 and 5 take the numbers 2, 3 and 4
    EXPECT_FALSE(*t.commentRevision(1) > before);
    for (int j = 2; j <= 4; ++j) EXPECT_TRUE(*t.commentRevision(j) > before) << j;
    EXPECT_EQ(t.commentRevision(0), std::nullopt);
    EXPECT_EQ(t.commentRevision(1001), std::nullopt);
}

TEST(CommentsTable, IndicesOutsideTheTableReadEmptyAndAreRefused) {
    CommentsTable t;
    const struct {
        int j;
        int field;
    } outside[] = {{0, 1}, {-1, 1}, {1001, 1}, {1, -1}, {1, 3}};
    for (const auto& o : outside) {
        SCOPED_TRACE(QString("%1,%2").arg(o.j).arg(o.field).toStdString());
        EXPECT_FALSE(t.setComment(o.j, o.field, "x"));
        EXPECT_EQ(t.Comments(o.j, o.field), "");
    }
}

TEST(CommentsTable, DeletingKeepsTheNumberingAsTheBarShowsIt) {
    struct Case {
        const char* name;
        int count;
        int current;
        QStringList texts;  // left afterwards
        int currentAfter;
    };
    // The current number stays if a comment moves up into it, otherwise it falls to the new last
    // one. Deleting 2 of 5 leaves 2 current, now c3; deleting 3 of 3 leaves 2; deleting the only
    // one leaves 0, no comment.
    const Case cases[] = {
        {"last of three", 3, 3, {"c1", "c2"}, 2},
        {"second of five", 5, 2, {"c1", "c3", "c4", "c5"}, 2},
        {"the only one", 1, 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentsTable t;
        for (int i = 1; i <= c.count; ++i) t.addComment("0", QString("c%1").arg(i), "1");
        t.setCurrentComment(c.current);
        ASSERT_TRUE(t.deleteCurrent());
        QStringList left;
        for (int j = 1; j <= t.CommentCount(); ++j)
            left << t.Comments(j, CommentsTable::kTextField);
        EXPECT_EQ(left, c.texts);
        EXPECT_EQ(t.CurrentComment(), c.currentAfter);
    }
    CommentsTable empty;
    EXPECT_FALSE(empty.deleteCurrent());
}

// TAB, CR and LF would split the comment's trailer line.
TEST(CommentsTable, LineBreaksAndTabsNeverReachTheTrailer) {
    CommentsTable t;
    // Each character is replaced singly, so CR LF becomes two blanks and the text keeps its
    // length.
    t.addComment("1.5", "first\tpart\r\nsecond", CommentsTable::kWhite);
    t.addComment("2", "plain", CommentsTable::kWhite);
    t.setComment(2, CommentsTable::kTextField, "edited\nline");
    EXPECT_EQ(commentsSection(t), QByteArray("[Comments]\r\n"
                                             "1.5\tfirst part  second\t16777215\r\n"
                                             "2\tedited line\t16777215\r\n"));
}

// Readers stop at NUL or 1Ah, or split lines at VT and FF: every control
// character becomes a blank, whichever way the text came in.
TEST(CommentsTable, EveryControlCharacterBecomesABlank) {
    QString all;
    for (ushort u = 0; u < 0x20; ++u) all += QChar(u);
    all += QChar(0x7F);
    // 32 characters below 0x20 and 0x7F make 33.
    const QString blanks(33, QLatin1Char(' '));
    // The neighbours of the control range stay as they are.
    const QString kept = QStringLiteral(" ~\u0080\u00A0\u00B5\u00FF");
    EXPECT_EQ(CommentsTable::sanitized(all), blanks);
    EXPECT_EQ(CommentsTable::sanitized(kept), kept);

    CommentsTable t;
    // NUL is added as a QChar because it would end a plain literal. The literals are split after
    // each hex escape, since a following c, d, e or f would be read as another digit of it.
    t.addComment("1",
                 QStringLiteral("a") + QChar(0) + "b\x1A" + "c\x0B" + "d\x0C" + "e\x1B" + "f\x7F",
                 CommentsTable::kWhite);
    t.addComment("2", "x", CommentsTable::kWhite);
    t.setComment(2, CommentsTable::kTextField, all + "end");
    EXPECT_EQ(t.Comments(1, CommentsTable::kTextField), QStringLiteral("a b c d e f "));
    EXPECT_EQ(t.Comments(2, CommentsTable::kTextField), blanks + "end");
    const QByteArray section = commentsSection(t);
    EXPECT_EQ(section, QByteArray("[Comments]\r\n"
                                  "1\ta b c d e f \t16777215\r\n"
                                  "2\t") +
                           blanks.toLatin1() + "end\t16777215\r\n");
}

TEST(CommentsTable, ClearEmptiesTheTableAndItsTrailerSection) {
    CommentsTable t;
    t.addComment("1", "a", CommentsTable::kWhite);
    t.clear();
    EXPECT_EQ(t.CommentCount(), 0);
    EXPECT_EQ(t.CurrentComment(), 0);
    EXPECT_EQ(t.currentCommentText(), "");
    // The section's heading is written even when there are no comments.
    EXPECT_EQ(commentsSection(t), QByteArray("[Comments]\r\n"));
    EXPECT_EQ(t.addComment("1", "b", CommentsTable::kRed), 1);
    EXPECT_EQ(t.Comments(1, CommentsTable::kColourField), "255");
}

// Red is the low byte, so 255 is pure red. Empty and negative texts give white, 0xFFFFFF. The way
// back writes plain decimal: 0x123456 is 1193046.
TEST(CommentsTable, ColourTextsAreWindowsColourValues) {
    const shell::DecimalChars dc = shell::DecimalChars::point();
    EXPECT_EQ(CommentsTable::colourValue("255", dc), 0x0000FFu);
    EXPECT_EQ(CommentsTable::colourValue("16777215", dc), 0xFFFFFFu);
    EXPECT_EQ(CommentsTable::colourValue("", dc), 0xFFFFFFu);
    EXPECT_EQ(CommentsTable::colourValue("-4", dc), 0xFFFFFFu);
    EXPECT_EQ(CommentsTable::colourText(0x123456), "1193046");
}

}  // namespace
