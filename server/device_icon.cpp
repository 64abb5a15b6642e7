/*
 * Draws a small picture by rule and packs it as a complete bitmap file in memory.
 * deviceIconBitmap() writes the two headers field by field through put16() and put32(), then asks
 * pixelAt() for the colour of each pixel. The headers carry sizes worked out beforehand, so they
 * must agree with the bytes appended after them.
 */
#include "server/device_icon.h"

#include <QtEndian>

namespace server {

namespace {

constexpr int kSize = 32;

struct Rgb {
    unsigned char r, g, b;
};

// Bitmap headers are little-endian whatever the byte order of the machine.
void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The device seen from the front: a grey case, a green display with three
// value lines and two connectors below.
Rgb pixelAt(int x, int y) {
    const Rgb background{255, 255, 255};
    const Rgb outline{40, 40, 48};
    const Rgb face{160, 164, 172};
    const Rgb display{24, 96, 40};
    const Rgb digits{150, 255, 150};
    const Rgb connector{200, 160, 40};

    const bool inCase = x >= 2 && x <= 29 && y >= 5 && y <= 26;
    if (!inCase) return background;
    // Tested before the display and the plugs, so the case keeps an outline one pixel wide.
    if (x == 2 || x == 29 || y == 5 || y == 26) return outline;
    if (x >= 5 && x <= 26 && y >= 8 && y <= 18) {
        // Leaving out each x divisible by 3 breaks the line into dashes of two pixels: 7 and 8, 10
        // and 11, up to 22 and 23.
        const bool line = (y == 10 || y == 13 || y == 16) && x >= 7 && x <= 24 && (x % 3 != 0);
        return line ? digits : display;
    }
    const bool plug = y >= 21 && y <= 23 && ((x >= 7 && x <= 10) || (x >= 21 && x <= 24));
    return plug ? connector : face;
}

}  // namespace

QByteArray deviceIconBitmap() {
    // The format wants rows in multiples of four bytes. 32 pixels take 96 bytes, already a
    // multiple, so the padding loop below adds nothing at this size.
    const int rowBytes = (kSize * 3 + 3) / 4 * 4;
    const int pixelBytes = rowBytes * kSize;
    const int headerBytes = 14 + 40;

    QByteArray out;
    out.reserve(headerBytes + pixelBytes);
    // File header.
    out.append("BM", 2);
    put32(out, static_cast<quint32>(headerBytes + pixelBytes));
    put32(out, 0);
    put32(out, static_cast<quint32>(headerBytes));
    // Info header.
    put32(out, 40);
    put32(out, kSize);
    // A positive height tells readers that the bottom row comes first, as the loop below writes
    // it.
    put32(out, kSize);
    put16(out, 1);   // planes
    put16(out, 24);  // bits per pixel
    put32(out, 0);   // no compression
    put32(out, static_cast<quint32>(pixelBytes));
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // Rows from the bottom up, blue-green-red.
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb p = pixelAt(x, y);
            out.append(static_cast<char>(p.b));
            out.append(static_cast<char>(p.g));
            out.append(static_cast<char>(p.r));
        }
        for (int pad = kSize * 3; pad < rowBytes; ++pad) out.append('\0');
    }
    return out;
}

}  // namespace server
