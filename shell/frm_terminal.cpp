/*
 * Builds the main window, loads it in stages, keeps its layout and its remembered position, and
 * closes the program. Form_Load starts a chain of stages on one timer, so the event loop runs
 * between them; two stages poll a shared flag until the script editor or the settings reader is
 * done. Resize, move and state events lead to MDIForm_Resize or storeMovedGeometry, which keep
 * MainWindowGeometry up to date for the normal state only. A close request passes through
 * QueryUnload, where the user may refuse, and then Form_Unload; m_unloaded stops whatever timers
 * or events still arrive after that.
 */
#include "shell/frm_terminal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/data_server_program.h"
#include "shell/frm_splash.h"
#include "shell/number_text.h"
#include "shell/settings_keys.h"
#include "shell/shell_windows.h"
#include "shell/tool_bar.h"
#include "shell/window_fit.h"

namespace shell {

namespace {

const QString kTitle = QStringLiteral("Orvane");

// Design sizes in twips.
constexpr int kPaneWidthTwips = 2835;
// The two margins are what sizeTree leaves free between the tree and the edges of its pane.
constexpr int kTreeWidthMarginTwips = 180;
constexpr int kTreeHeightMarginTwips = 90;
// Lower limits that MDIForm_Resize applies to a window in its normal state.
constexpr int kMinWidthTwips = 6000;
constexpr int kMinHeightTwips = 4000;
// Where the load puts the window before a settings file places it: top,
// left, height, width.
constexpr TwipsGeometry kLoadGeometry{1000, 1500, 8000, 1200};

// The form in which marks are stored: settingsBool reads any number other than zero as on, so "-1"
// and "0" come back as they were written.
QString checkText(const QAction* a) {
    return a->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
}

QIcon paintedIcon(const QColor& color, bool circle) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(150), 2));
    p.setBrush(color);
    if (circle) {
        p.drawEllipse(QRectF(6, 6, 20, 20));
    } else {
        p.drawRect(QRectF(8, 8, 16, 16));
    }
    return QIcon(pm);
}

}  // namespace

frmTerminal::frmTerminal(ShellWindows& windows)
    : m_windows(windows),
      m_ctx(windows.context()),
      m_services(windows.services()),
      m_dialogs(windows.dialogs()) {
    setObjectName(QStringLiteral("frmTerminal"));
    setWindowTitle(kTitle);
    buildImages();
    buildBars();
    buildToolBar();
    buildMenus();
    buildPopupMenus();
    applyServiceAvailability();

    // One single-shot timer serves the whole load, so at most one stage is waiting at a time, and
    // stopping this timer in Form_Unload ends the chain.
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &frmTerminal::runLoadStage);
}

frmTerminal::~frmTerminal() = default;

// The positions are the picture numbers that ImageList1 takes. Numbers 0 and 11 to 14 get no
// picture here.
void frmTerminal::buildImages() {
    QStyle* st = style();
    m_images[1] = smallStandardIcon(st, QStyle::SP_FileIcon);
    m_images[2] = smallStandardIcon(st, QStyle::SP_DialogOpenButton);
    m_images[3] = smallStandardIcon(st, QStyle::SP_DialogCloseButton);
    m_images[4] = smallStandardIcon(st, QStyle::SP_FileDialogContentsView);
    m_images[5] = smallStandardIcon(st, QStyle::SP_FileDialogDetailedView);
    m_images[6] = smallStandardIcon(st, QStyle::SP_FileDialogInfoView);
    m_images[7] = smallStandardIcon(st, QStyle::SP_MediaPause);
    m_images[8] = paintedIcon(QColor(210, 30, 30), true);
    m_images[9] = smallStandardIcon(st, QStyle::SP_MediaPlay);
    m_images[10] = paintedIcon(QColor(60, 60, 60), false);
    m_images[15] = smallStandardIcon(st, QStyle::SP_MediaSeekForward);
}

// A number outside the list gives an empty icon instead of reading past the array.
QIcon frmTerminal::ImageList1(int index) const {
    if (index < 0 || index >= int(m_images.size())) return QIcon();
    return m_images[std::size_t(index)];
}

