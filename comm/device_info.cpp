/*
 * Parses the text payloads of the data servers into the shared HardwareDescription, keeps the
 * device pictures and has the hardware tree refreshed. Unit and channel numbers from a payload are
 * checked against the table bounds before they index anything. Serial numbers ask the tree for an
 * update directly, whereas pictures and channel information go through scheduleRebuild(), which
 * merges a burst of messages into one show_HW() call from the event loop. The tree pointer may be
 * null; the data is then stored all the same.
 */
#include "comm/device_info.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QTimer>
#include <cmath>
#include <limits>
#include <optional>

#include "comm/wire_protocol.h"
#include "shell/codepage.h"
#include "shell/number_text.h"
#include "shell/text_limits.h"
#include "shell/units.h"

namespace comm {

namespace {

constexpr QLatin1Char kTab('\t');
constexpr QLatin1Char kComma(',');

// Numbers in device information use "." whatever the locale.
std::optional<double> pointNumber(const QString& text) {
    bool ok = false;
    const double v = shell::readNumber(text, shell::DecimalChars::point(), &ok);
    // NaN would pass the range comparisons of the callers, because each comparison with it is
    // false, and would then reach their casts.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<float> singleNumber(const QString& text) {
    const auto v = pointNumber(text);
    // Converting a double beyond the float range is undefined, so "1e39" yields no value instead
    // of being cast.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*v);
}

// A whole number that fits 16 bits, halves going to the even neighbour.
std::optional<std::int16_t> shortNumber(const QString& text) {
    const auto v = pointNumber(text);
    if (!v) return std::nullopt;
    // Rounded before the range check: 2.5 becomes 2 and 3.5 becomes 4, 32767.4 still fits as
    // 32767, and 32767.5 becomes 32768 and is rejected.
    const double r = std::nearbyint(*v);
    if (r < std::numeric_limits<std::int16_t>::min() ||
        r > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(r);
}

// Takes the size from the header before any pixels are read, so an oversized picture is turned
// down early: 1024 by 1024 passes, a width of 1025 does not. Every failure gives a null image,
// which DeviceIcon() takes as "keep the old one".
QImage decodeBitmap(QByteArray bytes) {
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > DeviceInfo::kMaxIconSide ||
        size.height() > DeviceInfo::kMaxIconSide) {
        return {};
    }
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace

shell::AdditionalServerState additionalServerState(HardwareDescription& hw, ServerInfo& info) {
    return {hw.AdditionalChannelNames,  hw.AdditionalChannels,     info.AdditionalComPort,
            info.AdditionalServerTitle, hw.AdditionalIconReceived, hw.AdditionalChnInfoReceived};
}

DeviceInfo::DeviceInfo(HardwareDescription& hw, HardwareTreeView* tree, QObject* parent)
    : QObject(parent), m_hw(hw), m_tree(tree) {}

// ---- "Serial:" ---------------------------------------------------------------

void DeviceInfo::GetTavrineSerials(const QString& entry) {
    // The match is case-sensitive and may lie anywhere in the text. Serial numbers stored earlier
    // are not touched.
    if (entry.contains(QLatin1String("COM"))) {
        // One device on a serial port: it is unit 1 and has no serial number.
        m_hw.UnitList[1] = 1;
        requestTreeUpdate();
        return;
    }
    // Entries have the form unit "," serial and are separated by TAB. The entries "1,123" and
    // "2,456" set UnitSerials[1] to 123 and UnitSerials[2] to 456 and mark both units as known.
    // Text without a "," ends the loop.
    QString rest = entry;
    while (rest.contains(kComma)) {
        const int comma = rest.indexOf(kComma);
        const QString unitText = rest.left(comma);
        rest.remove(0, comma + 1);
        const int tab = rest.indexOf(kTab);
        const QString serialText = tab < 0 ? rest : rest.left(tab);
        // The last entry may lack its TAB; emptying the rest then ends the loop.
        rest = tab < 0 ? QString() : rest.mid(tab + 1);

        // An entry whose unit number does not read belongs to no unit; one
        // whose serial does not read still makes its unit known.
        const auto unit = shortNumber(unitText);
        if (!unit) continue;
        const auto serial = shortNumber(serialText);
        // The serial table is shorter than the unit table: "7,100" marks unit 7 as known but its
        // serial has no place here.
        if (serial && *unit >= 1 && *unit <= HardwareDescription::kMaxSerialUnit) {
            m_hw.UnitSerials[*unit] = *serial;
        }
        if (*unit >= 1 && *unit <= HardwareDescription::kMaxUnit) m_hw.UnitList[*unit] = *unit;
    }
    requestTreeUpdate();
}

// ---- "DeviceIcon:" -------------------------------------------------------------

void DeviceInfo::DeviceIcon(const QString& SenderIDName, const QString& StIcon, int Server) {
    // A payload that yields no file block is turned back into bytes through code page 1252 and
    // tried as a bitmap itself.
    const QByteArray bytes = wire::takeFileBlock(StIcon).value_or(shell::toCp1252(StIcon));
    // The flags record that a reply came, so they are set even if the picture cannot be decoded.
    if (Server == kPrimarySource) m_hw.PrimaryIconReceived = true;
    if (Server == kAdditionalSource) m_hw.AdditionalIconReceived = true;

    const QImage image = decodeBitmap(bytes);
    if (!image.isNull()) {
        bool stored = true;
        switch (Server) {
            case kPrimarySource:
                m_primaryIcon = image;
                break;
            case kAdditionalSource:
                m_additionalIcon = image;
                // Remembers who sent last, for imageForSlot(); a picture that fails to decode does
                // not change it.
                m_sharedSlotSource = Server;
                break;
            case kThirdSource:
                m_thirdIcon = image;
                m_sharedSlotSource = Server;
                break;
            case kRemoteControlSource:
                m_clientIcons.insert(SenderIDName, image);
                break;
            default:
                stored = false;
                break;
        }
        if (stored) emit iconChanged(Server, SenderIDName);
    }
    scheduleRebuild();
}

void DeviceInfo::forgetClientIcon(const QString& idName) { m_clientIcons.remove(idName); }

QImage DeviceInfo::serverIcon(int source) const {
    // Source 3 is a remote-control client, whose picture is kept by name in m_clientIcons, so it
    // yields a null image here.
    switch (source) {
        case kPrimarySource:
            return m_primaryIcon;
        case kAdditionalSource:
            return m_additionalIcon;
        case kThirdSource:
            return m_thirdIcon;
        default:
            return {};
    }
}

QImage DeviceInfo::imageForSlot(int slot) const {
    if (slot == kPrimaryImageSlot) return m_primaryIcon;
    // The source is 0 until one of the two servers has sent a picture, and serverIcon() then
    // returns a null image.
    if (slot == kServerImageSlot) return serverIcon(m_sharedSlotSource);
    return {};
}

// ---- "ChnInfo:" ----------------------------------------------------------------

void DeviceInfo::ChnInfoString(const QString& SenderIDName, const QString& StChn, int Server) {
    Q_UNUSED(SenderIDName);
    if (Server == kPrimarySource) {
        primaryChnInfo(StChn);
    } else if (Server == kAdditionalSource) {
        additionalChnInfo(StChn);
    }
    scheduleRebuild();
}

QString DeviceInfo::cutName(const QString& text) {
    QString name = text;
    // cutText() stands first in the condition so that names are still cut after the one warning
    // has been given.
    if (shell::cutText(name) && !m_cutTold) {
        m_cutTold = true;
        qWarning("comm: channel names of the data servers longer than %d characters are cut",
                 shell::kMaxNameLength);
    }
    return name;
}

// Unit number, temperature channel, then per channel: name, unit text, offset
// and gain separated by ",", each field followed by TAB.
void DeviceInfo::primaryChnInfo(const QString& payload) {
    // Set before anything is read, so a message with an unreadable unit still counts as received.
    m_hw.PrimaryChnInfoReceived = true;
    const QStringList fields = payload.split(kTab);
    // value() gives an empty string for a field that is not there, so a short message needs no
    // length check.
    const auto unit = shortNumber(fields.value(0));
    if (!unit) return;
    const int u = *unit;

    const auto temp = shortNumber(fields.value(1));
    if (temp && *temp >= 1 && *temp <= HardwareDescription::kChannels && u >= 1 &&
        u <= HardwareDescription::kMaxSerialUnit) {
        const int t = *temp;
        // Each unit takes four columns of four channels. Unit 2 with temperature channel 7 gives
        // column (2 - 1) * 4 + 6 / 4 + 1 = 6 and sub-index 6 % 4 + 1 = 3. Units 1 to 4 thus cover
        // columns 1 to 16. A channel outside 1 to 16 leaves the previous entry in place.
        m_hw.TempColumn[u][0] = static_cast<std::int16_t>((u - 1) * 4 + (t - 1) / 4 + 1);
        m_hw.TempColumn[u][1] = static_cast<std::int16_t>((t - 1) % 4 + 1);
    }
    // The channel tables have rows 0 to 80, so a unit outside 1 to 80 must not reach the loop.
    if (u < 1 || u > HardwareDescription::kMaxUnit) return;

    for (int c = 0; c < HardwareDescription::kChannels; ++c) {
        // A channel the message leaves out, or a part of an entry that is
        // missing, ends up without name, unit and gain; its offset stays.
        const QStringList parts = fields.value(2 + c).split(kComma);
        m_hw.ChannelNames[u][c] = cutName(parts.value(0));
        m_hw.ChannelUnits[u][c] = static_cast<float>(shell::unitCode(parts.value(1)));
        if (const auto offset = singleNumber(parts.value(2))) m_hw.ChannelOffsets[u][c] = *offset;
        // Everything behind the third "," belongs to the gain and is joined again, so surplus
        // commas are read as part of the number and not silently dropped.
        m_hw.ChannelGains[u][c] = singleNumber(parts.mid(3).join(kComma)).value_or(0.0f);
    }
}

// Up to two leading fields without "," (unit number, temperature channel),
// then up to four entries: name, optionally "," and a unit text.
void DeviceInfo::additionalChnInfo(const QString& payload) {
    m_hw.AdditionalChnInfoReceived = true;
    QString rest = payload;
    for (int i = 0; i < 2; ++i) {
        const int tab = rest.indexOf(kTab);
        const int comma = rest.indexOf(kComma);
        // A leading field is removed only if its TAB comes before the first ",". With "1", "5" and
        // "Temp,C", each followed by TAB, both numbers go and "Temp,C" stays; a message that
        // begins with "Temp,C" loses nothing.
        if (tab >= 0 && (comma < 0 || tab < comma)) rest.remove(0, tab + 1);
    }
    auto& names = m_hw.AdditionalChannelNames;
    // Cleared first, so that a channel the new message no longer lists does not keep its old name.
    for (int ch = 1; ch <= HardwareDescription::kAdditionalChannels; ++ch) {
        names[ch][1].clear();
        names[ch][2].clear();
    }
    int k = 0;
    // An entry counts only with its closing TAB, so text after the last TAB is ignored, as is a
    // fifth entry.
    while (k < HardwareDescription::kAdditionalChannels && rest.contains(kTab)) {
        ++k;
        const int tab = rest.indexOf(kTab);
        const QString entry = rest.left(tab);
        rest.remove(0, tab + 1);
        // Split at the first "," only: "A,B,C" gives the name "A" and the unit text "B,C".
        const int comma = entry.indexOf(kComma);
        if (comma >= 0) {
            names[k][1] = cutName(entry.left(comma));
            names[k][2] = cutName(entry.mid(comma + 1));
        } else {
            names[k][1] = cutName(entry);
        }
    }
    // k was raised before each entry was stored, so it is now both the last index used and the
    // count, 0 if there was no entry.
    m_hw.AdditionalChannels = static_cast<std::int16_t>(k);
}

// ---- Hardware tree ---------------------------------------------------------------

void DeviceInfo::requestTreeUpdate() {
    if (m_tree) m_tree->requestHardwareUpdate();
}

void DeviceInfo::scheduleRebuild() {
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    // An interval of 0 runs the call on the next pass of the event loop; with this object as the
    // receiver, the call is dropped if the object is destroyed before.
    QTimer::singleShot(0, this, &DeviceInfo::rebuildNow);
}

void DeviceInfo::rebuildNow() {
    // Cleared before show_HW(), so that a message handled during the rebuild can schedule another
    // one.
    m_rebuildPending = false;
    if (m_tree) m_tree->show_HW();
}

}  // namespace comm
