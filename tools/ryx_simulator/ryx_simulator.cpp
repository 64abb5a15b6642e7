/*
 * Simulates measuring devices on pseudo-terminals and sends checksummed frames from them on a
 * timer. Simulator::start() opens the devices, watches each master descriptor and stdin, then
 * starts the timer; from there everything runs as callbacks on the Qt event loop. A tick makes one
 * sample time, which the devices turn into words, user bytes and a framed byte string. Bytes
 * coming back are buffered per device until whole frames can be logged to stderr, while stdout
 * carries the port list, "ready" and optional frame values. Text commands on stdin send extra
 * frames, pause a device or quit.
 */
#include "ryx_simulator.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ryxsim {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Above this many unread bytes nobody reads the port: a closed serial line
// keeps nothing, so the old bytes go.
constexpr int kStaleBytes = 1024;

// High byte first: 400 (0x0190) goes out as 01 90.
void appendWord(QByteArray& b, int w) {
    b.append(static_cast<char>((w >> 8) & 0xFF));
    b.append(static_cast<char>(w & 0xFF));
}

// Hundredths as a 16-bit two's complement word: -1.50 gives -150, then 65386 (0xFF6A). Clamping to
// ±32767 comes before the wrap, so large values saturate at ±327.67 instead of changing sign, and
// 0x8000 is never produced.
int channelWord(double value) {
    long w = std::lround(value * 100.0);
    if (w > 32767) w = 32767;
    if (w < -32767) w = -32767;
    return static_cast<int>(w < 0 ? w + 65536 : w);
}

QString hexText(const QByteArray& bytes) {
    QString t;
    for (char c : bytes)
        t += QStringLiteral("%1 ")
                 .arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'))
                 .toUpper();
    return t.trimmed();
}

void out(const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // A redirected stdout is normally block-buffered; without the flush a parent process waiting
    // for "ready" could wait indefinitely.
    std::fflush(stdout);
}

void err(const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
}  // namespace

server::ChannelTables definitionTables(int devices) {
    constexpr int kNanoampere = -1;
    constexpr int kCelsius = 18;
    constexpr int kTemperatureChannel = 7;
    constexpr int kCurrentChannels = 6;
    server::ChannelTables tables;
    // Devices beyond the table size are left out, and a count of zero or less returns the tables
    // as constructed.
    for (int d = 1; d <= std::min(devices, server::ChannelTables::kDevices); ++d) {
        for (int c = 1; c <= server::ChannelTables::kChannelsPerDevice; ++c) {
            const int i = server::ChannelTables::index(d, c);
            tables.chnName[i] = server::designName(d, c);
            // Channels 1 to 6 and channel 7 get a unit here; a higher channel gets a name only.
            if (c <= kCurrentChannels) tables.chnUnit[i] = kNanoampere;
            if (c == kTemperatureChannel) tables.chnUnit[i] = kCelsius;
        }
    }
    return tables;
}

// The length is sent twice in one byte each, so user data must stay within 255 bytes. The checksum
// covers the user bytes alone, modulo 256: user bytes 05 07 become 68 02 02 68 05 07 0C 16.
QByteArray frame(const QByteArray& user) {
    QByteArray f;
    f.append('\x68');
    f.append(static_cast<char>(user.size()));
    f.append(static_cast<char>(user.size()));
    f.append('\x68');
    f.append(user);
    unsigned sum = 0;
    for (char c : user) sum += static_cast<unsigned char>(c);
    f.append(static_cast<char>(sum & 0xFF));
    f.append('\x16');
    return f;
}

Device::Device(int port, quint32 id, quint32 seed)
    : m_port(port), m_id(id), m_random(seed + port) {}

