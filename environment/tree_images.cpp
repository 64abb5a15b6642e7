/*
 * Draws the tree's built-in icons with vector shapes and keeps them in an array addressed by
 * picture index. The constructor fills the fixed slots and gives each client slot the default
 * picture; the numbered channel icons are added later by a separate call. Pictures received from
 * devices and clients then replace single slots. A client slot also carries a name tag, by which
 * it is found and returned to the default once its client is no longer listed.
 */
#include "environment/tree_images.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <functional>

#include "charts/engine/color_palette.h"
#include "charts/engine/rt_chart_color.h"

namespace environment {

namespace {

// The shapes below use fixed coordinates on this 32 by 32 grid and do not scale with it.
constexpr int kSide = 32;

// A new pixmap has undefined content, so it is cleared to transparent before the drawing runs.
QIcon painted(const std::function<void(QPainter&)>& draw) {
    QPixmap pm(kSide, kSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

const QColor kOutline(50, 60, 80);

QIcon computer() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(QColor(120, 170, 230));
        p.drawRoundedRect(QRectF(3, 4, 26, 18), 2, 2);
        p.setBrush(kOutline);
        p.drawRect(QRectF(13, 22, 6, 3));
        p.drawRect(QRectF(8, 25, 16, 3));
    });
}

// The serial port is a tapered plug with two rows of pins, any other port a rounded socket with a
// slot.
QIcon port(bool serial) {
    return painted([serial](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(serial ? QColor(220, 200, 120) : QColor(170, 200, 170));
        if (serial) {
            p.drawPolygon(
                QPolygonF({QPointF(3, 9), QPointF(29, 9), QPointF(25, 23), QPointF(7, 23)}));
            p.setBrush(kOutline);
            // Five pins at x = 8.5, 12.25, 16, 19.75 and 23.5; the four of the next row start at
            // 10.5 and so sit in the gaps.
            for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(8.5 + i * 3.75, 14), 1.2, 1.2);
            for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(10.5 + i * 3.75, 18.5), 1.2, 1.2);
        } else {
            p.drawRoundedRect(QRectF(4, 10, 24, 12), 2, 2);
            p.setBrush(kOutline);
            p.drawRect(QRectF(9, 14, 14, 4));
        }
    });
}

QIcon device() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(QColor(200, 205, 215));
        p.drawRoundedRect(QRectF(3, 6, 26, 20), 3, 3);
        p.setBrush(QColor(40, 90, 60));
        p.drawRect(QRectF(7, 10, 12, 7));
        p.setBrush(QColor(210, 40, 40));
        p.drawEllipse(QPointF(24, 13), 2, 2);
        p.setBrush(kOutline);
        p.drawEllipse(QPointF(10, 22), 1.5, 1.5);
        p.drawEllipse(QPointF(16, 22), 1.5, 1.5);
    });
}

// A sheet with its upper right corner cut off. The content is drawn last, over the fill, and
// starts with the outline pen and the fill brush still set, so it chooses its own.
QIcon page(const QColor& fill, const std::function<void(QPainter&)>& inside) {
    return painted([fill, inside](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(fill);
        p.drawPolygon(QPolygonF(
            {QPointF(7, 3), QPointF(20, 3), QPointF(26, 9), QPointF(26, 29), QPointF(7, 29)}));
        inside(p);
    });
}

QIcon script() {
    return page(QColor(250, 250, 235), [](QPainter& p) {
        p.setPen(QPen(QColor(60, 90, 160), 1.5));
        // Gives four lines, at y = 11, 15, 19 and 23.
        for (int y = 11; y <= 25; y += 4) p.drawLine(QPointF(10, y), QPointF(23, y));
    });
}

QIcon advancedFile() {
    return page(QColor(235, 245, 250), [](QPainter& p) {
        p.setPen(QPen(QColor(200, 60, 60), 2));
        p.drawPolyline(
            QPolygonF({QPointF(10, 24), QPointF(14, 17), QPointF(18, 20), QPointF(23, 11)}));
    });
}

QIcon advancedRow() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        p.drawLine(QPointF(5, 5), QPointF(5, 27));
        p.drawLine(QPointF(5, 27), QPointF(28, 27));
        p.setPen(QPen(QColor(200, 60, 60), 2.5));
        // y grows downwards, so the line from 24 to 9 rises to the right. The dots come after it
        // and lie on top.
        p.drawLine(QPointF(7, 24), QPointF(26, 9));
        p.setBrush(QColor(60, 90, 160));
        p.setPen(Qt::NoPen);
        for (const QPointF& pt :
             {QPointF(10, 20), QPointF(15, 18), QPointF(19, 13), QPointF(24, 12)}) {
            p.drawEllipse(pt, 2, 2);
        }
    });
}

QIcon userData() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(QColor(250, 230, 150));
        p.drawRect(QRectF(5, 8, 22, 16));
        p.setPen(QPen(QColor(60, 90, 160), 2));
        p.drawLine(QPointF(9, 16), QPointF(23, 16));
        p.drawLine(QPointF(16, 11), QPointF(16, 21));
    });
}

