/*
 * Serves as one small tool window for two jobs: progress, options and buttons during a file
 * import, and a one-line comment input with its own O K. Form_Load puts it into the import state;
 * open() hides those controls and shows the input instead. The import side is steered by the flags
 * Gooo, PauseFlag and cancelImportFlag and by the signals openPressed and pauseToggled. Comment
 * edits go to m_bar as they are typed and once more on committing. Closing goes through unload,
 * which stores the window's place, commits an open comment and emits unloaded.
 */
#include "logfiles/frm_status.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "logfiles/settings_keys.h"
#include "recording/comments_table.h"
#include "shell/number_text.h"
#include "shell/settings_store.h"

namespace logfiles {

namespace {

int px(int twips) { return twips / frmStatus::kTwipsPerPixel; }

// Only "0", blanks around it ignored, means off; any other stored text, even an empty one, counts
// as on.
bool storedOption(const shell::SettingsStore& store, const keys::Key& key) {
    return store.read(shell::keys::kSettings, key.key(), key.def()).trimmed() != QLatin1String("0");
}

// Text that is no number gives 0, the left or top edge, instead of failing.
double storedTwips(const shell::SettingsStore& store, const keys::Key& key) {
    bool ok = false;
    const double v = shell::readNumber(store.read(shell::keys::kSettings, key.key(), key.def()),
                                       shell::DecimalChars::point(), &ok);
    return ok ? v : 0.0;
}

}  // namespace

frmStatus::frmStatus(shell::SettingsStore& store, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_store(store) {
    setObjectName(QStringLiteral("frmStatus"));

    pbrStatus = new QProgressBar(this);
    pbrStatus->setObjectName(QStringLiteral("pbrStatus"));
    pbrStatus->setTextVisible(false);
    fr = new QFrame(this);
    fr->setObjectName(QStringLiteral("fr"));
    fr->setFrameShape(QFrame::NoFrame);
    lbl = new QLabel(fr);
    lbl->setObjectName(QStringLiteral("lbl"));
    lbl->setTextFormat(Qt::PlainText);
    ChartOnImport = new QCheckBox(QStringLiteral("Chart on Import"), this);
    ChartOnImport->setObjectName(QStringLiteral("ChartOnImport"));
    chkApplySettings = new QCheckBox(QStringLiteral("apply settings"), this);
    chkApplySettings->setObjectName(QStringLiteral("chkApplySettings"));
    chkMakeMean = new QCheckBox(QStringLiteral("mean of n-values"), this);
    chkMakeMean->setObjectName(QStringLiteral("chkMakeMean"));
    cmdOKMain = new QPushButton(QStringLiteral("Open"), this);
    cmdOKMain->setObjectName(QStringLiteral("cmdOKMain"));
    Pause = new QPushButton(QStringLiteral("Pause"), this);
    Pause->setObjectName(QStringLiteral("Pause"));
    CancelImport = new QPushButton(QStringLiteral("Cancel"), this);
    CancelImport->setObjectName(QStringLiteral("CancelImport"));
    txtInput = new QLineEdit(this);
    txtInput->setObjectName(QStringLiteral("txtInput"));
    txtInput->installEventFilter(this);
    cmdOK = new QPushButton(QStringLiteral("O K"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));

    // The window takes the size its controls need in the font it shows: the
    // progress bar over the options and buttons, the analysis text over both
    // while a file is looked at, or the comment input alone.
    auto* frLayout = new QVBoxLayout(fr);
    frLayout->addWidget(lbl, 0, Qt::AlignVCenter);
    fr->setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->addWidget(pbrStatus, 0, 0, 1, 7);
    grid->addWidget(ChartOnImport, 1, 0);
    grid->addWidget(chkApplySettings, 1, 1);
    grid->addWidget(chkMakeMean, 1, 2);
    grid->setColumnStretch(3, 1);
    grid->addWidget(cmdOKMain, 1, 4);
    grid->addWidget(Pause, 1, 5);
    grid->addWidget(CancelImport, 1, 6);
    grid->addWidget(fr, 0, 0, 2, 7);
    grid->addWidget(txtInput, 2, 0, 1, 6);
    grid->addWidget(cmdOK, 2, 6);
    txtInput->setMinimumWidth(40 * txtInput->fontMetrics().averageCharWidth());
    pbrStatus->setMinimumWidth(40 * fontMetrics().averageCharWidth());
    // Widgets made later lie above earlier ones in the same parent, so the analysis frame must be
    // raised to cover the options and buttons of its two rows.
    fr->raise();

    Timer1.setInterval(kFadeMs);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &frmStatus::unload);

    connect(CancelImport, &QPushButton::clicked, this, &frmStatus::CancelImport_Click);
    connect(cmdOKMain, &QPushButton::clicked, this, &frmStatus::cmdOKMain_Click);
    connect(Pause, &QPushButton::clicked, this, &frmStatus::Pause_Click);
    // Only a click stores an option; the reader's own changes do not.
    connect(ChartOnImport, &QCheckBox::clicked, this,
            [this](bool on) { storeOption(keys::kChartOnImport.key(), on); });
    connect(chkApplySettings, &QCheckBox::clicked, this,
            [this](bool on) { storeOption(keys::kApplySettings.key(), on); });
    connect(chkMakeMean, &QCheckBox::clicked, this,
            [this](bool on) { storeOption(keys::kImportMean.key(), on); });
    connect(cmdOK, &QPushButton::clicked, this, &frmStatus::accept);
    connect(txtInput, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_bar && isOpen()) m_bar->editorTextChanged(text);
    });

    m_chooser = recording::colourDialogChooser(this);
    hide();
}

