/*
 * Builds and drives the script editor window: menus, tool bar, event list with its edit strip, and
 * the hidden remote-control row. The script's data stays in the model; fillEventList copies its
 * table into the list, and colourEventList then derives the styles from the cells' text. Running
 * goes to the runner, while loading, save prompts and file writing go to the session. The fill
 * methods raise m_loading so that the list's signals do not load the strip during a refill.
 * Closing only hides the window, after storing the layout that restoreLayout reads.
 */
#include "scripts/editor/frm_timing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <cmath>

#include "platform/dialogs.h"
#include "scripts/editor/edit_strip_rules.h"
#include "scripts/editor/editor_settings_keys.h"
#include "scripts/runner/script_model.h"
#include "scripts/runner/script_runner.h"
#include "scripts/runner/script_values.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/helpers.h"
#include "shell/main_window_services.h"
#include "shell/time_span.h"
#include "shell/tool_bar.h"
#include "shell/window_fit.h"
#include "shell/window_geometry.h"

namespace scripts {

namespace {

// Covers the number column as well as the five cells. The list counts its columns 0..5 while the
// settings keys count 1..6, so code that touches both converts with n - 1.
constexpr int kColumns = keys::kEditorColumns;
// List column 0 is the row number, 1 Class, 2 Action and 3..5 the values, so Value3 is 5 here but
// index 4 in the array that eventCells returns.
constexpr int kValue3Column = 5;

// There is no default label, so a compiler can warn when a colour is added to the enum and not
// handled here. Black leaves the switch and takes the final return.
QColor colourOf(RowColour colour) {
    switch (colour) {
        case RowColour::Red:
            return QColor(255, 0, 0);
        case RowColour::Green:
            return QColor(0, 255, 0);
        case RowColour::Blue:
            return QColor(0, 0, 255);
        case RowColour::Magenta:
            return QColor(255, 0, 255);
        case RowColour::Black:
            break;
    }
    return QColor(0, 0, 0);
}

// Starts from the font the cell already has, so only the weight changes and family and size are
// kept.
void setCellStyle(QTreeWidgetItem* item, int column, const QColor& colour, bool bold) {
    item->setForeground(column, colour);
    QFont font = item->font(column);
    font.setBold(bold);
    item->setFont(column, font);
}

}  // namespace

// The build order matters. The remote row is appended to the layout of the central widget that
// buildList creates, and the three setters at the end work on the Save menu item and the tool
// buttons, which must exist by then.
frmTiming::frmTiming(shell::AppContext& app, platform::Dialogs& dialogs, ScriptModel& model,
                     ScriptRunner& runner, EditorSession& session, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      CommunicationsFile(session.CommunicationsFile),
      m_app(app),
      m_dialogs(dialogs),
      m_model(model),
      m_runner(runner),
      m_session(session) {
    setObjectName(QStringLiteral("frmTiming"));
    setWindowTitle(QStringLiteral("Script Editor"));
    buildMenus();
    buildToolBar();
    buildList();
    buildRemoteControls();
    setChangedFlag(false);
    setScriptUpVisible(false);
    setRunButtons(false);

    // Both timers are only configured here. Update_Remote starts when the remote option is
    // switched on in mnuRemoteEnable_Click.
    Timer3.setInterval(200);
    connect(&Timer3, &QTimer::timeout, this, &frmTiming::Timer3_Timer);
    Update_Remote.setInterval(100);
    connect(&Update_Remote, &QTimer::timeout, this, &frmTiming::updateRemote);
}

frmTiming::~frmTiming() = default;

QWidget* frmTiming::dialogParent() { return m_session.dialogParent(); }

// ---------------------------------------------------------------------------
// Construction

void frmTiming::buildMenus() {
    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    const auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnuNewScript = item(mnuFile, "mnuNewScript", QStringLiteral("New Script"));
    mnuOpenScript = item(mnuFile, "mnuOpenScript", QStringLiteral("Open Script"));
    mnuSaveScript = item(mnuFile, "mnuSaveScript", QStringLiteral("Save Script"));
    mnuSaveScript->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveScriptAs = item(mnuFile, "mnuSaveScriptAs", QStringLiteral("Save Script as ..."));
    mnuFile->addSeparator();
    // Nine entries, named f1 to f9 and numbered from 1. They start without a caption and only the
    // first is visible. The handler captures k by value, so each entry passes its own number to
    // f_Click.
    for (int k = 1; k <= 9; ++k) {
        QAction* a = mnuFile->addAction(QString());
        a->setObjectName(QStringLiteral("f%1").arg(k));
        a->setVisible(k == 1);
        connect(a, &QAction::triggered, this, [this, k] { f_Click(k); });
        f[std::size_t(k)] = a;
    }
    mnuFile->addSeparator();
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("Close"));

    mnuOptions = menuBar()->addMenu(QStringLiteral("Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    QMenu* remote = mnuOptions->addMenu(QStringLiteral("Remote Control"));
    mnuRemoteEnable = item(remote, "mnuRemoteEnable", QStringLiteral("Enable Remote Control"));
    mnuRemoteEnable->setCheckable(true);
    mnuRemoteFile = item(remote, "mnuRemoteFile", QStringLiteral("Remote Communications File ..."));
    // A menu in the bar is shown or hidden through its menu action. The entries below it exist and
    // are connected all the same.
    mnuOptions->menuAction()->setVisible(false);

    connect(mnuNewScript, &QAction::triggered, this, &frmTiming::mnuNewScript_Click);
    connect(mnuOpenScript, &QAction::triggered, this, &frmTiming::mnuOpenScript_Click);
    connect(mnuSaveScript, &QAction::triggered, this, &frmTiming::mnuSaveScript_Click);
    connect(mnuSaveScriptAs, &QAction::triggered, this, &frmTiming::mnuSaveScriptAs_Click);
    connect(mnuExit, &QAction::triggered, this, &frmTiming::mnuExit_Click);
    // The signal is triggered, not toggled: setting the check mark from code with setChecked does
    // not call the handler and so does not write the setting.
    connect(mnuRemoteEnable, &QAction::triggered, this, &frmTiming::mnuRemoteEnable_Click);
    connect(mnuRemoteFile, &QAction::triggered, this, &frmTiming::mnuRemoteFile_Click);
}

void frmTiming::buildToolBar() {
    tbrToolBar = shell::addWindowToolBar(this);
    struct Button {
        const char* key;  // nullptr: separator
        const char* toolTip;
        QStyle::StandardPixmap picture;
    };
    // The keys tie three places together: this table, the lookups through toolButton and the
    // comparisons in tbrToolBar_ButtonClick. A key renamed only here gives a button that does
    // nothing when clicked, and its enabling and hiding would no longer find it.
    const Button buttons[] = {
        {"NewScript", "New Script", QStyle::SP_FileIcon},
        {"OpenScript", "Open Script File", QStyle::SP_DialogOpenButton},
        {"SaveScript", "Save Script File", QStyle::SP_DialogSaveButton},
        {"SaveScriptAs", "Save Script File as", QStyle::SP_DriveFDIcon},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {"editAdvanced", "edit advanced data settings", QStyle::SP_FileDialogDetailedView},
        {"Exit", "Close Script Editor", QStyle::SP_DialogCloseButton},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {"RunScript", "(Re)Start Script now", QStyle::SP_MediaPlay},
        {"StopScript", "Stop Script now", QStyle::SP_MediaStop},
        {"ScriptUp", "Go to above script", QStyle::SP_ArrowUp},
    };
    for (const Button& b : buttons) {
        if (!b.key) {
            tbrToolBar->addSeparator();
            continue;
        }
        shell::addKeyedButton(tbrToolBar, QLatin1String(b.key), QLatin1String(b.toolTip),
                              shell::smallStandardIcon(style(), b.picture), this,
                              [this](const QString& key) { tbrToolBar_ButtonClick(key); });
    }
}

// Callers test the result for null before they use it.
QAction* frmTiming::toolButton(const QString& key) const {
    return shell::keyedButton(tbrToolBar, key);
}

void frmTiming::buildList() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    ListView1 = new QTreeWidget(central);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The columns keep their stored widths; the edit strip lines up with them.
    ListView1->header()->setStretchLastSection(false);
    ListView1->setHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Class"),
                                QStringLiteral("Action"), QStringLiteral("Value1"),
                                QStringLiteral("Value2"), QStringLiteral("Value3")});
    layout->addWidget(ListView1);

