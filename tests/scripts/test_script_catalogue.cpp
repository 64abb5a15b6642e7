/*
 * Checks what the script editor offers, from the list of classes over the actions of a class to
 * the value boxes and file choices of an action. The functions under test take their input as
 * arguments: a CatalogueState describing servers, pens and fields, or the text of a command
 * dictionary. A server's actions and its parameter labels are both read from the same dictionary
 * text, so the tests feed that text to both and also try malformed ones. A result without a value
 * means that there is no dictionary or no rule, which differs from an empty list or from zero
 * boxes.
 */
#include <gtest/gtest.h>

#include "scripts/editor/script_catalogue.h"
#include "tests/shell/qstring_printer.h"

using namespace scripts;

namespace {

// Each entry ends with a TAB; commas part its name from the labels of its parameters. "Event"
// straight after the name is no label but turns Zero into "Wait for Zero". The blank in front of
// "value" is kept in the label.
const QString kPrimaryDict = QStringLiteral(
    "Stop Acquisition\tWait for RYX #1 data\tZero,Event\tGet reading(s),acquisition time "
    "[s],once=0; periodic=1\tCalibrate offset,device,channel [1..6; 0=all], value\t");

// Three server names and no dictionary at all. Each test adds the dictionaries it needs, since a
// name alone does not bring a server into the class list.
CatalogueState servers() {
    CatalogueState s;
    s.PrimaryServer = QStringLiteral("Ryx_Server");
    s.AdditionalServer = QStringLiteral("Pump");
    s.ThirdServer = QStringLiteral("none");
    return s;
}

// Reads the texts as UTF-8, the same way the tests turn class and action names into QStrings.
QStringList list(std::initializer_list<const char*> items) {
    QStringList l;
    for (const char* i : items) l << QString::fromUtf8(i);
    return l;
}

}  // namespace

