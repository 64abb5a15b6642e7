/*
 * Decides whether a chart can take a dragged item and writes the item into the chart's pen tables.
 * A tree key is first split into kind, unit, channel or row; from that, or from the slots of the
 * dragged legend pen, comes the item's unit code. The verdict compares this code with the drawn
 * pens, because each Y axis is meant for one unit. Filling repeats the search for a free pen but
 * not the unit test, so the verdict has to be asked first. The state both steps share is in the
 * tables passed in.
 */
#include "charts/interaction/pen_drop_rules.h"

#include "charts/engine/chart_tables.h"
#include "charts/engine/pen_sources.h"
#include "comm/device_info.h"
#include "shell/helpers.h"
#include "shell/units.h"

namespace charts {

namespace {

namespace slot = pen_slot;

using Hardware = comm::HardwareDescription;

// The number a text starts with, as a whole number (a key's unit, channel or row).
std::optional<int> keyNumber(const QString& text) {
    return roundToInteger(shell::leadingValue(text));
}

// Units count from 0 and channels from 1, both limits included; the channel tables are therefore
// read at `channel - 1`.
bool channelInTables(int unit, int channel) {
    return unit >= 0 && unit <= Hardware::kMaxUnit && channel >= 1 &&
           channel <= Hardware::kChannels;
}

// Counts from 1 as well, but the additional channel table is indexed by the channel number itself,
// without subtracting 1.
bool additionalInTables(int channel) {
    return channel >= 1 && channel <= Hardware::kAdditionalChannels;
}

constexpr int kMaxAdvancedRow = 64;

// A legend label brings the pen of `DraggedPen`; a label without one is no item.
bool legendPenDragged(const ChartTables& tables) { return tables.DraggedPen(slot::kDrawn) > 0.0f; }

// The slots a drop clears; the run-time axis entries are never written.
void clearPen(ChartTables& tables, int chart, int pen) {
    // Slots 0 to 4 are passed over, so the caller must write those the new pen uses. The three
    // skipped entries keep what the chart has put there.
    for (int j = 5; j < ChartTables::kPenSlots; ++j) {
        if (j == slot::kFixFlags || j == slot::kYLimits || j == slot::kXAxis) continue;
        tables.setPenSettings(chart, pen, j, 0.0f);
    }
}

void setName(ChartTables& tables, int chart, int pen, const QString& name, const DropNeighbours& n,
             const shell::PenTable& pens) {
    tables.setChartNames(chart, pen, shell::UniquePenName(name, chart, pen, pens, n.dc));
}

}  // namespace

// "P2Chn5" gives unit 2 and channel 5, and "Advanced12" gives row 12. "Chn" must stand at
// positions 2 to 4, which leaves one character for the unit. A channel or row that cannot be read
// becomes 0, which the range tests refuse.
TreeKey readTreeKey(const QString& key) {
    TreeKey t;
    if (key.startsWith(QLatin1String("Advanced"))) {
        t.kind = TreeKey::Kind::Advanced;
        t.row = keyNumber(key.mid(8)).value_or(0);
        return t;
    }
    if (key.mid(2, 3) != QLatin1String("Chn")) return t;
    if (key.startsWith(QLatin1Char('P'))) {
        t.kind = TreeKey::Kind::Primary;
        t.unit = keyNumber(key.mid(1, 1)).value_or(0);
        t.channel = keyNumber(key.mid(5)).value_or(0);
    } else if (key.startsWith(QLatin1Char('S'))) {
        t.kind = TreeKey::Kind::Additional;
        t.channel = keyNumber(key.mid(5)).value_or(0);
    }
    return t;
}

// The code returned here must equal the one `fillDroppedPen` writes for the same item; otherwise
// the verdict would test the axes for a unit the new pen does not have.
std::optional<float> dropUnitCode(const ChartTables& tables, const DropSource& source,
                                  const DropNeighbours& n) {
    if (source.kind == DropSource::Kind::LegendPen) {
        if (!legendPenDragged(tables)) return std::nullopt;
        return tables.DraggedPen(slot::kUnitCode);
    }
    const TreeKey key = readTreeKey(source.key);
    switch (key.kind) {
        case TreeKey::Kind::Advanced:
            if (key.row < 1 || key.row > kMaxAdvancedRow) return std::nullopt;
            return 3.0f;
        case TreeKey::Kind::Additional:
            if (!n.hardware || !additionalInTables(key.channel)) return std::nullopt;
            // Field 2 of an additional channel is its unit as text, so it is turned into a code; a
            // device channel already holds a code.
            return static_cast<float>(
                shell::unitCode(n.hardware->AdditionalChannelNames[key.channel][2]));
        case TreeKey::Kind::Primary:
            if (!n.hardware || !channelInTables(key.unit, key.channel)) return std::nullopt;
            return n.hardware->ChannelUnits[key.unit][key.channel - 1];
        case TreeKey::Kind::Other:
            break;
    }
    return std::nullopt;
}

DropVerdict dropVerdict(const ChartTables& tables, int chart, const DropSource& source,
                        const DropNeighbours& n) {
    if (!ChartTables::validChart(chart)) return {};
    float drawn = 0.0f;
    // The flags are 1 for a drawn pen and 0 for a free one, so a sum of 4 means a full chart. This
    // comes before the item is looked at, so a full chart gives its reason whatever is dragged.
    for (int i = 0; i < ChartTables::kPens; ++i)
        drawn += tables.PenSettings(chart, i, slot::kDrawn);
    if (drawn >= 4.0f) {
        return {false,
                QStringLiteral("Chart %1 has no free pen: drop on the free area for a new chart.")
                    .arg(chart)};
    }

    if (source.kind == DropSource::Kind::TreeNode) {
        const TreeKey key = readTreeKey(source.key);
        // Advanced keys have no "Chn" at that place and are let through. A key with "Chn" but an
        // unknown first letter passes here and is refused below for want of a unit code.
        if (key.kind != TreeKey::Kind::Advanced && source.key.mid(2, 3) != QLatin1String("Chn")) {
            return {};
        }
    } else if (source.caption.isEmpty()) {
        return {};
    }

    const std::optional<float> unit = dropUnitCode(tables, source, n);
    if (!unit) return {};
    bool leftTaken = false;
    bool rightTaken = false;
    // Pens of the item's own unit block nothing, since the new pen can share their axis. For an
    // item of unit 5, pens of unit 3 on the left and 5 on the right leave room; units 3 on the
    // left and 7 on the right do not.
    for (int i = 0; i < ChartTables::kPens; ++i) {
        if (tables.PenSettings(chart, i, slot::kDrawn) == 0.0f) continue;
        if (tables.PenSettings(chart, i, slot::kUnitCode) == *unit) continue;
        const float axis = tables.PenSettings(chart, i, slot::kAxis);
        if (axis == 0.0f) {
            leftTaken = true;
        } else if (axis == 1.0f) {
            rightTaken = true;
        } else {
            return {};  // no axis of the chart
        }
    }
    if (leftTaken && rightTaken) {
        const QString unitName = shell::unitText(*unit);
        return {false,
                QStringLiteral("Chart %1 takes no pen in %2: both Y axes carry other units.")
                    .arg(chart)
                    .arg(unitName.isEmpty() ? QStringLiteral("no unit")
                                            : QLatin1Char('"') + unitName + QLatin1Char('"'))};
    }
    return {true, QString()};
}

bool dropAccepted(const ChartTables& tables, int chart, const DropSource& source,
                  const DropNeighbours& n) {
    return dropVerdict(tables, chart, source, n).accepted;
}

std::optional<int> fillDroppedPen(ChartTables& tables, int chart, const DropSource& source,
                                  const DropNeighbours& n, const shell::PenTable& pens) {
    if (!ChartTables::validChart(chart)) return std::nullopt;
    int K = -1;
    for (int i = 0; i < ChartTables::kPens && K < 0; ++i) {
        if (tables.PenSettings(chart, i, slot::kDrawn) == 0.0f) K = i;
    }
    // Nothing has been written up to here, so a full chart leaves the tables as they were.
    if (K < 0) return std::nullopt;

    tables.setSelectedPenTab(chart, static_cast<qint16>(K));
    // Removes what an earlier pen left in this place before the defaults are set.
    clearPen(tables, chart, K);
    auto set = [&](int s, float v) { tables.setPenSettings(chart, K, s, v); };
    set(slot::kDrawn, 1.0f);
    set(slot::kColor, static_cast<float>(K));
    set(slot::kSecUnit, -1.0f);
    set(slot::kWeight, 1.0f);
    set(slot::kUnitCode, 3.0f);
    tables.setCurrentChart(chart);

    if (source.kind == DropSource::Kind::LegendPen) {
        if (legendPenDragged(tables)) {
            setName(tables, chart, K, source.caption, n, pens);
            // Overwrites the defaults above, colour and drawn flag included, with the dragged
            // pen's slots. The entries skipped belong to the axes of the target chart and must not
            // come from the source chart.
            for (int j = 0; j < ChartTables::kPenSlots; ++j) {
                if (j == slot::kFixFlags || j == slot::kYLimits || j == slot::kXAxis) continue;
                set(j, tables.DraggedPen(j));
            }
            // Emptied after the copy, so the same slots cannot be dropped a second time without a
            // new drag.
            tables.clearDraggedPen();
        }
    } else {
        const TreeKey key = readTreeKey(source.key);
        const Hardware* hw = n.hardware;
        if (key.kind == TreeKey::Kind::Primary && hw && channelInTables(key.unit, key.channel)) {
            QString name = hw->ChannelNames[key.unit][key.channel - 1];
            // A channel without a name is called after its place: unit 2, channel 5 becomes
            // "Pot2-#5".
            if (name.isEmpty()) {
                name = QStringLiteral("Pot") + QString::number(key.unit) + QStringLiteral("-#") +
                       QString::number(key.channel);
            }
            setName(tables, chart, K, name, n, pens);
            set(slot::kUnit, static_cast<float>(key.unit));
            set(slot::kChannel, static_cast<float>(key.channel));
            set(slot::kUnitCode, hw->ChannelUnits[key.unit][key.channel - 1]);
        } else if (key.kind == TreeKey::Kind::Additional && hw && additionalInTables(key.channel)) {
            // Field 1 is the channel's name; an unnamed channel 4 becomes "Chn4". Below, the unit
            // and the advanced row both take `AdvCount`, the row of the server's results, and the
            // channel slot picks the channel.
            QString name = hw->AdditionalChannelNames[key.channel][1];
            if (name.isEmpty()) name = QStringLiteral("Chn") + QString::number(key.channel);
            setName(tables, chart, K, name, n, pens);
            set(slot::kDrawn, 1.0f);
            set(slot::kColor, static_cast<float>(K));
            set(slot::kUnit, static_cast<float>(n.AdvCount));
            set(slot::kChannel, static_cast<float>(key.channel));
            set(slot::kSecUnit, -1.0f);
            set(slot::kWeight, 1.0f);
            set(slot::kGain, 1.0f);
            set(slot::kUnitCode,
                static_cast<float>(shell::unitCode(hw->AdditionalChannelNames[key.channel][2])));
            set(slot::kAdvRow, static_cast<float>(n.AdvCount));
        } else if (key.kind == TreeKey::Kind::Advanced) {
            // This second clearing also wipes defaults set above from slot 5 on, so they are all
            // written again after it. The row is used as read; its range is tested in
            // `dropUnitCode`.
            clearPen(tables, chart, K);
            setName(tables, chart, K, source.text, n, pens);
            set(slot::kDrawn, 1.0f);
            set(slot::kColor, static_cast<float>(K));
            set(slot::kUnit, static_cast<float>(key.row));
            set(slot::kChannel, 1.0f);
            set(slot::kSecUnit, -1.0f);
            set(slot::kWeight, 1.0f);
            set(slot::kGain, 1.0f);
            set(slot::kUnitCode, 3.0f);
            set(slot::kAdvRow, static_cast<float>(key.row));
        }
    }

    // The new pen goes opposite a drawn pen of another unit, the last one
    // deciding; without one it keeps its axis (the legend pen's, else left).
    float axis = tables.PenSettings(chart, K, slot::kAxis);
    // Must run after the item's unit code is in place, because it compares against pen K. If the
    // one other pen has another unit and stands on axis 0, the new pen gets 1 - 0 = 1. After an
    // accepting verdict the pens of other units all stand on one axis, so it does not matter which
    // of them decides.
    for (int i = 0; i < ChartTables::kPens; ++i) {
        if (i == K || tables.PenSettings(chart, i, slot::kDrawn) == 0.0f) continue;
        if (tables.PenSettings(chart, i, slot::kUnitCode) !=
            tables.PenSettings(chart, K, slot::kUnitCode)) {
            axis = 1.0f - tables.PenSettings(chart, i, slot::kAxis);
        }
    }
    set(slot::kAxis, axis);
    // The caller needs K to select the pen's tab again once the chart has applied it.
    return K;
}

}  // namespace charts