frmStatus::~frmStatus() = default;

void frmStatus::storeOption(const QString& key, bool checked) {
    m_store.write(shell::keys::kSettings, key, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmStatus::Form_Load() {
    setWindowTitle(QStringLiteral("Status"));
    // unload writes both coordinates together, so the left one alone tells whether a place is
    // stored. m_centre is cleared first, or a later resize would pull the window away from that
    // place.
    if (m_store.contains(shell::keys::kSettings, keys::kImportLeft.key())) {
        m_centre.reset();
        move(qRound(storedTwips(m_store, keys::kImportLeft) / kTwipsPerPixel),
             qRound(storedTwips(m_store, keys::kImportTop) / kTwipsPerPixel));
    } else {
        // Never shown before: over the main window.
        centreOver(m_mainWindow);
    }

    pbrStatus->setRange(0, 100);
    pbrStatus->setValue(0);
    pbrStatus->show();
    fr->hide();
    lbl->clear();
    ChartOnImport->show();
    chkApplySettings->hide();
    chkMakeMean->hide();
    for (QWidget* w :
         {static_cast<QWidget*>(ChartOnImport), static_cast<QWidget*>(chkApplySettings),
          static_cast<QWidget*>(chkMakeMean), static_cast<QWidget*>(cmdOKMain),
          static_cast<QWidget*>(Pause), static_cast<QWidget*>(CancelImport)}) {
        w->setEnabled(true);
    }
    ChartOnImport->setChecked(storedOption(m_store, keys::kChartOnImport));
    chkApplySettings->setChecked(storedOption(m_store, keys::kApplySettings));
    chkMakeMean->setChecked(storedOption(m_store, keys::kImportMean));
    cmdOKMain->show();
    Pause->show();
    Pause->setText(QStringLiteral("Pause"));
    CancelImport->show();
    CancelImport->setText(QStringLiteral("Cancel"));
    // Hidden before it is cleared: the change handler forwards text only while the input is open,
    // so the clearing does not reach m_bar as an edit.
    txtInput->hide();
    txtInput->clear();
    cmdOK->hide();
    setBackground(Qt::white);
    Timer1.stop();
    Gooo = false;
    m_loaded = true;
}

QPoint frmStatus::placeTwips() const { return pos() * kTwipsPerPixel; }

// Does nothing for a window that is not loaded, nor when called again from inside itself, for
// example out of a call made by m_bar during the commit.
void frmStatus::unload() {
    if (!m_loaded || m_unloading) return;
    m_unloading = true;
    // Read before commitComment moves the window, so a plain close stores the place the user gave
    // it.
    const QPoint at = placeTwips();
    m_store.write(shell::keys::kSettings, keys::kImportLeft.key(), QString::number(at.x()));
    m_store.write(shell::keys::kSettings, keys::kImportTop.key(), QString::number(at.y()));
    // Set on each closing, also after a finished import or an accepted comment, so the flag alone
    // does not prove that the user cancelled.
    cancelImportFlag = true;
    // Closed with the input shown: the comment is committed as "O K" does.
    if (isOpen()) commitComment();
    Timer1.stop();
    m_loaded = false;
    m_centre.reset();
    hide();
    m_unloading = false;
    // Emitted last, when the state is already reset, so a receiver may load the window again.
    emit unloaded();
}

void frmStatus::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

// Ends an import: CancelImport becomes "Done" and closes the window at once when clicked,
// otherwise Timer1 closes it after kFadeMs.
void frmStatus::FadeAway() {
    if (!m_loaded) return;
    Pause->setEnabled(false);
    CancelImport->setText(QStringLiteral("Done"));
    CancelImport->setEnabled(true);
    CancelImport->setFocus();
    Timer1.start();
}

// Without a window to centre over, the screen is used. On an area starting at x 0 and 1920 wide, a
// 400 wide window goes to x 760.
void frmStatus::centreOver(const QWidget* over) {
    QRect area;
    if (over) {
        area = over->frameGeometry();
    } else if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        area = s->geometry();
    }
    if (!area.isValid()) return;
    layout()->activate();
    m_centre = area.center();
    move(area.left() + (area.width() - frameGeometry().width()) / 2,
         area.top() + (area.height() - frameGeometry().height()) / 2);
}

void frmStatus::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A longer text widens the window: it stays centred where it was put.
    if (m_centre) {
        move(m_centre->x() - frameGeometry().width() / 2,
             m_centre->y() - frameGeometry().height() / 2);
    }
}

