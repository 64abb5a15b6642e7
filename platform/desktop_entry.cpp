/*
 * Builds the text of a desktop launcher file and writes it to disk. Fields are checked before any
 * text is assembled, then escaped one by one; the command line gets an additional layer of
 * quoting. An empty text means refusal, which is how writeDesktopEntry knows to stop before
 * touching the file. Reasons for a failure travel back through an optional error string.
 */
#include "platform/desktop_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/whole_file.h"

namespace platform {

namespace {

// A line break inside a value would end its line and start a new key. Tabs are below 0x20 and so
// are refused too.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

// Callers that do not want the reason may pass null.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

QString desktopStringValue(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return out;
}

// The reader undoes the value escaping first and the quoting second, so they are applied here in
// the opposite order. A dollar sign first gets one backslash, which desktopStringValue then
// doubles; a single backslash ends up as four. An empty argument still yields a pair of quotes and
// keeps its place.
QString desktopExecArgument(const QString& argument) {
    QString quoted;
    quoted.reserve(argument.size() + 2);
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted = desktopStringValue(quoted);
    // A single percent sign would start a field code in Exec, so 100% is written as 100%%.
    quoted.replace(QLatin1Char('%'), QLatin1String("%%"));
    return quoted;
}

QString desktopExecLine(const QString& program, const QStringList& arguments) {
    QStringList parts{desktopExecArgument(program)};
    for (const QString& a : arguments) parts << desktopExecArgument(a);
    return parts.join(QLatin1Char(' '));
}

QString desktopEntryText(const DesktopEntry& entry, QString* error) {
    const QString name = entry.name.trimmed();
    if (name.isEmpty() || entry.program.trimmed().isEmpty()) {
        setError(error, QStringLiteral("The launcher needs a name and a program."));
        return QString();
    }
    // The arguments are checked along with the fixed fields, since they all end up on the Exec
    // line.
    QStringList fields{name, entry.comment, entry.program, entry.workingFolder, entry.icon};
    fields += entry.arguments;
    for (const QString& f : fields) {
        if (hasControlCharacter(f)) {
            setError(error, QStringLiteral("A launcher cannot hold control characters: ") + f);
            return QString();
        }
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + desktopStringValue(name) + QLatin1Char('\n');
    if (!entry.comment.isEmpty()) {
        text += QStringLiteral("Comment=") + desktopStringValue(entry.comment) + QLatin1Char('\n');
    }
    text += QStringLiteral("Exec=") + desktopExecLine(entry.program, entry.arguments) +
            QLatin1Char('\n');
    if (!entry.workingFolder.isEmpty()) {
        text +=
            QStringLiteral("Path=") + desktopStringValue(entry.workingFolder) + QLatin1Char('\n');
    }
    if (!entry.icon.isEmpty()) {
        text += QStringLiteral("Icon=") + desktopStringValue(entry.icon) + QLatin1Char('\n');
    }
    text += QStringLiteral("Terminal=false\n");
    // Extra lines are added without escaping, so each must already be a complete line of the
    // format.
    for (const QString& line : entry.extraLines) text += line + QLatin1Char('\n');
    return text;
}

bool writeDesktopEntry(const QString& path, const DesktopEntry& entry, bool executable,
                       QString* error) {
    const QString text = desktopEntryText(entry, error);
    // A successful text holds at least the group header, so empty can only mean failure, and the
    // error is already set.
    if (text.isEmpty()) return false;
    QString reason;
    if (!writeWholeFile(path, text.toUtf8(), &reason)) {
        setError(error, reason);
        return false;
    }
    // The execute bits are added to the permissions the file has just received, keeping its read
    // and write bits.
    if (executable) {
        QFile written(path);
        written.setPermissions(written.permissions() | QFileDevice::ExeOwner |
                               QFileDevice::ExeUser);
    }
    return true;
}

QString userDesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

}  // namespace platform
