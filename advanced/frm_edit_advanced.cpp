/*
 * Lets the user edit the table of data actions, with a list that mirrors the table and a strip of
 * two combo boxes and two text boxes laid over the current row. Picking a row fills the boxes from
 * the list, derives the possible actions and value prompts from its type, and starts a timer that
 * keeps the strip over the row. Edits in the strip go into the table held by AdvancedData and into
 * the list item, and raise the changed flag that controls saving. Files and row keys work the
 * other way: they change the table, and the list is then refreshed from it. Form_Load creates the
 * list items and restores the layout, so it has to run before rows can be picked. The counter
 * m_updating marks changes made by the program, which the list's handlers must not take for edits.
 */
#include "advanced/frm_edit_advanced.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "advanced/advanced_data.h"
#include "advanced/advanced_settings_keys.h"
#include "advanced/edit_strip.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/helpers.h"
#include "shell/tool_bar.h"
#include "shell/window_fit.h"
#include "shell/window_geometry.h"

namespace advanced {

namespace {

// The strip is laid out in twips: pixel measures are multiplied by this before the layout
// functions see them, and px() turns the results back.
constexpr int kTwips = shell::kTwipsPerPixel;
const QString kCaption = QStringLiteral("Advanced Data Editor");
// The file name is appended to this one; the plain caption above serves a new table that has no
// file yet.
const QString kCaptionWithFile = QStringLiteral("Advanced Data Editor - ");
const QString kUserData = QStringLiteral("User data");
const QString kTableFull =
    QStringLiteral("The table holds 64 rows: delete a row before pasting another one.");

// The row keys, by the key codes of the old keyboard event.
constexpr int kKeyC = 67;
// For the letters C, X and V these codes equal Qt's own key values, so they can be compared with
// QKeyEvent::key() directly.
constexpr int kKeyX = 88;
constexpr int kKeyV = 86;
constexpr int kKeyDelete = 46;

int px(int twips) { return shell::twipsToPixels(twips); }

// "Save changed file ?" with Yes, No and Cancel.
platform::Answer askSaveFile(platform::Dialogs& dialogs, QWidget* parent) {
    return dialogs.message(
        parent, {QStringLiteral("Save changed file ?"), QString(),
                 platform::MessageButtons::YesNoCancel, platform::MessageIcon::Information});
}

// Counts nested program-made changes of the list and the boxes, whose
// signals are no edits of the user.
class Updating {
public:
    // A depth is counted instead of a flag being set because the guards nest: setItemRow holds one
    // while setChecked takes another, and the end of the inner one must not let signals through
    // again.
    explicit Updating(int& depth) : m_depth(depth) { ++m_depth; }
    ~Updating() { --m_depth; }

private:
    // Refers to the window's own counter, so a guard must not outlive the window.
    int& m_depth;
};

}  // namespace

// Accepts the two words in any case, or a number, where anything but 0 is true: "TRUE" and "-1"
// give true, "0" gives false. A text that is neither gives no value, and the caller chooses the
// fallback; setItemRow takes it as unchecked.
std::optional<bool> textAsBoolean(const QString& text, const shell::DecimalChars& dc) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = shell::readNumber(t, dc, &ok);
    if (!ok) return std::nullopt;
    return v != 0.0;
}

