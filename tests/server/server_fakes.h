#pragma once

#include <QByteArray>
#include <QDateTime>
#include <map>
#include <memory>
#include <set>

#include "server/acquisition_clock.h"
#include "server/device_port.h"

namespace servertest {

// A clock the test moves by hand.
class FakeClock : public server::AcquisitionClock {
public:
    double counterSeconds() const override { return counter; }
    QDateTime utcNow() const override { return utc; }
    void advance(double seconds) {
        counter += seconds;
        utc = utc.addMSecs(static_cast<qint64>(seconds * 1000));
    }
    double counter = 1000.0;
    QDateTime utc{QDate(2024, 5, 6), QTime(7, 8, 9, 250), Qt::UTC};
};

// The serial ports of a test: which port numbers exist, what each device has
// sent and not yet been read, and what the server wrote.
struct FakeBus {
    std::set<int> available;
    std::set<int> failed;
    std::map<int, QByteArray> incoming;
    std::map<int, QByteArray> written;
    int opens = 0;
};

class FakePort : public server::DevicePort {
public:
    explicit FakePort(FakeBus& bus) : m_bus(bus) {}
    bool open(int p) override {
        close();
        ++m_bus.opens;
        if (!m_bus.available.count(p)) return false;
        m_number = p;
        return true;
    }
    void close() override { m_number = 0; }
    bool isOpen() const override { return m_number != 0; }
    int portNumber() const override { return m_number; }
    bool stateOk() const override { return !m_bus.failed.count(m_number); }
    qint64 bytesWaiting() override { return isOpen() ? m_bus.incoming[m_number].size() : 0; }
    QByteArray readAll() override {
        if (!isOpen()) return {};
        QByteArray b = m_bus.incoming[m_number];
        m_bus.incoming[m_number].clear();
        return b;
    }
    qint64 write(const QByteArray& b) override {
        if (!isOpen()) return -1;
        m_bus.written[m_number] += b;
        return b.size();
    }

private:
    FakeBus& m_bus;
    int m_number = 0;
};

inline server::PortFactory fakePorts(FakeBus& bus) {
    return
        [&bus]() -> std::unique_ptr<server::DevicePort> { return std::make_unique<FakePort>(bus); };
}

// An FT1.2 frame built independently of the code under test.
inline QByteArray ft12(const QByteArray& user) {
    QByteArray f;
    f.append('\x68');
    f.append(static_cast<char>(user.size()));
    f.append(static_cast<char>(user.size()));
    f.append('\x68');
    f.append(user);
    int sum = 0;
    for (char c : user) sum += static_cast<unsigned char>(c);
    f.append(static_cast<char>(sum % 256));
    f.append('\x16');
    return f;
}

// A type 4 frame: six channel words, the temperature word and the device ID.
inline QByteArray type4(const int (&words)[6], int tempWord, quint32 id) {
    QByteArray u;
    u.append('\x04');
    const auto word = [&u](int w) {
        u.append(static_cast<char>((w >> 8) & 0xFF));
        u.append(static_cast<char>(w & 0xFF));
    };
    for (int w : words) word(w);
    word(tempWord);
    for (int s = 24; s >= 0; s -= 8) u.append(static_cast<char>((id >> s) & 0xFF));
    return ft12(u);
}

}  // namespace servertest
