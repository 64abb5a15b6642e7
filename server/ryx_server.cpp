/*
 * Serves the TCP clients: it reads their keyed lines, sends descriptions and data lines back and
 * carries out their commands on the engine and the tables. A message passes from onMessage() to
 * ProcessLine(), which replies itself or hands a command text to ExecuteCommand(). Connection
 * changes pass through onConnectState() to handleConnectState(), which sends the description
 * again, ends the requests of departed clients and drives the timers. The window is reached
 * through signals. Once m_shutDown is set, late timer and link events no longer start listening
 * again.
 */
#include "server/ryx_server.h"

#include <QDebug>
#include <QDir>
#include <cmath>
#include <limits>
#include <utility>

#include "comm/wire_protocol.h"
#include "server/device_icon.h"
#include "server/settings_file.h"
#include "server/settings_keys.h"
#include "shell/codepage.h"
#include "shell/settings_store.h"
#include "shell/text_limits.h"

namespace server {

namespace wire = comm::wire;

namespace {

// Compared with the state text of the link, so it must match that text letter for letter.
const QString kListening = QStringLiteral("Listening");
constexpr QChar kTab = QLatin1Char('\t');
// Must read as RequestTable::kStopInterval, the interval that ends a client's requests.
const QString kStopAcquisition = QStringLiteral("65535");

// Drops everything up to and including the first TAB; a text without TAB
// stays as it is.
QString nextField(const QString& text) {
    const int tab = text.indexOf(kTab);
    return tab < 0 ? text : text.mid(tab + 1);
}

// A whole number from `lo` to `hi`; nothing for any other value.
std::optional<int> wholeNumberIn(std::optional<double> v, int lo, int hi) {
    // The range is tested before the cast, so the conversion to int cannot overflow. 3.0 gives 3,
    // while 3.5 gives nothing.
    if (!v || *v != std::trunc(*v) || *v < lo || *v > hi) return std::nullopt;
    return static_cast<int>(*v);
}

// Reported in the server's log line, the client's text quoted and escaped
// (as much of it as a message quotes).
void reportRefused(const QString& command, const char* why) {
    // One QDebug object collects both parts and writes them as a single log line when it goes out
    // of scope.
    QDebug line = qWarning();
    line.noquote() << "Ryx_Server: command refused," << why << '-';
    line.quote() << shell::excerpt(command);
}

const QVector<wire::CommandEntry>& commandDictionary() {
    // The names are also the prefixes ExecuteCommand() tests for, so a name changed here must
    // change there too. "System Time" is understood there but not offered in this list.
    static const QVector<wire::CommandEntry> entries{
        {QStringLiteral("Get reading(s)"),
         {QStringLiteral("acquisition time [s]"), QStringLiteral("once=0; periodic=1")}},
        {QStringLiteral("Stop Acquisition"), {}},
        {QStringLiteral("Wait for RYX #1 data"), {}},
        {QStringLiteral("Calibrate offset"),
         {QStringLiteral("device"), QStringLiteral("channel [1..6; 0=all]"),
          QStringLiteral(" value")}},
        {QStringLiteral("Calibrate gain"),
         {QStringLiteral("device"), QStringLiteral("channel [1..6; 0=all]"),
          QStringLiteral(" value")}},
        {QStringLiteral("Save settings"), {QStringLiteral("[settings file name]")}},
        {QStringLiteral("Show"), {QStringLiteral("0/1 = hide/show Server")}},
    };
    return entries;
}

}  // namespace

QString ServerPaths::defaultSettingsFile() const { return defaultSettingsFilePath(programFolder); }

// Takes a bare file name and refuses separators, control characters, "." and "..". The extension
// is added only when ".def" occurs nowhere in the name: "setup" becomes "setup.def", while
// "a.def.old" stays as it is.
std::optional<QString> clientSettingsFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F) {
            return std::nullopt;
        }
    }
    QString file = name;
    if (!file.contains(QLatin1String(".def"))) file += QStringLiteral(".def");
    // Measured in Windows-1252 bytes after the extension was added, so a name of 252 characters
    // without ".def" is already too long.
    if (shell::toCp1252(file).size() > 255) return std::nullopt;
    return file;
}