frmEditAdvanced::frmEditAdvanced(shell::AppContext& app, platform::Dialogs& dialogs,
                                 AdvancedData& data, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      m_app(app),
      m_dialogs(dialogs),
      m_data(data) {
    setObjectName(QStringLiteral("frmEditAdvanced"));
    setWindowTitle(kCaptionWithFile);
    setWindowIcon(shell::smallStandardIcon(style(), QStyle::SP_FileDialogDetailedView));
    // The order matters from here on: the strip becomes a child of the central widget that
    // buildList creates, and fileStateChanged at the end needs the menu action and the tool bar.
    buildMenus();
    buildToolBar();
    buildList();
    buildStrip();
    // The size the window and the list were designed with.
    resize(px(6500), px(5500));
    // Widths in twips for Nr., Type, Action, Value1 and Value2; they stay in force for each column
    // without a usable stored width.
    const int designed[kColumns] = {500, 1300, 1300, 1000, 1000};
    for (int c = 0; c < kColumns; ++c) ListView1->setColumnWidth(c, px(designed[c]));
    // The strip follows scrolling, dragged columns and a resized window by being placed anew every
    // 100 ms; none of these has a handler of its own that moves it.
    Timer3.setInterval(100);
    connect(&Timer3, &QTimer::timeout, this, &frmEditAdvanced::Timer3_Timer);
    fileStateChanged();
    // Registered last, so that a notice from the data finds menus, list and strip in place. The
    // destructor takes the window out again, or the data would keep a pointer to a destroyed
    // window.
    m_data.addView(this);
}

frmEditAdvanced::~frmEditAdvanced() { m_data.removeView(this); }

// ---------------------------------------------------------------------------
// Construction

void frmEditAdvanced::buildMenus() {
    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto item = [this](const char* name, const QString& caption) {
        QAction* a = mnuFile->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuNew = item("mnuNew", QStringLiteral("New File"));
    mnuOpen = item("mnuOpen", QStringLiteral("Open File..."));
    mnuSave = item("mnuSave", QStringLiteral("Save File"));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAs = item("mnuSaveAs", QStringLiteral("Save File as..."));
    mnuFile->addSeparator();
    // Nine hidden places for recently used files, numbered from 1 like the array f; historyChanged
    // gives them their texts and shows them.
    for (int k = 1; k <= 9; ++k) {
        QAction* a = mnuFile->addAction(QString());
        a->setObjectName(QStringLiteral("f%1").arg(k));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, k] { f_Click(k); });
        f[std::size_t(k)] = a;
    }
    mnuFile->addSeparator();
    mnuClose = item("mnuClose", QStringLiteral("Close"));
    connect(mnuNew, &QAction::triggered, this, &frmEditAdvanced::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmEditAdvanced::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &frmEditAdvanced::mnuSave_Click);
    connect(mnuSaveAs, &QAction::triggered, this, &frmEditAdvanced::mnuSaveAs_Click);
    connect(mnuClose, &QAction::triggered, this, &frmEditAdvanced::mnuClose_Click);
}

void frmEditAdvanced::buildToolBar() {
    tbrToolBar = shell::addWindowToolBar(this);
    struct Button {
        const char* key;
        const char* toolTip;
        QStyle::StandardPixmap picture;
    };
    // The keys are what tbrToolBar_ButtonClick compares to choose a command, and fileStateChanged
    // finds the save button by "SaveScript", so a key changed here has to change there too.
    const Button buttons[] = {
        {"NewScript", "New File", QStyle::SP_FileIcon},
        {"OpenScript", "Open File...", QStyle::SP_DialogOpenButton},
        {"SaveScript", "Save File", QStyle::SP_DialogSaveButton},
        {"SaveScriptAs", "Save File as...", QStyle::SP_DriveFDIcon},
        {"Exit", "Close Advanced Data Editor", QStyle::SP_DialogCloseButton},
    };
    for (const Button& b : buttons) {
        shell::addKeyedButton(tbrToolBar, QLatin1String(b.key), QLatin1String(b.toolTip),
                              shell::smallStandardIcon(style(), b.picture), this,
                              [this](const QString& key) { tbrToolBar_ButtonClick(key); });
    }
}

QAction* frmEditAdvanced::toolButton(const QString& key) const {
    return shell::keyedButton(tbrToolBar, key);
}

void frmEditAdvanced::buildList() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    ListView1 = new QTreeWidget(central);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Type"),
                                QStringLiteral("Action"), QStringLiteral("Value1"),
                                QStringLiteral("Value2")});
    // Column widths are set by the user, by the stored layout and by Timer3_Timer; a last section
    // that stretches by itself would override them.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setMinimumSectionSize(8);
    // The filter sees key presses before the list does, which is how the row keys take precedence
    // over the list's own key handling.
    ListView1->installEventFilter(this);
    layout->addWidget(ListView1);
    setCentralWidget(central);

    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // A row the user picks (click, keys) is selected before it becomes
        // current; the list that merely gains the focus makes its first row
        // current without selecting it, and that must change nothing.
        if (m_updating || !current || !current->isSelected()) return;
        // On a mouse press the current item changes first and itemClicked follows on release.
        // Noting the item here lets the handler below skip the second ItemClick for the same
        // press.
        m_justSelected = current;
        ItemClick(current);
    });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The press that selected the item has run its click already.
        if (item == m_justSelected) {
            m_justSelected = nullptr;
            return;
        }
        // Reached by a click on a row that was already current, which causes no change of the
        // current item; this brings the strip back after it was hidden.
        ItemClick(item);
    });
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Column 0 holds the check box. The same signal also reports new texts in the other
        // columns, and those are no change of the enabled state.
        if (!m_updating && column == 0) ItemCheck(item);
    });
}