// The central widget holds a row of hardware pane and chart area with the comments bar below it.
// Panels are found later by the names given here, such as "Text" and "Status", and a name that is
// not found is passed over silently, so a renamed panel must be changed at its users too.
void frmTerminal::buildBars() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    pbHW = new QWidget(central);
    pbHW->setObjectName(QStringLiteral("pbHW"));
    pbHW->setFixedWidth(twipsToPixels(kPaneWidthTwips));
    TV1 = new QTreeWidget(pbHW);
    TV1->setObjectName(QStringLiteral("TV1"));
    TV1->setHeaderHidden(true);
    // A name longer than the pane is wide stays whole: the tree scrolls.
    TV1->header()->setStretchLastSection(false);
    TV1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TV1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tree is in no layout: it gets its size from sizeTree, called by eventFilter whenever the
    // pane is resized.
    TV1->move(0, 0);

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // Without tracking, mouse moves would arrive only while a button is held, and eventFilter
    // would miss the pointer passing over the empty background.
    mdiArea->viewport()->setMouseTracking(true);
    mdiArea->viewport()->installEventFilter(this);
    pbHW->installEventFilter(this);

    row->addWidget(pbHW);
    // The stretch gives the chart area all the width that the fixed pane leaves.
    row->addWidget(mdiArea, 1);
    column->addLayout(row, 1);

    // The comments bar sits above the status bar, across the whole window.
    sbrComments = new StatusPanelBar(central);
    sbrComments->setObjectName(QStringLiteral("sbrComments"));
    QStyle* st = style();
    sbrComments->addPanel(QStringLiteral("Backward"), QString(), QStringLiteral("Back"))
        ->setPicture(smallStandardIcon(st, QStyle::SP_ArrowBack));
    sbrComments->addPanel(QStringLiteral("Current"), QStringLiteral("0"),
                          QStringLiteral("Comment Number"), 0, 30);
    sbrComments->addPanel(QStringLiteral("Forward"), QString(), QStringLiteral("Next"))
        ->setPicture(smallStandardIcon(st, QStyle::SP_ArrowForward));
    sbrComments->addPanel(QStringLiteral("Time"), QStringLiteral("0 s"),
                          QStringLiteral("Comment time"), 0, 70);
    sbrComments->addPanel(QStringLiteral("Text"), QString(), QStringLiteral("Comment"), 1);
    sbrComments->addPanel(QStringLiteral("Add"), QString(), QStringLiteral("Add new Comment"))
        ->setPicture(smallStandardIcon(st, QStyle::SP_FileDialogNewFolder));
    sbrComments->addPanel(QStringLiteral("Edit"), QString(), QStringLiteral("Edit Comment"))
        ->setPicture(smallStandardIcon(st, QStyle::SP_FileDialogDetailedView));
    sbrComments->addPanel(QStringLiteral("Delete"), QString(), QStringLiteral("Delete Comment"))
        ->setPicture(smallStandardIcon(st, QStyle::SP_TrashIcon));
    column->addWidget(sbrComments);
    setCentralWidget(central);

    sbrStatus = new StatusPanelBar(this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    sbrStatus->addPanel(QStringLiteral("Status"), QString(), QString(), 1);
    // Shown only while a measurement runs with no LOG file open.
    sbrStatus->addPanel(QStringLiteral("NoLogFile"), QString(), QString())->hide();
    sbrStatus->addPanel(QStringLiteral("ScriptInfo"), QString(), QString(), 1);
    sbrStatus->addPanel(QStringLiteral("show_counts"), QString(), QString(), 0, 90);
    sbrStatus->addPanel(QStringLiteral("ConnectTime"), QString(), QString(), 0, 90);
    setStatusBar(sbrStatus);
}

// ---------------------------------------------------------------------------
// Load

void frmTerminal::Form_Load() {
    // Works only from the Idle stage, so a second call does nothing. It returns at once; the load
    // runs later from the event loop and reports its end with loadFinished.
    if (m_loadStage != LoadStage::Idle || m_unloaded) return;
    scheduleLoadStage(LoadStage::Begin);
}

// The stages follow each other as Begin, AfterScriptWindow, AfterYield, AfterSettings, Finish,
// Done. Each one names its successor here, and going through the timer lets the splash window
// paint and waiting events run in between.
void frmTerminal::scheduleLoadStage(LoadStage next, int delayMs) {
    m_loadStage = next;
    m_loadTimer.start(delayMs);
}

