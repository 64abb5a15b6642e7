/*
 * Lets other programs control the recording through a listening link and answers them there. The
 * link's messages are queued by messageArrived, and takeArrivals passes them in order to
 * TCPServer_DataIN, which acts on the bare words itself and gives other lines to the line
 * dispatcher. ExecuteCommand carries out the text of a command and replies through the same link.
 * Separately, the link's state reports drive the re-listen timer and the sending of dictionary and
 * icon to registered clients. Services, link, timer and dispatcher may each be unset, so they are
 * tested before use.
 */
#include "comm/remote_control.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTimer>

#include "comm/device_info.h"
#include "comm/line_dispatcher.h"
#include "comm/server_info.h"
#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/number_text.h"
#include "shell/units.h"

namespace comm {

namespace {

const QString kListening = QStringLiteral("Listening");
const QString kConnecting = QStringLiteral("Connecting");
const QString kUserData = QStringLiteral("User data");
// A letter's position is also the index of its script variable: A is 0 and D is 3. Loops over the
// letters end at the string's closing zero, so the order must match the variable store.
constexpr char kVariableLetters[] = "ABCD";
constexpr int kPens = 4;
// Rows of the advanced data table beyond this one get no "Set" entry in the dictionary.
constexpr int kMaxAdvRows = 64;

const QString kStart = QStringLiteral("START");
const QString kStop = QStringLiteral("STOP");
const QString kResume = QStringLiteral("RESUME");
const QString kWaiting = QStringLiteral("Waiting");
const QString kComment = QStringLiteral("COMMENT");

}  // namespace

const QString RemoteControl::kIDName = QStringLiteral("Orvane Server");
const QString RemoteControl::kCommentsFull = QStringLiteral("The comments table is full");

RemoteControl::RemoteControl(shell::AppContext& app, ServerInfo& info,
                             const RemoteControlServices& services, QObject* parent)
    : QObject(parent), m_app(app), m_info(info), m_services(services) {
    setProgramIcon(defaultProgramIcon());
}

RemoteControl::~RemoteControl() {
    // The link reports its last state while it is destroyed.
    if (m_link) m_link->disconnect(this);
    if (m_timer) m_timer->disconnect(this);
}

void RemoteControl::setClock(const shell::Clock* clock) {
    // A null clock goes back to the built-in system clock, so m_clock can be used without a test.
    m_clock = clock ? clock : &m_systemClock;
}

// ---- Icon ----------------------------------------------------------------------

void RemoteControl::setProgramIcon(const QImage& icon) {
    m_icon = icon;
    // Drops the converted file, so that the next iconFile() call converts the new picture.
    m_iconFile.reset();
}

QByteArray RemoteControl::iconFile() const {
    // A failed conversion is kept as well, as an empty array, and is not tried again until another
    // picture is set.
    if (!m_iconFile) m_iconFile = iconFileOf(m_icon);
    return *m_iconFile;
}

QImage RemoteControl::defaultProgramIcon() {
    // A measuring cell with a trace across it, in a few plain colours.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(0, 128, 128));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(Qt::yellow, 2));
    const QPointF trace[] = {{6, 20}, {11, 20}, {14, 9}, {18, 24}, {21, 14}, {26, 14}};
    p.drawPolyline(trace, 6);
    // The painter must let go of the image first, because the return value is made while p still
    // exists.
    p.end();
    return image;
}

QByteArray RemoteControl::iconFileOf(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "ico");
    // A failed write may have left part of a file in the buffer, so an empty array is returned in
    // its place.
    if (!writer.write(image)) return {};
    return bytes;
}

// ---- The listener ----------------------------------------------------------------

void RemoteControl::attachListener(TCPControl& TCPServer, QTimer& tmrReconnectServer) {
    // Releases an earlier link and timer. Attaching the same pair twice would otherwise connect
    // each signal twice, and each message would be queued twice.
    if (m_link) m_link->disconnect(this);
    if (m_timer) m_timer->disconnect(this);
    m_link = &TCPServer;
    m_timer = &tmrReconnectServer;
    m_link->setIDName(kIDName);
    m_link->setListenAddress(bindAddress());
    connect(m_link, &TCPControl::ConnectStateChanged, this,
            &RemoteControl::TCPServer_ConnectStateChanged);
    connect(m_link, &TCPControl::MessageIN, this, &RemoteControl::messageArrived);
    connect(m_timer, &QTimer::timeout, this, &RemoteControl::tmrReconnectServer_Timer);
}

