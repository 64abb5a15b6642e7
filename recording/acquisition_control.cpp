/*
 * Runs a measurement from the terminal window: it turns the record, play, pause and stop commands
 * into requests to the primary and the additional server, and keeps menus, buttons, status texts
 * and m_state in step. record() empties the buffer and then goes through StartAcquisition(), which
 * Play_Click() enters directly to continue the rows already there. Whether an acquisition is
 * active or paused is read back from the widgets, so these marks must change only through
 * setAcquiringControls(), setStoppedControls() and setPauseMark(). Script, charts and log files
 * are optional neighbours, tested before use.
 */
#include "recording/acquisition_control.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "comm/device_info.h"
#include "comm/server_info.h"
#include "comm/wire_protocol.h"
#include "platform/dialogs.h"
#include "recording/acquisition_state.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "recording/row_time.h"
#include "shell/app_context.h"
#include "shell/frm_terminal.h"
#include "shell/settings_keys.h"
#include "shell/text_limits.h"
#include "shell/status_panel_bar.h"

namespace recording {

namespace {

const QString kRemote = QStringLiteral("Remote");
const QString kNone = QStringLiteral("none");
// These tool tips are more than display text: acquisitionPaused() compares the button's tip with
// kResumeTip, so setting the tip to some other text would break the pause state.
const QString kPauseTip = QStringLiteral("Pause");
const QString kResumeTip = QStringLiteral("Resume");
constexpr int kPausePicture = 7;
constexpr int kPausedPicture = 15;

// Keys of section "Settings" that only these controls use.
const QString kAcquisitionRateKey = QStringLiteral("AcquisitionRate");
const QString kAcquisitionRateDefault = QStringLiteral("1");
const QString kCEOnKey = QStringLiteral("CEOn");
const QString kRefOnKey = QStringLiteral("RefOn");

const QString kCounterElectrode = QStringLiteral("Connect Counter Electrode");
const QString kReferenceElectrode = QStringLiteral("Connect Reference Electrode");

// A filled disc on a transparent square, or nothing but transparency when `empty`; the disc is 24
// wide and sits 4 in from each edge, as 4 + 24 + 4 = 32.
QIcon paintedIcon(const QColor& fill, bool empty) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    if (!empty) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(fill.darker(160), 2));
        p.setBrush(fill);
        p.drawEllipse(QRectF(4, 4, 24, 24));
    }
    return QIcon(pm);
}

}  // namespace

AcquisitionControl::AcquisitionControl(shell::AppContext& app, shell::frmTerminal& terminal,
                                       platform::Dialogs& dialogs, DataBuffer& buffer,
                                       AcquisitionState& state, LogWriter& log, RowStep& step,
                                       const Clock& clock, comm::ServerInfo& info,
                                       comm::HardwareDescription& hardware, AcquisitionLinks& links,
                                       QObject* parent)
    : QObject(parent),
      m_app(app),
      m_terminal(terminal),
      m_dialogs(dialogs),
      m_buffer(buffer),
      m_state(state),
      m_log(log),
      m_step(step),
      m_clock(clock),
      m_info(info),
      m_hardware(hardware),
      m_links(links),
      m_imgOrvane(paintedIcon(QColor(40, 90, 170), false)),
      m_imgBusy(paintedIcon(QColor(210, 30, 30), false)),
      m_imgBlank(paintedIcon(Qt::transparent, true)) {
    m_tmrCONNECT.setInterval(kClockIntervalMs);
    connect(&m_tmrCONNECT, &QTimer::timeout, this, &AcquisitionControl::tmrCONNECT_Timer);

    // Single-shot, and start() on a running timer begins the wait anew, so several rate changes in
    // quick succession end in one request, sent after the last of them.
    m_rateChangeTimer.setSingleShot(true);
    m_rateChangeTimer.setInterval(kRateChangeWaitMs);
    connect(&m_rateChangeTimer, &QTimer::timeout, this, [this] {
        // Stopped or paused meanwhile: the request waits for the next start.
        if (!acquisitionActive() || acquisitionPaused()) return;
        const bool sent = sendAcquisitionRequest();
        setStatus(sent ? QStringLiteral("Running... ")
                       : invalidRateStatus(m_terminal.dt_get_show->currentText()));
    });

    setWindowIcon(WindowIcon::Rest);
    connectControls();
}