// Once the program has ended or the window is unloaded, the chain stops: no stage runs and none is
// scheduled.
void frmTerminal::runLoadStage() {
    if (m_unloaded || m_windows.ended()) return;
    switch (m_loadStage) {
        case LoadStage::Begin:
            loadBegin();
            break;
        case LoadStage::AfterScriptWindow:
            // The script file reader clears the flag in its closing steps.
            if (m_ctx.state.ScriptWindowLoading) {
                // The stage is left unchanged, so the same case is tried again 10 ms later.
                m_loadTimer.start(10);
                return;
            }
            loadAfterScriptWindow();
            break;
        case LoadStage::AfterYield:
            loadAfterYield();
            break;
        case LoadStage::AfterSettings:
            // ReadINI may return before the settings are complete; the last stage has to wait
            // until this flag is cleared.
            if (m_ctx.state.LoadingSettings) {
                m_loadTimer.start(10);
                return;
            }
            loadAfterSettings();
            break;
        case LoadStage::Finish:
            loadFinish();
            break;
        case LoadStage::Idle:
        case LoadStage::Done:
            break;
    }
}

void frmTerminal::loadBegin() {
    ProgramState& st = m_ctx.state;
    if (m_services.environment) m_services.environment->loadTreeImages();
    mdiArea->setBackground(QApplication::palette().brush(QPalette::Base));
    if (m_services.acquisition) m_services.acquisition->set_dtget();
    Potential->setEditText(QString());
    chkCEOn->hide();
    chkRefOn->hide();
    // Set before showEditor is called: a reader that finishes inside that call clears the flag,
    // and setting it afterwards would leave the next stage polling without end.
    st.ScriptWindowLoading = true;
    if (frmSplash* splash = m_windows.splashIfLoaded()) splash->raise();
    if (m_services.scripts) {
        m_services.scripts->showEditor();
    } else {
        // No script editor: nobody would clear the flag.
        st.ScriptWindowLoading = false;
    }
    scheduleLoadStage(LoadStage::AfterScriptWindow);
}

