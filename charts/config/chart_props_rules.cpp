/*
 * Translates between the numbers in a pen's slots and the texts in the properties dialog, and
 * checks what is picked or typed there. The source texts are also the input: classifySourceEntry
 * parses what deviceEntry and advancedEntry write, so the formats must change together. Both pick
 * functions run through pickSource, which sets the unit and row slots and then lets pickAdvanced
 * or pickDevice fit the channel to the new source. No state is kept between calls; what is
 * installed comes in with the SourceCatalogue.
 */
#include "charts/config/chart_props_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_sources.h"

namespace charts {

namespace {

const QString kUserData = QStringLiteral("User data");
const QString kNone = QStringLiteral("None");
const QString kChannel = QStringLiteral("Channel ");
const QString kFitResult = QStringLiteral("Fit Result ");
constexpr int kMaxAdvancedRow = 64;
constexpr int kDeviceChannels = 16;
constexpr int kOtherChannels = 4;

// The advanced row a slot names, when it is one of the table's rows.
std::optional<int> advancedRow(float slot) {
    const std::optional<int> r = roundToInteger(slot);
    // Rounded first, then tested, so rows 1 to 64 pass while 0 and 65 give nothing.
    if (!r || *r < 1 || *r > kMaxAdvancedRow) return std::nullopt;
    return r;
}

bool isAdditionalEntry(const QString& entry, const QString& additionalServer) {
    return entry.contains(QStringLiteral(": ") + additionalServer);
}

// The number a text reads as, blanks around it allowed.
std::optional<float> numberIn(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Values beyond the float range are refused because converting them would be undefined;
    // infinities and NaN are refused too.
    if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(v);
}

int channelCount(float unit, const SourceCatalogue& cat) {
    return cat.unitInstalled(unit) ? kDeviceChannels : kOtherChannels;
}

}  // namespace

// The upper bound is applied first, so the result is at least 1 even for an empty range: limit(20,
// 16) is 16, limit(3, 0) is 1.
float limit(float v, float N) { return std::max(1.0f, std::min(N, v)); }

QString entryNumber(float n, const shell::DecimalChars& dc) { return shell::singleText(n, dc); }

// ---- source entries ----

SourceEntry classifySourceEntry(const QString& entry, const QString& additionalServer) {
    SourceEntry e;
    // A colon at index 1 or 2 means a row number of one or two digits, as in "7: " or "12: ".
    // Device entries start with "#" and a number and have no colon there.
    if (entry.mid(1, 1) == QLatin1String(":") || entry.mid(2, 1) == QLatin1String(":")) {
        // Tested before the fit text, so an additional server whose name begins with "Fit" is
        // still recognised. What matches neither test counts as user data.
        if (isAdditionalEntry(entry, additionalServer)) {
            e.kind = SourceKind::Additional;
        } else if (entry.contains(QLatin1String(": Fit"))) {
            e.kind = SourceKind::Fit;
        } else {
            e.kind = SourceKind::UserData;
        }
        e.number = numberIn(entry.left(entry.indexOf(QLatin1Char(':'))));
        return e;
    }
    if (entry == kNone) {
        e.kind = SourceKind::None;
        return e;
    }
    const int blank = entry.indexOf(QLatin1Char(' '));
    // Takes the text between the "#" and the first blank: in "#3 Name" the blank is at 2 and "3"
    // is read. Without a character in between, the number stays unset.
    if (blank > 1) e.number = numberIn(entry.mid(1, blank - 1));
    return e;
}

QString deviceEntry(float unit, const SourceCatalogue& cat) {
    return QStringLiteral("#") + entryNumber(unit, cat.dc) + QLatin1Char(' ') + cat.primaryServer;
}

namespace {

QString additionalEntry(float n, const SourceCatalogue& cat) {
    return entryNumber(n, cat.dc) + QStringLiteral(": ") + cat.additionalServer +
           QStringLiteral(" Results");
}

}  // namespace

// n is the number shown and r the row read; sourceEntryOf passes the unit slot and the row slot
// for them. The user data test comes first, so such a row shows its field 3 even when it is the
// last one.
QString advancedEntry(float n, int r, const SourceCatalogue& cat) {
    const QString type = cat.AdvData(r, 1);
    if (type == kUserData) return entryNumber(n, cat.dc) + QStringLiteral(": ") + cat.AdvData(r, 3);
    if (cat.hasAdditional && r == cat.advCount) return additionalEntry(n, cat);
    return entryNumber(n, cat.dc) + QStringLiteral(": ") + type;
}

QStringList sourceListEntries(const QList<int>& units, const SourceCatalogue& cat) {
    QStringList entries;
    for (int u : units) entries << deviceEntry(static_cast<float>(u), cat);
    if (cat.hasAdditional && cat.additionalChannels > 0)
        entries << additionalEntry(static_cast<float>(cat.advCount), cat);
    // The additional server's row is the last one and has its own entry above, so it is left out
    // here: with 5 rows, 1 to 4 are listed.
    const int rows = std::min(cat.hasAdditional ? cat.advCount - 1 : cat.advCount, kMaxAdvancedRow);
    for (int r = 1; r <= rows; ++r) entries << advancedEntry(static_cast<float>(r), r, cat);
    return entries;
}

std::optional<QString> sourceEntryOf(float unitSlot, float rowSlot, const SourceCatalogue& cat) {
    std::optional<QString> text;
    // With 4 units installed, slot 4 passes and 5 does not.
    if (unitSlot > 0 && unitSlot < cat.installedUnits + 1) text = deviceEntry(unitSlot, cat);
    // A valid row replaces the device text. Picking an advanced source stores its number in both
    // slots, so unit 3 with row 3 would otherwise show as device unit 3. A row outside the table
    // leaves the device text standing.
    if (rowSlot > 0) {
        if (const std::optional<int> r = advancedRow(rowSlot))
            text = advancedEntry(unitSlot, *r, cat);
    }
    return text;
}

// ---- picking a source ----

QStringList channelEntries(int count) {
    QStringList entries;
    for (int j = 1; j <= count; ++j) entries << kChannel + QString::number(j);
    return entries;
}

QStringList fitEntries(int count) {
    QStringList entries;
    for (int j = 1; j <= count; ++j) entries << kFitResult + QString::number(j);
    return entries;
}

namespace {

// The channel box and help button of an advanced source (row k); the channel
// is limited to what the box can show and stored so.
void pickAdvanced(SourcePick& pick, int k, const SourceCatalogue& cat) {
    const shell::DecimalChars& dc = cat.dc;
    // User data offers no choice of channel: the slot is set to 1 and the box hidden, and the help
    // button is not switched on.
    if (pick.kind == SourceKind::UserData) {
        pick.channel.text = kUserData;
        pick.channel.visible = false;
        pick.source.channel = 1;
        return;
    }
    pick.helpVisible = true;
    if (pick.kind == SourceKind::Additional) {
        pick.channel.entries = channelEntries(cat.additionalChannels);
        pick.helpTooltip = QStringLiteral("Channel information");
        pick.source.channel = limit(pick.source.channel, kOtherChannels);
        pick.channel.text = kChannel + entryNumber(pick.source.channel, dc);
        return;
    }
    const int N = cat.NumChnsFit(k);
    pick.channel.entries = fitEntries(N);
    pick.helpTooltip = QStringLiteral("Fit function: ") + cat.AdvData(k, 2);
    // A fit without results gives an empty list, and the channel then becomes 1.
    pick.source.channel = limit(pick.source.channel, static_cast<float>(N));
    pick.channel.text = kFitResult + entryNumber(pick.source.channel, dc);
}

// The channel box of a device unit (or of no secondary source).
void pickDevice(SourcePick& pick, const SourceCatalogue& cat) {
    const int N = channelCount(pick.source.unit, cat);
    pick.channel.entries = channelEntries(N);
    // A channel kept from the former source may be too high for this one: 12 stays on an installed
    // unit but becomes 4 on any other.
    pick.source.channel = limit(pick.source.channel, static_cast<float>(N));
    pick.channel.text = kChannel + entryNumber(pick.source.channel, cat.dc);
}

bool isAdvanced(SourceKind kind) {
    return kind == SourceKind::Additional || kind == SourceKind::Fit ||
           kind == SourceKind::UserData;
}

}  // namespace

namespace {

// A pick in the primary list, or in the secondary one (which also holds
// "None" and keeps advanced channels within four).
SourcePick pickSource(const QString& entry, SourceSlots current, const SourceCatalogue& cat,
                      bool secondary) {
    SourcePick pick;
    pick.source = current;
    const SourceEntry e = classifySourceEntry(entry, cat.additionalServer);
    pick.kind = e.kind;
    if (isAdvanced(e.kind)) {
        // Unit and row get the same number, and the nonzero row is what marks the source as
        // advanced later. An entry without a readable number leaves both slots as they were.
        if (e.number) pick.source.row = pick.source.unit = *e.number;
        // Applied before the fit's own limit: channel 9 on a fit with 6 results ends as 4 in the
        // secondary list and as 6 in the primary one.
        if (secondary) pick.source.channel = limit(pick.source.channel, kOtherChannels);
        pickAdvanced(pick, roundToInteger(pick.source.row).value_or(0), cat);
        return pick;
    }
    // Must be cleared for a device, or sourceEntryOf would go on showing the former advanced row.
    pick.source.row = 0;
    if (e.kind == SourceKind::None && secondary) {
        // Unit -1 stands for no secondary source. The channel box is still filled below, so the
        // channel slot stays within its range.
        pick.source.unit = -1;
        pick.optionsVisible = false;
    } else {
        // The primary list holds no "None": such a text is a unit without a number.
        pick.kind = SourceKind::Device;
        if (e.number) pick.source.unit = *e.number;
    }
    pickDevice(pick, cat);
    return pick;
}

}  // namespace

SourcePick pickPrimarySource(const QString& entry, SourceSlots current,
                             const SourceCatalogue& cat) {
    return pickSource(entry, current, cat, false);
}

SourcePick pickSecondarySource(const QString& entry, SourceSlots current,
                               const SourceCatalogue& cat) {
    return pickSource(entry, current, cat, true);
}

std::optional<int> channelOfEntry(const QString& entry) {
    bool ok = false;
    // The last two characters cover one and two digits: "Channel 7" gives " 7" and so 7, "Channel
    // 12" gives 12. "User data" ends in "ta" and gives nothing.
    const int channel = entry.right(2).trimmed().toInt(&ok);
    return ok ? std::optional<int>(channel) : std::nullopt;
}

QString sourceHelpText(const QString& listText, float rowSlot, const SourceCatalogue& cat) {
    QString help;
    if (listText.contains(QLatin1String(": Fit"))) {
        if (const std::optional<int> r = advancedRow(rowSlot)) help = cat.ShowFitInfo(*r);
    }
    if (isAdditionalEntry(listText, cat.additionalServer)) {
        help += cat.additionalServer + QStringLiteral("\r\n\r\n");
        const int lines = std::min(cat.additionalChannels, 4);
        for (int j = 1; j <= lines; ++j) {
            help += QStringLiteral("   Channel%1:%2\r\n").arg(j).arg(cat.additionalChannelNames[j]);
        }
    }
    return help;
}

bool weightNeedsReset(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    const double v = shell::readNumber(text, dc, &ok);
    // Zero is turned down just like text that is not a number.
    return !ok || v == 0;
}

// ---- operator, unit, axis ----

QStringList operatorEntries() {
    // A text's position is its stored code, from 0 for "subtract" to 4 for "exponent". Reordering
    // the list would change the meaning of codes already stored.
    return {QStringLiteral("subtract"), QStringLiteral("add"), QStringLiteral("multiply"),
            QStringLiteral("divide"), QStringLiteral("exponent")};
}

std::optional<int> operatorCode(const QString& text) {
    const int code = operatorEntries().indexOf(text);
    return code >= 0 ? std::optional<int>(code) : std::nullopt;
}

std::optional<QString> operatorText(float code) {
    const QStringList entries = operatorEntries();
    for (int i = 0; i < entries.size(); ++i) {
        // The match is exact, so a code such as 1.5 has no text.
        if (code == static_cast<float>(i)) return entries[i];
    }
    return std::nullopt;
}

QStringList unitListEntries(const QString& additionalServer) {
    QStringList units{QString(),
                      QStringLiteral("V"),
                      QStringLiteral("mV"),
                      QStringLiteral("mA"),
                      QStringLiteral("\u00B5A"),
                      QStringLiteral("nA"),
                      QStringLiteral("pA"),
                      QStringLiteral("mM"),
                      QStringLiteral("\u00B5M"),
                      QStringLiteral("mg%"),
                      QStringLiteral("%"),
                      QStringLiteral("\u00B0C"),
                      QStringLiteral("\u00B0F")};
    // These five entries go in before the last two, which moves the flow units: the first of them
    // is at index 13 without them and at 18 with them.
    if (additionalServer == QLatin1String("Tormid")) {
        units << QStringLiteral("\u00B0") << QStringLiteral("\u00B5l")
              << QStringLiteral("\u00B5m\u00B2") << QStringLiteral("\u00B5m")
              << QStringLiteral("s");
    }
    units << QStringLiteral("\u00B5l/min") << QStringLiteral("\u00B5l/h");
    return units;
}

// Any text other than "Left axis" counts as the right one, and axisText treats any nonzero code
// the same way.
int axisCode(const QString& text) { return text == QLatin1String("Left axis") ? 0 : 1; }

QString axisText(float code) {
    return code == 0 ? QStringLiteral("Left axis") : QStringLiteral("Right axis");
}

// ---- the axis-unit check ----

std::optional<int> axisUnitClash(const ChartTables& t, int chart, int p) {
    // Gives the lowest-numbered other pen that is drawn on the same axis as p with a different
    // unit code, both pens being drawn. If pens 0 and 2 share an axis with codes 1 and 2, asking
    // for pen 2 gives 0, but in X-Y mode gives nothing.
    const bool xy = t.ChartSettings(chart, chart_slot::kXYMode) != 0;
    for (int i = 0; i < ChartTables::kPens; ++i) {
        if (i == p) continue;
        if (t.PenSettings(chart, i, pen_slot::kAxis) != t.PenSettings(chart, p, pen_slot::kAxis))
            continue;
        if (t.PenSettings(chart, i, pen_slot::kDrawn) != 1 ||
            t.PenSettings(chart, p, pen_slot::kDrawn) != 1)
            continue;
        if (t.PenSettings(chart, i, pen_slot::kUnitCode) ==
            t.PenSettings(chart, p, pen_slot::kUnitCode))
            continue;
        // In X-Y mode pen 0 gives the X values: its unit is not on a Y axis.
        if (xy && (i == 0 || p == 0)) continue;
        return i;
    }
    return std::nullopt;
}

QString axisUnitMessage(const QString& otherPenName) {
    return QStringLiteral("Pen ") + otherPenName +
           QStringLiteral(" shares same axes,\r\n  but has different units !");
}

// ---- the number boxes ----

NumberEntry readNumberEntry(const QString& text, int caret, bool keepCaret,
                            const shell::DecimalChars& dc) {
    // The caret is forced into the text, so the removal below cannot reach outside it.
    NumberEntry n{text, std::clamp(caret, 0, static_cast<int>(text.size())), std::nullopt};
    if (n.text.contains(dc.other)) {
        n.text.replace(dc.other, dc.decimal);
        // A caret of 0 also switches off the removal below, so without keepCaret a text whose
        // decimal mark was replaced loses no character.
        if (!keepCaret) n.caret = 0;
    }
    bool ok = false;
    shell::readNumber(n.text, dc, &ok);
    // Takes the character before the caret for the one just typed: "12x" with the caret at 3
    // becomes "12" with the caret at 2. One character goes per call, so text that is still
    // unreadable stays, without a value.
    if (!ok && n.caret > 0) {
        n.text.remove(n.caret - 1, 1);
        --n.caret;
    }
    // Read again because the text may have lost a character. A number too large for a float leaves
    // the value unset.
    const double v = shell::readNumber(n.text, dc, &ok);
    if (ok && std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max())
        n.value = static_cast<float>(v);
    return n;
}

// ---- colours ----

float chosenColorNumber(quint32 colorValue) {
    const quint32 rgb = colorValue & 0xFFFFFFu;
    // Results 1 to 15 are kept out by raising the middle byte by one: 5 becomes 0x105 = 261. Black
    // stays 0. The conversion loses nothing, since a float holds each whole number up to 24 bits
    // exactly.
    if (rgb >= 1 && rgb <= 15) return static_cast<float>(rgb + 0x100u);
    return static_cast<float>(rgb);
}

}  // namespace charts
