#include "server/device_frame.h"

#include <algorithm>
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
    if (b.size() > kMaxBufferedBytes) b.remove(0, b.size() - kMaxBufferedBytes);
    const char start = static_cast<char>(kFrameStart);
    // The bar shows what waited when the read came, or before the last frame
    // of the read was taken.
    const auto showOnBar = [&out](int waiting) {
        if (waiting <= kBarRange) out.bar = waiting;
    };
    int waiting = b.size();
    int at = 0;  // the bytes before this position are used up
    while (true) {
        const int p = b.indexOf(start, at);
        // Bytes before a frame start can never belong to a frame.
        if (p < 0) {
            at = b.size();
            break;
        }
        at = p;
        if (b.size() - at < 4) break;
        if (b[at + 3] != start || b[at + 1] != b[at + 2]) {
            ++at;
            continue;
        }
        const int length = byteAt(b, at + 1);
        if (b.size() - at < length + 6) break;
        if (FrameChecksum(b.constData() + at + 4, length) != byteAt(b, at + length + 4) ||
            byteAt(b, at + length + 5) != kFrameEnd) {
            // A damaged frame, or a 68h that only looked like a start: the
            // next frame may begin inside it.
            ++at;
            continue;
        }
        ++out.frames;
        showOnBar(waiting);
        b.remove(0, at);
        onFrame(b, length);
        at = std::min(length + 6, static_cast<int>(b.size()));
        waiting = b.size() - at;
    }
    if (out.frames == 0) showOnBar(waiting);
    b.remove(0, at);
    return out;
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
    // The frame and what follows it, as far as a short buffer would reach:
    // a long burst behind it would make every such line huge.
    const QByteArray shown = buffer.left(std::max(kBarRange, length + 6));
    QString hex = QStringLiteral("PUZZLED: ");
    hex.reserve(9 + shown.size() * 3);
    for (char c : shown) {
        hex += QString::number(static_cast<unsigned char>(c), 16).toUpper();
        hex += QLatin1Char(' ');
    }
    const int type = buffer.size() > 4 ? byteAt(buffer, 4) : 0;
    return {QString::number(type) + QLatin1Char(' ') + QString::number(length), hex};
}

}  // namespace server
