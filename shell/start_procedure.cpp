#include "shell/start_procedure.h"

#include <array>
#include <optional>

#include "shell/app_context.h"
#include "shell/number_text.h"
#include "shell/settings_keys.h"

namespace shell {

namespace {

const QLatin1String kTxt(".txt");
const QLatin1String kIni(".ini");
const QLatin1String kEvt(".evt");
const QLatin1String kSct(".sct");
const QLatin1String kAdf(".adf");
const QLatin1String kExe(".exe");

bool isSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// A "." followed by a path separator before the next blank belongs to a folder
// name ("run.old/run1.txt"), not to the extension of the argument.
bool isFolderDot(const QString& text, int dot) {
    for (int i = dot + 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ')) return false;
        if (isSeparator(text.at(i))) return true;
    }
    return false;
}

// A "." followed by another "." in the same word belongs to the file's name
// ("ed.orig.adf"): a file is known by its last extension. A ":" ends the name
// of a link's program ("/tcpRemote.exe:10.0.0.5:6850").
bool isNameDot(const QString& text, int dot) {
    for (int i = dot + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char(':')) return false;
        if (c == QLatin1Char('.')) return true;
    }
    return false;
}

bool startsExtension(const QString& text, int dot) {
    return !isFolderDot(text, dot) && !isNameDot(text, dot);
}

// First "." that can start an extension, or -1.
int findDot(const QString& text) {
    for (int i = text.indexOf(QLatin1Char('.')); i >= 0;
         i = text.indexOf(QLatin1Char('.'), i + 1)) {
        if (startsExtension(text, i)) return i;
    }
    return -1;
}

// First occurrence of the extension, in any case, that ends a file's name.
int findExtension(const QString& text, QLatin1String ext) {
    for (int i = text.indexOf(ext, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(ext, i + 1, Qt::CaseInsensitive)) {
        if (startsExtension(text, i)) return i;
    }
    return -1;
}

bool looksLikeWindowsPath(const QString& path) {
    if (path.startsWith(QLatin1Char('\\'))) return true;
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 &&
           path.at(1) == QLatin1Char(':');
}

// `marked` starts with the "/" that marks a file argument. That "/" is also the
// root of an absolute path unless what follows is a Windows path or a name
// without folders (a bare extension such as ".ini" among them).
QString pathOfMarkedArgument(const QString& marked) {
    const QString after = marked.mid(1);
    if (looksLikeWindowsPath(after) || !after.contains(QLatin1Char('/'))) return after;
    return marked;
}

// Takes the file argument that ends with the first occurrence of `ext`: its path
// when it has one, and moves `rest` behind the extension.
std::optional<QString> takeFileArgument(QString& rest, QLatin1String ext) {
    const int at = findExtension(rest, ext);
    if (at < 0) return std::nullopt;
    const int end = at + ext.size();
    // The "/" that marks the argument starts the text or follows a blank; a
    // "/" inside a name (a relative path such as data/fits.adf) marks nothing,
    // and one behind the extension belongs to a later argument ("/s").
    int marker = -1;
    for (int i = 0; i < at && marker < 0; ++i) {
        if (rest.at(i) == QLatin1Char('/') && (i == 0 || rest.at(i - 1) == QLatin1Char(' ')))
            marker = i;
    }
    // Without a marker the argument is a path of its own, relative or not,
    // found as the other files named on the line are.
    const QString path =
        marker < 0 ? rest.left(end) : pathOfMarkedArgument(rest.mid(marker, end - marker));
    rest = rest.mid(end);
    return path;
}

// The name of a link: between the first "/" and the first ".exe", less "tcp".
// `rest` moves behind ".exe".
void takeServerName(QString& rest, QString& name) {
    const int slash = rest.indexOf(QLatin1Char('/'));
    const int exe = findExtension(rest, kExe);
    if (exe < 0) return;
    if (slash >= 0 && exe > slash) name = rest.mid(slash + 1, exe - slash - 1).mid(3);
    rest = rest.mid(exe + kExe.size());
}

// ":address:port": takes the address and leaves `rest` at the ":" of the port.
void takeRemoteAddress(QString& rest, QString& ip) {
    const int first = rest.indexOf(QLatin1Char(':'));
    rest = rest.mid(first + 1);
    const int next = rest.indexOf(QLatin1Char(':'));
    if (next < 0) return;
    ip = rest.left(next);
    rest = rest.mid(next);
}

// ":port /next": the port ends one character before the next "/", the blank
// between two arguments. Returns false when no "/" follows: the line ends here.
bool takePort(const QString& rest, QString& port) {
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        port = rest.mid(1);
        return false;
    }
    const int length = slash - 2;
    if (length > 0) port = rest.mid(1, length);
    return true;
}

// Returns false when parsing ends with the links.
bool takeServerLinks(QString& rest, CommandLine& cl) {
    takeServerName(rest, cl.PrimaryServer);
    if (cl.PrimaryServer == QLatin1String("Remote")) takeRemoteAddress(rest, cl.PrimaryIP);
    if (!takePort(rest, cl.PrimaryPort)) return false;

    if (findExtension(rest, kExe) < 0) return true;
    takeServerName(rest, cl.AdditionalServer);
    if (cl.AdditionalServer == QLatin1String("none")) return false;
    if (cl.AdditionalServer == QLatin1String("Remote")) takeRemoteAddress(rest, cl.AdditionalIP);
    return takePort(rest, cl.AdditionalPort);
}

// What parsing left, less the flags and the port of the links taken last:
// arguments the command line could not take.
void noteUnusedRest(const QString& rest, bool afterLinks, QStringList& unused) {
    QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (afterLinks && !words.isEmpty() && words.first().startsWith(QLatin1Char(':')))
        words.removeFirst();
    words.removeAll(QStringLiteral("/n"));
    words.removeAll(QStringLiteral("/s"));
    if (words.isEmpty()) return;
    unused << QStringLiteral("not taken: \"%1\" (a file is known by its extension .txt, .ini, "
                             ".sct, .evt or .adf; a server link is /tcp<name>.exe:<port>)")
                  .arg(words.join(QLatin1Char(' ')));
}

void takeScriptArgument(QString& rest, CommandLine& cl) {
    if (findExtension(rest, kEvt) >= 0) {
        if (auto path = takeFileArgument(rest, kEvt)) cl.ScriptFileName = *path;
    }
    if (findExtension(rest, kSct) >= 0) {
        if (auto path = takeFileArgument(rest, kSct)) cl.ScriptFileName = *path;
    }
    cl.scriptArgument = true;
}

// A server name is a program name in the program folder, never a path.
bool isValidServerName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Links whose name or port the data-server settings will not take.
void noteUnusableLinks(CommandLine& cl) {
    const struct {
        const QString& name;
        const QString& port;
        const char* which;
    } links[] = {{cl.PrimaryServer, cl.PrimaryPort, "primary"},
                 {cl.AdditionalServer, cl.AdditionalPort, "additional"}};
    for (const auto& l : links) {
        if (!l.name.isEmpty() && !isValidServerName(l.name)) {
            cl.unused << QStringLiteral("%1 data server \"%2\" not taken: a server is a program "
                                        "in the program folder, named without a folder")
                             .arg(QLatin1String(l.which), l.name);
        }
        if (!l.port.isEmpty() && !isValidPort(l.port)) {
            cl.unused << QStringLiteral("%1 data server's port \"%2\" not taken: a port is a "
                                        "whole number 0..65535")
                             .arg(QLatin1String(l.which), l.port);
        }
    }
}

// A value the command line gave wins and becomes the stored one; otherwise the
// stored value (or the default) holds.
void settle(SettingsStore& store, QString& variable, const QString& given, bool givenIsValid,
            const keys::Key& key) {
    if (!given.isEmpty() && givenIsValid) {
        variable = given;
        store.write(keys::kOptions, key.key(), given);
    } else {
        variable = store.read(keys::kOptions, key.key(), key.def());
    }
}

void settleServer(SettingsStore& store, QString& variable, const QString& given,
                  const keys::Key& key) {
    settle(store, variable, given, isValidServerName(given), key);
}

void settleAddress(SettingsStore& store, QString& variable, const QString& given,
                   const keys::Key& key) {
    settle(store, variable, given, true, key);
}

void settlePort(SettingsStore& store, QString& variable, const QString& given,
                const keys::Key& key) {
    settle(store, variable, given, isValidPort(given), key);
    if (!isValidPort(variable)) variable = key.def();
}

void settleServerSettings(SettingsStore& store, const CommandLine& cl, ServerSettings& sv) {
    namespace o = keys::options;
    settleServer(store, sv.PrimaryServer, cl.PrimaryServer, o::kPrimaryDataServer);
    settleAddress(store, sv.PrimaryIP, cl.PrimaryIP, o::kRemoteIP);
    settlePort(store, sv.PrimaryPort, cl.PrimaryPort, o::kRemotePort);
    settleServer(store, sv.AdditionalServer, cl.AdditionalServer, o::kDataServer);
    settleAddress(store, sv.AdditionalIP, cl.AdditionalIP, o::kRemoteIP2);
    settlePort(store, sv.AdditionalPort, cl.AdditionalPort, o::kRemotePort2);
    // The third server never comes from the command line.
    settleServer(store, sv.ThirdServer, QString(), o::kServer3);
    settleAddress(store, sv.ThirdIP, QString(), o::kRemoteIP3);
    settlePort(store, sv.ThirdPort, QString(), o::kRemotePort3);
}

void completeFileNames(SettingsStore& store, ProgramState& st) {
    namespace s = keys::settings;
    if (st.IniFileName == kIni) {
        st.IniFileName.clear();
        store.write(keys::kSettings, s::kIniFile.key(), QString());
    }
    if (st.ScriptFileName == kSct || st.ScriptFileName == kEvt) {
        // A bare extension names no script, so there is no top-level script either.
        st.ScriptFileName.clear();
        st.commandLineScript.clear();
        store.write(keys::kSettings, s::kEventsFile.key(), QString());
    }
    if (st.ScriptFileName.isEmpty()) {
        const QString choice = store.read(keys::kOptions, keys::options::kEventsFile.key(),
                                          keys::options::kEventsFile.def());
        // 1 "Open last Script file"; 0 (prompt) and 2 (none) start without one.
        if (leadingValue(choice) == 1.0) {
            st.ScriptFileName =
                store.read(keys::kSettings, s::kEventsFile.key(), s::kEventsFile.def());
        }
        store.write(keys::kSettings, s::kEventsFile.key(), st.ScriptFileName);
    }
    if (st.AdvFileName == kAdf) {
        st.AdvFileName.clear();
        store.write(keys::kSettings, s::kAdvancedFile.key(), QString());
    }
    if (st.IniFileName.isEmpty()) {
        st.IniFileName = store.read(keys::kSettings, s::kIniFile.key(), s::kIniFile.def());
    }
    if (st.AdvFileName.isEmpty()) {
        st.AdvFileName =
            store.read(keys::kSettings, s::kAdvancedFile.key(), s::kAdvancedFile.def());
    }
}

// "Options" was once called "StartUp". Its absent "Events File" marks a store
// that has never had "Options", so the copy is made at most once.
void migrateStartUpSection(SettingsStore& store) {
    namespace o = keys::options;
    static const std::array<const keys::Key*, 10> kCarried = {
        &o::kPortSearch, &o::kSpeedSearch,  &o::kCncSearch, &o::kScreenSaverOn, &o::kAutostart,
        &o::kAutosave,   &o::kAutosaveTime, &o::kIniFile,       &o::kEventsFile,    &o::kLogFile};
    const QString unset = QStringLiteral("?");
    if (store.read(keys::kOptions, o::kEventsFile.key(), unset) == unset) {
        for (const keys::Key* key : kCarried) {
            store.write(keys::kOptions, key->key(),
                        store.read(keys::kStartUp, key->key(), key->def()));
        }
    }
    store.deleteSection(keys::kStartUp);
}

}  // namespace

