/*
 * Builds the class list, the action lists and the value-box setups of a script row from a
 * CatalogueState passed in by the caller. A class from fillClassList goes into eventActions, then
 * class and action together into valueBoxes, while fileChoice needs the action alone. These steps
 * are joined by exact texts, so a name changed in one list has to change in the others too. For
 * server classes, serverOfClass picks the server and dictionaryOfClass its text, which
 * addServerActions and showServerParameters each parse afresh. Nothing is cached here, so the
 * functions keep no order of calls among themselves.
 */
#include "scripts/editor/script_catalogue.h"

#include <initializer_list>

namespace scripts {

namespace {

// A command dictionary is a run of entries: a name, then optional labels split off by commas,
// closed by a TAB, as in "SetTemp,[C],Event" TAB "Stop" TAB.
const QChar kTab = QLatin1Char('\t');
const QChar kComma = QLatin1Char(',');

bool isOneOf(const QString& text, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (text == QLatin1String(n)) return true;
    }
    return false;
}

// The two callers need different pens. fillClassList passes true and gets those whose flag is
// exactly 1; eventActions passes false and gets every nonzero flag. A pen with flag 2 is therefore
// offered under "Copy Pen Data" but has no "IF" class.
QStringList drawnPenNames(const CatalogueState& state, bool exactlyOne) {
    QStringList names;
    for (const CataloguePen& p : state.pens) {
        if (exactlyOne ? p.drawFlag == 1.0f : p.drawFlag != 0.0f) names << p.name;
    }
    return names;
}

// The row number in front keeps rows of the same type apart: a type "Fit linear" in row 7 is
// listed as "7:Fit linear".
QStringList fitRows(const CatalogueState& state) {
    QStringList rows;
    for (int r = 1; r < int(state.advancedTypes.size()); ++r) {
        const QString& type = state.advancedTypes[std::size_t(r)];
        if (type.startsWith(QLatin1String("Fit")))
            rows << QString::number(r) + QLatin1Char(':') + type;
    }
    return rows;
}

// The list shows these in this order. Each text also has to stand in a row of kActionBoxes,
// because actionTableBoxes looks it up by exact match and an action without a row gets no box
// setup.
const char* const kSystemActions[] = {
    "Wait",
    "Jump to",
    "Execute Script",
    "Prompt User",
    "Inform User",
    "Prompt for Comment",
    "Beep",
    "Status bar message",
    "Add Comment",
    "Record",
    "Play",
    "Pause",
    "Resume",
    "Stop",
    "Acquisition Rate",
    "Sync to Count",
    "Set topmost",
    "Run program",
    "Close window",
    "Load INI File",
    "Load ADVANCED DATA File",
    "Close LOG File",
    "New LOG File",
    "Export LOG File",
    "Print Report",
    "Exit",
    "Prevent Power Save",
    "Enable Power Save",
    "LOCK PC",
    "MONITOR OFF",
    "MONITOR ON",
    "STANDBY",
    "HIBERNATE",
    "Shutdown PC",
    "Restart PC",
    "Do nothing",
};

QStringList texts(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names) list << QLatin1String(n);
    return list;
}

// The value boxes by action: the actions that share a row, their box count,
// prompts ("" = a box without prompt) and, for a file choice, the tooltip of
// the "..." button.
struct ActionBoxes {
    // The list does not own its texts. They live as long as the table only because its rows are
    // aggregates initialised in place; a constructor that took the list and stored it would leave
    // it dangling.
    std::initializer_list<const char*> actions;
    // Cannot be worked out from the labels: "Record" and "Load INI File" both have three empty
    // prompts, yet one shows no box and the other shows one.
    int count;
    std::array<const char*, 3> labels;
    const char* fileToolTip;
};

