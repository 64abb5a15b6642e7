/*
 * Turns one script step into a new point of a user-data field, a fresh fit of an advanced-data
 * row, or an emptied row. `executeStep` cuts a name, type or row number out of the step's Action
 * text, the row is looked up or range-checked, and `fitIt` or `clearPoints` does the work. A step
 * whose text or value fits nothing is reported to the runner as skipped. `setNeighbours` has to
 * supply the advanced data first; the other neighbours are optional and tested where they are
 * used.
 */
#include "scripts/runner/fit_actions.h"

#include "recording/data_buffer.h"
#include "recording/row_consumers.h"
#include "scripts/runner/script_values.h"

namespace scripts {

namespace {

// Fields of an advanced-data row.
constexpr int kType = 1;
constexpr int kMethod = 2;
constexpr int kValue1 = 3;  // a field's name; a fit's number of points
constexpr int kValue2 = 4;  // a fit's X offset

// These two phrases end without a blank, so their callers skip one character more; the two below
// include theirs.
const QString kAddPotential = QStringLiteral("Add Potential to");
const QString kAddData = QStringLiteral("Add data to");
const QString kClearData = QStringLiteral("Clear data from ");
const QString kFitPrefix = QStringLiteral("Fit ");

// The Action after its first ":" (all of it without one).
QString afterColon(const QString& action) {
    // Without a colon `indexOf` gives -1, so the cut starts at 0 and keeps the whole text.
    return action.mid(action.indexOf(QLatin1Char(':')) + 1);
}

}  // namespace

FitActions::FitActions(ScriptRunner& runner) : m_runner(runner), m_model(runner.model()) {}

// The comparison is exact, case included. Rows count from 1, which leaves 0 free to mean "none"
// and lets callers test the result as a condition.
int FitActions::findRow(int field, const QString& text) const {
    const int count = m_n.advanced->AdvCount();
    for (int k = 1; k <= count; ++k) {
        if (m_n.advanced->AdvData(k, field) == text) return k;
    }
    return 0;
}

int FitActions::userField(int nrEvent, const QString& name) {
    const int row = findRow(kValue1, name);
    if (row == 0) {
        m_runner.reportSkippedStep(
            nrEvent, QStringLiteral("no user-data field is named %1").arg(quoted(name)));
    }
    return row;
}

void FitActions::executeStep(int nrEvent, StepClass kind) {
    // The helpers below use `m_n.advanced` untested and rely on this guard.
    if (!m_n.advanced) return;
    const QString action = m_model.table().actionOf(nrEvent);
    switch (kind) {
        case StepClass::AddPotential:
            // The name follows the phrase and one blank.
            addValue(nrEvent, action.mid(kAddPotential.size() + 1),
                     m_n.deviceControls ? m_n.deviceControls->potentialText() : QString(),
                     QStringLiteral("the polarization"));
            break;
        case StepClass::AddData:
            addValue(nrEvent, action.mid(kAddData.size() + 1), m_model.eventValue(1, nrEvent),
                     QStringLiteral("Value1"));
            break;
        case StepClass::ClearData:
            // The phrase brings its own blank: "Clear data from A" leaves "A".
            if (const int row = userField(nrEvent, action.mid(kClearData.size()))) clearPoints(row);
            break;
        case StepClass::ClearFitData: {
            // The row is found by its type text here, not by a field name.
            const QString type = afterColon(action);
            if (const int row = findRow(kType, type)) {
                clearPoints(row);
            } else {
                m_runner.reportSkippedStep(
                    nrEvent,
                    QStringLiteral("no advanced-data row is of type %1").arg(quoted(type)));
            }
            break;
        }
        case StepClass::MakeFit:
            makeFit(nrEvent);
            break;
        case StepClass::CopyLastFit:
            // The whole Action is the field's name. The step has no number of its own to check, so
            // 0 is passed.
            if (const int row = userField(nrEvent, action)) {
                m_n.advanced->fitIt(nrEvent, row, QString(), 0.0f, 0, 0, 0.0f, QString());
            }
            break;
        case StepClass::FitFunctionValue:
            addValue(nrEvent, action, m_model.eventValue(1, nrEvent),
                     QStringLiteral("the X value"));
            break;
        default:
            break;
    }
}

// `fitIt` reads the value itself from the step; a value that is no number adds
// no point.
void FitActions::addValue(int nrEvent, const QString& name, const QString& value,
                          const QString& what) {
    // The value is checked before the name, so a step with both wrong reports the value alone.
    const std::optional<float> v = toSingle(value, m_model.decimalChars());
    if (!v) {
        m_runner.reportSkippedStep(
            nrEvent,
            QStringLiteral("%1 %2 is no number; no point is added").arg(what, quoted(value)));
        return;
    }
    if (const int row = userField(nrEvent, name)) {
        m_n.advanced->fitIt(nrEvent, row, QString(), *v, 0, 0, 0.0f, QString());
    }
}

// The row keeps its values in the buffer; new points overwrite them.
void FitActions::clearPoints(int row) {
    if (m_n.buffer) m_n.buffer->setAdvPoints(row, 0);
    if (m_n.charts) m_n.charts->redrawAll();
}

// Action "k:Fit <source>": row k is fitted now over its source's newest points.
void FitActions::makeFit(int nrEvent) {
    recording::AdvancedData& adv = *m_n.advanced;
    const shell::DecimalChars& dc = m_model.decimalChars();
    const QString action = m_model.table().actionOf(nrEvent);
    const int colon = action.indexOf(QLatin1Char(':'));
    // A colon at 0 or none at all leaves no row text; the row becomes 0 and the range check
    // refuses it. "3:Fit a" gives colon 1 and row 3.
    const int row = colon > 0 ? toInteger16(action.left(colon), dc).value_or(0) : 0;
    if (row < 1 || row > adv.AdvCount()) {
        m_runner.reportSkippedStep(
            nrEvent,
            QStringLiteral("\"Make Fit\" %1 names no advanced-data row").arg(quoted(action)));
        return;
    }
    // The defaults, 1 point and offset 0, are written back to the table, so it shows what the fit
    // used.
    if (!toSingle(adv.AdvData(row, kValue1), dc)) adv.setAdvData(row, kValue1, QStringLiteral("1"));
    if (!toSingle(adv.AdvData(row, kValue2), dc)) adv.setAdvData(row, kValue2, QStringLiteral("0"));
    const QString type = afterColon(action);
    if (m_n.fitWindow && m_n.fitWindow->isShown()) m_n.fitWindow->setCaption(type);
    // The source is cut off by the prefix's length alone: "Fit a" leaves "a". The Action must
    // therefore carry the prefix right after its colon.
    adv.fitIt(nrEvent, row, adv.AdvData(row, kMethod),
              toSingle(adv.AdvData(row, kValue1), dc).value_or(1.0f), 0, 0,
              toSingle(adv.AdvData(row, kValue2), dc).value_or(0.0f), type.mid(kFitPrefix.size()));
}

}  // namespace scripts
