#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace server {

// The calibration and description of all 64 channels of the eight devices.
// Channel c (1..8) of device d (1..8) sits at index 8*(d-1) + c-1. Per device,
// channels 1..6 are currents, 7 the temperature and 8 the sample count.
struct ChannelTables {
    static constexpr int kDevices = 8;
    static constexpr int kChannelsPerDevice = 8;
    static constexpr int kChannels = kDevices * kChannelsPerDevice;
    // chnTC at this index holds the normalization temperature in degrees, not
    // a coefficient.
    static constexpr int kNormTempIndex = 7;
    static constexpr float kDefaultNormTemp = 25.0f;

    std::array<float, kChannels> chnGain{};
    std::array<float, kChannels> chnOffset{};
    std::array<float, kChannels> chnUnit{};
    std::array<QString, kChannels> chnName{};
    std::array<int16_t, kChannels> chnSubtract{};
    std::array<float, kChannels> chnWeight{};
    std::array<float, kChannels> chnTC{};

    ChannelTables() { reset(); }

    // The start values: gains and weights 1, normalization temperature 25, the
    // rest 0 or empty.
    void reset();

    static constexpr int index(int device, int channel) {
        return kChannelsPerDevice * (device - 1) + channel - 1;
    }
    static constexpr bool validIndex(int i) { return i >= 0 && i < kChannels; }

    float normTemp() const { return chnTC[kNormTempIndex]; }
    void setNormTemp(float t) { chnTC[kNormTempIndex] = t; }

    bool operator==(const ChannelTables& o) const;
    bool operator!=(const ChannelTables& o) const { return !(*this == o); }
};

// A Single of the tables as the decimal number it stands for: the double
// nearest to its shortest text. The tables hold what was typed or read from a
// file, such as an offset of -2.11; its binary form (-2.1099999) would reach
// the last decimal of a reading that is cut rather than rounded.
double decimalValue(float v);

// The calibrated temperature of a device from its channel 7 value: offset and
// gain, no subtraction, no compensation.
double deviceTemperature(const ChannelTables& tables, int device, double x7);

// Offset, gain and, on channels 1..7 with a coefficient, the temperature
// compensation of value x of channel c (1..8) of device n, its subtraction
// already done. `temperature` is deviceTemperature() of the device.
double calibrate(const ChannelTables& tables, int device, int channel, double x,
                 double temperature);

// The name the settings window shows for channel c (1..8) of device d (1..8)
// before the tables name it: "#" d, a blank and the channel's usual role
// ("blank1", "glucose1", "lactate1", "blank2", "glucose2", "lactate2",
// "temperature", "n samples"); "" outside.
QString designName(int device, int channel);

// Unit codes of the channel tables and their texts: -1 "nA", 0 none, 1 "mM",
// 2 "µM", 3 "mg%", 4 "µA", 17 "pA", 18 "°C", 19 "°F". Any other code has no
// text.
QString UnitText(double code);
// The code of a unit text (exact comparison); 0 for a text not in the table.
int unitCodeOf(const QString& text);

}  // namespace server
