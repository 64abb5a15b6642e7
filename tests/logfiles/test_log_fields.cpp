#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "logfiles/log_fields.h"
#include "logfiles/log_number.h"
#include "logfiles/log_text.h"
#include "shell/number_text.h"

using namespace logfiles;

namespace {

// Texts laid out as the fields of TAB-ended lines, with their bounds.
struct Fields {
    std::string text;
    std::vector<std::int32_t> bounds;  // the place before field 0, then each field's TAB
    std::vector<std::string> texts;

    explicit Fields(std::size_t reserve = 0) {
        // The creation line and header of a LOG file stand before the data.
        text = "Created: x\r\nheader\t\r\n";
        bounds.reserve(reserve + 1);
        texts.reserve(reserve);
        bounds.push_back(static_cast<std::int32_t>(text.size()) - 1);
    }
    void add(const std::string& field) {
        text += field;
        bounds.push_back(static_cast<std::int32_t>(text.size()));
        text += '\t';
        texts.push_back(field);
    }
    int count() const { return static_cast<int>(texts.size()); }
};

std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

using ReadLine = std::int64_t (*)(const char*, std::int64_t, std::int64_t, std::int64_t*,
                                  std::int32_t*, float*, int, int*, bool);
struct Way {
    const char* name;
    ReadLine read;
};
const Way kWays[] = {
    {"plain", detail::readLinePlain}, {"wide", detail::readLineWide}, {"chosen", readLine}};
bool skipped(const Way& way) {
    return way.read == detail::readLineWide && !detail::wideFieldsAvailable();
}

// Every way of reading the fields as one line gives, bit for bit, what
// readFloatField gives for the field's text (noNumber() where that is false),
// and the places of their TABs.
void expectSameAsReadFloatField(const Fields& f) {
    std::vector<float> expected(f.texts.size());
    for (std::size_t i = 0; i < f.texts.size(); ++i) {
        float v = 0.0f;
        const std::string& t = f.texts[i];
        expected[i] = readFloatField(t.data(), t.data() + t.size(), &v) ? v : noNumber();
    }
    const std::string line = f.text + "\r\n";
    const std::int64_t from = f.bounds[0] + 1;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        if (skipped(way)) continue;
        std::vector<float> got(f.texts.size(), 12345.0f);
        std::vector<std::int32_t> bounds(f.bounds.size(), -7);
        std::int64_t end = 0;
        int tabs = 0;
        const std::int64_t next =
            way.read(line.data(), static_cast<std::int64_t>(line.size()), from, &end, bounds.data(),
                     got.data(), f.count(), &tabs, true);
        ASSERT_EQ(next, static_cast<std::int64_t>(line.size()));
        ASSERT_EQ(end, static_cast<std::int64_t>(f.text.size()));
        ASSERT_EQ(tabs, f.count());
        EXPECT_EQ(bounds, f.bounds);
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (bitsOf(got[i]) != bitsOf(expected[i])) {
                ADD_FAILURE() << "field " << i << " \"" << f.texts[i] << "\": " << got[i] << " ("
                              << std::hex << bitsOf(got[i]) << "), expected " << expected[i] << " ("
                              << bitsOf(expected[i]) << ")";
                return;
            }
        }
    }
}

// A million values of every size written by the program's own number texts
// (the LOG writer's 7 digits, its cut decimals, 15 digits of older texts), on
// both decimal characters, some behind a blank as older files hold them.
TEST(LogFields, AMillionWrittenNumbersReadAsTheNumberReaderReadsThem) {
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<int> form(0, 9);
    std::uniform_int_distribution<int> decimals(0, 6);
    constexpr int kValues = 1000000;
    Fields f(kValues);
    char buffer[shell::kNumberTextCapacity];
    for (int i = 0; i < kValues; ++i) {
        const char decimal = i % 2 == 0 ? '.' : ',';
        double x = unit(random);
        switch (form(random)) {
            case 0:
                x *= std::pow(10.0, exponent(random));
                break;  // any size
            case 1:
                x = std::round(x * 1e6);
                break;  // whole numbers
            case 2:
                x *= 1e-4;
                break;  // near the exponent form
            case 3:
                x = 1000.0 * std::sin(1000.0 * x);
                break;  // channel readings
            default:
                x *= std::pow(10.0, exponent(random) % 8);
                break;  // the usual sizes
        }
        char* end;
        switch (i % 5) {
            case 0:
            case 1:
                end = shell::writeNumberText(buffer, static_cast<float>(x), 7, decimal);
                break;
            case 2:
                end = shell::writeCutNumberText(buffer, x, decimals(random), 7, 7, decimal);
                break;
            case 3:
                end = shell::writeNumberText(buffer, x, 15, decimal);
                break;
            default:
                buffer[0] = ' ';
                end = shell::writeNumberText(buffer + 1, static_cast<float>(x), 7, decimal);
                break;
        }
        f.add(std::string(buffer, end));
    }
    expectSameAsReadFloatField(f);
}

