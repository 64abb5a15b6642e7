/*
 * Reads the devices on their ports and answers the clients that ask for values. A tick reads each
 * open port, cuts the bytes into frames, decodes them into the device's readings and adds samples
 * to the request table, which then sends the lines that are due. Ticks run only between start and
 * stop and are planned by need: waiting bytes, the next due request or a port that reports a
 * change. Separate timers close and re-open silent ports, and a scan that tries one port per step
 * fills the port lists.
 */
#include "server/acquisition_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "server/settings_keys.h"
#include "shell/settings_store.h"

namespace server {

namespace {
const QString kNoPort = QStringLiteral("X");
constexpr int kMaxPlaces = 15;
}  // namespace

// Channels count from 1, so raw[0] is not used, and a device or channel out of range gives 0.
double calibratedValue(const ChannelTables& tables, const std::array<double, 9>& raw, int n,
                       int c) {
    if (n < 1 || n > ChannelTables::kDevices || c < 1 || c > 7) return 0;
    const int i = ChannelTables::index(n, c);
    double v = raw[c];
    const int sub = tables.chnSubtract[i];
    // Channels 1 to 6 may have a weighted raw channel taken off before calibration: raw 10, weight
    // 0.5 and a subtracted raw value of 4 give 8. A number outside 1 to 7 means no subtraction.
    if (c <= 6 && sub >= 1 && sub <= 7) v = raw[c] - decimalValue(tables.chnWeight[i]) * raw[sub];
    return calibrate(tables, n, c, v, deviceTemperature(tables, n, raw[7]));
}

AcquisitionEngine::AcquisitionEngine(ChannelTables& tables, shell::SettingsStore& settings,
                                     const AcquisitionClock& clock, PortFactory ports,
                                     shell::DecimalChars dc, QObject* parent)
    : QObject(parent),
      m_tables(tables),
      m_settings(settings),
      m_clock(clock),
      m_dc(dc),
      m_requests(tables, clock, dc) {
    for (int n = 1; n <= kDevices; ++n) {
        m_ports[n] = ports();
        // One port that cannot report changes is enough to keep the ticks going without a pause
        // for all devices.
        if (!m_ports[n]->notifyChanges([this] { portChanged(); })) m_pollPorts = true;
        auto* t = new QTimer(this);
        t->setInterval(kDeviceTimeoutMs);
        connect(t, &QTimer::timeout, this, [this, n]() { deviceTimeout(n); });
        m_timeouts[n] = t;
    }
    // The scan probes with a port of its own, so a device chosen during a scan
    // keeps its port.
    m_probe = ports();

    m_acqTimer.setSingleShot(true);
    connect(&m_acqTimer, &QTimer::timeout, this, &AcquisitionEngine::tick);
    m_scanTimer.setSingleShot(true);
    // With interval 0 each scan step waits for the event loop, so other events are handled between
    // two ports.
    m_scanTimer.setInterval(0);
    connect(&m_scanTimer, &QTimer::timeout, this, &AcquisitionEngine::scanStep);
}

AcquisitionEngine::~AcquisitionEngine() { closePorts(); }

void AcquisitionEngine::setDecimalChars(const shell::DecimalChars& dc) {
    m_dc = dc;
    m_requests.setDecimalChars(dc);
}

void AcquisitionEngine::start() {
    m_running = true;
    m_acqTimer.start(kFirstTickMs);
}

void AcquisitionEngine::stop() {
    m_running = false;
    m_acqTimer.stop();
}

void AcquisitionEngine::tick() {
    // Ticks never overlap: the timer stays off until this one has ended.
    m_acqTimer.stop();
    // Ports are read before the replies, so a line sent in this tick can carry the samples that
    // just came in.
    for (int n = 1; n <= kDevices; ++n) portPass(n);

    emit activity();
    const int before = m_requests.activeCount();
    m_requests.replyPass(
        [this](const QString& client, const QString& message) { emit dataLine(client, message); },
        awaitedDevices());
    if (m_requests.activeCount() != before) emitRequestCount();

    m_sinceTick.restart();
    scheduleTick();
}

AwaitedDevices AcquisitionEngine::awaitedDevices() const {
    AwaitedDevices awaited;
    awaited.scanning = scanRunning();
    for (int n = 1; n <= kDevices; ++n) {
        const DeviceState& d = m_devices[n];
        awaited.device[n] = d.awaitingFirstValues;
        // A green mark alone is not enough, since frames that cannot be interpreted also turn it
        // green.
        awaited.delivering[n] = d.hasReading && d.mark == PortMark::Green;
    }
    awaited.firstReplyWait = m_timeouts[1]->interval() / 1000.0;
    return awaited;
}

// Brings the next tick forward, never back: with 80 ms left, a call with 200 changes nothing and
// one with 20 restarts the timer at 20.
void AcquisitionEngine::tickWithin(int ms) {
    if (!m_running) return;
    ms = std::max(ms, 0);
    if (!m_acqTimer.isActive() || m_acqTimer.remainingTime() > ms) m_acqTimer.start(ms);
}

void AcquisitionEngine::scheduleTick() {
    if (!m_running) return;
    const qint64 since = m_sinceTick.isValid() ? m_sinceTick.elapsed() : kTickMs;
    const int next = static_cast<int>(std::max<qint64>(0, kTickMs - since));
    bool waiting = m_pollPorts;
    for (int n = 1; n <= kDevices && !waiting; ++n) {
        waiting = m_ports[n]->isOpen() && m_ports[n]->bytesWaiting() > 0;
    }
    if (waiting) {
        tickWithin(next);
        return;
    }
    // With no bytes waiting the timer is set for the next due request. If there is none it may
    // stay off until a port reports a change or AnalogIn plans again.
    if (const std::optional<double> due = m_requests.nextDue()) {
        // Rounding up keeps the tick from coming early: a request due in 12.3 ms waits 13. The
        // limit of one hour keeps the cast to int in range; a tick that comes too soon for the
        // request just plans anew.
        const double in = std::ceil((*due - m_clock.counterSeconds()) * 1000.0);
        tickWithin(std::max(next, static_cast<int>(std::clamp(in, 0.0, 3600000.0))));
    }
}

void AcquisitionEngine::portChanged() {
    if (!m_running) return;
    const qint64 since = m_sinceTick.isValid() ? m_sinceTick.elapsed() : kTickMs;
    // A zero timer still lets the other ports whose bytes came in the same
    // wake-up take them first.
    tickWithin(since >= kTickMs - kTickSlackMs ? 0 : static_cast<int>(kTickMs - since));
}

void AcquisitionEngine::portPass(int n) {
    DeviceState& d = dev(n);
    DevicePort& port = *m_ports[n];
    if (port.isOpen()) {
        bool numberOk = false;
        const int listed = d.portChoice.toInt(&numberOk);
        // The port is chosen again if the choice names another number or stateOk fails. Half a
        // frame from the old connection must not join the new bytes, so the frame buffer is
        // emptied too.
        if (!numberOk || listed != port.portNumber() || !port.stateOk()) {
            chooseComPort(n, d.portChoice);
            d.frames.clear();
        }
    }
    if (!port.isOpen() || port.bytesWaiting() <= 0) return;
    const QByteArray bytes = port.readAll();
    const FrameSearch::Outcome out = d.frames.feed(
        bytes, [this, n](const QByteArray& buffer, int length) { onFrame(n, buffer, length); });
    bool changed = false;
    if (out.bar >= 0 && out.bar != d.bar) {
        d.bar = out.bar;
        changed = true;
    }
    if (out.frames > 0) {
        refreshDisplay(n);
        changed = true;
    }
    if (changed) emit deviceChanged(n);
}

// Statistics come first, so even a frame that cannot be interpreted shows the device alive: it
// restarts the time-out and turns the mark green, but sets no reading and adds no sample.
void AcquisitionEngine::onFrame(int n, const QByteArray& buffer, int length) {
    DeviceState& d = dev(n);
    frameStatistics(n);
    if (decodeDeviceMessage(buffer, length, d.readings) == MessageKind::Uninterpretable) {
        // An unknown type or a wrong length says nothing about the channels:
        // as a sample it would only repeat the last values.
        for (const QString& line : puzzledLines(buffer, length)) emit deviceLog(n, line);
        return;
    }
    d.hasReading = true;
    d.awaitingFirstValues = false;
    // A known message is a sample, even one that changed no value.
    m_requests.addSample(n, d.readings.chnRaw);
}

// The first frame only sets the origin and count 0, so frameCount is the number of intervals since
// then. With the first frame at 10 s and count 21 at 52 s, 42 / 21 gives an interval of 2 s. Up to
// count 20 no interval is offered.
void AcquisitionEngine::frameStatistics(int n) {
    DeviceState& d = dev(n);
    QTimer* timeout = m_timeouts[n];
    timeout->stop();
    const double now = m_clock.counterSeconds();
    if (d.mark == PortMark::Green) {
        ++d.frameCount;
        if (d.frameCount > 20) {
            d.lastFrameTime = now;
            d.toolTipStale = true;
        }
    } else {
        d.mark = PortMark::Green;
        d.frameCount = 0;
        d.firstFrameTime = now;
    }
    timeout->start();
    if (n == 1 && m_awaitingDevice1) {
        m_awaitingDevice1 = false;
        emit device1Resumed();
    }
}

QString AcquisitionEngine::fixedText(double v, int places) const {
    const double scale = std::pow(10.0, places);
    // Rounded before formatting, halves away from zero: 0.125 with two places gives 0.13.
    double r = std::round(v * scale) / scale;
    if (r == 0) r = 0;  // no "-0.00"
    QString t = QString::number(r, 'f', places);
    if (m_dc.decimal != QLatin1Char('.')) t.replace(QLatin1Char('.'), m_dc.decimal);
    return t;
}

void AcquisitionEngine::refreshDisplay(int n) {
    if (!m_displayActive) return;
    DeviceState& d = dev(n);
    d.markBorderSolid = !d.markBorderSolid;
    d.labelsStale = true;
}

void AcquisitionEngine::setDisplayActive(bool active) {
    // The labels stand still from here on with the values of the last frame
    // seen while they were shown.
    if (m_displayActive && !active) {
        for (int n = 1; n <= kDevices; ++n) {
            if (dev(n).labelsStale) writeLabels(dev(n), n);
        }
    }
    m_displayActive = active;
}

const DeviceState& AcquisitionEngine::device(int n) const {
    DeviceState& d = m_devices[static_cast<size_t>(n)];
    if (d.labelsStale) writeLabels(d, n);
    if (d.toolTipStale) {
        d.toolTipStale = false;
        // toolTipStale is set only with frameCount above 20, so the divisor is not 0.
        const double interval = (d.lastFrameTime - d.firstFrameTime) / d.frameCount;
        d.barToolTip = QStringLiteral("Interval: ") + fixedText(interval, 2) + QStringLiteral("s");
    }
    return d;
}

void AcquisitionEngine::writeLabels(DeviceState& d, int n) const {
    d.labelsStale = false;
    const auto& raw = d.readings.chnRaw;
    int places = 0;  // a gain without logarithm keeps the count last computed
    for (int c = 1; c <= 7; ++c) {
        const int i = ChannelTables::index(n, c);
        const double gain = m_tables.chnGain[i];
        if (gain > 0) {
            // A smaller gain gets more decimals: 1 gives 2, 0.01 gives 4, and 1000 gives -1, which
            // becomes 0.
            places = static_cast<int>(std::nearbyint(2.0 - std::log10(gain)));
            if (places < 0) places = 0;
            if (places > kMaxPlaces) places = kMaxPlaces;
        }
        const double v = calibratedValue(m_tables, raw, n, c);
        d.labels[c] = fixedText(v, places) + QLatin1Char(' ') + UnitText(m_tables.chnUnit[i]);
    }
    d.labels[8] = d.readings.status;
}

std::optional<double> AcquisitionEngine::shownValue(int n, int c) const {
    if (n < 1 || n > kDevices || c < 1 || c > 7) return std::nullopt;
    const DeviceState& d = device(n);
    if (!d.hasReading) return std::nullopt;
    return calibratedValue(m_tables, d.readings.chnRaw, n, c);
}

// False comes back before the table is touched. After those tests entry refers to the live table
// value, so shownValue sees each trial at once.
bool AcquisitionEngine::setCalibration(int n, int c, bool gain, double exact, double target) {
    if (n < 1 || n > kDevices || c < 1 || c > 7) return false;
    if (!std::isfinite(exact) || std::fabs(exact) > std::numeric_limits<float>::max()) return false;
    if (!dev(n).hasReading) return false;
    const int i = ChannelTables::index(n, c);
    float& entry = gain ? m_tables.chnGain[i] : m_tables.chnOffset[i];
    const float nearest = static_cast<float>(exact);
    const double wanted = RequestTable::cutReading(target);
    // The nearest float may show a reading just beside the wanted one, so its neighbours above and
    // below are tried as well.
    const float candidates[] = {nearest, std::nextafter(nearest, std::numeric_limits<float>::max()),
                                std::nextafter(nearest, std::numeric_limits<float>::lowest())};
    for (float candidate : candidates) {
        if (gain && candidate == 0) continue;  // a gain of 0 would lose the channel for good
        entry = candidate;
        if (RequestTable::cutReading(*shownValue(n, c)) == wanted) return true;
    }
    entry = nearest;
    return true;
}

void AcquisitionEngine::chooseComPort(int n, const QString& choice) {
    if (n < 1 || n > kDevices) return;
    DeviceState& d = dev(n);
    DevicePort& port = *m_ports[n];
    d.portChoice = choice;
    d.hasReading = false;
    d.awaitingFirstValues = false;
    d.labels.fill(QStringLiteral("-"));
    // The dashes must stay: with the stale flag left on, device() would write the old readings
    // over them.
    d.labelsStale = false;
    d.barToolTip.clear();
    d.toolTipStale = false;
    port.close();
    d.mark = PortMark::Red;
    if (choice == kNoPort) {
        m_settings.write(keys::kSettings, keys::comPortKey(n), kNoPort);
        emit deviceChanged(n);
        return;
    }
    bool ok = false;
    const int number = choice.toInt(&ok);
    // Awaited also when the port does not open at once (it is tried again at
    // the time-out): the device is meant to be read, and a line meanwhile
    // would carry zeros for it as if they were its values.
    d.awaitingFirstValues = ok;
    if (ok && port.open(number)) {
        d.mark = PortMark::Yellow;
        // Saved only after the port opened, so a failed choice leaves the earlier setting in
        // place.
        m_settings.write(keys::kSettings, keys::comPortKey(n), QString::number(number));
    }
    // Runs whether or not the port opened: a port that failed is tried again.
    m_timeouts[n]->start();
    emit deviceChanged(n);
}

// The timer repeats, so a silent device goes through two turns: the first time-out closes the
// port, the next tries to open it again.
void AcquisitionEngine::deviceTimeout(int n) {
    if (n < 1 || n > kDevices) return;
    DeviceState& d = dev(n);
    DevicePort& port = *m_ports[n];
    d.barToolTip.clear();
    d.toolTipStale = false;
    if (port.isOpen()) {
        // A silent device: close now, re-open at the next time-out.
        d.mark = PortMark::Yellow;
        port.close();
        emit deviceChanged(n);
    } else {
        // This sets awaitingFirstValues again for a numbered port, so the flag has to be cleared
        // after it, not before.
        chooseComPort(n, d.portChoice);
    }
    // A device silent for a whole time-out holds the clients' lines no
    // longer: they report it as a server without it would.
    d.awaitingFirstValues = false;
}

void AcquisitionEngine::setDeviceTimeoutMs(int ms) {
    for (int n = 1; n <= kDevices; ++n) m_timeouts[n]->setInterval(ms);
}

// The saved settings are left alone, since finishScan reads them to give each device its port
// back.
void AcquisitionEngine::ScanComPorts() {
    for (int n = 1; n <= kDevices; ++n) {
        DeviceState& d = dev(n);
        d.portList = QStringList{kNoPort};
        d.portChoice = kNoPort;
        m_ports[n]->close();
        // A time-out during the scan would make the port choice on the empty
        // list and save "X" over the device's port.
        m_timeouts[n]->stop();
        d.mark = PortMark::Red;
        emit deviceChanged(n);
    }
    emit portListsChanged();
    m_scanNext = PortMap::kFirstPort;
    m_scanTimer.start();
}

void AcquisitionEngine::scanStep() {
    if (m_scanNext <= 0) return;
    const int p = m_scanNext;
    emit scanProgress(QStringLiteral("scanning COM") + QString::number(p));
    if (m_probe->open(p) && m_probe->isOpen() && m_probe->portNumber() == p) {
        for (int n = 1; n <= kDevices; ++n) dev(n).portList.append(QString::number(p));
    }
    m_probe->close();
    ++m_scanNext;
    if (m_scanNext > PortMap::kLastPort) {
        finishScan();
    } else {
        m_scanTimer.start();
    }
}

void AcquisitionEngine::finishScan() {
    m_scanNext = 0;
    emit portListsChanged();
    for (int n = 1; n <= kDevices; ++n) {
        const QString saved =
            m_settings.read(keys::kSettings, keys::comPortKey(n), keys::kComPortDefault);
        if (dev(n).portList.contains(saved)) {
            chooseComPort(n, saved);
        } else {
            // The choice becomes "X" without going through chooseComPort, which would save it. The
            // setting survives for a later scan that finds the port again.
            dev(n).portChoice = kNoPort;
            emit deviceChanged(n);
        }
    }
    emit scanFinished();
}

RequestTable::AnalogInResult AcquisitionEngine::AnalogIn(const QString& client,
                                                         const QString& acquisition) {
    const auto result = m_requests.AnalogIn(client, acquisition);
    if (result == RequestTable::AnalogInResult::Started) emit activity();
    emitRequestCount();
    // The new request may be due before the planned tick, or no tick may be planned at all.
    scheduleTick();
    return result;
}

void AcquisitionEngine::endSlotsOfDepartedClients(const QStringList& connectedClients) {
    m_requests.endSlotsOfDepartedClients(connectedClients);
    scheduleTick();
}

void AcquisitionEngine::emitRequestCount() { emit requestCountChanged(m_requests.activeCount()); }

void AcquisitionEngine::releaseAwaitingDevice1() {
    const bool was = m_awaitingDevice1;
    // Cleared before the signal, so a slot that calls back in here does not raise it a second
    // time.
    m_awaitingDevice1 = false;
    if (was) emit device1Resumed();
}

// Goes to device 1's port only. True means the port took the whole frame, not that the device
// acted on it.
bool AcquisitionEngine::writeServiceFrame(double hw, double hwLow, double ser, double tcor) {
    DevicePort& port = *m_ports[1];
    if (!port.isOpen()) return false;
    const QByteArray frame = serviceFrame(hw, hwLow, ser, tcor);
    return port.write(frame) == frame.size();
}

// Ends a running scan without finishScan, so no scanFinished follows. The time-outs stop as well,
// or the next one would open a closed port again.
void AcquisitionEngine::closePorts() {
    m_scanTimer.stop();
    m_scanNext = 0;
    for (int n = 1; n <= kDevices; ++n) {
        if (m_timeouts[n]) m_timeouts[n]->stop();
        if (m_ports[n]) m_ports[n]->close();
    }
    if (m_probe) m_probe->close();
}

}  // namespace server
