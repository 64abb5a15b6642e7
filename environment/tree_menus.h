#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include "comm/server_info.h"

namespace environment {

// The names the tree's menus look for inside a node's text, and the remote
// computers' addresses.
struct ServerNames {
    QString PrimaryServer;
    QString AdditionalServer;
    QString ThirdServer;
    QString PrimaryIP;
    QString AdditionalIP;
};

// The entry captions of a server's context list ("ContextMenu:" payload):
// captions each followed by a TAB. The first caption is taken as it is; a
// further one only while more than three characters remain, so a last entry
// of three characters or fewer, with its TAB, is lost. A list without its final
// TAB is read to its end: the text after the last TAB is one more caption.
// An empty list gives no caption.
QStringList contextMenuEntries(const QString& list);

// Which pop-up a right click on a node opens.
enum class TreePopup {
    PrimaryServer,     // `hws` with the primary server's entries
    AdditionalServer,  // `hws` with the additional server's entries
    ThirdServer,       // `hws` with the third server's entries
    AdvancedData,      // `ADF`
    Script,            // `SCT`
    View,              // the main window's "View" menu
};

// What a right click leaves for the entries of `hws`: the menu's caption (it
// records the server and the device the menu belongs to) and the device
// character a primary server's entry is sent with.
struct PopupChoice {
    TreePopup popup = TreePopup::View;
    // Set for the server pop-ups only; the other pop-ups leave `hws` as it was.
    QString hwsCaption;
    // The last character of the node's key (the unit digit of a unit node);
    // null when a unit's number has more than one digit, which no single
    // character can name.
    QChar device;
};
PopupChoice choosePopup(const QString& nodeText, const QString& nodeKey, const ServerNames& names);

// The server context list a pop-up shows.
QString contextListOf(TreePopup popup, const comm::ServerInfo& info);

// A message for one link: the source number of the link (comm::kPrimarySource,
// kAdditionalSource, kThirdSource) and the whole wire message; source 0 sends
// nothing.
struct LinkMessage {
    int source = 0;
    QByteArray message;
};

// Choosing entry `caption` of `hws` whose caption was `hwsCaption` (`device`
// from the same right click): "DoContextMenu:" with the caption padded to 16
// and, for the primary server, the device character. A caption longer than 16
// characters cannot be padded and sends nothing.
LinkMessage contextMenuCommand(const QString& caption, const QString& hwsCaption, QChar device,
                               const ServerNames& names);

// What a double click on a node does.
struct DoubleClick {
    enum class Action { None, ShowOptions, SendPropPage, AdvancedEditor, ScriptEditor };
    Action action = Action::None;
    LinkMessage propPage;  // for SendPropPage: "ShowPropPage:" and the device character
};
DoubleClick doubleClickAction(const QString& nodeText, const QString& nodeKey,
                              const ServerNames& names);

}  // namespace environment
