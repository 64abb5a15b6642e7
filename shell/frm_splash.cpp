/*
 * Shows the start window, carries the second stage of the program's start, and later returns as
 * the About box. Form_Load, run at the end of the constructor, queues the main window's load on
 * the first run of the process; that load starts Timer1, and its tick calls go, which opens or
 * makes the LOG file, starts a requested recording and closes the window. A key or a click can
 * come before the tick and hand the main window to the user. The flags m_goStarted and m_unloaded
 * keep late signals from acting on a start that is already settled.
 */
#include "shell/frm_splash.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include "platform/dialogs.h"
#include "platform/host_system.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/helpers.h"
#include "shell/main_window_services.h"
#include "shell/settings_keys.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"
#include "shell/window_geometry.h"

namespace shell {

namespace {

const QString kTitle = QStringLiteral("Orvane");
const QString kLegalNotice = QStringLiteral("Copyright \u00A9 Orvane");
// Right-aligned labels sized to their text keep their right edge here.
constexpr int kRightEdgeTwips = 7330;

// Positions and sizes of the design, in twips.
QRect twipsRect(int left, int top, int width, int height) {
    // Callers that need only a size or only a position pass 0 for the rest and take size() or
    // topLeft() of the result.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

// Starts from the desktop's general font, so only size and weight are fixed here and the family
// follows the system.
QFont platformFont(qreal pointSize, bool bold) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

// The parent owns the label. Mouse events pass through it to the window below, so that a click on
// a text or on the logo still arrives in mousePressEvent.
QLabel* label(QWidget* parent, const char* name, const QFont& font) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setAutoFillBackground(false);
    return l;
}

// The logo: drawn, so that no picture file has to travel with the program.
QPixmap logoPicture(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle takes the shorter side of the inset area and is centred in it, so a picture that
    // is not square still gets a round logo: 149 by 159 pixels leave 141 by 151, and side becomes
    // 141. Pens and curve are fractions of side and scale with it.
    const QRectF r(QPointF(4, 4), QSizeF(size) - QSizeF(8, 8));
    const qreal side = std::min(r.width(), r.height());
    const QRectF circle(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    p.setPen(QPen(QColor(0, 0, 192), side / 14));
    p.setBrush(QColor(225, 235, 250));
    p.drawEllipse(circle);
    QPainterPath wave;
    const qreal y = circle.center().y();
    // The curve starts 12 % of the side inside the left edge at centre height and ends as far
    // inside the right edge, a little higher. The first control point pulls it up, the second
    // down.
    wave.moveTo(circle.left() + side * 0.12, y);
    wave.cubicTo(circle.left() + side * 0.35, y - side * 0.35, circle.left() + side * 0.5,
                 y + side * 0.35, circle.right() - side * 0.12, y - side * 0.1);
    p.setPen(QPen(QColor(200, 30, 30), side / 18, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return pm;
}

}  // namespace

QString frmSplash::versionNumbers() {
    return QStringLiteral("%1.%2.%3")
        .arg(ORVANE_VERSION_MAJOR)
        .arg(ORVANE_VERSION_MINOR)
        .arg(ORVANE_VERSION_PATCH);
}

QString frmSplash::versionText() { return QStringLiteral("Version ") + versionNumbers(); }

QString frmSplash::productNameText() {
    return kTitle + QLatin1Char(' ') + QString::number(ORVANE_VERSION_MAJOR);
}

frmSplash::frmSplash(ShellWindows& windows)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_windows(windows) {
    setObjectName(QStringLiteral("frmSplash"));
    // Each close() ends in the deletion of this object, so code that may run a dialog has to check
    // afterwards that the window still exists, as go does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    setFixedSize(twipsRect(0, 0, 7680, 4245).size());
    setFocusPolicy(Qt::StrongFocus);

    imgLogo = label(this, "imgLogo", font());
    imgLogo->setGeometry(twipsRect(360, 1080, 2235, 2385));
    imgLogo->setPixmap(logoPicture(imgLogo->size()));
    imgLogo->setScaledContents(true);

    lblCompanyProduct = label(this, "lblCompanyProduct", platformFont(18, true));
    lblCompanyProduct->move(twipsRect(2970, 600, 0, 0).topLeft());

    QFont serif = platformFont(24, true);
    serif.setStyleHint(QFont::Serif);
    serif.setFamily(QStringLiteral("Serif"));
    lblProductName = label(this, "lblProductName", serif);
    lblProductName->move(twipsRect(2880, 1035, 0, 0).topLeft());
    QPalette blue = lblProductName->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 192));
    lblProductName->setPalette(blue);

    lblPlatform = label(this, "lblPlatform", platformFont(15.75, true));
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPlatform->setText(QStringLiteral("for ") + platform::operatingSystemName());
    // The label must have its final width before the move, since its left position is the fixed
    // right edge minus that width.
    lblPlatform->adjustSize();
    lblPlatform->move(twipsToPixels(kRightEdgeTwips) - lblPlatform->width(), twipsToPixels(2235));

    lblVersion = label(this, "lblVersion", platformFont(12, true));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->move(twipsRect(6330, 2595, 0, 0).topLeft());  // placed by setLabels

    lblLegalNotice = label(this, "lblLegalNotice", platformFont(8.25, false));
    lblLegalNotice->setGeometry(twipsRect(4920, 2955, 2415, 255));
    lblCompany = label(this, "lblCompany", platformFont(8.25, false));
    lblCompany->setGeometry(twipsRect(4920, 3165, 2415, 255));

    Info = label(this, "Info", platformFont(8.25, false));
    Info->setGeometry(twipsRect(300, 3720, 6795, 480));
    Info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Info->setWordWrap(true);

    OK = new QPushButton(QStringLiteral("close"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(twipsRect(3360, 3810, 975, 375));
    OK->hide();
    connect(OK, &QPushButton::clicked, this, &frmSplash::OK_Click);

    // Every key press reaches the window first, whichever control holds the focus.
    installEventFilter(this);
    // With the filter on the button as well, Space or Enter pressed there runs Form_KeyPress;
    // without it the button would handle Space itself.
    OK->installEventFilter(this);

    // Only prepared here. frmTerminal::loadAfterScriptWindow starts the timer once the settings
    // file has been dealt with, so a slow load does not use up the waiting time.
    Timer1.setInterval(5000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &frmSplash::go);

    // Comes last because the load writes to the labels and shows the window; the controls made
    // above must exist by then.
    Form_Load();
}

frmSplash::~frmSplash() = default;

void frmSplash::setLabels() {
    lblVersion->setText(versionText());
    lblVersion->adjustSize();
    // Right-aligned and sized to its text: the right edge stays where the design has it.
    lblVersion->move(twipsToPixels(kRightEdgeTwips) - lblVersion->width(), twipsToPixels(2595));
    lblProductName->setText(productNameText());
    lblProductName->adjustSize();
    lblLegalNotice->setText(kLegalNotice);
}

// Centres within the area that task bars and panels leave free. With no screen present the window
// keeps its position.
void frmSplash::centerOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void frmSplash::Form_Load() {
    AppContext& ctx = m_windows.context();
    // Written on each load and not just the first, so the registry follows a program folder that
    // was moved or a version that was replaced.
    ctx.registry.WriteRegString(RegistryRoot::HKEY_LOCAL_MACHINE, registry::kOrvaneKey,
                                registry::kDirectoryValue,
                                QDir::toNativeSeparators(m_windows.programFolder()));
    ctx.registry.WriteRegString(RegistryRoot::HKEY_LOCAL_MACHINE, registry::kOrvaneKey,
                                registry::kVersionValue, versionNumbers());
    setLabels();
    lblCompany->clear();
    lblCompanyProduct->clear();
    centerOnScreen();
    show();
    activateWindow();
    setFocus();

    // The flag belongs to ShellWindows and outlives this object: a splash window made later, for
    // the About box, finds it set and does not load the main window a second time.
    if (!m_windows.SplashFirstLoadDone) {
        m_windows.SplashFirstLoadDone = true;
        connect(&m_windows, &ShellWindows::mainWindowLoaded, this, &frmSplash::mainWindowLoaded);
        // The splash is painted before the main window's load begins.
        ShellWindows* windows = &m_windows;
        // The timer's context is the ShellWindows object and the lambda does not use this. If the
        // splash window is closed and deleted before the event loop gets here, the main window is
        // loaded all the same.
        QTimer::singleShot(0, windows, [windows] { windows->loadMainWindow(); });
    }

    show();
    raise();
    activateWindow();
    setFocus();
}

// Disables the main window until go or Form_KeyPress enables it again. Once the second stage has
// run or this window is closing, nothing would follow to enable it, hence the check of both flags.
void frmSplash::mainWindowLoaded() {
    // The second stage, or the user closing the splash, has handed the main
    // window over already.
    if (m_goStarted || m_unloaded) return;
    if (frmTerminal* main = m_windows.terminalIfCreated()) main->setEnabled(false);
    show();
    raise();
    activateWindow();
    setFocus();
}

QString frmSplash::newLogFileName(const QString& path, frmTerminal* main) {
    // "/n" asks for a new file, never for emptying a recording: an existing
    // file stays as it is and the new one takes the next free name, as the
    // script's "New LOG File" does.
    const QString free = freeOutputName(path, true);
    if (free == path) return path;
    tellStatus(main,
               QStringLiteral("LOG file %1 exists already; recording into %2").arg(path, free));
    return free;
}

// With no main window, or no panel called "Status", the text goes to the dialogs' log alone.
void frmSplash::tellStatus(frmTerminal* main, const QString& text) {
    m_windows.dialogs().log(text);
    if (main) {
        if (StatusPanel* status = main->sbrStatus->panel(QStringLiteral("Status"))) {
            status->setText(text);
            status->setToolTip(text);
        }
    }
}

// For the free number 7 the file is unnamed7.txt. The path is registered as the unnamed one before
// the file is made. The returned path does not tell whether that worked; callers ask logFileOpen
// for it.
QString frmSplash::makeUnnamedLogFile(LogFileService& logFiles) {
    const QString path = QDir(logFiles.unnamedLogFolder())
                             .filePath(QStringLiteral("unnamed") +
                                       QString::number(logFiles.NextFreeUnnamedFile()) +
                                       QStringLiteral(".txt"));
    logFiles.setUnnamedLogFile(path);
    logFiles.makeNewLOGFile(path);
    return path;
}

void frmSplash::go() {
    // Once only, also when the timer ticks again while a dialog of this stage is open.
    if (m_goStarted) return;
    m_goStarted = true;
    Timer1.stop();
    // A dialog opened below runs its own event loop, in which the user can close this window and
    // so have it deleted. Members may be used after such a call only while self is still set.
    QPointer<frmSplash> self(this);
    AppContext& ctx = m_windows.context();
    ProgramState& st = ctx.state;
    const MainWindowServices& sv = m_windows.services();
    frmTerminal* main = m_windows.terminalIfCreated();

    // With a LOG file already open, for instance by a user who took over with a key press, that
    // file stays and only the steps after this block run.
    if (!(sv.logFiles && sv.logFiles->logFileOpen())) {
        if (main) {
            main->show();
            main->setEnabled(true);
        }
        // Cleared after show(), because showing the window can run MDIForm_Resize, which sets the
        // flag. Left set, the start alone would make QueryUnload save the settings file.
        st.SettingsChanged = false;
        if (!st.LogFileName.isEmpty()) {
            if (st.NewLogFlag) {
                if (sv.logFiles) {
                    const QString path = newLogFileName(st.LogFileName, main);
                    sv.logFiles->makeNewLOGFile(path);
                    // A start that records keeps its rows in an unnamed LOG
                    // file when the named one cannot be made.
                    if (!sv.logFiles->logFileOpen() && st.StartRecordFlag) {
                        const QString unnamed = makeUnnamedLogFile(*sv.logFiles);
                        if (sv.logFiles->logFileOpen()) {
                            tellStatus(main, QStringLiteral("LOG file %1 could not be created; "
                                                            "recording into %2")
                                                 .arg(path, unnamed));
                        }
                    }
                }
            } else if (sv.logReading) {
                sv.logReading->OpenLog_open(st.LogFileName);
            }
        } else if (main) {
            // Unreadable text becomes -1, which is neither 1 nor 2, so the start goes on without a
            // LOG file. Option 2 ends in that last branch too when mnuCloseLog is disabled and
            // mnuNewLog is enabled.
            const int option = frmTerminal::wholeNumber(
                                   ctx.store.read(keys::kOptions, keys::options::kLogFile.key(),
                                                  keys::options::kLogFile.def()))
                                   .value_or(-1);
            if (option == 2 && main->mnuCloseLog->isEnabled()) {
                hide();
                if (sv.logFiles) sv.logFiles->mnuNewLog_Click();
                // The call above may have ended the program or deleted this window; show() is
                // allowed only when neither happened.
                if (self && !m_windows.ended()) show();
            } else if (option == 1 && main->mnuNewLog->isEnabled()) {
                if (sv.logFiles) makeUnnamedLogFile(*sv.logFiles);
            } else if (main->mnuNewLog->isEnabled()) {
                main->setNoLogFileCommandsState();
            }
        }
        // Asked again after each step that can open a dialog, so that an ended program starts no
        // recording.
        if (m_windows.ended()) return;
        if (st.StartRecordFlag && sv.acquisition) sv.acquisition->recordAtStart();
        if (m_windows.ended()) return;
    }
    // frmTerminal::loadAfterScriptWindow shows the pane whatever its mark says; from here on the
    // mark decides.
    if (main) main->pbHW->setVisible(main->mnuShowHardware->isChecked());
    if (self) close();
}

void frmSplash::show_About() {
    setLabels();
    lblCompany->clear();
    lblCompanyProduct->clear();
    Info->clear();
    // Until the caller sets this to true, a key or a click on the window just shows the button
    // again instead of closing the box.
    allow_unload = false;
    OK->show();
    show();
    raise();
    activateWindow();
    setFocus();
}

// Reached from keys through eventFilter and from clicks through mousePressEvent. During the start
// Timer1 keeps running, so unless the user presses "close", go still follows when it ticks.
void frmSplash::Form_KeyPress() {
    if (allow_unload) {
        close();
        return;
    }
    // The user takes over: the main window can be used, and "close" ends the
    // start without the second stage.
    if (frmTerminal* main = m_windows.terminalIfCreated()) main->setEnabled(true);
    OK->show();
}

void frmSplash::OK_Click() { close(); }

// Returning true consumes the key press. Arrow keys, function keys and lone modifiers carry no
// text and take their normal way.
bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Character keys only (letters, digits, Enter, Escape, ...).
        if (!key->text().isEmpty()) {
            Form_KeyPress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    Form_KeyPress();
}

// Deletion follows only later from the event loop. Until then the stopped timer keeps go from
// starting, and m_unloaded keeps mainWindowLoaded from showing the window again.
void frmSplash::closeEvent(QCloseEvent* event) {
    m_unloaded = true;
    Timer1.stop();
    event->accept();
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(250, 250, 255));
    g.setColorAt(1, QColor(205, 215, 235));
    p.fillRect(rect(), g);
    p.setPen(QColor(120, 130, 160));
    // drawRect with a thin pen reaches one pixel beyond the rectangle's width and height: at a
    // width of 512 the right line would fall on x = 512, outside the window. One pixel less keeps
    // the frame visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace shell