AcquisitionControl::~AcquisitionControl() = default;

void AcquisitionControl::connectControls() {
    QComboBox* rate = m_terminal.dt_get_show;
    QComboBox* potential = m_terminal.Potential;
    // A rate counts as chosen when it is picked from the open list or
    // confirmed with Enter; a polarization also with every key released in
    // its box, so that the devices follow the typing. The box also reports an
    // entry as activated when the wheel or the arrow keys step through the
    // list, or when typed text matches an entry as the box loses the focus;
    // that alone sends nothing. A typed value does not join the list, and
    // half-typed text is never completed into another value.
    for (QComboBox* box : {rate, potential}) {
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        // The list's Show and Hide events reach eventFilter() through its view; they set and clear
        // m_listOpen, which takeListChoice() checks.
        box->view()->installEventFilter(this);
        // Keys are watched at the box: it has the focus and hands them to its
        // edit field directly, past the field's event filters, while a key
        // that reaches the field first and is not used there (Enter, every
        // release) goes on to the box.
        box->installEventFilter(this);
    }
    connect(rate, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (takeListChoice(m_terminal.dt_get_show)) dt_get_show_Click();
    });
    connect(potential, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (takeListChoice(m_terminal.Potential)) Potential_Click();
    });
    m_terminal.chkCEOn->installEventFilter(this);
    m_terminal.chkRefOn->installEventFilter(this);
}