// The forms the fast way must leave to the full reader, and texts that are
// no number, in every place of a group of four fields (a CR or an LF is no
// field byte: it ends the line).
TEST(LogFields, EdgeFormsAndGarbageInEveryPlace) {
    const std::vector<std::string> forms = {"1E+20",
                                            "2.5E-05",
                                            "2,5E-05",
                                            "1e-40",
                                            "-1E+38",
                                            "1E39",
                                            "3.4028235e38",
                                            "-0",
                                            "-0.0",
                                            "0",
                                            "+0",
                                            "+3",
                                            "+.5",
                                            "-",
                                            "+",
                                            ".",
                                            ",",
                                            "",
                                            " ",
                                            "    ",
                                            "         ",
                                            " 7 ",
                                            "7 ",
                                            " -7",
                                            "5.",
                                            ".5",
                                            "-.5",
                                            "-5.",
                                            "00000000.5",
                                            "0.5234567",
                                            "-0.0001234",
                                            "12345678",
                                            "16777215",
                                            "16777216",
                                            "16777217",
                                            "99999999",
                                            "123456789",
                                            "1234.5678",
                                            "-9999999",
                                            "9.999999",
                                            "0.0000001",
                                            "12345678901234567890",
                                            "1.2.3",
                                            "1,234.5",
                                            "1..2",
                                            "--5",
                                            "-+5",
                                            "5-",
                                            "abc",
                                            "12abc",
                                            "1 2",
                                            "inf",
                                            "-inf",
                                            "nan",
                                            "E5",
                                            "1E",
                                            "1E+",
                                            "0x10",
                                            "\x01",
                                            "\xff",
                                            "\x80"
                                            "5",
                                            "5\x80"};
    Fields f;
    // Each form at each of the four places of a group, between numbers.
    for (int place = 0; place < 4; ++place) {
        for (const std::string& form : forms) {
            for (int k = 0; k < 4; ++k) f.add(k == place ? form : "-958.9243");
        }
    }
    // One field at a time too, so that the last fields are read one by one.
    for (const std::string& form : forms) f.add(form);
    expectSameAsReadFloatField(f);
}

// The first field of a text that starts with it has no eight bytes before its
// end: it is read the plain way, with the same result.
TEST(LogFields, FieldsAtTheVeryStartOfTheText) {
    const std::string text = "1\t-2.5\t3,25\t\t    \t7\t\r\n";
    const float expected[] = {1.0f, -2.5f, 3.25f, noNumber(), noNumber(), 7.0f};
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        if (skipped(way)) continue;
        std::int32_t bounds[7];
        float got[6];
        std::int64_t end = 0;
        int tabs = 0;
        way.read(text.data(), static_cast<std::int64_t>(text.size()), 0, &end, bounds, got, 6,
                 &tabs, true);
        ASSERT_EQ(tabs, 6);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bitsOf(got[i]), bitsOf(expected[i]));
        }
    }
}