// Sets the intervals and makes the connections, but opens nothing: listening begins with
// startListening(). Tables, settings, engine and clock are held by reference and must outlive the
// server.
RyxServer::RyxServer(ChannelTables& tables, shell::SettingsStore& settings,
                     AcquisitionEngine& engine, const AcquisitionClock& clock, ServerPaths paths,
                     shell::DecimalChars dc, QObject* parent)
    : QObject(parent),
      m_tables(tables),
      m_settings(settings),
      m_engine(engine),
      m_clock(clock),
      m_paths(std::move(paths)),
      m_dc(dc) {
    m_tcp.setIDName(kProgramTitle);
    // A connection gets one whole check interval, counted from its own
    // connect, to register: the link closes it then, and the client check
    // closes what has stayed unregistered as long.
    m_tcp.setRegistrationTimeoutMs(kClientCheckMs);
    // The interval is read at the time of the call, so a changed check timer also changes the age
    // at which a connection is closed.
    m_closeUnregistered = [this] {
        return m_tcp.closeUnregisteredClients(m_checkTimer.interval());
    };
    m_checkTimer.setInterval(kClientCheckMs);
    m_reconnectTimer.setInterval(kReconnectMs);
    m_closeTimer.setInterval(kCloseMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &RyxServer::clientCheck);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &RyxServer::relisten);
    connect(&m_closeTimer, &QTimer::timeout, this, &RyxServer::closeTimerTick);

    connect(&m_tcp, &comm::TCPControl::MessageIN, this, &RyxServer::onMessage);
    connect(&m_tcp, &comm::TCPControl::ConnectStateChanged, this, &RyxServer::onConnectState);
    connect(&m_tcp, &comm::TCPControl::Error, this,
            [this](const QString&, int, const QString& text) {
                // While the link is listening its errors are not passed on; the signal is for a
                // server that cannot be reached.
                if (m_tcp.ConnectState() != kListening) emit listenError(text);
            });
    connect(&m_engine, &AcquisitionEngine::dataLine, this,
            [this](const QString& client, const QString& message) {
                if (client.isEmpty()) return;
                m_tcp.Send(message, client);
                // A client served at every tick is in use, never the idle one
                // that makes room when every place is taken.
                m_tcp.noteClientServed(client);
            });
    connect(&m_engine, &AcquisitionEngine::device1Resumed, this, &RyxServer::onDevice1Resumed);
}

RyxServer::~RyxServer() {
    // The link's own teardown must not start a re-listen or reach a window.
    m_shutDown = true;
    m_tcp.disconnect(this);
}

// ---- Listening ------------------------------------------------------------

void RyxServer::setServerName(const QString& name) { m_tcp.setIDName(name); }

// An entry that is no number or lies out of range gives the default port. Without the range test
// the cast would turn 70000 into port 4464.
quint16 RyxServer::savedTcpPort() const {
    const QString text =
        m_settings.read(keys::kSettings, keys::kTcpPort.key(), keys::kTcpPort.def());
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) return keys::kTcpPort.def().toUShort();
    return static_cast<quint16>(port);
}

QHostAddress RyxServer::listenAddressSetting() const {
    const QString text =
        m_settings.read(keys::kSettings, keys::kListenAddress.key(), keys::kListenAddress.def())
            .trimmed();
    QHostAddress address;
    if (!address.setAddress(text)) {
        qWarning().noquote() << "Ryx_Server: listen address" << shell::excerpt(text)
                             << "is no address; listening on 127.0.0.1";
        // With the loopback address only programs on this computer can connect until a valid
        // address is stored.
        return QHostAddress(QHostAddress::LocalHost);
    }
    return address;
}

void RyxServer::startListening() {
    // An override wins over the stored port and is not written to the settings. Port and address
    // are set before the link is opened with them.
    m_tcp.setPort(m_portOverride ? *m_portOverride : savedTcpPort());
    m_tcp.setListenAddress(listenAddressSetting());
    m_tcp.Connect(true);
}