void frmEditAdvanced::buildStrip() {
    // The frame is a sibling of the list, not a child of its viewport, so it does not scroll with
    // the rows and its position is given in the coordinates of the central widget.
    frb = new QFrame(centralWidget());
    frb->setObjectName(QStringLiteral("frb"));
    frb->setFrameShape(QFrame::NoFrame);
    frb->setAutoFillBackground(true);
    QPalette strip = frb->palette();
    strip.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::HighlightedText));
    frb->setPalette(strip);
    const QColor lightBlue(192, 192, 255);
    for (int i = 0; i < 2; ++i) {
        auto* combo = new QComboBox(frb);
        combo->setObjectName(QStringLiteral("Combo(%1)").arg(i));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        QPalette pal = combo->palette();
        pal.setColor(QPalette::Base, lightBlue);
        pal.setColor(QPalette::Button, lightBlue);
        pal.setColor(QPalette::Text, Qt::black);
        combo->setPalette(pal);
        // The signal activated comes from a choice by the user only, so refilling the lists or
        // setting their text in code does not run Combo_Click.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this, i] {
            Combo_Click(i);
            // A row that comes into use (or changes its source) is counted at
            // once, so that no other row's points share its column.
            if (i == 0) m_data.calcFitNrs();
        });
        Combo[std::size_t(i)] = combo;

        auto* box = new QLineEdit(frb);
        box->setObjectName(QStringLiteral("txtContent(%1)").arg(i));
        box->setFrame(false);
        box->setPalette(pal);
        // Unlike activated, textChanged also fires when code sets the text; txtContent_Change
        // sorts those calls out by comparing with the table.
        connect(box, &QLineEdit::textChanged, this, [this, i] { txtContent_Change(i); });
        txtContent[std::size_t(i)] = box;
    }
    frb->hide();
}

// ---------------------------------------------------------------------------
// Load and close

void frmEditAdvanced::restoreLayout() {
    const shell::SettingsStore& store = m_app.store;
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    auto read = [&](const shell::keys::Key& key) {
        return store.read(shell::keys::kSettings, key.key(), key.def());
    };
    // Place: not below 0; a text that is no number places the window at 0.
    auto place = [&](const shell::keys::Key& key) {
        // The upper limit of 1e8 keeps the conversion to int within range whatever number the
        // settings hold.
        return int(std::clamp(shell::MaxOf(QStringLiteral("0"), read(key), dc), 0.0, 1e8));
    };
    // Sizes: a text that is no number keeps the designed size.
    auto size = [&](const shell::keys::Key& key, int designed) {
        bool ok = false;
        const double v = shell::readNumber(read(key), dc, &ok);
        return ok && v >= 0.0 && v < 1e8 ? int(v) : designed;
    };
    // The place is the frame's, the size the window's inside, so that both
    // come back exactly as they were stored.
    resize(px(size(keys::kEditorWidth, shell::pixelsToTwips(width()))),
           px(size(keys::kEditorHeight, shell::pixelsToTwips(height()))));
    move(px(place(keys::kEditorLeft)), px(place(keys::kEditorTop)));
    bool columnsStored = false;
    for (int c = 0; c < kColumns; ++c) {
        // The width set in the constructor is the fallback here, so a column without a stored
        // value keeps it.
        const int designed = shell::pixelsToTwips(ListView1->columnWidth(c));
        ListView1->setColumnWidth(c, px(size(keys::kEditorColumns[c], designed)));
        columnsStored = columnsStored || store.contains(shell::keys::kSettings,
                                                        keys::kEditorColumns[c].key());
    }
    // What the user never set follows the texts once the rows are there.
    const auto stored = [&store](const shell::keys::Key& a, const shell::keys::Key& b) {
        return store.contains(shell::keys::kSettings, a.key()) ||
               store.contains(shell::keys::kSettings, b.key());
    };
    // One stored column is enough to count the whole set as the user's choice, and likewise one of
    // the two values for size and for place. applyFirstLayout uses these flags once and clears
    // them.
    m_firstLayout.columns = !columnsStored;
    m_firstLayout.size = !stored(keys::kEditorWidth, keys::kEditorHeight);
    m_firstLayout.place = !stored(keys::kEditorLeft, keys::kEditorTop);
}

