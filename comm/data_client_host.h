#pragma once

#include <QString>

class QTimer;

namespace comm {

class TCPControl;

// What the data client reads from and shows on the main window and the
// options dialog. The main window implements it; every method runs on the
// program's one thread.
class DataClientHost {
public:
    virtual ~DataClientHost() = default;

    // An acquisition is running or paused: the Stop command is enabled.
    virtual bool acquisitionActive() const = 0;
    // The text of the acquisition-rate box, in seconds, with the locale's
    // decimal character.
    virtual QString acquisitionRateText() const = 0;
    // The "Oversampling" menu item carries its check mark.
    virtual bool oversamplingChecked() const = 0;

    // The options dialog is shown.
    virtual bool optionsDialogVisible() const = 0;
    // The options dialog's link-state label of a data link: `lblStatus`
    // (source 1), `lblStatus2` (2) or `lblStatus3` (4). Set also while the
    // dialog is hidden.
    virtual void setLinkStatusLabel(int source, const QString& text) = 0;

    // A line about starting or reaching a local data-server program, for the
    // status bar.
    virtual void showServerStatus(const QString& text) = 0;
    // A data link that cannot deliver rows (its registration was not taken):
    // in the status bar, also while a recording runs.
    virtual void showLinkProblem(const QString& text) { showServerStatus(text); }
};

// The remote-control port's own handling (its clients' lines, their
// registration notices, reopening the port). The data client creates the
// listener and its reconnect timer and hands both over once, at its load,
// before the port is opened; from then on the handler owns their signals.
class RemoteControlHandler {
public:
    virtual ~RemoteControlHandler() = default;
    virtual void attachListener(TCPControl& TCPServer, QTimer& tmrReconnectServer) = 0;
};

}  // namespace comm