    // The strip and the execute button are children of the viewport and not of the layout. They
    // float over the rows and share the coordinate system of the items' rectangles.
    frb = new QFrame(ListView1->viewport());
    frb->setObjectName(QStringLiteral("frb"));
    frb->hide();
    cmdEx = new QToolButton(ListView1->viewport());
    cmdEx->setObjectName(QStringLiteral("cmdEx"));
    cmdEx->setText(QStringLiteral("!"));
    cmdEx->setToolTip(QStringLiteral("Execute now !"));
    cmdEx->hide();
    connect(cmdEx, &QToolButton::clicked, this, &frmTiming::cmdEx_Click);
    // A row chosen by mouse or keys loads the strip; a click on the row
    // already chosen shows it again after it was hidden.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the list reports a null item and a refill can change the current one; neither
        // may load the strip.
        if (!m_loading && item) ListView1_ItemClick(item);
    });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A click that selects another row raises both signals. The strip is already shown by the
        // first one, so this test keeps the row from being loaded twice. isHidden asks for the
        // strip's own hidden state, whether or not the window is on screen.
        if (!m_loading && item && frb->isHidden()) ListView1_ItemClick(item);
    });
    ListView1->installEventFilter(this);
    setCentralWidget(central);
    buildStrip();
}

void frmTiming::buildRemoteControls() {
    fraRemoteControl = new QFrame(centralWidget());
    fraRemoteControl->setObjectName(QStringLiteral("fraRemoteControl"));
    auto* row = new QHBoxLayout(fraRemoteControl);
    txtRequest = new QLineEdit(fraRemoteControl);
    txtRequest->setObjectName(QStringLiteral("txtRequest"));
    txtRequest->setEnabled(false);
    row->addWidget(txtRequest, 1);
    row->addWidget(new QLabel(QStringLiteral("Update Interval [ms]"), fraRemoteControl));
    Update_Interval = new QLineEdit(QStringLiteral("1000"), fraRemoteControl);
    Update_Interval->setObjectName(QStringLiteral("Update_Interval"));
    Update_Interval->setAlignment(Qt::AlignRight);
    row->addWidget(Update_Interval);
    centralWidget()->layout()->addWidget(fraRemoteControl);
    fraRemoteControl->hide();
    // textEdited is sent for typing but not for setText. The handler writes the accepted number
    // back into the field, and with textChanged that would call it again.
    connect(Update_Interval, &QLineEdit::textEdited, this, &frmTiming::Update_Interval_Change);
}

