#pragma once

#include <QByteArray>
#include <QString>

#include "scripts/runner/script_runner.h"

namespace scripts {

// Rows whose Class is the name of a data server: the Action and its values
// become one "Command:" line on that server's link. The polarization and
// electrode commands also show their new state in the main window first.
// After an Action beginning "Wait for " the step timer stays off until the
// server reports the awaited event.
class DataServerCommands : public StepHandler {
public:
    explicit DataServerCommands(ScriptModel& model) : m_model(model) {}

    void setLinks(ScriptLinks* links) { m_links = links; }
    void setDeviceControls(ScriptDeviceControls* controls) { m_controls = controls; }

    void executeStep(int nrEvent, StepClass kind) override;

    // `buildDeviceCommand`: the command line of a row (the Action, then TAB
    // and each value up to the last that is not empty; an empty value before
    // it keeps its place), numbers with "."; carries out the local effects.
    QString buildDeviceCommand(int nrEvent);
    // The whole wire message of a row.
    QByteArray commandMessage(int nrEvent) { return messageFor(buildDeviceCommand(nrEvent)); }
    static QByteArray messageFor(const QString& commandLine);

private:
    void localEffects(int nrEvent);

    ScriptModel& m_model;
    ScriptLinks* m_links = nullptr;
    ScriptDeviceControls* m_controls = nullptr;
};

// Class "Bortel CNC": plain command words to the CNC program connected to the
// remote-control port, and "Wait for proceed", which pauses the acquisition
// and holds the script until the program sends "proceed".
class CncActions : public StepHandler {
public:
    explicit CncActions(ScriptModel& model) : m_model(model) {}

    void setLinks(ScriptLinks* links) { m_links = links; }
    void setAcquisition(ScriptAcquisition* acquisition) { m_acquisition = acquisition; }

    void executeStep(int nrEvent, StepClass kind) override;

    // The word an Action sends; "" for an Action that sends nothing.
    static QString wordFor(const QString& action);

private:
    ScriptModel& m_model;
    ScriptLinks* m_links = nullptr;
    ScriptAcquisition* m_acquisition = nullptr;
};

}  // namespace scripts