// Adapts whatever was never stored to the actual texts. It must run after the rows are filled,
// because the column widths are measured from their contents.
void frmEditAdvanced::applyFirstLayout() {
    if (m_firstLayout.columns) {
        for (int c = 0; c < kColumns; ++c) {
            const int designed = ListView1->columnWidth(c);
            ListView1->resizeColumnToContents(c);
            // Columns only grow here: a column designed 80 pixels wide whose texts need 60 stays
            // at 80, and one that needs 120 becomes 120.
            ListView1->setColumnWidth(c, std::max(designed, ListView1->columnWidth(c)));
        }
    }
    if (m_firstLayout.size) {
        int columns = 0;
        for (int c = 0; c < kColumns; ++c) columns += ListView1->columnWidth(c);
        // The list with all its columns and the strip's room right of them.
        const int extra = width() - ListView1->viewport()->width() + px(600);
        resize(std::max(width(), columns + extra), height());
    }
    // Centring comes after the resize, since it depends on the final size.
    if (m_firstLayout.place) shell::centreOnParent(this, parentWidget());
    // Form_Load runs again for each loaded table; with the flags cleared, later loads leave alone
    // what the user has arranged since.
    m_firstLayout = {};
}

// Writes the values restoreLayout reads, in twips: the position of the frame, but the inner width
// and height of the window.
void frmEditAdvanced::storeLayout() {
    shell::SettingsStore& store = m_app.store;
    auto write = [&store](const shell::keys::Key& key, int pixels) {
        store.write(shell::keys::kSettings, key.key(),
                    QString::number(shell::pixelsToTwips(pixels)));
    };
    write(keys::kEditorTop, pos().y());
    write(keys::kEditorLeft, pos().x());
    write(keys::kEditorHeight, height());
    write(keys::kEditorWidth, width());
    for (int c = 0; c < kColumns; ++c) write(keys::kEditorColumns[c], ListView1->columnWidth(c));
}

