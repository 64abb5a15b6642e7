/*
 * Tests the comments bar: clicks on keyed panels add, browse, edit and delete entries of a
 * CommentsTable, and a small editor window writes the text. The fixture mostly calls the bar's
 * click handlers directly, answers the dialogs in advance through ScriptedDialogs, and reads the
 * result back from three places that must agree: the table, the panel texts and the editor.
 * Comments are numbered from 1 in the order of adding, with 0 as the current number when there are
 * none. Times are stored as text in minutes and shown as hours, minutes and seconds.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "platform/dialogs.h"
#include "recording/comments_bar.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "shell/status_panel_bar.h"

using recording::CommentEditor;
using recording::CommentsBar;
using recording::CommentsTable;

namespace {

// Counts the requests to draw or remove marks, so that a test can tell a needless redraw from a
// missing one.
class FakeMarks : public recording::CommentMarks {
public:
    void ShowCommentMarks() override { ++shown; }
    void removeCommentMark() override { ++removed; }
    int shown = 0;
    int removed = 0;
};

// The bar as the main window builds it: eight keyed panels in order.
std::unique_ptr<shell::StatusPanelBar> makeBar() {
    // The first argument is the key by which the tests and the bar address a panel, so it has to
    // match the names passed to click() and panel().
    auto bar = std::make_unique<shell::StatusPanelBar>();
    bar->addPanel("Backward", "", "Back");
    bar->addPanel("Current", "0", "Comment Number", 0, 30);
    bar->addPanel("Forward", "", "Next");
    bar->addPanel("Time", "0 s", "Comment time", 0, 70);
    bar->addPanel("Text", "", "Comment", 1);
    bar->addPanel("Add", "", "Add new Comment");
    bar->addPanel("Edit", "", "Edit Comment");
    bar->addPanel("Delete", "", "Delete Comment");
    return bar;
}

class CommentsBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The newest of the five rows has the time 1.5, which "Add" takes for a new comment.
        buffer->setRows(5);
        buffer->setRowTime(5, 1.5f);  // 90 s
        comments.setMarks(&marks);
    }

    QString panel(const char* key) const { return bar->panel(key)->text(); }
    QString panels() const { return panel("Current") + "|" + panel("Time") + "|" + panel("Text"); }
    CommentEditor& editor() { return *comments.ownEditor(); }
    void click(const char* key) { comments.sbrComments_PanelClick(key); }
    void dblClick(const char* key) { comments.sbrComments_PanelDblClick(key); }

    // Adds comments through the bar, typing each text and pressing Enter.
    void addTyped(const QStringList& texts) {
        // The editor must be open before the keys are sent and closed after Enter, otherwise the
        // text of one round could end up in the comment of another.
        for (const QString& text : texts) {
            click("Add");
            ASSERT_TRUE(editor().isOpen());
            QTest::keyClicks(editor().txtInput(), text);
            QTest::keyClick(editor().txtInput(), Qt::Key_Return);
            ASSERT_FALSE(editor().isOpen());
        }
    }
    QStringList texts() const {
        QStringList out;
        for (int j = 1; j <= table.CommentCount(); ++j) {
            out << table.Comments(j, CommentsTable::kTextField);
        }
        return out;
    }

    std::unique_ptr<shell::StatusPanelBar> bar = makeBar();
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    platform::ScriptedDialogs dialogs;
    CommentsTable table;
    FakeMarks marks;
    // Built from the objects above, so it has to be declared after them.
    CommentsBar comments{table, *bar, *buffer, dialogs, shell::DecimalChars::point()};
};

TEST_F(CommentsBarTest, OnAnEmptyTableOnlyAddDoesAnything) {
    for (const char* key : {"Backward", "Current", "Forward", "Time", "Text", "Edit", "Delete"}) {
        SCOPED_TRACE(key);
        click(key);
        dblClick(key);
    }
    EXPECT_TRUE(dialogs.asked().empty());
    // Still the texts given by makeBar(): nothing has rewritten the panels, as an emptied table
    // would show no "0 s".
    EXPECT_EQ(panels(), "0|0 s|");
    EXPECT_FALSE(editor().isOpen());
    EXPECT_EQ(marks.shown + marks.removed, 0);

    click("Add");
    EXPECT_EQ(table.CommentCount(), 1);
    EXPECT_TRUE(editor().isOpen());
}

TEST_F(CommentsBarTest, AddOpensTheEditorAtTheNewestRowTimeAndTypingStoresTheText) {
    click("Add");
    EXPECT_EQ(table.Comments(1, CommentsTable::kTimeField), "1.5");
    // White: 255 + 256 * 255 + 65536 * 255, with red in the lowest byte.
    EXPECT_EQ(table.Comments(1, CommentsTable::kColourField), "16777215");
    EXPECT_EQ(editor().windowTitle(), "Comment 1 (00:01:30)");
    EXPECT_TRUE(editor().cmdOK()->isVisibleTo(&editor()));
    EXPECT_EQ(editor().height(), 870 / 15);
    EXPECT_EQ(panels(), "1|00:01:30|");

    QTest::keyClicks(editor().txtInput(), "pH up");
    // Every key stores, before the editor is closed.
    EXPECT_EQ(table.Comments(1, CommentsTable::kTextField), "pH up");
    EXPECT_EQ(panel("Text"), "pH up");
    // Keys store the text but leave the marks alone; they are drawn once, when the editor closes.
    EXPECT_EQ(marks.shown, 0);
    QTest::keyClick(editor().txtInput(), Qt::Key_Return);
    EXPECT_FALSE(editor().isOpen());
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(marks.shown, 1);
}

TEST_F(CommentsBarTest, ANewCommentTakesTheColourOfTheOneBefore) {
    // The chooser is replaced by one that answers at once, so no colour dialog opens.
    editor().setColourChooser([](const QColor&, std::function<void(const QColor&)> chosen) {
        chosen(QColor(0, 0, 255));  // blue: 65536 * 255
    });
    click("Add");
    QTest::mouseDClick(editor().txtInput(), Qt::LeftButton);
    EXPECT_EQ(table.Comments(1, CommentsTable::kColourField), "16711680");
    EXPECT_EQ(editor().background(), QColor(0, 0, 255));
    editor().close();  // closing acts as "O K"
    EXPECT_FALSE(editor().isOpen());
    EXPECT_EQ(table.Comments(1, CommentsTable::kColourField), "16711680");

    click("Add");
    EXPECT_EQ(table.Comments(2, CommentsTable::kColourField), "16711680");
    EXPECT_EQ(editor().background(), QColor(0, 0, 255));
}

TEST_F(CommentsBarTest, AFullTableTakesNoMoreWhicheverIsCurrent) {
    for (int i = 1; i <= CommentsTable::kMaxComments; ++i) table.addComment("0", "x", "0");
    // First, middle and last: a refused "Add" must neither overwrite an entry nor move the current
    // number.
    for (int current : {1, 500, 1000}) {
        SCOPED_TRACE(current);
        table.setCurrentComment(current);
        click("Add");
        EXPECT_EQ(table.CommentCount(), CommentsTable::kMaxComments);
        EXPECT_EQ(table.CurrentComment(), current);
        EXPECT_FALSE(editor().isOpen());
    }
}

// A comment from elsewhere that the full table refuses is told with its time
// and text; the bar's own "Add" on a full table stays silent, as it loses no
// text.
TEST_F(CommentsBarTest, ARefusedCommentFromElsewhereIsToldWithItsTimeAndText) {
    QStringList told;
    comments.setRefusalNotice([&told](const QString& text) { told << text; });
    for (int i = 1; i <= CommentsTable::kMaxComments; ++i) table.addComment("0", "x", "0");
    click("Add");
    EXPECT_TRUE(told.isEmpty());
    // 0 stands for refused; an accepted comment returns its number, which starts at 1.
    EXPECT_EQ(comments.addComment("1.5", "too late", "255"), 0);
    EXPECT_EQ(told, QStringList{"Comment not added, the comments table is full (1000 comments): "
                                "00:01:30 too late"});
    EXPECT_EQ(table.Comments(1000, CommentsTable::kTextField), "x");
}

TEST_F(CommentsBarTest, DeleteAsksAndKeepsTheNumberingOfTheRest) {
    struct Case {
        const char* name;
        int count;
        int current;
        QString shownAfter;  // Current|Time|Text
        QStringList left;
    };
    // After a deletion the number stays and the next comment moves up into it: deleting 2 of 5
    // shows c3 as number 2. Only when the last one goes does the number drop, from 3 to 2, or to 0
    // when none is left.
    const Case cases[] = {
        {"last of three", 3, 3, "2|00:01:30|c2", {"c1", "c2"}},
        {"second of five", 5, 2, "2|00:01:30|c3", {"c1", "c3", "c4", "c5"}},
        {"the only one", 1, 1, "0||", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.clear();
        // Assigned in place, as the bar keeps the pointer given in SetUp().
        marks = {};
        for (int i = 1; i <= c.count; ++i) table.addComment("1.5", QString("c%1").arg(i), "0");
        table.setCurrentComment(c.current);
        dialogs.answer(platform::Answer::Yes);
        click("Delete");
        EXPECT_EQ(dialogs.asked().back().message.text,
                  QString("Delete comment %1: c%1 ?").arg(c.current));
        EXPECT_EQ(dialogs.asked().back().message.buttons, platform::MessageButtons::YesNo);
        // Enter keeps the comment.
        EXPECT_EQ(platform::defaultAnswer(dialogs.asked().back().message), platform::Answer::No);
        EXPECT_EQ(dialogs.asked().back().message.title, platform::Dialogs::programTitle());
        EXPECT_EQ(panels(), c.shownAfter);
        EXPECT_EQ(texts(), c.left);
        EXPECT_EQ(marks.removed, 1);
        EXPECT_EQ(marks.shown, 1);
    }

    // The last case left the table empty, so "kept" is its only entry.
    dialogs.answer(platform::Answer::No);
    table.addComment("0", "kept", "0");
    click("Delete");
    EXPECT_EQ(texts(), QStringList{"kept"});
}

// The order shows in the result: if the text were stored after the deletion, "changed" could land
// in comment 1, which is then the current one.
TEST_F(CommentsBarTest, DeleteWithTheEditorOpenStoresItsTextFirst) {
    addTyped({"one", "two"});
    click("Edit");
    editor().txtInput()->setText("changed");  // not typed: not yet stored
    dialogs.answer(platform::Answer::Yes);
    click("Delete");
    EXPECT_FALSE(editor().isOpen());
    EXPECT_EQ(texts(), QStringList{"one"});
}

TEST_F(CommentsBarTest, SelectByNumberRoundsAndClamps) {
    for (int i = 1; i <= 7; ++i) table.addComment("0", QString("c%1").arg(i), "0");
    struct Case {
        std::optional<QString> answer;
        int selected;  // from comment 5
    };
    // Halves go to the even number, so 2.5 selects 2 and 3.5 selects 4. Numbers outside 1 to 7 are
    // clamped, even one too large for a 32-bit int. Blanks around a number are ignored; text that
    // is no number, an empty answer and a cancel leave comment 5 selected.
    const Case cases[] = {
        {QString("0"), 1},   {QString("-5"), 1},  {QString("99999999999"), 7},
        {QString("2.5"), 2}, {QString("3.5"), 4}, {QString(" 6 "), 6},
        {QString("abc"), 5}, {QString(""), 5},    {std::nullopt, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("<cancel>").toStdString());
        table.setCurrentComment(5);
        comments.UpdateComments();
        dialogs.answerInput(c.answer);
        dblClick("Current");
        const platform::InputRequest& asked = dialogs.asked().back().input;
        EXPECT_EQ(asked.prompt, "Enter comment Nr");
        EXPECT_EQ(asked.title, "Select comment");
        EXPECT_EQ(asked.defaultText, "5");
        EXPECT_EQ(table.CurrentComment(), c.selected);
        EXPECT_EQ(panel("Current"), QString::number(c.selected));
        EXPECT_EQ(panel("Text"), QString("c%1").arg(c.selected));
    }
}

TEST_F(CommentsBarTest, EditTimeKeepsTheNumbering) {
    for (int i = 1; i <= 3; ++i) table.addComment(QString::number(i), QString("c%1").arg(i), "0");
    table.setCurrentComment(2);
    comments.UpdateComments();

    // Five minutes, later than comment 3 at three minutes, and still this remains comment 2.
    dialogs.answerInput(QString("05:00"));
    dblClick("Time");
    const platform::InputRequest& asked = dialogs.asked().back().input;
    EXPECT_EQ(asked.prompt, "seconds or mm:ss or hh:mm:ss or dd:hh:mm:ss");
    EXPECT_EQ(asked.title, "Edit comment time");
    EXPECT_EQ(asked.defaultText, "00:02:00");
    EXPECT_EQ(table.Comments(2, CommentsTable::kTimeField), "5");
    EXPECT_EQ(panel("Time"), "00:05:00");
    EXPECT_EQ(marks.shown, 1);

    click("Forward");
    EXPECT_EQ(panels(), "3|00:03:00|c3");

    dialogs.answerInput(std::nullopt);
    dblClick("Time");
    EXPECT_EQ(table.Comments(3, CommentsTable::kTimeField), "3");
}

TEST_F(CommentsBarTest, BrowsingStopsAtBothEndsAndTheOpenEditorFollows) {
    addTyped({"a", "b", "c"});
    click("Forward");
    EXPECT_EQ(panels(), "3|00:01:30|c");
    // A colour of its own lets the background show that the editor has really moved to this
    // comment.
    table.setComment(1, CommentsTable::kColourField, "255");

    click("Edit");
    QTest::keyClicks(editor().txtInput(), "!");
    EXPECT_EQ(table.Comments(3, CommentsTable::kTextField), "c!");
    click("Backward");
    click("Backward");
    EXPECT_EQ(panels(), "1|00:01:30|a");
    EXPECT_EQ(editor().windowTitle(), "Comment 1 (00:01:30)");
    EXPECT_EQ(editor().text(), "a");
    EXPECT_EQ(editor().background(), QColor(255, 0, 0));
    // Held back to show that a click at the first comment does not draw the marks again.
    const int shown = marks.shown;
    click("Backward");
    EXPECT_EQ(marks.shown, shown);
    EXPECT_EQ(panel("Current"), "1");
    QTest::keyClicks(editor().txtInput(), "1");
    EXPECT_EQ(texts(), (QStringList{"a1", "b", "c!"}));
}

TEST_F(CommentsBarTest, BackwardFromTheLastKeepsTheEditorsText) {
    addTyped({"a", "b"});
    click("Edit");
    // setText() sends no key, so only leaving the comment can store this text.
    editor().txtInput()->setText("b edited");
    click("Backward");
    EXPECT_EQ(table.Comments(2, CommentsTable::kTextField), "b edited");
    EXPECT_EQ(editor().text(), "a");
}

// A comment from elsewhere while the editor is open: the editor turns to it,
// so that the next key typed does not overwrite it.
TEST_F(CommentsBarTest, ACommentFromElsewhereIsShownAndNotOverwritten) {
    addTyped({"mine"});
    click("Edit");
    // 2.25 minutes are 135 s, hence 00:02:15. The result is the new comment's number.
    EXPECT_EQ(comments.addComment("2.25", "remote", CommentsTable::kRed), 2);
    EXPECT_EQ(panels(), "2|00:02:15|remote");
    EXPECT_EQ(editor().windowTitle(), "Comment 2 (00:02:15)");
    QTest::keyClicks(editor().txtInput(), "!");
    EXPECT_EQ(texts(), (QStringList{"mine", "remote!"}));
    EXPECT_GE(marks.shown, 1);
}

// Goes through the panels' own mouse events, so it also covers the connection from the panels to
// the handlers that the other tests call directly.
TEST_F(CommentsBarTest, PanelsAnswerRealClicks) {
    bar->show();
    QTest::mouseClick(bar->panel("Add"), Qt::LeftButton);
    EXPECT_EQ(table.CommentCount(), 1);
    QTest::keyClick(editor().txtInput(), Qt::Key_Return);
    dialogs.answerInput(QString("1"));
    QTest::mouseDClick(bar->panel("Current"), Qt::LeftButton);
    // A simulated double click contains a plain press and release as well, which must not open a
    // second dialog.
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

TEST_F(CommentsBarTest, TheTrailerListsTheCommentsInTheOrderTheyWereAdded) {
    addTyped({"first", "second", "third"});
    table.setCurrentComment(2);
    // A plain number means seconds: 10 / 60 gives 0.166666666666667 minutes in the trailer.
    dialogs.answerInput(QString("10"));
    dblClick("Time");  // a later time does not reorder
    comments.addComment("0.5", "from a client", CommentsTable::kRed);
    table.setCurrentComment(1);
    dialogs.answer(platform::Answer::Yes);
    click("Delete");

    recording::TrailerSources sources;
    sources.comments = &table;
    const QByteArray trailer = recording::trailerBytes(sources, true);
    // The lines keep the order of adding, though the times run 0.17, 1.5, 0.5. Only the start is
    // compared, as more may follow the comments.
    EXPECT_TRUE(
        trailer.startsWith("[Comments]\r\n"
                           "0.166666666666667\tsecond\t16777215\r\n"
                           "1.5\tthird\t16777215\r\n"
                           "0.5\tfrom a client\t16777215\r\n"
                           "[Comments End]\r\n"))
        << trailer.left(200).toStdString();
}

// Number 0 with a blank time and text is the same state as after deleting the only comment.
TEST_F(CommentsBarTest, ClearingEmptiesTheTableAndBlanksTheBar) {
    addTyped({"x"});
    comments.clearComments();
    EXPECT_EQ(table.CommentCount(), 0);
    EXPECT_EQ(panels(), "0||");
}

}  // namespace
