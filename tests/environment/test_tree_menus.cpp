// The hardware tree's pop-up menus and double click without a window: the
// servers' context lists, the choice of pop-up and the wire lines sent.

#include <gtest/gtest.h>

#include "comm/server_info.h"
#include "environment/tree_menus.h"
#include "tests/comm/qt_print.h"

namespace {

using namespace environment;

// Runs tables of cases through the functions behind the tree's menus, with plain values in and
// out. A server's list is split into entries, a node's text and key choose the pop-up with its
// caption and unit digit, and these with the chosen entry give the line for the server; a double
// click goes from text and key straight to an action. Expected lines are written as readable text,
// to which bytes() adds the closing 0xFF byte. A source of 0 with an empty message means that
// nothing is sent.
QByteArray bytes(const char* text) { return QByteArray(text) + '\xFF'; }

// Two servers at different addresses, so a mix-up of the two shows. "none" means there is no third
// server; tests that need one overwrite the name.
ServerNames localServers() {
    ServerNames n;
    n.PrimaryServer = QStringLiteral("Ryx_Server");
    n.AdditionalServer = QStringLiteral("Add_Server");
    n.ThirdServer = QStringLiteral("none");
    n.PrimaryIP = QStringLiteral("192.168.1.5");
    n.AdditionalIP = QStringLiteral("192.168.1.6");
    return n;
}

TEST(ContextList, EntriesEndAtTheirTabsAndAMalformedListIsReadToItsEnd) {
    // Reading goes on while more than three characters are left. After "Span" and "Zero" the rest
    // "ab" with its TAB is three long and is dropped, while a final "Zero" without a TAB is four
    // long and is kept. Five TABs give two empty entries and leave three characters.
    struct Case {
        const char* name;
        QString list;
        QStringList entries;
    } cases[] = {
        {"two entries", QStringLiteral("Show\tSettings\t"), {"Show", "Settings"}},
        {"empty", QString(), {}},
        {"a last entry of three characters with its TAB is lost",
         QStringLiteral("Span\tZero\tab\t"),
         {"Span", "Zero"}},
        {"a short entry in the middle stays",
         QStringLiteral("Span\tab\tZero\t"),
         {"Span", "ab", "Zero"}},
        {"no final TAB", QStringLiteral("Span\tZero"), {"Span", "Zero"}},
        {"no TAB at all", QStringLiteral("Span"), {"Span"}},
        {"separators", QStringLiteral("Show\t-\tClose\t"), {"Show", "-", "Close"}},
        {"TABs only", QStringLiteral("\t\t\t\t\t"), {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contextMenuEntries(c.list), c.entries);
    }
    // A long list without TABs, or with very many, ends.
    EXPECT_EQ(contextMenuEntries(QString(100000, QLatin1Char('x'))).size(), 1);
    // Each TAB ends one empty entry until three characters are left: 100000 - 3 = 99997.
    EXPECT_EQ(contextMenuEntries(QString(100000, QLatin1Char('\t'))).size(), 99997);
}

TEST(ContextList, PopUpFollowsTheServerNameInTheNodeText) {
    const ServerNames n = localServers();
    // The text picks the pop-up and the key supplies the digit. "MyDATA row" shows that "data" is
    // found inside the text and in either case; a text that matches nothing, even an empty one,
    // gets the View menu. The primary server's caption ends with the key's last character, the
    // additional server's is the bare name.
    struct Case {
        const char* text;
        const char* key;
        TreePopup popup;
        const char* caption;
        QChar device;
    } cases[] = {
        {"Ryx_Server", "USB-Pot2", TreePopup::PrimaryServer, "Ryx_Server 2", QLatin1Char('2')},
        // Unit 12's last digit would name unit 2.
        {"Ryx_Server", "USB-Pot12", TreePopup::PrimaryServer, "Ryx_Server 2", QChar()},
        {"Add_Server", "DataServer", TreePopup::AdditionalServer, "Add_Server", QChar()},
        {"Script", "Script", TreePopup::Script, "", QChar()},
        {"Data", "Data", TreePopup::AdvancedData, "", QChar()},
        {"MyDATA row", "Advanced3", TreePopup::AdvancedData, "", QChar()},
        {"#1 blank1", "P1Chn1", TreePopup::View, "", QChar()},
        {"", "P1Chn2", TreePopup::View, "", QChar()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const PopupChoice p = choosePopup(QLatin1String(c.text), QLatin1String(c.key), n);
        EXPECT_EQ(p.popup, c.popup);
        // Caption and device are checked apart because they can disagree: for unit 12 the caption
        // still ends in 2, but the device is null, and a null device keeps the command from being
        // sent.
        EXPECT_EQ(p.hwsCaption, QLatin1String(c.caption));
        EXPECT_EQ(p.device, c.device);
    }
    ServerNames third = n;
    third.ThirdServer = QStringLiteral("Other");
    EXPECT_EQ(choosePopup(QStringLiteral("Other 2"), QStringLiteral("Server3"), third).popup,
              TreePopup::ThirdServer);

    comm::ServerInfo info;
    // Three different lists, so that one returned for the wrong server is noticed.
    info.PrimaryContextMenu = QStringLiteral("a\t");
    info.AdditionalContextMenu = QStringLiteral("b\t");
    info.ThirdContextMenu = QStringLiteral("c\t");
    EXPECT_EQ(contextListOf(TreePopup::PrimaryServer, info), info.PrimaryContextMenu);
    EXPECT_EQ(contextListOf(TreePopup::AdditionalServer, info), info.AdditionalContextMenu);
    EXPECT_EQ(contextListOf(TreePopup::ThirdServer, info), info.ThirdContextMenu);
    // The View menu belongs to no server, so its list is empty.
    EXPECT_EQ(contextListOf(TreePopup::View, info), QString());
}

TEST(ContextList, ChosenEntryGoesToItsServerPaddedToSixteen) {
    ServerNames n = localServers();
    n.ThirdServer = QStringLiteral("Other");
    // A line is the keyword padded to 16, the caption padded to 16, the device digit if there is
    // one, and the end byte. "Span" for unit 2 takes 16 + 16 + 1 + 1 = 34 bytes. A caption over 16
    // characters does not fit the field and gives no message.
    struct Case {
        const char* name;
        const char* caption;
        const char* hws;
        QChar device;
        int source;
        QByteArray message;
    } cases[] = {
        {"unit 2 of the primary server", "Span", "Ryx_Server 2", QLatin1Char('2'),
         comm::kPrimarySource, bytes("DoContextMenu:  Span            2")},
        {"sixteen characters need no blank", "0123456789abcdef", "Ryx_Server 1", QLatin1Char('1'),
         comm::kPrimarySource, bytes("DoContextMenu:  0123456789abcdef1")},
        {"the additional server has no device", "Span", "Add_Server", QChar(),
         comm::kAdditionalSource, bytes("DoContextMenu:  Span            ")},
        {"the third server", "Zero", "Other", QChar(), comm::kThirdSource,
         bytes("DoContextMenu:  Zero            ")},
        {"the 20 characters of the first caption cannot be padded", "Hardware settings...",
         "Ryx_Server 1", QLatin1Char('1'), 0, QByteArray()},
        {"a unit no character names", "Span", "Ryx_Server 2", QChar(), 0, QByteArray()},
        {"no server in the caption", "Span", "COM1", QChar(), 0, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server is found from the pop-up's caption, not from the entry: "COM1" names none of
        // them, so nothing is sent.
        const LinkMessage m =
            contextMenuCommand(QLatin1String(c.caption), QLatin1String(c.hws), c.device, n);
        EXPECT_EQ(m.source, c.source);
        EXPECT_EQ(m.message, c.message);
    }
}

TEST(DoubleClick, PropertyPagesOptionsAndEditors) {
    using Action = DoubleClick::Action;
    ServerNames local = localServers();
    ServerNames remote = local;
    // Under the name "Remote" the primary server runs on another computer, and its unit then opens
    // no property page.
    remote.PrimaryServer = QStringLiteral("Remote");
    remote.AdditionalServer = QStringLiteral("none");
    ServerNames noAddress = local;
    // With empty addresses a channel without text would equal the address of a computer; the case
    // below makes sure it does not open the options.
    noAddress.PrimaryIP.clear();
    noAddress.AdditionalIP.clear();
    struct Case {
        const char* name;
        // A reference, not a copy: the name sets above have to live as long as the table.
        const ServerNames& names;
        const char* text;
        const char* key;
        Action action;
        int source;
        // The line carries the key's last character: "2" for USB-Pot2 and "r" for DataServer. For
        // USB-Pot12 that would name unit 2, so no line is made.
        QByteArray message;
    } cases[] = {
        {"a unit of the local primary server", local, "Ryx_Server", "USB-Pot2",
         Action::SendPropPage, comm::kPrimarySource, bytes("ShowPropPage:   2")},
        {"the additional server before its title", local, "Add_Server", "DataServer",
         Action::SendPropPage, comm::kAdditionalSource, bytes("ShowPropPage:   r")},
        {"a unit of a remote primary server", remote, "Remote", "USB-Pot1", Action::None, 0,
         QByteArray()},
        {"the remote computer", local, "192.168.1.5", "Remote", Action::ShowOptions, 0,
         QByteArray()},
        {"the additional server's computer", local, "192.168.1.6", "Remote2", Action::ShowOptions,
         0, QByteArray()},
        {"an unnamed channel is no computer", noAddress, "", "P1Chn2", Action::None, 0,
         QByteArray()},
        {"the advanced-data file", local, "Data", "Data", Action::AdvancedEditor, 0, QByteArray()},
        {"the script", local, "Script", "Script", Action::ScriptEditor, 0, QByteArray()},
        {"a channel", local, "#1 blank1", "P1Chn1", Action::None, 0, QByteArray()},
        {"unit 12", local, "Ryx_Server", "USB-Pot12", Action::None, 0, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DoubleClick d =
            doubleClickAction(QLatin1String(c.text), QLatin1String(c.key), c.names);
        EXPECT_EQ(d.action, c.action);
        // Checked for the other actions too: an editor or the options window must not leave a line
        // to be sent.
        EXPECT_EQ(d.propPage.source, c.source);
        EXPECT_EQ(d.propPage.message, c.message);
    }
}

}  // namespace
