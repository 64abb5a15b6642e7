#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace server {

// Device messages travel in IEC 60870-5-1 FT1.2 variable-length frames:
// 68h L L 68h, L user bytes (user byte 1 is the message type), the checksum
// of the user bytes, 16h.
constexpr unsigned char kFrameStart = 0x68;
constexpr unsigned char kFrameEnd = 0x16;
// A device's unread bytes never exceed this: about eight seconds of a device at
// 9600 baud, so that a burst or a pause of the event loop loses nothing. Beyond
// it the oldest bytes go.
constexpr int kMaxBufferedBytes = 8192;
// The device's bar shows at most this many waiting characters.
constexpr int kBarRange = 100;

// Arithmetic sum of the bytes modulo 256; 0 for none.
int FrameChecksum(const QByteArray& bytes);
int FrameChecksum(const char* data, int size);

// 68h L L 68h, the user bytes, checksum, 16h. At most 255 user bytes.
QByteArray buildFrame(const QByteArray& userBytes);

// The frame that the service panel writes to device 1: type 8 with the
// values "HW", "hw", "Ser" and "Tcor", rounded and limited to 0..255 ("HW" and
// "hw" to 0..15).
QByteArray serviceFrame(double hw, double hwLow, double ser, double tcor);

// The bytes of one device that the parser has not used yet, and the search
// for frames in them. Whatever does not form a whole, correct frame (a broken
// header, a wrong checksum or end byte) costs only the bytes up to the next
// possible frame start; an incomplete frame waits for the next read.
class FrameSearch {
public:
    // `buffer` begins with the accepted frame of `length` user bytes; bytes of
    // later frames may follow it.
    using FrameHandler = std::function<void(const QByteArray& buffer, int length)>;

    struct Outcome {
        int bar = -1;    // characters waiting as last shown (0..kBarRange); -1 when not set
        int frames = 0;  // frames accepted
    };

    // Appends the bytes and takes every complete frame out of the buffer.
    Outcome feed(const QByteArray& bytes, const FrameHandler& onFrame);

    const QByteArray& rxBuffer() const { return m_rxBuffer; }
    void clear() { m_rxBuffer.clear(); }

private:
    QByteArray m_rxBuffer;
};

// The latest raw values of one device (channels 1..7; index 0 and 8 unused)
// and its status text (channel 8 label).
struct DeviceReadings {
    std::array<double, 9> chnRaw{};
    QString status = QStringLiteral("-");
};

enum class MessageKind {
    Values,           // types 1, 2, 4, 5 with their lengths
    NoEffect,         // type 7
    Uninterpretable,  // anything else; the server logs it
};

// Applies the message of the frame at the start of `buffer` to `readings`.
MessageKind decodeDeviceMessage(const QByteArray& buffer, int length, DeviceReadings& readings);

// The two log lines of an uninterpretable frame: its type and length, then
// "PUZZLED: " and the bytes still in the buffer in hexadecimal, the frame and
// what follows it up to kBarRange bytes in all.
QStringList puzzledLines(const QByteArray& buffer, int length);

// Signed reading of a 16-bit word: above 32768 counts down from 65536.
inline int signedWord(int w) { return w > 32768 ? w - 65536 : w; }
// A temperature word in 1/16 degrees, rounded to two decimals, halves away
// from zero.
double temperatureFromWord(int w);

}  // namespace server