// ---------------------------------------------------------------------------
// Load and close

void frmTiming::restoreLayout(const EditorPlace& place) {
    // Column widths are settled before the window is placed, because placeFirstTime adds them up
    // to get the window's width.
    shell::SettingsStore& store = m_app.store;
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    // A setting that does not read as a number falls back to the key's own default, and to 0 if
    // that does not read either.
    const auto number = [&](const shell::keys::Key& key) {
        const std::optional<double> v =
            toDouble(store.read(shell::keys::kSettings, key.key(), key.def()), dc);
        return v ? *v : toDouble(key.def(), dc).value_or(0.0);
    };
    for (int n = 1; n <= kColumns; ++n) {
        const QString key = QLatin1String(keys::kEditorColumnPrefix) + QString::number(n);
        const QString text =
            store.read(shell::keys::kSettings, key, QLatin1String(keys::kEditorColumnDefault));
        const std::optional<double> twips = toDouble(text, dc);
        // The range is tested before the conversion to an integer, as a double outside the
        // integer's range has no defined result. A text that fails the test leaves the column at
        // its present width.
        if (twips && *twips >= 0 && *twips < 1e7) {
            ListView1->setColumnWidth(n - 1, shell::twipsToPixels(qint64(*twips)));
        }
    }
    // Until the user has sized them, the columns show what they hold.
    if (!columnsStored(store)) fitColumns(place.catalogue ? &*place.catalogue : nullptr);
    // The stored width stands for the whole place: storeLayout writes all four values together, so
    // without it the window has not been stored yet and gets a computed place.
    if (!store.contains(shell::keys::kSettings, keys::kEditorWidth.key())) {
        placeFirstTime(place);
        return;
    }
    shell::TwipsGeometry g{};
    // The limits of one thousand million lie within qint32, so the casts are defined for any
    // number found in the settings.
    g[shell::kTop] = qint32(std::clamp(number(keys::kEditorTop), -1e9, 1e9));
    g[shell::kLeft] = qint32(std::clamp(number(keys::kEditorLeft), -1e9, 1e9));
    // Width and height also have a lower limit, 1000 and 500 twips. A stored width of 200 gives
    // 1000, so the window cannot come back too small to be grasped.
    g[shell::kWidth] =
        qint32(std::clamp(shell::MaxOf(1000.0, number(keys::kEditorWidth)), 0., 1e9));
    g[shell::kHeight] =
        qint32(std::clamp(shell::MaxOf(500.0, number(keys::kEditorHeight)), 0., 1e9));
    QRect wanted = shell::pixelRect(g);
    // Pulls the window back into the area. The far edge is corrected first and the near edge last,
    // so the top left corner wins when both cannot fit. With an area 1000 high, a window 400 high
    // at top 900 moves to 600; one 1200 high gives -200 and then 0.
    if (place.primaryArea) {
        const QRect area = *place.primaryArea;
        wanted.moveTop(std::max(0, std::min(wanted.top(), area.height() - wanted.height())));
        wanted.moveLeft(std::max(0, std::min(wanted.left(), area.width() - wanted.width())));
    }
    // Sets the area inside the frame, which is also what storeLayout saves. Using move and resize
    // here would shift the window by its frame at each opening.
    setGeometry(wanted);
}