// The first row that names an action wins, so an action belongs in one row only. The actions with
// a file tooltip are the same five that fileChoice answers; a new one needs an entry in both
// places.
const ActionBoxes kActionBoxes[] = {
    {{"Print Graph", "Autosize"}, 1, {"Graph Name", "", ""}, nullptr},
    {{"Prevent Power Save", "Enable Power Save"}, 0, {"", "", ""}, nullptr},
    {{"<", ">", "="}, 2, {"value", "jump to", ""}, nullptr},
    {{"Record", "Play", "Pause", "Resume"}, 0, {"", "", ""}, nullptr},
    {{"Load INI File"}, 1, {"", "", ""}, "Select INI File"},
    {{"Load ADVANCED DATA File"}, 1, {"", "", ""}, "Select ADVANCED DATA File"},
    {{"Close LOG File", "Export LOG File"}, 0, {"", "", ""}, nullptr},
    {{"New LOG File"}, 1, {"", "", ""}, "New LOG File"},
    {{"Execute Script"},
     2,
     {"Script file", "Do not return to this script [0= no; 1=yes]", ""},
     "Select Sub-Script File"},
    {{"Prompt User"},
     2,
     {"Prompt text", "0= OK only; value = jump to if answer = Cancel", ""},
     nullptr},
    {{"Inform User"}, 1, {"Information text", "", ""}, nullptr},
    {{"Beep"}, 0, {"", "", ""}, nullptr},
    {{"Status bar message"}, 1, {"Text to be shown in status bar", "", ""}, nullptr},
    {{"Add Comment"}, 1, {"Comment text", "", ""}, nullptr},
    {{"Prompt for Comment"}, 1, {"Initial comment text", "", ""}, nullptr},
    {{"Send Message"}, 2, {"Username", "Message Text", ""}, nullptr},
    {{"Wait"}, 1, {"Waiting time [d:hh:mm:ss]", "", ""}, nullptr},
    {{"Sync to Count"}, 0, {"", "", ""}, nullptr},
    {{"Jump to"}, 2, {"[Event]", "[times]", ""}, nullptr},
    {{"Acquisition Rate"}, 1, {"[s]", "", ""}, nullptr},
    {{"Stop", "Print Report", "Do nothing", "Exit", "LOCK PC", "MONITOR OFF", "MONITOR ON",
      "STANDBY", "HIBERNATE", "Shutdown PC", "Restart PC", "Set topmost"},
     0,
     {"", "", ""},
     nullptr},
    {{"Run program"}, 1, {"", "", ""}, "Select Program"},
    {{"Close window"}, 1, {"Window Title exactly as displayed", "", ""}, nullptr},
    {{"Send String", "Send String+CRLF", "Send Hex String", "Set Port Settings"},
     2,
     {"[Port]", "", ""},
     nullptr},
    {{"Show Port Settings", "Close Port"}, 0, {"", "", ""}, nullptr},
    {{"Wait for proceed", "Send RESUME", "Send START", "Send STOP", "Send GotoZ0", "Send GotoWork",
      "Send SPINDLE ON", "Send SPINDLE OFF"},
     0,
     {"", "", ""},
     nullptr},
    {{"Set A", "Set B", "Set C", "Set D"}, 1, {"Value", "", ""}, nullptr},
    {{"Increment A", "Increment B", "Increment C", "Increment D"},
     1,
     {"Increment value", "", ""},
     nullptr},
};

// Takes at most three labels, the size of the array, since the index is not checked. Boxes without
// a label keep an empty prompt, and the button stays None.
ValueBoxes boxes(int count, std::initializer_list<const char*> labels = {}) {
    ValueBoxes b;
    b.count = count;
    std::size_t i = 0;
    for (const char* l : labels) b.labels[i++] = QLatin1String(l);
    return b;
}

// Returns nothing for an unlisted action, which valueBoxes needs in order to keep a result it has
// already found from the class.
std::optional<ValueBoxes> actionTableBoxes(const QString& action) {
    // "Send Command" has the server's editor behind its button.
    if (action == QLatin1String("Send Command")) {
        ValueBoxes b = boxes(1);
        b.button = ValueButton::Editor;
        return b;
    }
    for (const ActionBoxes& e : kActionBoxes) {
        bool found = false;
        for (const char* a : e.actions) found = found || action == QLatin1String(a);
        if (!found) continue;
        ValueBoxes b;
        b.count = e.count;
        for (std::size_t i = 0; i < 3; ++i) b.labels[i] = QLatin1String(e.labels[i]);
        if (e.fileToolTip) {
            b.button = ValueButton::File;
            b.buttonToolTip = QLatin1String(e.fileToolTip);
        }
        return b;
    }
    return std::nullopt;
}

}  // namespace