QHostAddress RemoteControl::bindAddress() const {
    const QString text = wire::trimBlanks(
        m_app.store.read(shell::keys::kOptions, kBindAddress.key(), kBindAddress.def()));
    QHostAddress address;
    // setAddress takes numeric addresses and resolves no host names. Text it cannot read falls
    // back to loopback, so a mistyped option does not open the port to other computers.
    if (text.isEmpty() || !address.setAddress(text)) return QHostAddress(QHostAddress::LocalHost);
    return address;
}

bool RemoteControl::portWanted() const {
    namespace opt = shell::keys::options;
    // Any stored value other than exactly "0" counts as wanted, an empty one included.
    return m_app.store.read(shell::keys::kOptions, opt::kOpenPort.key(), opt::kOpenPort.def()) !=
           QLatin1String("0");
}

void RemoteControl::openPort() {
    if (!m_link) return;
    // The setting is read again at each opening, so a changed address takes effect the next time
    // the port is opened.
    m_link->setListenAddress(bindAddress());
    m_link->Connect(true);
}

void RemoteControl::closePort() {
    if (m_link) m_link->Connect(false, true);
}

void RemoteControl::tmrReconnectServer_Timer() {
    // Makes each start of the timer good for one attempt; a later state report starts it again if
    // the port is still not listening.
    if (m_timer) m_timer->stop();
    // Tested at the time of the attempt, so switching the option off ends the retries.
    if (!portWanted()) return;
    openPort();
}

void RemoteControl::TCPServer_ConnectStateChanged(const QString& State) {
    if (m_services.hardwareTree) m_services.hardwareTree->requestHardwareUpdate();
    if (m_services.statusView && m_services.statusView->optionsDialogVisible()) {
        m_services.statusView->setServerStatusLabel(State);
    }
    if (State == kListening) {
        if (m_timer) m_timer->stop();
        if (!m_link) return;
        // A name registered twice reaches only its first client, so each
        // name is served once; a connection that has not registered yet has
        // no name to address (an empty recipient would mean every client).
        QStringList present;
        const int n = m_link->ConnectedClients();
        // Clients are numbered from 1.
        for (int k = 1; k <= n; ++k) {
            const QString name = m_link->ClientIDName(k);
            if (!name.isEmpty() && !present.contains(name)) present << name;
        }
        forgetDepartedClients(present);
        for (const QString& name : present) {
            SendCommandDictionary(name);
            SendIcon(name);
        }
        return;
    }
    // Without a listening port no client is present, so the icons of all known clients are
    // forgotten. This stands before the return below and so also happens while connecting or
    // unloading.
    forgetDepartedClients({});
    // While connecting an attempt is already under way, and during shutdown the port must not be
    // opened again; neither case may start the timer.
    if (State == kConnecting || m_app.state.UnloadingAll) return;
    if (m_timer) m_timer->start();
    m_info.ClientCommandDict.clear();
}

void RemoteControl::forgetDepartedClients(const QStringList& present) {
    // Compares the names of the last report with the present ones, so m_clients may be replaced
    // only after the loop.
    for (const QString& name : qAsConst(m_clients)) {
        if (!present.contains(name) && m_services.deviceInfo) {
            m_services.deviceInfo->forgetClientIcon(name);
        }
    }
    m_clients = present;
}

// ---- What clients send -------------------------------------------------------------

void RemoteControl::messageArrived(const QString& SenderIDName, const QByteArray& message) {
    m_arrivals.push_back({SenderIDName, message});
    // The length is tested before anything is taken, so the 64th waiting message holds the link
    // even if the slice has time left.
    if (m_link && m_arrivals.size() >= kWaitingHeldAt) m_link->holdIncoming(true);
    takeArrivals();
}

void RemoteControl::takeArrivals() {
    // A handler that lets events in meets the later messages here: they wait
    // for it, so that they keep their order.
    if (m_taking || m_arrivals.empty()) return;
    // One slice serves all calls within a turn of the event loop. Once its time is used up,
    // further calls only leave their message in the queue.
    if (!m_sliceOpen) {
        // The link hands on a whole arrival at once, a message at a time: the
        // slice runs until the event loop has had its turn.
        m_sliceOpen = true;
        m_slice.start();
        ++m_slices;
        // The queued call runs after the event loop has had its turn and opens a new slice if
        // messages wait. With an empty queue it books no further turn, so an idle port costs
        // nothing. Bound to this, it is dropped if the object is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_sliceOpen = false;
                takeArrivals();
            },
            Qt::QueuedConnection);
    }
    m_taking = true;
    // The time is checked between messages, so one slow handler can run past the limit.
    while (!m_arrivals.empty() && m_slice.elapsed() < kSliceMs) {
        // The message is taken out before it is handled, because a handler that lets events in can
        // add to the queue meanwhile.
        Arrival a = std::move(m_arrivals.front());
        m_arrivals.pop_front();
        TCPServer_DataIN(a.sender, a.message);
    }
    m_taking = false;
    // Holding begins at 64 waiting messages and ends below 32: with 32 left the link stays held,
    // with 31 it is released. The gap keeps the link from being switched at each message.
    if (m_link && m_link->incomingHeld() && m_arrivals.size() < kWaitingHeldAt / 2) {
        m_link->holdIncoming(false);
    }
}

