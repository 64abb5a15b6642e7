#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "recording/comments_table.h"
#include "shell/number_text.h"

class QLineEdit;
class QPushButton;

namespace platform {
class Dialogs;
}

namespace shell {
class StatusPanelBar;
}

namespace recording {

class DataBuffer;
class CommentsBar;

// The comment marks of the chart windows.
class CommentMarks {
public:
    virtual ~CommentMarks() = default;
    // Every chart window redraws its marks (`ShowCommentMarks`), loading a
    // mark for each comment that has none yet: at its next repaint, so that
    // comments in a burst cost no placement each.
    virtual void ShowCommentMarks() = 0;
    // Every chart window unloads its highest-numbered mark, or hides its
    // first, built-in mark when that is the only one.
    virtual void removeCommentMark() = 0;
};

// The one-line comment editor. While open it edits comment `CurrentComment`;
// it reports typing, colour choices and its closing back to the bar
// (`CommentsBar::editorTextChanged` and the others).
class CommentEditorView {
public:
    virtual ~CommentEditorView() = default;
    // The input box is shown.
    virtual bool isOpen() const = 0;
    // Shows the input box and the "O K" button with the caption, the text
    // (cursor behind its last character) and the background colour, centred
    // on the screen, without blocking the main window, and focuses the box.
    virtual void open(const QString& caption, const QString& text, const QColor& colour) = 0;
    // The editor turns to another current comment.
    virtual void follow(const QString& caption, const QString& text, const QColor& colour) = 0;
    virtual QString text() const = 0;
    // As the "O K" button: stores text and colour, then closes.
    virtual void accept() = 0;
};

// What every comment editor does with its input box: shows a comment's text
// (cursor behind its last character) and colour, paints the colour, and asks
// for a new one without blocking (a colour dialog, calling `chosen` only when
// one was chosen).
void showCommentInput(QLineEdit& input, const QString& text, const QColor& colour);
void setCommentInputColour(QLineEdit& input, const QColor& colour);
using CommentColourChooser =
    std::function<void(const QColor& current, std::function<void(const QColor&)> chosen)>;
CommentColourChooser colourDialogChooser(QWidget* parent);

// The comment editor window: an input box and an "O K" button. Each typed
// change stores the text in the current comment, Enter and closing the window
// act as "O K", a double click in the box offers a colour.
class CommentEditor : public QWidget, public CommentEditorView {
    Q_OBJECT
public:
    static constexpr int kOpenHeightTwips = 870;

    // Asks for a colour without blocking; calls `chosen` only when one was chosen.
    using ColourChooser = CommentColourChooser;

    explicit CommentEditor(CommentsBar& bar, QWidget* parent = nullptr);

    // A non-modal colour dialog unless set.
    void setColourChooser(ColourChooser chooser) { m_chooser = std::move(chooser); }

    bool isOpen() const override;
    void open(const QString& caption, const QString& text, const QColor& colour) override;
    void follow(const QString& caption, const QString& text, const QColor& colour) override;
    QString text() const override;
    void accept() override;

    QLineEdit* txtInput() const { return m_input; }
    QPushButton* cmdOK() const { return m_ok; }
    QColor background() const { return m_colour; }
    // A double click in the input box.
    void txtInput_DblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBackground(const QColor& colour);

    CommentsBar& m_bar;
    QLineEdit* m_input = nullptr;
    QPushButton* m_ok = nullptr;
    QColor m_colour = Qt::white;
    ColourChooser m_chooser;
};

// The comments bar `sbrComments` of the main window: browses the comments
// table, shows the current comment's number, time and text, and adds, edits
// and deletes comments. It drives the keyed panels the main window built
// ("Backward", "Current", "Forward", "Time", "Text", "Add", "Edit",
// "Delete") and answers their clicks.
//
// Comments made elsewhere (remote clients, scripts) come in through
// `addComment`, which shows them as an "Add" here would.
class CommentsBar : public QObject, public CommentSink {
    Q_OBJECT
public:
    // The references must outlive the object. `buffer` gives the time of a
    // comment added here (the newest row's time).
    CommentsBar(CommentsTable& table, shell::StatusPanelBar& bar, const DataBuffer& buffer,
                platform::Dialogs& dialogs, const shell::DecimalChars& dc,
                QObject* parent = nullptr);
    ~CommentsBar() override;

    // May be null (no chart windows yet).
    void setMarks(CommentMarks* marks) { m_marks = marks; }
    // Where a comment that the full table refused is told (the status bar and
    // the program log), with its time and text; unset: nowhere.
    void setRefusalNotice(std::function<void(const QString&)> notice) {
        m_refusalNotice = std::move(notice);
    }
    // Replaces the bar's own editor window; null: no editor.
    void setEditor(CommentEditorView* editor) {
        m_editor = editor;
        m_editorReplaced = true;
    }
    CommentEditorView* editor() const {
        return m_editorReplaced ? m_editor : static_cast<CommentEditorView*>(m_ownEditor.data());
    }
    // The editor window the bar made for itself.
    CommentEditor* ownEditor() const { return m_ownEditor.data(); }

    CommentsTable& table() { return m_table; }
    shell::StatusPanelBar& bar() { return m_bar; }

    // Shows the current comment in the bar, and in the editor when it is open.
    void UpdateComments();
    // Every chart window redraws its comment marks.
    void UpdateCommentMarks();
    // Opens the editor for comment `CurrentComment`.
    void EditComment();

    // The bar's panels, by key.
    void sbrComments_PanelClick(const QString& key);
    void sbrComments_PanelDblClick(const QString& key);

    // CommentSink: appends, shows the new comment as current and has the
    // charts draw its mark at their next repaint; 0 when the table is full,
    // which the refusal notice tells.
    int addComment(const QString& timeText, const QString& text,
                   const QString& firstColour) override;
    // Empties the table and blanks "Time" and "Text" (LOG file closed or new).
    void clearComments();

    // The time text of comment j: its minutes as hh:mm:ss.
    QString timeText(int j) const;
    // What the refusal notice says of a comment the full table did not take.
    QString refusalText(const QString& timeText, const QString& text) const;
    // "Comment " n " (" time text ")".
    QString editorCaption(int j) const;

    // What the editor reports.
    void editorTextChanged(const QString& text);
    void editorTextEdited(const QString& text);
    void editorColourChosen(const QColor& colour);
    void editorAccepted(const QString& text, const QColor& colour);

private:
    void add();
    void remove();
    void forward();
    void backward();
    void selectByNumber();
    void editTime();
    // The comment the editor writes to: the current one, 1 when there is none.
    int editedComment() const;
    QColor colour(int j) const;
    void setPanel(const QString& key, const QString& text);
    void showTimeAndText();
    void showCurrentNumber();
    void editorFollows();
    QWidget* dialogParent() const;

    CommentsTable& m_table;
    shell::StatusPanelBar& m_bar;
    const DataBuffer& m_buffer;
    platform::Dialogs& m_dialogs;
    shell::DecimalChars m_dc;
    CommentMarks* m_marks = nullptr;
    std::function<void(const QString&)> m_refusalNotice;
    QPointer<CommentEditor> m_ownEditor;
    CommentEditorView* m_editor = nullptr;
    bool m_editorReplaced = false;
};

}  // namespace recording