// On failure nothing stays open and m_linkPath is empty, so the caller need not call close().
bool Device::open(const QString& folder, QString* error) {
    if (!m_pty.open(error)) return false;
    m_linkPath = QDir(folder).filePath(QStringLiteral("COM%1").arg(m_port));
    const QFileInfo existing(m_linkPath);
    // Tested before exists(), which follows the link: a link left by a killed run points nowhere,
    // counts as not existing, and would make QFile::link() fail below.
    if (existing.isSymLink()) {
        QFile::remove(m_linkPath);
    } else if (existing.exists()) {
        if (error) *error = m_linkPath + QStringLiteral(" exists and is not a link; left alone");
        m_linkPath.clear();
        m_pty.close();
        return false;
    }
    if (!QFile::link(m_pty.slavePath(), m_linkPath)) {
        if (error) *error = QStringLiteral("cannot create the link ") + m_linkPath;
        m_linkPath.clear();
        m_pty.close();
        return false;
    }
    return true;
}

void Device::close() {
    // Remove only our own link: another program may have taken the name since.
    if (!m_linkPath.isEmpty() && QFileInfo(m_linkPath).isSymLink() &&
        QFile::symLinkTarget(m_linkPath) == QFileInfo(m_pty.slavePath()).absoluteFilePath()) {
        QFile::remove(m_linkPath);
    }
    m_linkPath.clear();
    m_pty.close();
}

double Device::channelValue(int c, double t) {
    // A slow drift of a few units over minutes around a level of its own, and
    // a little noise.
    const double level = 20.0 * m_port + 5.0 * c;
    // The period and phase depend on the channel, so the curves don't move together: channel 1
    // repeats after 133 s, channel 6 after 198 s. Port 2, channel 3 swings by 3 around 55.
    const double drift = 3.0 * std::sin(2 * kPi * t / (120.0 + 13.0 * c) + c);
    return level + drift + 0.05 * m_noise(m_random);
}

// Sixteenths of a degree: 25.0 becomes 400. The mask keeps the low 16 bits, which would give a
// negative reading in two's complement.
int Device::temperatureWord(double t) {
    const double temp =
        25.0 + 0.5 * std::sin(2 * kPi * t / 300.0 + m_port) + 0.02 * m_noise(m_random);
    return static_cast<int>(std::lround(temp * 16.0)) & 0xFFFF;
}

// Builds 19 user bytes (type, six channel words, temperature word, four ID bytes), 25 once framed.
// Each call draws fresh noise from m_random, so calling it again for the same time gives different
// values.
QByteArray Device::measurementFrame(double t, QString* valuesText) {
    QByteArray user;
    user.append('\x04');
    QStringList values;
    for (int c = 1; c <= 6; ++c) {
        const int w = channelWord(channelValue(c, t));
        appendWord(user, w);
        // The text is decoded back from the word, so it shows what was sent after rounding and
        // clamping: 65386 prints as -1.50.
        values << QString::number((w > 32768 ? w - 65536 : w) / 100.0, 'f', 2);
    }
    const int tw = temperatureWord(t);
    appendWord(user, tw);
    values << QString::number(std::round(tw * 100.0 / 16.0) / 100.0, 'f', 2);
    // The ID goes high byte first: 1001 is sent as 00 00 03 E9.
    user.append(static_cast<char>((m_id >> 24) & 0xFF));
    user.append(static_cast<char>((m_id >> 16) & 0xFF));
    user.append(static_cast<char>((m_id >> 8) & 0xFF));
    user.append(static_cast<char>(m_id & 0xFF));
    values << QString::number(m_id);
    if (valuesText) *valuesText = values.join(QLatin1Char(' '));
    return frame(user);
}

QByteArray Device::reversedFrame(double t) {
    QByteArray user;
    user.append('\x01');
    for (int c = 6; c >= 1; --c) appendWord(user, channelWord(channelValue(c, t)));
    return frame(user);
}

QByteArray Device::temperatureFrame(double t) {
    QByteArray user;
    user.append('\x02');
    appendWord(user, temperatureWord(t));
    return frame(user);
}

QByteArray Device::errorFrame(int code) {
    QByteArray user;
    user.append('\x05');
    user.append(static_cast<char>(code & 0xFF));
    return frame(user);
}