// True at most once for each opening of the list: the mark is consumed, so an `activated` that
// comes without an open list, from the wheel for example, finds m_listOpen null or on the other
// box and is refused.
bool AcquisitionControl::takeListChoice(const QComboBox* box) {
    if (m_listOpen != box) return false;
    m_listOpen = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// Marks

bool AcquisitionControl::acquisitionActive() const { return m_terminal.mnuStop->isEnabled(); }

bool AcquisitionControl::acquisitionPaused() const {
    const QAction* pause = m_terminal.toolButton(QStringLiteral("Pause"));
    return pause && pause->toolTip() == kResumeTip;
}

bool AcquisitionControl::recordEnabled() const { return m_terminal.mnuRecord->isEnabled(); }

void AcquisitionControl::setPauseMark(bool paused) {
    if (QAction* pause = m_terminal.toolButton(QStringLiteral("Pause"))) {
        pause->setToolTip(paused ? kResumeTip : kPauseTip);
        pause->setIcon(m_terminal.ImageList1(paused ? kPausedPicture : kPausePicture));
    }
    m_state.paused = paused;
}

void AcquisitionControl::setAcquiringControls() {
    shell::frmTerminal& t = m_terminal;
    t.mnuRecord->setEnabled(false);
    t.mnuPlay->setEnabled(false);
    t.mnuPause->setEnabled(true);
    t.mnuStop->setEnabled(true);
    const std::pair<const char*, bool> buttons[] = {
        {"Record", false}, {"Play", false}, {"Pause", true}, {"sstop", true}};
    for (const auto& [key, enabled] : buttons) {
        if (QAction* b = t.toolButton(QLatin1String(key))) b->setEnabled(enabled);
    }
    // A start begins unpaused, also when the previous acquisition was stopped while paused:
    // setStoppedControls() leaves the pause mark alone.
    setPauseMark(false);
    m_state.active = true;
    emit activeChanged(true);
}

void AcquisitionControl::setStoppedControls() {
    shell::frmTerminal& t = m_terminal;
    t.mnuRecord->setEnabled(true);
    t.mnuPlay->setEnabled(true);
    t.mnuPause->setEnabled(false);
    t.mnuStop->setEnabled(false);
    const std::pair<const char*, bool> buttons[] = {
        {"Record", true}, {"Play", true}, {"Pause", false}, {"sstop", false}};
    for (const auto& [key, enabled] : buttons) {
        if (QAction* b = t.toolButton(QLatin1String(key))) b->setEnabled(enabled);
    }
    m_state.active = false;
    emit activeChanged(false);
}

void AcquisitionControl::setPanel(const QString& key, const QString& text) {
    if (shell::StatusPanel* p = m_terminal.sbrStatus->panel(key)) p->setText(text);
}

void AcquisitionControl::setStatus(const QString& text) {
    setPanel(QStringLiteral("Status"), text);
}

void AcquisitionControl::setWindowIcon(WindowIcon icon) {
    m_icon = icon;
    switch (icon) {
        case WindowIcon::Rest:
            m_terminal.setWindowIcon(m_imgOrvane);
            break;
        case WindowIcon::Busy:
            m_terminal.setWindowIcon(m_imgBusy);
            break;
        case WindowIcon::Blank:
            m_terminal.setWindowIcon(m_imgBlank);
            break;
    }
}

// ---------------------------------------------------------------------------
// Requests

std::optional<int> AcquisitionControl::rateIntervalMs(const QString& rateText,
                                                      const shell::DecimalChars& dc) {
    // Seconds to whole milliseconds: "0.003" gives 3 and "10" gives 10000. The text is read with
    // the given decimal characters; no number, an infinite one or a negative one gives nullopt,
    // while 0 is accepted.
    bool ok = false;
    const double seconds = shell::readNumber(rateText, dc, &ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    const double ms = seconds * 1000.0;
    // Checked before the cast, because converting a double beyond int's range is undefined. The
    // limit is 2147483647 ms: 2147483 seconds pass, 2147484 do not.
    if (ms > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(roundHalfEven(ms));
}

std::optional<int> AcquisitionControl::requestInterval() const {
    // With oversampling off the interval is 0 and the text in the rate box does not matter, so an
    // invalid rate can hold back a request only while oversampling is on.
    if (!m_terminal.mnuOversampling->isChecked()) return 0;
    return rateIntervalMs(m_terminal.dt_get_show->currentText(), m_app.state.decimalChars);
}

QString AcquisitionControl::invalidRateStatus(const QString& rateText) {
    return QStringLiteral(
               "No data requested: the acquisition rate \"%1\" is not a number of "
               "seconds ")
        .arg(shell::excerpt(rateText));
}

// The start form on the primary link, then on the additional one. A rate that
// is no number requests nothing: the caller shows why.
bool AcquisitionControl::sendAcquisitionRequest() {
    const std::optional<int> interval = requestInterval();
    // Tests for a missing value, not for zero: an interval of 0 is sent.
    if (!interval) return false;
    const QByteArray request = comm::wire::analogInMessage(*interval);
    m_links.sendOnPrimary(request);
    m_links.sendOnAdditional(request);
    return true;
}

void AcquisitionControl::sendStopRequest() {
    const QByteArray request = comm::wire::analogInStopMessage();
    m_links.sendOnPrimary(request);
    m_links.sendOnAdditional(request);
}

// ---------------------------------------------------------------------------
// Measurement commands

void AcquisitionControl::Record_Click() { record(true); }

void AcquisitionControl::recordAtStart() { record(false); }

// Starts a new measurement with an empty buffer. The question about the changed script comes
// first, so that an answer other than Yes or No leaves the buffer, the log and the start time as
// they were.
void AcquisitionControl::record(bool askForLogFile) {
    AcquisitionScript* script = m_neighbours.script;
    if (script && script->scriptChanged()) {
        const QString name = script->ScriptFileName();
        const platform::Answer a = m_dialogs.message(
            &m_terminal, {QStringLiteral("Save changed Script ?"), name,
                          platform::MessageButtons::YesNoCancel, platform::MessageIcon::Question});
        if (a == platform::Answer::Yes) {
            script->WriteEventsToFile(name);
        } else if (a != platform::Answer::No) {
            return;
        }
    }
    if (script) script->disableSaveScript();

    // Without a LOG file (the dialog cancelled, the file not created) the
    // measurement is acquired and charted but not written.
    if (askForLogFile && !m_log.LogOpenForWriting() && m_neighbours.logFiles) {
        m_neighbours.logFiles->mnuNewLog_Click();
    }

    // Zero rows is also what fixStartTime() goes by: it makes the start time now instead of
    // continuing from an older row. The time slots at index 0 are zeroed with it, as the newest
    // row has the index Rows().
    m_buffer.setRows(0);
    for (int k = 0; k <= kMaxAdvRows; ++k) m_buffer.setAdvPoints(k, 0);
    if (script) script->resetScriptPosition();
    m_buffer.setRowTime(0, 0.0f);
    for (int k = 0; k <= kMaxAdvRows; ++k) m_buffer.setAdvancedTime(k, 0, 0.0f);

    const QDateTime now = m_clock.now();
    if (m_log.isOpen()) m_log.writeStartLine(now);
    m_step.restartAutosaveInterval();

    // This start time is provisional: StartAcquisition() sets it again once the request is out.
    // The date and time texts keep this earlier moment, the same one that was given to the log's
    // start line.
    m_state.startTime = now;
    m_measurementStartDate = logDateText(now);
    m_measurementStartTime = logTimeText(now);
    m_state.Counts = 0;
    setPanel(QStringLiteral("show_counts"), QStringLiteral("counts: 0 "));

    StartAcquisition();
}

// Clears nothing: the rows stay in the buffer and fixStartTime() moves the start back so that
// their times go on.
void AcquisitionControl::Play_Click() { StartAcquisition(); }

void AcquisitionControl::StartAcquisition() {
    // The server's rows take the buffer: its unit count is in force again.
    m_info.releaseFileUnits();
    const shell::ServerSettings& sv = m_app.servers;
    // A server set to "Remote" is not opened here; the additional one is also skipped when it is
    // "none" or has no name. The request below still goes to both links.
    if (sv.PrimaryServer != kRemote) m_links.OpenServer(sv.PrimaryServer);
    if (sv.AdditionalServer != kRemote && sv.AdditionalServer != kNone &&
        !sv.AdditionalServer.isEmpty()) {
        m_links.OpenServer(sv.AdditionalServer);
    }

    // Nothing may run between the request and the start time, so that no row
    // of this acquisition is timed against the previous start.
    const bool requested = sendAcquisitionRequest();
    fixStartTime();

    if (shell::StatusPanel* p = m_terminal.sbrStatus->panel(QStringLiteral("ConnectTime"))) {
        p->setToolTip(QStringLiteral("Started at ") +
                      QLocale().toString(m_state.startTime, QLocale::ShortFormat));
    }
    // An invalid rate sends nothing but the controls still go to acquiring, so choosing a valid
    // rate afterwards is enough to get the request sent: dt_get_show_Click() asks for data only in
    // an active acquisition.
    setStatus(requested ? QStringLiteral("Running... ")
                        : invalidRateStatus(m_terminal.dt_get_show->currentText()));
    setAcquiringControls();

    AcquisitionScript* script = m_neighbours.script;
    if (script) script->setAcquisitionRunning(true);
    if (m_neighbours.charts) m_neighbours.charts->RedrawCharts();
    if (!m_tmrCONNECT.isActive()) m_tmrCONNECT.start();
    if (script) {
        if (shell::StatusPanel* p = m_terminal.sbrStatus->panel(QStringLiteral("ScriptInfo"))) {
            p->setText(QStringLiteral("Script started..."));
            p->setToolTip(QString());
        }
        script->startScript();
    }
}

// A new measurement starts now; a continuation is timed on from its newest row.
void AcquisitionControl::fixStartTime() {
    const QDateTime now = m_clock.now();
    const qint64 counter = fixedCounterFromUtc(now.toUTC());
    const int rows = m_buffer.Rows();
    if (rows <= 0) {
        m_state.startTime = now;
        m_state.startTimeCounter = counter;
        return;
    }
    // If the newest row lies at 2.5 minutes, the start moves back by 2.5 * 60000 = 150000 ms, and
    // the counter by 150 * kFixedScale, so time measured from the start goes on at 2.5 minutes.
    // Both values have to be moved together, since they describe the same instant.
    const double minutes = m_buffer.RowTime(rows);
    m_state.startTime = now.addMSecs(-roundHalfEven(minutes * 60000.0));
    m_state.startTimeCounter = counter - roundHalfEven(minutes * 60.0 * kFixedScale);
}

// One command for both directions, chosen by the current mark. The clock timer and the start time
// are left alone, so the elapsed time shown goes on during the pause, and resuming needs no new
// start time.
void AcquisitionControl::Pause_Click() {
    if (!acquisitionPaused()) {
        setPauseMark(true);
        sendStopRequest();
        setStatus(QStringLiteral("Paused... "));
        if (m_neighbours.charts) m_neighbours.charts->EnableChartHitTest();
        return;
    }
    setPauseMark(false);
    const bool sent = sendAcquisitionRequest();
    setStatus(sent ? QStringLiteral("Running... ")
                   : invalidRateStatus(m_terminal.dt_get_show->currentText()));
}

void AcquisitionControl::sstop_Click() {
    setWindowIcon(WindowIcon::Rest);
    sendStopRequest();
    // A rate change may still be waiting for its request; left running, the timer could fire after
    // a quick new start and send a second request.
    m_rateChangeTimer.stop();
    if (m_neighbours.script) m_neighbours.script->stopEventTimer();
    m_tmrCONNECT.stop();
    setStoppedControls();
    setStatus(QStringLiteral("Stopped... "));
    if (m_neighbours.script) m_neighbours.script->setAcquisitionRunning(false);
    if (AcquisitionCharts* charts = m_neighbours.charts) {
        charts->EnableChartHitTest();
        charts->rebuildCharts();
    }
}

// ---------------------------------------------------------------------------
// Clock

QString AcquisitionControl::elapsedText(qint64 elapsedMs) {
    // A negative span, as after the system clock was set back, shows as zero. 93784000 ms are
    // 93784 s: 1 day and 7384 s left, that is 2 h, 3 min and 4 s, giving "1:02:03:04 "; under a
    // day the day count is left out, as in "02:03:04 ".
    const qint64 seconds = elapsedMs < 0 ? 0 : elapsedMs / 1000;
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    const QString hms = QStringLiteral("%1:%2:%3")
                            .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                            .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (days == 0) return hms + QLatin1Char(' ');
    return QString::number(days) + QLatin1Char(':') + hms + QLatin1Char(' ');
}

void AcquisitionControl::tmrCONNECT_Timer() {
    setPanel(QStringLiteral("ConnectTime"), elapsedText(m_state.startTime.msecsTo(m_clock.now())));
    setPanel(QStringLiteral("show_counts"),
             QStringLiteral("counts: ") + QString::number(m_state.Counts) + QLatin1Char(' '));
    m_blink = !m_blink;
    setWindowIcon(m_blink ? WindowIcon::Busy : WindowIcon::Blank);

    shell::ProgramState& st = m_app.state;
    // A request that is served once, at the first tick after it was set. SettingsChanged is
    // cleared after the charts were cycled, so whatever that call does to the flag does not last.
    if (st.StartRecordFlag) {
        if (m_neighbours.charts) m_neighbours.charts->cycleMaximizedCharts();
        st.StartRecordFlag = false;
        st.SettingsChanged = false;
    }
}

// ---------------------------------------------------------------------------
// Rate, polarization and electrode switches

void AcquisitionControl::set_dtget() {
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    QComboBox* rate = m_terminal.dt_get_show;
    rate->clear();
    if (m_info.InstalledUnits > 0 && m_hardware.UnitSerials[1] == 0) {
        rate->addItem(shell::doubleText(0.001, dc));
        rate->addItem(shell::doubleText(0.003, dc));
    }
    for (double r : {0.01, 0.03, 0.1, 0.3}) rate->addItem(shell::doubleText(r, dc));
    for (const char* r : {"1", "3", "10", "30", "60"}) rate->addItem(QLatin1String(r));

    QComboBox* potential = m_terminal.Potential;
    potential->clear();
    // From i = -40 to 40 the entries run 1000, 975 and so on through 0 down to -1000, 81 in
    // number.
    for (int i = -40; i <= 40; ++i) potential->addItem(QString::number(i * -25));

    // Comes after the filling, since clear() also empties the edit field and the first added entry
    // becomes the current one. The saved rate need not be in the list, and setting the text does
    // not emit `activated`, so nothing is requested.
    rate->setEditText(
        m_app.store.read(shell::keys::kSettings, kAcquisitionRateKey, kAcquisitionRateDefault));
}

void AcquisitionControl::dt_get_show_Click() {
    m_app.store.write(shell::keys::kSettings, kAcquisitionRateKey,
                      m_terminal.dt_get_show->currentText());
    if (!acquisitionActive()) return;
    // While paused the servers stay silent; Resume requests the new rate.
    if (acquisitionPaused()) return;
    // The request that follows reads the box when the timer fires, not now, so a further change
    // within the wait is included.
    sendStopRequest();
    // Rows still in transit are taken in before the new request goes out.
    m_rateChangeTimer.start();
}

void AcquisitionControl::Potential_Click() {
    bool ok = false;
    // With key releases this runs on half-typed text too: text that is not yet a number sends
    // nothing, while "-2" on the way to "-25" is sent as it stands.
    const double value =
        shell::readNumber(m_terminal.Potential->currentText(), m_app.state.decimalChars, &ok);
    // Only a polarization the devices take is sent.
    if (!ok || !std::isfinite(value) || std::fabs(value) > kMaxPolarization) return;
    if (m_info.InstalledUnits <= 0) m_info.InstalledUnits = 1;
    // The devices the server has, also while a LOG file of fewer units is shown.
    const int units = std::min(m_info.serverUnits(), int(comm::HardwareDescription::kMaxUnit));
    // The range check above comes before this narrowing to 16 bits. The devices get whole
    // millivolts and the table keeps the value as typed: 12.4 is sent as 12 and stored as 12.4.
    const auto millivolts = static_cast<qint16>(roundHalfEven(value));
    for (int unit = 1; unit <= units; ++unit) {
        m_links.SetTavrineAnalogOut(static_cast<qint16>(unit), millivolts);
        m_hardware.Potentials[std::size_t(unit)] = static_cast<float>(value);
    }
}

void AcquisitionControl::chkCEOn_MouseUp() {
    electrodeMouseUp(m_terminal.chkCEOn, kCounterElectrode, kCEOnKey);
}

void AcquisitionControl::chkRefOn_MouseUp() {
    electrodeMouseUp(m_terminal.chkRefOn, kReferenceElectrode, kRefOnKey);
}

// One "Command:" line per unit when the primary server has several, one
// without a unit number otherwise; the additional server gets none.
void AcquisitionControl::electrodeMouseUp(QCheckBox* box, const QString& command,
                                          const QString& key) {
    // eventFilter() calls this by way of a zero timer, after the box has handled the mouse
    // release, so isChecked() gives the new value.
    const QString value = QString::number(box->isChecked() ? 1 : 0);
    const int units = std::min(m_info.serverUnits(), int(comm::HardwareDescription::kMaxUnit));
    if (units <= 1) {
        m_links.sendOnPrimary(comm::wire::commandMessage(command, {value}));
    } else {
        // With three units and the switch on, the values are 1,1 then 1,2 then 1,3: the switch
        // value first, the unit second.
        for (int unit = 1; unit <= units; ++unit) {
            m_links.sendOnPrimary(
                comm::wire::commandMessage(command, {value, QString::number(unit)}));
        }
    }
    m_app.store.write(shell::keys::kSettings, key, value);
}

// Only watches: events are passed on unchanged, since the base class's filter returns false, so
// the widgets still handle them after this method. What has to happen after their own handling is
// put off with a zero timer.
bool AcquisitionControl::eventFilter(QObject* watched, QEvent* event) {
    QComboBox* rate = m_terminal.dt_get_show;
    QComboBox* potential = m_terminal.Potential;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the rate box sends on the press of Enter; the polarization box sends when that key
        // is released, in the branch below.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched == rate) {
            dt_get_show_Click();
        }
    } else if (event->type() == QEvent::KeyRelease && watched == potential &&
               !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        // The key has done its work on the text when it is released; a key
        // held down sends once, at its release.
        Potential_Click();
    }
    for (QComboBox* list : {m_terminal.dt_get_show, m_terminal.Potential}) {
        if (watched != list->view()) continue;
        if (event->type() == QEvent::Show) {
            m_listOpen = list;
        } else if (event->type() == QEvent::Hide) {
            // A pick closes the list and then reports the entry, both in the
            // same event; after that the list is no longer open.
            QPointer<QComboBox> closed(list);
            QTimer::singleShot(0, this, [this, closed] {
                // If the other list was opened in the meantime, its mark stays.
                if (m_listOpen == closed) m_listOpen = nullptr;
            });
        }
        return QObject::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QCheckBox*>(watched);
    if (box && (box == m_terminal.chkCEOn || box == m_terminal.chkRefOn)) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A release counts only when the press was on the same box.
            m_pressedSwitch = box;
        } else if (event->type() == QEvent::MouseButtonRelease && m_pressedSwitch == box) {
            m_pressedSwitch = nullptr;
            // The switch takes its new value in its own handling of this
            // release; the command carries that value.
            QPointer<QCheckBox> target(box);
            QTimer::singleShot(0, this, [this, target] {
                if (!target) return;
                if (target == m_terminal.chkCEOn) {
                    chkCEOn_MouseUp();
                } else if (target == m_terminal.chkRefOn) {
                    chkRefOn_MouseUp();
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// What the data servers set

QCheckBox* AcquisitionControl::switchOf(comm::ElectrodeControl control) const {
    // Null for the polarization, which has a combo box and no switch; callers have to test for it.
    switch (control) {
        case comm::ElectrodeControl::CounterElectrode:
            return m_terminal.chkCEOn;
        case comm::ElectrodeControl::ReferenceElectrode:
            return m_terminal.chkRefOn;
        case comm::ElectrodeControl::Polarization:
            break;
    }
    return nullptr;
}

void AcquisitionControl::showControl(comm::ElectrodeControl control,
                                     const comm::ControlDisplay& display) {
    if (control == comm::ElectrodeControl::Polarization) {
        QComboBox* potential = m_terminal.Potential;
        // An absent caption or tool tip leaves the current one, whereas the visibility is set on
        // each call.
        if (display.caption) potential->setEditText(*display.caption);
        if (display.tooltip) potential->setToolTip(*display.tooltip);
        potential->setVisible(display.visible);
        return;
    }
    QCheckBox* box = switchOf(control);
    if (!box) return;
    if (display.caption) box->setText(*display.caption);
    if (display.tooltip) box->setToolTip(*display.tooltip);
    box->setVisible(display.visible);
}

void AcquisitionControl::setSwitchValue(comm::ElectrodeControl control, int value) {
    // setChecked() makes no mouse event, and the commands come only from a mouse release, so a
    // value shown on a server's behalf is not sent back to it.
    if (QCheckBox* box = switchOf(control)) box->setChecked(value != 0);
}

void AcquisitionControl::setPotentialText(const QString& text) {
    // Sets the text only: no key is released and `activated` is not emitted, so Potential_Click()
    // does not run.
    m_terminal.Potential->setEditText(text);
}

}  // namespace recording
