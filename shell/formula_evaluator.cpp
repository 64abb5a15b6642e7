/*
 * Evaluates a formula by rewriting its text until one number is left. EvaluateFormula puts values
 * in place of names, turns functions, operators and parentheses into one-character tokens and
 * checks what results. evaluateGroups then replaces parentheses by their values from the inside
 * out, and EvaluateFlat works through text without parentheses, calling ApplyOperator for one kind
 * of token after another. An empty result stands for failure. The steps depend on the forms that
 * earlier ones leave behind, so their order matters.
 */
#include "shell/formula_evaluator.h"

#include <algorithm>
#include <cmath>

namespace shell {

using namespace formula;

namespace {

// Positions in the old program were 16-bit.
constexpr int kMaxFormulaLength = 32767;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
// Tokens lie in Unicode's private use area. Formulas and variable texts that already hold such a
// character are refused, so a token found later was put there by the rewriting.
bool isToken(QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xE0FF; }
bool isFunction(QChar c) { return c.unicode() >= kSin && c.unicode() <= kLog; }
bool isVariable(QChar c) { return c.unicode() >= kVar0 && c.unicode() < kVar0 + 10; }
// Minus is missing because it is never an operator here: minusAsProduct leaves it only as a sign.
bool isOperator(QChar c) {
    const char16_t u = c.unicode();
    return u == kPlus || u == kTimes || u == kDivide || u == kPower;
}
bool isLetterAtoD(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('D'); }
// Meant for operator and function tokens only; whatever is not a function counts as binary.
bool isBinary(char16_t token) { return !(token >= kSin && token <= kLog); }

// A minus that directly follows "^" or "/" negates the operand after it
// instead of becoming a product with -1, so that 2^-3 is 2^(-3).
bool isNegationSign(const QString& t, int i) {
    // Callers may pass the position before the start of the text, -1; the range test makes that
    // false.
    return i > 0 && i < t.size() && t.at(i) == QLatin1Char('-') &&
           (t.at(i - 1) == QChar(kPower) || t.at(i - 1) == QChar(kDivide));
}

// An optional sign, digits with at most one decimal character, an optional
// exponent; the rewritten text holds no blanks and no other decimal character.
bool readsAsNumber(const QString& s, QChar decimal, double* value = nullptr) {
    if (s.isEmpty()) return false;
    bool ok = false;
    const double v = readNumber(s, DecimalChars{decimal, decimal}, &ok);
    if (ok && value) *value = v;
    return ok;
}

// Step "implied products": 2PI, 2(3), (1)(2), AB, 2SIN(X) get a "*".
bool insertImpliedProduct(QString& t) {
    // Inserts one "*" and returns, and the caller repeats the call until nothing changes.
    for (int i = 1; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const QChar p = t.at(i - 1);
        // E counts only before "^", where it is the base of the exponential: 2E^3 becomes 2*E^3,
        // while the E of 2E5 belongs to the number.
        const bool right =
            isFunction(c) || isVariable(c) || c == QChar(kPi) || isLetterAtoD(c) ||
            c == QChar(kOpen) ||
            (c == QLatin1Char('E') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('^'));
        const bool left =
            isVariable(p) || p == QChar(kPi) || isLetterAtoD(p) || p == QChar(kClose) || isDigit(p);
        if (right && left) {
            t.insert(i, QLatin1Char('*'));
            return true;
        }
    }
    return false;
}

enum class Fix { Changed, Unchanged, Fail };

// Step "decimal characters": ".5" gets its 0, "5." loses the character, and one
// number with two decimal characters fails.
Fix fixDecimalChars(QString& t, QChar decimal) {
    // Returns after one change, as the positions behind it have moved; EvaluateFormula then starts
    // the scan again.
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != decimal) continue;
        const bool nextDigit = i + 1 < t.size() && isDigit(t.at(i + 1));
        if (i == 0) {
            if (!nextDigit) return Fix::Fail;
            t.prepend(QLatin1Char('0'));
            return Fix::Changed;
        }
        if (!isDigit(t.at(i - 1))) {
            if (!nextDigit) return Fix::Fail;
            t.insert(i, QLatin1Char('0'));
            return Fix::Changed;
        }
        if (!nextDigit) {
            t.remove(i, 1);
            return Fix::Changed;
        }
        // In "1.2.3" the text between the characters is "2", a number, so it fails. In "1.2*3.4"
        // it is "2*3", which holds an operator and passes.
        const int next = t.indexOf(decimal, i + 1);
        if (next >= 0) {
            const QString between = t.mid(i + 1, next - i - 1);
            bool hasOperator = false;
            for (QChar c : between) {
                if (QStringLiteral("+-*/^").contains(c)) hasOperator = true;
            }
            if (!hasOperator && readsAsNumber(between, decimal)) return Fix::Fail;
        }
    }
    return Fix::Unchanged;
}

