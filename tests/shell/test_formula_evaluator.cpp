/*
 * Exercises the formula evaluator through text: EvaluateFormula takes a formula, a FormulaSources
 * and the locale's decimal characters and returns the result as text, empty when there is no
 * value. FakeSources supplies pens and script variables from plain members that a test fills in
 * first, and runOnBothLocales repeats a table of cases with "." and "," exchanged. IsWholeFormula
 * is checked for telling formulas from labels, and ApplyOperator and EvaluateFlat are called
 * directly on text that already holds operator tokens.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "shell/formula_evaluator.h"

using namespace shell;

namespace {

// Chart windows with pens and the script variables, as the evaluator sees them.
struct FakeSources : FormulaSources {
    struct Pen {
        int chart;
        int pen;
        QString name;
        double value;
        // 0 means the pen is not drawn, and its name then has no value in a formula.
        float drawFlag = 1.0f;
        // 0 reads the pen at rows(); another value names the row of points that holds its
        // position.
        float advancedRow = 0.0f;
    };
    // Pens may be listed for a window above this count; the evaluator must not find them.
    int charts = 2;
    int newestRow = 7;
    std::vector<Pen> pens;
    std::map<int, int> points;  // advanced-data row -> newest point
    // Slots 0 to 3 hold A to D, and A2 lies at 4 + 2. The contents are text, not numbers.
    std::array<QString, kScriptVarCount> vars;
    // Mutable because getG is const; it keeps the positions in call order and is not cleared
    // between evaluations.
    mutable std::vector<int> positionsAsked;

    const Pen* find(int chart, int pen) const {
        for (const Pen& p : pens) {
            if (p.chart == chart && p.pen == pen) return &p;
        }
        return nullptr;
    }
    int chartCount() const override { return charts; }
    float penSetting(int chart, int pen, int slot) const override {
        const Pen* p = find(chart, pen);
        // An unknown pen reads 0 in the draw flag slot too, so it counts as not drawn.
        if (!p) return 0.0f;
        if (slot == kPenDrawFlagSlot) return p->drawFlag;
        if (slot == kPenAdvancedRowSlot) return p->advancedRow;
        return 0.0f;
    }
    QString penName(int chart, int pen) const override {
        const Pen* p = find(chart, pen);
        return p ? p->name : QString();
    }
    int rows() const override { return newestRow; }
    std::optional<int> advPoints(int row) const override {
        const auto it = points.find(row);
        // A missing row is reported as nothing rather than as point 0, which would be a
        // valid-looking position.
        if (it == points.end()) return std::nullopt;
        return it->second;
    }
    std::optional<double> getG(int chart, int pen, int position) const override {
        positionsAsked.push_back(position);
        const Pen* p = find(chart, pen);
        // A test sets NaN to play a window that does not answer. The position is recorded before
        // this check, so failed requests are listed as well.
        if (!p || std::isnan(p->value)) return std::nullopt;
        return p->value;
    }
    QString scriptVar(int index) const override {
        return index >= 0 && index < kScriptVarCount ? vars[static_cast<size_t>(index)] : QString();
    }
};

// The same case on a "," locale: "." and "," swapped in formula and result.
QString swapDecimal(QString text) {
    // Both characters are exchanged in one pass; two replacements in a row would turn them all
    // into the same one.
    for (QChar& c : text) {
        if (c == QLatin1Char('.')) {
            c = QLatin1Char(',');
        } else if (c == QLatin1Char(',')) {
            c = QLatin1Char('.');
        }
    }
    return text;
}

// Results are compared as text, so digits, exponent form and trailing zeros all count.
struct Case {
    const char* formula;
    const char* result;  // written for a "." locale; "" for no value
};

// Only the formula and the result are swapped. Variable texts in the sources reach both runs
// unchanged, so they must not contain a decimal character.
void runOnBothLocales(const FakeSources& sources, const std::vector<Case>& cases) {
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        const bool comma = dc.decimal == QLatin1Char(',');
        for (const Case& c : cases) {
            QString formula = QString::fromUtf8(c.formula);
            QString expected = QLatin1String(c.result);
            if (comma) {
                // The case "1,5" becomes "1.5" here and still expects no value: the evaluator
                // takes only the locale's own decimal, whereas checkNumberField accepts either.
                formula = swapDecimal(formula);
                expected = swapDecimal(expected);
            }
            SCOPED_TRACE(
                QStringLiteral("\"%1\" on \"%2\"").arg(formula).arg(dc.decimal).toStdString());
            EXPECT_EQ(EvaluateFormula(formula, sources, dc), expected);
        }
    }
}

}  // namespace

TEST(EvaluateFormula, OperatorsAndTheirOrder) {
    // Equal operators run from left to right, powers included: 2^3^2 is 8^2 = 64, not 2^9. A
    // leading minus comes after the power, so -2^2 is -4. Results carry 15 significant digits,
    // which is why 0.1+0.2 reads 0.3.
    runOnBothLocales(FakeSources{}, {
                                        {"", ""},
                                        {"   ", ""},
                                        {"1+2*3", "7"},
                                        {"1 + 2 * 3", "7"},
                                        {"8/2*4", "16"},
                                        {"2^3^2", "64"},
                                        {"-2^2", "-4"},
                                        {"2*-3", "-6"},
                                        {"2--3", "5"},
                                        {"--2", "2"},
                                        {"1-2-3", "-4"},
                                        {"0.1+0.2", "0.3"},
                                        {"1/3", "0.333333333333333"},
                                        {"1+", ""},
                                        {"*2", ""},
                                        {"2*", ""},
                                        {"1-", ""},
                                    });
}

// A minus after "^" or "/" negates the operand after it.
TEST(EvaluateFormula, MinusAfterPowerOrDivideNegatesTheOperand) {
    // The minus binds to the operand alone, before the power or division: 2^-3^2 is 0.125^2 =
    // 0.015625, and 8/-2*4 is -4*4 = -16. Two minuses cancel, so 2^--3 is 8. LOG(1) is 0, so
    // dividing by its negative gives no value.
    runOnBothLocales(FakeSources{}, {
                                        {"2^-3", "0.125"},
                                        {"2/-4", "-0.5"},
                                        {"2^(-3)", "0.125"},
                                        {"2^-(1+2)", "0.125"},
                                        {"2^-(0-3)", "8"},
                                        {"2/-(1+1)", "-1"},
                                        {"4^-.5", "0.5"},
                                        {"1-2^-1", "0.5"},
                                        {"8/-2*4", "-16"},
                                        {"2^-3^2", "0.015625"},
                                        {"2^--3", "8"},
                                        {"1/-LOG(1)", ""},
                                        {"2^-", ""},
                                        {"E^-LOG(2)", "0.5"},
                                    });
}

TEST(EvaluateFormula, ParenthesesAndImpliedProducts) {
    // A product is implied in front of an opening parenthesis but not after a closing one: 2(3) is
    // 6, while (2)3 has no value. Unbalanced or empty parentheses spoil the whole formula.
    runOnBothLocales(FakeSources{}, {
                                        {"2(3)", "6"},
                                        {"(2)(3)", "6"},
                                        {"((1+2)*(3+4))", "21"},
                                        {"(2)3", ""},
                                        {"()", ""},
                                        {")(", ""},
                                        {"(1", ""},
                                        {"1)", ""},
                                        {"(1+)", ""},
                                    });
}

TEST(EvaluateFormula, NumbersAndExponents) {
    // A sign right after the E belongs to the exponent, so 1E+5+1 is 100000 + 1. A number standing
    // alone is not formatted like a computed one: 5.0 keeps its zero and 1E5 reads 1E+5, while the
    // product 1E-5*2 reads 2E-05 with two exponent digits. Overflow gives no value, whether typed
    // as 1E400 or computed as 10^400.
    runOnBothLocales(FakeSources{}, {
                                        {"1E5", "1E+5"},
                                        {"1E-5*2", "2E-05"},
                                        {"1E+5", "1E+5"},
                                        {"1E+20*2", "2E+20"},
                                        {"1E+5+1", "100001"},
                                        {"1e15*1", "1E+15"},
                                        {".5", "0.5"},
                                        {"5.", "5"},
                                        {"5.0", "5.0"},
                                        {"1.2.3", ""},
                                        {"1,5", ""},
                                        {"1.5+2.5", "4"},
                                        {"1.", "1"},
                                        {"E5", ""},
                                        {"E", ""},
                                        {"1E400", ""},
                                        {"10^400", ""},
                                    });
}

TEST(EvaluateFormula, FunctionsAndConstants) {
    // LOG is the natural logarithm, as E^-LOG(2) = 0.5 above shows. SINCOS0 is sin(1), but COSSIN0
    // has no value, which fits COS being applied before SIN and meeting a token instead of a
    // number. PI goes in with 15 digits: twice 3.14159265358979 ends in 58, where the full
    // constant would round to 59. A negative base with a fractional exponent has no real result.
    runOnBothLocales(FakeSources{}, {
                                        {"LOG(0)", ""},
                                        {"LOG(-1)", ""},
                                        {"1/0", ""},
                                        {"LOG(1)", "0"},
                                        {"sin(0)", "0"},
                                        {"SIN0.5", "0.479425538604203"},
                                        {"SIN(0.5)", "0.479425538604203"},
                                        {"SINCOS0", "0.841470984807897"},
                                        {"COSSIN0", ""},
                                        {"PI", "3.14159265358979"},
                                        {"2PI", "6.28318530717958"},
                                        {"E^1", "2.71828182845905"},
                                        {"2SIN(PI/2)", "2"},
                                        {"(-8)^(1/3)", ""},
                                        {"X", ""},
                                        {"1+X", ""},
                                    });
}

TEST(EvaluateFormula, ScriptVariables) {
    FakeSources s;
    s.vars[0] = QStringLiteral("5");      // A
    s.vars[1] = QStringLiteral("3");      // B
    s.vars[2] = QStringLiteral("-3");     // C
    s.vars[3] = QStringLiteral("1E+20");  // D
    s.vars[4 + 2] = QStringLiteral("7");  // A2
    // A variable is put in as text, so its neighbours decide the meaning: B2 joins 3 and 2 into
    // 32, while 2B and AB are products. The minus in C survives this, making 2^-C equal 2^3, and
    // so does the exponent sign in D.
    runOnBothLocales(s, {
                            {"B2", "32"},
                            {"2B", "6"},
                            {"A2", "7"},
                            {"AB", "15"},
                            {"a+b", "8"},
                            {"2^-C", "8"},
                            {"D*2", "2E+20"},
                            {"A1", ""},  // empty variable: nothing is left of it
                            {"A1+1", "1"},
                        });
}

// A whole formula has a value and keeps its names apart from its numbers; a
// variable or PI glued to a number, or numbers apart only by blanks, make a
// label that the evaluator would still read.
TEST(IsWholeFormula, NamesGluedToNumbersMakeALabel) {
    FakeSources s;
    s.vars[0] = QStringLiteral("5");  // A
    s.vars[1] = QStringLiteral("3");  // B
    s.vars[4 + 2] = QStringLiteral("7");  // A2
    // C1 looks like a script variable, but as a drawn pen it is a name of its own, so "c1" is
    // whole although "D4" is a label. "C" alone stays without a value because its variable is
    // empty.
    s.pens = {{1, 0, QStringLiteral("C1"), 2.0}, {1, 1, QStringLiteral("GL"), 4.0}};
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        // Numbers, variables alone, expressions.
        {"12", true}, {"1.5", true}, {"1E5", true}, {"-3", true}, {"A", true}, {"A2", true},
        {"a+1", true}, {"2B", true}, {"AB", true}, {"(A+1)*2", true}, {"SIN(0)", true},
        {"PI", true}, {"2PI", true}, {"E^1", true}, {"A E^1", true},
        // A drawn pen's name is a name, digits and all; one glued to a letter too.
        {"c1", true}, {"GLA", true}, {"c1*2", true},
        // Labels: a variable or PI glued to a number.
        {"B2", false}, {"D4", false}, {"A12", false}, {"PI2", false}, {"B.5", false},
        {"BE5", false}, {"B 2", false}, {"A2 3", false},
        // Numbers apart only by blanks.
        {"1 2", false}, {"1 .5", false},
        // No value: not a formula at all.
        {"", false}, {"C", false}, {"A3", false}, {"D4+", false}, {"sample", false},
    };
    for (const DecimalChars& dc : {DecimalChars::point(), DecimalChars::comma()}) {
        for (const auto& c : cases) {
            QString text = QString::fromLatin1(c.text);
            // Swapped here instead of through runOnBothLocales, since the answer is a yes or no
            // and not a text.
            if (dc.decimal == QLatin1Char(',')) text = swapDecimal(text);
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(IsWholeFormula(text, s, dc), c.whole);
        }
    }
}

TEST(EvaluateFormula, DrawnPensGiveTheirNewestValue) {
    FakeSources s;
    // 0.1f widened to double is 0.100000001490116, so the first case shows that the pen's value is
    // not tidied up to 0.1. Names match in either letter case, as glc and BIG do. OFF has draw
    // flag 0, Closed sits in a window beyond the count, and T 1 contains a blank; none of them
    // yields a value.
    s.pens = {
        {1, 0, QStringLiteral("GLC"), static_cast<double>(0.1f)},
        {1, 1, QStringLiteral("OFF"), 5.0, 0.0f},
        {2, 3, QStringLiteral("Big"), 1e20},
        {2, 2, QStringLiteral("Neg"), -4.0},
        {3, 0, QStringLiteral("Closed"), 1.0},  // no chart window 3
        {2, 1, QStringLiteral("T 1"), 1.0},
    };
    runOnBothLocales(s, {
                            {"GLC", "0.100000001490116"},
                            {"glc*10", "1.00000001490116"},
                            {"OFF", ""},
                            {"BIG*2", "2E+20"},
                            {"2^NEG", "0.0625"},
                            {"2^-NEG", "16"},
                            {"Closed", ""},
                            {"T 1", ""},
                        });
}

TEST(EvaluateFormula, PenNamesMatchAsPlainSubstrings) {
    FakeSources s;
    s.pens = {{1, 0, QStringLiteral("IN"), 1.0}};
    s.vars[2] = QStringLiteral("4");  // C
    // The pen IN is found inside SIN and replaced first, which leaves a stray S and no value. Pen
    // names therefore win over function names.
    runOnBothLocales(s, {{"SIN(1)", ""}, {"IN+1", "2"}});

    FakeSources t;
    t.pens = {{1, 0, QStringLiteral("GL"), 2.0}};
    t.vars[2] = QStringLiteral("4");  // C
    // GL is taken out of GLC and the remaining C is read as the variable: 2 * 4 = 8.
    runOnBothLocales(t, {{"GLC", "8"}});
}

TEST(EvaluateFormula, PenPositionComesFromItsAdvancedRow) {
    FakeSources s;
    // Different from the 9 stored for row 3, so the recorded positions tell the two sources apart:
    // RAW has row 0 and uses 42, FIT has row 3 and uses 9.
    s.newestRow = 42;
    s.points = {{3, 9}};
    s.pens = {
        {1, 0, QStringLiteral("RAW"), 1.0},
        {1, 1, QStringLiteral("FIT"), 2.0, 1.0f, 3.0f},
        {1, 2, QStringLiteral("LOST"), 3.0, 1.0f, 70.0f},
        {1, 3, QStringLiteral("MUTE"), std::nan("")},
    };
    // Called directly rather than through runOnBothLocales, whose second run would add its own
    // positions to the record.
    EXPECT_EQ(EvaluateFormula(QStringLiteral("RAW+FIT"), s, DecimalChars::point()),
              QLatin1String("3"));
    // Checks order and number of requests at once. It has to come before the evaluations below,
    // because MUTE is asked for its value too and would lengthen the list.
    EXPECT_EQ(s.positionsAsked, (std::vector<int>{42, 9}));
    // A row outside the table, or a window that does not answer: no value.
    EXPECT_EQ(EvaluateFormula(QStringLiteral("LOST"), s, DecimalChars::point()), QString());
    EXPECT_EQ(EvaluateFormula(QStringLiteral("MUTE"), s, DecimalChars::point()), QString());
}

TEST(EvaluateFormula, InternalTokensCannotBeTyped) {
    FakeSources s;
    // The character that stands for addition inside the evaluator, not the "+" a user types.
    const QString plus{QChar(formula::kPlus)};
    EXPECT_EQ(
        EvaluateFormula(QStringLiteral("1") + plus + QStringLiteral("2"), s, DecimalChars::point()),
        QString());
    // Variable texts are inserted into the formula, so they are a second way for a token to get in
    // and must be refused as well.
    s.vars[0] = plus;
    EXPECT_EQ(EvaluateFormula(QStringLiteral("A"), s, DecimalChars::point()), QString());
}

TEST(ApplyOperator, AppliesOneTokenThroughout) {
    using namespace formula;
    // ApplyOperator and EvaluateFlat take just the decimal character, not a whole DecimalChars.
    const QChar dot = QLatin1Char('.');
    struct OpCase {
        // One call handles every occurrence of its token and leaves other tokens for later calls:
        // the power case turns 2^-1 into 0.5 and keeps the multiplication by 3. A signed number is
        // a valid operand. Text without the token comes back unchanged, and a missing operand
        // empties the result. A function directly before another function token fails too, the
        // same effect as in COSSIN0.
        char16_t token;
        QString text;
        QString result;
    } cases[] = {
        {kPlus,
         QStringLiteral("1") + QChar(kPlus) + QStringLiteral("2") + QChar(kPlus) +
             QStringLiteral("3"),
         QStringLiteral("6")},
        {kTimes, QStringLiteral("5"), QStringLiteral("5")},
        {kPlus, QString(QChar(kPlus)) + QStringLiteral("2"), QString()},
        {kPlus, QStringLiteral("2") + QChar(kPlus), QString()},
        {kSin, QString(QChar(kSin)) + QStringLiteral("0"), QStringLiteral("0")},
        {kSin, QString(QChar(kSin)) + QChar(kSin) + QStringLiteral("0"), QString()},
        {kPower,
         QStringLiteral("2") + QChar(kPower) + QStringLiteral("-1") + QChar(kTimes) +
             QStringLiteral("3"),
         QStringLiteral("0.5") + QChar(kTimes) + QStringLiteral("3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.toStdString());
        EXPECT_EQ(ApplyOperator(c.token, c.text, dot), c.result);
    }
    // Empty text, the mark for no value, passes through as empty and does not become 0.
    EXPECT_EQ(EvaluateFlat(QString(), dot), QString());
}