void frmTiming::fitColumns(const CatalogueLists* catalogue) {
    // Works in two ways. Without a catalogue the columns can only grow, so refilling the list does
    // not undo a wider setting. With a catalogue each column is first set to its contents, which
    // may narrow it, and then widened for the edit boxes and for typing.
    for (int c = 0; c < kColumns; ++c) {
        // Must be read before the next line, since resizeColumnToContents may narrow the column.
        const int before = ListView1->columnWidth(c);
        ListView1->resizeColumnToContents(c);
        if (!catalogue) ListView1->setColumnWidth(c, std::max(before, ListView1->columnWidth(c)));
    }
    if (!catalogue) return;
    // The strip's Class and Action boxes stand over their columns: a column
    // holds a box that shows the longest entry of its list.
    const QStringList* entries[] = {&catalogue->classes, &catalogue->actions};
    for (std::size_t i = 0; i < 2; ++i) {
        QComboBox* box = Combo[i];
        int widest = 0;
        for (const QString& entry : *entries[i]) {
            widest = std::max(widest, box->fontMetrics().horizontalAdvance(entry));
        }
        // The style computes the outer size of the box, so its border and arrow are counted in
        // whatever look the platform has. The text width alone would leave the longest entry cut
        // off.
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = true;
        // The line edit keeps two pixels clear on each side of its text.
        const int boxWidth =
            box->style()
                ->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                   QSize(widest + 4, box->fontMetrics().height()), box)
                .width();
        // Box 0 stands over column 1 (Class) and box 1 over column 2 (Action), as column 0 holds
        // the row number.
        const int column = int(i) + 1;
        ListView1->setColumnWidth(column, std::max(ListView1->columnWidth(column), boxWidth));
    }
    // Room to type in the value columns: a wait of days, in the list's font.
    const int valueRoom =
        ListView1->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00:00")) +
        2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 8;
    // Columns 3 to 5 are the values. The room is a minimum, so a column already wider for its
    // contents keeps its width.
    for (int c = 3; c < kColumns; ++c) {
        ListView1->setColumnWidth(c, std::max(ListView1->columnWidth(c), valueRoom));
    }
}

void frmTiming::placeFirstTime(const EditorPlace& place) {
    int columns = 0;
    for (int c = 0; c < kColumns; ++c) columns += ListView1->columnWidth(c);
    // The strip needs a little room right of the last column.
    const int room = shell::twipsToPixels(600);
    // The list's border on both sides and a vertical scroll bar are added, so that the columns
    // still fit side by side when the script is long enough to scroll.
    const int frame = 2 * ListView1->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1);
    const QMargins margins = centralWidget()->layout()->contentsMargins();
    const int width = columns + room + frame + margins.left() + margins.right();
    // The height has room for the bars, the header and 16 rows of one and a half text lines, but
    // is at least 6000 twips. With a font 15 pixels high the rows take 16 * 15 * 3 / 2 = 360
    // pixels. The division comes last so that no half line is lost in each row.
    const int height =
        std::max(shell::twipsToPixels(6000), menuBar()->sizeHint().height() +
                                                 tbrToolBar->sizeHint().height() +
                                                 ListView1->header()->sizeHint().height() +
                                                 16 * ListView1->fontMetrics().height() * 3 / 2);
    resize(width, height);
    // As `shell::centreOnParent` places it, on the main window and the screens
    // as the load found them.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    // move takes the corner of the frame while size leaves the frame out, so the frame's extra is
    // added before centring. The resize above must come first, because size is read here.
    move(shell::centredPlace(size() + frameExtra, place.mainFrame, place.screens).topLeft());
}

