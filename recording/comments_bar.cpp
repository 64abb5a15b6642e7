/*
 * Lets the user browse, add, edit, recolour, retime and delete the comments of a recording from a
 * panel bar, with a small tool window for text and colour. Panel clicks arrive as string keys and
 * become actions on the shared comments table, whose current comment decides what the panels, the
 * editor and the chart marks show. An action first changes the table or its current number, then
 * refreshes the panels and, where needed, the open editor and the marks. Typed text and chosen
 * colours go straight back into the table, so the editor has to be moved along whenever the
 * current comment changes.
 */
#include "recording/comments_bar.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "platform/dialogs.h"
#include "recording/data_buffer.h"
#include "shell/status_panel_bar.h"
#include "shell/text_limits.h"
#include "shell/time_span.h"

namespace recording {

namespace {

// 1440 twips to the inch at 96 pixels to the inch.
constexpr int kTwipsPerPixel = 15;

// Keys of the panels in the bar. The click handlers compare against them and setPanel looks panels
// up by them, so they must match the keys the bar was built with.
const QString kBackward = QStringLiteral("Backward");
const QString kCurrent = QStringLiteral("Current");
const QString kForward = QStringLiteral("Forward");
const QString kTime = QStringLiteral("Time");
const QString kText = QStringLiteral("Text");
const QString kAdd = QStringLiteral("Add");
const QString kEdit = QStringLiteral("Edit");
const QString kDelete = QStringLiteral("Delete");

// Red sits in the lowest byte, then green, then blue: 255 gives pure red and 16711680 pure blue.
// Bits above the lower 24 are ignored.
QColor colourOfValue(quint32 value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The inverse of colourOfValue: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is
// lost.
quint32 valueOfColour(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

}  // namespace

// ---- Comment editor ------------------------------------------------------------

void setCommentInputColour(QLineEdit& input, const QColor& colour) {
    // Base is the palette role a line edit paints its background with; the text colour stays as it
    // was.
    QPalette p = input.palette();
    p.setColor(QPalette::Base, colour);
    input.setPalette(p);
}

void showCommentInput(QLineEdit& input, const QString& text, const QColor& colour) {
    input.setText(text);
    input.setCursorPosition(text.size());
    setCommentInputColour(input, colour);
}

// The dialog opens without blocking, so the chooser returns before a colour is picked. Cancelling
// never calls `chosen`, because colorSelected is emitted on acceptance alone. The guarded pointer
// covers a parent destroyed before the chooser is used; the dialog then opens without one.
CommentColourChooser colourDialogChooser(QWidget* parent) {
    QPointer<QWidget> owner(parent);
    return [owner](const QColor& current, std::function<void(const QColor&)> chosen) {
        auto* dialog = new QColorDialog(current, owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QColorDialog::colorSelected, dialog,
                         [chosen = std::move(chosen)](const QColor& c) { chosen(c); });
        dialog->open();
    };
}

CommentEditor::CommentEditor(CommentsBar& bar, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_bar(bar) {
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("txtInput"));
    m_input->installEventFilter(this);
    m_ok = new QPushButton(QStringLiteral("O K"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    row->addWidget(m_input, 1);
    row->addWidget(m_ok);
    // The hidden input field marks the editor as closed; isOpen reads exactly this.
    m_input->hide();
    m_ok->hide();
    setBackground(m_colour);

    // textChanged also fires for text set by the program, so the bar's text panel follows both
    // typing and a switch to another comment.
    connect(m_input, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_bar.editorTextChanged(text); });
    // textEdited fires for the user's edits alone. Storing on this signal keeps setText in `open`
    // and `follow` from writing to the table.
    connect(m_input, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_bar.editorTextEdited(text); });
    connect(m_input, &QLineEdit::returnPressed, this, &CommentEditor::accept);
    connect(m_ok, &QPushButton::clicked, this, &CommentEditor::accept);

    m_chooser = colourDialogChooser(this);
}

// isHidden asks for the field's own hidden flag, so the answer does not depend on whether the
// window around it is visible.
bool CommentEditor::isOpen() const { return !m_input->isHidden(); }

// Shows the fields before the window, fills them and centres the window on its screen. The colour
// is remembered separately because showCommentInput paints the field without touching m_colour,
// which `accept` reports later.
void CommentEditor::open(const QString& caption, const QString& text, const QColor& colour) {
    m_input->show();
    m_ok->show();
    setWindowTitle(caption);
    showCommentInput(*m_input, text, colour);
    m_colour = colour;
    resize(width(), kOpenHeightTwips / kTwipsPerPixel);
    if (const QScreen* s = screen()) {
        const QRect g = s->geometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    show();
    raise();
    activateWindow();
    m_input->setFocus();
}

// Switches an open editor to another comment without raising the window or taking the focus.
void CommentEditor::follow(const QString& caption, const QString& text, const QColor& colour) {
    setWindowTitle(caption);
    m_input->setText(text);
    setBackground(colour);
}

QString CommentEditor::text() const { return m_input->text(); }

// O K, Enter and closing the window all end here, so there is no way to leave the editor that
// discards the text. The fields are hidden before the report, which makes isOpen false and a
// repeated call harmless; the hidden field still holds its text.
void CommentEditor::accept() {
    if (!isOpen()) return;
    m_input->hide();
    m_ok->hide();
    hide();
    m_bar.editorAccepted(m_input->text(), m_colour);
}

void CommentEditor::txtInput_DblClick() {
    if (!m_chooser) return;
    QPointer<CommentEditor> self(this);
    // The answer may come after the editor is gone, hence the guarded pointer. setBackground also
    // updates m_colour, so a later `accept` reports the new colour and not the old one.
    m_chooser(m_colour, [self](const QColor& c) {
        if (!self || !c.isValid()) return;
        self->setBackground(c);
        self->m_bar.editorColourChosen(c);
    });
}

void CommentEditor::closeEvent(QCloseEvent* event) {
    accept();
    QWidget::closeEvent(event);
}

bool CommentEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::MouseButtonDblClick) {
        txtInput_DblClick();
        // Swallows the double click, which would otherwise select a word in the field.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CommentEditor::setBackground(const QColor& colour) {
    m_colour = colour;
    setCommentInputColour(*m_input, colour);
}

// ---- Comments bar ----------------------------------------------------------------

CommentsBar::CommentsBar(CommentsTable& table, shell::StatusPanelBar& bar, const DataBuffer& buffer,
                         platform::Dialogs& dialogs, const shell::DecimalChars& dc, QObject* parent)
    : QObject(parent), m_table(table), m_bar(bar), m_buffer(buffer), m_dialogs(dialogs), m_dc(dc) {
    connect(&m_bar, &shell::StatusPanelBar::panelClick, this, &CommentsBar::sbrComments_PanelClick);
    connect(&m_bar, &shell::StatusPanelBar::panelDblClick, this,
            &CommentsBar::sbrComments_PanelDblClick);
    // A comment is plain text, never markup.
    if (shell::StatusPanel* text = m_bar.panel(kText)) text->setTextFormat(Qt::PlainText);
    // The bar's window is the Qt parent, so it may destroy the editor before this object's
    // destructor runs.
    m_ownEditor = new CommentEditor(*this, m_bar.window());
}

CommentsBar::~CommentsBar() {
    // The editor window calls back into this object.
    delete m_ownEditor.data();
}

// ---- Public operations ------------------------------------------------------------

void CommentsBar::UpdateComments() {
    showCurrentNumber();
    showTimeAndText();
    editorFollows();
}

void CommentsBar::UpdateCommentMarks() {
    if (m_marks) m_marks->ShowCommentMarks();
}

// Callers make sure that a current comment exists. The panels are refreshed even when there is no
// editor to open.
void CommentsBar::EditComment() {
    const int n = m_table.CurrentComment();
    if (CommentEditorView* ed = editor()) {
        ed->open(editorCaption(n), m_table.Comments(n, CommentsTable::kTextField), colour(n));
    }
    showTimeAndText();
    showCurrentNumber();
}

// Unknown keys are ignored. Current, Time and Text react to a double click instead.
void CommentsBar::sbrComments_PanelClick(const QString& key) {
    if (key == kBackward) {
        backward();
    } else if (key == kForward) {
        forward();
    } else if (key == kAdd) {
        add();
    } else if (key == kEdit) {
        if (!m_table.isEmpty()) EditComment();
    } else if (key == kDelete) {
        remove();
    }
}

void CommentsBar::sbrComments_PanelDblClick(const QString& key) {
    if (key == kCurrent) {
        selectByNumber();
    } else if (key == kTime) {
        editTime();
    } else if (key == kText) {
        if (!m_table.isEmpty()) EditComment();
    }
}

// Returns the number of the new comment, or 0 when the table refused it.
int CommentsBar::addComment(const QString& timeText, const QString& text,
                            const QString& firstColour) {
    const int n = m_table.addComment(timeText, text, firstColour);
    if (n == 0) {
        // The comment would be lost without a word: its text goes where it stays.
        if (m_refusalNotice) m_refusalNotice(refusalText(timeText, text));
        return 0;
    }
    showCurrentNumber();
    showTimeAndText();
    // An open editor writes to the current comment: it must show the new one,
    // or the next key typed would overwrite it with the old comment's text.
    editorFollows();
    UpdateCommentMarks();
    return n;
}

// Empties the table and the panels; redrawing the chart marks is a separate call.
void CommentsBar::clearComments() {
    m_table.clear();
    setPanel(kTime, QString());
    setPanel(kText, QString());
    showCurrentNumber();
}

QString CommentsBar::timeText(int j) const {
    return shell::formatMinutes(m_table.timeMinutes(j, m_dc), m_dc);
}

QString CommentsBar::refusalText(const QString& timeText, const QString& text) const {
    const QString at = shell::formatMinutes(shell::readNumber(timeText, m_dc), m_dc);
    // The last two values go in together: with one `arg` after the other, a "%3" inside an
    // inserted text would be taken for a placeholder.
    return QStringLiteral("Comment not added, the comments table is full (%1 comments): %2 %3")
        .arg(CommentsTable::kMaxComments)
        .arg(at, text);
}

QString CommentsBar::editorCaption(int j) const {
    return QStringLiteral("Comment %1 (%2)").arg(j).arg(timeText(j));
}

// ---- What the editor reports ----------------------------------------------------

void CommentsBar::editorTextChanged(const QString& text) { setPanel(kText, text); }

// Stores the text at every edit, so the table is current before O K is pressed. The chart marks
// wait for editorAccepted.
void CommentsBar::editorTextEdited(const QString& text) {
    m_table.setComment(editedComment(), CommentsTable::kTextField, text);
}

void CommentsBar::editorColourChosen(const QColor& colour) {
    m_table.setComment(editedComment(), CommentsTable::kColourField,
                       CommentsTable::colourText(valueOfColour(colour)));
}

void CommentsBar::editorAccepted(const QString& text, const QColor& colour) {
    const int j = editedComment();
    m_table.setComment(j, CommentsTable::kTextField, text);
    m_table.setComment(j, CommentsTable::kColourField,
                       CommentsTable::colourText(valueOfColour(colour)));
    UpdateCommentMarks();
}

// ---- Panel actions ----------------------------------------------------------------

void CommentsBar::add() {
    // The new comment takes the time of the row numbered Rows() and starts white and empty, then
    // opens for editing.
    if (m_table.isFull()) return;
    const QString time = shell::singleText(m_buffer.RowTime(m_buffer.Rows()), m_dc);
    if (m_table.addComment(time, QString(), CommentsTable::kWhite) == 0) return;
    EditComment();
}

void CommentsBar::remove() {
    if (m_table.isEmpty()) return;
    const int n = m_table.CurrentComment();
    platform::MessageRequest ask;
    ask.text = QStringLiteral("Delete comment %1: %2 ?")
                   .arg(n)
                   .arg(shell::excerpt(m_table.Comments(n, CommentsTable::kTextField)));
    ask.buttons = platform::MessageButtons::YesNo;
    ask.defaultButton = platform::Answer::No;
    if (m_dialogs.message(dialogParent(), ask) != platform::Answer::Yes) return;
    // The editor stores what it holds into the comment before it goes.
    if (CommentEditorView* ed = editor(); ed && ed->isOpen()) ed->accept();
    // After the deletion the current number stands for another comment or none, so an editor still
    // open here would store the deleted text in the wrong place.
    if (!m_table.deleteCurrent()) return;
    if (m_table.isEmpty()) {
        setPanel(kTime, QString());
        setPanel(kText, QString());
    } else {
        showTimeAndText();
    }
    if (m_marks) m_marks->removeCommentMark();
    showCurrentNumber();
    UpdateCommentMarks();
}

// Stops at the last comment without wrapping; an empty table has nothing to step to.
void CommentsBar::forward() {
    const int n = m_table.CurrentComment();
    if (n >= m_table.CommentCount()) return;
    m_table.setCurrentComment(n + 1);
    showTimeAndText();
    editorFollows();
    showCurrentNumber();
    UpdateCommentMarks();
}

void CommentsBar::backward() {
    const int n = m_table.CurrentComment();
    if (n <= 1) return;
    CommentEditorView* ed = editor();
    // Leaving the last comment stores the editor's text first. This must precede setCurrentComment
    // and editorFollows, which replaces the field's content with the previous comment's text.
    if (ed && ed->isOpen() && n == m_table.CommentCount()) {
        m_table.setComment(n, CommentsTable::kTextField, ed->text());
    }
    m_table.setCurrentComment(n - 1);
    showTimeAndText();
    editorFollows();
    showCurrentNumber();
    UpdateCommentMarks();
}

void CommentsBar::selectByNumber() {
    if (m_table.isEmpty()) return;
    platform::InputRequest ask;
    ask.prompt = QStringLiteral("Enter comment Nr");
    ask.title = QStringLiteral("Select comment");
    ask.defaultText = QString::number(m_table.CurrentComment());
    const std::optional<QString> answer = m_dialogs.input(dialogParent(), ask);
    if (!answer) return;
    bool ok = false;
    const double value = shell::readNumber(*answer, m_dc, &ok);
    // NaN would pass both range comparisons below and reach the cast to int, which is undefined
    // for it.
    if (!ok || std::isnan(value)) return;
    // Halves go to the even neighbour, as the old whole-number conversion does.
    const double rounded = std::nearbyint(value);
    const int count = m_table.CommentCount();
    // The range is applied while the value is still a double, so a huge entry cannot overflow the
    // cast. With 5 comments, 2.5 selects 2, 3.5 selects 4, 0 selects 1 and 9 selects 5.
    const int n = rounded < 1 ? 1 : (rounded > count ? count : static_cast<int>(rounded));
    m_table.setCurrentComment(n);
    showCurrentNumber();
    showTimeAndText();
    editorFollows();
    UpdateCommentMarks();
}

void CommentsBar::editTime() {
    if (m_table.isEmpty()) return;
    const int n = m_table.CurrentComment();
    platform::InputRequest ask;
    ask.prompt = QStringLiteral("seconds or mm:ss or hh:mm:ss or dd:hh:mm:ss");
    ask.title = QStringLiteral("Edit comment time");
    ask.defaultText = timeText(n);
    const std::optional<QString> answer = m_dialogs.input(dialogParent(), ask);
    if (!answer) return;
    const double minutes = shell::ParseTimeSpan(*answer, m_dc);
    // The table keeps the time as a number of minutes in text form. The panel is then filled from
    // the table, so it shows the uniform notation and not what was typed.
    m_table.setComment(n, CommentsTable::kTimeField, shell::doubleText(minutes, m_dc));
    setPanel(kTime, timeText(n));
    UpdateCommentMarks();
}

// ---- Helpers ----------------------------------------------------------------------

int CommentsBar::editedComment() const {
    // Comment numbers start at 1; with no current comment (0) the editor's reports are addressed
    // to number 1.
    const int n = m_table.CurrentComment();
    return n == 0 ? 1 : n;
}

QColor CommentsBar::colour(int j) const {
    return colourOfValue(
        CommentsTable::colourValue(m_table.Comments(j, CommentsTable::kColourField), m_dc));
}

// A bar without a panel of that key is left as it is.
void CommentsBar::setPanel(const QString& key, const QString& text) {
    if (shell::StatusPanel* p = m_bar.panel(key)) p->setText(text);
}

void CommentsBar::showTimeAndText() {
    const int n = m_table.CurrentComment();
    setPanel(kTime, timeText(n));
    setPanel(kText, m_table.Comments(n, CommentsTable::kTextField));
}

void CommentsBar::showCurrentNumber() {
    setPanel(kCurrent, QString::number(m_table.CurrentComment()));
}

// A closed editor stays closed. Callers change the current comment first, since caption, text and
// colour are all read from it here.
void CommentsBar::editorFollows() {
    CommentEditorView* ed = editor();
    if (!ed || !ed->isOpen()) return;
    const int n = m_table.CurrentComment();
    ed->follow(editorCaption(n), m_table.Comments(n, CommentsTable::kTextField), colour(n));
}

QWidget* CommentsBar::dialogParent() const { return m_bar.window(); }

}  // namespace recording