QString commandLineFromArguments(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

bool isValidPort(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value <= 65535;
}

CommandLine parseCommandLine(const QString& commandLine) {
    CommandLine cl;
    QString rest = commandLine;
    rest.remove(QLatin1Char('"'));

    // `rest` still begins with the port of the links taken last.
    bool afterLinks = false;
    // The links ended the line: nothing is left that could be used.
    bool linksEnded = false;
    while (rest.size() > 2) {
        if (rest.at(0) == QLatin1Char(' ')) {
            rest.remove(0, 1);
            continue;
        }
        const int dot = findDot(rest);
        if (dot < 0) break;
        const QString kind = rest.mid(dot, 4).toLower();
        // A file argument moves `rest` behind its extension, past the port.
        if (kind == kTxt || kind == kIni || kind == kEvt || kind == kSct || kind == kAdf)
            afterLinks = false;
        if (kind == kTxt) {
            if (auto path = takeFileArgument(rest, kTxt)) cl.LogFileName = *path;
        } else if (kind == kIni) {
            if (auto path = takeFileArgument(rest, kIni)) cl.IniFileName = *path;
            cl.iniArgument = true;
        } else if (kind == kEvt || kind == kSct) {
            takeScriptArgument(rest, cl);
        } else if (kind == kAdf) {
            if (auto path = takeFileArgument(rest, kAdf)) cl.AdvFileName = *path;
            cl.advArgument = true;
        } else if (kind == kExe && rest.mid(1, 3).toLower() == QLatin1String("tcp")) {
            afterLinks = true;
            if (!takeServerLinks(rest, cl)) {
                linksEnded = cl.AdditionalServer != QLatin1String("none");
                break;
            }
        } else {
            break;
        }
    }

    cl.rest = rest;
    cl.NewLogFlag = rest.contains(QLatin1String("/n"));
    cl.StartRecordFlag = rest.contains(QLatin1String("/s"));
    if (!linksEnded) noteUnusedRest(rest, afterLinks, cl.unused);
    noteUnusableLinks(cl);
    return cl;
}

void Main(AppContext& context, const QString& commandLine, const QLocale& locale) {
    SettingsStore& store = context.store;
    ProgramState& st = context.state;
    st.highResolutionCounter.start();

    const CommandLine cl = parseCommandLine(commandLine);
    st.LogFileName = cl.LogFileName;
    st.IniFileName = cl.IniFileName;
    st.ScriptFileName = cl.ScriptFileName;
    st.AdvFileName = cl.AdvFileName;
    st.commandLineUnused = cl.unused;
    if (cl.iniArgument) {
        store.write(keys::kSettings, keys::settings::kIniFile.key(), st.IniFileName);
    }
    if (cl.scriptArgument) {
        store.write(keys::kSettings, keys::settings::kEventsFile.key(), st.ScriptFileName);
        st.commandLineScript = st.ScriptFileName;
    }
    if (cl.advArgument) {
        store.write(keys::kSettings, keys::settings::kAdvancedFile.key(), st.AdvFileName);
    }

    completeFileNames(store, st);
    st.NewLogFlag = cl.NewLogFlag;
    st.StartRecordFlag = cl.StartRecordFlag;
    settleServerSettings(store, cl, context.servers);

    // Files and messages may carry either decimal character; the pair is fixed
    // here for the whole run.
    const QString oneDotOne = locale.toString(1.1);
    st.decimalChars =
        oneDotOne.contains(QLatin1Char('.')) ? DecimalChars::point() : DecimalChars::comma();

    migrateStartUpSection(store);
}

}  // namespace shell
