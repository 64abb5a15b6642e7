#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "comm/line_receivers.h"
#include "comm/server_info.h"
#include "shell/helpers.h"

namespace comm {

// What the data servers told about their hardware. One object for the whole
// run, owned by the application and read by the hardware tree, the chart
// properties, the pen transform, the LOG header and the printed report.
// Index 0 of the 1-based dimensions is unused. The unit count
// (`InstalledUnits`) lives in ServerInfo, where the dispatcher keeps it.
struct HardwareDescription {
    static constexpr int kMaxUnit = 80;       // units 1..80 of the channel tables
    static constexpr int kChannels = 16;      // channel index 0..15
    static constexpr int kMaxSerialUnit = 4;  // `UnitSerials` and `TempColumn`: units 1..4
    static constexpr int kAdditionalChannels = 4;

    template <typename T>
    using ChannelTable = std::array<std::array<T, kChannels>, kMaxUnit + 1>;

    // Unit u once it is known, 0 before.
    std::array<std::int16_t, kMaxUnit + 1> UnitList{};
    // Serial number of units 1..4 of the primary server, 0 until reported.
    std::array<std::int16_t, kMaxSerialUnit + 1> UnitSerials{};
    ChannelTable<QString> ChannelNames;
    ChannelTable<float> ChannelUnits{};  // unit codes -1..18, 0 for none
    ChannelTable<float> ChannelOffsets{};
    ChannelTable<float> ChannelGains{};
    // Polarization in mV per unit 1..80.
    std::array<float, kMaxUnit + 1> Potentials{};

    // Channels 1..4 announced by the additional server: field 1 the name, 2 the unit text.
    std::int16_t AdditionalChannels = 0;
    shell::AdditionalChannelNameTable AdditionalChannelNames;

    // Where unit u's (1..4) temperature channel lies in the data buffer:
    // [u][0] the column, [u][1] the sub-index.
    std::array<std::array<std::int16_t, 2>, kMaxSerialUnit + 1> TempColumn{};

    bool PrimaryIconReceived = false;
    bool PrimaryChnInfoReceived = false;
    bool AdditionalIconReceived = false;
    bool AdditionalChnInfoReceived = false;
};

// The parts of the hardware description and the server information that
// ResetServerInfo clears before the additional server is asked again.
shell::AdditionalServerState additionalServerState(HardwareDescription& hw, ServerInfo& info);

// The hardware tree of the environment pane, as the device information sees it.
class HardwareTreeView : public HardwareTreeReceiver {
public:
    // `show_HW`: rebuild the tree now from the hardware description, the
    // server information and the device pictures (channel node names included).
    virtual void show_HW() = 0;
};

// Reads the "Serial:", "DeviceIcon:" and "ChnInfo:" replies of the data
// servers (and the picture of a remote-control client) into the hardware
// description, and keeps the device pictures.
class DeviceInfo : public QObject, public DeviceInfoReceiver {
    Q_OBJECT

public:
    // Slots of the tree's image list that the pictures replace.
    static constexpr int kPrimaryImageSlot = 4;
    static constexpr int kServerImageSlot = 10;       // additional and third server share it
    static constexpr int kFirstClientImageSlot = 12;  // 12 + position among the clients
    // Larger pictures are not decoded: an icon is small, and the size a bitmap
    // claims in its header is what gets allocated.
    static constexpr int kMaxIconSide = 1024;

    DeviceInfo(HardwareDescription& hw, HardwareTreeView* tree, QObject* parent = nullptr);

    void setTreeView(HardwareTreeView* tree) { m_tree = tree; }

    // "ChnInfo:" of any source: names, units, offsets, gains and the
    // temperature channel of one unit (primary server) or the channel names of
    // the additional server; other sources only rebuild the tree.
    void ChnInfoString(const QString& SenderIDName, const QString& StChn, int Server) override;
    // "DeviceIcon:" of any source: the bitmap of the file block becomes the
    // source's picture; a payload that is no bitmap leaves the picture as it was.
    void DeviceIcon(const QString& SenderIDName, const QString& StIcon, int Server) override;
    // "Serial:" of the primary server.
    void GetTavrineSerials(const QString& entry) override;

    // The picture of a data server (source 1, 2 or 4); null until one arrived.
    QImage serverIcon(int source) const;
    // The picture a remote-control client sent, by its registered ID name.
    QImage clientIcon(const QString& idName) const { return m_clientIcons.value(idName); }
    const QHash<QString, QImage>& clientIcons() const { return m_clientIcons; }
    // A client that left takes its picture along.
    void forgetClientIcon(const QString& idName);
    // The picture for image slot 4 or 10 (10: whichever of the additional and
    // the third server sent one last); null for other slots or before one arrived.
    QImage imageForSlot(int slot) const;

    // A tree rebuild is waiting for the event loop.
    bool rebuildPending() const { return m_rebuildPending; }

signals:
    // A picture was replaced (for source 3 `SenderIDName` names the client).
    void iconChanged(int source, const QString& SenderIDName);

private:
    // A channel name or unit text cut to the longest a window takes.
    QString cutName(const QString& text);
    void primaryChnInfo(const QString& payload);
    void additionalChnInfo(const QString& payload);
    void requestTreeUpdate();
    // Rebuilds the tree once the event loop is free again, so that the
    // information of further units arriving in the same burst is shown with
    // one rebuild.
    void scheduleRebuild();
    void rebuildNow();

    HardwareDescription& m_hw;
    HardwareTreeView* m_tree = nullptr;
    QImage m_primaryIcon;
    QImage m_additionalIcon;
    QImage m_thirdIcon;
    int m_sharedSlotSource = 0;  // which server's picture slot 10 shows
    QHash<QString, QImage> m_clientIcons;
    bool m_rebuildPending = false;
    bool m_cutTold = false;  // a channel name was cut (told once)
};

}  // namespace comm
