/*
 * Turns clicks on the hardware tree into a choice of pop-up, an action or a wire message, and
 * leaves showing and sending to the caller. A right click goes through choosePopup, whose
 * hwsCaption and device must be kept until an entry is picked, since contextMenuCommand finds the
 * server again from that caption. Server names are searched for inside longer text, so when
 * several fit, the order of the tests decides: primary, additional, third.
 */
#include "environment/tree_menus.h"

#include "comm/wire_protocol.h"
#include "environment/tree_nodes.h"

namespace environment {

namespace {

constexpr QLatin1Char kTab('\t');
const QString kRemoteServer = QStringLiteral("Remote");

// `text` contains the server's name; an empty name is no name.
bool names(const QString& text, const QString& server) {
    return !server.isEmpty() && text.contains(server);
}

// The last character of a node's key, which names the device to its server.
QChar deviceOf(const QString& nodeKey) {
    if (nodeKey.isEmpty()) return QChar();
    const NodeRef ref = parseNodeKey(nodeKey);
    // A single character names the device, so "USB-Pot12" would pass for unit 2; unit numbers
    // outside 1..9 give null instead. Other keys are not checked: "DataServer" gives 'r'.
    if (ref.kind == NodeRef::Kind::Device && (ref.unit < 1 || ref.unit > 9)) return QChar();
    return nodeKey.back();
}

QByteArray keyed(const char* key, const QString& payload) {
    return comm::wire::keyedMessage(QLatin1String(key), payload);
}

}  // namespace

QStringList contextMenuEntries(const QString& list) {
    QStringList entries;
    if (list.isEmpty()) return entries;
    int at = list.indexOf(kTab);
    if (at < 0) return {list};
    entries << list.left(at);
    int rest = at + 1;
    // With "Open", "Reset" and "On", each followed by a TAB, the list has 14 characters; after
    // "Reset" rest is 11, 3 remain and "On" is dropped. In the middle of the list "On" is kept,
    // because the text after it counts too.
    while (list.size() - rest > 3) {
        at = list.indexOf(kTab, rest);
        if (at < 0) {
            // No final TAB: the rest is the last caption.
            entries << list.mid(rest);
            break;
        }
        entries << list.mid(rest, at - rest);
        rest = at + 1;
    }
    return entries;
}

PopupChoice choosePopup(const QString& nodeText, const QString& nodeKey, const ServerNames& n) {
    PopupChoice c;
    const QString lower = nodeText.toLower();
    // A text that holds both a server's name and "data" or "script" opens the server's pop-up.
    // Server names must match in case, the two words need not.
    if (names(nodeText, n.PrimaryServer)) {
        c.popup = TreePopup::PrimaryServer;
        c.device = deviceOf(nodeKey);
        c.hwsCaption =
            nodeText + QLatin1Char(' ') + (nodeKey.isEmpty() ? QString() : nodeKey.right(1));
    } else if (names(nodeText, n.AdditionalServer)) {
        c.popup = TreePopup::AdditionalServer;
        c.hwsCaption = nodeText;
    } else if (names(nodeText, n.ThirdServer)) {
        c.popup = TreePopup::ThirdServer;
        c.hwsCaption = nodeText;
    } else if (lower.contains(QLatin1String("data"))) {
        c.popup = TreePopup::AdvancedData;
    } else if (lower.contains(QLatin1String("script"))) {
        c.popup = TreePopup::Script;
    }
    return c;
}

QString contextListOf(TreePopup popup, const comm::ServerInfo& info) {
    switch (popup) {
        case TreePopup::PrimaryServer:
            return info.PrimaryContextMenu;
        case TreePopup::AdditionalServer:
            return info.AdditionalContextMenu;
        case TreePopup::ThirdServer:
            return info.ThirdContextMenu;
        default:
            return QString();
    }
}

LinkMessage contextMenuCommand(const QString& caption, const QString& hwsCaption, QChar device,
                               const ServerNames& n) {
    if (caption.size() > comm::wire::kKeyWidth) return {};
    const QString padded = comm::wire::padKey(caption);
    if (names(hwsCaption, n.PrimaryServer)) {
        // A null device would still be appended as a character, so nothing is sent for a unit that
        // deviceOf could not name.
        if (device.isNull()) return {};
        return {comm::kPrimarySource,
                keyed(comm::wire::key::kDoContextMenu, padded + QString(device))};
    }
    if (names(hwsCaption, n.AdditionalServer)) {
        return {comm::kAdditionalSource, keyed(comm::wire::key::kDoContextMenu, padded)};
    }
    if (names(hwsCaption, n.ThirdServer)) {
        return {comm::kThirdSource, keyed(comm::wire::key::kDoContextMenu, padded)};
    }
    return {};
}

DoubleClick doubleClickAction(const QString& nodeText, const QString& nodeKey,
                              const ServerNames& n) {
    DoubleClick d;
    const auto propPage = [&](int source) {
        const QChar device = deviceOf(nodeKey);
        // The action stays None, and the later tests are not tried either, because the server's
        // branch is already taken.
        if (device.isNull()) return;
        d.action = DoubleClick::Action::SendPropPage;
        d.propPage = {source, comm::wire::showPropPageMessage(device)};
    };
    const QString lower = nodeText.toLower();
    // Without the empty checks, a node with no text would match an address that is not set.
    if ((!n.PrimaryIP.isEmpty() && nodeText == n.PrimaryIP) ||
        (!n.AdditionalIP.isEmpty() && nodeText == n.AdditionalIP)) {
        d.action = DoubleClick::Action::ShowOptions;
    } else if (n.PrimaryServer != kRemoteServer && names(nodeText, n.PrimaryServer)) {
        propPage(comm::kPrimarySource);
    } else if (n.AdditionalServer != kRemoteServer && names(nodeText, n.AdditionalServer)) {
        propPage(comm::kAdditionalSource);
    } else if (lower.contains(QLatin1String("data"))) {
        d.action = DoubleClick::Action::AdvancedEditor;
    } else if (lower.contains(QLatin1String("script"))) {
        d.action = DoubleClick::Action::ScriptEditor;
    }
    return d;
}

}  // namespace environment