// A server appears only once its dictionary holds text, so its name alone is not enough to list
// it.
QStringList fillClassList(const CatalogueState& s) {
    QStringList list{QStringLiteral("System")};
    if (!s.PrimaryCommandDict.isEmpty()) list << s.PrimaryServer;
    if (!s.AdditionalCommandDict.isEmpty()) list << s.AdditionalServer;
    if (!s.ThirdCommandDict.isEmpty()) list << s.ThirdServer;
    list << texts({"Graphs", "Calibrate Pen", "X-form Pen", "COM-Port", "User data", "Make Fit",
                   "Copy Last Fit to", "Fit-function value to", "Clear Fit Data", "Copy Pen Data",
                   "Paste Pen Data", "Variables", "Bortel CNC"});
    // eventActions recognises these classes by the "IF" prefix alone, so the prefix must stay the
    // same in both places.
    for (const QString& pen : drawnPenNames(s, true)) list << QStringLiteral("IF ") + pen;
    list << texts({"IF A", "IF B", "IF C", "IF D"});
    return list;
}

// Cuts one entry off the front per pass. "SetTemp,[C],Event" TAB "Stop" TAB gives "Wait for
// SetTemp", because the first entry ends in "Event", and then "Stop".
std::optional<QStringList> addServerActions(const QString& dictionary) {
    if (dictionary.isEmpty() || dictionary.contains(QChar(0))) return std::nullopt;
    QStringList actions;
    QString d = dictionary;
    do {
        const int comma = d.indexOf(kComma);
        const int tabAt = d.indexOf(kTab);
        // A last entry without its TAB ends at the end of the text.
        const int end = tabAt < 0 ? d.size() : tabAt;
        // A comma behind the TAB belongs to a later entry; in "Stop" TAB "Set,[x]" TAB the first
        // entry has no labels and is taken whole.
        if (comma >= 0 && comma < end) {
            const QString name = d.left(comma);
            // Positions counted from 1 as the grammar counts them: an entry
            // whose TAB stands at position 5 or earlier is too short to end
            // in "Event".
            const bool event = end + 1 > 5 && d.mid(end - 5, 5) == QLatin1String("Event");
            actions << (event ? QStringLiteral("Wait for ") + name : name);
        } else {
            actions << d.left(end);
        }
        // A remainder of three characters or fewer ends the loop, so "On" with its TAB is not
        // listed as a last entry. As the test comes after the body, a first entry of that length
        // is still read.
        d = tabAt < 0 ? QString() : d.mid(tabAt + 1);
    } while (d.size() > 3);
    return actions;
}

QStringList eventActions(const QString& cls, const CatalogueState& s) {
    QStringList list;
    if (cls.startsWith(QLatin1String("IF"))) list << texts({">", "<", "="});
    const auto is = [&cls](const char* name) { return cls == QLatin1String(name); };
    if (is("Copy Pen Data") || is("Calibrate Pen") || is("X-form Pen")) {
        list << drawnPenNames(s, false);
    } else if (is("Paste Pen Data") || is("Copy Last Fit to") || is("Fit-function value to")) {
        list << s.dataFields;
    } else if (is("Variables")) {
        list << texts({"Set A", "Increment A", "Set B", "Increment B", "Set C", "Increment C",
                       "Set D", "Increment D"});
    } else if (is("Bortel CNC")) {
        list << texts({"Send START", "Wait for proceed", "Send RESUME", "Send STOP",
                       "Send SPINDLE ON", "Send SPINDLE OFF", "Send GotoZ0", "Send GotoWork"});
    } else if (is("Make Fit") || is("Clear Fit Data")) {
        list << fitRows(s);
    } else if (is("Graphs")) {
        list << texts({"Print Graph", "Autosize"});
    } else if (is("System")) {
        for (const char* a : kSystemActions) list << QLatin1String(a);
    } else if (is("COM-Port")) {
        list << texts({"Send String", "Send String+CRLF", "Send Hex String", "Set Port Settings",
                       "Show Port Settings", "Close Port"});
    } else if (serverOfClass(cls, s) != 0) {
        // An empty dictionary, or one with a NUL, leaves the list empty here instead of failing.
        if (const auto actions = addServerActions(dictionaryOfClass(cls, s))) list << *actions;
    } else if (is("User data")) {
        for (const QString& field : s.dataFields) {
            list << QStringLiteral("Add data to ") + field
                 << QStringLiteral("Clear data from ") + field;
        }
    }
    return list;
}