bool replacePens(QString& t, const FormulaSources& src, QChar decimal) {
    const int charts = std::min(src.chartCount(), kMaxCharts);
    for (int k = 1; k <= charts; ++k) {
        for (int p = 0; p < kPensPerChart; ++p) {
            // Only pens whose draw flag is exactly 1 can be named in a formula.
            if (src.penSetting(k, p, kPenDrawFlagSlot) != 1.0f) continue;
            const QString name = src.penName(k, p).toUpper();
            if (name.isEmpty() || !t.contains(name)) continue;
            const float row = src.penSetting(k, p, kPenAdvancedRowSlot);
            // Tested before the conversion to int, which needs a finite value in range.
            if (!std::isfinite(row) || std::fabs(row) > 32767.0f) return false;
            // Row 0 reads the pen at rows(); another row number reads it at the count that
            // advPoints gives for that row.
            int position = src.rows();
            if (row != 0.0f) {
                const auto points = src.advPoints(static_cast<int>(std::lround(row)));
                if (!points) return false;
                position = *points;
            }
            const auto value = src.getG(k, p, position);
            // A pen that is named but has no finite value makes the whole formula fail.
            if (!value || !std::isfinite(*value)) return false;
            // The parentheses keep a negative value together: 2^ and a pen at -3 becomes 2^(-3).
            t.replace(name,
                      QLatin1Char('(') + generalNumberText(*value, 15, decimal) + QLatin1Char(')'));
        }
    }
    return true;
}

void collapseSigns(QString& t) {
    // One pass is not enough for three signs: "2---3" becomes "2+-3" in the first and "2-3" in the
    // second.
    for (int pass = 0; pass < 2; ++pass) {
        t.replace(QLatin1String("+-"), QLatin1String("-"));
        t.replace(QLatin1String("-+"), QLatin1String("-"));
        t.replace(QLatin1String("--"), QLatin1String("+"));
        t.replace(QLatin1String("++"), QLatin1String("+"));
    }
}

// Every "-" becomes "+-1*", except a negation sign after "^" or "/"; the
// exponent sign of "1E-5" is restored.
QString minusAsProduct(const QString& t) {
    QString out;
    out.reserve(t.size() * 2);
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        const bool afterPowerOrDivide =
            i > 0 && (t.at(i - 1) == QLatin1Char('^') || t.at(i - 1) == QLatin1Char('/'));
        if (c == QLatin1Char('-') && !afterPowerOrDivide) {
            // Subtraction turns into the addition of a product, and a leading minus binds weaker
            // than a power: "-2^2" is -1*2^2, which gives -4.
            out += QLatin1String("+-1*");
        } else {
            out += c;
        }
    }
    out.replace(QLatin1String("E+-1*"), QLatin1String("E-"));
    return out;
}

QString operatorsToTokens(const QString& t) {
    QString out = t;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char('+')) {
            // "1E+20" is a number, as written by the number texts themselves.
            const bool exponentSign = i > 0 && out.at(i - 1) == QLatin1Char('E') &&
                                      i + 1 < out.size() && isDigit(out.at(i + 1));
            if (!exponentSign) out[i] = QChar(kPlus);
        } else if (c == QLatin1Char('*')) {
            out[i] = QChar(kTimes);
        } else if (c == QLatin1Char('/')) {
            out[i] = QChar(kDivide);
        } else if (c == QLatin1Char('^')) {
            out[i] = QChar(kPower);
        }
    }
    return out;
}

bool alphabetIsValid(const QString& t, QChar decimal) {
    // Runs once all names are replaced, so a letter still present is an unknown name. E may stay
    // only in front of an exponent's sign.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isDigit(c) || c == decimal || c == QLatin1Char('-') || c == QLatin1Char('+') ||
            isToken(c))
            continue;
        if (c == QLatin1Char('E') && i + 1 < t.size() &&
            (t.at(i + 1) == QLatin1Char('+') || t.at(i + 1) == QLatin1Char('-')))
            continue;
        return false;
    }
    return true;
}

