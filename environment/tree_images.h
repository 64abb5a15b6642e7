#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>

#include "environment/tree_nodes.h"

namespace environment {

// The hardware tree's image list `ilHW`: pictures 1..20 as designed (device and
// server pictures replaced by those the servers send, remote-client slots
// 13..20 with the client's name as tag), and the channel pictures 21..36 once
// the main window's start-up has appended them. An index outside the list
// gives no picture.
class TreeImages {
public:
    TreeImages();

    QIcon icon(int index) const;
    int count() const { return m_channelsLoaded ? image::kLast : image::kLastClientSlot; }

    // The 16 channel pictures at 21..36 (`ilChn`); once.
    void appendChannelImages();
    bool channelImagesLoaded() const { return m_channelsLoaded; }

    // A server's picture for slot 4 or 10; a null image changes nothing.
    void setDevicePicture(int slot, const QImage& picture);
    // Slot 12 + n (n 1..8) takes client n's picture and its name as tag.
    void setClientPicture(int n, const QImage& picture, const QString& idName);
    std::array<QString, image::kClientSlots> clientSlotTags() const { return m_tags; }
    // Slots whose tag names no registered client go back to the default
    // client picture (`Image1`); they keep their tags.
    void resetUnclaimedClientSlots(const QStringList& clientNames);

    // The default remote-client picture (`Image1` of the main window).
    QIcon defaultClientIcon() const { return m_defaultClient; }

private:
    std::array<QIcon, image::kLast + 1> m_icons;
    std::array<QString, image::kClientSlots> m_tags;
    QIcon m_defaultClient;
    bool m_channelsLoaded = false;
};

}  // namespace environment
