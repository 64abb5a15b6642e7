/*
 * Pins down the rules behind a settings dialog without building one. checkNumberField takes a
 * field's text, the caret, a fallback value and the locale's decimal characters, and hands back a
 * value or a replacement text with its caret. temperatureUnitSwitch takes the chosen unit text,
 * the present unit code and an offset and gain, and hands back the converted pair or nothing. The
 * unit tests read a temperature as (raw - offset) * gain.
 */
#include <gtest/gtest.h>

#include "server/channel_tables.h"
#include "server/settings_dialog_rules.h"

using namespace server;

TEST(NumberFieldCheck, NumbersGoToTheTableAnythingElseLosesTheTypedCharacter) {
    struct Case {
        const char* name;
        shell::DecimalChars dc;
        const char* text;
        int caret;
        std::optional<float> value;
        const char* shown;  // nullptr: the field keeps its text
        // Compared only when shown is set; the zeros in the other rows are fillers.
        int caret2;
    };
    const auto point = shell::DecimalChars::point();
    const auto comma = shell::DecimalChars::comma();
    const Case cases[] = {
        {"number", point, "1.5", 3, 1.5f, nullptr, 0},
        {"minus in front", point, "-5", 1, -5.0f, nullptr, 0},
        {"locale comma", comma, "2,25", 4, 2.25f, nullptr, 0},
        {"other decimal accepted", comma, "2.25", 4, 2.25f, nullptr, 0},
        {"exponent", point, "1E3", 3, 1000.0f, nullptr, 0},
        {"letter at the end", point, "12a", 3, std::nullopt, "12", 2},
        {"letter in the middle", point, "1x2", 2, std::nullopt, "12", 1},
        {"lone minus", point, "-", 1, std::nullopt, "", 0},
        {"lone decimal", point, ".", 1, std::nullopt, "", 0},
        {"empty field", point, "", 0, std::nullopt, nullptr, 0},
        {"beyond single range", point, "1E39", 4, std::nullopt, "7", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is the fallback. Dropping the character before the caret turns "12a" with caret 3 into
        // "12" with caret 2, but 1E39 is well formed and merely too large for a float, so that row
        // expects "7" instead.
        const NumberFieldCheck r = checkNumberField(QLatin1String(c.text), c.caret, 7.0f, c.dc);
        EXPECT_EQ(r.value, c.value);
        if (c.shown) {
            ASSERT_TRUE(r.text.has_value());
            EXPECT_EQ(*r.text, QLatin1String(c.shown));
            EXPECT_EQ(r.caret, c.caret2);
        } else {
            // The empty field also ends here, with neither a value nor a new text.
            EXPECT_FALSE(r.text.has_value());
        }
    }
}

TEST(NumberFieldCheck, FieldTextsReadBackAsTheSameSingle) {
    for (const float v : {0.0f, 1.0f, 0.1f, -17.777f, 1.2345678f, 3.4e38f, 1e-20f}) {
        SCOPED_TRACE(v);
        for (const auto& dc : {shell::DecimalChars::point(), shell::DecimalChars::comma()}) {
            // 99 is not among the values, so a result taken from the fallback cannot pass for a
            // round trip.
            const NumberFieldCheck r = checkNumberField(fieldText(v, dc), 0, 99.0f, dc);
            ASSERT_TRUE(r.value.has_value());
            EXPECT_EQ(*r.value, v);
        }
    }
}

TEST(TemperatureUnitSwitch, KeepsTheShownTemperatureAtAnyGain) {
    const QString c = UnitText(kUnitCelsius);
    const QString f = UnitText(kUnitFahrenheit);
    struct Case {
        double offset, gain;
    };
    for (const Case& start : {Case{0, 1}, Case{0, 2}, Case{1.5, 0.5}, Case{-3, 4}}) {
        SCOPED_TRACE(start.gain);
        // Fahrenheit is celsius * 1.8 + 32, so the gain grows by 1.8 and the offset falls by 32 /
        // (1.8 * gain): offset 1.5 and gain 0.5 become -34.055 and 0.9.
        const auto toF = temperatureUnitSwitch(f, kUnitCelsius, {start.offset, start.gain});
        ASSERT_TRUE(toF.has_value());
        EXPECT_NEAR(toF->gain, start.gain * 1.8, 1e-12);
        for (const double raw : {-10.0, 0.0, 25.0, 37.5}) {
            const double celsius = (raw - start.offset) * start.gain;
            // An offset error reaches the reading multiplied by the new gain, hence the scaled
            // tolerance below; 1e-9 covers floating-point rounding.
            const double fahrenheit = (raw - toF->offset) * toF->gain;
            // The offset is cut to three decimals.
            EXPECT_NEAR(fahrenheit, celsius * 1.8 + 32, 0.001 * toF->gain + 1e-9);
        }
        const auto back = temperatureUnitSwitch(c, kUnitFahrenheit, *toF);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->gain, start.gain, 1e-12);
        // Both directions cut the offset, so the tolerance is twice 0.001.
        EXPECT_NEAR(back->offset, start.offset, 0.002);
    }
}

TEST(TemperatureUnitSwitch, CasesOfTheUnitList) {
    const QString c = UnitText(kUnitCelsius);
    const QString f = UnitText(kUnitFahrenheit);
    // Gain 1: offset -17.777, gain 1.8, and back to 0 and 1.
    const auto toF = temperatureUnitSwitch(f, kUnitCelsius, {0, 1});
    ASSERT_TRUE(toF.has_value());
    // -32 / 1.8 is -17.7777..., which rounding would turn into -17.778.
    EXPECT_DOUBLE_EQ(toF->offset, -17.777);
    EXPECT_DOUBLE_EQ(toF->gain, 1.8);
    const auto back = temperatureUnitSwitch(c, kUnitFahrenheit, *toF);
    ASSERT_TRUE(back.has_value());
    // The 0.0007... lost on the way out must not come back as a small offset.
    EXPECT_DOUBLE_EQ(back->offset, 0.0);
    EXPECT_DOUBLE_EQ(back->gain, 1.0);
    // Gain 2: the offset moves by half as much.
    const auto toF2 = temperatureUnitSwitch(f, kUnitCelsius, {0, 2});
    EXPECT_DOUBLE_EQ(toF2->offset, -8.888);
    EXPECT_DOUBLE_EQ(toF2->gain, 3.6);
    const auto back2 = temperatureUnitSwitch(c, kUnitFahrenheit, *toF2);
    EXPECT_DOUBLE_EQ(back2->offset, 0.0);
    EXPECT_DOUBLE_EQ(back2->gain, 2.0);
    // Already Fahrenheit, or Celsius chosen on a Celsius channel: nothing.
    EXPECT_FALSE(temperatureUnitSwitch(f, kUnitFahrenheit, {1, 2}).has_value());
    EXPECT_FALSE(temperatureUnitSwitch(c, kUnitCelsius, {1, 2}).has_value());
    EXPECT_FALSE(temperatureUnitSwitch(QStringLiteral("nA"), kUnitFahrenheit, {1, 2}).has_value());
    // A channel without unit converts as from Celsius.
    EXPECT_TRUE(temperatureUnitSwitch(f, 0, {0, 1}).has_value());
    // Gain 0: no division by it; the offset stays.
    const auto zero = temperatureUnitSwitch(f, kUnitCelsius, {3, 0});
    // The shift 32 / (1.8 * gain) has no value at gain 0.
    EXPECT_DOUBLE_EQ(zero->offset, 3.0);
    EXPECT_DOUBLE_EQ(zero->gain, 0.0);
}
