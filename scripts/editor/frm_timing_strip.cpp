// The in-place editing of the script editor's event list: the edit strip over
// the selected row with its Class and Action lists, value boxes and "..."
// button, and the row keys that copy, cut, delete and paste steps.

#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

#include "comm/wire_protocol.h"
#include "platform/dialogs.h"
#include "scripts/editor/edit_strip_rules.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/runner/script_file.h"
#include "scripts/runner/script_model.h"
#include "shell/app_context.h"
#include "shell/helpers.h"
#include "shell/time_span.h"
#include "shell/tool_bar.h"
#include "shell/window_fit.h"
#include "shell/window_geometry.h"

namespace scripts {

namespace {

// Moves one step's values between three places: the list's cells, the boxes of the strip and the
// event table. ListView1_ItemClick loads the boxes from the selected row, Combo_Click and
// txtContent_Change write choices and typing back, and Timer3_Timer keeps the boxes over the row.
// Filling a value box from code raises the same signal as typing, so m_loading and a box's hidden
// state keep a load from being stored as an edit. The actions depend on the class, and the value
// boxes on both, so they are set up in that order. The row keys shift the table and then refill
// the list from it.
constexpr int kColumnCount = 6;
// These two texts are compared exactly with the action of a step, so they must match the spelling
// in the catalogue's action lists.
const QString kJumpTo = QStringLiteral("Jump to");
const QString kWait = QStringLiteral("Wait");
const QColor kBoxBack(192, 192, 255);

// Twips of the strip's layout from pixels of the list, and back.
int twips(int pixels) { return pixels * shell::kTwipsPerPixel; }
// The result is cut to whole pixels: anything less than one pixel becomes 0, which is why
// Timer3_Timer keeps the column widths at 1 or more.
int pixels(int twips) { return twips / shell::kTwipsPerPixel; }

void setBoxPalette(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, kBoxBack);
    p.setColor(QPalette::Button, kBoxBack);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    w->setPalette(p);
}

void setTextColour(QLineEdit* box, const QColor& colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colour);
    box->setPalette(p);
}

}  // namespace

