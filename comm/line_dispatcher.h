#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "comm/line_receivers.h"
#include "comm/server_info.h"
#include "comm/stream_framer.h"
#include "shell/number_text.h"

namespace comm {

class TCPControl;

// The receive side of the main program's data links and the dispatcher of
// keyed lines: stores what the servers tell about themselves in ServerInfo
// and hands everything else to the receivers. Every message is handled to the
// end before the next one is looked at.
class LineDispatcher : public QObject {
    Q_OBJECT

public:
    LineDispatcher(ServerInfo& info, const LineReceivers& receivers,
                   const shell::DecimalChars& decimals, QObject* parent = nullptr);

    const LineReceivers& receivers() const { return m_rx; }
    void setReceivers(const LineReceivers& receivers) { m_rx = receivers; }

    // Framing of a data link: the bare "RESUME" of a data server is taken out
    // of the stream on each of them (and acted on for the primary link only).
    static StreamFramer::Options framerOptionsFor(int source);

    // Routes the messages of a data link (source 1, 2 or 4) into this
    // dispatcher. The remote-control link has a handler of its own that calls
    // ProcessLine with source 3.
    void attachLink(TCPControl& link, int source);

    // One message of a data link, terminator removed. The additional link's
    // messages are dropped while no acquisition runs.
    void handleMessage(const QString& SenderIDName, const QByteArray& message, int source);
    // The bare word "RESUME" from a data link: on the primary link it resumes a
    // paused acquisition and the waiting script.
    void handleResume(int source);

    // One line (a message without its terminator) from the link `source`.
    void ProcessLine(const QString& SenderIDName, const QString& line, int source);

private:
    bool wakesWaitingStep(const QString& line) const;
    void requestHardwareUpdate();
    // A name of the server (cut like every name); nothing without a field.
    void storeText(QString* field, const QString& payload, const QString& key);
    void setInstalledUnits(const QString& payload);
    void showControl(ElectrodeControl control, const QString& payload);
    void setSwitch(ElectrodeControl control, const QString& payload);
    void fillEditorValueBox(const QString& payload);
    // A name or caption of a server cut to the longest a window takes; the
    // first cut is told in the program log.
    void cutName(QString& text, const QString& key);
    // The same for every TAB-ended entry of a list (menu entries, commands).
    QString cutEntries(const QString& payload, const QString& key);

    ServerInfo& m_info;
    LineReceivers m_rx;
    shell::DecimalChars m_dc;
    bool m_cutTold = false;
};

}  // namespace comm
