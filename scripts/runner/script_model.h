#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "advanced/advanced_services.h"
#include "recording/row_consumers.h"
#include "scripts/runner/event_table.h"
#include "scripts/runner/runner_services.h"
#include "scripts/runner/script_file.h"
#include "shell/formula_evaluator.h"

namespace comm {
struct ServerInfo;
}
namespace shell {
struct ProgramState;
struct ServerSettings;
}  // namespace shell

namespace scripts {

constexpr int kMaxScriptLevel = 99;  // the level tables hold levels 0..99
constexpr int kScriptVars = shell::kScriptVarCount;

// The open script and the runner's position in it: the table `EventTable`, the
// step to run next, the nesting of sub-scripts with their files, return rows
// and saved jump counters, the script variables, and the script file routines.
//
// `ScriptFileName` and `ScriptWindowLoading` are the program state's (the main
// window reads them too). The advanced data's script actions read its rows.
class ScriptModel : public recording::SectionWriter, public advanced::ScriptSteps {
public:
    ScriptModel(shell::ProgramState& state, const shell::ServerSettings& servers);

    void setView(ScriptView* view) { m_view = view ? view : &m_noView; }
    ScriptView& view() const { return *m_view; }
    void setDialogs(ScriptDialogs* dialogs) { m_dialogs = dialogs; }
    // What formulas read (pens, rows); none: no value is a formula.
    void setFormulaSources(const shell::FormulaSources* sources) { m_formulas = sources; }
    // What the servers announced (their command dictionaries); none: no
    // server has announced anything.
    void setServerInfo(const comm::ServerInfo* info) { m_serverInfo = info; }

    EventTable& table() { return m_table; }
    const EventTable& table() const { return m_table; }
    const shell::DecimalChars& decimalChars() const;

    // --- Runner state ---
    // The row the next tick runs; 0: the run starts at row 1; 100 ends it.
    int CurrentStep = 0;
    int ScriptLevel = 0;
    // By level 0..99: the file of the suspended script, the row of its
    // "Execute Script" step and its saved jump counters (rows 1..99).
    std::array<QString, kMaxScriptLevel + 1> ScriptFiles{};
    std::array<int, kMaxScriptLevel + 1> LevelSteps{};
    std::array<std::array<qint32, kMaxEventRows + 1>, kMaxScriptLevel + 1> JumpCounters{};
    // The ticks already counted of the current long wait.
    qint32 tickCounter = 0;

    QString ScriptFileName() const;

    // --- Script variables: 0..3 A..D, 4..13 A0..A9 ---
    QString ScriptVar(int index) const;
    void setScriptVar(int index, const QString& value);

    // --- Changed flag ("Save Script" enabled) ---
    bool changed() const { return m_changed; }
    void setChanged(bool changed);

    // --- Values ---
    // `eventValue`: Value n (1..3) of row `step`; a formula gives its number as
    // text in the locale's form, anything else its raw text.
    QString eventValue(int n, int step) const override;
    // advanced::ScriptSteps: Class and Action of a row, for the data actions.
    QString eventClass(int row) const override { return m_table.classOf(row); }
    QString eventAction(int row) const override { return m_table.actionOf(row); }
    // The same evaluation for any text.
    QString evaluate(const QString& raw) const;
    // `EvaluateFormula` of a text with the script's sources: its value as a
    // number text, "" when it is no formula.
    QString formulaValue(const QString& text) const;
    // Value n as a text-valued action takes it (a comment, a message, a file,
    // window or chart name, a variable's text): the text as typed, unless the
    // whole text is one formula, whose number it then is. A label such as
    // "c1" or "D4" stays as it is, where `eventValue` reads it as the empty
    // variable glued to a digit.
    QString eventText(int n, int step) const;
    // The value as it goes to a data server or a device, taken as
    // `eventText` takes it: a number in "." form whatever the locale, other
    // texts raw.
    QString wireValue(int n, int step) const;

    // --- Script file ---
    // `OpenEventFile`: reads the file into the table; "" clears it. Reports
    // "File Error !" and "Invalid script file !" through the dialogs.
    void OpenEventFile(const QString& EFN);
    // A script from bytes that are no file of its own (a LOG file's "[Script]"
    // section), read as a script file is. It becomes the top-level script
    // without a file: a save asks for a name, and no run start reloads another
    // file over it. The editor's caption names `source`. Bytes that hold no
    // script are reported and change nothing; false then.
    bool adoptScriptBytes(const QByteArray& bytes, const QString& source);
    // Writes the table to `path` (not empty) completely or not at all; then
    // the name is the script's and the changed flag is cleared. A failed
    // write is reported and changes nothing. True when written.
    bool WriteEventsToFile(const QString& path);
    // The header and row records (`WriteEventsStringToFile`).
    QStringList scriptRecords() const;
    // recording::SectionWriter: the LOG trailer's "[Script]" section.
    void writeSection(QStringList& lines) const override { lines += scriptRecords(); }

    // `resetCounters`: prepares a run from row 1 of the top-level script. An
    // unsaved table is never dropped by the reload: the edited top-level
    // script stays in memory, another script in the table is first offered
    // for saving.
    bool resetCounters();
    // The remaining-jumps counter of a "Jump to" row set from its evaluated Value2.
    void loadJumpCounter(int row);

    // The caption of the editor for a script file.
    static QString captionFor(const QString& path);

private:
    struct Evaluated {
        bool formula = false;  // the text is a formula (it has a value)
        bool ok = false;       // the value reads as a finite number
        double value = 0.0;
    };
    Evaluated evaluateRaw(const QString& raw) const;
    bool isWholeFormula(const QString& text) const;
    void reportCritical(const QString& text, const QString& title);
    void setScriptFileName(const QString& path);
    void finishOpen();
    void fillTable(const ScriptFileContents& contents);

    shell::ProgramState& m_state;
    const shell::ServerSettings& m_servers;
    const comm::ServerInfo* m_serverInfo = nullptr;
    const shell::FormulaSources* m_formulas = nullptr;
    ScriptView m_noView;
    ScriptView* m_view = &m_noView;
    ScriptDialogs* m_dialogs = nullptr;

    EventTable m_table;
    std::array<QString, kScriptVars> m_vars{};
    bool m_changed = false;
};

}  // namespace scripts