// Runs for the first showing and again through tableLoaded for each new table. The header icon and
// stored layout are applied the first time only, and the items are created only while the list is
// empty.
void frmEditAdvanced::Form_Load() {
    if (!m_loaded) {
        ListView1->headerItem()->setIcon(
            0, shell::smallStandardIcon(style(), QStyle::SP_FileDialogInfoView));
        restoreLayout();
    }
    if (ListView1->topLevelItemCount() == 0) {
        // Setting the check state emits itemChanged. Without the guard ItemCheck would write "0"
        // into the enabled field of each row before refreshList has read the table.
        Updating updating(m_updating);
        for (int k = 1; k <= kRows; ++k) {
            auto* item = new QTreeWidgetItem(ListView1);
            item->setText(0, QString::number(k));
            item->setToolTip(0, QStringLiteral("pace with acquisition rate"));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    refreshList();
    applyFirstLayout();
    historyChanged(m_data.advancedHistory());
    // Comes after the list is filled, so that a table just loaded counts as unchanged and saving
    // is disabled until the first edit.
    m_data.setChanged(false);
    fileStateChanged();
    showFileCaption();
    m_loaded = true;
}

// True means the caller may replace the table: nothing was changed, the changes were written, or
// the user gave them up. Cancel and a save that wrote nothing both give false.
bool frmEditAdvanced::askSaveChanged() {
    if (!m_data.changed()) return true;
    const platform::Answer a = askSaveFile(m_dialogs, dialogParent());
    if (a == platform::Answer::Yes) return m_data.SaveAdvancedFileAs() == 1;
    return a == platform::Answer::No;
}

void frmEditAdvanced::closeEvent(QCloseEvent* event) {
    if (m_data.changed()) {
        const platform::Answer a = askSaveFile(m_dialogs, dialogParent());
        if (a == platform::Answer::Yes) {
            // Nothing written (the dialog cancelled, the write failed): the
            // editor stays open with its changes.
            if (m_data.SaveAdvancedFileAs() != 1) {
                event->ignore();
                return;
            }
        } else if (a == platform::Answer::No) {
            // The table belongs to m_data and outlives the window, so giving up the changes means
            // reading the file again; closing the window alone would leave the edits in the table.
            m_data.OpenAdvancedFile(m_app.state.AdvFileName);
        } else {
            event->ignore();
            return;
        }
    }
    // Reached only when the window really closes; a close that was refused above stores no layout
    // and keeps the strip.
    storeLayout();
    hideStrip();
    // The per-row fits and the row keys take the rows in use as standing
    // together from row 1; their points and pens move with them.
    m_data.packRows();
    // Drawn after packing, because the rows may have moved.
    m_data.showAdvancedIcons();
    event->accept();
}

void frmEditAdvanced::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Qt sends a resize event when a window is first shown, so this also gives the type box its
    // first entries. Refilling keeps the type of the current row, which fillTypeList takes from
    // the list.
    fillTypeList();
}

// A hidden window is no use as the parent of a dialog, so its own parent steps in.
QWidget* frmEditAdvanced::dialogParent() { return isVisible() ? this : parentWidget(); }

// ---------------------------------------------------------------------------
// The list

QTreeWidgetItem* frmEditAdvanced::itemOfRow(int row) const {
    // Rows count from 1 and items from 0, so row 5 is item 4. Row 0, which selectedRow returns
    // when nothing is current, gives null here, and callers need only test the item.
    if (row < 1 || row > ListView1->topLevelItemCount()) return nullptr;
    QTreeWidgetItem* item = ListView1->topLevelItem(row - 1);
    return item && item->text(0) == QString::number(row) ? item : nullptr;
}

// Goes by the current item, not by the highlighted selection, and reads the row number from its
// first column. 0 stands for no usable row.
int frmEditAdvanced::selectedRow() const {
    const QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return 0;
    bool ok = false;
    const int row = item->text(0).toInt(&ok);
    return ok && AdvancedTable::validRow(row) ? row : 0;
}

void frmEditAdvanced::setChecked(QTreeWidgetItem* item, bool checked) {
    Updating updating(m_updating);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void frmEditAdvanced::setItemRow(QTreeWidgetItem* item, int row) {
    Updating updating(m_updating);
    const AdvancedTable& t = m_data.table();
    // The field numbers of the table serve as column numbers of the list as well; Combo_Click and
    // showvalues rely on the same match.
    for (int field = AdvancedTable::kType; field <= AdvancedTable::kValue2; ++field)
        item->setText(field, t.AdvData(row, field));
    const auto flag =
        textAsBoolean(t.AdvData(row, AdvancedTable::kEnabled), m_app.state.decimalChars);
    setChecked(item, flag.value_or(false));
}

void frmEditAdvanced::refreshList() {
    for (int k = 1; k <= kRows; ++k) {
        if (QTreeWidgetItem* item = itemOfRow(k)) setItemRow(item, k);
    }
}

void frmEditAdvanced::historyChanged(const QStringList& entries) {
    for (int n = 1; n <= entries.size() && n <= 9; ++n) {
        // The entries count from 0 and the menu places from 1; entries after the ninth are not
        // shown.
        shell::frmTerminal::setHistoryEntry(f[std::size_t(n)], entries[n - 1]);
        f[std::size_t(n)]->setVisible(true);
    }
}

void frmEditAdvanced::tableLoaded() {
    // The boxes still hold texts of the previous table, so the strip goes before the list is
    // refilled.
    hideStrip();
    Form_Load();
}

void frmEditAdvanced::fileStateChanged() {
    const bool changed = m_data.changed();
    mnuSave->setEnabled(changed);
    if (QAction* a = toolButton(QStringLiteral("SaveScript"))) a->setEnabled(changed);
    // Redone only when the name differs from the one shown, since this also runs for mere changes
    // of the edited state.
    if (m_loaded && m_app.state.AdvFileName != m_captionName) showFileCaption();
}

void frmEditAdvanced::showFileCaption() {
    m_captionName = m_app.state.AdvFileName;
    setWindowTitle(kCaptionWithFile + m_captionName);
}

void frmEditAdvanced::markChanged() { m_data.setChanged(true); }

void frmEditAdvanced::ItemClick(QTreeWidgetItem* item) {
    if (!item) return;
    // The box handlers write to the current row, so the item has to be current before the boxes
    // are filled. The guard keeps the change from starting a second ItemClick through
    // currentItemChanged.
    if (ListView1->currentItem() != item) {
        Updating updating(m_updating);
        ListView1->setCurrentItem(item);
    }
    boxesFromSelection();
    // The box now equals the table, so this stores nothing; it is called for what follows the
    // comparison, the value prompts and the list of actions for this type. The timer then shows
    // the strip at its next tick.
    Combo_Click(0);
    Timer3.start();
}

void frmEditAdvanced::boxesFromSelection() {
    const QTreeWidgetItem* item = itemOfRow(selectedRow());
    if (!item) return;
    Combo[0]->setEditText(item->text(1));
    Combo[1]->setEditText(item->text(2));
    // Setting the text runs txtContent_Change at once. It finds the text of the list equal to that
    // of the table and stores nothing.
    txtContent[0]->setText(item->text(3));
    txtContent[1]->setText(item->text(4));
    // Narrow boxes show the beginning of their texts.
    for (QComboBox* box : Combo) box->lineEdit()->setCursorPosition(0);
    for (QLineEdit* box : txtContent) box->setCursorPosition(0);
}

void frmEditAdvanced::ItemCheck(QTreeWidgetItem* item) {
    if (!item) return;
    bool ok = false;
    const int row = item->text(0).toInt(&ok);
    if (!ok || !AdvancedTable::validRow(row)) return;
    // The enabled state is stored as "1" or "0", which textAsBoolean reads back in setItemRow.
    m_data.table().setAdvData(
        row, AdvancedTable::kEnabled,
        item->checkState(0) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    markChanged();
}

void frmEditAdvanced::Combo_Click(int Index) {
    if (Index < 0 || Index > 1) return;
    const int row = selectedRow();
    QTreeWidgetItem* item = itemOfRow(row);
    if (!item) return;
    const int field = Index + 1;
    const QString text = Combo[std::size_t(Index)]->currentText();
    // Both ItemClick and setEventActions call this without an edit by the user; equal texts must
    // not mark the table as changed.
    if (text != m_data.table().AdvData(row, field)) {
        markChanged();
        m_data.table().setAdvData(row, field, text);
        Updating updating(m_updating);
        item->setText(field, text);
        if (Index == 0) m_data.showAdvancedIcons();
    }
    if (Combo[0]->currentText() == kUserData) {
        const ValuePrompts p = userDataPrompts();
        showvalues(p.count, p.label1, p.label2);
    }
    const ValuePrompts p = valuePromptsForAction(Combo[1]->currentText());
    // A known action has the last word on the prompts, even over those of "User data" just set.
    // For an action that is not known, the boxes stay as they are.
    if (p.known) showvalues(p.count, p.label1, p.label2);
    // A type decides which actions are possible, so it leads on to setEventActions, which comes
    // back here with index 1. That second call stops at this test, which ends the recursion.
    if (Index == 0) setEventActions();
}

// Shows as many value boxes as the action needs: 2 keeps both, 1 empties and hides the second, and
// any other count does so with both. The values are removed from the table too, so an action does
// not keep values it has no box for.
void frmEditAdvanced::showvalues(int NrEntries, const QString& Label1, const QString& Label2) {
    const int row = selectedRow();
    QTreeWidgetItem* item = itemOfRow(row);
    txtContent[0]->show();
    txtContent[1]->show();
    txtContent[0]->setToolTip(Label1);
    txtContent[1]->setToolTip(Label2);
    // The prompt, with its unit, also stands in an empty box, where it is seen.
    txtContent[0]->setPlaceholderText(Label1);
    txtContent[1]->setPlaceholderText(Label2);
    if (NrEntries == 2) return;
    auto clearBox = [&](int box) {
        txtContent[std::size_t(box)]->hide();
        // If the box held a text, clearing it runs txtContent_Change, which marks the table as
        // changed. The write below also covers a box that was already empty while the table still
        // had a value.
        txtContent[std::size_t(box)]->clear();
        if (!item) return;
        const int field = AdvancedTable::kValue1 + box;
        m_data.table().setAdvData(row, field, QString());
        Updating updating(m_updating);
        item->setText(field, QString());
    };
    clearBox(1);
    if (NrEntries == 1) return;
    clearBox(0);
}

void frmEditAdvanced::txtContent_Change(int Index) {
    const int row = selectedRow();
    QTreeWidgetItem* item = itemOfRow(row);
    if (!item || Index < 0 || Index > 1) return;
    const int field = AdvancedTable::kValue1 + Index;
    const QString text = txtContent[std::size_t(Index)]->text();
    // Ends the calls caused by code that fills the boxes from the list, so only a real difference
    // counts as an edit.
    if (text == m_data.table().AdvData(row, field)) return;
    markChanged();
    m_data.table().setAdvData(row, field, text);
    Updating updating(m_updating);
    item->setText(field, text);
}

// Rebuilds the action list for the type in the first box. The action noted in the row is handed
// along, and m_data answers with the possible actions and the one to show.
void frmEditAdvanced::setEventActions() {
    QTreeWidgetItem* item = itemOfRow(selectedRow());
    const QString noted = item ? item->text(AdvancedTable::kAction) : QString();
    const AdvancedData::ActionChoice choice =
        m_data.setEventActions(Combo[0]->currentText(), noted);
    {
        Updating updating(m_updating);
        if (choice.typeRefused) Combo[0]->setEditText(QString());
        Combo[1]->clear();
        Combo[1]->addItems(choice.actions);
        const int at = Combo[1]->findText(choice.action);
        if (at >= 0) {
            Combo[1]->setCurrentIndex(at);
        } else {
            // An action that is not among the entries is still shown, as free text.
            Combo[1]->setEditText(choice.action);
        }
        if (item) item->setText(AdvancedTable::kAction, Combo[1]->currentText());
    }
    // The box was filled by code, which emits no activated signal; this call stores an action that
    // differs from the table and sets the prompts for it.
    Combo_Click(1);
}

void frmEditAdvanced::fillTypeList() {
    const QTreeWidgetItem* item = itemOfRow(selectedRow());
    Updating updating(m_updating);
    Combo[0]->clear();
    Combo[0]->addItems(m_data.fillTypeList());
    // Clearing the box also lost its text, so the type of the current row is put back; without a
    // row it stays empty.
    Combo[0]->setEditText(item ? item->text(AdvancedTable::kType) : QString());
}

// ---------------------------------------------------------------------------
// The edit strip

void frmEditAdvanced::hideStrip() {
    // The timer has to stop as well, or its next tick would show the strip again. ItemClick is
    // what restarts it.
    Timer3.stop();
    frb->hide();
}

std::array<int, frmEditAdvanced::kColumns> frmEditAdvanced::columnWidthsTwips() const {
    std::array<int, kColumns> w{};
    for (int c = 0; c < kColumns; ++c) w[std::size_t(c)] = ListView1->columnWidth(c) * kTwips;
    return w;
}

int frmEditAdvanced::columnOriginTwips() const {
    // The position of the first section becomes negative when the list is scrolled to the right,
    // so the strip moves along with the columns.
    return (ListView1->viewport()->x() + ListView1->header()->sectionViewportPosition(0)) * kTwips;
}

void frmEditAdvanced::Timer3_Timer() {
    const std::array<int, kColumns> widths = columnWidthsTwips();
    const int origin = columnOriginTwips();
    // Uses the strip width from the previous tick, as the new one is known only after the
    // placement below, which itself needs the fitted columns.
    const std::array<int, kColumns> fitted =
        fitStripColumns(widths, origin, ListView1->width() * kTwips, m_stripWidth);
    // Widths are set only when they differ, so that a steady list is not laid out again ten times
    // a second.
    if (fitted != widths) {
        for (int c = 0; c < kColumns; ++c) ListView1->setColumnWidth(c, px(fitted[std::size_t(c)]));
    }
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) {
        hideStrip();
        return;
    }
    const QRect row = ListView1->visualItemRect(item);
    // The row's rectangle is relative to the viewport, which lies below the header. With the
    // viewport at 25 and the row at 40 pixels, the row starts 65 pixels below the top of the list.
    const int itemTop = (ListView1->viewport()->y() + row.top()) * kTwips;
    const QRect list = ListView1->geometry();
    // The origin is read again here, because new column widths may have changed the horizontal
    // scroll position.
    const StripPlacement s =
        placeStrip(list.x() * kTwips, list.y() * kTwips, list.height() * kTwips, itemTop,
                   columnsFrom(fitted, columnOriginTwips()));
    if (!s.shown) {
        // This stops the timer too, so the strip does not return by itself; the row has to be
        // picked again.
        hideStrip();
        return;
    }
    m_stripWidth = s.width;
    // The strip covers the row; its boxes reach a little above it.
    const int height = std::max(240, row.height() * kTwips - 60);
    frb->setGeometry(px(s.left), px(s.top), px(s.width), px(height));
    // The order must match boxLeft and boxWidth of the placement: type, action, first value,
    // second value.
    QWidget* boxes[4] = {Combo[0], Combo[1], txtContent[0], txtContent[1]};
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setGeometry(px(s.boxLeft[std::size_t(i)]), px(StripPlacement::kBoxTop),
                              px(s.boxWidth[std::size_t(i)]), px(height - StripPlacement::kBoxTop));
    }
    frb->show();
    // List and strip share a parent, so the strip must be raised to lie above the list.
    frb->raise();
}

// ---------------------------------------------------------------------------
// File commands

void frmEditAdvanced::tbrToolBar_ButtonClick(const QString& key) {
    hideStrip();
    if (key == QLatin1String("NewScript")) {
        mnuNew_Click();
    } else if (key == QLatin1String("OpenScript")) {
        mnuOpen_Click();
    } else if (key == QLatin1String("SaveScript")) {
        mnuSave_Click();
    } else if (key == QLatin1String("SaveScriptAs")) {
        mnuSaveAs_Click();
    } else if (key == QLatin1String("Exit")) {
        mnuClose_Click();
    }
}

void frmEditAdvanced::mnuNew_Click() {
    if (!askSaveChanged()) return;
    // `newAdvancedFile`
    m_data.newAdvancedFile();
    refreshList();
    // Follows refreshList because it takes the type of the current row from the list item.
    fillTypeList();
    hideStrip();
    // With an empty AdvFileName, fileStateChanged then sees no difference and leaves the plain
    // caption standing.
    m_captionName.clear();
    setWindowTitle(kCaption);
}

void frmEditAdvanced::mnuOpen_Click() {
    // The table is replaced only once a file was chosen: a cancelled dialog
    // leaves it as it was.
    if (!askSaveChanged()) return;
    hideStrip();
    m_data.ReadAdvanced();
}

void frmEditAdvanced::mnuSave_Click() { m_data.WriteAdvancedToFile(m_app.state.AdvFileName); }

void frmEditAdvanced::mnuSaveAs_Click() { m_data.SaveAdvancedFileAs(); }

void frmEditAdvanced::f_Click(int index) {
    if (index < 1 || index > 9) return;
    // Read before the question, so that a save which rearranges the history cannot change which
    // file gets opened.
    const QString path = shell::frmTerminal::historyPath(f[std::size_t(index)]);
    if (!askSaveChanged()) return;
    m_data.OpenAdvancedFile(path);
    m_data.setAdvancedList(path);
}

// ---------------------------------------------------------------------------
// Row keys

bool frmEditAdvanced::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key() == Qt::Key_Delete ? kKeyDelete : key->key();
        // A key that was handled ends here; the others go on to the list, which needs them for
        // moving between rows.
        if (ListView1_KeyDown(code, key->modifiers())) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmEditAdvanced::ListView1_KeyDown(int keyCode, Qt::KeyboardModifiers shift) {
    // Control must be the only one of these modifiers, so Ctrl+Shift+C is not a copy. Modifiers
    // outside the mask, such as the keypad flag, do not matter.
    const bool ctrl =
        (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::ControlModifier;
    const int row = selectedRow();
    QTreeWidgetItem* item = itemOfRow(row);
    if (!item) return false;
    bool handled = false;
    // The copied row is kept in the application state, so it is still there after the window was
    // closed: the row number in 0, the four texts in 1 to 4 and the enabled flag in 5.
    std::array<QString, 7>& copied = m_app.state.CopiedRow;
    // Ctrl+X passes through this branch and the next; the copy has to come first, since deleting
    // refreshes the item it reads from.
    if ((keyCode == kKeyC || keyCode == kKeyX) && ctrl) {
        copied[0] = item->text(0);
        for (int c = 1; c <= 4; ++c) copied[std::size_t(c)] = item->text(c);
        copied[5] = item->checkState(0) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
        markChanged();
        handled = true;
    }
    if (keyCode == kKeyDelete || (keyCode == kKeyX && ctrl)) {
        hideStrip();
        m_data.deleteAdvancedRow(row);
        refreshList();
        markChanged();
        m_data.showAdvancedIcons();
        handled = true;
    }
    if (keyCode == kKeyV && ctrl) {
        hideStrip();
        AdvancedRecord pasted;
        // Shifts the elements down by one and leaves out the copied row number: the type goes from
        // 1 to 0 and the enabled flag from 5 to 4.
        for (std::size_t e = 1; e <= 5; ++e) pasted[e - 1] = copied[e];
        if (m_data.pasteAdvancedRow(row, pasted)) {
            refreshList();
            markChanged();
            m_data.showAdvancedIcons();
        } else {
            m_dialogs.message(dialogParent(), {kTableFull, QString(), platform::MessageButtons::Ok,
                                               platform::MessageIcon::Information});
        }
        handled = true;
    }
    // The current row may now hold other texts, and the boxes read them from the refreshed list;
    // old texts left in the boxes could be stored into this row by a later edit.
    if (handled) boxesFromSelection();
    return handled;
}

}  // namespace advanced