void frmStatus::CancelImport_Click() {
    // Set here as well, because unload returns early and leaves the flag alone when the window is
    // not loaded.
    cancelImportFlag = true;
    unload();
}

void frmStatus::cmdOKMain_Click() {
    PauseFlag = false;
    Gooo = true;
    emit openPressed();
}

// Toggles between running and paused. The mean option is enabled on pausing and locked on
// resuming; Cancel goes the other way round.
void frmStatus::Pause_Click() {
    if (PauseFlag) {
        PauseFlag = false;
        Pause->setText(QStringLiteral("Pause"));
        CancelImport->setEnabled(true);
        chkMakeMean->setEnabled(false);
    } else {
        PauseFlag = true;
        Pause->setText(QStringLiteral("Resume"));
        cmdOKMain->setEnabled(false);
        CancelImport->setEnabled(false);
        chkMakeMean->setEnabled(true);
    }
    emit pauseToggled(PauseFlag);
}

// ---- Comment mode --------------------------------------------------------------

bool frmStatus::isOpen() const { return m_loaded && !txtInput->isHidden(); }

void frmStatus::open(const QString& caption, const QString& text, const QColor& colour) {
    ensureLoaded();
    // The input covers the window; the import controls stay out of sight.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->hide();
    // isOpen goes by this box's own hidden state, so comment mode is on from here, even before the
    // window itself appears.
    txtInput->show();
    cmdOK->show();
    setWindowTitle(caption);
    recording::showCommentInput(*txtInput, text, colour);
    m_colour = colour;
    layout()->activate();
    centreOver(nullptr);
    show();
    raise();
    activateWindow();
    txtInput->setFocus();
}

void frmStatus::follow(const QString& caption, const QString& text, const QColor& colour) {
    setWindowTitle(caption);
    txtInput->setText(text);
    setBackground(colour);
}

QString frmStatus::text() const { return txtInput->text(); }

// commitComment hides the box, so isOpen is false by the time unload runs and the comment is not
// committed twice.
void frmStatus::accept() {
    if (!isOpen()) return;
    commitComment();
    // The closing step keeps the place the commit moved the window to.
    unload();
}

// The text is copied and the input hidden before m_bar is told, so a call back into this window
// finds the comment mode ended. Clearing m_centre keeps a resize that follows from moving the
// window off its new place.
void frmStatus::commitComment() {
    const QString text = txtInput->text();
    txtInput->hide();
    cmdOK->hide();
    m_centre.reset();
    move(px(kCommittedPlaceTwips), px(kCommittedPlaceTwips));
    if (m_bar) m_bar->editorAccepted(text, m_colour);
}

void frmStatus::txtInput_DblClick() {
    if (!m_chooser) return;
    // The chooser may answer after this window is gone, so the callback holds a QPointer and
    // checks it; an invalid colour changes nothing.
    QPointer<frmStatus> self(this);
    m_chooser(m_colour, [self](const QColor& c) {
        if (!self || !c.isValid()) return;
        self->setBackground(c);
        // The colour goes to the current comment; with none it is only shown.
        if (self->m_bar && self->m_bar->table().CurrentComment() >= 1) {
            self->m_bar->editorColourChosen(c);
        }
    });
}

// Keeps m_colour equal to the colour shown, since the chooser starts from it and commitComment
// passes it on.
void frmStatus::setBackground(const QColor& colour) {
    m_colour = colour;
    recording::setCommentInputColour(*txtInput, colour);
}

bool frmStatus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtInput) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            txtInput_DblClick();
            // Swallowed, so the box does not also select the word under the mouse.
            return true;
        }
        // On release the box has already taken in the key, so text() is current; the text is
        // passed on before Return or Enter accepts it.
        if (event->type() == QEvent::KeyRelease && isOpen()) {
            // The table always holds what the box shows.
            if (m_bar) m_bar->editorTextEdited(txtInput->text());
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) accept();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace logfiles
