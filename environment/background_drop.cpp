/*
 * Turns an item dropped on the background into new charts. DragDrop stores the sources and hands
 * the item to place, which either copies the dragged legend pen or parses the tree node's key and
 * picks a single pen or a series of pens. Each of these paths makes a chart, writes its pens into
 * m_tables and then commits it, so that the pens are in the tables before m_charts is told. Names
 * and unit codes come from the hardware description in m_sources, with fallbacks when there is
 * none.
 */
#include "environment/background_drop.h"

#include <algorithm>
#include <vector>

#include "charts/engine/chart_tables.h"
#include "comm/device_info.h"
#include "shell/helpers.h"
#include "shell/units.h"

namespace environment {

namespace {

namespace slot = charts::pen_slot;
using Kind = NodeRef::Kind;
using comm::HardwareDescription;

const QString kFendraServer = QStringLiteral("Fendra_Server");
constexpr int kPensPerChart = charts::ChartTables::kPens;
constexpr int kAdvancedRows = 64;

// The run-time axis entries of a pen's row belong to the chart's axes, not to
// the pen: a drop leaves them as they are.
bool runtimeAxisSlot(int s) {
    return s == slot::kFixFlags || s == slot::kYLimits || s == slot::kXAxis;
}

// Units and channels count from 1. These checks run in place before a number from a node key is
// used as an array index in penName and unitCodeOf.
bool validUnit(int u) { return u >= 1 && u <= HardwareDescription::kMaxUnit; }
bool validChannel(int c) { return c >= 1 && c <= HardwareDescription::kChannels; }
bool validAdditionalChannel(int c) {
    return c >= 1 && c <= HardwareDescription::kAdditionalChannels;
}

}  // namespace

// Looks at the kind of the node only, not at its numbers: a device node with a unit out of range
// is taken here, and place then makes no chart for it.
bool takesDrop(const DropItem& item) {
    if (item.pen) return true;
    if (!item.node) return false;
    return parseNodeKey(item.node->key).kind != Kind::None;
}

void BackgroundDrop::DragDrop(const DropItem& item, const DropSources& sources) {
    // Stored before place runs, because place, severalPens, fillPen and the name and unit lookups
    // all read m_sources.
    m_sources = sources;
    if (takesDrop(item)) place(item);
    m_charts.autosizeLast();
}

void BackgroundDrop::place(const DropItem& item) {
    // A legend pen's slots are in `DraggedPen` from its drag's start; a tree
    // drag has cleared them.
    if (m_tables.DraggedPen(slot::kDrawn) > 0) {
        // The caption is the pen's name, else the node's text, else empty.
        legendPen(item.pen ? item.pen->name : item.node ? item.node->text : QString());
        return;
    }
    if (!item.node) return;
    const NodeRef ref = parseNodeKey(item.node->key);
    const HardwareDescription* hw = m_sources.hardware;
    const bool additionalRow =
        m_sources.additionalRow >= 1 && m_sources.additionalRow <= kAdvancedRows;
    PenSource source{ref.kind, ref.unit, ref.channel, ref.row, item.node->text};
    switch (ref.kind) {
        case Kind::Device:
            if (validUnit(ref.unit)) severalPens(Kind::Device, ref.unit);
            break;
        case Kind::DeviceChannel:
            if (validUnit(ref.unit) && validChannel(ref.channel)) singlePen(source);
            break;
        case Kind::AdditionalServer:
            // The test of hw is needed: severalPens reads AdditionalChannels through the pointer
            // without checking it again. A count above 0 also ensures that it does not open a
            // chart for an empty channel list.
            if (hw && hw->AdditionalChannels > 0 && additionalRow) {
                severalPens(Kind::AdditionalServer, 0);
            }
            break;
        case Kind::AdditionalChannel:
            // Works without a hardware description: the pen is then named "Chn" and its number,
            // with unit code 0.
            if (validAdditionalChannel(ref.channel) && additionalRow) singlePen(source);
            break;
        case Kind::AdvancedRow:
            if (ref.row >= 1 && ref.row <= kAdvancedRows) singlePen(source);
            break;
        case Kind::None:
            break;
    }
}

bool BackgroundDrop::makeChart() { return m_charts.makeChart(); }

// Called once the pens are written. severalPens may call it repeatedly for the same chart while
// that chart fills up.
void BackgroundDrop::commit(int chart) {
    m_tables.setCurrentChart(chart);
    m_tables.setSelectedPenTab(chart, 0);
    m_charts.commitChart(chart);
}

void BackgroundDrop::legendPen(const QString& caption) {
    if (makeChart()) {
        // The chart just made is the last one, so the count is its number.
        const int n = m_charts.chartCount();
        for (int s = 0; s < charts::ChartTables::kPenSlots; ++s) {
            if (!runtimeAxisSlot(s)) m_tables.setPenSettings(n, 0, s, m_tables.DraggedPen(s));
        }
        m_tables.clearDraggedPen();
        setName(n, 0, caption);
        m_tables.setChartNames(n, charts::ChartTables::kChartNameEntry, QString());
        commit(n);
    }
    // The pen is dropped even where no chart could take it.
    m_tables.clearDraggedPen();
}

void BackgroundDrop::singlePen(const PenSource& source) {
    if (!makeChart()) return;
    const int n = m_charts.chartCount();
    fillPen(n, 0, source);
    commit(n);
}

// Fills charts channel by channel with at most two units each. The first pen's unit belongs to
// axis 0, the first differing one to axis 1, and a third unit opens another chart. With units A,
// A, B, C, pens 0 and 1 use axis 0, pen 2 uses axis 1, and C becomes pen 0 of the next chart.
void BackgroundDrop::severalPens(Kind kind, int unit) {
    std::vector<int> channels;
    if (kind == Kind::Device) {
        const int last = m_sources.PrimaryServer.contains(kFendraServer) ? 4 : 16;
        for (int c = 1; c <= last; ++c) channels.push_back(c);
    } else {
        const int count = std::clamp<int>(m_sources.hardware->AdditionalChannels, 0,
                                          HardwareDescription::kAdditionalChannels);
        for (int c = 1; c <= count; ++c) channels.push_back(c);
    }

    if (!makeChart()) return;
    int n = m_charts.chartCount();
    bool firstPen = true;
    int k = 0;
    // Pens placed since the chart was last committed.
    bool uncommitted = false;
    // False when no further chart can be made. Both callers have committed the current chart by
    // then, so they can simply return.
    auto nextChart = [&] {
        if (!makeChart()) return false;
        n = m_charts.chartCount();
        firstPen = true;
        k = 0;
        return true;
    };

    for (int c : channels) {
        // Tested before a pen is placed, not after, so a chart filled exactly by the last channel
        // is not followed by an empty one.
        if (k == kPensPerChart) {
            // A chart filled after its last commit goes to its window before
            // the next chart starts, so none is left with pens it does not show.
            if (uncommitted) commit(n);
            uncommitted = false;
            if (!nextChart()) return;
        }
        const PenSource source{kind, unit, c, 0, QString()};
        // Runs at most twice per channel: after a change of chart the channel is the first pen
        // there, which fits whatever its unit.
        for (;;) {
            fillPen(n, k, source);
            uncommitted = true;
            if (firstPen) {
                firstPen = false;
                break;
            }
            const float code = m_tables.PenSettings(n, k, slot::kUnitCode);
            if (code == m_tables.PenSettings(n, 0, slot::kUnitCode)) break;
            m_tables.setPenSettings(n, k, slot::kAxis, 1);
            bool thirdUnit = false;
            // Starts at pen 1 because pen 0 stays on axis 0. One pen on axis 1 with another unit
            // is enough to show that the axis is taken.
            for (int j = 1; j < k && !thirdUnit; ++j) {
                thirdUnit = m_tables.PenSettings(n, j, slot::kAxis) == 1 &&
                            m_tables.PenSettings(n, j, slot::kUnitCode) != code;
            }
            if (!thirdUnit) break;
            // Neither axis carries this unit: the pen stays here switched off,
            // and the channel starts the next chart.
            m_tables.setPenSettings(n, k, slot::kDrawn, 0);
            commit(n);
            uncommitted = false;
            if (!nextChart()) return;
        }
        ++k;
        // Counts channel numbers, not pens in the chart. A device has 4 or 16 channels, so its
        // last one is committed here; the commit after the loop serves the additional channels.
        if (kind == Kind::Device && c % 4 == 0) {
            commit(n);
            uncommitted = false;
        }
    }
    if (uncommitted) commit(n);
}

void BackgroundDrop::fillPen(int chart, int pen, const PenSource& source) {
    // Clearing comes before the set calls below, which would otherwise lose any value in this
    // range.
    for (int s = slot::kSecChannel; s < charts::ChartTables::kPenSlots; ++s) {
        if (!runtimeAxisSlot(s)) m_tables.setPenSettings(chart, pen, s, 0);
    }
    const bool additional =
        source.kind == Kind::AdditionalServer || source.kind == Kind::AdditionalChannel;
    const bool severalPens = source.kind == Kind::Device || source.kind == Kind::AdditionalServer;
    int unit = source.unit;
    int channel = source.channel;
    int advancedRow = 0;
    // An additional channel takes the receiving row as its unit: row 5, channel 3 gives unit 5,
    // channel 3, kAdvRow 5. Advanced row 7 gives unit 7, channel 1, kAdvRow 7. Device pens keep
    // kAdvRow 0.
    if (additional) {
        unit = advancedRow = m_sources.additionalRow;
    } else if (source.kind == Kind::AdvancedRow) {
        unit = advancedRow = source.row;
        channel = 1;
    }
    // In a series the colour is the pen's index, starting again at 0 in each chart; a single pen
    // has colour 0. The axis starts at 0, and severalPens moves the pen to axis 1 afterwards where
    // its unit requires it.
    auto set = [&](int s, float v) { m_tables.setPenSettings(chart, pen, s, v); };
    set(slot::kDrawn, 1);
    set(slot::kColor, severalPens ? float(pen) : 0.0f);
    set(slot::kUnit, float(unit));
    set(slot::kChannel, float(channel));
    set(slot::kSecUnit, -1);
    set(slot::kWeight, 1);
    // A whole device keeps gain 0, as the design's device drop always did.
    set(slot::kGain, source.kind == Kind::Device ? 0.0f : 1.0f);
    set(slot::kUnitCode, unitCodeOf(source));
    set(slot::kAxis, 0);
    set(slot::kAdvRow, float(advancedRow));
    setName(chart, pen, penName(source));
    m_tables.setChartNames(chart, charts::ChartTables::kChartNameEntry, QString());
}

void BackgroundDrop::setName(int chart, int pen, const QString& name) {
    // The plain name goes into the table first and is then replaced by the result of
    // UniquePenName.
    m_tables.setChartNames(chart, pen, name);
    m_tables.setChartNames(
        chart, pen, shell::UniquePenName(name, chart, pen, m_charts, m_sources.decimalChars));
}

QString BackgroundDrop::penName(const PenSource& s) const {
    const HardwareDescription* hw = m_sources.hardware;
    switch (s.kind) {
        case Kind::Device:
        case Kind::DeviceChannel: {
            // The unit indexes the array directly, the channel less 1.
            const QString name =
                hw ? hw->ChannelNames[std::size_t(s.unit)][std::size_t(s.channel - 1)] : QString();
            if (!name.isEmpty()) return name;
            // Without a name, unit 2 channel 3 becomes "Dev.2/#3" in a device drop and "Pot2-#3"
            // as a single channel.
            const QString u = QString::number(s.unit);
            const QString c = QString::number(s.channel);
            return s.kind == Kind::Device ? QStringLiteral("Dev.") + u + QStringLiteral("/#") + c
                                          : QStringLiteral("Pot") + u + QStringLiteral("-#") + c;
        }
        case Kind::AdditionalServer:
        case Kind::AdditionalChannel: {
            // Indexed by the channel number itself, unlike ChannelNames. Entry 1 is the name, and
            // unitCodeOf reads the unit text from entry 2.
            const QString name =
                hw ? hw->AdditionalChannelNames[std::size_t(s.channel)][1] : QString();
            return name.isEmpty() ? QStringLiteral("Chn") + QString::number(s.channel) : name;
        }
        case Kind::AdvancedRow:
            return s.nodeText;
        case Kind::None:
            break;
    }
    return QString();
}

// severalPens compares these codes to assign axes. Without a hardware description every device
// channel has code 0, so all pens share axis 0.
float BackgroundDrop::unitCodeOf(const PenSource& s) const {
    const HardwareDescription* hw = m_sources.hardware;
    switch (s.kind) {
        case Kind::Device:
        case Kind::DeviceChannel:
            return hw ? hw->ChannelUnits[std::size_t(s.unit)][std::size_t(s.channel - 1)] : 0.0f;
        case Kind::AdditionalServer:
        case Kind::AdditionalChannel:
            return hw ? float(
                            shell::unitCode(hw->AdditionalChannelNames[std::size_t(s.channel)][2]))
                      : 0.0f;
        case Kind::AdvancedRow:
            return 3.0f;
        case Kind::None:
            break;
    }
    return 0.0f;
}

}  // namespace environment