// If two servers carry the same name, the lower number wins.
int serverOfClass(const QString& cls, const CatalogueState& s) {
    // A server that is not connected may have an empty name, and without this test an empty class
    // would match it.
    if (cls.isEmpty()) return 0;
    if (cls == s.PrimaryServer) return 1;
    if (cls == s.AdditionalServer) return 2;
    if (cls == s.ThirdServer) return 3;
    if (cls == s.clientIDName) return 4;
    return 0;
}

QString dictionaryOfClass(const QString& cls, const CatalogueState& s) {
    switch (serverOfClass(cls, s)) {
        case 1:
            return s.PrimaryCommandDict;
        case 2:
            return s.AdditionalCommandDict;
        case 3:
            return s.ThirdCommandDict;
        case 4:
            return s.ClientCommandDict;
        default:
            return QString();
    }
}

// Traced for "Wait for SetTemp" on "SetTemp,[C],Event" TAB "Stop" TAB: the name becomes "SetTemp",
// the labels are "[C]" and "Event", and the result is one box with the prompt "[C]".
std::optional<ValueBoxes> showServerParameters(const QString& dictionary, const QString& action) {
    if (dictionary.isEmpty() || dictionary.contains(QChar(0))) return std::nullopt;
    QString name = action;
    // Undoes the prefix addServerActions put on: eight characters and a space. An action of just
    // "Wait for" becomes empty and is turned away below, since a search for an empty text would
    // succeed at position 0.
    if (name.startsWith(QLatin1String("Wait for"))) name = name.mid(9);
    // An action the dictionary does not announce (any more) has no labels.
    if (name.isEmpty()) return std::nullopt;
    const int at = dictionary.indexOf(name);
    if (at < 0) return std::nullopt;
    QString rest = dictionary.mid(at + name.size());
    ValueBoxes b;
    // A TAB right after the name means a command without labels, which gives zero boxes and not an
    // empty result.
    if (!rest.startsWith(kTab)) {
        // The parameters, their TAB and one character more; an entry that
        // ends the text without its TAB ends there.
        int tabAt = rest.indexOf(kTab);
        if (tabAt < 0) {
            // Lets the cut below work unchanged. If the name ends the text, only this TAB remains,
            // the cut leaves nothing and the count stays 0.
            rest += kTab;
            tabAt = rest.size() - 1;
        }
        // Drops the comma after the name. For ",[C],Event" TAB "Stop" this leaves "[C],Event" TAB
        // "S"; the single "S" left at the end is why the loop stops at one character.
        rest = rest.mid(1, tabAt + 1);
        while (rest.size() > 1) {
            QString label;
            const int comma = rest.indexOf(kComma);
            if (comma < 0) {
                const int tab = rest.indexOf(kTab);
                label = tab < 0 ? rest : rest.left(tab);
                rest = tab < 0 ? QString() : rest.mid(tab + 1);
            } else {
                label = rest.left(comma);
                rest = rest.mid(comma + 1);
            }
            // "Event" only marks the command as one to wait for, so it takes up no box.
            if (label == QLatin1String("Event")) continue;
            // Labels after the third are read but dropped, which keeps the count within the array.
            if (b.count < 3) b.labels[std::size_t(b.count++)] = label;
        }
    }
    for (const QString& l : b.labels) {
        if (l.contains(QLatin1String(kEditorMarker))) b.button = ValueButton::Editor;
    }
    return b;
}