void RemoteControl::TCPServer_DataIN(const QString& SenderIDName, const QByteArray& message) {
    if (SenderIDName.isEmpty()) return;
    const QString line = shell::fromCp1252(message);
    RemoteAcquisition* acq = m_services.acquisition;
    // Needs no action; returning here also keeps the word from the dispatcher, where it could wake
    // a waiting script step.
    if (line == kWaiting) return;
    // A recording starts only on the word sent alone: "START" that came
    // together with other messages goes to the dispatcher, which knows no
    // such key.
    if (line == kStart && m_link && m_link->messageIsWholeArrival()) {
        // Record while an acquisition runs would restart the measurement.
        if (acq && acq->recordEnabled()) acq->Record_Click();
        return;
    }
    if (line == kResume) {
        if (!acq) return;
        // Pause is looked at first: a paused acquisition goes on, and only otherwise is playback
        // started, if its button is enabled. In any other state the word does nothing.
        if (acq->acquisitionPaused()) {
            acq->Pause_Click();
        } else if (acq->playEnabled()) {
            acq->Play_Click();
        }
        return;
    }
    if (line == kStop) {
        if (acq && acq->stopEnabled()) acq->sstop_Click();
        return;
    }
    // A prefix test, so the comment may follow directly: "COMMENT abc" passes on " abc". It is
    // case-sensitive, and a line keyed "Comment:" goes on to the dispatcher.
    if (line.startsWith(kComment)) {
        addClientComment(SenderIDName, line.mid(kComment.size()));
        return;
    }
    if (m_dispatcher) m_dispatcher->ProcessLine(SenderIDName, line, kRemoteControlSource);
}

void RemoteControl::addClientComment(const QString& SenderIDName, QString text) {
    if (!m_services.comments) return;
    double minutes = 0;
    if (m_services.acquisition) {
        const QDateTime start = m_services.acquisition->startTime();
        // Milliseconds to minutes: 90000 ms after the start gives 1.5. Without an acquisition
        // service or a valid start time the comment is placed at 0.
        if (start.isValid()) minutes = double(start.msecsTo(m_clock->now())) / 60000.0;
    }
    // Sanitized before the table sees it, so a refused client gets back the text in the form the
    // table would have taken.
    text = CommentSink::sanitized(std::move(text));
    // A return value of 0 means the comment was not taken.
    if (m_services.comments->addComment(shell::doubleText(minutes, m_app.state.decimalChars), text,
                                        CommentSink::kRed) != 0) {
        return;
    }
    // A full table takes nothing: the client hears of it, so that it can keep
    // the comment elsewhere.
    if (m_link) {
        m_link->SendBytes(
            wire::keyedMessage(QLatin1String(wire::key::kComment),
                               wire::joinFieldList({QStringLiteral("Refused"), kCommentsFull, text})),
            SenderIDName);
    }
}

// ---- Dictionary, icon and commands ---------------------------------------------------

QStringList RemoteControl::commandNames() const {
    QStringList names = {QStringLiteral("Start Acquisition"), QStringLiteral("Stop Acquisition"),
                         QStringLiteral("Wait for proceed")};
    for (const char* letter = kVariableLetters; *letter; ++letter) {
        names << QStringLiteral("Set ") + QLatin1Char(*letter);
    }
    if (const AdvancedDataRows* adv = m_services.advancedData) {
        // Rows count from 1. Only those whose column 1 reads "User data" give a command, named
        // after column 3.
        const int count = std::min(adv->AdvCount(), kMaxAdvRows);
        for (int k = 1; k <= count; ++k) {
            if (adv->AdvData(k, 1) == kUserData)
                names << QStringLiteral("Set ") + adv->AdvData(k, 3);
        }
    }
    names << QStringLiteral("Read All");
    return names;
}

bool RemoteControl::SendCommandDictionary(const QString& Client) {
    // The result is true even when nothing is sent, so it does not tell a caller whether the
    // client got the dictionary.
    if (!m_link || Client.isEmpty()) return true;
    m_link->SendBytes(wire::keyedMessage(QLatin1String(wire::key::kCommandDict),
                                         wire::joinFieldList(commandNames())),
                      Client);
    return true;
}

