#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// What a script row may be made of: the classes the editor offers, the
// actions of each class, and the value boxes (how many, their prompts, the
// "..." button) of each action. The lists are built from what is connected at
// the moment: the commands the data servers and a remote-control client have
// announced, the drawn pens of the open charts and the advanced data rows.
namespace scripts {

// A pen of an open chart, in the order the lists name them (chart, then pen).
struct CataloguePen {
    int chart = 0;          // 1..NrChilds
    int pen = 0;            // 0..3
    float drawFlag = 0.0f;  // `PenSettings`(chart, pen, 0)
    QString name;           // `ChartNames`(chart, pen)
};

// What the lists are built from, read at the moment they are built.
struct CatalogueState {
    QString PrimaryServer;
    QString AdditionalServer;
    QString ThirdServer;
    QString PrimaryCommandDict;
    QString AdditionalCommandDict;
    QString ThirdCommandDict;
    QString ClientCommandDict;
    // `ClientIDName(1)` of the remote-control port: the first connected
    // client's registered name; "" while none is.
    QString clientIDName;
    std::vector<CataloguePen> pens;
    // `AdvData`(r, 1), the Type of advanced row r (1..64); index 0 unused.
    std::array<QString, 65> advancedTypes{};
    // The user data fields (advanced rows whose Action contains "Add
    // datafield": their Value1), in row order.
    QStringList dataFields;
};

// Who reads the state for the editor (the program's root); tests fill it.
class CatalogueSources {
public:
    virtual ~CatalogueSources() = default;
    virtual CatalogueState catalogueState() const = 0;
};

// `fillClassList`: the classes in their fixed order.
QStringList fillClassList(const CatalogueState& state);

// `addServerActions`: the actions a command dictionary announces, in its
// order; nothing when it is empty or holds a NUL character. A dictionary
// without its final TAB, or otherwise malformed, is read to its end.
std::optional<QStringList> addServerActions(const QString& dictionary);

// `setEventActions`: the Action list of a class.
QStringList eventActions(const QString& cls, const CatalogueState& state);

// The server a class sends to: 1 primary, 2 additional, 3 third data server,
// 4 the remote-control client; 0 for every other class.
int serverOfClass(const QString& cls, const CatalogueState& state);
// The command dictionary of such a class ("" for the others).
QString dictionaryOfClass(const QString& cls, const CatalogueState& state);

// The "..." button beside the value boxes.
enum class ValueButton {
    None,    // hidden
    File,    // caption "...": a file is chosen (its tooltip says which)
    Editor,  // no caption, the editor picture, tooltip "Command Editor"
};

// How the value boxes are set up for an action (`showvalues`).
struct ValueBoxes {
    int count = 0;                    // boxes 1..count shown, 0..3
    std::array<QString, 3> labels{};  // the prompts (tooltips)
    ValueButton button = ValueButton::None;
    QString buttonToolTip;

    bool operator==(const ValueBoxes& o) const {
        return count == o.count && labels == o.labels && button == o.button &&
               buttonToolTip == o.buttonToolTip;
    }
};

// The marker of a parameter label that asks for the server's own editor.
inline constexpr char kEditorMarker[] = "[press button for editor]";

// `showServerParameters`: the boxes of a server's command from the labels of
// its dictionary entry; nothing when the dictionary is empty or does not
// announce the command.
std::optional<ValueBoxes> showServerParameters(const QString& dictionary, const QString& action);

// The boxes of a row of class `cls` with action `action`; nothing when no
// rule knows them (a server that announced nothing, an action no list
// offers): the caller then leaves every value of the row open.
std::optional<ValueBoxes> valueBoxes(const QString& cls, const QString& action,
                                     const CatalogueState& state);

// The file dialog of the "..." button for the actions that take a file.
struct FileChoice {
    QString title;
    QString filter;  // the old form, "description|pattern|..."
    // The dialog may name a file that does not exist yet ("New LOG File"),
    // and an existing one is confirmed with "Replace file - ...?".
    bool newFile = false;
    // The chosen file must be a program the system can start.
    bool program = false;
};
std::optional<FileChoice> fileChoice(const QString& action);

}  // namespace scripts