// Every digit after the first character follows a digit, the decimal
// character, a sign, an operator, a function or "(": (2)3 fails.
bool digitsAreValid(const QString& t, QChar decimal) {
    for (int i = 1; i < t.size(); ++i) {
        if (!isDigit(t.at(i))) continue;
        const QChar p = t.at(i - 1);
        if (isDigit(p) || p == decimal || p == QLatin1Char('+') || p == QLatin1Char('-') ||
            isOperator(p) || isFunction(p) || p == QChar(kOpen))
            continue;
        return false;
    }
    return true;
}

bool minusesAreValid(const QString& t, QChar decimal) {
    // The minuses left are those of -1, of exponents and after "^" or "/". Only the last kind may
    // also stand before a function or a decimal character, as in 2^-SIN(1).
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) != QLatin1Char('-')) continue;
        if (i + 1 >= t.size()) return false;
        const QChar n = t.at(i + 1);
        if (isDigit(n) || n == QChar(kOpen)) continue;
        if (isNegationSign(t, i) && (isFunction(n) || n == decimal)) continue;
        return false;
    }
    return true;
}

// Intermediate results return to the text through this, so a calculation carries 15 digits from
// step to step.
QString numberText(double v, QChar decimal) { return generalNumberText(v, 15, decimal); }

// Step "parentheses": the innermost groups are replaced by their values until
// none is left.
QString evaluateGroups(QString t, QChar decimal) {
    for (;;) {
        if (t.isEmpty()) return EvaluateFlat(t, decimal);
        const QChar last = t.at(t.size() - 1);
        if (isOperator(last) || isFunction(last) || last == QChar(kOpen)) return {};
        const int firstOpen = t.indexOf(QChar(kOpen));
        const int firstClose = t.indexOf(QChar(kClose));
        if (firstClose >= 0 && (firstOpen < 0 || firstOpen < firstClose)) {
            if (firstClose <= 1) return {};
            // The last "(" before the first ")" encloses a group without further parentheses. In
            // 2*(3+(4)) that is (4), then (3+4), and 2*7 is left.
            const int open = t.lastIndexOf(QChar(kOpen), firstClose);
            if (open < 0 || open + 1 == firstClose) return {};
            QString value = EvaluateFlat(t.mid(open + 1, firstClose - open - 1), decimal);
            if (value.isEmpty()) return {};
            int from = open;
            // The sign in front is worked into the value and removed with the group: 2^-(-3)
            // becomes 2^3 and not 2^--3.
            if (isNegationSign(t, open - 1)) {
                double v = 0.0;
                if (!readsAsNumber(value, decimal, &v)) return {};
                value = numberText(-v, decimal);
                from = open - 1;
            }
            t.replace(from, firstClose - from + 1, value);
            continue;
        }
        if (firstOpen < 0 && firstClose < 0) return EvaluateFlat(t, decimal);
        // Reached by a ")" that stands before the first "(", as in 1)+(2, which passes the count
        // in namesToTokens.
        return {};
    }
}

}  // namespace

QString ApplyOperator(char16_t token, const QString& text, QChar decimal) {
    const bool binary = isBinary(token);
    QString t = text;
    int pos = t.indexOf(QChar(token));
    // Text without the token is returned as it is, and so is the empty text of an earlier failure.
    if (pos < 0) return t;
    if (pos == t.size() - 1) return {};
    if (binary && pos == 0) return {};

    // Takes the leftmost token each time, so equal operators group from the left: 2^3^2 is 8^2,
    // which gives 64.
    while (pos >= 0 && (!binary || pos > 0) && pos < t.size() - 1) {
        int from = pos;
        double left = 0.0;
        if (binary) {
            // The longest run before the token that reads as a number; a run
            // holding another token never does.
            int lo = pos;
            while (lo > 0 && !isToken(t.at(lo - 1))) --lo;
            from = -1;
            for (int s = lo; s < pos; ++s) {
                if (readsAsNumber(t.mid(s, pos - s), decimal, &left)) {
                    from = s;
                    break;
                }
            }
            if (from < 0) return {};
        }
        // The right operand reaches at most to the next token and is shortened from its end until
        // it reads as a number.
        int hi = pos + 1;
        while (hi < t.size() && !isToken(t.at(hi))) ++hi;
        int to = -1;
        double right = 0.0;
        for (int e = hi; e > pos + 1; --e) {
            if (readsAsNumber(t.mid(pos + 1, e - pos - 1), decimal, &right)) {
                to = e;
                break;
            }
        }
        if (to < 0) return {};

        double result = 0.0;
        switch (token) {
            case kPlus:
                result = left + right;
                break;
            case kTimes:
                result = left * right;
                break;
            case kDivide:
                if (right == 0.0) return {};
                result = left / right;
                break;
            case kPower:
                // A negative base with a fractional exponent gives NaN, which the test for a
                // finite result turns into failure.
                result = std::pow(left, right);
                break;
            case kSin:
                result = std::sin(right);
                break;
            case kCos:
                result = std::cos(right);
                break;
            case kTan:
                result = std::tan(right);
                break;
            case kLog:
                if (right <= 0.0) return {};
                result = std::log(right);
                break;
            default:
                return {};
        }
        // As with groups, the minus is worked into the result: in 2^-SIN(-1) the sine is negative,
        // and keeping the sign would leave two minuses in a row.
        if (!binary && isNegationSign(t, pos - 1)) {
            result = -result;
            from = pos - 1;
        }
        if (!std::isfinite(result)) return {};
        t.replace(from, to - from, numberText(result, decimal));
        // Searched from the start again, since the replacement has changed the length of the text.
        pos = t.indexOf(QChar(token));
    }
    return t;
}