bool RemoteControl::SendIcon(const QString& Client) {
    if (!m_link || Client.isEmpty()) return true;
    const QByteArray icon = iconFile();
    // Without a usable icon file no message goes out, rather than one with an empty block.
    if (icon.isEmpty()) return true;
    m_link->SendBytes(wire::deviceIconMessage(icon), Client);
    return true;
}

void RemoteControl::ExecuteCommand(const QString& commandstring, const QString& Client) {
    RemoteAcquisition* acq = m_services.acquisition;
    // Only the beginning is compared, so text after the command name does not matter. A command
    // that fits none of the tests below is ignored.
    if (commandstring.startsWith(QLatin1String("Start Acquisition"))) {
        // Record is pressed only while enabled, so a repeated start command does not disturb a
        // running acquisition.
        if (acq && acq->recordEnabled()) acq->Record_Click();
        return;
    }
    if (commandstring.startsWith(QLatin1String("Stop Acquisition"))) {
        if (acq && acq->stopEnabled()) acq->sstop_Click();
        return;
    }
    // True means the name was recognised, even if no value was stored; the command is then
    // finished.
    if (setVariable(commandstring)) return;
    if (commandstring.startsWith(QLatin1String("Read All"))) {
        // A sender without a name could only be answered by sending to all.
        if (!m_link || Client.isEmpty()) return;
        m_link->SendBytes(wire::keyedMessage(QLatin1String(wire::key::kReadAll), readAllPayload()),
                          Client);
    }
}

// "Set A" .. "Set D", TAB, value. The name must be the variable's exactly, so
// that a user-data row such as "Set Dose" never writes variable D; the value
// is the field behind the TAB, so that it cannot carry a TAB into the
// "Read All" reply.
bool RemoteControl::setVariable(const QString& commandstring) {
    const QChar tab = QLatin1Char(wire::kFieldSeparator);
    const int firstTab = commandstring.indexOf(tab);
    const QString name =
        wire::trimBlanks(firstTab < 0 ? commandstring : commandstring.left(firstTab));
    for (int i = 0; kVariableLetters[i]; ++i) {
        if (name != QStringLiteral("Set ") + QLatin1Char(kVariableLetters[i])) continue;
        // A variable's name without a value, here or with an empty field below, leaves the
        // variable as it is.
        if (firstTab < 0) return true;
        QString value = commandstring.mid(firstTab + 1);
        const int nextTab = value.indexOf(tab);
        // For "Set B", TAB, "2.5", TAB, "x" the name gives index 1 and the value is cut to "2.5".
        if (nextTab >= 0) value.truncate(nextTab);
        if (value.isEmpty()) return true;
        value = shell::normalizeDecimal(value, m_app.state.decimalChars);
        if (m_services.variables) m_services.variables->setScriptVar(i, value);
        return true;
    }
    return false;
}

QString RemoteControl::readAllPayload() {
    const shell::DecimalChars& dc = m_app.state.decimalChars;
    const QChar tab = QLatin1Char(wire::kFieldSeparator);
    QString r;
    if (RemoteChartValues* charts = m_services.charts) {
        // Charts count from 1, their pens from 0.
        const int n = charts->NrChilds();
        for (int i = 1; i <= n; ++i) {
            // Called before any pen is read; a chart that returns false here adds nothing to the
            // reply.
            if (!charts->Get_Values_Now(i)) continue;
            for (int p = 0; p < kPens; ++p) {
                if (charts->penDrawFlag(i, p) != 1.0) continue;
                // Each drawn pen adds three fields, name, value and unit, each closed by a TAB, so
                // a reader can step through the reply in threes.
                r += charts->ChartName(i, p) + tab;
                r += shell::singleText(charts->penValue(i, p), dc) + tab;
                r += shell::UnitCodeText(QVariant(charts->penUnitCode(i, p)), dc).toString() + tab;
            }
        }
    }
    for (int i = 0; kVariableLetters[i]; ++i) {
        // A variable fills the same three fields with its letter, its value and an empty unit: A
        // holding 5 gives "A", TAB, "5", TAB, TAB. Without a variable store the value is empty
        // too, but the TABs remain, so the grouping holds.
        r += QLatin1Char(kVariableLetters[i]) + QString(tab);
        if (m_services.variables) r += m_services.variables->ScriptVar(i);
        r += tab;
        r += tab;
    }
    return r;
}

}  // namespace comm