// Returns true without touching the link when the port is already the saved one, so that the
// clients are not dropped for nothing. Otherwise the link is closed, given the new port and opened
// again before the port is stored and announced.
bool RyxServer::changeTcpPort(int port) {
    if (port < 1 || port > 65535) return false;
    if (port == savedTcpPort()) return true;
    m_tcp.Connect(false, true);
    m_tcp.setPort(static_cast<quint16>(port));
    m_tcp.Connect(true);
    m_settings.write(keys::kSettings, keys::kTcpPort.key(), QString::number(port));
    emit tcpPortChanged(static_cast<quint16>(port));
    return true;
}

// Link indices start at 1. A connection that has not registered has an empty name and is left out,
// so the list can be shorter than ConnectedClients().
QStringList RyxServer::registeredClients() const {
    QStringList names;
    const int n = m_tcp.ConnectedClients();
    for (int i = 1; i <= n; ++i) {
        const QString name = m_tcp.ClientIDName(i);
        if (!name.isEmpty()) names << name;
    }
    return names;
}

void RyxServer::setClientsMenuText(const QString& text) {
    if (text == m_clientsMenuText) return;
    m_clientsMenuText = text;
    emit clientsMenuTextChanged(text);
}

// The state is captured as it was at the signal, while the client count and names are read when
// the deferred call runs. With `this` as the timer's context, the call is dropped if the server is
// destroyed first.
void RyxServer::onConnectState(const QString& state) {
    // Handled once the link has finished its own step: a registering client
    // gets its "ServerID" before the description.
    QTimer::singleShot(0, this, [this, state] { handleConnectState(state); });
}

void RyxServer::handleConnectState(const QString& state) {
    if (m_shutDown) return;
    const int connected = m_tcp.ConnectedClients();
    const QStringList names = registeredClients();
    if (state != kListening) {
        // start() also restarts a running timer, so each further state other than listening puts
        // the next attempt off by a full interval.
        m_reconnectTimer.start();
        setClientsMenuText(QStringLiteral("Clients: X"));
    } else {
        setClientsMenuText(QStringLiteral("Clients: ") + QString::number(connected));
        m_reconnectTimer.stop();
        // Every registration or departure re-sends the whole description to
        // every client.
        for (const QString& name : names) sendDescription(name);
    }

    // Requests of clients that have gone end without reaching anyone: a later
    // client of the same name must not inherit them.
    m_engine.endSlotsOfDepartedClients(names);
    // Runs backwards, because removeAt() moves the later entries down and a forward loop would
    // skip one.
    for (int k = m_waitingForDevice1.size() - 1; k >= 0; --k) {
        if (!names.contains(m_waitingForDevice1.at(k))) m_waitingForDevice1.removeAt(k);
    }

    if (connected > 0) {
        // Restarted at each connect or departure, so the check comes one full interval after the
        // latest change.
        m_checkTimer.start();
    } else if (m_autoUnload) {
        // A running close timer is left alone; otherwise repeated state changes without clients
        // would keep putting the closing off.
        if (!m_closeTimer.isActive()) m_closeTimer.start();
    } else {
        m_closeTimer.stop();
    }
    emit clientsChanged(connected);
}

// Serial, settings and context menu are not part of the description; a client gets them by asking.
void RyxServer::sendDescription(const QString& client) {
    SendChnInfo(client);
    SendPort(client);
    SendName(client);
    SendCommandDictionary(client);
    SendDeviceIcon(client);
    SendNumDevices(client);
}

// Acts once per start: it stops its own timer at the end, and handleConnectState() starts it
// again. The names are looked through first, so that the closing runs once, after the walk over
// the indices, however many nameless connections there are.
void RyxServer::clientCheck() {
    const int connected = m_tcp.ConnectedClients();
    if (connected == 0) return;
    // Only a connection that never registered is closed; the registered
    // clients keep theirs.
    bool unregistered = false;
    for (int i = 1; i <= connected; ++i) {
        if (m_tcp.ClientIDName(i).isEmpty()) unregistered = true;
    }
    if (unregistered && m_closeUnregistered) m_closeUnregistered();
    m_checkTimer.stop();
}