void frmTiming::storeLayout() {
    // Writes every value in twips, the unit restoreLayout expects. A change of keys or units has
    // to be made in both methods.
    shell::SettingsStore& store = m_app.store;
    for (int n = 1; n <= kColumns; ++n) {
        store.write(shell::keys::kSettings,
                    QLatin1String(keys::kEditorColumnPrefix) + QString::number(n),
                    QString::number(shell::pixelsToTwips(ListView1->columnWidth(n - 1))));
    }
    // For a maximised window normalGeometry gives the place it returns to when restored, so the
    // size of the full screen is not stored as the window's own.
    const shell::TwipsGeometry g = shell::twipsGeometry(normalGeometry());
    store.write(shell::keys::kSettings, keys::kEditorTop.key(), QString::number(g[shell::kTop]));
    store.write(shell::keys::kSettings, keys::kEditorLeft.key(), QString::number(g[shell::kLeft]));
    store.write(shell::keys::kSettings, keys::kEditorWidth.key(),
                QString::number(g[shell::kWidth]));
    store.write(shell::keys::kSettings, keys::kEditorHeight.key(),
                QString::number(g[shell::kHeight]));
}

void frmTiming::Form_Load() { m_session.load(); }

// Returns true when the window must stay open: on Cancel, or when saving failed. Otherwise it
// clears the changed flag, stores the layout, hides the window and returns false.
bool frmTiming::QueryUnload() {
    if (m_model.changed()) {
        const platform::Answer a = m_dialogs.message(
            dialogParent(),
            {QStringLiteral("Save changed Script ?"), m_model.ScriptFileName(),
             platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question});
        if (a == platform::Answer::Yes) {
            // A script that was not written stays open with its changes.
            if (!WriteEventsToFile(m_model.ScriptFileName())) return true;
        } else if (a == platform::Answer::No) {
            // Answering No reads the script from disk again. The window lives on after closing,
            // and without this the rejected edits would remain in the model. The file is that of
            // the current script level, or the model's file name when the level has none; the
            // clamp keeps the index inside the array.
            const QString level =
                m_model
                    .ScriptFiles[std::size_t(std::clamp(m_model.ScriptLevel, 0, kMaxScriptLevel))];
            m_model.OpenEventFile(level.isEmpty() ? m_model.ScriptFileName() : level);
        } else {
            return true;
        }
    }
    m_model.setChanged(false);
    storeLayout();
    hide();
    requestHardwareUpdate();
    if (shell::frmTerminal* main = m_session.mainWindow()) {
        main->raise();
        main->activateWindow();
    }
    return false;
}

void frmTiming::closeEvent(QCloseEvent* event) {
    // The window is never destroyed: closing hides it.
    event->ignore();
    // The result is not needed: QueryUnload hides the window itself when it may close, and on
    // Cancel the ignored event leaves it open.
    QueryUnload();
}

// ---------------------------------------------------------------------------
// The event list

QTreeWidgetItem* frmTiming::itemOfRow(int row) const {
    // Finds the row by the number shown in its first cell. The result is null for a row that is
    // not listed.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->text(0) == QString::number(row)) return item;
    }
    return nullptr;
}

int frmTiming::selectedRow() const {
    // 0 stands for no selection, which cannot be confused with a row since rows count from 1.
    const QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return 0;
    bool ok = false;
    const int row = item->text(0).toInt(&ok);
    return ok ? row : 0;
}

void frmTiming::fillEventList() {
    // The former value is put back at the end instead of false, so a fill called while a caller is
    // still loading does not end that caller's protection.
    const bool loading = m_loading;
    m_loading = true;
    ListView1->clear();
    const EventTable& t = m_model.table();
    const int count = t.eventListCount();
    for (int row = 1; row <= count; ++row) {
        auto* item = new QTreeWidgetItem(ListView1);
        item->setText(0, QString::number(row));
        if (!isStepRow(t, row)) continue;  // the empty row after the steps
        const std::array<QString, 5> cells = eventCells(t, row, m_app.state.decimalChars);
        for (int c = 0; c < 5; ++c) item->setText(c + 1, cells[std::size_t(c)]);
    }
    m_loading = loading;
    // Both calls need the finished cells: the widths are measured from their text, and the styles
    // and jump targets are read from it.
    fitColumns(nullptr);
    colourEventList();
}