void frmTerminal::loadAfterScriptWindow() {
    ProgramState& st = m_ctx.state;
    SettingsStore& store = m_ctx.store;
    if (m_services.scripts) m_services.scripts->hideEditor();

    // Only a stored value that reads as 1 writes the entry; unreadable text gives no value and
    // does not compare equal. removeAutostartEntry takes the entry out again at a regular close.
    if (wholeNumber(store.read(keys::kOptions, keys::options::kAutostart.key(),
                               keys::options::kAutostart.def())) == std::optional<int>(1)) {
        m_ctx.registry.WriteRegString(
            RegistryRoot::HKEY_LOCAL_MACHINE, registry::kRunOnceKey + QLatin1Char('\\'),
            registry::kAutostartValue, autostartProgramPath(m_windows.programFolder()));
    }

    checkServerPrograms();
    // The message boxes of the check run an event loop in which this window can be closed, so the
    // load must not go on blindly.
    if (m_unloaded) return;

    // Placed while hidden: setNormalGeometryTwips then counts no frame, because the frame's size
    // is known only for a visible window.
    hide();
    setNormalGeometryTwips(kLoadGeometry);

    const struct {
        QAction* item;
        keys::Key key;
    } marks[] = {
        {mnuStatus, keys::settings::kShowStatusBar},
        {mnuComments, keys::settings::kShowCommentsBar},
        {mnuToolbar, keys::settings::kShowToolBar},
        {mnuShowHardware, keys::settings::kShowHardware},
    };
    for (const auto& m : marks) {
        // A stored text that is neither a word nor a number for on or off leaves the mark as the
        // menu was built.
        if (auto on = settingsBool(store.read(keys::kSettings, m.key.key(), m.key.def()))) {
            m.item->setChecked(*on);
        }
    }
    sbrStatus->setVisible(mnuStatus->isChecked());
    sbrComments->setVisible(mnuComments->isChecked());
    tbrToolBar->setVisible(mnuToolbar->isChecked());
    // The "Environment" mark reaches the pane only with the second start stage.
    pbHW->setVisible(true);

    if (frmSplash* splash = m_windows.splashIfLoaded()) {
        splash->Info->setText(QStringLiteral("Initializing environment..."));
    }
    st.LoadingForm = true;
    show();
    setWindowState(windowState() &
                   ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // The load geometry is only 1200 twips wide, below the minimum of 6000, so this call widens a
    // window that is still too narrow.
    MDIForm_Resize();

    if (m_services.settingsFile) {
        m_services.settingsFile->ReadINI();
    } else {
        // With no settings reader nobody else clears these flags, and the AfterSettings stage
        // would wait for LoadingSettings in vain.
        st.LoadingForm = false;
        st.LoadingSettings = false;
        st.SettingsChanged = false;
    }
    if (m_unloaded) return;
    // The second start stage follows whether or not a settings file was
    // loaded, so that the LOG file and "/s" of the command line always apply.
    if (frmSplash* splash = m_windows.splashIfLoaded()) {
        // The second stage may have run already; starting the timer again would serve no purpose
        // then.
        if (!splash->secondStageRan()) splash->Timer1.start();
    }
    numDataPoints->setText(QStringLiteral("-1"));
    scheduleLoadStage(LoadStage::AfterYield);
}

void frmTerminal::loadAfterYield() {
    if (m_services.environment) m_services.environment->loadHost();
    setWindowTitle(kTitle);
    readLogHistory();
    scheduleLoadStage(LoadStage::AfterSettings);
}

// Only passes on, which gives the event loop one more turn between the end of the settings and the
// closing steps.
void frmTerminal::loadAfterSettings() { scheduleLoadStage(LoadStage::Finish); }

// A stored text that is no whole number leaves the priority as it is.
void frmTerminal::applyStoredPriority() {
    if (const auto level = wholeNumber(m_ctx.store.read(
            keys::kSettings, keys::settings::kPriority.key(), keys::settings::kPriority.def()))) {
        mnuPriority_Click(*level);
    }
}

// Runs when script and settings are both in place, so the stored priority and the tree's width
// come from their final values. The flags are set before loadFinished is emitted, and receivers of
// the signal already see a finished load.
void frmTerminal::loadFinish() {
    ProgramState& st = m_ctx.state;
    if (m_services.settingsFile) m_services.settingsFile->unloadChartProperties();
    st.LastActivityTime = QTime::currentTime();
    applyStoredPriority();
    SetTreeWidth();
    if (mnuShowHardware->isChecked()) MDIForm_Resize();
    if (m_services.environment) m_services.environment->requestTreeUpdate();
    st.StartupDone = true;
    m_loadStage = LoadStage::Done;
    m_loadDone = true;
    emit loadFinished();
}

// Starts the program of each configured data server found in the program folder. "Remote" means
// that nothing is started here. A missing primary server is only reported and its setting stays,
// whereas a missing second or third one is also set to "none", in memory and in the settings, so
// the message does not return at the next start.
void frmTerminal::checkServerPrograms() {
    ServerSettings& sv = m_ctx.servers;
    ProgramState& st = m_ctx.state;
    const QString& folder = m_windows.programFolder();
    const QString remote = QStringLiteral("Remote");
    const QString none = QStringLiteral("none");
    auto missing = [&](const QString& prefix, const QString& name) {
        m_dialogs.message(this, {missingServerMessage(prefix, name, folder), QString(),
                                 platform::MessageButtons::Ok, platform::MessageIcon::None});
    };
    auto open = [&](const QString& name) {
        if (m_services.dataServers) m_services.dataServers->OpenServer(name);
    };

    if (sv.PrimaryServer != remote) {
        if (dataServerProgramExists(folder, sv.PrimaryServer)) {
            open(sv.PrimaryServer);
        } else {
            missing(QStringLiteral("Serverapplication  tcp"), sv.PrimaryServer);
        }
    }
    if (m_unloaded) return;

    // Ends up true for a "Remote" server and for one whose program exists, and false for "none",
    // an empty name or a missing program.
    st.HasAdditional = false;
    if (sv.AdditionalServer != none && !sv.AdditionalServer.isEmpty()) {
        st.HasAdditional = true;
        if (sv.AdditionalServer != remote) {
            if (dataServerProgramExists(folder, sv.AdditionalServer)) {
                open(sv.AdditionalServer);
            } else {
                missing(QStringLiteral("Additional Serverapplication  tcp"), sv.AdditionalServer);
                m_ctx.store.write(keys::kOptions, keys::options::kDataServer.key(), none);
                sv.AdditionalServer = none;
                st.HasAdditional = false;
            }
        }
    }
    // The message above may have let the window close; no further server is started for a window
    // that is gone.
    if (m_unloaded) return;

    if (sv.ThirdServer != none && !sv.ThirdServer.isEmpty() && sv.ThirdServer != remote) {
        if (dataServerProgramExists(folder, sv.ThirdServer)) {
            open(sv.ThirdServer);
        } else {
            missing(QStringLiteral("Additional Serverapplication  tcp"), sv.ThirdServer);
            m_ctx.store.write(keys::kOptions, keys::options::kServer3.key(), none);
            sv.ThirdServer = none;
        }
    }
}

// The list ends at the first empty entry: with 1, 2 and 4 stored, only the first two appear in the
// menu.
void frmTerminal::readLogHistory() {
    for (int k = 1; k <= 9; ++k) {
        const QString path = m_ctx.store.read(keys::kLogFileList, QString::number(k), QString());
        if (path.isEmpty()) break;
        setHistoryEntry(f[std::size_t(k)], path);
        f[std::size_t(k)]->setVisible(true);
    }
}

// A single & in a menu text marks the shortcut letter and is not shown, so it is doubled for the
// caption: "R&D/a.txt" becomes "R&&D/a.txt". The untouched path is kept in the action's data.
void frmTerminal::setHistoryEntry(QAction* entry, const QString& path) {
    if (!entry) return;
    QString caption = path;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    entry->setText(caption);
    entry->setData(path);
}

// Takes the path from the action's data where setHistoryEntry has put it. Without data it is
// recovered from the caption by undoing the doubled &.
QString frmTerminal::historyPath(const QAction* entry) {
    if (!entry) return QString();
    if (entry->data().isValid()) return entry->data().toString();
    QString caption = entry->text();
    caption.replace(QLatin1String("&&"), QLatin1String("&"));
    return caption;
}

// Reads with a decimal point whatever the locale, as stored settings need. A fraction is rounded,
// by default with halves going to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is
// checked before the conversion, because converting a double that does not fit into int is
// undefined.
std::optional<int> frmTerminal::wholeNumber(const QString& text) {
    bool ok = false;
    const double v = readNumber(text, DecimalChars::point(), &ok);
    if (!ok || !std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return std::nullopt;
    return int(std::nearbyint(v));
}

// Accepts True and False in any case as well as numbers, where everything but zero is on. Other
// text gives no value, so the caller can keep its present state.
std::optional<bool> frmTerminal::settingsBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = readNumber(t, DecimalChars::point(), &ok);
    if (!ok) return std::nullopt;
    return v != 0.0;
}

// ---------------------------------------------------------------------------
// Layout

bool frmTerminal::isNormalState() const {
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void frmTerminal::MDIForm_Resize() {
    // The resize() below sends a resize event that leads straight back here. The flag ends that
    // second call at once.
    if (m_inResize || m_unloaded) return;
    m_inResize = true;
    if (isNormalState()) {
        QSize s = size();
        // Each side is raised by itself: a window 5000 twips wide and 7000 high becomes 6000 wide
        // and keeps its height.
        if (pixelsToTwips(s.width()) < kMinWidthTwips) s.setWidth(twipsToPixels(kMinWidthTwips));
        if (pixelsToTwips(s.height()) < kMinHeightTwips) {
            s.setHeight(twipsToPixels(kMinHeightTwips));
        }
        if (s != size()) resize(s);
        // Stored after the correction, so a size below the minimum is not remembered.
        storeNormalGeometry();
    }
    if (!(windowState() & Qt::WindowMinimized)) {
        sizeTree();
        TV1->update();
        if (StatusPanel* text = sbrComments->panel(QStringLiteral("Text"))) {
            text->setText(QStringLiteral("-"));
            text->setText(QString());
            text->setText(m_services.logFiles ? m_services.logFiles->currentCommentText()
                                              : QString());
        }
    }
    // A layout changed by the user counts as a changed setting, which QueryUnload saves; resizing
    // done while the settings are being read does not.
    if (!m_ctx.state.LoadingSettings) m_ctx.state.SettingsChanged = true;
    m_inResize = false;
}

// A pane smaller than the margins gives a size of 0 instead of a negative one.
void frmTerminal::sizeTree() {
    TV1->resize(qMax(0, pbHW->width() - twipsToPixels(kTreeWidthMarginTwips)),
                qMax(0, pbHW->height() - twipsToPixels(kTreeHeightMarginTwips)));
}

// Adapts the width alone; the height stays what sizeTree last made it.
void frmTerminal::SetTreeWidth() {
    TV1->resize(qMax(0, pbHW->width() - twipsToPixels(kTreeWidthMarginTwips)), TV1->height());
}

void frmTerminal::storeNormalGeometry() {
    // A slot keeps its exact twips while the window still stands where they
    // put it, so that values read from a settings file go back unchanged.
    const QRect now(pos(), size());
    const TwipsGeometry measured = twipsGeometry(now);
    // Compared in pixels and side by side: if the user only widens the window, the width is
    // measured anew while left, top and height keep their stored twips.
    const QRect before = pixelRect(MainWindowGeometry);
    if (before.x() != now.x()) MainWindowGeometry[kLeft] = measured[kLeft];
    if (before.y() != now.y()) MainWindowGeometry[kTop] = measured[kTop];
    if (before.width() != now.width()) MainWindowGeometry[kWidth] = measured[kWidth];
    if (before.height() != now.height()) MainWindowGeometry[kHeight] = measured[kHeight];
}

// Runs from a timer after the move, when the window may have been hidden, minimised or maximised
// in the meantime. Such a position is not the normal one and is not stored.
void frmTerminal::storeMovedGeometry() {
    if (m_unloaded || !isVisible() || !isNormalState()) return;
    storeNormalGeometry();
}

// Moves the window to the wanted place, changed only as far as the screens require, and records
// the result in MainWindowGeometry.
void frmTerminal::setNormalGeometryTwips(const TwipsGeometry& twips) {
    const QRect wanted = pixelRect(twips);
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
    // The frame (title bar, borders) must fit as well.
    const QSize frameExtra = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    // Fitted with its frame and then reduced again: for 800 by 600 with a frame of 10 by 40, a
    // place for 810 by 640 is sought and the frame's part is taken off the result.
    QRect fitted = fitOntoScreens(QRect(wanted.topLeft(), wanted.size() + frameExtra), screens);
    fitted.setSize(fitted.size() - frameExtra);
    move(fitted.topLeft());
    resize(fitted.size());
    // Sides that the fitting left alone keep the exact twips of the caller; only the changed ones
    // are converted back from pixels.
    TwipsGeometry applied = twips;
    if (fitted.x() != wanted.x()) applied[kLeft] = pixelsToTwips(fitted.x());
    if (fitted.y() != wanted.y()) applied[kTop] = pixelsToTwips(fitted.y());
    if (fitted.width() != wanted.width()) applied[kWidth] = pixelsToTwips(fitted.width());
    if (fitted.height() != wanted.height()) applied[kHeight] = pixelsToTwips(fitted.height());
    // Must be assigned before storeNormalGeometry, which compares the real window with these
    // values.
    MainWindowGeometry = applied;
    // The window may not take a size below its own minimum.
    if (isNormalState()) storeNormalGeometry();
}

// Enlarges the window where its open chart windows would not fit into the chart area. For a hidden
// window the request is only noted, and showEvent takes it up. A maximised, minimised or
// full-screen window is left alone.
void frmTerminal::holdChildWindows() {
    if (!isVisible()) {
        m_holdChildrenOnShow = true;
        return;
    }
    m_holdChildrenOnShow = false;
    if (!isNormalState()) return;
    QRect children;
    for (const QMdiSubWindow* w : mdiArea->subWindowList()) {
        // Minimised and maximised chart windows have no size of their own that the main window
        // would need to hold.
        if (w->isVisible() && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
            children |= w->geometry();
        }
    }
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens << s->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect grown = grownToHold(frame, mdiArea->viewport()->size(), children, screens);
    if (grown == frame) return;
    const QMargins frameExtra(geometry().left() - frame.left(), geometry().top() - frame.top(),
                              frame.right() - geometry().right(),
                              frame.bottom() - geometry().bottom());
    setNormalGeometryTwips(twipsGeometry(grown - frameExtra));
}

void frmTerminal::tellNotice(const QString& text) {
    m_dialogs.tell(text);
    // The status bar may not exist yet when a notice comes early; the text then goes to the
    // dialogs alone.
    if (StatusPanel* status = sbrStatus ? sbrStatus->panel(QStringLiteral("Status")) : nullptr) {
        status->setText(text);
        status->setToolTip(text);
    }
}

void frmTerminal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_holdChildrenOnShow) {
        // Laid out first: the chart area's size is known only then.
        QTimer::singleShot(0, this, &frmTerminal::holdChildWindows);
    }
}

