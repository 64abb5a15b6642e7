/*
 * Checks the conversion between unit codes and unit texts in both directions, first through a
 * table of arguments of mixed types and then by running every code through its single-byte
 * Windows-1252 text and back. The table runs under both decimal characters, and its expected
 * results do not depend on which one is set.
 */
#include <gtest/gtest.h>

#include "shell/codepage.h"
#include "shell/units.h"

using namespace shell;

namespace {
QString u16(const char16_t* text) { return QString::fromUtf16(text); }
}  // namespace

TEST(UnitCodeText, CodesAndTextsBothWays) {
    struct Case {
        const char* name;
        QVariant argument;
        QVariant result;  // invalid: the empty result
    } cases[] = {
        {"4", 4, u16(u"\u00B5A")},
        {"uA", u16(u"\u00B5A"), 4},
        {"text 2", QStringLiteral("2"), QStringLiteral("mV")},
        {"text 2.0", QStringLiteral("2.0"), QStringLiteral("mV")},
        {"text 2,0", QStringLiteral("2,0"), QStringLiteral("mV")},
        {"double 2", 2.0, QStringLiteral("mV")},
        {"-1", -1, QStringLiteral("nA")},
        {"0", 0, QString(QLatin1String(""))},
        {"empty text", QString(), 0},
        {"ma", QStringLiteral("ma"), QVariant()},
        {"mA", QStringLiteral("mA"), 18},
        {"uM", u16(u"\u00B5M"), 8},
        {"um", u16(u"\u00B5m"), 10},
        {"um2", u16(u"\u00B5m\u00B2"), 7},
        {"degC", u16(u"\u00B0C"), 9},
        {"19", 19, QVariant()},
        {"2.5", 2.5, QVariant()},
        {"text 19", QStringLiteral("19"), QVariant()},
        {"unknown", QStringLiteral("kg"), QVariant()},
    };
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QVariant r = UnitCodeText(c.argument, dc);
            // Validity is compared on its own because an invalid QVariant also reads as empty text
            // and as 0. Without this line, code 0, which gives a valid empty text, would look the
            // same as the unknown code 19.
            EXPECT_EQ(r.isValid(), c.result.isValid());
            EXPECT_EQ(r.toString(), c.result.toString());
            EXPECT_EQ(r.toInt(), c.result.toInt());
        }
    }
}

TEST(UnitCodeText, EveryCodeRoundTripsThroughItsSingleByteText) {
    for (int code = kFirstUnitCode; code <= kLastUnitCode; ++code) {
        SCOPED_TRACE(code);
        const QByteArray wire = toCp1252(unitText(code));
        EXPECT_FALSE(wire.contains('?'));
        EXPECT_EQ(unitCode(fromCp1252(wire)), code);
    }
    EXPECT_EQ(toCp1252(unitText(7)), QByteArray("\xB5m\xB2"));
    // The literal is split because a hex escape takes in every hex digit that follows, so "\xB0F"
    // would be read as one escape.
    EXPECT_EQ(toCp1252(unitText(13)), QByteArray("\xB0"
                                                 "F"));
    EXPECT_EQ(unitText(19), QString());
    EXPECT_EQ(unitCode(QStringLiteral("MV")), 0);
}
