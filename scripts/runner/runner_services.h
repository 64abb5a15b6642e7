#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "comm/line_receivers.h"

namespace platform {
struct MessageRequest;
enum class Answer;
}  // namespace platform

// What the script runner reaches outside its window-free model. Each is a
// small interface that a higher layer (the script editor, the program's root)
// implements; tests hand in fakes.
namespace scripts {

// The script editor window's event list and toolbar, and the main window's
// status panel "ScriptInfo". Every method has an empty default, so that the
// runner works without a window.
class ScriptView {
public:
    virtual ~ScriptView() = default;

    // --- The table was read or cleared (`OpenEventFile`) ---
    // Rebuilds the event list from the table (`fillEventList`).
    virtual void fillEventList() {}
    // The editor's caption ("Script Editor - " and the file).
    virtual void setCaption(const QString& caption) {}
    // Hides the in-place edit strip and the "!" button.
    virtual void hideEditStrip() {}
    // The changed flag: "Save Script" in menu and toolbar enabled.
    virtual void setChangedFlag(bool changed) {}
    // Sets `UpdateHW`: the hardware tree shows the script at its next refresh.
    virtual void requestHardwareUpdate() {}

    // --- The run ---
    // All rows normal weight, this one bold.
    virtual void markRunningRow(int row) {}
    // The Value3 cell of a row and its tooltip (remaining time, remaining jumps).
    virtual void setValue3Cell(int row, const QString& text, const QString& toolTip) {}
    // The status panel "ScriptInfo".
    virtual void setScriptInfo(const QString& text) {}
    virtual void setScriptInfoToolTip(const QString& toolTip) {}
    // The toolbar buttons "RunScript" and "StopScript" (one enabled, the other
    // not) and "ScriptUp" enabled.
    virtual void setRunButtons(bool running) {}
    // "ScriptUp" shown while a sub-script is in the table.
    virtual void setScriptUpVisible(bool visible) {}
};

// Message boxes (the program's one dialog seam).
class ScriptDialogs {
public:
    virtual ~ScriptDialogs() = default;
    virtual platform::Answer message(const platform::MessageRequest& request) = 0;
};

// The message window `frmInfo`: shown without waiting, over the program.
class MessageWindow {
public:
    virtual ~MessageWindow() = default;
    // Caption, text and whether "Cancel" shows; `beeping`: a beep every second
    // until the window is answered.
    virtual void showMessage(const QString& caption, const QString& text, bool cancelVisible,
                             bool beeping) = 0;
    // Whether it is shown now.
    virtual bool isShown() const = 0;
    // The text it shows, and more text below it (caption and buttons stay).
    virtual QString text() const = 0;
    virtual void appendText(const QString& text) = 0;
    virtual void beep() = 0;
};

// The step timer `EventTimer`: its interval is the pause before the next tick.
class EventTimer {
public:
    virtual ~EventTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
};

// The acquisition, as the script steps reach it.
class ScriptAcquisition {
public:
    virtual ~ScriptAcquisition() = default;
    // `Counts`: the data rows received since the recording started.
    virtual qint32 Counts() const = 0;
    // The main window's Pause command (pauses, or resumes while paused).
    virtual void Pause_Click() = 0;
    // The program is closing (`UnloadingAll`).
    virtual bool unloadingAll() const = 0;
    // An acquisition runs (the main window's recording clock is on).
    virtual bool acquisitionActive() const = 0;
    // The acquisition stands paused.
    virtual bool acquisitionPaused() const = 0;
};

// The data links and the remote-control port.
class ScriptLinks {
public:
    virtual ~ScriptLinks() = default;
    // A whole wire message on the link of the primary (1), additional (2) or
    // third (3) data server; a link that is not connected drops it.
    virtual void sendToDataServer(int server, const QByteArray& message) = 0;
    // To every client registered on the remote-control port; none: nothing.
    virtual void sendToRemoteClients(const QByteArray& message) = 0;
};

// The main window's polarization and electrode controls and the polarization
// table, for the commands that show what they send.
class ScriptDeviceControls {
public:
    virtual ~ScriptDeviceControls() = default;
    // Device units of the primary data server.
    virtual int InstalledUnits() const = 0;
    // `Potentials`(unit), unit 1..80.
    virtual float Potentials(int unit) const = 0;
    virtual void setPotentials(int unit, float millivolts) = 0;
    // The text of the polarization box `Potential`; setting it sends nothing.
    virtual QString potentialText() const = 0;
    virtual void setPotentialText(const QString& text) = 0;
    // `chkCEOn` / `chkRefOn` (0 off, 1 on); setting sends nothing.
    virtual void setSwitchValue(comm::ElectrodeControl control, int value) = 0;
};

}  // namespace scripts
