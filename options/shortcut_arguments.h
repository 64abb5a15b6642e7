#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "shell/number_text.h"

namespace options {

// The rows of the shortcut maker, as the dialog holds them.
struct ShortcutRows {
    enum Row { Settings = 0, Script = 1, Advanced = 2, Primary = 3, Secondary = 4, Autostart = 5 };
    std::array<bool, 6> use{};  // `chkLink(0..5)`
    QString settingsFile;       // `txt(0)`
    QString scriptFile;         // `txt(1)`
    QString advancedFile;       // `txt(2)`
    QString primaryServer;      // `cmbPrimaryServer`
    QString primaryPort;        // `txt(3)`
    QString primaryIP;          // `txt(6)`
    QString secondaryServer;    // `cmbServer`
    QString secondaryPort;      // `txt(4)`
    QString secondaryIP;        // `txt(7)`
};

// A refused row: the message and the box that gets the focus.
struct ShortcutProblem {
    enum Box { PrimaryPort, SecondaryPort, PrimaryIP, SecondaryIP, None };
    QString message;
    Box focus = None;
};

// The port and address checks of Create, first failing one first.
std::optional<ShortcutProblem> checkShortcutRows(const ShortcutRows& rows,
                                                 const shell::DecimalChars& dc);

// The pieces of the argument string, each beginning with a blank: " /" and a
// file path (a bare " /.ini", " /.sct", " /.adf" for an empty box), the server
// links, " /s". A path that begins with "/" needs no second one: its root marks
// it as the start procedure reads it.
QStringList shortcutArgumentPieces(const ShortcutRows& rows);
QString shortcutArguments(const ShortcutRows& rows);

// The longest command line a shortcut may carry, executable path included.
inline constexpr int kMaxShortcutCommandLine = 259;
// The three-line message when the executable path and the arguments together
// are too long; nothing when they fit.
std::optional<QString> commandLineLengthProblem(const QString& executable,
                                                const QString& arguments);

// The launcher file's extension.
inline const QString kLauncherExtension = QStringLiteral(".desktop");
// The link name with the extension added when it does not end in it (case counts).
QString completedLinkName(const QString& name);
// Where the launcher of a completed link name goes: an absolute name as it
// stands, any other below the desktop folder.
QString linkFilePath(const QString& completedName, const QString& desktopFolder);

// The program whose icon the link shows: the local primary server's program,
// else the local secondary's, else none ("").
QString iconProgram(const ShortcutRows& rows, const QString& programFolder);

}  // namespace options