TEST(CommandDictionary, ActionsAreTheAnnouncedNames) {
    struct Case {
        const char* name;
        QString dictionary;
        // Without a value for an empty text and for one holding a NUL: such a text is no
        // dictionary, which is not the same as a dictionary without actions.
        std::optional<QStringList> actions;
    };
    // Length matters only at the end of the text: "Go" is dropped as the last of three entries but
    // kept as the first one. Repeated names are kept, so the list follows the entries one by one.
    const Case cases[] = {
        {"a command and an event word without parameters",
         "Stop Acquisition\tWait for RYX #1 data\t",
         list({"Stop Acquisition", "Wait for RYX #1 data"})},
        {"name, comma and Event announce an event", "Zero,Event\t", list({"Wait for Zero"})},
        {"Event appended without comma is a plain name", "ZeroEvent\t", list({"ZeroEvent"})},
        {"parameters are not listed",
         "Get reading(s),acquisition time [s],once=0; periodic=1\tCalibrate offset,device,"
         "channel [1..6; 0=all], value\t",
         list({"Get reading(s)", "Calibrate offset"})},
        {"a TAB at position 5: the name", "AB,x\t", list({"AB"})},
        {"a last entry of two characters is not listed", "Start\tStop\tGo\t",
         list({"Start", "Stop"})},
        {"a short first entry is", "Go\tStart\t", list({"Go", "Start"})},
        {"duplicates twice", "Start\tStart\t", list({"Start", "Start"})},
        {"no final TAB: the last entry ends the text", "Start\tStop Acquisition",
         list({"Start", "Stop Acquisition"})},
        {"no final TAB on an event", "Start\tZero,Event", list({"Start", "Wait for Zero"})},
        {"no TAB at all", "Calibrate,a,b", list({"Calibrate"})},
        {"empty", "", std::nullopt},
        {"a NUL byte anywhere", QStringLiteral("Start\tSt") + QChar(0) + QStringLiteral("op\t"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(addServerActions(c.dictionary), c.actions);
    }
}

// The parser must get on by at least one character for each name it finds.
TEST(CommandDictionary, MalformedTextsEndTheirParse) {
    // Long runs without TABs or with stray commas still end.
    const QString texts[] = {QString(5000, QLatin1Char('x')), QString(5000, QLatin1Char(',')),
                             QString(5000, QLatin1Char('\t')), QStringLiteral(",,,\t,,\t,")};
    for (const QString& t : texts) {
        ASSERT_TRUE(addServerActions(t).has_value());
        // No text can yield more names than it has characters, so a longer list would mean that
        // the same place was read twice.
        EXPECT_LE(addServerActions(t)->size(), t.size());
    }
}

TEST(ClassCatalogue, TheClassListFollowsWhatIsConnected) {
    CatalogueState s = servers();
    // The classes listed whatever is connected. They stand between the servers and the IF classes,
    // and the order counts in the comparisons.
    const QStringList fixed =
        list({"Graphs", "Calibrate Pen", "X-form Pen", "COM-Port", "User data", "Make Fit",
              "Copy Last Fit to", "Fit-function value to", "Clear Fit Data", "Copy Pen Data",
              "Paste Pen Data", "Variables", "Bortel CNC"});
    const QStringList ifs = list({"IF A", "IF B", "IF C", "IF D"});

    // No chart, no dictionary: no server classes, no pen conditions.
    EXPECT_EQ(fillClassList(s), QStringList{"System"} + fixed + ifs);

    // Servers in their order, only with a dictionary; drawn pens by chart and pen.
    s.ThirdCommandDict = QStringLiteral("T\t");
    s.PrimaryCommandDict = QStringLiteral("P\t");
    // The first two numbers are the chart and the pen. The third has to be exactly 1 for a pen
    // condition: Undrawn with 0 and Odd with 2 are both left out.
    s.pens = {{1, 0, 1.0f, "Glc"},
              {1, 1, 1.0f, "Lac"},
              {1, 2, 0.0f, "Undrawn"},
              {1, 3, 2.0f, "Odd"},
              {2, 0, 1.0f, "pH"}};
    EXPECT_EQ(fillClassList(s), (QStringList{"System", "Ryx_Server", "none"} + fixed +
                                 list({"IF Glc", "IF Lac", "IF pH"}) + ifs));
    // The remote client's class is never offered.
    s.clientIDName = QStringLiteral("CNC");
    s.ClientCommandDict = QStringLiteral("Go\t");
    EXPECT_FALSE(fillClassList(s).contains("CNC"));
}

// Covers the second list of the editor: the actions for a chosen class. A class that is unknown,
// or whose server announced nothing, gives an empty list.
TEST(ClassCatalogue, ActionListsByClass) {
    CatalogueState s = servers();
    s.PrimaryCommandDict = kPrimaryDict;
    // The client's class is not in the class list, yet its actions are still found when a script
    // names it.
    s.clientIDName = QStringLiteral("CNC client");
    s.ClientCommandDict = QStringLiteral("Mill,depth\t");
    // For the pen actions a third number other than 0 is enough: Any with 3 is offered, Off with 0
    // is not. The IF classes of the class list ask for exactly 1.
    s.pens = {{1, 0, 1.0f, "Glc"}, {1, 1, 0.0f, "Off"}, {2, 3, 3.0f, "Any"}};
    // The index becomes the number in front of the colon, as in "2:Fit linear", and so tells Make
    // Fit its row. Row 7 does not start with "Fit" and is not offered.
    s.advancedTypes[2] = QStringLiteral("Fit linear");
    s.advancedTypes[5] = QStringLiteral("Fit Glc");
    s.advancedTypes[7] = QStringLiteral("User");
    s.dataFields = list({"Temp", "Flow"});

    struct Case {
        const char* cls;
        QStringList actions;
    };
    const Case cases[] = {
        {"IF A", list({">", "<", "="})},
        {"IF Glc", list({">", "<", "="})},
        {"Copy Pen Data", list({"Glc", "Any"})},
        {"Calibrate Pen", list({"Glc", "Any"})},
        {"Paste Pen Data", list({"Temp", "Flow"})},
        {"Fit-function value to", list({"Temp", "Flow"})},
        {"Make Fit", list({"2:Fit linear", "5:Fit Glc"})},
        {"Clear Fit Data", list({"2:Fit linear", "5:Fit Glc"})},
        {"User data", list({"Add data to Temp", "Clear data from Temp", "Add data to Flow",
                            "Clear data from Flow"})},
        {"Variables", list({"Set A", "Increment A", "Set B", "Increment B", "Set C", "Increment C",
                            "Set D", "Increment D"})},
        {"Graphs", list({"Print Graph", "Autosize"})},
        {"COM-Port", list({"Send String", "Send String+CRLF", "Send Hex String",
                           "Set Port Settings", "Show Port Settings", "Close Port"})},
        {"Ryx_Server", list({"Stop Acquisition", "Wait for RYX #1 data", "Wait for Zero",
                             "Get reading(s)", "Calibrate offset"})},
        {"Pump", {}},  // announced nothing
        {"CNC client", list({"Mill"})},
        {"Misspelt", {}},
        {"Syringe Pump", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        EXPECT_EQ(eventActions(QString::fromUtf8(c.cls), s), c.actions);
    }
    const QStringList system = eventActions("System", s);
    EXPECT_EQ(system.size(), 36);
    EXPECT_EQ(system.first(), "Wait");
    EXPECT_EQ(system.last(), "Do nothing");
    // Not offered in the list, though valueBoxes still has labels for it, so a script that already
    // holds the action can be shown.
    EXPECT_FALSE(system.contains("Send Message"));

    // Copy Pen Data with no chart open: nothing.
    s.pens.clear();
    EXPECT_TRUE(eventActions("Copy Pen Data", s).isEmpty());
}

// At most three labels are returned, since a row has three value boxes: "Four" loses its d. The
// word "Event" among the parameters takes up no box, so "EventSecond" gives a, c and d.
TEST(ValuePrompts, ServerParametersFromTheDictionary) {
    const QString d = kPrimaryDict + QStringLiteral(
                                         "Four,a,b,c,d\tEventSecond,a,Event,c,d\tFile,name "
                                         "[press button for editor]\tStop\t");
    struct Case {
        const char* action;
        std::optional<ValueBoxes> boxes;
    };
    // Builds the expected boxes without a button; labels beyond the count are left empty.
    const auto b = [](int n, std::array<QString, 3> l) {
        ValueBoxes v;
        v.count = n;
        v.labels = l;
        return v;
    };
    ValueBoxes editor = b(1, {"name [press button for editor]", "", ""});
    // The label itself asks for the button: the text "[press button for editor]" in the dictionary
    // switches it on and stays part of the label.
    editor.button = ValueButton::Editor;
    const Case cases[] = {
        {"Calibrate offset", b(3, {"device", "channel [1..6; 0=all]", " value"})},
        {"Get reading(s)", b(2, {"acquisition time [s]", "once=0; periodic=1", ""})},
        {"Stop Acquisition", b(0, {})},
        {"Wait for RYX #1 data", b(0, {})},
        {"Wait for Zero", b(0, {})},
        {"Four", b(3, {"a", "b", "c"})},
        {"EventSecond", b(3, {"a", "c", "d"})},
        {"File", editor},
        // "Stop" is found first inside "Stop Acquisition": its labels are
        // read from behind that occurrence.
        {"Stop", b(1, {"Acquisition", "", ""})},
        {"Not announced", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(showServerParameters(d, QString::fromUtf8(c.action)), c.boxes);
    }
    // Without a dictionary there is no answer at all, unlike "Stop Acquisition" above, which is
    // known and has 0 boxes.
    EXPECT_FALSE(showServerParameters("", "Stop").has_value());
    // An entry that ends the text without its TAB keeps its labels.
    EXPECT_EQ(showServerParameters("Set,x,y", "Set"), b(2, {"x", "y", ""}));
}

// Covers the built-in rules as well as the server's: the class decides first, then the action
// where the class needs it. For "Ryx_Server" the labels come out of the dictionary.
TEST(ValuePrompts, BoxesByClassAndAction) {
    CatalogueState s = servers();
    s.PrimaryCommandDict = kPrimaryDict;
    // Takes s by reference, so it sees the dictionary set above.
    const auto boxesOf = [&](const char* cls, const char* action) {
        return valueBoxes(QString::fromUtf8(cls), QString::fromUtf8(action), s);
    };
    struct Case {
        const char* cls;
        const char* action;
        int count;  // -1: no rule
        std::array<const char*, 3> labels;
        ValueButton button;
        const char* toolTip;
    };
    const Case cases[] = {
        {"System", "Wait", 1, {"Waiting time [d:hh:mm:ss]", "", ""}, ValueButton::None, ""},
        {"System", "Jump to", 2, {"[Event]", "[times]", ""}, ValueButton::None, ""},
        {"System",
         "Execute Script",
         2,
         {"Script file", "Do not return to this script [0= no; 1=yes]", ""},
         ValueButton::File,
         "Select Sub-Script File"},
        {"System", "Run program", 1, {"", "", ""}, ValueButton::File, "Select Program"},
        {"System", "Record", 0, {"", "", ""}, ValueButton::None, ""},
        {"System", "Send Message", 2, {"Username", "Message Text", ""}, ValueButton::None, ""},
        {"System", "Send Command", 1, {"", "", ""}, ValueButton::Editor, "Command Editor"},
        {"COM-Port", "Send String", 2, {"[Port]", "", ""}, ValueButton::None, ""},
        {"IF A", "<", 2, {"value", "jump to", ""}, ValueButton::None, ""},
        {"Calibrate Pen",
         "Glc",
         3,
         {"0 = Adjust Offset; 1 = Adjust Gain", "Value to calibrate to",
          "Number of recent readings to use"},
         ValueButton::None,
         ""},
        {"X-form Pen",
         "Glc",
         3,
         {"0 = no transform; 1 = Offset only; 2 = 2-point transform", "Offset Value", "Gain Value"},
         ValueButton::None,
         ""},
        {"Make Fit", "3:Fit Glc", 0, {"", "", ""}, ValueButton::None, ""},
        {"Fit-function value to",
         "Temp",
         1,
         {"X value for fit-function point", "", ""},
         ValueButton::None,
         ""},
        {"User data",
         "Add data to Temp",
         1,
         {"add one datapoint to datafield", "", ""},
         ValueButton::None,
         ""},
        {"User data", "Clear data from Temp", 0, {"", "", ""}, ValueButton::None, ""},
        {"Ryx_Server",
         "Get reading(s)",
         2,
         {"acquisition time [s]", "once=0; periodic=1", ""},
         ValueButton::None,
         ""},
        {"Variables", "Increment C", 1, {"Increment value", "", ""}, ValueButton::None, ""},
        // No rule: a server that announced nothing, an action nobody offers.
        {"Pump", "Dose", -1, {"", "", ""}, ValueButton::None, ""},
        {"Syringe Pump", "Infuse", -1, {"", "", ""}, ValueButton::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " / " + c.action);
        const std::optional<ValueBoxes> b = boxesOf(c.cls, c.action);
        // No rule is checked apart from a count of 0, which means a known action that takes no
        // values.
        if (c.count < 0) {
            EXPECT_FALSE(b.has_value());
            continue;
        }
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->count, c.count);
        // Compares all three labels, also those beyond the count, which must be empty so that no
        // old text remains.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(b->labels[k], QString::fromUtf8(c.labels[k]));
        EXPECT_EQ(b->button, c.button);
        EXPECT_EQ(b->buttonToolTip, QString::fromUtf8(c.toolTip));
    }
}

// The title, the kind of choice and the filter depend on the action alone. Only "New LOG File"
// names a file to be created, and only "Run program" asks for a program.
TEST(ValueEditorButton, FileChoicesOfTheFileActions) {
    struct Case {
        const char* action;
        const char* title;
        bool newFile;
        bool program;
    };
    const Case cases[] = {
        {"Execute Script", "Select Script File", false, false},
        {"Load INI File", "Select INI File", false, false},
        {"Load ADVANCED DATA File", "Select ADVANCED DATA File", false, false},
        {"New LOG File", "Select NEW LOG File", true, false},
        {"Run program", "Select program", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const std::optional<FileChoice> f = fileChoice(QString::fromUtf8(c.action));
        // Asserted, since the lines below read through the optional.
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->title, QString::fromUtf8(c.title));
        EXPECT_EQ(f->newFile, c.newFile);
        EXPECT_EQ(f->program, c.program);
        // Every file can be chosen, whatever its name ends in.
        EXPECT_TRUE(f->filter.contains("All files|*"));
    }
    EXPECT_EQ(fileChoice("Execute Script")->filter, "Script files|*.sct;*.evt|All files|*");
    // "Send Command" has a button too, but one that opens the command editor, so it has no file
    // choice.
    EXPECT_FALSE(fileChoice("Send Command").has_value());
    EXPECT_FALSE(fileChoice("Wait").has_value());
}