QString EvaluateFlat(const QString& text, QChar decimal) {
    // The order of precedence, first to last. Functions come before the power that may use their
    // result, and division before multiplication, so 12/3*2 is 4*2 = 8 and not 12/6.
    static const char16_t kOrder[] = {kLog, kTan, kCos, kSin, kPower, kDivide, kTimes, kPlus};
    QString t = text;
    // A failed step returns an empty text, which the remaining steps pass on unchanged.
    for (char16_t token : kOrder) t = ApplyOperator(token, t, decimal);
    return t;
}

namespace {

// The first steps of every formula: upper case, no blanks, pens replaced by
// their values, names and parentheses made tokens. False when the text
// cannot be a formula at all.
bool namesToTokens(const QString& formula, const FormulaSources& sources, QChar decimal,
                   QString& t) {
    if (formula.size() > kMaxFormulaLength) return false;
    for (QChar c : formula) {
        if (isToken(c)) return false;
    }
    t = formula.toUpper();
    t.remove(QLatin1Char(' '));
    if (t.isEmpty()) return false;

    // Pens go first, while names are still plain text: a pen called SINUS would otherwise lose its
    // SIN to the function token.
    if (!replacePens(t, sources, decimal)) return false;
    // Compares the numbers only; evaluateGroups finds parentheses in the wrong order.
    if (t.count(QLatin1Char('(')) != t.count(QLatin1Char(')'))) return false;

    // Functions must become tokens before EvaluateFormula replaces the letters A to D, because TAN
    // holds an A and COS a C.
    t.replace(QLatin1String("SIN"), QString(QChar(kSin)));
    t.replace(QLatin1String("COS"), QString(QChar(kCos)));
    t.replace(QLatin1String("TAN"), QString(QChar(kTan)));
    t.replace(QLatin1String("LOG"), QString(QChar(kLog)));
    // A0 to A9 are made tokens here, so the later replacement of A meets only the plain variable.
    for (int i = 0; i < 10; ++i) {
        t.replace(QLatin1Char('A') + QString::number(i), QString(QChar(kVar0 + i)));
    }
    t.replace(QLatin1String("PI"), QString(QChar(kPi)));
    t.replace(QLatin1Char('('), QChar(kOpen));
    t.replace(QLatin1Char(')'), QChar(kClose));
    return true;
}

bool isNumberChar(QChar c, QChar decimal) { return isDigit(c) || c == decimal; }

}  // namespace

// Stricter than EvaluateFormula: it also refuses text that would give a value only because
// separate parts run together, then leaves the decision to EvaluateFormula.
bool IsWholeFormula(const QString& formula, const FormulaSources& sources,
                    const DecimalChars& dc) {
    const QChar decimal = dc.decimal;
    // Blanks between two numbers would join them into one ("1 2" is 12).
    const QString upper = formula.toUpper();
    for (int i = 0; i < upper.size(); ++i) {
        if (upper.at(i) != QLatin1Char(' ') || i == 0) continue;
        int next = i;
        while (next < upper.size() && upper.at(next) == QLatin1Char(' ')) ++next;
        if (next < upper.size() && isNumberChar(upper.at(i - 1), decimal) &&
            isNumberChar(upper.at(next), decimal))
            return false;
        // Goes to the last blank of the run; the loop's own step moves past it.
        i = next - 1;
    }
    QString t;
    if (!namesToTokens(formula, sources, decimal, t)) return false;
    // A variable or PI directly before a number would have its text glued to
    // that number ("C1" with C holding 5 is 51, with C empty 1): a label.
    for (int i = 0; i + 1 < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!isVariable(c) && c != QChar(kPi) && !isLetterAtoD(c)) continue;
        const QChar n = t.at(i + 1);
        // With A holding 2, AE5 would turn into the number 2E5, so it is refused. In AE^2 the E is
        // a factor of its own and gets a "*".
        const bool exponent = n == QLatin1Char('E') &&
                              !(i + 2 < t.size() && t.at(i + 2) == QLatin1Char('^'));
        if (isNumberChar(n, decimal) || exponent) return false;
    }
    return !EvaluateFormula(formula, sources, dc).isEmpty();
}