// Shows a list kept by the session in two passes. The first fills the list with every text of the
// earlier fills just to measure the columns; the second replaces it with the rows to be shown.
// m_loading covers both, so no temporary row loads the strip.
void frmTiming::showKeptList(const KeptEventList& kept) {
    const bool loading = m_loading;
    m_loading = true;
    // Each fill widened a column to its widest cell and never narrowed it: a
    // list of every text the fills set grows the columns the same. The last
    // fill's rows are among those texts, so they widen nothing further.
    std::array<QStringList, kColumns> texts;
    int rows = 0;
    // Each column has its own set of texts, so their lengths differ. The longest sets the number
    // of temporary rows and shorter columns leave the rest empty. These rows pair unrelated texts
    // and mean nothing as steps.
    for (std::size_t c = 0; c < texts.size(); ++c) {
        texts[c] = kept.filled[c].values();
        rows = std::max(rows, int(texts[c].size()));
    }
    ListView1->clear();
    for (int i = 0; i < rows; ++i) {
        auto* item = new QTreeWidgetItem(ListView1);
        for (std::size_t c = 0; c < texts.size(); ++c) {
            if (i < texts[c].size()) item->setText(int(c), texts[c][i]);
        }
    }
    // The header measures a bounded number of rows by default; every text
    // counts here.
    QHeaderView* header = ListView1->header();
    const int precision = header->resizeContentsPrecision();
    header->setResizeContentsPrecision(-1);
    fitColumns(nullptr);
    // The bound is put back so that later fits of the list do not measure every row.
    header->setResizeContentsPrecision(precision);

    ListView1->clear();
    int row = 0;
    for (const KeptEventList::Row& r : kept.rows) {
        auto* item = new QTreeWidgetItem(ListView1);
        // Numbers run from 1 without gaps, which the calls below rely on: setValue3Cell finds its
        // row by this number.
        item->setText(0, QString::number(++row));
        if (!r.step) continue;
        for (int c = 0; c < 5; ++c) item->setText(c + 1, r.cells[std::size_t(c)]);
    }
    colourEventList();
    row = 0;
    for (const KeptEventList::Row& r : kept.rows) {
        ++row;
        // Replaces the text set from the kept cells, and is skipped when no separate Value3 was
        // kept.
        if (r.value3) setValue3Cell(row, *r.value3, r.value3ToolTip);
    }
    // Must follow colourEventList, which sets the weight of the number cells again and would wipe
    // out the running mark.
    if (kept.runningRow) markRunningRow(*kept.runningRow);
    m_loading = loading;
}

std::vector<ListRow> frmTiming::listRows() const {
    // Entry i describes list row i + 1, and the styles come back in the same order. The empty row
    // after the steps is included with empty cells, which gives it the plain black style.
    std::vector<ListRow> rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        rows.push_back({item->text(1), item->text(2), item->text(3), item->text(4)});
    }
    return rows;
}

void frmTiming::colourEventList() {
    // The namespace is spelled out because the member of the same name hides the free function.
    const std::vector<RowStyle> styles =
        scripts::colourEventList(listRows(), m_app.state.decimalChars);
    const QColor magenta = colourOf(RowColour::Magenta);
    const QColor black = colourOf(RowColour::Black);
    for (int i = 0; i < ListView1->topLevelItemCount() && i < int(styles.size()); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        const RowStyle& style = styles[std::size_t(i)];
        // The number cell shows only the target mark, so this also removes the bold that
        // markRunningRow gave it.
        setCellStyle(item, 0, style.target ? magenta : black, style.target);
        // Class, Action and Value1 carry the row's style; Value2 and Value3 never.
        for (int c = 1; c <= 3; ++c) setCellStyle(item, c, colourOf(style.colour), style.bold);
    }
}

void frmTiming::hideEditStrip() {
    frb->hide();
    cmdEx->hide();
    Timer3.stop();
}

void frmTiming::cmdEx_Click() {
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return;
    bool ok = false;
    const int row = item->text(0).toInt(&ok);
    if (ok) m_runner.executeNow(row);
}

// ---------------------------------------------------------------------------
// What the session passes on

void frmTiming::setChangedFlag(bool changed) {
    // The menu item and the tool button are switched together. Disabling the menu item also turns
    // off its Ctrl+S shortcut.
    mnuSaveScript->setEnabled(changed);
    if (QAction* a = toolButton(QStringLiteral("SaveScript"))) a->setEnabled(changed);
}

