/*
 * Checks the calculation that takes one raw value through three stages: combination with a
 * secondary value, offset and gain conversion, and temperature correction. The fixture keeps the
 * settings, the recording buffer and the temperature columns, and hands them to Xform through an
 * environment of pointers. A stage that cannot produce a usable number passes its input on, so
 * many cases expect the value back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_transform.h"
#include "recording/data_buffer.h"

namespace {

using charts::ChartTables;
namespace slot = charts::pen_slot;

constexpr int kChart = 2;
constexpr int kPen = 1;

class PenTransform : public ::testing::Test {
protected:
    PenTransform() {
        tables.ResetChart(kChart);
        // The environment points at fixture members, so a test can change tempColumn or
        // primaryServer later and the next Xform call sees it.
        env.buffer = buffer.get();
        env.TempColumn = &tempColumn;
        env.PrimaryServer = &primaryServer;
        env.NormTemp = 25.0f;
    }
    // Only the listed slots are written. Others keep what an earlier case left, so a loop must set
    // each slot that varies between its cases.
    void set(std::initializer_list<std::pair<int, float>> values) {
        for (const auto& [s, v] : values) tables.setPenSettings(kChart, kPen, s, v);
    }
    float xform(float y, float secondary = 0.0f, qint32 row = 0) const {
        return charts::Xform(y, kChart, kPen, secondary, row, tables, env);
    }

    ChartTables tables;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    charts::TempColumnTable tempColumn{};
    QString primaryServer = QStringLiteral("Ryx_Server");
    charts::PenTransformEnv env;
};

TEST_F(PenTransform, SecondaryStage) {
    struct Case {
        float secUnit, op, weight, y, secondary, result;
    };
    // The weight scales the secondary value before the operator applies: adding gives 5 + 2 * 2 =
    // 9, multiplying gives 5 * (2 * 3) = 30.
    const Case cases[] = {
        {-1, 0, 1, 5, 2, 5},  // no secondary source, whatever the operator
        {-1, 3, 0, 5, 0, 5},
        {2, 0, 1, 5, 2, 3},              // subtract
        {2, 1, 2, 5, 2, 9},              // add B·w
        {2, 2, 3, 5, 2, 30},             // multiply
        {2, 3, 1, 5, 2, 2.5f},           // divide
        {2, 3, 1, 5, 0, 5},              // division by zero: stage left out
        {2, 4, 1, 5, 2, 25},             // exponent
        {2, 4, 1, -8, 0.5f, -8},         // no real power: left out
        {2, 2, 1, 1e30f, 1e30f, 1e30f},  // overflow: left out
        {2, 5, 1, 5, 2, 5},              // unknown operators leave y
        {2, 2.5f, 1, 5, 2, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " y " << c.y << " B " << c.secondary);
        set({{slot::kSecUnit, c.secUnit}, {slot::kOperator, c.op}, {slot::kWeight, c.weight}});
        EXPECT_FLOAT_EQ(xform(c.y, c.secondary), c.result);
    }
}

TEST_F(PenTransform, Conversion) {
    struct Case {
        float mode, offset, gain, y, result;
    };
    // Mode 2 subtracts the offset and then applies the gain: (1.5 - 1) * 10 = 5. Mode 1 only
    // subtracts, and modes 0 and 3 do nothing. The last case would reach 1e60, beyond the float
    // range, so y stays.
    const Case cases[] = {{2, 1, 10, 1.5f, 5},
                          {1, 1, 10, 1.5f, 0.5f},
                          {3, 1, 10, 1.5f, 1.5f},
                          {0, 1, 10, 1.5f, 1.5f},
                          {2, 0, 1e30f, 1e30f, 1e30f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        set({{slot::kConversion, c.mode}, {slot::kOffset, c.offset}, {slot::kGain, c.gain}});
        EXPECT_FLOAT_EQ(xform(c.y), c.result);
    }
}

TEST_F(PenTransform, StagesRunInOrderSecondaryConversionTemperature) {
    tempColumn[1] = {4, 2};
    buffer->setRawData(4, 2, 7, 30.0f);
    set({{slot::kSecUnit, 1},
         {slot::kOperator, 1},
         {slot::kWeight, 1},  // + 2
         {slot::kConversion, 2},
         {slot::kOffset, 2},
         {slot::kGain, 20},  // (y - 2) * 20
         {slot::kTempCorrection, 1},
         {slot::kTempCoeff, 2},
         {slot::kUnit, 1}});
    // The value goes 5 + 2 = 7, then (7 - 2) * 20 = 100, then times exp(0.02 * (25 - 30)), about
    // 90.48. Another order of stages would give a different number.
    EXPECT_NEAR(xform(5, 2, 7), 100.0 * std::exp(-0.1), 1e-4);
}

TEST_F(PenTransform, TemperatureCorrection) {
    // Each entry is a column and a sub-index, indexed by device number, and must match the places
    // filled through setRawData below.
    tempColumn[1] = {4, 2};
    tempColumn[2] = {8, 1};
    const qint32 row = 12;
    buffer->setRawData(4, 2, row, 30.0f);  // device 1, channels 1..8
    buffer->setRawData(6, 2, row, 20.0f);  // device 1, channels 9..16 of a Ryx unit
    buffer->setRawData(8, 1, row, 25.0f);  // device 2 at the normalization temperature
    const double warm = 100.0 * std::exp(0.02 * (25.0 - 30.0));  // 90.4837
    // A reading below the normalization temperature raises the value, here to about 110.52.
    const double cool = 100.0 * std::exp(0.02 * (25.0 - 20.0));

    struct Case {
        const char* name;
        float unit, advRow, channel, coeff;
        QString server;
        qint32 row;
        double result;
    };
    const QString ryx = QStringLiteral("Ryx_Server");
    // The device is the unit, or the advanced row when the unit is 0, or device 1 when both are 0.
    // Channels above 8 move two columns on only if the server name contains "Ryx_" with that exact
    // case. A device or row out of range leaves 100.
    const Case cases[] = {
        {"example", 1, 0, 1, 2, ryx, row, warm},
        {"at_norm_temperature", 2, 0, 1, 2, ryx, row, 100},
        {"no_coefficient", 1, 0, 1, 0, ryx, row, 100},
        {"ryx_channel9_two_columns_on", 1, 0, 9, 2, ryx, row, cool},
        {"ryx_channel8", 1, 0, 8, 2, ryx, row, warm},
        {"ryx_inside_a_longer_name", 1, 0, 9, 2, QStringLiteral("myRyx_Server2"), row, cool},
        {"other_server_channel9", 1, 0, 9, 2, QStringLiteral("Other"), row, warm},
        {"lower_case_is_another_server", 1, 0, 9, 2, QStringLiteral("ryx_server"), row, warm},
        {"device_from_advanced_row", 0, 2, 1, 2, ryx, row, 100},
        {"no_device_means_device1", 0, 0, 1, 2, ryx, row, warm},
        {"device5_outside_the_table", 5, 0, 1, 2, ryx, row, 100},
        {"row_outside_the_buffer", 1, 0, 1, 2, ryx, 28801, 100},
        {"negative_row", 1, 0, 1, 2, ryx, -1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        primaryServer = c.server;
        set({{slot::kTempCorrection, 1},
             {slot::kTempCoeff, c.coeff},
             {slot::kUnit, c.unit},
             {slot::kAdvRow, c.advRow},
             {slot::kChannel, c.channel}});
        EXPECT_NEAR(xform(100, 0, c.row), c.result, 1e-4);
    }
}

TEST_F(PenTransform, ATemperatureColumnOutsideTheBufferLeavesTheValue) {
    // Column 80 gets a real reading, so falling back to it instead of skipping the correction
    // would change the result and fail the test.
    tempColumn[1] = {80, 2};  // channels 9..16 would read column 82
    buffer->setRawData(80, 2, 0, 30.0f);
    set({{slot::kTempCorrection, 1}, {slot::kTempCoeff, 2}, {slot::kUnit, 1}, {slot::kChannel, 9}});
    EXPECT_FLOAT_EQ(xform(100), 100);
    // Here the column is valid but sub-index 0 is not; channel 1 keeps the two-column shift out of
    // the case.
    tempColumn[1] = {4, 0};
    set({{slot::kChannel, 1}});
    EXPECT_FLOAT_EQ(xform(100), 100);
}

TEST_F(PenTransform, ChartOrPenOutsideTheTablesGivesTheValueUnchanged) {
    set({{slot::kConversion, 1}, {slot::kOffset, 3}});
    // This valid call proves the conversion is active (10 - 3 = 7), so the 10s below show that the
    // chart or pen number was refused.
    EXPECT_FLOAT_EQ(xform(10), 7);
    EXPECT_FLOAT_EQ(charts::Xform(10, 25, kPen, 0, 0, tables, env), 10);
    EXPECT_FLOAT_EQ(charts::Xform(10, 0, kPen, 0, 0, tables, env), 10);
    EXPECT_FLOAT_EQ(charts::Xform(10, kChart, 4, 0, 0, tables, env), 10);
    EXPECT_FLOAT_EQ(charts::Xform(10, kChart, -1, 0, 0, tables, env), 10);
}

}  // namespace
