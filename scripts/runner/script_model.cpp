/*
 * Keeps the open script and the state a run starts from, and turns raw table values into the text
 * that steps use. `OpenEventFile` and `adoptScriptBytes` both parse bytes, refill the table
 * through `fillTable` and end in `finishOpen`, which brings the view and the flags into step.
 * `resetCounters` prepares a run and may reload the top-level script by the same path. Values are
 * evaluated at each call against the current variables, so the same cell can give another text
 * later; the jump counters, by contrast, store an evaluated result.
 */
#include "scripts/runner/script_model.h"

#include <QFile>
#include <cmath>

#include "comm/server_info.h"
#include "platform/dialogs.h"
#include "platform/whole_file.h"
#include "scripts/runner/script_file.h"
#include "shell/program_state.h"

namespace scripts {

namespace {

const QString kJumpTo = QStringLiteral("Jump to");
// The class of an older release that meant the primary server's commands.
const QString kOldServerClass = QStringLiteral("USB Pots all");
const QString kDoNothingClass = QStringLiteral("Do Nothing");
// The LOG reader's temporary script is never the top-level script to reload.
const QString kTemporaryScript = QStringLiteral("tempSCT.sct");

// What a formula reads when the program has given no sources: no chart, no
// row, and the script variables of the model.
class VariablesOnly : public shell::FormulaSources {
public:
    // Holds a reference, so a formula sees the variables as they are at the moment of evaluation.
    // The object lives only for one call of `formulaValue` or `isWholeFormula`.
    explicit VariablesOnly(const ScriptModel& model) : m_model(model) {}
    int chartCount() const override { return 0; }
    float penSetting(int, int, int) const override { return 0.0f; }
    QString penName(int, int) const override { return QString(); }
    int rows() const override { return 0; }
    std::optional<int> advPoints(int) const override { return std::nullopt; }
    std::optional<double> getG(int, int, int) const override { return std::nullopt; }
    QString scriptVar(int index) const override { return m_model.ScriptVar(index); }

private:
    const ScriptModel& m_model;
};

}  // namespace

ScriptModel::ScriptModel(shell::ProgramState& state, const shell::ServerSettings& servers)
    : m_state(state), m_servers(servers) {}

const shell::DecimalChars& ScriptModel::decimalChars() const { return m_state.decimalChars; }

QString ScriptModel::ScriptFileName() const { return m_state.ScriptFileName; }

void ScriptModel::setScriptFileName(const QString& path) { m_state.ScriptFileName = path; }

// An index outside the variable table reads as empty text here and is ignored by `setScriptVar`.
QString ScriptModel::ScriptVar(int index) const {
    return index >= 0 && index < kScriptVars ? m_vars[std::size_t(index)] : QString();
}

void ScriptModel::setScriptVar(int index, const QString& value) {
    if (index >= 0 && index < kScriptVars) m_vars[std::size_t(index)] = value;
}

void ScriptModel::setChanged(bool changed) {
    m_changed = changed;
    m_view->setChangedFlag(changed);
}

QString ScriptModel::captionFor(const QString& path) {
    return QStringLiteral("Script Editor - ") + path;
}

// ---------------------------------------------------------------------------
// Values

ScriptModel::Evaluated ScriptModel::evaluateRaw(const QString& raw) const {
    const QString result = formulaValue(raw);
    Evaluated e;
    // An empty result means that the text is no formula. A result that is no finite number leaves
    // `formula` true and `ok` false; `evaluate` and `wireValue` then give empty text rather than
    // the raw formula.
    if (result.isEmpty()) return e;
    e.formula = true;
    bool ok = false;
    e.value = shell::readNumber(result, decimalChars(), &ok);
    e.ok = ok && std::isfinite(e.value);
    return e;
}

QString ScriptModel::formulaValue(const QString& text) const {
    const VariablesOnly fallback(*this);
    return shell::EvaluateFormula(text, m_formulas ? *m_formulas : fallback, decimalChars());
}

QString ScriptModel::evaluate(const QString& raw) const {
    const Evaluated e = evaluateRaw(raw);
    if (!e.formula) return raw;
    return e.ok ? shell::doubleText(e.value, decimalChars()) : QString();
}

QString ScriptModel::eventValue(int n, int step) const {
    if (n < 1 || n > 3) return QString();
    return evaluate(m_table.rawValue(step, n));
}

bool ScriptModel::isWholeFormula(const QString& text) const {
    const VariablesOnly fallback(*this);
    return shell::IsWholeFormula(text, m_formulas ? *m_formulas : fallback, decimalChars());
}

QString ScriptModel::eventText(int n, int step) const {
    if (n < 1 || n > 3) return QString();
    const QString raw = m_table.rawValue(step, n);
    return isWholeFormula(raw) ? evaluate(raw) : raw;
}

QString ScriptModel::wireValue(int n, int step) const {
    if (n < 1 || n > 3) return QString();
    const QString raw = m_table.rawValue(step, n);
    if (!isWholeFormula(raw)) return raw;
    const Evaluated e = evaluateRaw(raw);
    if (!e.formula) return raw;
    // With a decimal comma, a formula worth 2.5 leaves here as 2.5, where `eventText` gives 2,5.
    return e.ok ? shell::doubleTextPoint(e.value) : QString();
}

// ---------------------------------------------------------------------------
// Script file

void ScriptModel::reportCritical(const QString& text, const QString& title) {
    if (!m_dialogs) return;
    m_dialogs->message(
        {text, title, platform::MessageButtons::Ok, platform::MessageIcon::Critical});
}

void ScriptModel::OpenEventFile(const QString& EFN) {
    QString name = EFN;
    ScriptFileContents contents;
    if (!name.isEmpty()) {
        QFile file(name);
        QByteArray bytes;
        bool read = file.open(QIODevice::ReadOnly);
        if (read) {
            bytes = file.readAll();
            read = file.error() == QFileDevice::NoError;
        }
        // A file that cannot be read is handled like an empty name: `contents` still holds no
        // rows, so the code below clears the table and the script's file name.
        if (!read) {
            reportCritical(QStringLiteral("File Error !"), name);
            name.clear();
        } else {
            contents = parseScriptFile(bytes, decimalChars());
            if (contents.status == ScriptFileContents::Status::NotAScript) {
                reportCritical(QStringLiteral("Invalid script file !"), QString());
            }
            if (contents.status != ScriptFileContents::Status::Ok) {
                // Nothing of the open script changes.
                finishOpen();
                return;
            }
        }
    }

    m_view->setCaption(captionFor(name));
    fillTable(contents);
    setScriptFileName(name);
    finishOpen();
}

bool ScriptModel::adoptScriptBytes(const QByteArray& bytes, const QString& source) {
    const ScriptFileContents contents = parseScriptFile(bytes, decimalChars());
    if (contents.status != ScriptFileContents::Status::Ok) {
        reportCritical(QStringLiteral("Invalid script file !"), source);
        return false;
    }
    m_view->setCaption(captionFor(source));
    fillTable(contents);
    // The empty name and the cleared `ScriptFiles` belong together: `resetCounters` then finds no
    // top-level file and leaves the adopted table in place at the start of a run.
    setScriptFileName(QString());
    ScriptLevel = 0;
    ScriptFiles.fill(QString());
    finishOpen();
    return true;
}

void ScriptModel::fillTable(const ScriptFileContents& contents) {
    m_table.fill(QString());
    int row = 0;
    for (const auto& r : contents.rows) {
        ++row;
        m_table.setField(row, kReservedField, r[0]);
        QString cls = r[1];
        if (cls == kOldServerClass) {
            // The old class is replaced in the table itself, so a later save writes the new one.
            // The choice is made once, at loading: the primary server's name if its command
            // dictionary is already filled, otherwise a row that does nothing.
            const bool announced = m_serverInfo && !m_serverInfo->PrimaryCommandDict.isEmpty();
            cls = announced ? m_servers.PrimaryServer : kDoNothingClass;
        }
        m_table.setField(row, kClassField, cls);
        m_table.setField(row, kActionField, r[2]);
        m_table.setField(row, kValue1Field, r[3]);
        m_table.setField(row, kValue2Field, r[4]);
        m_table.setField(row, kValue3Field, r[5]);
    }
    // The counters after all rows are in, so that a count given as a formula
    // sees the same variables as at the start of a run.
    for (int i = 1; i <= row; ++i) {
        if (m_table.actionOf(i) == kJumpTo) loadJumpCounter(i);
    }
}

// Has to follow `fillTable`, because the event list is rebuilt from the table. Rejected files pass
// through here too, so `ScriptWindowLoading` is cleared on every way out of `OpenEventFile`.
void ScriptModel::finishOpen() {
    m_view->hideEditStrip();
    m_view->fillEventList();
    m_state.ScriptWindowLoading = false;
    setChanged(false);
    m_view->requestHardwareUpdate();
}

QStringList ScriptModel::scriptRecords() const {
    return scriptFileRecords(m_table, m_table.eventListCount());
}

bool ScriptModel::WriteEventsToFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray bytes = scriptFileBytes(m_table, m_table.eventListCount());
    // The old file stays as it is until the new one is complete.
    QString reason;
    if (!platform::writeWholeFile(path, bytes, &reason)) {
        reportCritical(
            QStringLiteral("File error !\n") + platform::fileFailureText(path, reason), path);
        return false;
    }
    setScriptFileName(path);
    m_view->setCaption(captionFor(path));
    setChanged(false);
    return true;
}

