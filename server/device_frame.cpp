#include "server/device_frame.h"

#include <cmath>

namespace server {

namespace {
inline int byteAt(const QByteArray& b, int i) { return static_cast<unsigned char>(b[i]); }
}  // namespace

int FrameChecksum(const char* data, int size) {
    unsigned sum = 0;
    for (int i = 0; i < size; ++i) sum += static_cast<unsigned char>(data[i]);
    return static_cast<int>(sum & 0xFF);
}

int FrameChecksum(const QByteArray& bytes) {
    return FrameChecksum(bytes.constData(), bytes.size());
}

QByteArray buildFrame(const QByteArray& userBytes) {
    const QByteArray user = userBytes.left(255);
    QByteArray f;
    f.reserve(user.size() + 6);
    f.append(static_cast<char>(kFrameStart));
    f.append(static_cast<char>(user.size()));
    f.append(static_cast<char>(user.size()));
    f.append(static_cast<char>(kFrameStart));
    f.append(user);
    f.append(static_cast<char>(FrameChecksum(user)));
    f.append(static_cast<char>(kFrameEnd));
    return f;
}

QByteArray serviceFrame(double hw, double hwLow, double ser, double tcor) {
    const auto byte = [](double v, int max) {
        if (!std::isfinite(v)) v = 0;
        const double r = std::nearbyint(v);
        return static_cast<char>(r < 0 ? 0 : r > max ? max : static_cast<int>(r));
    };
    QByteArray user;
    user.append(static_cast<char>(0x08));
    user.append(byte(hw, 15));
    user.append(byte(hwLow, 15));
    user.append(byte(ser, 255));
    user.append(byte(tcor, 255));
    return buildFrame(user);
}

FrameSearch::Outcome FrameSearch::feed(const QByteArray& bytes, const FrameHandler& onFrame) {
    Outcome out;
    QByteArray& b = m_rxBuffer;
    b.append(bytes);
    const char start = static_cast<char>(kFrameStart);
    while (true) {
        if (b.size() <= kMaxBufferedBytes) out.bar = b.size();
        if (b.size() > kMaxBufferedBytes) {
            b.clear();
            return out;
        }
        int p = b.indexOf(start);
        if (p < 0) return out;
        b.remove(0, p);
        if (b.size() < 4) return out;
        if (b[3] != start || b[1] != b[2]) {
            b.remove(0, 3);
            if (b.size() >= 4) continue;
            return out;
        }
        int length = byteAt(b, 1);
        if (b.size() < length + 6) return out;
        if (FrameChecksum(b.constData() + 4, length) != byteAt(b, length + 4)) {
            b.clear();
            return out;
        }
        if (byteAt(b, length + 5) != kFrameEnd) {
            b.clear();
            return out;
        }
        ++out.frames;
        onFrame(b, length);
        b.remove(0, length + 6);

        // Is there a further complete frame? Broken headers are skipped here;
        // an incomplete frame waits for the next read.
        bool again = false;
        while (true) {
            p = b.indexOf(start);
            if (p < 0) break;
            b.remove(0, p);
            if (b.size() < 4) break;
            if (b[3] != start || b[1] != b[2]) {
                b.remove(0, 3);
                continue;
            }
            length = byteAt(b, 1);
            again = b.size() >= length + 6;
            break;
        }
        if (!again) return out;
    }
}

double temperatureFromWord(int w) {
    // w/16 has at most four decimals and is exact in binary, so the halves are
    // real halves.
    return std::round(w * 100.0 / 16.0) / 100.0;
}

MessageKind decodeDeviceMessage(const QByteArray& b, int length, DeviceReadings& r) {
    // User byte i sits at position 3 + i of the frame.
    const auto u = [&](int i) { return byteAt(b, 3 + i); };
    const auto w = [&](int i) { return u(i) * 256 + u(i + 1); };
    const int type = byteAt(b, 4);
    if (type == 4 && length == 19) {
        for (int c = 1; c <= 6; ++c) r.chnRaw[c] = signedWord(w(2 * c)) / 100.0;
        r.chnRaw[7] = temperatureFromWord(w(14));
        const quint32 id = (static_cast<quint32>(u(16)) << 24) |
                           (static_cast<quint32>(u(17)) << 16) |
                           (static_cast<quint32>(u(18)) << 8) | static_cast<quint32>(u(19));
        r.status = QStringLiteral("ID=") + QString::number(id);
        return MessageKind::Values;
    }
    if (type == 1 && length == 13) {
        for (int c = 1; c <= 6; ++c) r.chnRaw[c] = signedWord(w(14 - 2 * c)) / 100.0;
        r.status = QStringLiteral("-");
        return MessageKind::Values;
    }
    if (type == 2 && length == 3) {
        r.chnRaw[7] = temperatureFromWord(w(2));
        return MessageKind::Values;
    }
    if (type == 5 && length == 2) {
        r.status = QStringLiteral("Error ") + QString::number(u(2));
        return MessageKind::Values;
    }
    if (type == 7) return MessageKind::NoEffect;
    return MessageKind::Uninterpretable;
}

QStringList puzzledLines(const QByteArray& buffer, int length) {
    QString hex = QStringLiteral("PUZZLED: ");
    hex.reserve(9 + buffer.size() * 3);
    for (char c : buffer) {
        hex += QString::number(static_cast<unsigned char>(c), 16).toUpper();
        hex += QLatin1Char(' ');
    }
    const int type = buffer.size() > 4 ? byteAt(buffer, 4) : 0;
    return {QString::number(type) + QLatin1Char(' ') + QString::number(length), hex};
}

}  // namespace server