QIcon dataServer() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(QColor(170, 170, 200));
        // Boxes 7 high at a step of 8 leave a gap of 1. The lamps use the same step from 7.5, the
        // middle of the first box, which spans 4 to 11.
        for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(6, 4 + i * 8, 20, 7), 2, 2);
        p.setBrush(QColor(60, 200, 90));
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(22, 7.5 + i * 8), 1.5, 1.5);
    });
}

QIcon dragIcon() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        // The fill is partly transparent, so what lies under the dragged icon shows through.
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRect(QRectF(4, 4, 18, 14));
        p.setBrush(kOutline);
        p.drawPolygon(QPolygonF({QPointF(16, 12), QPointF(28, 22), QPointF(22, 22), QPointF(25, 29),
                                 QPointF(22, 30), QPointF(19, 24), QPointF(16, 28)}));
    });
}

QIcon client() {
    return painted([](QPainter& p) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(QColor(150, 200, 150));
        p.drawRoundedRect(QRectF(4, 6, 24, 16), 2, 2);
        p.setPen(QPen(QColor(60, 90, 160), 2));
        p.drawLine(QPointF(10, 27), QPointF(22, 27));
        p.drawLine(QPointF(16, 22), QPointF(16, 27));
        p.drawLine(QPointF(9, 14), QPointF(14, 14));
        p.drawLine(QPointF(12, 11), QPointF(14, 14));
    });
}

// c counts from 1; a smaller value would index before the palette. Channels beyond the palette's
// size start again at its first colour.
QIcon channel(int c) {
    // Channel c in the colour of pen colour number c - 1.
    const QColor fill = charts::colorFromWin(
        charts::kPalette[std::size_t((c - 1) % charts::kPaletteSize)], QPalette());
    return painted([c, fill](QPainter& p) {
        p.setPen(QPen(kOutline, 1.5));
        p.setBrush(fill);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QFont f = p.font();
        // Two digits need a smaller font to stay inside the circle of 26 pixels.
        f.setPixelSize(c < 10 ? 16 : 13);
        f.setBold(true);
        p.setFont(f);
        // The digit contrasts with the fill: pure red has a grey value of 87 and gets white, pure
        // yellow has 215 and gets black.
        p.setPen(qGray(fill.rgb()) < 128 ? Qt::white : Qt::black);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QString::number(c));
    });
}

}  // namespace

// The default client picture is made first because several slots copy it. Channel slots stay empty
// until appendChannelImages runs.
TreeImages::TreeImages() {
    m_defaultClient = client();
    m_icons[image::kComputer] = computer();
    m_icons[image::kSerialPort] = port(true);
    m_icons[image::kOtherPort] = port(false);
    m_icons[image::kDeviceUnit] = device();
    m_icons[image::kScript] = script();
    m_icons[image::kDragIcon] = dragIcon();
    m_icons[image::kAdvancedFile] = advancedFile();
    m_icons[image::kAdvancedRow] = advancedRow();
    m_icons[image::kUserDataRow] = userData();
    m_icons[image::kDataServer] = dataServer();
    m_icons[image::kDefaultClient] = m_defaultClient;
    for (int s = image::kFirstClientSlot; s <= image::kLastClientSlot; ++s) {
        m_icons[std::size_t(s)] = m_defaultClient;
    }
}

// Indexes start at 1. For 0, a negative index or one past count() the caller gets an empty icon,
// and the array is not touched.
QIcon TreeImages::icon(int index) const {
    if (index < 1 || index > count()) return QIcon();
    return m_icons[std::size_t(index)];
}

// Repeated calls cost nothing, as the flag lets the painting happen once. Channel 1 goes to
// kFirstChannel and channel 16 to the slot 15 above it.
void TreeImages::appendChannelImages() {
    if (m_channelsLoaded) return;
    for (int c = 1; c <= 16; ++c) m_icons[std::size_t(image::kFirstChannel + c - 1)] = channel(c);
    m_channelsLoaded = true;
}

// A null picture leaves the slot as it is, so the drawn icon stays until a real one arrives. Slots
// other than these two are refused.
void TreeImages::setDevicePicture(int slot, const QImage& picture) {
    if (picture.isNull()) return;
    if (slot != image::kDeviceUnit && slot != image::kDataServer) return;
    m_icons[std::size_t(slot)] = QIcon(QPixmap::fromImage(picture));
}

// Unlike a device picture, a null one here puts the default back. The tag is stored in either
// case, so the slot still belongs to that client. For n = 1 the icon goes to kFirstClientSlot and
// the name to tag 0.
void TreeImages::setClientPicture(int n, const QImage& picture, const QString& idName) {
    if (n < 1 || n > image::kClientSlots) return;
    const int slot = image::kFirstClientSlot + n - 1;
    m_icons[std::size_t(slot)] =
        picture.isNull() ? m_defaultClient : QIcon(QPixmap::fromImage(picture));
    m_tags[std::size_t(n - 1)] = idName;
}

void TreeImages::resetUnclaimedClientSlots(const QStringList& clientNames) {
    // The loop receives picture indexes, not client numbers, so they address the icon array
    // directly.
    for (int s : unclaimedClientSlots(m_tags, clientNames)) {
        m_icons[std::size_t(s)] = m_defaultClient;
    }
}

}  // namespace environment