void frmTiming::requestHardwareUpdate() { m_session.requestHardwareUpdate(); }

void frmTiming::markRunningRow(int row) {
    // Visits every row, so the mark of the row that ran before is removed in the same pass. A
    // number that is not listed leaves no row bold. Only the weight changes: a jump target keeps
    // its magenta.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        QFont font = item->font(0);
        font.setBold(item->text(0) == QString::number(row));
        item->setFont(0, font);
    }
}

void frmTiming::setValue3Cell(int row, const QString& text, const QString& toolTip) {
    if (QTreeWidgetItem* item = itemOfRow(row)) {
        item->setText(kValue3Column, text);
        item->setToolTip(kValue3Column, toolTip);
    }
}

void frmTiming::setScriptInfo(const QString& text) { m_session.setScriptInfo(text); }

void frmTiming::setScriptInfoToolTip(const QString& toolTip) {
    m_session.setScriptInfoToolTip(toolTip);
}

void frmTiming::setRunButtons(bool running) {
    if (QAction* a = toolButton(QStringLiteral("RunScript"))) a->setEnabled(!running);
    if (QAction* a = toolButton(QStringLiteral("StopScript"))) a->setEnabled(running);
    // Stopping enables ScriptUp, but starting does not touch it. Whether the button is shown at
    // all is decided by setScriptUpVisible.
    if (!running) {
        if (QAction* a = toolButton(QStringLiteral("ScriptUp"))) a->setEnabled(true);
    }
}

void frmTiming::setScriptUpVisible(bool visible) {
    if (QAction* a = toolButton(QStringLiteral("ScriptUp"))) a->setVisible(visible);
}

// ---------------------------------------------------------------------------
// File commands

bool frmTiming::askSaveChanged() { return m_session.askSaveChanged(); }

bool frmTiming::WriteEventsToFile(const QString& path) { return m_session.WriteEventsToFile(path); }

bool frmTiming::saveScriptAs() { return m_session.saveScriptAs(); }

void frmTiming::ReadEvents() { m_session.ReadEvents(); }

int frmTiming::setScriptList(const QString& entry) { return m_session.setScriptList(entry); }

void frmTiming::mnuNewScript_Click() {
    // A false answer leaves the present script as it is, so the question must come before anything
    // is cleared.
    if (!askSaveChanged()) return;
    m_model.setChanged(false);
    // A Class of "0" counts as no step in isStepRow, so a table filled with "0" is an empty
    // script. The list then shows just row 1, the empty row where the first step goes.
    m_model.table().fill(QStringLiteral("0"));
    hideEditStrip();
    ListView1->clear();
    (new QTreeWidgetItem(ListView1))->setText(0, QStringLiteral("1"));
    setWindowTitle(QStringLiteral("Script Editor"));
    m_app.state.ScriptFileName.clear();
    m_model.ScriptFiles[0].clear();
    setScriptUpVisible(false);
    m_model.ScriptLevel = 0;
    setScriptInfo(QString());
    setScriptInfoToolTip(QString());
    requestHardwareUpdate();
}

void frmTiming::mnuOpenScript_Click() {
    ReadEvents();
    m_model.ScriptLevel = 0;
    m_model.ScriptFiles[0].clear();
    setScriptUpVisible(false);
}

void frmTiming::mnuSaveScript_Click() { WriteEventsToFile(m_model.ScriptFileName()); }

void frmTiming::mnuSaveScriptAs_Click() { saveScriptAs(); }

void frmTiming::f_Click(int index) {
    if (index < 1 || index > 9) return;
    if (!askSaveChanged()) return;
    const QString path = shell::frmTerminal::historyPath(f[std::size_t(index)]);
    // An entry without a file does nothing.
    if (path.isEmpty()) return;
    m_model.OpenEventFile(path);
    setScriptList(path);
    m_model.ScriptLevel = 0;
    m_model.ScriptFiles[0].clear();
    setScriptUpVisible(false);
}

void frmTiming::mnuExit_Click() { close(); }

