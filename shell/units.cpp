/*
 * Translates between the numeric codes of measurement units and their display texts by linear
 * search of one constant table. Two private lookups, by code and by text, return a pointer into
 * that table or null, and the public functions differ in what they make of null: an empty string,
 * 0 or an invalid QVariant. The two-way conversion first decides whether its input is a number.
 */
#include "shell/units.h"

#include <array>

namespace shell {

namespace {

struct Unit {
    int code;
    const char16_t* text;
};

constexpr std::array<Unit, 20> kUnits = {{
    {-1, u"nA"},
    {0, u""},
    {1, u"mM"},
    {2, u"mV"},
    {3, u"V"},
    {4, u"\u00B5A"},
    {5, u"\u00B0"},
    {6, u"\u00B5l"},
    {7, u"\u00B5m\u00B2"},
    {8, u"\u00B5M"},
    {9, u"\u00B0C"},
    {10, u"\u00B5m"},
    {11, u"s"},
    {12, u"mg%"},
    {13, u"\u00B0F"},
    {14, u"%"},
    {15, u"\u00B5l/min"},
    {16, u"\u00B5l/h"},
    {17, u"pA"},
    {18, u"mA"},
}};

const Unit* findCode(double code) {
    for (const Unit& u : kUnits) {
        // Compared as doubles, so that a fraction is not cut down to a neighbouring code: 2.5
        // matches nothing, where a cast to int would have found "mV".
        if (static_cast<double>(u.code) == code) return &u;
    }
    return nullptr;
}

const Unit* findText(const QString& text) {
    for (const Unit& u : kUnits) {
        if (text == QString::fromUtf16(u.text)) return &u;
    }
    return nullptr;
}

bool isNumberType(const QVariant& v) {
    switch (static_cast<QMetaType::Type>(v.userType())) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString unitText(double code) {
    const Unit* u = findCode(code);
    return u ? QString::fromUtf16(u->text) : QString();
}

int unitCode(const QString& text) {
    const Unit* u = findText(text);
    return u ? u->code : 0;
}

QVariant UnitCodeText(const QVariant& codeOrText, const DecimalChars& dc) {
    double code = 0.0;
    bool isCode = false;
    if (isNumberType(codeOrText)) {
        code = codeOrText.toDouble();
        isCode = true;
    } else {
        code = readNumber(codeOrText.toString(), dc, &isCode);
    }
    if (isCode) {
        const Unit* u = findCode(code);
        // A number ends here even when no unit has it: 19 is not tried as a text afterwards. Code
        // 0 gives a valid QVariant holding "".
        return u ? QVariant(QString::fromUtf16(u->text)) : QVariant();
    }
    const Unit* u = findText(codeOrText.toString());
    return u ? QVariant(u->code) : QVariant();
}

}  // namespace shell