// The timer is stopped because this is a single attempt; a state other than listening starts it
// again in handleConnectState().
void RyxServer::relisten() {
    m_reconnectTimer.stop();
    if (m_shutDown) return;
    m_tcp.Connect(true);
}

// ---- Closing ----------------------------------------------------------------

void RyxServer::setAutoUnload(bool on) {
    m_autoUnload = on;
    // Starts the timer even while clients are connected; closeTimerTick() does nothing until they
    // have gone.
    if (on) {
        m_closeTimer.start();
    } else {
        m_closeTimer.stop();
    }
}

void RyxServer::toggleAutoUnload() {
    m_autoUnload = !m_autoUnload;
    // With clients connected only the flag changes here, and handleConnectState() acts on it when
    // the count reaches 0.
    if (m_tcp.ConnectedClients() != 0) return;
    if (m_autoUnload) {
        m_closeTimer.start();
    } else {
        m_closeTimer.stop();
    }
}

// The clients are counted again, since one may have connected after the timer was started. The
// flag is set before the signal, so that whoever handles the request finds it and asks nobody.
void RyxServer::closeTimerTick() {
    if (m_tcp.ConnectedClients() != 0) return;
    m_skipExitQuestion = true;
    emit closeRequested();
}

// A second call does nothing. The flag is set before the link closes, so that the resulting state
// change is ignored instead of starting the reconnect timer; the ports are closed after the engine
// has stopped.
void RyxServer::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    m_checkTimer.stop();
    m_reconnectTimer.stop();
    m_closeTimer.stop();
    m_tcp.Connect(false, true);
    m_engine.stop();
    m_engine.closePorts();
}

// ---- Protocol -----------------------------------------------------------------

void RyxServer::onMessage(const QString& sender, const QByteArray& message) {
    // A connection that has not registered has no name to be answered by: a
    // reply addressed to "" would reach every client.
    if (sender.isEmpty()) return;
    ProcessLine(sender, shell::fromCp1252(message));
}