// For example, 2(3-1) becomes 2*(3-1), then 2*(3+-1*1); the group gives 2, and 2*2 gives 4.
QString EvaluateFormula(const QString& formula, const FormulaSources& sources,
                        const DecimalChars& dc) {
    const QChar decimal = dc.decimal;
    QString t;
    if (!namesToTokens(formula, sources, decimal, t)) return {};

    // Each of the two steps can make work for the other: "5.(2)" first loses its decimal
    // character, and only then can "5(2)" get its "*".
    for (;;) {
        while (insertImpliedProduct(t)) {
        }
        const Fix fix = fixDecimalChars(t, decimal);
        if (fix == Fix::Fail) return {};
        if (fix == Fix::Unchanged) break;
    }

    QString vars[kScriptVarCount];
    for (int i = 0; i < kScriptVarCount; ++i) {
        vars[i] = sources.scriptVar(i);
        for (QChar c : vars[i]) {
            // A token inside a variable's text would otherwise pass for one of the formula's own.
            if (isToken(c)) return {};
        }
    }
    // The letters are replaced in turn, so an A that holds "B" ends up with the text of B.
    t.replace(QLatin1Char('A'), vars[0]);
    t.replace(QLatin1Char('B'), vars[1]);
    t.replace(QLatin1Char('C'), vars[2]);
    t.replace(QLatin1Char('D'), vars[3]);
    for (int i = 0; i < 10; ++i) t.replace(QChar(kVar0 + i), vars[4 + i]);
    t.replace(QChar(kPi), numberText(4.0 * std::atan(1.0), decimal));
    // Must run while "^" is still a plain character. E without "^" is not replaced and can only be
    // part of a number.
    t.replace(QLatin1String("E^"), numberText(std::exp(1.0), decimal) + QLatin1Char('^'));
    // The variable texts may have lengthened the formula, so the limit is tested again.
    if (t.size() > kMaxFormulaLength) return {};

    // Removes the blanks that came in with the variable texts; those of the formula went in
    // namesToTokens.
    t.remove(QLatin1Char(' '));
    // Needed after the replacement, where signs can meet: 3-A with A holding -2 is "3--2" and
    // becomes "3+2".
    collapseSigns(t);
    t = minusAsProduct(t);
    t = operatorsToTokens(t);

    // Gives 2E5 the form 2E+5, as alphabetIsValid accepts E only before a sign.
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t.at(i) == QLatin1Char('E') && isDigit(t.at(i + 1))) t.insert(i + 1, QLatin1Char('+'));
    }
    if (!alphabetIsValid(t, decimal)) return {};

    // minusAsProduct leaves such a plus in front of a formula that begins with a minus: "-3" is
    // "+-1*3" by now.
    if (t.startsWith(QChar(kPlus))) t.remove(0, 1);
    if (t.endsWith(QChar(kPlus))) return {};
    for (int i = 1; i < t.size();) {
        const QChar p = t.at(i - 1);
        // A plus here is a mere sign: 2*-3 has become 2*+-1*3 and loses it. The position stays
        // after a removal, so the character that moves up is tested too.
        if (t.at(i) == QChar(kPlus) && (isOperator(p) || isFunction(p) || p == QChar(kOpen))) {
            t.remove(i, 1);
        } else {
            ++i;
        }
    }
    if (!digitsAreValid(t, decimal) || !minusesAreValid(t, decimal)) return {};

    const QString result = evaluateGroups(t, decimal);
    // A formula without any operation yields its own rewritten text; only a
    // number counts as a value ("E5" alone would come back as "E+5").
    return readsAsNumber(result, decimal) ? result : QString();
}

}  // namespace shell