bool Device::send(const QByteArray& bytes) {
    // With 25-byte measurement frames the limit is passed once 41 frames (1025 bytes) lie unread;
    // the next send then drops them all.
    if (m_pty.pendingForReader() > kStaleBytes) m_pty.discardPendingForReader();
    // A frame the line cannot take now is lost, as on a real line.
    return m_pty.write(bytes) == bytes.size();
}

// Bytes of an unfinished frame stay in m_received for the next call, so a frame may arrive split
// over several reads.
QStringList Device::takeReceived() {
    QStringList lines;
    m_received.append(m_pty.readAvailable());
    while (true) {
        const int start = m_received.indexOf('\x68');
        if (start < 0) {
            m_received.clear();
            break;
        }
        m_received.remove(0, start);
        if (m_received.size() < 4) break;
        const int len = static_cast<unsigned char>(m_received[1]);
        // Drop just this start byte: 0x68 can also occur inside data, and the real start may be
        // among the bytes that follow.
        if (m_received[3] != '\x68' || m_received[2] != m_received[1]) {
            m_received.remove(0, 1);
            continue;
        }
        // Six bytes surround the user data: four of header, then checksum and end byte. A
        // five-byte service frame is therefore complete at 11.
        if (m_received.size() < len + 6) break;
        const QByteArray f = m_received.left(len + 6);
        unsigned sum = 0;
        for (int i = 0; i < len; ++i) sum += static_cast<unsigned char>(f[4 + i]);
        const bool good =
            static_cast<unsigned char>(f[len + 4]) == (sum & 0xFF) && f[len + 5] == '\x16';
        // A bad checksum or end byte also costs one byte only, so a good frame lying inside the
        // supposed one is still found.
        m_received.remove(0, good ? len + 6 : 1);
        if (!good) continue;
        // Counts user bytes from 1, so u(1) is the type at f[4]. With len 0 that position holds
        // the checksum, hence the length test before the type is logged.
        const auto u = [&](int i) { return static_cast<unsigned char>(f[3 + i]); };
        if (len == 5 && u(1) == 8) {
            lines << QStringLiteral("COM%1: service frame HW=%2 hw=%3 Ser=%4 Tcor=%5 (%6)")
                         .arg(m_port)
                         .arg(u(2))
                         .arg(u(3))
                         .arg(u(4))
                         .arg(u(5))
                         .arg(hexText(f));
        } else {
            lines << QStringLiteral("COM%1: frame type %2, %3 user bytes (%4)")
                         .arg(m_port)
                         .arg(len > 0 ? u(1) : 0)
                         .arg(len)
                         .arg(hexText(f));
        }
    }
    return lines;
}

Simulator::Simulator(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    connect(&m_timer, &QTimer::timeout, this, &Simulator::sendFrames);
}

Simulator::~Simulator() { stop(); }

double Simulator::seconds() const {
    return (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0;
}

bool Simulator::start(QString* error) {
    if (!QDir().mkpath(m_options.portFolder)) {
        if (error) *error = QStringLiteral("cannot create the port folder ") + m_options.portFolder;
        return false;
    }
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < m_options.devices; ++i) {
        // Ports are consecutive, and the ID follows the port: with the defaults the first device
        // is COM1 with ID 1001.
        const int port = m_options.firstPort + i;
        auto device = std::make_unique<Device>(port, m_options.idBase + static_cast<quint32>(port),
                                               m_options.seed);
        if (!device->open(m_options.portFolder, error)) {
            // Closes the devices opened so far; the one that failed is not in m_devices yet and
            // has cleaned up after itself.
            stop();
            return false;
        }
        // The raw pointer stays good after the move below, since moving the unique_ptr or growing
        // the vector doesn't move the Device itself.
        Device* d = device.get();
        auto* n = new QSocketNotifier(d->masterFd(), QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, [this, d]() { onDeviceReadable(d); });
        m_notifiers.push_back(n);
        out(QStringLiteral("COM%1 %2 %3").arg(port).arg(d->slavePath(), d->linkPath()));
        m_devices.push_back(std::move(device));
    }
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &Simulator::onStdinReadable);
    // 10 frames per second give 100 ms. The floor of 1 matters because a QTimer with interval 0
    // fires on every pass of the event loop.
    m_timer.start(std::max(1, static_cast<int>(std::lround(1000.0 / m_options.framesPerSecond))));
    out(QStringLiteral("ready"));
    return true;
}

