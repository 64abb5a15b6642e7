#pragma once

#include <QByteArray>
#include <QString>

namespace comm {

// What the subsystems above send and start through the data client's links.
// The communication module implements it; before its data client exists every
// call is dropped.
class DataLinks {
public:
    virtual ~DataLinks() = default;
    // Brings the local data-server program of that name up unless its link is
    // connected already (a connected link is the sign that it runs), and
    // connects its link; "Remote" is only connected. Returns at once.
    virtual void OpenServer(const QString& serverName) = 0;
    // One whole wire message on the primary (`tcp`) or the additional (`tcp2`)
    // link; a link that is not connected drops it.
    virtual void sendOnPrimary(const QByteArray& message) = 0;
    virtual void sendOnAdditional(const QByteArray& message) = 0;
    // A primary payload as it arrives, for the data-client window while it is visible.
    virtual void showPayload(const QString& payload) = 0;
};

}  // namespace comm
