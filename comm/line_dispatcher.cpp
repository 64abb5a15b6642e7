/*
 * Turns the bytes of a data link's message into text, splits the text into key and payload, and
 * then stores the payload in ServerInfo or passes it to a receiver. attachLink connects a link to
 * handleMessage and handleResume, and the source number bound there travels with each message.
 * handleMessage filters and decodes, then ProcessLine first tries to wake a waiting script step
 * and afterwards runs the branch of the first matching key. A key that matches no branch is
 * ignored, as is an action whose receiver is unset.
 */
#include "comm/line_dispatcher.h"

#include <QDebug>
#include <QtGlobal>
#include <cmath>

#include "comm/tcp_control.h"
#include "comm/wire_protocol.h"
#include "shell/codepage.h"
#include "shell/text_limits.h"

namespace comm {

namespace {

// Highest row that wakesWaitingStep may ask eventAction for; the rows count from 1.
constexpr int kEventRows = 99;
constexpr int kEditorValueBoxes = 3;

bool isDataLink(int source) {
    return source == kPrimarySource || source == kAdditionalSource || source == kThirdSource;
}

}  // namespace

LineDispatcher::LineDispatcher(ServerInfo& info, const LineReceivers& receivers,
                               const shell::DecimalChars& decimals, QObject* parent)
    : QObject(parent), m_info(info), m_rx(receivers), m_dc(decimals) {}

StreamFramer::Options LineDispatcher::framerOptionsFor(int source) {
    StreamFramer::Options options;
    options.recogniseResume = isDataLink(source);
    return options;
}

void LineDispatcher::attachLink(TCPControl& link, int source) {
    // A refused link stays as it was: no framer options are set and no signal is connected.
    if (!isDataLink(source)) {
        qWarning("comm: a link with source number %d is not a data link", source);
        return;
    }
    link.setFramerOptions(framerOptionsFor(source));
    // The signal carries no source number, so the lambda binds it. Passing this as context ends
    // the connection when the dispatcher is destroyed.
    connect(&link, &TCPControl::MessageIN, this,
            [this, source](const QString& sender, const QByteArray& message) {
                handleMessage(sender, message, source);
            });
    connect(&link, &TCPControl::ResumeIN, this, [this, source] { handleResume(source); });
}

void LineDispatcher::handleMessage(const QString& SenderIDName, const QByteArray& message,
                                   int source) {
    // recordEnabled() is true while no acquisition runs. A message dropped here does not wake a
    // waiting script step either. Without an acquisition receiver nothing is dropped.
    if (source == kAdditionalSource && m_rx.acquisition && m_rx.acquisition->recordEnabled()) {
        return;
    }
    ProcessLine(SenderIDName, shell::fromCp1252(message), source);
}

void LineDispatcher::handleResume(int source) {
    if (source != kPrimarySource) return;
    // The click is made only while paused, so a "RESUME" during a running acquisition does not
    // press the button.
    if (m_rx.acquisition && m_rx.acquisition->acquisitionPaused()) m_rx.acquisition->Pause_Click();
    if (m_rx.script) m_rx.script->switchEventTimerOn();
}

void LineDispatcher::ProcessLine(const QString& SenderIDName, const QString& line, int source) {
    // Done before the key is looked at, so the same line can wake a step and still be dispatched
    // below, and a line with an unknown key can wake one too.
    if (m_rx.script && wakesWaitingStep(line)) m_rx.script->switchEventTimerOn();

    namespace key = wire::key;
    const wire::KeyedLine kl = wire::splitKeyedLine(line);
    const QString& k = kl.key;
    const QString& payload = kl.payload;
    const auto is = [&k](const char* name) { return k == QLatin1String(name); };

    if (is(key::kData)) {
        QString data = payload;
        // Replaces each "." of the payload, not just those inside numbers: with a decimal comma
        // "1.5" becomes "1,5".
        if (m_dc.decimal != QLatin1Char('.')) data.replace(QLatin1Char('.'), m_dc.decimal);
        if (m_rx.dataRows) m_rx.dataRows->ProcessData(SenderIDName, data, source);
    } else if (is(key::kCommand)) {
        if (m_rx.commands) m_rx.commands->ExecuteCommand(payload, SenderIDName);
    } else if (is(key::kShowCE)) {
        showControl(ElectrodeControl::CounterElectrode, payload);
    } else if (is(key::kShowRE)) {
        showControl(ElectrodeControl::ReferenceElectrode, payload);
    } else if (is(key::kShowUP)) {
        showControl(ElectrodeControl::Polarization, payload);
    } else if (is(key::kSetCE)) {
        setSwitch(ElectrodeControl::CounterElectrode, payload);
    } else if (is(key::kSetRE)) {
        setSwitch(ElectrodeControl::ReferenceElectrode, payload);
    } else if (is(key::kPotential)) {
        if (m_rx.controls) m_rx.controls->setPotentialText(payload);
    } else if (is(key::kSystemTime)) {
        // Known, nothing to do.
    } else if (is(key::kPing)) {
        // The answer always leaves on the primary link, whoever asked.
        if (wire::pingWantsAnswer(payload) && m_rx.dataClient) {
            m_rx.dataClient->sendOnPrimaryLink(wire::pingMessage(true));
        }
    } else if (is(key::kChnInfo)) {
        if (m_rx.deviceInfo) m_rx.deviceInfo->ChnInfoString(SenderIDName, payload, source);
    } else if (is(key::kPort)) {
        storeText(m_info.comPort(source), payload, k);
        requestHardwareUpdate();
    } else if (is(key::kName)) {
        storeText(m_info.serverTitle(source), payload, k);
        requestHardwareUpdate();
    } else if (is(key::kDeviceIcon)) {
        if (m_rx.deviceInfo) m_rx.deviceInfo->DeviceIcon(SenderIDName, payload, source);
        requestHardwareUpdate();
    } else if (is(key::kContextMenu)) {
        // For a source without a menu field the pointer is null; then the timer is left alone too.
        if (QString* menu = m_info.contextMenu(source)) {
            *menu = cutEntries(payload, k);
            // An empty menu is stored but does not stop the info requests, so they go on until a
            // menu with content arrives.
            if (!payload.isEmpty() && m_rx.dataClient) {
                m_rx.dataClient->stopInfoRequestTimer(source);
            }
        }
    } else if (is(key::kCommandDict)) {
        if (QString* dict = m_info.commandDict(source)) *dict = cutEntries(payload, k);
    } else if (is(key::kInstalledUnits) || is(key::kDeviceAttached) || is(key::kDeviceDetached)) {
        // The three keys are read alike, as a unit count. reportUnits takes no source number, so
        // counts from other links are ignored.
        if (source == kPrimarySource) {
            setInstalledUnits(payload);
            requestHardwareUpdate();
        }
    } else if (is(key::kSerial)) {
        if (source == kPrimarySource && m_rx.deviceInfo) {
            m_rx.deviceInfo->GetTavrineSerials(payload);
        }
    } else if (is(key::kEditorResult)) {
        fillEditorValueBox(payload);
    }
}

// A step that waits ("Wait for " and a word) is woken by the next line whose
// text before its first ":" is that word; a line without a ":" (a client's
// plain "proceed") is that word as a whole.
bool LineDispatcher::wakesWaitingStep(const QString& line) const {
    // currentStep is the next step to run, so the waiting one is the row before it: step 2 looks
    // at row 1, step 100 at row 99, and step 101 is refused. The caller must have checked that the
    // script receiver is set.
    const int step = m_rx.script->currentStep();
    if (step < 2 || step - 1 > kEventRows) return false;
    const QString action = m_rx.script->eventAction(step - 1);
    if (!action.contains(QLatin1String("Wait for "))) return false;
    const int colon = line.indexOf(QLatin1Char(':'));
    const QString word = colon < 0 ? line : line.left(colon);
    // For the action "Wait for proceed", mid(8) gives " proceed" and trimming removes the blank.
    // The comparison is case-sensitive.
    return wire::trimBlanks(action.mid(8)) == wire::trimBlanks(word);
}

void LineDispatcher::requestHardwareUpdate() {
    if (m_rx.hardwareTree) m_rx.hardwareTree->requestHardwareUpdate();
}

void LineDispatcher::storeText(QString* field, const QString& payload, const QString& key) {
    if (!field) return;
    // Only the text before the first terminator character is kept as the name.
    const int term = payload.indexOf(wire::kTerminatorChar);
    *field = term < 0 ? payload : payload.left(term);
    cutName(*field, key);
}

void LineDispatcher::cutName(QString& text, const QString& key) {
    // cutText must stand first: with the operands swapped, names after the first reported cut
    // would stay uncut.
    if (!shell::cutText(text) || m_cutTold) return;
    m_cutTold = true;
    qWarning().noquote() << QStringLiteral(
                                "comm: names and captions of the data servers longer than %1 "
                                "characters are cut (the first in a \"%2\" line)")
                                .arg(shell::kMaxNameLength)
                                .arg(wire::trimBlanks(key));
}

QString LineDispatcher::cutEntries(const QString& payload, const QString& key) {
    // A list within the limit cannot hold an entry beyond it, so it needs no splitting. In a
    // longer one empty entries survive split and join, so each entry keeps its position.
    if (payload.size() <= shell::kMaxNameLength) return payload;
    QStringList entries = payload.split(QLatin1Char('\t'));
    for (QString& entry : entries) cutName(entry, key);
    return entries.join(QLatin1Char('\t'));
}

void LineDispatcher::setInstalledUnits(const QString& payload) {
    bool ok = false;
    const double value = shell::readNumber(payload, m_dc, &ok);
    if (!ok) return;
    // Whole number as the old conversion takes it: halves go to the even neighbour.
    double units = std::nearbyint(value);
    // A count that rounds to zero is taken as one unit: 0 and 0.5 both give 1, while -1 is dropped
    // below.
    if (units == 0) units = 1;
    // The data buffer has no columns for more units; such a count is not taken.
    if (units < 1 || units > ServerInfo::kMaxInstalledUnits) return;
    m_info.reportUnits(static_cast<int>(units));
}

void LineDispatcher::showControl(ElectrodeControl control, const QString& payload) {
    if (!m_rx.controls) return;
    const wire::ShowControl s = wire::parseShowControlPayload(payload, m_dc);
    ControlDisplay display;
    display.visible = s.visible;
    display.caption = s.caption;
    display.tooltip = s.tooltip;
    // Goes through pointers so that the texts in display itself are cut; an unset text stays unset
    // and so leaves the control's own unchanged.
    for (std::optional<QString>* text : {&display.caption, &display.tooltip}) {
        if (*text) cutName(**text, QStringLiteral("Show"));
    }
    m_rx.controls->showControl(control, display);
}

void LineDispatcher::setSwitch(ElectrodeControl control, const QString& payload) {
    if (!m_rx.controls) return;
    // The test asks whether a value was parsed, not whether it is nonzero, so a 0 still switches
    // off.
    if (const auto value = wire::parseSwitchPayload(payload)) {
        m_rx.controls->setSwitchValue(control, *value);
    }
}

// The editor sent the text of its highest visible value box; the answer goes
// back into that box.
void LineDispatcher::fillEditorValueBox(const QString& payload) {
    if (!m_rx.editor) return;
    // Tries boxes 2, 1, 0 and stops at the first visible one; with none visible the result is
    // dropped.
    for (int box = kEditorValueBoxes - 1; box >= 0; --box) {
        if (m_rx.editor->isValueBoxVisible(box)) {
            m_rx.editor->setValueBoxText(box, payload);
            return;
        }
    }
}

}  // namespace comm