// Works in two stages: the class may give a first result, then the server, the pen class or the
// action table gives a second one that replaces it whole if present. "Make Fit" with "7:Fit
// linear" keeps its zero boxes, because the table has no such action.
std::optional<ValueBoxes> valueBoxes(const QString& cls, const QString& action,
                                     const CatalogueState& s) {
    std::optional<ValueBoxes> result;
    if (isOneOf(cls, {"Make Fit", "Copy Last Fit to", "Clear Fit Data", "Copy Pen Data",
                      "Paste Pen Data"})) {
        result = boxes(0);
    }
    if (cls == QLatin1String("Fit-function value to")) {
        result = boxes(1, {"X value for fit-function point"});
    }
    if (cls == QLatin1String("User data")) {
        if (action.contains(QLatin1String("Add datafield"))) {
            result = boxes(1, {"name of new datafield"});
        } else if (action.contains(QLatin1String("Add data to"))) {
            result = boxes(1, {"add one datapoint to datafield"});
        } else {
            result = boxes(0);
        }
    }
    std::optional<ValueBoxes> later;
    // Server names are tested first, so a server's own dictionary decides even where the table
    // knows the same action text.
    if (serverOfClass(cls, s) != 0) {
        later = showServerParameters(dictionaryOfClass(cls, s), action);
    } else if (cls == QLatin1String("Calibrate Pen")) {
        later = boxes(3, {"0 = Adjust Offset; 1 = Adjust Gain", "Value to calibrate to",
                          "Number of recent readings to use"});
    } else if (cls == QLatin1String("X-form Pen")) {
        later = boxes(3, {"0 = no transform; 1 = Offset only; 2 = 2-point transform",
                          "Offset Value", "Gain Value"});
    } else {
        later = actionTableBoxes(action);
    }
    if (later) result = later;
    // A file choice keeps its button and its own tooltip, whatever its prompts say.
    if (result && result->button != ValueButton::File) {
        for (const QString& l : result->labels) {
            if (l.contains(QLatin1String(kEditorMarker))) result->button = ValueButton::Editor;
        }
    }
    // The one place that sets this tooltip, so actionTableBoxes and showServerParameters only need
    // to set the button.
    if (result && result->button == ValueButton::Editor) {
        result->buttonToolTip = QStringLiteral("Command Editor");
    }
    return result;
}

std::optional<FileChoice> fileChoice(const QString& action) {
    // Every choice also offers all files: names on this system need not end
    // in the extension, nor in its letter case, and programs carry none.
    const QString all = QStringLiteral("|All files|*");
    FileChoice c;
    if (action == QLatin1String("Execute Script")) {
        c.title = QStringLiteral("Select Script File");
        c.filter = QStringLiteral("Script files|*.sct;*.evt") + all;
    } else if (action == QLatin1String("Load INI File")) {
        c.title = QStringLiteral("Select INI File");
        c.filter = QStringLiteral("INI files (*.INI)|*.ini") + all;
    } else if (action == QLatin1String("Load ADVANCED DATA File")) {
        c.title = QStringLiteral("Select ADVANCED DATA File");
        c.filter = QStringLiteral("Advanced data files (*.ADF)|*.adf") + all;
    } else if (action == QLatin1String("New LOG File")) {
        c.title = QStringLiteral("Select NEW LOG File");
        c.filter = QStringLiteral("LOG files (*.TXT)|*.txt") + all;
        c.newFile = true;
    } else if (action == QLatin1String("Run program")) {
        c.title = QStringLiteral("Select program");
        // Built without the shared ending because the all-files pair already stands first here.
        c.filter = QStringLiteral("All files|*|Executable files|*.bat;*.exe;*.com");
        c.program = true;
    } else {
        return std::nullopt;
    }
    return c;
}

}  // namespace scripts
