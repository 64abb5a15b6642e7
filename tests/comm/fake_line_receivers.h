/*
 * Stands in for all nine receivers a line dispatcher talks to, so a test can see which calls a
 * line caused and in what order. Actions are appended to one shared list as readable text. Const
 * queries answer from public fields that the test sets beforehand, and leave no entry in the list.
 */
#pragma once

#include <QStringList>
#include <array>

#include "comm/line_receivers.h"

namespace commtest {

// Records every call of the dispatcher as one text, in order.
class FakeLineReceivers : public comm::ScriptWaitReceiver,
                          public comm::AcquisitionReceiver,
                          public comm::ElectrodeControlsReceiver,
                          public comm::DataRowReceiver,
                          public comm::DeviceInfoReceiver,
                          public comm::RemoteCommandReceiver,
                          public comm::HardwareTreeReceiver,
                          public comm::DataClientReceiver,
                          public comm::EditorResultReceiver {
public:
    // One list serves all the interfaces, so the order of calls across different receivers can be
    // compared as well.
    QStringList calls;
    int step = 0;
    std::array<QString, 100> actions{};
    bool paused = false;
    bool recordMenuEnabled = false;
    std::array<bool, 3> boxVisible{};

    // The nine pointers are the same object converted to each base in turn, so their number and
    // order must follow the members of LineReceivers. The result refers to this object, which has
    // to outlive its use.
    comm::LineReceivers all() { return {this, this, this, this, this, this, this, this, this}; }

    int currentStep() const override { return step; }
    QString eventAction(int row) const override {
        // A row outside 0 to 99 gives an empty string instead of reading past the array.
        return row >= 0 && row < static_cast<int>(actions.size()) ? actions[row] : QString();
    }
    void switchEventTimerOn() override { calls << "EventTimer"; }

    bool acquisitionPaused() const override { return paused; }
    bool recordEnabled() const override { return recordMenuEnabled; }
    void Pause_Click() override { calls << "Pause_Click"; }

    void showControl(comm::ElectrodeControl c, const comm::ControlDisplay& d) override {
        // A dash stands for a caption or tooltip that was not supplied, which keeps it apart from
        // one supplied as empty text. Showing the counter electrode with neither reads
        // "show(chkCEOn|visible|-|-)".
        calls << QString("show(%1|%2|%3|%4)")
                     .arg(name(c))
                     .arg(d.visible ? "visible" : "hidden")
                     .arg(d.caption ? *d.caption : "-")
                     .arg(d.tooltip ? *d.tooltip : "-");
    }
    void setSwitchValue(comm::ElectrodeControl c, int value) override {
        calls << QString("set(%1|%2)").arg(name(c)).arg(value);
    }
    void setPotentialText(const QString& text) override { calls << "Potential(" + text + ")"; }

    void ProcessData(const QString& sender, const QString& data, int server) override {
        // Both strings go into a single arg call, so a marker such as %2 inside the sender is not
        // mistaken for the place of the data.
        calls << QString("ProcessData(%1|%2|%3)").arg(sender, data).arg(server);
    }
    void ChnInfoString(const QString& sender, const QString& stChn, int server) override {
        calls << QString("ChnInfoString(%1|%2|%3)").arg(sender, stChn).arg(server);
    }
    void DeviceIcon(const QString& sender, const QString& stIcon, int server) override {
        calls << QString("DeviceIcon(%1|%2|%3)").arg(sender, stIcon).arg(server);
    }
    void GetTavrineSerials(const QString& entry) override {
        calls << "GetTavrineSerials(" + entry + ")";
    }
    void ExecuteCommand(const QString& command, const QString& client) override {
        calls << QString("ExecuteCommand(%1|%2)").arg(command, client);
    }
    void requestHardwareUpdate() override { calls << "UpdateHW"; }
    void stopInfoRequestTimer(int source) override {
        calls << QString("stopInfoTimer(%1)").arg(source);
    }
    void sendOnPrimaryLink(const QByteArray& message) override {
        QByteArray shown = message;
        // The byte 0xFF becomes visible text, so expected strings in tests stay printable; Latin-1
        // then maps each byte to one character.
        shown.replace('\xFF', "<FF>");
        calls << "sendPrimary(" + QString::fromLatin1(shown) + ")";
    }
    // at() throws for a box outside 0 to 2, so a wrong index fails the test loudly.
    bool isValueBoxVisible(int box) const override { return boxVisible.at(box); }
    void setValueBoxText(int box, const QString& text) override {
        calls << QString("txtContent(%1|%2)").arg(box).arg(text);
    }

private:
    static QString name(comm::ElectrodeControl c) {
        switch (c) {
            case comm::ElectrodeControl::CounterElectrode:
                return "chkCEOn";
            case comm::ElectrodeControl::ReferenceElectrode:
                return "chkRefOn";
            case comm::ElectrodeControl::Polarization:
                return "Potential";
        }
        // Reached only by a value that matches no enumerator, since each case above returns.
        return "?";
    }
};

}  // namespace commtest