void frmTerminal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Resizing a hidden window is not laid out and does not count as a changed setting. The load
    // calls MDIForm_Resize itself after showing the window.
    if (isVisible()) MDIForm_Resize();
}

void frmTerminal::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // A move alone does not lay the window out; its new place is remembered
    // once the window system has settled the window's state.
    QTimer::singleShot(0, this, &frmTerminal::storeMovedGeometry);
}

void frmTerminal::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Maximising and restoring need the same layout pass as a resize; going back to the normal
    // state also stores its geometry again.
    if (event->type() == QEvent::WindowStateChange && isVisible()) MDIForm_Resize();
}

// Watches two widgets: the pane, whose tree must follow its size, and the background of the chart
// area. Only the right click that opens the View menu is consumed; other events go on to their
// widgets.
bool frmTerminal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pbHW && event->type() == QEvent::Resize) {
        sizeTree();
    } else if (mdiArea && watched == mdiArea->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            const Qt::KeyboardModifiers held =
                me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            // Only the bare background: a press that a chart window's label or
            // control let pass comes here too, and has its own menu.
            const bool background = !mdiArea->viewport()->childAt(me->pos());
            if (me->button() == Qt::RightButton && held == Qt::NoModifier && background) {
                mnuView->popup(me->globalPos());
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            if (m_services.charts) m_services.charts->pointerOverBackground();
            // Moving the pointer over the background counts as activity of the user.
            m_ctx.state.LastActivityTime = QTime::currentTime();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Shut-down

void frmTerminal::closeEvent(QCloseEvent* event) {
    // The shut-down has been done already; a further close is simply accepted, without questions
    // and without a second Form_Unload.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // A question of QueryUnload is still open, and its event loop has delivered another close.
    // Ignoring it keeps the questions from being stacked.
    if (m_inCloseRequest) {
        event->ignore();
        return;
    }
    m_inCloseRequest = true;
    const bool cancel = QueryUnload();
    m_inCloseRequest = false;
    if (cancel) {
        event->ignore();
        // Told to end while a question was open: close again, now asking nothing.
        if (m_terminationPending) QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    event->accept();
    Form_Unload();
}

// Returns true when the program is to stay. The window's settings are written first, then the
// questions follow, and only after the user agrees is the acquisition stopped and the LOG file
// closed. ScriptExit is tested again after the boxes, because requestTermination can set it while
// one is open, and an answer then no longer holds the program back.
bool frmTerminal::QueryUnload() {
    ProgramState& st = m_ctx.state;
    SettingsStore& store = m_ctx.store;

    // Ended by a signal or a script: nobody answers, and the program closes
    // whatever happens. From here on the chart windows close without their
    // fit-source refusal, the links start no server and arm no reconnect, and
    // an error goes to standard error and the program log instead of a box.
    if (st.ScriptExit) {
        st.UnloadingAll = true;
        m_dialogs.beginUnattended();
    }

    // One rewrite of the settings file for all of them: each write of its own
    // would rewrite and sync the whole file.
    std::vector<SettingsEntry> entries = {
        {keys::kOptions, keys::options::kPrimaryDataServer.key(), m_ctx.servers.PrimaryServer},
        {keys::kOptions, keys::options::kDataServer.key(), m_ctx.servers.AdditionalServer},
        {keys::kSettings, keys::settings::kShowStatusBar.key(), checkText(mnuStatus)},
        {keys::kSettings, keys::settings::kShowCommentsBar.key(), checkText(mnuComments)},
        {keys::kSettings, keys::settings::kShowToolBar.key(), checkText(mnuToolbar)},
        {keys::kSettings, keys::settings::kShowHardware.key(), checkText(mnuShowHardware)},
    };
    bool isNumber = false;
    const double potential = readNumber(Potential->currentText(), st.decimalChars, &isNumber);
    // The limit keeps the rounded value within 32767 on either side: 32767.4 is stored as 32767,
    // while 32767.5 would round to 32768 and is left out. Text that is no number leaves the stored
    // value as it was.
    if (isNumber && std::fabs(potential) < 32767.5) {
        entries.push_back({keys::kSettings, QStringLiteral("Last Potential"),
                           QString::number(int(std::nearbyint(potential)))});
    }
    if (!store.write(entries)) reportSettingsNotSaved();

    // Questions first: while the user may still refuse the exit, the
    // acquisition keeps running and the LOG file stays open.
    if (!st.ScriptExit && st.SettingsChanged && m_services.settingsFile) {
        m_services.settingsFile->SaveSettingsFile();
    }
    if (!st.ScriptExit && m_services.scripts) {
        if (m_services.scripts->scriptChanged()) {
            const platform::Answer a = m_dialogs.message(
                this, {QStringLiteral("Save changed Script ?"), st.ScriptFileName,
                       platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question});
            if (a == platform::Answer::Yes) {
                m_services.scripts->WriteEventsToFile(st.ScriptFileName);
            } else if (a != platform::Answer::No && !st.ScriptExit) {
                return true;
            }
        } else {
            // With an unchanged script, its top-level file is remembered in the settings; if none
            // is set, the current script file takes that place.
            if (m_services.scripts->topLevelScript().isEmpty()) {
                m_services.scripts->setTopLevelScript(st.ScriptFileName);
            }
            if (!store.write(keys::kSettings, keys::settings::kEventsFile.key(),
                             m_services.scripts->topLevelScript())) {
                reportSettingsNotSaved();
            }
        }
    }
    if (!st.ScriptExit) {
        const platform::Answer a =
            m_dialogs.message(this, {QStringLiteral("Exit ") + kTitle + QStringLiteral(" ?"),
                                     windowTitle(), platform::MessageButtons::YesNo,
                                     platform::MessageIcon::Question, platform::Answer::No});
        if (a != platform::Answer::Yes && !st.ScriptExit) {
            // Cleared on refusal, so that the chart windows and links behave as in a running
            // program again.
            st.UnloadingAll = false;
            return true;
        }
    }
    // The acquisition is stopped before its LOG file is closed.
    if (m_services.acquisition) m_services.acquisition->sstop_Click();
    if (m_services.logFiles && m_services.logFiles->logFileOpen()) {
        m_services.logFiles->mnuCloseLog_Click();
        if (m_services.logFiles->logFileOpen() && !st.ScriptExit) {
            // "Cancel" to saving the unnamed LOG file: the program stays.
            st.UnloadingAll = false;
            return true;
        }
    }
    // From here on nothing can refuse the exit any more. Up to this point a user's exit leaves the
    // flag unset, since the program might still stay.
    st.UnloadingAll = true;

    removeAutostartEntry();
    const auto autosaveDelete =
        wholeNumber(store.read(keys::kOptions, keys::options::kAutosaveDeleteAtExit.key(),
                               keys::options::kAutosaveDeleteAtExit.def()));
    // Any number other than zero deletes the file; an unreadable setting keeps it.
    if (autosaveDelete && *autosaveDelete != 0 && m_services.logFiles) {
        m_services.logFiles->deleteAutosaveFile();
    }
    return false;
}

void frmTerminal::reportSettingsNotSaved() {
    m_dialogs.message(this,
                      {QStringLiteral("The settings could not be saved to ") +
                           QDir::toNativeSeparators(m_ctx.store.filePath()) + QStringLiteral("."),
                       QString(), platform::MessageButtons::Ok, platform::MessageIcon::Critical});
}

void frmTerminal::removeAutostartEntry() {
    m_ctx.registry.DeleteRegValue(RegistryRoot::HKEY_LOCAL_MACHINE,
                                  registry::kRunOnceKey + QLatin1Char('\\'),
                                  registry::kAutostartValue);
}

void frmTerminal::Form_Unload() {
    // Set before anything is closed: closing the chart windows can send resize and move events
    // here, and MDIForm_Resize and storeMovedGeometry ignore them once the flag is on.
    m_unloaded = true;
    m_loadTimer.stop();
    mdiArea->closeAllSubWindows();
    if (m_services.dataServers) m_services.dataServers->disconnectDataLinks();
    if (m_services.advanced) m_services.advanced->unloadFitWindow();
    if (m_services.dataServers) m_services.dataServers->unloadDataClient();
    // Nothing after the close request may leave the entry behind (the options
    // dialog writes it when it loads with "Autostart" on): the entry is only
    // for a run that did not end through its close.
    removeAutostartEntry();
    // Comes last, when the chart windows, links, fit window and data client have been dealt with,
    // so receivers meet a program that is already shut down.
    emit programEnded();
}

// Ends the program without asking. With ScriptExit set, QueryUnload skips its questions. If a
// close request is already waiting for an answer, closeEvent finds m_terminationPending when that
// request is refused and closes again from the event loop.
void frmTerminal::requestTermination() {
    if (m_unloaded) return;
    m_ctx.state.ScriptExit = true;
    m_ctx.state.UnloadingAll = true;
    m_terminationPending = true;
    m_dialogs.beginUnattended();
    // A running close request sees the flag when its question returns.
    if (!m_inCloseRequest) close();
}

// Takes the same way as the window's close button, with all the questions of QueryUnload.
void frmTerminal::mnuFileExit_Click() { close(); }

}  // namespace shell
