/*
 * Turns raw channel values into calibrated ones, and unit codes and channel numbers into texts.
 * The tables hold singles, which the arithmetic here reads through decimalValue(), so that a typed
 * decimal enters it as that decimal. deviceTemperature() has to come first for a device, as
 * calibrate() takes its result for the compensation.
 */
#include "server/channel_tables.h"

#include <charconv>
#include <cmath>

namespace server {

double decimalValue(float v) {
    // Whole numbers (gains of 1, offsets of 0, 25 degrees) need no text.
    if (v == std::trunc(v) && std::fabs(v) < 16777216.0f) return v;
    // NaN and the infinities fail the test above and go back unchanged, without a detour through
    // text.
    if (!std::isfinite(v)) return v;
    char buf[32];
    // Without a precision, to_chars writes the shortest text that still reads back as the same
    // single, which 32 characters hold.
    const auto written = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, written.ptr, d);
    return d;
}

double deviceTemperature(const ChannelTables& t, int n, double x7) {
    const int i = ChannelTables::index(n, 7);
    return (x7 - decimalValue(t.chnOffset[i])) * decimalValue(t.chnGain[i]);
}

double calibrate(const ChannelTables& t, int n, int c, double x, double temperature) {
    const int i = ChannelTables::index(n, c);
    double v = (x - decimalValue(t.chnOffset[i])) * decimalValue(t.chnGain[i]);
    // Channel 8 is kept out because index 7, channel 8 of device 1, holds the normalization
    // temperature. With x 10, offset 0.5, gain 2, coefficient 2, normalization 25 and temperature
    // 30, v is 19 * exp(-0.1), about 17.19.
    if (c <= 7 && t.chnTC[i] != 0) {
        v *=
            std::exp(decimalValue(t.chnTC[i]) / 100.0 * (decimalValue(t.normTemp()) - temperature));
    }
    return v;
}

void ChannelTables::reset() {
    chnGain.fill(1.0f);
    chnOffset.fill(0.0f);
    chnUnit.fill(0.0f);
    chnName.fill(QString());
    chnSubtract.fill(0);
    chnWeight.fill(1.0f);
    chnTC.fill(0.0f);
    // Has to follow the fill, which sets this element to 0 as well.
    chnTC[kNormTempIndex] = kDefaultNormTemp;
}

bool ChannelTables::operator==(const ChannelTables& o) const {
    return chnGain == o.chnGain && chnOffset == o.chnOffset && chnUnit == o.chnUnit &&
           chnName == o.chnName && chnSubtract == o.chnSubtract && chnWeight == o.chnWeight &&
           chnTC == o.chnTC;
}

namespace {
struct UnitEntry {
    int code;
    const char16_t* text;
};
constexpr UnitEntry kUnits[] = {
    {-1, u"nA"},     {0, u""},    {1, u"mM"},       {2, u"\u00B5M"},  {3, u"mg%"},
    {4, u"\u00B5A"}, {17, u"pA"}, {18, u"\u00B0C"}, {19, u"\u00B0F"},
};
}  // namespace

QString designName(int device, int channel) {
    static const char* const kRoles[ChannelTables::kChannelsPerDevice] = {
        "blank1",   "glucose1", "lactate1",    "blank2",
        "glucose2", "lactate2", "temperature", "n samples"};
    if (device < 1 || device > ChannelTables::kDevices || channel < 1 ||
        channel > ChannelTables::kChannelsPerDevice) {
        return QString();
    }
    return QStringLiteral("#%1 %2").arg(device).arg(QLatin1String(kRoles[channel - 1]));
}

QString UnitText(double code) {
    for (const auto& u : kUnits) {
        if (code == u.code) return QString::fromUtf16(u.text);
    }
    return QString();
}

int unitCodeOf(const QString& text) {
    for (const auto& u : kUnits) {
        if (text == QString::fromUtf16(u.text)) return u.code;
    }
    // The empty text has code 0 too, so a caller cannot tell it from an unknown one.
    return 0;
}

}  // namespace server