// ListView1 and cmdEx must exist before this runs, since both are used here without a check. The
// strip is a child of the list's viewport, so its position is given in the same coordinates as the
// rows' rectangles.
void frmTiming::buildStrip() {
    QWidget* viewport = ListView1->viewport();
    frb = new QFrame(viewport);
    frb->setObjectName(QStringLiteral("frb"));
    frb->setFrameShape(QFrame::NoFrame);
    // Without this the frame would paint no background of its own, and the row's cells would show
    // through between the boxes.
    frb->setAutoFillBackground(true);
    QPalette back = frb->palette();
    back.setColor(QPalette::Window, back.color(QPalette::HighlightedText));
    frb->setPalette(back);
    for (int i = 0; i < 2; ++i) {
        QComboBox* combo = new QComboBox(frb);
        combo->setObjectName(QStringLiteral("Combo%1").arg(i));
        // A text the list does not offer (a server that is away, a chart that
        // is closed) is shown as it stands; only the list's items are chosen.
        combo->setEditable(true);
        combo->lineEdit()->setReadOnly(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(20);
        // The box is as narrow as its column; its list shows every entry whole.
        shell::keepPopupWide(combo);
        setBoxPalette(combo);
        // The activated signal comes only from a user's choice, not from setCurrentIndex or
        // setEditText. Loading the combos from a row therefore never runs Combo_Click; code that
        // wants its effect, such as setEventActions, must call it.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                [this, i] { Combo_Click(i); });
        Combo[std::size_t(i)] = combo;
    }
    for (int k = 0; k < 3; ++k) {
        auto* box = new QLineEdit(frb);
        box->setObjectName(QStringLiteral("txtContent%1").arg(k));
        box->setFrame(false);
        setBoxPalette(box);
        box->installEventFilter(this);
        // Unlike activated on the combos, textChanged is also raised by setText from code. Loads
        // must set m_loading first, while cmd_Click and setValueBoxText rely on the signal to get
        // their text stored in the row.
        connect(box, &QLineEdit::textChanged, this, [this, k] { txtContent_Change(k); });
        txtContent[std::size_t(k)] = box;
    }
    cmd = new QToolButton(frb);
    cmd->setObjectName(QStringLiteral("cmd"));
    connect(cmd, &QToolButton::clicked, this, &frmTiming::cmd_Click);
    resetCmd();
    frb->hide();
    cmdEx->raise();
}

// Row keys pressed in the list are consumed here, so the list does not act on them as well. Keys
// and double clicks in a value box are only observed: they go on to the base class and the box
// still handles them.
bool frmTiming::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        // Delete counts with any modifier, but C, X and V only with Ctrl alone. The keypad flag is
        // masked out first, so it does not spoil the comparison; Ctrl+Shift+C is not a row key.
        const bool rowKey = code == Qt::Key_Delete ||
                            ((code == Qt::Key_C || code == Qt::Key_X || code == Qt::Key_V) &&
                             (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier);
        if (rowKey) {
            ListView1_KeyDown(code, key->modifiers());
            return true;
        }
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (watched != txtContent[std::size_t(k)]) continue;
        if (event->type() == QEvent::KeyPress) {
            txtContent_KeyDown(k, static_cast<QKeyEvent*>(event)->key());
        } else if (event->type() == QEvent::KeyRelease) {
            txtContent_KeyUp(k);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            txtContent_DblClick(k);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Catalogue

CatalogueState frmTiming::catalogueState() const { return m_session.catalogueState(); }

// Shows a text whether or not the combo offers it. For an unknown text findText gives -1, and
// setting index -1 empties the edit field, so the text has to be put in after the index.
void frmTiming::setComboText(QComboBox* combo, const QString& text) {
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(at);
    combo->setEditText(text);
}

int frmTiming::fillClassList() {
    // The qualified name picks the free function that computes the entries; unqualified, the
    // member of the same name would be found.
    fillClasses(scripts::fillClassList(catalogueState()));
    return 1;
}

void frmTiming::fillClasses(const QStringList& list) {
    QComboBox* classes = Combo[0];
    classes->clear();
    classes->addItems(list);
    const QTreeWidgetItem* item = ListView1->currentItem();
    setComboText(classes, item ? item->text(1) : QString());
}

// Reads the class from Combo[0] and the stored action from the list cell, so both must be up to
// date before the call. A class without actions gives an empty list, for which value(0) is an
// empty text rather than an access out of range.
void frmTiming::rebuildActions(bool keepStored) {
    const QTreeWidgetItem* item = ListView1->currentItem();
    const QString stored = item ? item->text(2) : QString();
    QComboBox* actions = Combo[1];
    actions->clear();
    const QStringList list = eventActions(Combo[0]->currentText(), catalogueState());
    actions->addItems(list);
    if (keepStored || list.contains(stored)) {
        setComboText(actions, stored);
    } else {
        setComboText(actions, list.value(0));
    }
}

// Used after a change of class. Combo_Click(1) is called directly because selecting an entry from
// code raises no activated signal; it stores the action and sets up the value boxes.
int frmTiming::setEventActions() {
    rebuildActions(false);
    if (QTreeWidgetItem* item = ListView1->currentItem()) item->setText(2, Combo[1]->currentText());
    Combo_Click(1);
    return 1;
}

void frmTiming::Combo_Click(int index) {
    if (index < 0 || index > 1) return;
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return;
    const int row = selectedRow();
    EventTable& t = m_model.table();
    const int count = ListView1->topLevelItemCount();
    // Giving the last row a class appends an empty row below it, up to kMaxEventRows. With 5 rows
    // and row 5 selected, row 6 is added; the nested Combo_Click(1) then finds row 5 no longer
    // last and adds nothing more.
    if (ListView1->indexOfTopLevelItem(item) == count - 1 && !Combo[0]->currentText().isEmpty() &&
        count < kMaxEventRows) {
        // The row after the new step, empty in the list and in the table.
        auto* next = new QTreeWidgetItem(ListView1);
        next->setText(0, QString::number(count + 1));
        if (isStepRow(t, count + 1)) {
            for (int f = kClassField; f <= kJumpCounterField; ++f)
                t.setField(count + 1, f, QString());
        }
    }
    resetCmd();
    // Must come before the fields are stored, or the comparison would never find a difference.
    // Combo index 0 is compared with field 1 and index 1 with field 2.
    if (Combo[std::size_t(index)]->currentText() != t.field(row, index + 1))
        m_model.setChanged(true);
    t.setField(row, kClassField, Combo[0]->currentText());
    t.setField(row, kActionField, Combo[1]->currentText());
    item->setText(1, Combo[0]->currentText());
    item->setText(2, Combo[1]->currentText());
    // At this point the old action is already back in the list cell, where rebuildActions looks
    // for it. If the new class offers the same action it is kept, otherwise the first one offered
    // is taken.
    if (index == 0) {
        // The new class's actions; that choice sets up the boxes.
        setEventActions();
        return;
    }
    setUpValueBoxes(true);
    colourEventList();
}

// Brings the button back to its plain hidden state. applyValueBoxes only ever shows it, so this
// has to run before the boxes are set up for another action, or the previous action's button would
// remain.
void frmTiming::resetCmd() {
    cmd->hide();
    cmd->setText(QStringLiteral("..."));
    cmd->setToolTip(QString());
    cmd->setIcon(QIcon());
}

void frmTiming::setUpValueBoxes(bool emptyRow) {
    const std::optional<ValueBoxes> boxes =
        valueBoxes(Combo[0]->currentText(), Combo[1]->currentText(), catalogueState());
    if (boxes) {
        applyValueBoxes(*boxes, emptyRow);
        return;
    }
    // No rule knows this action (its server announced nothing, or no list
    // offers it any more): every value of the row stays open to edit.
    for (QLineEdit* box : txtContent) {
        box->show();
        box->setToolTip(QString());
    }
}

// Shows all three boxes and then drops the unused ones from the last to the first. With a count of
// 1, boxes 2 and 1 are hidden and box 0 stays; with 0 all three go. The action is read from the
// table, so a caller that changes it must store it first, as Combo_Click does.
void frmTiming::applyValueBoxes(const ValueBoxes& b, bool emptyRow) {
    if (b.button == ValueButton::Editor) {
        cmd->setText(QString());
        cmd->setIcon(shell::smallStandardIcon(style(), QStyle::SP_FileDialogContentsView));
        cmd->setToolTip(QStringLiteral("Command Editor"));
        cmd->show();
    } else if (b.button == ValueButton::File) {
        cmd->setToolTip(b.buttonToolTip);
        cmd->show();
    }
    for (std::size_t k = 0; k < 3; ++k) {
        txtContent[k]->show();
        txtContent[k]->setToolTip(b.labels[k]);
    }
    QTreeWidgetItem* item = ListView1->currentItem();
    const int row = selectedRow();
    EventTable& t = m_model.table();
    // A box is hidden before it is emptied, so its emptying writes nothing
    // back; what the row held there is emptied directly, when asked.
    const auto drop = [&](int k, bool emptyValue) {
        QLineEdit* box = txtContent[std::size_t(k)];
        box->hide();
        box->clear();
        if (!emptyRow || !emptyValue) return;
        t.setField(row, kValue1Field + k, QString());
        if (item) item->setText(3 + k, QString());
    };
    if (b.count >= 3) return;
    // The third value is emptied in the row only for a "Jump to" step. For other actions the box
    // disappears but the row keeps what it holds there.
    drop(2, t.actionOf(row) == kJumpTo);
    if (b.count == 2) return;
    drop(1, true);
    if (t.actionOf(row) == kWait) {
        // The waiting time in its time form; the row keeps its text until
        // the box is edited.
        const bool loading = m_loading;
        // The earlier state is put back afterwards instead of false, because ListView1_ItemClick
        // calls this while its own load is still going on.
        m_loading = true;
        txtContent[0]->setText(shell::FormatTimeSpan(t.rawValue(row, 1), m_app.state.decimalChars));
        m_loading = loading;
    }
    if (b.count == 1) return;
    drop(0, true);
}

void frmTiming::showvalues(int NrEntries, const QString& /*DefaultString1*/, const QString& Label1,
                           const QString& /*DefaultString2*/, const QString& Label2,
                           const QString& /*DefaultString3*/, const QString& Label3) {
    ValueBoxes b;
    // A count outside 1 to 3 is treated as 0, so asking for 4 entries hides every box.
    b.count = NrEntries >= 1 && NrEntries <= 3 ? NrEntries : 0;
    b.labels = {Label1, Label2, Label3};
    for (const QString& l : b.labels) {
        if (l.contains(QLatin1String(kEditorMarker))) b.button = ValueButton::Editor;
    }
    applyValueBoxes(b, true);
}

bool frmTiming::showServerParameters(const QString& dictionary) {
    if (dictionary.isEmpty()) return false;
    const std::optional<ValueBoxes> b =
        scripts::showServerParameters(dictionary, Combo[1]->currentText());
    // When the lookup yields no boxes, the strip stays as it is and the result is still true;
    // false is returned only for an empty dictionary.
    if (b) applyValueBoxes(*b, true);
    return true;
}

// ---------------------------------------------------------------------------
// Loading and placing the strip

void frmTiming::loadValueBoxes() {
    const QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return;
    const bool loading = m_loading;
    m_loading = true;
    // The texts come from the list's cells, not from the table: columns 3 to 5 fill boxes 0 to 2,
    // hidden ones included. For a "Wait" step edited here, the cell holds the formatted time while
    // the table holds the text as typed.
    for (int k = 0; k < 3; ++k) txtContent[std::size_t(k)]->setText(item->text(3 + k));
    m_loading = loading;
}

// The item is made current first, because the steps below find the row through the list's
// selection. The class must be in its combo before rebuildActions, and the action before
// setUpValueBoxes. The values come last, since setting up the boxes clears the ones it hides.
void frmTiming::ListView1_ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    if (ListView1->currentItem() != item) {
        m_loading = true;
        ListView1->setCurrentItem(item);
        m_loading = false;
    }
    // Selecting a row shows it as it is stored: a class, action or value
    // that the lists do not offer now stays, and nothing is marked changed.
    m_loading = true;
    resetCmd();
    setComboText(Combo[0], item->text(1));
    rebuildActions(true);
    setUpValueBoxes(false);
    m_loading = false;
    loadValueBoxes();
    setTextColour(txtContent[0], Qt::black);
    colourEventList();
    frb->show();
    fillClassList();
    Timer3.start();
    // Places the strip at once instead of waiting for the timer's first tick.
    Timer3_Timer();
}

// Follows the row while the list is scrolled or its columns are resized. Once the row is gone or
// not wholly in view, the strip and cmdEx are hidden and the timer stops, so scrolling back does
// not bring them up until the timer is started again, as ListView1_ItemClick does.
void frmTiming::Timer3_Timer() {
    QTreeWidgetItem* item = ListView1->currentItem();
    const QRect r = item ? ListView1->visualItemRect(item) : QRect();
    const QRect view = ListView1->viewport()->rect();
    if (!item || !r.isValid() || r.top() < 0 || r.bottom() > view.bottom()) {
        frb->hide();
        cmdEx->hide();
        Timer3.stop();
        return;
    }
    QHeaderView* header = ListView1->header();
    StripInput in;
    // The layout counts columns from 1 to 6 and the header its sections from 0, hence k - 1. Entry
    // 0 of the layout's arrays is left alone.
    for (int k = 1; k <= kColumnCount; ++k) {
        in.colLeft[std::size_t(k)] = twips(header->sectionViewportPosition(k - 1));
        in.colWidth[std::size_t(k)] = twips(header->sectionSize(k - 1));
    }
    in.listWidth = twips(view.width());
    in.cmdVisible = !cmd->isHidden();
    in.cmdWidth = twips(r.height());
    // isHidden tells whether the box itself was hidden. isVisible would also be false whenever the
    // strip around it is hidden, and the layout would then lose every box.
    for (std::size_t k = 0; k < 3; ++k) in.boxVisible[k] = !txtContent[k]->isHidden();
    const StripLayout at = placeStrip(in);

    // The strip's boxes stand a little over the row's edges, so that their
    // frames and text fit whatever the row's height.
    const int h = r.height() + 4;
    // A row 20 pixels high gets a strip 24 high that starts 2 pixels above it. The combos, value
    // boxes and cmd are placed relative to the strip, so their top is 0.
    frb->setGeometry(pixels(at.frbLeft), r.top() - 2, pixels(at.frbWidth), h);
    for (std::size_t i = 0; i < 2; ++i) {
        Combo[i]->setGeometry(pixels(at.comboLeft[i]), 0, pixels(at.comboWidth[i]), h);
    }
    for (std::size_t k = 0; k < 3; ++k) {
        txtContent[k]->setGeometry(pixels(at.boxLeft[k]), 0, pixels(at.boxWidth[k]), h);
    }
    cmd->setGeometry(pixels(at.cmdLeft), 0, h, h);
    cmdEx->setGeometry(pixels(at.cmdExLeft), r.top() - 2, h, h);
    frb->show();
    cmdEx->show();
    cmdEx->raise();
    if (at.colWidth) {
        for (int k = 1; k <= kColumnCount; ++k) {
            ListView1->setColumnWidth(k - 1, std::max(1, pixels((*at.colWidth)[std::size_t(k)])));
        }
    }
}

// ---------------------------------------------------------------------------
// The value boxes

void frmTiming::txtContent_Change(int k) {
    if (m_loading || k < 0 || k > 2) return;
    QLineEdit* box = txtContent[std::size_t(k)];
    if (box->isHidden()) return;
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return;
    const int row = selectedRow();
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    const QString text = box->text();
    // A number typed with the other decimal character gets the locale's; the
    // repaired text runs this again and is written then.
    const QString repaired = repairDecimal(text, dc);
    // The repair must leave a repaired text unchanged, or the nested calls would never end.
    if (repaired != text) {
        box->setText(repaired);
        return;
    }
    EventTable& t = m_model.table();
    const QString action = Combo[1]->currentText();
    const bool jumpCount = action == kJumpTo && k == 1;
    // Compared before the table is written below. A jump count is left out here because it may
    // still be replaced; it is marked as changed once it is accepted.
    if (!jumpCount && text != t.field(row, kValue1Field + k)) m_model.setChanged(true);
    if (action == kWait) {
        item->setText(3, shell::FormatTimeSpan(txtContent[0]->text(), dc));
        if (k != 0) item->setText(3 + k, text);
    } else {
        item->setText(3 + k, text);
    }
    // A hidden box holds nothing of the row: its value stays as stored.
    for (int b = 0; b < 3; ++b) {
        if (!txtContent[std::size_t(b)]->isHidden()) {
            t.setField(row, kValue1Field + b, txtContent[std::size_t(b)]->text());
        }
    }
    if (jumpCount) {
        // Setting the replacement text runs this method again, and that inner run stores it over
        // the text written above, marks the change and loads the jump counter. The outer run
        // therefore has nothing left to do and returns.
        if (const std::optional<JumpCount> limited = limitJumpCount(text, dc)) {
            box->setText(limited->text);
            if (limited->limited) {
                m_dialogs.message(
                    dialogParent(),
                    {QStringLiteral("Number of jumps limited to one billion !"), QString(),
                     platform::MessageButtons::Ok, platform::MessageIcon::None});
            }
            return;
        }
        m_model.setChanged(true);
        m_model.loadJumpCounter(row);
    }
    // Every change may name another target: the marks stay current.
    colourEventList();
}

void frmTiming::txtContent_KeyDown(int /*index*/, int keyCode) {
    if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) frb->hide();
}

// Evaluates the box's text and shows the outcome by colour: red for an invalid expression, blue
// for a valid one with its value as tool tip. Unchanged leaves the colour and tool tip from the
// last check.
void frmTiming::txtContent_KeyUp(int k) {
    if (k < 0 || k > 2) return;
    QLineEdit* box = txtContent[std::size_t(k)];
    const QString value = m_model.formulaValue(box->text());
    switch (formulaCheck(value, Combo[1]->currentText() == kWait, m_app.state.decimalChars)) {
        case FormulaMark::Invalid:
            setTextColour(box, QColor(255, 0, 0));
            box->setToolTip(QStringLiteral("Invalid Expression"));
            break;
        case FormulaMark::Valid:
            setTextColour(box, QColor(0, 0, 255));
            box->setToolTip(value);
            break;
        case FormulaMark::Unchanged:
            break;
    }
}

void frmTiming::txtContent_DblClick(int /*index*/) {
    if (Combo[1]->currentText() != QLatin1String("Execute Script")) return;
    // Copied before the question and the opening of the file, since both can change what the box
    // holds.
    const QString sub = txtContent[0]->text();
    if (!askSaveChanged()) return;
    m_model.setChanged(false);
    const int level = m_model.ScriptLevel;
    // The current file is remembered at its own level and the sub-script one level deeper. From
    // level 0, entry 0 gets the open script, entry 1 the sub-script, and ScriptLevel becomes 1.
    // Levels outside the array are not recorded.
    if (level >= 0 && level <= kMaxScriptLevel) {
        m_model.ScriptFiles[std::size_t(level)] = m_model.ScriptFileName();
    }
    if (level + 1 >= 0 && level + 1 <= kMaxScriptLevel) {
        m_model.ScriptFiles[std::size_t(level + 1)] = sub;
    }
    m_model.OpenEventFile(sub);
    m_model.ScriptLevel = level + 1;
    setScriptUpVisible(true);
}

bool frmTiming::isValueBoxVisible(int box) const {
    return box >= 0 && box <= 2 && !txtContent[std::size_t(box)]->isHidden();
}

void frmTiming::setValueBoxText(int box, const QString& text) {
    if (box < 0 || box > 2) return;
    // Not a mere display: the change signal carries the text into the selected row, provided the
    // box is not hidden and no load is running.
    txtContent[std::size_t(box)]->setText(text);
}

// ---------------------------------------------------------------------------
// The "..." button

void frmTiming::cmd_Click() {
    QString value;
    // Takes the text of the last box in use: with boxes 0 and 1 shown it is box 1. With none shown
    // the value stays empty.
    for (int k = 2; k >= 0; --k) {
        if (!txtContent[std::size_t(k)]->isHidden()) {
            value = txtContent[std::size_t(k)]->text();
            break;
        }
    }
    const int row = selectedRow();
    const EventTable& t = m_model.table();
    const int server = serverOfClass(t.classOf(row), catalogueState());
    if (server != 0) {
        // The server (or the remote client) that announced the command opens
        // its own editor; its answer comes back as "EditorResult:".
        const QByteArray request = comm::wire::launchEditorMessage(Combo[1]->currentText(), value);
        if (ScriptLinks* links = m_session.neighbours().links) {
            // Class owner 4 stands for the remote clients, which are all addressed by one call;
            // any other number is passed on as the data server to ask. Without links the request
            // is dropped.
            if (server == 4) {
                links->sendToRemoteClients(request);
            } else {
                links->sendToDataServer(server, request);
            }
        }
        return;
    }
    const std::optional<FileChoice> choice = fileChoice(t.actionOf(row));
    if (!choice) return;  // nothing to choose for this step
    platform::FileRequest request;
    request.kind =
        choice->newFile ? platform::FileDialogKind::Save : platform::FileDialogKind::Open;
    request.title = choice->title;
    request.filter = choice->filter;
    QString path;
    // Asks again until a path is accepted or the dialog is cancelled. A refused program file or a
    // declined replacement returns to the file dialog, and a cancel leaves the row untouched.
    for (;;) {
        path = m_dialogs.fileName(dialogParent(), request);
        if (path.isEmpty()) return;
        const QFileInfo info(path);
        if (choice->program && !(info.isFile() && info.isExecutable())) {
            m_dialogs.message(
                dialogParent(),
                {QStringLiteral("Not an executable program - ") + path + QStringLiteral(" !"),
                 QString(), platform::MessageButtons::Ok, platform::MessageIcon::Exclamation});
            continue;
        }
        if (choice->newFile && info.exists()) {
            const platform::Answer a = m_dialogs.message(
                dialogParent(),
                {QStringLiteral("Replace file - ") + path + QLatin1Char('?'), QString(),
                 platform::MessageButtons::OkCancel, platform::MessageIcon::Question});
            if (a != platform::Answer::Ok) continue;
        }
        break;
    }
    // Setting the text raises the change signal, through which the path reaches the row.
    txtContent[0]->setText(path);
}

// ---------------------------------------------------------------------------
// Row keys

void frmTiming::refillKeepingRow(int row) {
    fillEventList();
    const int count = ListView1->topLevelItemCount();
    // Needed before the clamp, whose upper bound must not be below 1. After the last of 7 rows is
    // deleted, row 7 is clamped to 6 and item 5 is selected.
    if (count == 0) return;
    m_loading = true;
    ListView1->setCurrentItem(ListView1->topLevelItem(std::clamp(row, 1, count) - 1));
    m_loading = false;
}

std::vector<bool> frmTiming::targetMarks() const {
    // Indexed by row number, so the style at position 0 goes to entry 1 and entry 0 stays false.
    std::vector<bool> marked(std::size_t(kMaxEventRows) + 2, false);
    const std::vector<RowStyle> styles =
        scripts::colourEventList(listRows(), m_app.state.decimalChars);
    for (std::size_t i = 0; i < styles.size() && i + 1 < marked.size(); ++i) {
        marked[i + 1] = styles[i].target;
    }
    return marked;
}

int frmTiming::shiftUp(int index) {
    hideEditStrip();
    // The marks are worked out from the list as it stands, so they must be taken before the
    // refill. On failure the list is not refilled, but the strip is already hidden.
    if (!scripts::shiftUp(m_model.table(), index, targetMarks())) return 0;
    refillKeepingRow(index);
    return 1;
}

int frmTiming::shiftDown(int index) {
    hideEditStrip();
    scripts::shiftDown(m_model.table(), index, targetMarks());
    refillKeepingRow(index);
    return 1;
}

void frmTiming::ListView1_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers) {
    // The only row of a list cannot be cut; the key is ignored before anything is copied.
    if (ListView1->topLevelItemCount() == 1 && keyCode == Qt::Key_X) return;
    const bool ctrl = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const int row = selectedRow();
    // A reference into the application's state, not a member of the window: a cut or copy here
    // replaces the row held there.
    std::array<QString, 7>& copied = m_app.state.CopiedRow;
    bool acted = false;
    if (ctrl && (keyCode == Qt::Key_C || keyCode == Qt::Key_X)) {
        // For a cut the copy has to be made before shiftDown removes the row from the table.
        if (row > 0) copied = copyEventRow(m_model.table(), row);
        acted = true;
    }
    if ((ctrl && keyCode == Qt::Key_X) || keyCode == Qt::Key_Delete) {
        if (row > 0) shiftDown(row);
        acted = true;
    }
    if (ctrl && keyCode == Qt::Key_V) {
        if (copied[1].isEmpty()) return;
        if (row > 0) {
            // The room is opened first and the copied step written into it afterwards. shiftUp has
            // already refilled the list with the opened row, so a second refill is needed to show
            // the pasted values.
            if (shiftUp(row) == 0) {
                // A full script loses no step to a paste.
                m_dialogs.message(
                    dialogParent(),
                    {QStringLiteral("Script is full (99 steps): nothing pasted !"), QString(),
                     platform::MessageButtons::Ok, platform::MessageIcon::Exclamation});
                return;
            }
            pasteEventRow(m_model.table(), row, copied);
            refillKeepingRow(row);
        }
        acted = true;
    }
    if (!acted) return;
    m_model.setChanged(true);
    // The selected row may now hold another step, so the hidden strip's boxes are brought in line
    // with it, with m_loading set so that nothing is written back.
    if (const QTreeWidgetItem* item = ListView1->currentItem()) {
        m_loading = true;
        setComboText(Combo[0], item->text(1));
        setComboText(Combo[1], item->text(2));
        m_loading = false;
        loadValueBoxes();
    }
    colourEventList();
}

}  // namespace scripts
