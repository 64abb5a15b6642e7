/*
 * Builds a pen's formula text from the inside out: the primary source, then an operator, weight
 * and second source within the same bracket, then the shift or conversion around it, and last the
 * label in front. The pen's slots choose each piece, while the sources passed in supply server
 * names, advanced rows and the decimal form. Nothing is kept between calls.
 */
#include "charts/interaction/pen_description.h"

#include <cmath>

namespace charts {

namespace {

// An advanced-data row held in a slot; rows are whole numbers.
int rowOf(float slot) {
    const double r = std::nearbyint(static_cast<double>(slot));
    // A slot that is not finite, or is a million or more in size, gives row 0, so the cast to int
    // stays in range.
    return std::isfinite(r) && std::fabs(r) < 1e6 ? static_cast<int>(r) : 0;
}

}  // namespace

QString CreateLabelInfo(const QString& labelText, const PenSlots& S,
                        const PenDescriptionSources& sources) {
    auto N = [&](float x) { return shell::singleText(x, sources.dc); };
    const bool additional = sources.AdditionalServer != QLatin1String("none");
    QString s;

    if (S[14] > 0.0f) {
        const int r = rowOf(S[14]);
        // The user data test comes first, so row `AdvCount` is named as the additional server's
        // when it is no user data row and a server is set.
        if (sources.AdvData(r, 1) == QLatin1String("User data")) {
            s += QStringLiteral("(User data: ") + sources.AdvData(r, 3);
        } else if (S[14] == static_cast<float>(sources.AdvCount) && additional) {
            s += QStringLiteral("(") + sources.AdditionalServer + QStringLiteral(" chn.") + N(S[3]);
        } else {
            s += QStringLiteral("(") + sources.AdvData(r, 1) + QStringLiteral(" [") +
                 sources.AdvData(r, 2) + QStringLiteral("]");
        }
    } else {
        s += QStringLiteral(" (#") + N(S[2]) + sources.PrimaryServer + QStringLiteral(" Chn.") +
             N(S[3]);
    }

    // -1 in slot 4 means there is no second source.
    if (S[4] != -1.0f) {
        static const char* const kOperators[] = {" - ", " + ", " * ", " / ", " exp "};
        // The equality tests keep the table index within 0 to 4; another value adds no operator.
        if (S[17] == 0.0f || S[17] == 1.0f || S[17] == 2.0f || S[17] == 3.0f || S[17] == 4.0f) {
            s += QLatin1String(kOperators[static_cast<int>(S[17])]);
        }
        if (S[6] != 1.0f) s += N(S[6]) + QStringLiteral(" * ");
        if (S[15] > 0.0f) {
            const int r2 = rowOf(S[15]);
            if (sources.AdvData(r2, 1) == QLatin1String("User data")) {
                s += QStringLiteral(" User data: ") + sources.AdvData(r2, 3);
            } else if (S[15] == static_cast<float>(sources.AdvCount) && additional) {
                s += QStringLiteral(" ") + sources.AdditionalServer + QStringLiteral(" chn.") +
                     N(S[5]);
            } else {
                s += QStringLiteral(" ") + sources.AdvData(r2, 1) + QStringLiteral(" [") +
                     sources.AdvData(r2, 2) + QStringLiteral("]");
            }
        } else {
            s += QStringLiteral(" #") + N(S[4]) + sources.PrimaryServer + QStringLiteral(" Chn.") +
                 N(S[5]);
        }
    }
    s += QStringLiteral(")");

    // The shift is negated because the text adds it: with slot 7 at 2, slot 8 at 2 and slot 9 at
    // 4, " (#0X Chn.3)" becomes "(-2 + (#0X Chn.3)) * 4".
    if (S[7] == 1.0f) {
        s = N(-S[8]) + QStringLiteral(" +") + s;
    } else if (S[7] == 2.0f) {
        s = QStringLiteral("(") + N(-S[8]) + QStringLiteral(" +") + s + QStringLiteral(") * ") +
            N(S[9]);
    }
    return labelText + QStringLiteral(" = ") + s;
}

}  // namespace charts
