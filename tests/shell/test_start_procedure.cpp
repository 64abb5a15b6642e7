/*
 * Drives the program start through Main and checks what it leaves in two places: the context in
 * memory, with file names, flags, servers and decimal characters, and the settings store. The
 * tests around Main build a Fresh context, preset stored values where a case needs them, pass a
 * command line and then compare both places. Presets must come before Main, because it reads the
 * store while it runs and can write back to it. One test calls the parser alone to see the text it
 * leaves over.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <array>
#include <vector>

#include "shell/app_context.h"
#include "shell/number_text.h"
#include "shell/settings_keys.h"
#include "shell/start_procedure.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

using namespace shell;

namespace {

// A context over an empty store in a folder of its own.
struct Fresh {
    // Must stay above ctx: members are built in declaration order and destroyed in reverse, so the
    // store inside ctx opens in the temporary home and is gone before that home is.
    testsupport::ScopedConfigHome home;
    AppContext ctx;

    // Reads the store and not the program state. The "<absent>" fallback keeps a key that was
    // never written apart from one written as empty and from one written with its default value.
    QString options(const char* key) const {
        return ctx.store.read(keys::kOptions, QString::fromLatin1(key), QStringLiteral("<absent>"));
    }
    QString settings(const char* key) const {
        return ctx.store.read(keys::kSettings, QString::fromLatin1(key),
                              QStringLiteral("<absent>"));
    }
};

struct Preset {
    const char* section;
    const char* key;
    const char* value;
};

// Writes one entry after the other, so for a repeated section and key the last entry wins.
// ServersChosenInTheOptionsAreReadBackFromTheSameKeys relies on this for its RemotePort3.
void apply(SettingsStore& store, const std::vector<Preset>& presets) {
    for (const auto& p : presets) {
        store.write(QString::fromLatin1(p.section), QString::fromLatin1(p.key),
                    QString::fromLatin1(p.value));
    }
}

// Flattens the servers into name, address and port for primary, additional and third, in that
// order. kDefaultServers and the expected arrays of the tests use the same positions, so a change
// of order here must be made there too.
std::array<QString, 9> serversOf(const ServerSettings& s) {
    return {s.PrimaryServer,  s.PrimaryIP,   s.PrimaryPort, s.AdditionalServer, s.AdditionalIP,
            s.AdditionalPort, s.ThirdServer, s.ThirdIP,     s.ThirdPort};
}

const std::array<QString, 9> kDefaultServers = {
    "Ryx_Server", "127.0.0.1", "6850", "none", "127.0.0.1", "6851", "none", "127.0.0.1", "6852"};

}  // namespace

TEST(StartProcedure, EmptyStoreAndShortLinesGiveTheDefaults) {
    // A line of two characters that is no flag, and one of blanks only, must act like an empty
    // line: no file name, no flag and the default servers.
    for (const char* line : {"", "ab", "  "}) {
        SCOPED_TRACE(line);
        Fresh f;
        Main(f.ctx, QString::fromLatin1(line));
        const ProgramState& st = f.ctx.state;
        EXPECT_EQ(st.LogFileName, "");
        EXPECT_EQ(st.IniFileName, "");
        EXPECT_EQ(st.ScriptFileName, "");
        EXPECT_EQ(st.AdvFileName, "");
        EXPECT_EQ(st.commandLineScript, "");
        EXPECT_FALSE(st.NewLogFlag);
        EXPECT_FALSE(st.StartRecordFlag);
        EXPECT_EQ(serversOf(f.ctx.servers), kDefaultServers);
        EXPECT_TRUE(st.highResolutionCounter.isValid());
        // Read with their defaults, and not written: the next start still sees "never set".
        EXPECT_EQ(f.options("OrvanePrimaryDataServer"), "<absent>");
        EXPECT_EQ(f.options("RemotePort"), "<absent>");
    }
}

TEST(StartProcedure, FileArgumentsAndFlags) {
    // The table fixes what happens to the leading "/". Before a drive letter it is only a marker,
    // so "/C:\data\run1.txt" gives "C:\data\run1.txt". In "/home/u/run1.txt" it is the root and
    // stays, while "/run1.txt", with no further folder, gives "run1.txt". Files may come in any
    // order, because the extension alone decides the field: .ini, .sct or .evt, .adf and .txt, in
    // either case.
    struct Case {
        const char* name;
        QString line;
        QString log, ini, script, adv;
        // Flags count in the text that files and links leave over. The "/s" at the start of
        // "/s.v2.sct" belongs to a taken script name and does not start recording, but the one in
        // the unrecognised "/settings.xyz" does. An unknown extension stops the search for files,
        // so the a.ini behind run.xyz stays unused, yet "/n" and "/s" further on still work.
        bool newLog, startRecord;
    } cases[] = {
        {"LOG file and both flags", R"(/C:\data\run1.txt /n /s)", R"(C:\data\run1.txt)", "", "", "",
         true, true},
        {"flags alone", "/n /s", "", "", "", "", true, true},
        {"one flag of two characters", "/s", "", "", "", "", false, true},
        {"quoted path with blanks", R"("C:\My Data\run1.txt")", R"(C:\My Data\run1.txt)", "", "",
         "", false, false},
        {"upper-case extensions", R"(/C:\cfg\a.INI /C:\data\b.TXT)", R"(C:\data\b.TXT)",
         R"(C:\cfg\a.INI)", "", "", false, false},
        {"every kind of file", R"(/C:\a.ini /C:\b.sct /C:\c.adf /C:\d.txt /n)", R"(C:\d.txt)",
         R"(C:\a.ini)", R"(C:\b.sct)", R"(C:\c.adf)", true, false},
        {"older script extension", R"(/C:\s\old.EVT /s)", "", "", R"(C:\s\old.EVT)", "", false,
         true},
        {"unknown extension ends parsing, flags behind it count",
         R"(/C:\data\run.xyz /C:\cfg\a.ini /n /s)", "", "", "", "", true, true},
        // A file is known by its last extension.
        {"a dot in the file name", R"(/C:\data\run.old.txt /s)", R"(C:\data\run.old.txt)", "",
         "", "", false, true},
        {"second dots in every kind of name",
         "/home/u/ed.orig.adf /home/u/a.b.ini /home/u/s.v2.sct /home/u/run.1.2.txt /n",
         "/home/u/run.1.2.txt", "/home/u/a.b.ini", "/home/u/s.v2.sct", "/home/u/ed.orig.adf", true,
         false},
        {"a known extension inside a name", "/home/u/run.txt.adf /home/u/my.exe.ini",
         "", "/home/u/my.exe.ini", "", "/home/u/run.txt.adf", false, false},
        {"dotted name with blanks", R"("C:\My Data\run.1.txt" /s)", R"(C:\My Data\run.1.txt)",
         "", "", "", false, true},
        {"flags are lower case only", "/N /S", "", "", "", "", false, false},
        {"unrecognised argument holding /s", "/settings.xyz", "", "", "", "", false, true},
        {"bare path", R"(C:\data\run1.txt)", R"(C:\data\run1.txt)", "", "", "", false, false},
        {"bare path followed by a / argument", R"(C:\data\run1.txt /n)", R"(C:\data\run1.txt)",
         "", "", "", true, false},
        // Relative paths, as a user types them: found from the working folder.
        {"relative paths with folders and flags", "cfg/a.ini ../fits/b.adf data/run1.txt /n /s",
         "data/run1.txt", "cfg/a.ini", "", "../fits/b.adf", true, true},
        {"a relative name before a flag", "fits.adf /s", "", "", "", "fits.adf", false, true},
        {"upper-case bare extension is a name", "/.INI", "", ".INI", "", "", false, false},
        {"file argument behind the links", "/tcpRyx_Server.exe:6850 /C:\\data\\run1.txt /s",
         R"(C:\data\run1.txt)", "", "", "", false, true},
        // The "/" of a file argument is also the root of an absolute path.
        {"absolute path", "/home/u/run1.txt /s", "/home/u/run1.txt", "", "", "", false, true},
        {"dots in folder names", "/home/u/.local/run.old/run1.txt /n",
         "/home/u/.local/run.old/run1.txt", "", "", "", true, false},
        {"dot in a Windows folder name", R"(/C:\data\run.old\run1.txt)",
         R"(C:\data\run.old\run1.txt)", "", "", "", false, false},
        {"Windows path with forward slashes", "/C:/data/run1.txt", "C:/data/run1.txt", "", "", "",
         false, false},
        {"name without folder", "/run1.txt", "run1.txt", "", "", "", false, false},
        {"quoted absolute path with blanks", R"("/home/u/My Data/run1.txt" /n)",
         "/home/u/My Data/run1.txt", "", "", "", true, false},
        {"absolute paths of every kind",
         "/home/u/a.ini /home/u/b.sct /home/u/c.adf /home/u/d.txt /n /s", "/home/u/d.txt",
         "/home/u/a.ini", "/home/u/b.sct", "/home/u/c.adf", true, true},
        {"absolute paths after a link", "/tcpRyx_Server.exe:6850 /srv/m/run1.txt /s",
         "/srv/m/run1.txt", "", "", "", false, true},
        {"unknown extension in an absolute path", "/home/u/run.xyz /home/u/a.ini", "", "", "", "",
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new context for each case is needed because Main remembers settings, script and
        // advanced files in the store. With a shared one, a file named in one case would be filled
        // in for a later case that expects an empty name.
        Fresh f;
        Main(f.ctx, c.line);
        const ProgramState& st = f.ctx.state;
        EXPECT_EQ(st.LogFileName, c.log);
        EXPECT_EQ(st.IniFileName, c.ini);
        EXPECT_EQ(st.ScriptFileName, c.script);
        EXPECT_EQ(st.AdvFileName, c.adv);
        EXPECT_EQ(st.NewLogFlag, c.newLog);
        EXPECT_EQ(st.StartRecordFlag, c.startRecord);
    }
}

TEST(StartProcedure, ServerLinks) {
    // A stored primary port and address, so that "kept from the store" shows.
    const std::vector<Preset> stored = {{"Options", "RemoteIP", "127.0.0.7"},
                                        {"Options", "RemotePort", "7000"},
                                        {"Options", "RemotePort2", "7001"}};
    struct Case {
        const char* name;
        QString line;
        // Ports are kept as text and accepted from 0 to 65535. With 65536 or "68a0" the name from
        // the link is still taken and the stored port remains in use. Name and port are judged
        // separately the other way round as well: a name holding a path is refused, but the 6850
        // behind it is taken.
        std::array<QString, 9> servers;
        bool startRecord;
        // Options keys the command line wrote, with their values; all other
        // server keys keep their stored state.
        std::vector<std::pair<const char*, const char*>> written;
    } cases[] = {
        {"primary with port",
         "/tcpRyx_Server.exe:6851",
         {"Ryx_Server", "127.0.0.7", "6851", "none", "127.0.0.1", "7001", "none", "127.0.0.1",
          "6852"},
         false,
         {{"OrvanePrimaryDataServer", "Ryx_Server"}, {"RemotePort", "6851"}}},
        {"remote primary and local additional",
         "/tcpRemote.exe:127.0.0.5:6850 /tcpRyx_Server.exe:6851 /s",
         {"Remote", "127.0.0.5", "6850", "Ryx_Server", "127.0.0.1", "6851", "none", "127.0.0.1",
          "6852"},
         true,
         {{"OrvanePrimaryDataServer", "Remote"},
          {"RemoteIP", "127.0.0.5"},
          {"RemotePort", "6850"},
          {"OrvaneDataServer", "Ryx_Server"},
          {"RemotePort2", "6851"}}},
        {"local primary and remote additional",
         "/tcpRyx_Server.exe:6850 /tcpRemote.exe:127.0.0.6:6855 /n",
         {"Ryx_Server", "127.0.0.7", "6850", "Remote", "127.0.0.6", "6855", "none", "127.0.0.1",
          "6852"},
         false,
         {{"OrvanePrimaryDataServer", "Ryx_Server"},
          {"RemotePort", "6850"},
          {"OrvaneDataServer", "Remote"},
          {"RemoteIP2", "127.0.0.6"},
          {"RemotePort2", "6855"}}},
        {"additional none ends parsing",
         "/tcpRyx_Server.exe:6850 /tcpnone.exe /s",
         {"Ryx_Server", "127.0.0.7", "6850", "none", "127.0.0.1", "7001", "none", "127.0.0.1",
          "6852"},
         true,
         {{"OrvanePrimaryDataServer", "Ryx_Server"},
          {"RemotePort", "6850"},
          {"OrvaneDataServer", "none"}}},
        {"no port keeps the stored one",
         "/tcpRyx_Server.exe /s",
         {"Ryx_Server", "127.0.0.7", "7000", "none", "127.0.0.1", "7001", "none", "127.0.0.1",
          "6852"},
         true,
         {{"OrvanePrimaryDataServer", "Ryx_Server"}}},
        {"lower-case remote is a program name",
         "/tcpremote.exe:127.0.0.5:6850",
         {"remote", "127.0.0.7", "7000", "none", "127.0.0.1", "7001", "none", "127.0.0.1", "6852"},
         false,
         {{"OrvanePrimaryDataServer", "remote"}}},
        {"third link is not taken",
         "/tcpA.exe:6001 /tcpB.exe:6002 /tcpC.exe:6003",
         {"A", "127.0.0.7", "6001", "B", "127.0.0.1", "6002", "none", "127.0.0.1", "6852"},
         false,
         {{"OrvanePrimaryDataServer", "A"},
          {"RemotePort", "6001"},
          {"OrvaneDataServer", "B"},
          {"RemotePort2", "6002"}}},
        {"primary none",
         "/tcpnone.exe:6850",
         {"none", "127.0.0.7", "6850", "none", "127.0.0.1", "7001", "none", "127.0.0.1", "6852"},
         false,
         {{"OrvanePrimaryDataServer", "none"}, {"RemotePort", "6850"}}},
        {"the tcp prefix in any case",
         "/TCPRyx_Server.exe:6853",
         {"Ryx_Server", "127.0.0.7", "6853", "none", "127.0.0.1", "7001", "none", "127.0.0.1",
          "6852"},
         false,
         {{"OrvanePrimaryDataServer", "Ryx_Server"}, {"RemotePort", "6853"}}},
        {"port 0 and 65535",
         "/tcpA.exe:0 /tcpB.exe:65535",
         {"A", "127.0.0.7", "0", "B", "127.0.0.1", "65535", "none", "127.0.0.1", "6852"},
         false,
         {{"OrvanePrimaryDataServer", "A"},
          {"RemotePort", "0"},
          {"OrvaneDataServer", "B"},
          {"RemotePort2", "65535"}}},
        {"ports out of range or not numbers are not taken",
         "/tcpA.exe:65536 /tcpB.exe:68a0",
         {"A", "127.0.0.7", "7000", "B", "127.0.0.1", "7001", "none", "127.0.0.1", "6852"},
         false,
         {{"OrvanePrimaryDataServer", "A"}, {"OrvaneDataServer", "B"}}},
        {"a server name with a path is not taken",
         R"(/tcp..\bin\evil.exe:6850)",
         {"Ryx_Server", "127.0.0.7", "6850", "none", "127.0.0.1", "7001", "none", "127.0.0.1",
          "6852"},
         false,
         {{"RemotePort", "6850"}}},
    };
    // All nine keys are checked in every case, including the three of the third server that no
    // case presets or writes, so a stray write to them shows up.
    const char* serverKeys[] = {"OrvanePrimaryDataServer",
                                "RemoteIP",
                                "RemotePort",
                                "OrvaneDataServer",
                                "RemoteIP2",
                                "RemotePort2",
                                "Server3",
                                "RemoteIP3",
                                "RemotePort3"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        apply(f.ctx.store, stored);
        Main(f.ctx, c.line);
        EXPECT_EQ(serversOf(f.ctx.servers), c.servers);
        EXPECT_EQ(f.ctx.state.StartRecordFlag, c.startRecord);
        for (const char* key : serverKeys) {
            SCOPED_TRACE(key);
            // The expected value is built in layers, and the later layer must win: absent, then
            // the preset, then what the line wrote. For the first case RemotePort goes from
            // "<absent>" to "7000" to "6851". RemotePort3 stays "<absent>" although memory holds
            // 6852, because a default that was merely read is not written.
            QString expected = QStringLiteral("<absent>");
            for (const auto& p : stored) {
                // Both sides are plain character pointers. Wrapping one in a QByteArray makes this
                // a comparison of the text and not of the addresses.
                if (QByteArray(p.key) == key) expected = QString::fromLatin1(p.value);
            }
            for (const auto& w : c.written) {
                if (QByteArray(w.first) == key) expected = QString::fromLatin1(w.second);
            }
            EXPECT_EQ(f.options(key), expected);
        }
    }
}

TEST(StartProcedure, ServersChosenInTheOptionsAreReadBackFromTheSameKeys) {
    Fresh f;
    apply(f.ctx.store, {{"Options", "OrvanePrimaryDataServer", "Remote"},
                        {"Options", "RemoteIP", "127.0.0.2"},
                        {"Options", "RemotePort", "7100"},
                        {"Options", "OrvaneDataServer", "Ryx_Server"},
                        {"Options", "RemoteIP2", "127.0.0.3"},
                        {"Options", "RemotePort2", "7101"},
                        {"Options", "Server3", "Remote"},
                        {"Options", "RemoteIP3", "127.0.0.4"},
                        {"Options", "RemotePort3", "7102"},
                        // A hand-edited port that no server can have.
                        {"Options", "RemotePort3", "99999"}});
    // The empty line leaves the store as the single source, so each of the nine values shows which
    // key it is read from.
    Main(f.ctx, QString());
    // The second RemotePort3 entry replaced 7102 with 99999. That is above 65535, so the third
    // port falls back to its default 6852, while the name and address of the same server are still
    // taken from the store.
    const std::array<QString, 9> expected = {"Remote",     "127.0.0.2", "7100",
                                             "Ryx_Server", "127.0.0.3", "7101",
                                             "Remote",     "127.0.0.4", "6852"};
    EXPECT_EQ(serversOf(f.ctx.servers), expected);
}

TEST(StartProcedure, CompletingTheFileNamesFromTheStore) {
    // "INI File" and "Events File" exist in two sections with different meanings. Under "Settings"
    // they hold the path of the last file, under "Options" a number that chooses what to do at the
    // start.
    const std::vector<Preset> remembered = {{"Settings", "INI File", R"(C:\cfg\last.ini)"},
                                            {"Settings", "Events File", R"(C:\s\last.sct)"},
                                            {"Settings", "Advanced File", R"(C:\adv\last.adf)"}};
    struct Case {
        const char* name;
        QString line;
        // For scripts, "2" and "0" both drop the remembered file and empty its stored name, while
        // a missing option acts as "1" and opens it. The settings file ignores its option: with
        // "INI File" at "2", last.ini is still used. A script named on the line wins even over
        // "2".
        std::vector<Preset> options;
        // A bare lower-case extension such as "/.ini" means no file of that kind, and it clears
        // the remembered name in the store too. "/.evt" does so for the script alone and leaves
        // the other two remembered files in use. "/.INI" is not such a request but a file called
        // ".INI", which is then remembered.
        QString ini, script, adv;
        // Filled only by a script named on the command line. A script taken from the store sets
        // ScriptFileName but leaves this empty, which lets later code tell the two apart.
        QString topLevelScript;
        // "Settings" afterwards.
        QString storedIni, storedScript, storedAdv;
    } cases[] = {
        {"remembered files",
         "",
         {},
         R"(C:\cfg\last.ini)",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)",
         "",
         R"(C:\cfg\last.ini)",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)"},
        {"remembered settings file whatever the option says",
         "",
         {{"Options", "INI File", "2"}},
         R"(C:\cfg\last.ini)",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)",
         "",
         R"(C:\cfg\last.ini)",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)"},
        {"start without script clears the remembered one",
         "",
         {{"Options", "Events File", "2"}},
         R"(C:\cfg\last.ini)",
         "",
         R"(C:\adv\last.adf)",
         "",
         R"(C:\cfg\last.ini)",
         "",
         R"(C:\adv\last.adf)"},
        {"prompt for script clears the remembered one",
         "",
         {{"Options", "Events File", "0"}},
         R"(C:\cfg\last.ini)",
         "",
         R"(C:\adv\last.adf)",
         "",
         R"(C:\cfg\last.ini)",
         "",
         R"(C:\adv\last.adf)"},
        {"bare extensions start without files",
         "/.ini /.sct /.adf",
         {},
         "",
         "",
         "",
         "",
         "",
         "",
         ""},
        {"bare older script extension",
         "/.evt",
         {},
         R"(C:\cfg\last.ini)",
         "",
         R"(C:\adv\last.adf)",
         "",
         R"(C:\cfg\last.ini)",
         "",
         R"(C:\adv\last.adf)"},
        {"upper-case bare extension is kept as a name",
         "/.INI",
         {},
         ".INI",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)",
         "",
         ".INI",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)"},
        {"named files win and are remembered",
         R"(/C:\cfg\b.ini /C:\s\b.sct /C:\adv\b.adf)",
         {{"Options", "Events File", "2"}},
         R"(C:\cfg\b.ini)",
         R"(C:\s\b.sct)",
         R"(C:\adv\b.adf)",
         R"(C:\s\b.sct)",
         R"(C:\cfg\b.ini)",
         R"(C:\s\b.sct)",
         R"(C:\adv\b.adf)"},
        // A bare name before a flag is taken and remembered.
        {"bare settings file before a / argument",
         R"(C:\cfg\b.ini /s)",
         {},
         R"(C:\cfg\b.ini)",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)",
         "",
         R"(C:\cfg\b.ini)",
         R"(C:\s\last.sct)",
         R"(C:\adv\last.adf)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        // Both lists must be in the store before Main runs, since it completes the names missing
        // from the line out of them. They use different sections, so the options do not overwrite
        // the remembered paths.
        apply(f.ctx.store, remembered);
        apply(f.ctx.store, c.options);
        Main(f.ctx, c.line);
        const ProgramState& st = f.ctx.state;
        EXPECT_EQ(st.IniFileName, c.ini);
        EXPECT_EQ(st.ScriptFileName, c.script);
        EXPECT_EQ(st.AdvFileName, c.adv);
        EXPECT_EQ(st.commandLineScript, c.topLevelScript);
        // These reads look at the store after Main and so show what the next start would find. In
        // each row they equal the names in use, empty ones included.
        EXPECT_EQ(f.settings("INI File"), c.storedIni);
        EXPECT_EQ(f.settings("Events File"), c.storedScript);
        EXPECT_EQ(f.settings("Advanced File"), c.storedAdv);
    }
}

TEST(StartProcedure, OldStartUpSectionIsCarriedOverOnce) {
    Fresh f;
    // Two entries differ from plain copying. Autosave is left out, to see it arrive in "Options"
    // with its default "1", and ScreenSaverTime is present but expected not to be carried over.
    apply(f.ctx.store, {{"StartUp", "Port Search", "1"},
                        {"StartUp", "Speed Search", "1"},
                        {"StartUp", "CNC Search", "1"},
                        {"StartUp", "ScreenSaverOn", "0"},
                        {"StartUp", "Autostart", "1"},
                        {"StartUp", "Autosavetime", "15"},
                        {"StartUp", "INI File", "2"},
                        {"StartUp", "Events File", "2"},
                        {"StartUp", "LOG File", "0"},
                        {"StartUp", "ScreenSaverTime", "3"},
                        {"Settings", "Events File", R"(C:\s\last.sct)"}});
    Main(f.ctx, QString());

    // The choice was read before the copy, so the default 1 opened the last script.
    EXPECT_EQ(f.ctx.state.ScriptFileName, R"(C:\s\last.sct)");
    const std::pair<const char*, const char*> expected[] = {{"Port Search", "1"},
                                                            {"Speed Search", "1"},
                                                            {"CNC Search", "1"},
                                                            {"ScreenSaverOn", "0"},
                                                            {"Autostart", "1"},
                                                            {"Autosave", "1"},
                                                            {"Autosavetime", "15"},
                                                            {"INI File", "2"},
                                                            {"Events File", "2"},
                                                            {"LOG File", "0"},
                                                            {"ScreenSaverTime", "<absent>"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.first);
        EXPECT_EQ(f.options(e.first), e.second);
    }
    // The old section has to go once its values are copied, so that "Options" is the one place
    // left holding them.
    EXPECT_FALSE(f.ctx.store.contains(keys::kStartUp, QStringLiteral("Port Search")));

    // A later start finds "Options" set up: an old section is only deleted.
    f.ctx.store.write(keys::kStartUp, QStringLiteral("Autostart"), QStringLiteral("0"));
    // The second context opens the same file, because the home inside f is still in force. It
    // stands for a later program start with the first start's results on disk.
    AppContext again;
    Main(again, QString());
    // The old section now says "0", but "Options" keeps the "1" carried over by the first start.
    // Copying again would undo choices made since then.
    EXPECT_EQ(f.options("Autostart"), "1");
    EXPECT_FALSE(f.ctx.store.contains(keys::kStartUp, QStringLiteral("Autostart")));
    // The first start copied the old "Events File" value "2" into "Options". This start reads it
    // from there and opens no script, although the first one still opened last.sct.
    EXPECT_EQ(again.state.ScriptFileName, "");
}

// Without an old section the same keys receive their defaults. Unlike the server keys, which stay
// unwritten after such a start, these are stored at once, and that is how a later start can tell
// that "Options" is set up.
TEST(StartProcedure, FirstStartWritesTheStartUpDefaultsIntoOptions) {
    Fresh f;
    Main(f.ctx, QString());
    EXPECT_EQ(f.options("Events File"), "1");
    EXPECT_EQ(f.options("INI File"), "1");
    EXPECT_EQ(f.options("LOG File"), "1");
    EXPECT_EQ(f.options("Autostart"), "0");
    EXPECT_EQ(f.options("Autosavetime"), "60");
}

TEST(StartProcedure, DecimalCharactersFollowTheLocale) {
    // The locale is handed to Main explicitly, so the result does not depend on the machine
    // running the test. Each row names the locale's own decimal character and the other one of
    // point and comma.
    struct Case {
        QLocale locale;
        QChar decimal, other;
    } cases[] = {
        {QLocale::c(), '.', ','},
        {QLocale(QLocale::English, QLocale::UnitedStates), '.', ','},
        {QLocale(QLocale::German, QLocale::Germany), ',', '.'},
        {QLocale(QLocale::French, QLocale::France), ',', '.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        Fresh f;
        Main(f.ctx, QString(), c.locale);
        EXPECT_EQ(f.ctx.state.decimalChars.decimal, c.decimal);
        EXPECT_EQ(f.ctx.state.decimalChars.other, c.other);
        // Either spelling of one and a half reads the same on this locale.
        EXPECT_DOUBLE_EQ(readNumber(QStringLiteral("1.5"), f.ctx.state.decimalChars), 1.5);
        EXPECT_DOUBLE_EQ(readNumber(QStringLiteral("1,5"), f.ctx.state.decimalChars), 1.5);
    }
}

TEST(StartProcedure, ArgumentsBecomeOneLine) {
    // The first argument is the program path and is dropped. The others are joined with one blank
    // and no quotes, so the blank inside "My Data" looks just like a separator in the resulting
    // line. A list with the program path alone gives an empty line.
    const QStringList args = {"/opt/orvane/Orvane", "/home/u/My Data/run1.txt", "/s"};
    EXPECT_EQ(commandLineFromArguments(args), "/home/u/My Data/run1.txt /s");
    EXPECT_EQ(commandLineFromArguments({"/opt/orvane/Orvane"}), "");

    Fresh f;
    // Feeding the joined line back shows that the parser copes with the lost quotes: the name runs
    // on across the blank up to ".txt", and "/s" behind it still counts as a flag.
    Main(f.ctx, commandLineFromArguments(args));
    EXPECT_EQ(f.ctx.state.LogFileName, "/home/u/My Data/run1.txt");
    EXPECT_TRUE(f.ctx.state.StartRecordFlag);
}

// A dotted file name before a server link: both are taken.
TEST(StartProcedure, ADottedFileNameBeforeALinkTakesBoth) {
    Fresh f;
    // The line holds dots in the file name, in both ".exe" parts and in the address. The name has
    // to end at ".adf", or the search for its last extension would run into the links.
    Main(f.ctx, "/home/u/ed.orig.adf /tcpRemote.exe:127.0.0.5:6850 /tcpRyx_Server.exe:6851 /s");
    EXPECT_EQ(f.ctx.state.AdvFileName, "/home/u/ed.orig.adf");
    EXPECT_EQ(f.settings("Advanced File"), "/home/u/ed.orig.adf");
    EXPECT_EQ(f.ctx.servers.PrimaryServer, "Remote");
    EXPECT_EQ(f.ctx.servers.PrimaryIP, "127.0.0.5");
    EXPECT_EQ(f.ctx.servers.AdditionalServer, "Ryx_Server");
    EXPECT_EQ(f.ctx.servers.AdditionalPort, "6851");
    EXPECT_TRUE(f.ctx.state.StartRecordFlag);
    EXPECT_TRUE(f.ctx.state.commandLineUnused.isEmpty())
        << f.ctx.state.commandLineUnused.join(" | ").toStdString();
}

// What the command line names but cannot use is said, each in a sentence
// that quotes it; what it takes is not.
TEST(StartProcedure, WhatTheLineCannotUseIsNamed) {
    // Flags are cut out of a complaint: "/home/u/run.xyz /home/u/a.ini /n /s" gives one sentence
    // quoting both files and neither flag. A rejected part of a link is quoted by itself, so
    // "/tcp../bin/X.exe:6850" names "../bin/X" and not its port. Lines that are used up entirely,
    // or hold nothing but flags, give no sentence.
    struct Case {
        const char* name;
        QString line;
        QStringList quoted;  // one entry per sentence, the text it quotes
    } cases[] = {
        {"everything taken", "/home/u/a.ini /tcpRyx_Server.exe:6850 /home/u/run.txt /n /s", {}},
        {"flags alone", "/n /s", {}},
        {"links ending the line", "/tcpRyx_Server.exe:6850 /tcpRemote.exe:127.0.0.2:6851", {}},
        {"additional none, then the flag", "/tcpRyx_Server.exe:6850 /tcpnone.exe /s", {}},
        {"unknown extension and what follows", "/home/u/run.xyz /home/u/a.ini /n /s",
         {"\"/home/u/run.xyz /home/u/a.ini\""}},
        {"a file behind additional none", "/tcpRyx_Server.exe:6850 /tcpnone.exe /home/u/a.ini /s",
         {"\"/home/u/a.ini\""}},
        {"a third link", "/tcpA.exe:1 /tcpB.exe:2 /tcpC.exe:3 /s", {"\"/tcpC.exe:3\""}},
        {"a name without extension", "/home/u/notes /s", {"\"/home/u/notes\""}},
        {"a server name with a folder", "/tcp../bin/X.exe:6850", {"\"../bin/X\""}},
        {"a port that is no number", "/tcpRyx_Server.exe:68x0 /s", {"\"68x0\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh f;
        Main(f.ctx, c.line);
        const QStringList& unused = f.ctx.state.commandLineUnused;
        // This has to stop the test on a mismatch, because the loop uses the same index for both
        // lists and would read past the end of a shorter one.
        ASSERT_EQ(unused.size(), c.quoted.size()) << unused.join(" | ").toStdString();
        for (int i = 0; i < unused.size(); ++i) {
            // Only the quotation is compared, which leaves the wording of the sentence free. The
            // quote marks belong to the expected text, so a quotation that is too long or too
            // short fails.
            EXPECT_TRUE(unused[i].contains(c.quoted[i])) << unused[i].toStdString();
        }
    }
}

TEST(StartProcedure, ParserLeavesTheUnconsumedRest) {
    // Taken in turn, the link gives port 6850 and "/C:\a.txt" the LOG file. The unknown ".q" ends
    // parsing, so the rest begins at "/x.q". The flag behind it is recognised but stays in the
    // rest, which is why both are checked.
    const CommandLine cl = parseCommandLine(R"(/tcpRyx_Server.exe:6850 /C:\a.txt /x.q /s)");
    EXPECT_EQ(cl.PrimaryPort, "6850");
    EXPECT_EQ(cl.LogFileName, R"(C:\a.txt)");
    EXPECT_EQ(cl.rest, "/x.q /s");
    EXPECT_TRUE(cl.StartRecordFlag);
    EXPECT_FALSE(cl.NewLogFlag);
}