void frmTiming::tbrToolBar_ButtonClick(const QString& key) {
    Timer3.stop();
    frb->hide();
    const auto is = [&key](const char* name) { return key == QLatin1String(name); };
    if (is("NewScript")) {
        mnuNewScript_Click();
    } else if (is("OpenScript")) {
        mnuOpenScript_Click();
    } else if (is("SaveScript")) {
        mnuSaveScript_Click();
    } else if (is("SaveScriptAs")) {
        mnuSaveScriptAs_Click();
    } else if (is("editAdvanced")) {
        // The advanced editor is optional; without it the button has no effect.
        if (shell::AdvancedService* advanced = m_session.neighbours().advanced) {
            advanced->showEditor();
        }
    } else if (is("Exit")) {
        mnuExit_Click();
    } else if (is("RunScript")) {
        if (!askSaveChanged()) return;
        m_runner.startRun();
        setScriptInfo(QStringLiteral("Script (Re)started"));
        setScriptInfoToolTip(QString());
    } else if (is("StopScript")) {
        m_runner.setRunning(false);
        setScriptInfo(QStringLiteral("Script stopped"));
        setScriptInfoToolTip(QString());
        m_runner.stopTimer();
        m_model.resetCounters();
    } else if (is("ScriptUp")) {
        // The sub-script's name is taken before the parent is opened, since it is compared further
        // down with the name under which the sub-script was entered.
        const QString subScript = m_model.ScriptFileName();
        if (!askSaveChanged()) return;
        // Example from level 1: the level becomes 0 and ScriptFiles[0] is opened. ScriptFiles[1]
        // still holds the name the parent called, say "a.txt". If the sub-script is now named
        // "b.txt", the names differ and the user is asked whether the parent should call "b.txt".
        m_model.ScriptLevel = std::max(0, m_model.ScriptLevel - 1);
        const std::size_t level = std::size_t(std::min(m_model.ScriptLevel, kMaxScriptLevel));
        m_model.setChanged(false);
        m_model.OpenEventFile(m_model.ScriptFiles[level]);
        if (m_model.ScriptLevel == 0) setScriptUpVisible(false);
        // The level below the deepest one has no entry, and an empty name is used in its place to
        // stay inside the array.
        const QString entered =
            level + 1 <= std::size_t(kMaxScriptLevel) ? m_model.ScriptFiles[level + 1] : QString();
        if (entered == subScript) return;
        const platform::Answer a = m_dialogs.message(
            dialogParent(), {QStringLiteral("Change altered sub-script file name ?"), QString(),
                             platform::MessageButtons::YesNo, platform::MessageIcon::Question});
        if (a != platform::Answer::Yes) return;
        for (int row = 1; row <= kMaxEventRows; ++row) {
            // Goes through all 99 rows of the table and compares the whole Value1. Every row that
            // names the old file is changed, so a parent calling the sub-script several times
            // stays consistent. The cell is updated in place, without a refill.
            if (m_model.table().rawValue(row, 1) != entered) continue;
            m_model.table().setField(row, kValue1Field, subScript);
            if (QTreeWidgetItem* item = itemOfRow(row)) item->setText(3, subScript);
        }
        // The parent now differs from its file, so closing the window will ask about saving it.
        m_model.setChanged(true);
    }
}

// ---------------------------------------------------------------------------
// The hidden remote option

void frmTiming::mnuRemoteEnable_Click() {
    // The menu item has inverted its check mark already.
    const bool on = mnuRemoteEnable->isChecked();
    // The choice is stored at once and does not wait for the window to close. The row of controls
    // and the polling timer then follow the same state, so no polling goes on while the row is
    // hidden.
    m_app.store.write(shell::keys::kSettings, keys::kEnableRemoteControl.key(),
                      on ? QStringLiteral("True") : QStringLiteral("False"));
    fraRemoteControl->setVisible(on);
    if (on) {
        Update_Remote.start();
    } else {
        Update_Remote.stop();
    }
}

void frmTiming::mnuRemoteFile_Click() { m_session.chooseCommunicationsFile(); }

void frmTiming::Update_Interval_Change() {
    // Runs at each edit and keeps field and timer equal: an accepted text is rewritten as the
    // plain number in use, and one that gives no interval sets both to 100 ms. A running timer
    // takes the new interval immediately, a stopped one stays stopped.
    const std::optional<int> ms = pollInterval(Update_Interval->text(), m_app.state.decimalChars);
    if (!ms) {
        Update_Remote.setInterval(100);
        Update_Interval->setText(QStringLiteral("100"));
        return;
    }
    Update_Remote.setInterval(*ms);
    Update_Interval->setText(QString::number(*ms));
}

}  // namespace scripts
