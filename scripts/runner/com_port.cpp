/*
 * Sends script rows to one serial line, either as whole port commands or as pump texts paced by a
 * timer. A port row becomes a piece of work that runs at once when the pump is idle and joins the
 * queue otherwise; a pump row always queues its cycles. The queue moves on only while the timer is
 * stopped, and the tick that finds the buffer empty stops the timer and takes the next entry. The
 * actions don't look at what the port calls return, so after a failed open the bytes are dropped
 * and the script goes on.
 */
#include "scripts/runner/com_port.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "scripts/runner/script_values.h"
#include "shell/codepage.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"

namespace scripts {

namespace {

constexpr int kMaxInteger16 = 32767;
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool isHexDigit(QChar c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// ---------------------------------------------------------------------------
// The port

const QString ScriptComPort::kDefaultSettings = QStringLiteral("19200,n,8,1");

platform::ComPortMap ScriptComPort::mapFromSettings(const shell::SettingsStore& store) {
    static constexpr shell::keys::Key kPortFolder{"PortFolder", ""};
    QString folder =
        store.read(shell::keys::kSettings, kPortFolder.key(), kPortFolder.def()).trimmed();
    if (folder.isEmpty()) {
        // Made absolute here, so a later change of the working directory doesn't move the default
        // folder. A folder from the setting is passed on as written.
        folder = QDir(QFileInfo(store.filePath()).absolutePath()).filePath(QStringLiteral("ports"));
    }
    return platform::ComPortMap(folder);
}

// All or nothing: one bad field refuses the whole text. Blanks around a field and a capital parity
// letter are accepted, so "9600, N ,8,1" parses. An empty field still counts as a field:
// "9600,,8,1" passes the count and fails at the parity.
std::optional<ScriptComPort::LineSettings> ScriptComPort::parseSettings(const QString& settings) {
    const QStringList f = settings.split(QLatin1Char(','));
    if (f.size() != 4) return std::nullopt;
    LineSettings s;
    bool ok = false;
    s.baud = f[0].trimmed().toInt(&ok);
    if (!ok || s.baud <= 0) return std::nullopt;

    const QString parity = f[1].trimmed().toLower();
    if (parity == QLatin1String("n")) {
        s.parity = QSerialPort::NoParity;
    } else if (parity == QLatin1String("e")) {
        s.parity = QSerialPort::EvenParity;
    } else if (parity == QLatin1String("o")) {
        s.parity = QSerialPort::OddParity;
    } else if (parity == QLatin1String("m")) {
        s.parity = QSerialPort::MarkParity;
    } else if (parity == QLatin1String("s")) {
        s.parity = QSerialPort::SpaceParity;
    } else {
        return std::nullopt;
    }

    const int bits = f[2].trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8) return std::nullopt;
    // The cast works because the enumerators Data5 to Data8 have the values 5 to 8, so the range
    // check has to come first.
    s.dataBits = QSerialPort::DataBits(bits);

    const QString stop = f[3].trimmed();
    // Compared as text because 1.5 is no integer and its enumerator's value is not the number of
    // stop bits. Another spelling, such as "1.0", is refused.
    if (stop == QLatin1String("1")) {
        s.stopBits = QSerialPort::OneStop;
    } else if (stop == QLatin1String("1.5")) {
        s.stopBits = QSerialPort::OneAndHalfStop;
    } else if (stop == QLatin1String("2")) {
        s.stopBits = QSerialPort::TwoStop;
    } else {
        return std::nullopt;
    }
    return s;
}

ScriptComPort::ScriptComPort(platform::ComPortMap map)
    : m_map(std::move(map)), m_port(std::make_unique<QSerialPort>()) {}

ScriptComPort::~ScriptComPort() { setPortOpen(false); }

bool ScriptComPort::setCommPort(int port) {
    if (port < platform::ComPortMap::kFirstPort || port > platform::ComPortMap::kLastPort) {
        return false;
    }
    // Naming the present number again succeeds on an open port; a different one needs the port
    // closed first.
    if (PortOpen()) return port == m_commPort;
    m_commPort = port;
    return true;
}

bool ScriptComPort::PortOpen() const { return m_port->isOpen(); }

// Serves a closed port as well as an open one: QSerialPort keeps values set while it is closed and
// uses them when it opens.
void ScriptComPort::apply(const LineSettings& s) {
    m_port->setBaudRate(s.baud);
    m_port->setParity(s.parity);
    m_port->setDataBits(s.dataBits);
    m_port->setStopBits(s.stopBits);
}

bool ScriptComPort::setPortOpen(bool open) {
    if (!open) {
        if (m_port->isOpen()) {
            // What was handed over goes out before the line is let go.
            m_port->flush();
            m_port->close();
        }
        return true;
    }
    if (m_port->isOpen()) return true;
    const QString path = m_map.devicePath(m_commPort);
    // The map names no device for this number; the port stays closed and its settings are
    // untouched.
    if (path.isEmpty()) return false;
    m_port->setPortName(path);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    const std::optional<LineSettings> s = parseSettings(m_settings);
    // m_settings holds the default or a text that has parsed, so the fallback is only a guard; its
    // values equal the default's.
    apply(s ? *s : LineSettings());
    m_port->clearError();
    return m_port->open(QIODevice::ReadWrite);
}

// Parsed before anything is stored, so a refused text changes neither the kept settings nor an
// open line.
bool ScriptComPort::setSettings(const QString& settings) {
    const std::optional<LineSettings> s = parseSettings(settings);
    if (!s) return false;
    m_settings = settings.trimmed();
    if (m_port->isOpen()) apply(*s);
    return true;
}

bool ScriptComPort::Output(const QByteArray& bytes) {
    if (!m_port->isOpen()) return false;
    if (bytes.isEmpty()) return true;
    // A partly accepted write counts as a failure too.
    if (m_port->write(bytes) != bytes.size()) return false;
    m_port->flush();
    return true;
}

void ScriptComPort::reset() {
    setPortOpen(false);
    m_commPort = kDefaultPort;
    m_settings = kDefaultSettings;
}

// ---------------------------------------------------------------------------
// The actions

ComPortActions::ComPortActions(ScriptRunner& runner, ScriptComPort& port, QObject* parent)
    : QObject(parent), m_runner(runner), m_model(runner.model()), m_port(port) {
    m_timer1.setInterval(kPumpTickMs);
    connect(&m_timer1, &QTimer::timeout, this, &ComPortActions::timer1Tick);
}

// Pairs are fixed by position, so a separator shifts what follows: "0D0A" gives the bytes 0D and
// 0A, but "0D 0A" gives only 0D, since " 0" is skipped and the last "A" has no partner.
QByteArray ComPortActions::hexBytes(const QString& hex) {
    QByteArray bytes;
    for (int i = 0; i + 1 < hex.size(); i += 2) {
        // Both characters are checked because toUInt alone would skip a leading blank and read "
        // 5" as 5.
        if (!isHexDigit(hex[i]) || !isHexDigit(hex[i + 1])) continue;
        bytes.append(char(hex.mid(i, 2).toUInt(nullptr, 16)));
    }
    return bytes;
}

std::optional<QByteArray> ComPortActions::pumpText(const QString& action, const QString& value,
                                                   const shell::DecimalChars& dc) {
    QString text;
    if (action == QLatin1String("Syringe Volume")) {
        // The pump's diameter command for the syringe of that volume.
        switch (toInteger16(value, dc).value_or(0)) {
            case 10:
                text = QStringLiteral("MMD0.46");
                break;
            case 25:
                text = QStringLiteral("MMD0.729");
                break;
            case 50:
                text = QStringLiteral("MMD1.031");
                break;
            case 100:
                text = QStringLiteral("MMD1.46");
                break;
            case 250:
                text = QStringLiteral("MMD2.30");
                break;
            default:
                // An unreadable volume becomes 0 and ends here like an unlisted one. The row then
                // sends no text, but its cycles still send their CR and count.
                return std::nullopt;
        }
    } else if (action == QLatin1String("Start Dispense")) {
        text = QStringLiteral("RUN");
    } else if (action == QLatin1String("Start Withdraw")) {
        text = QStringLiteral("REV");
    } else if (action == QLatin1String("Set dispense rate")) {
        const std::optional<float> rate = toSingle(value, dc);
        if (!rate) return std::nullopt;
        text = QStringLiteral("ULH") + shell::singleText(*rate, dc);
    } else if (action == QLatin1String("Stop")) {
        text = QStringLiteral("STP");
    } else {
        return std::nullopt;
    }
    return shell::toCp1252(text) + kCrLf;
}

QString ComPortActions::portInformation() const {
    return QStringLiteral("COM") + QString::number(m_port.CommPort()) +
           QStringLiteral("\r\nPort open: ") +
           (m_port.PortOpen() ? QStringLiteral("True") : QStringLiteral("False")) +
           QStringLiteral("\r\n") + m_port.Settings();
}

void ComPortActions::executeStep(int nrEvent, StepClass kind) {
    if (kind == StepClass::ComPort) comPort(nrEvent);
    if (kind == StepClass::SyringePump) syringePump(nrEvent);
}

void ComPortActions::selectPort(std::optional<int> port) {
    // The port is closed before the switch because setCommPort() refuses another number while it
    // is open. Without a readable number the present port is used.
    if (port && *port != m_port.CommPort()) {
        m_port.setPortOpen(false);
        m_port.setCommPort(*port);
    }
    m_port.setPortOpen(true);
}

// Closing first lets the new number be accepted, and reopening applies the settings. A port that
// was closed before is open afterwards if the device allows it.
void ComPortActions::setPortSettings(std::optional<int> port, const QString& settings) {
    m_port.setPortOpen(false);
    if (port) m_port.setCommPort(*port);
    m_port.setSettings(settings);
    m_port.setPortOpen(true);
}

// Value1 the port number; Value2 the text, the hexadecimal bytes or the line
// settings.
void ComPortActions::comPort(int nrEvent) {
    const QString action = m_model.table().actionOf(nrEvent);
    if (action == QLatin1String("Show Port Settings")) {
        // Answered at once and never queued, so changes by rows still waiting for the pump don't
        // show yet.
        if (MessageWindow* w = m_runner.messageWindow()) {
            w->showMessage(QStringLiteral("COM Port Information"), portInformation(), false, true);
        }
        return;
    }
    const std::optional<int> port =
        toInteger16(m_model.eventValue(1, nrEvent), m_model.decimalChars());
    // What is sent goes out exactly as typed.
    const QString typed = m_model.table().rawValue(nrEvent, 2);
    const QString settings = m_model.eventText(2, nrEvent);

    // The work captures its values by copy, because it may run many ticks later, when the row or
    // the variables it was read from may have changed.
    std::function<void()> work;
    if (action == QLatin1String("Set Port Settings")) {
        work = [this, port, settings] { setPortSettings(port, settings); };
    } else if (action == QLatin1String("Close Port")) {
        work = [this] { m_port.setPortOpen(false); };
    } else if (action == QLatin1String("Send String")) {
        work = [this, port, bytes = shell::toCp1252(typed)] {
            selectPort(port);
            m_port.Output(bytes);
        };
    } else if (action == QLatin1String("Send String+CRLF")) {
        work = [this, port, bytes = shell::toCp1252(typed) + kCrLf] {
            selectPort(port);
            m_port.Output(bytes);
        };
    } else if (action == QLatin1String("Send Hex String")) {
        work = [this, port, bytes = hexBytes(typed)] {
            selectPort(port);
            m_port.Output(bytes);
        };
    } else {
        return;
    }
    // pumpBusy() also covers waiting entries, so a new row can't overtake those queued before it.
    if (!pumpBusy()) {
        work();
        return;
    }
    // A pump text is still going out one character a tick: the row waits
    // for it, so that neither a switch of port nor a text of its own splits
    // that text, and every port gets its bytes whole and in order.
    Cycle waiting;
    waiting.portWork = std::move(work);
    // Outside a tick there is no hold to take; endsHoldOf then stays 0 and runCycles() ends none.
    if (m_runner.inTick()) {
        waiting.endsHoldOf = nrEvent;
        m_runner.holdRun();
    }
    // The queue isn't started here: the running timer's last tick takes it on.
    m_cycles.push_back(std::move(waiting));
}

void ComPortActions::syringePump(int nrEvent) {
    const QString action = m_model.table().actionOf(nrEvent);
    const std::optional<QByteArray> text =
        pumpText(action, m_model.eventValue(1, nrEvent), m_model.decimalChars());
    // With no cycle made yet this is max(1, 3 - 0) = 3; once three have been made it is max(1, 0)
    // = 1. The count rises when a cycle starts, not when it is queued.
    const int cycles = std::max(1, kFirstPumpCycles - m_pumpSends);
    for (int i = 1; i <= cycles; ++i) {
        Cycle cycle;
        cycle.text = text;
        m_cycles.push_back(cycle);
    }
    runCycles();
    // Cycles that wait for a text still going out hold the run until the last
    // of them starts.
    if (m_runner.inTick() && !m_cycles.empty()) {
        // Marked after runCycles(), so only cycles still waiting are considered. On an idle line
        // the first row starts one of its three and holds for the other two; a later row starts
        // its single cycle and needs no hold.
        m_cycles.back().endsHoldOf = nrEvent;
        m_runner.holdRun();
    }
}

// One cycle: a lone CR at once, the count, then the text for `Timer1` to pace.
// A COM-Port row that waited for the pump's text does its work at its turn.
void ComPortActions::runCycles() {
    // A pump cycle starts the timer and so ends the loop; port work leaves it stopped, so several
    // waiting port rows can run in one call.
    while (!m_cycles.empty() && !m_timer1.isActive()) {
        // Copied and removed before it runs, so that anything the work or endHold() sets off finds
        // the queue without this entry.
        const Cycle cycle = m_cycles.front();
        m_cycles.pop_front();
        if (cycle.portWork) {
            cycle.portWork();
        } else {
            m_port.Output(QByteArrayLiteral("\r"));
            m_pumpSends = std::min(m_pumpSends + 1, kMaxInteger16);
            // Nothing is overwritten: the timer stops only on an empty buffer. Without a text the
            // next tick just ends the cycle.
            if (cycle.text) m_serialBuffer = *cycle.text;
            m_timer1.start();
        }
        // Comes after the work or the start of the cycle, so the run can't go on before this entry
        // has had its turn. Rows count from 1, which leaves 0 free for "none".
        if (cycle.endsHoldOf != 0) m_runner.endHold(cycle.endsHoldOf);
    }
}

// A text takes one tick more than it has bytes: "RUN" with CR LF goes out in five ticks, and the
// sixth stops the timer. The stop must precede runCycles(), which does nothing while the timer is
// active.
void ComPortActions::timer1Tick() {
    if (m_serialBuffer.isEmpty()) {
        m_timer1.stop();
        runCycles();
        return;
    }
    m_port.Output(m_serialBuffer.left(1));
    // Removed even when the write failed, so a closed port can't keep the pump busy for ever.
    m_serialBuffer.remove(0, 1);
}

}  // namespace scripts
