/*
 * Watches for idle time and covers the screen with a black window until the user comes back. One
 * timer drives both phases: while idle it compares the last activity with the configured minutes,
 * and while active it moves the hole and rebuilds the window mask. The application-wide event
 * filter stamps activity only while the saver is inactive; once it is active, the window's own
 * mouse, key and activation handlers decide when to call EndSaver, which restarts the idle count.
 */
#include "options/frm_ss.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>

#include "platform/power_control.h"
#include "shell/app_context.h"
#include "shell/settings_keys.h"

namespace options {

namespace o = shell::keys::options;

frmSS::frmSS(shell::AppContext& app, platform::PowerControl& power, SaverValuesWindow* values,
             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      m_app(app),
      m_power(power),
      m_values(values),
      m_now([] { return QTime::currentTime(); }) {
    setObjectName(QStringLiteral("frmSS"));
    setWindowTitle(QStringLiteral("OrvaneScreenSaver"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // Without tracking, move events would arrive only while a button is held, and plain mouse
    // movement could not end the saver.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    m_app.state.LastActivityTime = m_now();
    m_app.store.write(shell::keys::kOptions, o::kScreenSaverOn.key(), QStringLiteral("1"));
    m_holeSize = 100.0f;
    const QScreen* screen = QGuiApplication::primaryScreen();
    setScreenSize(screen ? screen->geometry().size() : QSize(1024, 768));
    connect(&m_timer, &QTimer::timeout, this, &frmSS::Timer1_Timer);
    m_timer.start(kIdleTickMs);
    // The windows' own events reach the program's windows first: every one
    // of them, editors and dialogs included, counts.
    qApp->installEventFilter(this);
}

// Only takes note of the event; the base call lets it travel on to its receiver.
bool frmSS::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            if (!Active) m_app.state.LastActivityTime = m_now();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

frmSS::~frmSS() = default;

void frmSS::setScreenSize(const QSize& size) {
    m_screen = size;
    // The window sits at the origin, so its own coordinates equal the screen coordinates used for
    // the hole and the values window.
    setGeometry(QRect(QPoint(0, 0), size));
}

// Read afresh at each call, so a changed option takes effect without a restart. Below 1 or
// unreadable means keyhole, from 1 up to but not including 2 spotlight, and 2 or more monitor off:
// 1.5 gives spotlight.
SaverType frmSS::saverType() const {
    const QString text = m_app.store.read(shell::keys::kOptions, o::kScreenSaverType.key(),
                                          o::kScreenSaverType.def());
    bool ok = false;
    const double v = shell::readNumber(text, m_app.state.decimalChars, &ok);
    if (!ok || v < 1) return SaverType::Keyhole;
    return v < 2 ? SaverType::Spotlight : SaverType::MonitorOff;
}

void frmSS::Timer1_Timer() {
    if (!Active) {
        // Returns to the slow pace after a saver has run at kMoveTickMs.
        m_timer.setInterval(kIdleTickMs);
        const auto minutes =
            saverMinutes(m_app.store.read(shell::keys::kOptions, o::kScreenSaverTime.key(),
                                          o::kScreenSaverTime.def()),
                         m_app.state.decimalChars);
        // A setting that is no number fails the tick, which ends the saver.
        if (!minutes) {
            EndSaver();
            return;
        }
        if (!saverDue(idleMilliseconds(m_app.state.LastActivityTime, m_now()), *minutes)) return;
        startSaver();
        return;
    }
    if (saverType() == SaverType::MonitorOff) return;
    m_timer.setInterval(kMoveTickMs);
    moveHole(m_motion, m_screen, static_cast<int>(m_holeSize));
    // The hole size is handed over doubled, as a diameter: 100 becomes 200.
    UpdateSaverRegion(2 * m_holeSize, m_motion.centre.x(), m_motion.centre.y());
}

void frmSS::startSaver() {
    Active = true;
    // Without the power tool the monitor-off saver never shows.
    if (saverType() == SaverType::MonitorOff && !m_power.monitorOff()) {
        // EndSaver stamps the activity time, so the next attempt comes a full idle period later
        // and not on the next tick.
        EndSaver();
        return;
    }
    std::optional<QPoint> valuesCentre;
    if (m_values && m_values->valuesShown()) valuesCentre = m_values->valuesGeometry().center();
    if (!valuesCentre && m_motion.centre.x() == 0) m_holeSize = 100.0f;
    startMotion(m_motion, m_screen, valuesCentre);
    // Showing the window can bring a move event although the mouse stood still; the first one
    // therefore only sets the reference position. Both flags must be set before show.
    m_ignoreNextMove = true;
    m_wasActivated = false;
    if (isHidden()) {
        show();
        raise();
        activateWindow();
    }
    QApplication::beep();
}

// Returns 1 once a mask is set, or 0 if there is nothing to draw and the saver was ended instead.
int frmSS::UpdateSaverRegion(float diameter, int x, int y) {
    const int d = static_cast<int>(std::nearbyint(diameter));
    if (d <= 0 || m_screen.isEmpty()) {
        EndSaver();
        return 0;
    }
    const QPoint centre(x, y);
    if (m_values && m_values->valuesShown()) {
        const QSize window = m_values->valuesGeometry().size();
        m_values->moveValuesCentre(centre);
        m_mask = valuesMask(m_screen, centre, window);
    } else {
        m_mask = holeMask(m_screen, centre, d, saverType());
    }
    setMask(m_mask);
    update();
    return 1;
}

void frmSS::EndSaver() {
    m_power.monitorOn();
    // Without this stamp the idle time would still be over the limit and the next tick would start
    // the saver again.
    m_app.state.LastActivityTime = m_now();
    // Cleared before hide, because hiding changes the activation and changeEvent would otherwise
    // call back into here.
    Active = false;
    hide();
}

void frmSS::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    if (m_ignoreNextMove) {
        m_ignoreNextMove = false;
    } else if (Active && movementEndsSaver(m_lastMouse, pos)) {
        m_lastMouse = pos;
        EndSaver();
        return;
    }
    // Each position becomes the next reference, so a move is measured against the previous event,
    // not against where the saver started.
    m_lastMouse = pos;
}

void frmSS::mousePressEvent(QMouseEvent*) {
    if (Active) EndSaver();
}

void frmSS::keyPressEvent(QKeyEvent*) {
    if (Active) EndSaver();
}

// Input given to another window never reaches the handlers above, but losing the activation does.
// The loss counts only after the window has been active once, so changes during start-up do not
// end the saver.
void frmSS::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !Active) return;
    if (isActiveWindow()) {
        m_wasActivated = true;
    } else if (m_wasActivated) {
        EndSaver();
    }
}

}  // namespace options
