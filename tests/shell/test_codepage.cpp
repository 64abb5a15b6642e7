/*
 * Checks that fromCp1252 and toCp1252 undo each other for all 256 byte values, and that characters
 * outside the code page become "?".
 */
#include <gtest/gtest.h>

#include "shell/codepage.h"

using namespace shell;

TEST(Codepage, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = fromCp1252(all);
    // One character per byte, including the five that Windows-1252 leaves undefined.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
}

TEST(Codepage, UnitCharactersAreSingleBytes) {
    // The literals below are split after the escape because a following "A" or "C" would be read
    // as another hex digit.
    struct Case {
        const char16_t* text;
        QByteArray bytes;
    } cases[] = {
        {u"\u00B5A", QByteArray("\xB5" "A")},
        {u"\u00B0C", QByteArray("\xB0" "C")},
        {u"cm\u00B2", QByteArray("cm\xB2")},
        {u"\u20AC", QByteArray("\x80")},
        {u"\u4E2D", QByteArray("?")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(toCp1252(QString::fromUtf16(c.text)), c.bytes);
    }
}