// The notifiers are switched off before the devices go, as they hold the devices' descriptors and
// raw pointers. Calling it again is harmless: the lists are then empty.
void Simulator::stop() {
    m_timer.stop();
    for (QSocketNotifier* n : m_notifiers) {
        n->setEnabled(false);
        n->deleteLater();
    }
    m_notifiers.clear();
    for (auto& d : m_devices) d->close();
    m_devices.clear();
}

void Simulator::sendFrames() {
    // One time for the whole tick, so all devices are sampled at the same moment.
    const double t = seconds();
    for (auto& d : m_devices) {
        if (d->paused) continue;
        QString values;
        const QByteArray f = d->measurementFrame(t, &values);
        // Values are printed only if the line took the entire frame, so a lost frame leaves no
        // output.
        if (d->send(f) && m_options.printFrames)
            out(QStringLiteral("frame COM%1 %2").arg(d->port()).arg(values));
    }
}

void Simulator::onDeviceReadable(Device* device) {
    for (const QString& line : device->takeReceived()) err(line);
}

Device* Simulator::deviceOnPort(int port) {
    for (auto& d : m_devices) {
        if (d->port() == port) return d.get();
    }
    return nullptr;
}

void Simulator::onStdinReadable() {
    char buf[512];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // At end of input the descriptor stays readable, so an enabled notifier would fire without
    // pause.
    if (n <= 0) {
        // No more commands (stdin closed): the devices go on sending.
        m_stdin->setEnabled(false);
        return;
    }
    // A read may end in mid-line: "pau" waits here until "se 2" and its newline arrive. Text
    // without a final newline is never run.
    m_stdinBuffer.append(buf, static_cast<int>(n));
    int nl;
    while ((nl = m_stdinBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_stdinBuffer.left(nl)).trimmed();
        m_stdinBuffer.remove(0, nl + 1);
        if (!line.isEmpty()) command(line);
    }
}

void Simulator::command(const QString& line) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = w.value(0);
    // Handled before the port lookup because it takes no port. The quit is queued, so commands
    // already read after it still run.
    if (verb == QLatin1String("quit")) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return;
    }
    // A missing or non-numeric port converts to 0 and normally ends in the error below.
    Device* d = deviceOnPort(w.value(1).toInt());
    if (!d) {
        err(QStringLiteral("no device on COM") + w.value(1) + QStringLiteral(": ") + line);
        return;
    }
    const double t = seconds();
    if (verb == QLatin1String("temp")) {
        d->send(d->temperatureFrame(t));
    } else if (verb == QLatin1String("error")) {
        d->send(Device::errorFrame(w.value(2).toInt()));
    } else if (verb == QLatin1String("type1")) {
        d->send(d->reversedFrame(t));
    } else if (verb == QLatin1String("pause")) {
        // Stops the timed frames only; temp, error, type1 and raw still send on a paused device.
        d->paused = true;
    } else if (verb == QLatin1String("resume")) {
        d->paused = false;
    } else if (verb == QLatin1String("raw")) {
        // Sent exactly as given, with no header or checksum added, so malformed frames can be
        // produced too. The hex may be spaced: "raw 1 68 01 01 68 05 05 16" sends eight bytes to
        // COM1.
        d->send(QByteArray::fromHex(w.mid(2).join(QString()).toLatin1()));
    } else {
        err(QStringLiteral("unknown command: ") + line);
    }
}

}  // namespace ryxsim