// Infinity and NaN count as no number, so callers can compare and convert the result without
// testing for them.
std::optional<double> RyxServer::number(const QString& text) const {
    bool ok = false;
    const double v = shell::readNumber(text, m_dc, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Picks the action by the key of the line; an unknown key is ignored without a reply. The payload
// is read as a number only where the key calls for one.
void RyxServer::ProcessLine(const QString& sender, const QString& message) {
    const wire::KeyedLine line = wire::splitKeyedLine(message);
    const QString& key = line.key;
    const QString& payload = line.payload;
    // A payload of -1, or one that is no number, asks for the value; another number gets no reply.
    const auto askedToReport = [&] {
        const auto v = number(payload);
        return !v || *v == -1;
    };

    if (key == QLatin1String(wire::key::kSerial)) {
        if (askedToReport()) SendSerial(sender);
    } else if (key == QLatin1String(wire::key::kSettings)) {
        SendSettings(sender);
    } else if (key == QLatin1String(wire::key::kChnInfo)) {
        SendChnInfo(sender);
    } else if (key == QLatin1String(wire::key::kDeviceIcon)) {
        SendDeviceIcon(sender);
        SendName(sender);
        SendPort(sender);
        SendSettings(sender);
        SendNumDevices(sender);
    } else if (key == QLatin1String(wire::key::kCommandDict)) {
        SendCommandDictionary(sender);
    } else if (key == QLatin1String(wire::key::kSendContextMenu)) {
        SendContextMenu(sender);
    } else if (key == QLatin1String(wire::key::kDoContextMenu)) {
        ExecuteContextMenu(payload);
    } else if (key == QLatin1String(wire::key::kInstalledUnits)) {
        if (askedToReport()) SendNumDevices(sender);
    } else if (key == QLatin1String(wire::key::kAnalogIn)) {
        // The payload goes on unchanged with its interval in milliseconds, whereas the "Get
        // reading(s)" command takes seconds.
        m_engine.AnalogIn(sender, payload);
    } else if (key == QLatin1String(wire::key::kPing)) {
        const auto v = number(payload);
        // A ping carrying a number other than 0 gets no answer.
        if (!v || *v == 0) send(wire::pingMessage(true), sender);
    } else if (key == QLatin1String(wire::key::kShowPropPage)) {
        emit settingsDialogRequested();
    } else if (key == QLatin1String(wire::key::kCommand)) {
        ExecuteCommand(payload, sender);
    }
}

// An empty name would address every client, so nothing is sent for it. The result is true either
// way and does not tell whether a message went out.
bool RyxServer::send(const QByteArray& message, const QString& client) {
    if (!client.isEmpty()) m_tcp.SendBytes(message, client);
    return true;
}

bool RyxServer::SendChnInfo(const QString& client) {
    for (int u = 1; u <= 4; ++u) {
        wire::ChnInfo info;
        info.unit = u;
        for (int j = 0; j < 16; ++j) {
            // Unit u covers devices 2u-1 and 2u with eight channels each: for u = 3, j = 10 is
            // device 6, channel 3.
            const int device = 2 * u - 1 + j / 8;
            const int i = ChannelTables::index(device, j % 8 + 1);
            wire::ChannelEntry e;
            e.name = m_tables.chnName[i];
            e.unitText = UnitText(m_tables.chnUnit[i]);
            e.offset = m_tables.chnOffset[i];
            e.gain = m_tables.chnGain[i];
            info.channels.push_back(e);
        }
        send(wire::chnInfoMessage(info), client);
    }
    return true;
}

bool RyxServer::SendPort(const QString& client) {
    return send(wire::textMessage(wire::key::kPort, QStringLiteral("COM")), client);
}

bool RyxServer::SendName(const QString& client) {
    return send(wire::textMessage(wire::key::kName, kProgramTitle), client);
}

bool RyxServer::SendSerial(const QString& client) {
    return send(wire::serialMessage({{1, QStringLiteral("COM")}}), client);
}

bool RyxServer::SendSettings(const QString& client) {
    const QString no = QStringLiteral("False");
    send(wire::showControlMessage(wire::key::kShowCE, no), client);
    send(wire::showControlMessage(wire::key::kShowRE, no), client);
    send(wire::showControlMessage(wire::key::kShowUP, no), client);
    return true;
}

bool RyxServer::SendNumDevices(const QString& client) {
    // Eight devices of eight channels make four units of sixteen.
    return send(wire::unitCountMessage(wire::key::kInstalledUnits, 4), client);
}

bool RyxServer::SendDeviceIcon(const QString& client) {
    // Built at the first request and kept, since each registration sends the icon to every client
    // again.
    static const QByteArray bitmap = deviceIconBitmap();
    return send(wire::deviceIconMessage(bitmap), client);
}

bool RyxServer::SendContextMenu(const QString& client) {
    return send(wire::contextMenuMessage({QStringLiteral("Show"), QStringLiteral("Settings"),
                                          QStringLiteral("About"), QStringLiteral("-"),
                                          QStringLiteral("Close")}),
                client);
}

bool RyxServer::SendCommandDictionary(const QString& client) {
    return send(wire::commandDictMessage(commandDictionary()), client);
}

// Reads the tables at the time of the call, so a changed calibration or name must be stored before
// it.
void RyxServer::sendChnInfoToAll() {
    for (const QString& name : registeredClients()) SendChnInfo(name);
}

// The entry is cut to the key width and trimmed, then compared with the labels SendContextMenu()
// offers; both places must use the same words. Other text, the separator included, does nothing.
void RyxServer::ExecuteContextMenu(const QString& entry) {
    const QString e = wire::trimBlanks(entry.left(wire::kKeyWidth));
    if (e == QLatin1String("Settings")) {
        emit settingsDialogRequested();
    } else if (e == QLatin1String("Show")) {
        emit showWindowRequested();
    } else if (e == QLatin1String("About")) {
        emit aboutRequested();
    } else if (e == QLatin1String("Close")) {
        m_skipExitQuestion = true;
        emit closeRequested();
    }
}

// ---- Commands -------------------------------------------------------------------

void RyxServer::ExecuteCommand(const QString& command, const QString& client) {
    // Commands are known by how they begin, in exact case, and their arguments follow after a TAB.
    // No name tested here begins another one, so the order of the tests does not matter.
    if (command.startsWith(QLatin1String("System Time"))) {
        systemTimeCommand(command, client);
    } else if (command.startsWith(QLatin1String("Show"))) {
        showCommand(command);
    } else if (command.startsWith(QLatin1String("Get reading(s)"))) {
        getReadingsCommand(command, client);
    } else if (command.startsWith(QLatin1String("Save settings"))) {
        saveSettingsCommand(command);
    } else if (command.startsWith(QLatin1String("Calibrate offset"))) {
        calibrateCommand(command, false);
    } else if (command.startsWith(QLatin1String("Calibrate gain"))) {
        calibrateCommand(command, true);
    } else if (command.startsWith(QLatin1String("Stop Acquisition"))) {
        m_engine.AnalogIn(client, kStopAcquisition);
    } else if (command.startsWith(QLatin1String("Wait for RYX #1 data"))) {
        // Held as a pending reply: acquisition and the other clients go on, and
        // the next frame of device 1 (or the About window) answers it.
        m_waitingForDevice1 << client;
        m_engine.setAwaitingDevice1();
    }
}

void RyxServer::systemTimeCommand(const QString& command, const QString& client) {
    // Without a TAB nextField() returns the command itself, which is no number, so the time is
    // sent only for an explicit 0.
    const auto arg = number(nextField(command));
    if (!arg || *arg != 0) return;
    send(wire::systemTimeMessage(secondsSince2000(m_clock.utcNow()), m_dc), client);
}

void RyxServer::showCommand(const QString& command) {
    const auto arg = number(nextField(command));
    // "Show" alone has no numeric argument and shows the window, as 1 does; any other number
    // minimizes it.
    if (!arg || *arg == 1) {
        emit showWindowRequested();
    } else {
        emit minimizeWindowRequested();
    }
}

// Turns the command into the text AnalogIn() takes, seconds into milliseconds: a time of 0.5 with
// flag 1 becomes "500", a TAB and "1". A flag that is missing or no number stays "0", a single
// reading.
void RyxServer::getReadingsCommand(const QString& command, const QString& client) {
    const QString rest = nextField(shell::normalizeDecimal(command, m_dc));
    QString timeText = rest;
    QString flag = QStringLiteral("0");
    const int tab = rest.indexOf(kTab);
    if (tab >= 0) {
        timeText = rest.left(tab);
        const QString after = rest.mid(tab + 1);
        if (number(after)) flag = after;
    }
    // A time that is no number leaves the previous one in force.
    if (const auto t = number(timeText)) m_acquisitionSeconds = *t;
    // The number is written with the characters of m_dc, so the request table must read with the
    // same ones. m_acquisitionSeconds is one value for all clients.
    m_engine.AnalogIn(client, shell::doubleText(m_acquisitionSeconds * 1000.0, m_dc) + kTab + flag);
}

// Without a name the default file is written, with one a file in the settings folder. A refused
// name writes nothing; falling back to the default would overwrite a file the client did not mean.
void RyxServer::saveSettingsCommand(const QString& command) {
    QString path = m_paths.defaultSettingsFile();
    if (command.contains(kTab)) {
        const QString name = nextField(command);
        if (!name.isEmpty()) {
            const auto file = clientSettingsFileName(name);
            if (!file) {
                qWarning().noquote() << "Ryx_Server: settings file name refused:"
                                     << shell::excerpt(name);
                return;
            }
            QDir().mkpath(m_paths.settingsFolder);
            path = QDir(m_paths.settingsFolder).filePath(*file);
        }
    }
    const SettingsWriteResult r = WriteSettingsFile(path, m_tables);
    if (!r.ok) qWarning().noquote() << "Ryx_Server:" << r.message;
}

void RyxServer::calibrateCommand(const QString& command, bool gain) {
    // Name, device, channel and value: a field that is missing or out of
    // range refuses the command, so that a client's slip never calibrates a
    // channel it did not name.
    const QStringList fields = shell::normalizeDecimal(command, m_dc).split(kTab);
    // QStringList::value() returns an empty string for a missing field instead of reading past the
    // end of the list.
    const auto device = wholeNumberIn(number(fields.value(1)), 1, ChannelTables::kDevices);
    const auto channelNr = wholeNumberIn(number(fields.value(2)), 0, 6);
    // Everything after the third TAB is taken as the value, so extra fields are judged with it
    // rather than silently dropped.
    const std::optional<double> value =
        number(fields.size() >= 4 ? fields.mid(3).join(kTab) : QString());
    const char* refusal = nullptr;
    if (!device) {
        refusal = "device is no whole number 1..8";
    } else if (!channelNr) {
        refusal = "channel is no whole number 0..6";
    } else if (!value) {
        refusal = "value is no number";
    } else if (gain && *value == 0) {
        // A gain of 0 maps every reading to 0, and no later calibration can
        // bring the channel back.
        refusal = "a gain of 0";
    }
    if (refusal) {
        reportRefused(command, refusal);
        return;
    }

    const int d = *device - 1;
    const int channel = *channelNr;
    // Channel 0 stands for channels 1 to 6, which are then each set to the same target.
    const int first = channel == 0 ? 1 : channel;
    const int last = channel == 0 ? 6 : channel;
    const double target = *value;
    for (int c = first; c <= last; ++c) {
        // The value the channel has now, computed from the newest frame: the
        // window's labels stand still while it is minimized.
        const auto shown = m_engine.shownValue(d + 1, c);
        // Without a current value there is nothing to calibrate against; the command ends and the
        // remaining channels stay as they are.
        if (!shown) return;
        const double r = *shown;
        const int i = ChannelTables::index(d + 1, c);
        // The tables' singles as the decimals they stand for, so that the
        // channel shows the target exactly.
        if (gain) {
            // Dividing by a reading of 0 is impossible. Only this channel is passed over; the
            // others of an "all" command are still calibrated.
            if (r == 0) {
                reportRefused(command, "a reading of 0 gives no gain");
                continue;
            }
            // Scales the gain by the ratio of target to reading: gain 1.5, reading 6 and target 8
            // give 8 / 6 * 1.5 = 2.
            const double g = target / r * decimalValue(m_tables.chnGain[i]);
            if (std::isfinite(g) && std::fabs(g) <= std::numeric_limits<float>::max()) {
                // Tested as a float because the tables hold floats: 1e-50 is not 0 as a double but
                // would be stored as 0.
                if (static_cast<float>(g) == 0) {
                    reportRefused(command, "a gain of 0");
                    continue;
                }
                m_engine.setCalibration(d + 1, c, true, g, target);
            }
        } else {
            const double g = decimalValue(m_tables.chnGain[i]);
            // The offset is found by dividing by the gain, so a channel with gain 0 is left alone.
            if (g == 0) continue;
            // The difference is divided by the gain to bring it to the scale of the offset: offset
            // 0.5, gain 2, reading 6 and target 5 give 0.5 + 1 / 2 = 1.
            m_engine.setCalibration(d + 1, c, false,
                                    decimalValue(m_tables.chnOffset[i]) + (r - target) / g, target);
        }
    }
}

// The list is emptied before anything is sent, so each wait is answered once and a wait added
// meanwhile is kept for the next resume. A client that asked twice is listed twice and gets two
// words.
void RyxServer::onDevice1Resumed() {
    const QStringList waiting = std::exchange(m_waitingForDevice1, QStringList());
    for (const QString& client : waiting) send(wire::resumeWord(), client);
}

}  // namespace server