void ScriptModel::loadJumpCounter(int row) {
    // The counter is a copy of Value2 as evaluated now; a variable changed later has no effect on
    // it until the counter is loaded again.
    m_table.setField(row, kJumpCounterField, eventValue(2, row));
}

bool ScriptModel::resetCounters() {
    ScriptLevel = 0;
    LevelSteps[0] = 1;
    CurrentStep = 0;
    tickCounter = 0;
    for (int i = 1; i <= kMaxEventRows; ++i) {
        if (m_table.actionOf(i) == kJumpTo) loadJumpCounter(i);
        // Here `i` is a script level, while the line above uses it as a row. One loop serves both
        // only as long as `kMaxEventRows` does not exceed `kMaxScriptLevel`, the last index of
        // `JumpCounters`.
        JumpCounters[std::size_t(i)].fill(0);
    }
    m_view->setScriptUpVisible(false);

    const QString top = ScriptFiles[0];
    if (top.isEmpty() || top.contains(kTemporaryScript)) return true;
    if (m_changed) {
        // The edited top-level script is what the user means to run.
        if (ScriptFileName() == top || ScriptFileName().isEmpty()) return true;
        const platform::Answer a =
            m_dialogs ? m_dialogs->message({QStringLiteral("Save changed Script ?"),
                                            ScriptFileName(), platform::MessageButtons::YesNoCancel,
                                            platform::MessageIcon::Question})
                      : platform::Answer::Cancel;
        // Cancel, which also stands in when there are no dialogs, skips the reload and keeps the
        // table, as does a failed write. No goes on to the reload, which replaces the table.
        if (a == platform::Answer::Cancel) return true;
        if (a == platform::Answer::Yes && !WriteEventsToFile(ScriptFileName())) return true;
    }
    // Runs `fillTable` again, so the jump counters set above give way to those of the reloaded
    // rows. An unchanged table comes here even when it already holds the top-level script, and is
    // then read afresh from disk.
    OpenEventFile(top);
    return true;
}

}  // namespace scripts
