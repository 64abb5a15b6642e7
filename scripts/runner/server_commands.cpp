/*
 * Carries out script rows that talk to other programs: data server rows become keyed,
 * tab-separated command lines, and CNC rows become plain words for the remote clients. Building a
 * server command also applies polarization and electrode changes to the local controls, so the
 * display follows the command. Both handlers are entered through executeStep and ignore classes
 * that are not theirs.
 */
#include "scripts/runner/server_commands.h"

#include <cmath>

#include "comm/wire_protocol.h"
#include "scripts/runner/script_values.h"

namespace scripts {

namespace {

// Units 1..80 of the polarization table.
constexpr int kMaxUnit = 80;

// 0 stands for a class that is no data server; executeStep then returns before a command is built.
int serverOf(StepClass kind) {
    switch (kind) {
        case StepClass::PrimaryServer:
            return 1;
        case StepClass::AdditionalServer:
            return 2;
        case StepClass::ThirdServer:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

QByteArray DataServerCommands::messageFor(const QString& commandLine) {
    return comm::wire::keyedMessage(QString::fromLatin1(comm::wire::key::kCommand), commandLine);
}

void DataServerCommands::executeStep(int nrEvent, StepClass kind) {
    const int server = serverOf(kind);
    if (server == 0) return;
    const QByteArray message = commandMessage(nrEvent);
    // The row counts as carried out whether or not the link is connected.
    if (m_links) m_links->sendToDataServer(server, message);
}

// Not a pure builder: it also runs localEffects, so a second call for the same "Increment
// Polarization" row would add the value twice.
QString DataServerCommands::buildDeviceCommand(int nrEvent) {
    QString line = m_model.table().actionOf(nrEvent);
    QStringList values;
    for (int n = 1; n <= 3; ++n) values << m_model.wireValue(n, nrEvent);
    while (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    for (const QString& v : values) line += QLatin1Char('\t') + v;
    localEffects(nrEvent);
    return line;
}

void DataServerCommands::localEffects(int nrEvent) {
    if (!m_controls) return;
    const QString action = m_model.table().actionOf(nrEvent);
    const shell::DecimalChars& dc = m_model.decimalChars();
    const bool oneUnit = m_controls->InstalledUnits() <= 1;
    // The values as the command sent them, so that the main window shows
    // what the server was told.
    const std::optional<float> value1 = toSingle(m_model.eventText(1, nrEvent), dc);
    // Value2 is rounded to a unit number, "2.6" giving 3. Outside 1 to 80, or without a number, no
    // table entry is touched.
    const auto unit = [&]() -> std::optional<int> {
        const std::optional<float> u = toSingle(m_model.eventText(2, nrEvent), dc);
        if (!u) return std::nullopt;
        const double r = std::nearbyint(double(*u));
        if (r < 1 || r > kMaxUnit) return std::nullopt;
        return int(r);
    };
    // With several units installed the switches stay as they are, as do values that round to
    // neither 0 nor 1.
    const auto setSwitch = [&](comm::ElectrodeControl control) {
        if (!oneUnit) return;
        const std::optional<int> v = toInteger16(m_model.eventText(1, nrEvent), dc);
        if (v && (*v == 0 || *v == 1)) m_controls->setSwitchValue(control, *v);
    };

    if (action == QLatin1String("Set Polarization")) {
        if (!value1) return;
        if (const std::optional<int> u = unit()) m_controls->setPotentials(*u, *value1);
        if (oneUnit) m_controls->setPotentialText(shell::singleText(*value1, dc));
    } else if (action == QLatin1String("Increment Polarization")) {
        if (!value1) return;
        if (const std::optional<int> u = unit()) {
            // A sum beyond the float range is not stored, and the table keeps its old potential.
            const float sum = m_controls->Potentials(*u) + *value1;
            if (std::isfinite(sum)) m_controls->setPotentials(*u, sum);
        }
        if (!oneUnit) return;
        // The shown text is raised from its own number, not from the table, so it follows even
        // when Value2 names no unit; a text that is no number stays.
        const std::optional<double> shown = toDouble(m_controls->potentialText(), dc);
        if (shown) m_controls->setPotentialText(shell::doubleText(*shown + double(*value1), dc));
    } else if (action == QLatin1String("Connect Counter Electrode")) {
        setSwitch(comm::ElectrodeControl::CounterElectrode);
    } else if (action == QLatin1String("Connect Reference Electrode")) {
        setSwitch(comm::ElectrodeControl::ReferenceElectrode);
    }
}

// ---------------------------------------------------------------------------
// CNC

QString CncActions::wordFor(const QString& action) {
    static const std::pair<const char*, const char*> words[] = {
        {"Wait for proceed", "Waiting"},   {"Send RESUME", "RESUME"},
        {"Send START", "START"},           {"Send STOP", "STOP"},
        {"Send SPINDLE ON", "SPINDLE ON"}, {"Send SPINDLE OFF", "SPINDLE OFF"},
        {"Send GotoZ0", "GotoZ0"},         {"Send GotoWork", "GotoWork"},
    };
    // The whole Action must match, including case; an unknown one gives an empty word, and
    // executeStep then sends nothing.
    for (const auto& [a, word] : words) {
        if (action == QLatin1String(a)) return QString::fromLatin1(word);
    }
    return QString();
}

void CncActions::executeStep(int nrEvent, StepClass kind) {
    if (kind != StepClass::Cnc) return;
    const QString action = m_model.table().actionOf(nrEvent);
    const QString word = wordFor(action);
    if (word.isEmpty()) return;
    // Without links the word is not sent, but the pause below still takes place.
    if (m_links) m_links->sendToRemoteClients(comm::wire::plainWord(word));
    // The step timer stays off after "Wait for ..." until "proceed" arrives.
    // The acquisition is paused meanwhile; one already paused stays so (the
    // Pause command would resume it and record while the machine works).
    if (action == QLatin1String("Wait for proceed") && m_acquisition &&
        !m_acquisition->acquisitionPaused())
        m_acquisition->Pause_Click();
}

}  // namespace scripts