// The line ends at the first CR LF, LF or CR, as nextLine has it, whatever
// else the bytes hold (a CR at the end of bytes that are not final ends
// nothing yet); of its TABs all are counted, and of the first ones the places
// and the fields they end are given, and nothing beyond.
TEST(LogFields, ReadLineFindsTheLineEndItsTabsAndItsFields) {
    std::mt19937 random(7);
    const char alphabet[] = "\t\t\t\r\n0123456789.-x ";
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> lengths(0, 300);
    for (int round = 0; round < 3000; ++round) {
        std::string text(static_cast<std::size_t>(lengths(random)), 'x');
        for (char& c : text) c = alphabet[pick(random)];
        if (round % 3 == 0) text += std::string(static_cast<std::size_t>(round % 100), '\t');
        const std::int64_t from = text.empty() ? 0 : round % static_cast<int>(text.size());
        const bool final = round % 4 != 1;
        if (!final && round % 8 == 1) text += "x\t\r";  // a CR LF the window may cut
        const QByteArray bytes(text.data(), static_cast<int>(text.size()));
        qsizetype expectedEnd = 0;
        const qsizetype expectedNext =
            nextLine(bytes.constData(), bytes.size(), from, &expectedEnd, final);
        std::vector<std::int32_t> expectedTabs;
        if (expectedNext >= 0) {
            for (qsizetype p = from; p < expectedEnd; ++p) {
                if (text[static_cast<std::size_t>(p)] == '\t') {
                    expectedTabs.push_back(static_cast<std::int32_t>(p));
                }
            }
        }
        const int capacity = round % 5 == 0 ? 3 : 700;
        for (const Way& way : kWays) {
            if (skipped(way)) continue;
            SCOPED_TRACE(::testing::Message() << way.name << ", round " << round);
            std::vector<std::int32_t> bounds(static_cast<std::size_t>(capacity) + 2, -7);
            std::vector<float> values(static_cast<std::size_t>(capacity) + 1, -7.0f);
            std::int64_t end = -5;
            int count = -1;
            const std::int64_t next =
                way.read(text.data(), static_cast<std::int64_t>(text.size()), from, &end,
                         bounds.data(), values.data(), capacity, &count, final);
            ASSERT_EQ(next, expectedNext);
            ASSERT_EQ(count, static_cast<int>(expectedTabs.size()));
            if (next < 0) continue;
            EXPECT_EQ(end, expectedEnd);
            EXPECT_EQ(bounds[0], from - 1);
            for (int i = 0; i < std::min(count, capacity); ++i) {
                const auto at = static_cast<std::size_t>(i);
                EXPECT_EQ(bounds[at + 1], expectedTabs[at]);
                const char* b = text.data() + bounds[at] + 1;
                float expected = 0.0f;
                if (!readFloatField(b, text.data() + bounds[at + 1], &expected)) {
                    expected = noNumber();
                }
                EXPECT_EQ(bitsOf(values[at]), bitsOf(expected)) << "field " << i;
            }
            // nothing behind the room
            EXPECT_EQ(bounds[static_cast<std::size_t>(capacity) + 1], -7);
            EXPECT_EQ(values[static_cast<std::size_t>(capacity)], -7.0f);
        }
    }
}

// Rows go to their channels' series; what is no number leaves its place, and
// nothing outside the rows' places changes.
TEST(LogFields, StoreRowsPutsEveryNumberInItsSeries) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int channels : {1, 8, 16, 20, 64, 320}) {
        for (int rowCount : {1, 3, 8, 13, 16, 64}) {
            if (rowCount * channels > 4096) continue;
            std::vector<float> rows(static_cast<std::size_t>(rowCount * channels));
            for (std::size_t i = 0; i < rows.size(); ++i) {
                rows[i] = percent(random) < 10 ? noNumber() : static_cast<float>(i) + 0.5f;
            }
            for (auto store : {detail::storeRowsPlain, detail::storeRowsWide, storeRows}) {
                if (store == detail::storeRowsWide && !detail::wideFieldsAvailable()) continue;
                SCOPED_TRACE(::testing::Message()
                             << channels << " channels, " << rowCount << " rows");
                constexpr int kFirst = 5;
                const int length = kFirst + rowCount + 3;
                std::vector<std::vector<float>> places(
                    static_cast<std::size_t>(channels),
                    std::vector<float>(static_cast<std::size_t>(length), -1.0f));
                std::vector<float*> series;
                for (auto& p : places) series.push_back(p.data());
                store(rows.data(), rowCount, channels, series.data(), kFirst);
                for (int c = 0; c < channels; ++c) {
                    for (int r = 0; r < length; ++r) {
                        const int row = r - kFirst;
                        float expected = -1.0f;
                        if (row >= 0 && row < rowCount) {
                            const float v = rows[static_cast<std::size_t>(row * channels + c)];
                            if (isNumber(v)) expected = v;
                        }
                        ASSERT_EQ(places[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)],
                                  expected)
                            << "channel " << c << " place " << r;
                    }
                }
            }
        }
    }
}

}  // namespace
