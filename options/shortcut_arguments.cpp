/*
 * Turns the ticked rows of the shortcut maker into the argument string of a launcher and derives
 * the link's file path and icon program from the same input. Building does not validate:
 * shortcutArgumentPieces takes ports and addresses as they stand, so checkShortcutRows has to pass
 * first. Nothing is kept between calls; each result depends on the arguments alone.
 */
#include "options/shortcut_arguments.h"

#include <QDir>

#include "options/server_programs.h"

namespace options {

namespace {

bool isNumeric(const QString& text, const shell::DecimalChars& dc) {
    bool ok = false;
    shell::readNumber(text, dc, &ok);
    return ok;
}

// An address box holds at least "1.2.3.4": six characters and a dot.
bool looksLikeAddress(const QString& ip) { return ip.size() >= 6 && ip.contains(QLatin1Char('.')); }

// A box with "a.ini" gives " /a.ini", while "/data/a.ini" gives " /data/a.ini", with no doubled
// slash.
QString filePiece(const QString& box, const char* bareExtension) {
    if (box.isEmpty()) return QStringLiteral(" /") + QLatin1String(bareExtension);
    if (box.startsWith(QLatin1Char('/'))) return QLatin1Char(' ') + box;
    return QStringLiteral(" /") + box;
}

QString serverPiece(const QString& server, const QString& ip, const QString& port) {
    if (server == kRemote) return QStringLiteral(" /tcpRemote.exe:") + ip + QLatin1Char(':') + port;
    return QStringLiteral(" /tcp") + server + QStringLiteral(".exe:") + port;
}

}  // namespace

// Both ports are tested before both addresses, so a bad secondary port is reported ahead of a bad
// primary address. Rows that are not ticked are skipped, whatever their boxes hold.
std::optional<ShortcutProblem> checkShortcutRows(const ShortcutRows& r,
                                                 const shell::DecimalChars& dc) {
    using R = ShortcutRows;
    const bool primary = r.use[R::Primary];
    const bool secondary = r.use[R::Secondary];
    const QString port = QStringLiteral("Enter Port Nr of ");
    const QString ip = QStringLiteral("Enter IP address of ");
    if (primary && !isNumeric(r.primaryPort, dc)) {
        return ShortcutProblem{port + r.primaryServer, ShortcutProblem::PrimaryPort};
    }
    if (secondary && r.secondaryServer != kNone && !isNumeric(r.secondaryPort, dc)) {
        return ShortcutProblem{port + r.secondaryServer, ShortcutProblem::SecondaryPort};
    }
    if (primary && r.primaryServer == kRemote && !looksLikeAddress(r.primaryIP)) {
        return ShortcutProblem{ip + r.primaryServer, ShortcutProblem::PrimaryIP};
    }
    if (secondary && r.secondaryServer == kRemote && !looksLikeAddress(r.secondaryIP)) {
        return ShortcutProblem{ip + r.secondaryServer, ShortcutProblem::SecondaryIP};
    }
    return std::nullopt;
}

QStringList shortcutArgumentPieces(const ShortcutRows& r) {
    using R = ShortcutRows;
    QStringList pieces;
    if (r.use[R::Settings]) pieces << filePiece(r.settingsFile, ".ini");
    if (r.use[R::Script]) pieces << filePiece(r.scriptFile, ".sct");
    if (r.use[R::Advanced]) pieces << filePiece(r.advancedFile, ".adf");
    if (r.use[R::Primary]) pieces << serverPiece(r.primaryServer, r.primaryIP, r.primaryPort);
    if (r.use[R::Secondary]) {
        // "none" must not reach serverPiece, which would append a colon and a port.
        pieces << (r.secondaryServer == kNone
                       ? QStringLiteral(" /tcpnone.exe")
                       : serverPiece(r.secondaryServer, r.secondaryIP, r.secondaryPort));
    }
    if (r.use[R::Autostart]) pieces << QStringLiteral(" /s");
    return pieces;
}

// Joined without a separator because each piece brings its own leading blank.
QString shortcutArguments(const ShortcutRows& rows) {
    return shortcutArgumentPieces(rows).join(QString());
}

std::optional<QString> commandLineLengthProblem(const QString& executable,
                                                const QString& arguments) {
    // No separator is added to the sum: arguments from shortcutArguments already begin with the
    // blank that follows the program. 200 + 59 characters still fit, 200 + 60 are refused.
    const int n = executable.size() + arguments.size();
    if (n <= kMaxShortcutCommandLine) return std::nullopt;
    return QStringLiteral("Link string is %1 characters long.").arg(n) + QStringLiteral("\r\n") +
           QStringLiteral("This exceeds the %1 characters limit.").arg(kMaxShortcutCommandLine) +
           QStringLiteral("\r\n") + QStringLiteral("Reduce path length or number of linked items.");
}

// "Lab.desktop" stays, but "Lab.DESKTOP" becomes "Lab.DESKTOP.desktop".
QString completedLinkName(const QString& name) {
    return name.endsWith(kLauncherExtension) ? name : name + kLauncherExtension;
}

QString linkFilePath(const QString& completedName, const QString& desktopFolder) {
    if (QDir::isAbsolutePath(completedName)) return QDir::cleanPath(completedName);
    return QDir::cleanPath(QDir(desktopFolder).filePath(completedName));
}

QString iconProgram(const ShortcutRows& r, const QString& programFolder) {
    using R = ShortcutRows;
    QString server;
    // A remote primary has no local program to take an icon from, so the choice falls through to
    // the secondary.
    if (r.use[R::Primary] && r.primaryServer != kRemote) {
        server = r.primaryServer;
    } else if (r.use[R::Secondary] && r.secondaryServer != kRemote && r.secondaryServer != kNone) {
        server = r.secondaryServer;
    }
    // Without this return the path would end in a bare "tcp".
    if (server.isEmpty()) return QString();
    return QDir(programFolder).filePath(QStringLiteral("tcp") + server);
}

}  // namespace options
