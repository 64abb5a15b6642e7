#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>

#include "shell/number_text.h"

namespace charts {

class ChartTables;

// The rules of the chart properties dialog that need no window: how its source
// lists read and are read back, what picking a source does to a pen's slots
// and channel box, the operator, unit and axis texts, the axis-unit check and
// the reading of its number boxes. The dialog (frmChartProps) calls them.

// What the source lists are made of: the primary server's units, the
// additional server and the rows of the advanced data table.
struct SourceCatalogue {
    int installedUnits = 0;  // `InstalledUnits`
    QString primaryServer;   // `PrimaryServer`
    QString additionalServer;
    // `HasAdditional`: the last advanced row (`AdvCount`) holds the additional
    // server's results.
    bool hasAdditional = false;
    int additionalChannels = 0;
    // Channel names 1..4 of the additional server; index 0 unused.
    std::array<QString, 5> additionalChannelNames;
    int advCount = 0;  // `AdvCount`
    // `AdvData`(row, field); empty: every field reads "".
    std::function<QString(int row, int field)> advData;
    // `NumChnsFit` and `ShowFitInfo` of an advanced row; empty: 0 and "".
    std::function<int(int row)> numChnsFit;
    std::function<QString(int row)> showFitInfo;
    shell::DecimalChars dc;

    QString AdvData(int row, int field) const { return advData ? advData(row, field) : QString(); }
    int NumChnsFit(int row) const { return numChnsFit ? numChnsFit(row) : 0; }
    QString ShowFitInfo(int row) const { return showFitInfo ? showFitInfo(row) : QString(); }
    // 1 <= unit <= installedUnits: a unit with 16 channels.
    bool unitInstalled(float unit) const { return unit >= 1 && unit <= installedUnits; }
};

// limit(v, N): the larger of 1 and the smaller of N and v.
float limit(float v, float N);

// A number as it stands in an entry text ("3", not "3.0").
QString entryNumber(float n, const shell::DecimalChars& dc);

// ---- source entries ----

enum class SourceKind { Device, Additional, Fit, UserData, None };

struct SourceEntry {
    SourceKind kind = SourceKind::Device;
    // The device unit, or the advanced row; nothing when the entry holds none.
    std::optional<float> number;
};

// Reads an entry of a source list back. An entry with ":" as its second or
// third character is an advanced row (its number stands before the ":"): the
// additional server's when it holds ": " and the server's name, a fit's when it
// holds ": Fit", else a user-data row. "None" is no source; any other entry is
// a device unit whose number runs from the second character to the first blank.
SourceEntry classifySourceEntry(const QString& entry, const QString& additionalServer);

// "#", unit, " ", primary server.
QString deviceEntry(float unit, const SourceCatalogue& cat);
// The entry of an advanced row r shown under number n: "User data" rows by
// their field name, the additional server's row by its name and " Results",
// any other row by its type.
QString advancedEntry(float n, int r, const SourceCatalogue& cat);

// The entries of a source list: the units (by `units`, each already a unit
// number), the additional server's results, the advanced rows. The secondary
// list has "None" in front of them.
QStringList sourceListEntries(const QList<int>& units, const SourceCatalogue& cat);

// The entry that names a pen's source by its slots (unit or row number, and the
// advanced row): the device entry while the unit is installed, the advanced
// entry while the row is above 0 (which wins); nothing when neither holds.
std::optional<QString> sourceEntryOf(float unitSlot, float rowSlot, const SourceCatalogue& cat);

// ---- picking a source ----

QStringList channelEntries(int count);  // "Channel 1" .. "Channel count"
QStringList fitEntries(int count);      // "Fit Result 1" .. "Fit Result count"

// The channel box beside a source: its new list (nothing: keep the list) and
// text, and whether it is shown.
struct ChannelBox {
    std::optional<QStringList> entries;
    QString text;
    bool visible = true;
};

// A pen's source slots: unit or row (2 or 4), channel (3 or 5), advanced row
// (14 or 15).
struct SourceSlots {
    float unit = 0;
    float channel = 1;
    float row = 0;
};

struct SourcePick {
    SourceKind kind = SourceKind::Device;
    SourceSlots source;
    ChannelBox channel;
    bool helpVisible = false;
    // Nothing: the help button keeps its tooltip.
    std::optional<QString> helpTooltip;
    // The secondary source's frame of operator, weight and channel.
    bool optionsVisible = true;
};

// What picking `entry` in a primary (or secondary) source list does to the
// pen's slots, channel box and help button. The channel stored is always the
// one the box then shows.
SourcePick pickPrimarySource(const QString& entry, SourceSlots current, const SourceCatalogue& cat);
SourcePick pickSecondarySource(const QString& entry, SourceSlots current,
                               const SourceCatalogue& cat);

// The channel an entry of a channel box names, from its last two characters
// ("Channel 12" 12, "Fit Result 3" 3); nothing when they are no number.
std::optional<int> channelOfEntry(const QString& entry);

// The help text of a source list's "?" button: the fit's description for a fit
// row (row `rowSlot`), the additional server's channel names for its results.
QString sourceHelpText(const QString& listText, float rowSlot, const SourceCatalogue& cat);

// A weight box reading 0 or no number shows "1" after a secondary source pick.
bool weightNeedsReset(const QString& text, const shell::DecimalChars& dc);

// ---- operator, unit, axis ----

QStringList operatorEntries();  // "subtract", "add", "multiply", "divide", "exponent"
std::optional<int> operatorCode(const QString& text);
std::optional<QString> operatorText(float code);

// The units a pen can carry; the extra units of the "Tormid" server only with it.
QStringList unitListEntries(const QString& additionalServer);

// "Left axis" is 0, any other text 1; 0 reads "Left axis", anything else "Right axis".
int axisCode(const QString& text);
QString axisText(float code);

// ---- the axis-unit check ----

// The first pen (in the order 0..3) that shares pen p's Y axis, is drawn like
// it and carries another unit; in X-Y mode pen 0 never clashes. Nothing when
// none does.
std::optional<int> axisUnitClash(const ChartTables& tables, int chart, int p);
QString axisUnitMessage(const QString& otherPenName);

// ---- the number boxes ----

// A number box left by the user: the other decimal character becomes the
// locale's (which puts the caret at the start, or back where it was with
// `keepCaret`), then a text that is still no number loses the character before
// the caret. `value` is the number to store: nothing when the text does not
// read or lies outside the single range.
struct NumberEntry {
    QString text;
    int caret = 0;
    std::optional<float> value;
};
NumberEntry readNumberEntry(const QString& text, int caret, bool keepCaret,
                            const shell::DecimalChars& dc);

// ---- colours ----

// A colour value chosen in the colour dialog as the colour tables store it.
// Numbers 0..15 name palette colours there, so the near-blacks 1..15 (red
// only) become the same red with green 1, which no eye tells apart; black
// stays 0, the palette's black.
float chosenColorNumber(quint32 colorValue);

}  // namespace charts
