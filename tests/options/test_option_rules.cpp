/*
 * Checks the rules behind the options dialogs as functions of their own, apart from any dialog,
 * many of them with tables of inputs and expected results. They correct typed texts, sort the
 * programs of a folder into server lists, build and check the arguments of a shortcut, and work
 * out when the screen saver starts, what it covers and how its hole moves. One test follows the
 * shortcut's pieces through to the start procedure that reads them back. The last tests cover the
 * helpers that write desktop entries, switch the monitor and start programs, using temporary
 * folders and a launcher that records its calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "options/option_rules.h"
#include "options/screen_saver_rules.h"
#include "options/server_programs.h"
#include "options/shortcut_arguments.h"
#include "platform/desktop_entry.h"
#include "platform/power_control.h"
#include "shell/program_state.h"
#include "shell/start_procedure.h"
#include "tests/options/options_test_support.h"
#include "tests/shell/qstring_printer.h"

using namespace options;
using shell::DecimalChars;

namespace {

TEST(OptionRules, TextBoxesCorrectThemselves) {
    const DecimalChars point = DecimalChars::point();
    const DecimalChars comma = DecimalChars::comma();
    // What an unusable temperature falls back to; the other two kinds have fixed defaults.
    const QString stored = "30";
    // The save time is judged by its rounded value but kept as typed: "0.5" rounds to 0 and
    // becomes "1", while "1.5" rounds to 2 and stays "1.5". Text that is no number gives "60", yet
    // a number beyond 16 bits gives the lower limit "1". The saver time has a lower limit of half
    // a minute, written with the decimal character in use. A temperature has no lower limit at
    // zero, so "-4" stands.
    struct Case {
        const char* box;
        QString text;
        DecimalChars dc;
        QString expected;
    } cases[] = {
        {"autosave", "0", point, "1"},
        {"autosave", "-5", point, "1"},
        {"autosave", "0.4", point, "1"},
        {"autosave", "0.5", point, "1"},  // halves go to the even neighbour, 0
        {"autosave", "abc", point, "60"},
        {"autosave", "", point, "60"},
        {"autosave", "1.5", point, "1.5"},
        {"autosave", "90", point, "90"},
        {"autosave", "40000", point, "1"},  // beyond the 16-bit range
        {"timeout", "0.2", point, "0.5"},
        {"timeout", "0,2", comma, "0,5"},
        {"timeout", "abc", point, "10"},
        {"timeout", "", point, "10"},
        {"timeout", "0.5", point, "0.5"},
        {"timeout", "3", point, "3"},
        {"temperature", "", point, stored},
        {"temperature", "warm", point, stored},
        {"temperature", "22.5", point, "22.5"},
        {"temperature", "-4", point, "-4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.text.toStdString() + "'");
        const std::string box = c.box;
        const QString got = box == "autosave"  ? autosaveTimeText(c.text, c.dc)
                            : box == "timeout" ? screenSaverTimeText(c.text, c.dc)
                                               : normTempText(c.text, stored, c.dc);
        EXPECT_EQ(got, c.expected);
        // A corrected text is kept when its handler runs again.
        const QString again = box == "autosave"  ? autosaveTimeText(got, c.dc)
                              : box == "timeout" ? screenSaverTimeText(got, c.dc)
                                                 : normTempText(got, stored, c.dc);
        // Putting the corrected text into the box signals another change. A rule that altered its
        // own result would make the box rewrite itself again and again.
        EXPECT_EQ(again, got);
    }
}

TEST(OptionRules, StoredIndicesAreSixteenBitWholeNumbers) {
    const DecimalChars dc = DecimalChars::point();
    EXPECT_EQ(storedIndex("2", dc), 2);
    EXPECT_EQ(storedIndex(" 1 ", dc), 1);
    EXPECT_EQ(storedIndex("2.5", dc), 2);
    // An unusable text gives no value instead of a default, so the caller can leave the layout's
    // choice in place.
    EXPECT_EQ(storedIndex("x", dc), std::nullopt);
    // The largest 16-bit number is 32767.
    EXPECT_EQ(storedIndex("70000", dc), std::nullopt);
}

// ---- Server programs ----------------------------------------------------------------

TEST(ServerPrograms, FolderWithTheDeviceServerAndOneOtherTcpProgram) {
    QTemporaryDir dir;
    // One device server, one other server, the main program, and a name that only contains "tcp"
    // further on.
    for (const char* name : {"tcpRyx_Server", "tcpMux_Server", "Orvane", "xtcpRyx_Server.exe"}) {
        optionstest::makeProgram(dir.path(), name);
    }
    QFile plain(QDir(dir.path()).filePath("tcpNotes.txt"));  // not executable
    plain.open(QIODevice::WriteOnly);
    plain.close();

    const QStringList entries = programFolderEntries(dir.path());
    // The entries come sorted by name, and the file without execute permission is missing.
    EXPECT_EQ(entries,
              (QStringList{"Orvane", "tcpMux_Server", "tcpRyx_Server", "xtcpRyx_Server.exe"}));
    // "xtcpRyx_Server.exe" loses "xtc" in front and ".exe" behind, which leaves "pRyx_Server".
    // "Orvane" fits neither list.
    const ServerProgramLists lists = serverProgramLists(entries);
    // An entry holding a device server's name without beginning with "tcp" is
    // a primary program only, shown without its first three characters.
    EXPECT_EQ(lists.primary, (QStringList{"Ryx_Server", "pRyx_Server"}));
    // The device server is in this list as well, because its name begins with "tcp".
    EXPECT_EQ(lists.others, (QStringList{"Mux_Server", "Ryx_Server"}));
}

TEST(ServerPrograms, NamesThatMakeAPrimaryServer) {
    struct Case {
        QString entry;
        bool primary;
        bool server;
        QString shown;
    } cases[] = {
        {"tcpRyx_Server", true, true, "Ryx_Server"},
        {"tcpRyx_Server.exe", true, true, "Ryx_Server"},
        {"tcp8Ryx_Server", true, true, "8Ryx_Server"},
        {"tcpTavrine_CV.exe", true, true, "Tavrine_CV"},
        {"tcpTavrine_CV2", false, true, "Tavrine_CV2"},
        {"TCPRyx_Server", false, false, "Ryx_Server"},
        {"tcpryx_server", false, true, "ryx_server"},
    };
    // Case counts in both tests: "TCPRyx_Server" is no server at all, and "tcpryx_server" is a
    // server but not a primary one. A longer name such as "tcpTavrine_CV2" is not taken for
    // "tcpTavrine_CV". The shown name is cut in every case, even for an entry that is no server.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        EXPECT_EQ(isPrimaryServerProgram(c.entry), c.primary);
        EXPECT_EQ(isServerProgram(c.entry), c.server);
        EXPECT_EQ(shownServerName(c.entry), c.shown);
    }
}

TEST(ServerPrograms, ListTextsFallBackWhenAProgramIsMissing) {
    // The first list holds the primary programs, the second those offered as additional and third
    // server.
    const ServerProgramLists lists{{"Ryx_Server", "Pelvo_Server"}, {"Mux_Server", "Ryx_Server"}};
    const ServerProgramLists empty;
    struct Case {
        const char* name;
        ServerProgramLists lists;
        QString primary, additional, third;
        QString shownPrimary, shownAdditional, shownThird;
        bool hasAdditional;
    } cases[] = {
        {"all present", lists, "Pelvo_Server", "Mux_Server", "none", "Pelvo_Server", "Mux_Server",
         "none", true},
        {"primary gone", lists, "Gone", "Gone2", "Remote", "Ryx_Server", "none", "Remote", false},
        {"no primary program", empty, "Ryx_Server", "Ryx_Server", "none", "Remote", "none", "none",
         false},
        {"remote everywhere", lists, "Remote", "Remote", "Remote", "Remote", "Remote", "Remote",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::ServerSettings sv;
        sv.PrimaryServer = c.primary;
        sv.AdditionalServer = c.additional;
        sv.ThirdServer = c.third;
        // A missing primary program gives way to the first in its list, so "Gone" becomes
        // "Ryx_Server", or to "Remote" if that list is empty. A missing additional one becomes
        // "none". "Remote" is accepted although no list holds it.
        const ServerListTexts t = serverListTexts(c.lists, sv);
        EXPECT_EQ(t.primary, c.shownPrimary);
        EXPECT_EQ(t.additional, c.shownAdditional);
        EXPECT_EQ(t.third, c.shownThird);
        // Goes by the text shown and not by the setting: "Gone2" is shown as "none", so there is
        // no additional server.
        EXPECT_EQ(t.hasAdditional, c.hasAdditional);
    }
}

// ---- Shortcut arguments --------------------------------------------------------------

ShortcutRows rowsUsing(std::initializer_list<int> ticked) {
    // The server fields are filled in whether or not their rows are ticked, so the tests also show
    // that a row without a tick adds nothing.
    ShortcutRows r;
    for (int i : ticked) r.use[std::size_t(i)] = true;
    r.primaryServer = "Ryx_Server";
    r.primaryPort = "6850";
    r.primaryIP = "127.0.0.1";
    r.secondaryServer = "none";
    r.secondaryPort = "6851";
    r.secondaryIP = "127.0.0.1";
    return r;
}

TEST(ShortcutArguments, PiecesInTheirOrder) {
    using R = ShortcutRows;
    // Each ticked row gives one piece, a space and a slash followed by its text. An empty file
    // name still gives its extension, a server called "none" gives no port, and a server on this
    // machine gives its port without an address.
    struct Case {
        const char* name;
        ShortcutRows rows;
        QString expected;
    } cases[] = {
        {"nothing ticked", rowsUsing({}), ""},
        {"empty file rows", rowsUsing({R::Settings, R::Script, R::Advanced}), " /.ini /.sct /.adf"},
        {"primary", rowsUsing({R::Primary}), " /tcpRyx_Server.exe:6850"},
        {"secondary none", rowsUsing({R::Primary, R::Secondary}),
         " /tcpRyx_Server.exe:6850 /tcpnone.exe"},
        {"autostart", rowsUsing({R::Autostart}), " /s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortcutArguments(c.rows), c.expected);
    }

    // A path that begins with a slash uses it as the piece's own, so there is no "//home", while
    // "C:\scripts" gets one put in front. Spaces are not quoted. For "Remote" the address stands
    // between name and port.
    ShortcutRows r = rowsUsing({R::Settings, R::Script, R::Secondary, R::Autostart});
    r.settingsFile = "/home/u/My Files/run.ini";
    r.scriptFile = R"(C:\scripts\a.sct)";
    r.secondaryServer = "Remote";
    r.secondaryIP = "10.0.0.7";
    r.secondaryPort = "7000";
    // The primary row is off: the secondary's piece comes first among the servers.
    EXPECT_EQ(shortcutArguments(r),
              " /home/u/My Files/run.ini /C:\\scripts\\a.sct"
              " /tcpRemote.exe:10.0.0.7:7000 /s");
}

TEST(ShortcutArguments, PortAndAddressChecks) {
    using R = ShortcutRows;
    const DecimalChars dc = DecimalChars::point();
    // Everything but the address is valid, so a refusal can only come from the address.
    auto remote = [](const QString& ip) {
        ShortcutRows r = rowsUsing({R::Primary});
        r.primaryServer = "Remote";
        r.primaryIP = ip;
        return r;
    };
    ShortcutRows badPort = rowsUsing({R::Primary});
    badPort.primaryPort = "x";
    ShortcutRows noneWithText = rowsUsing({R::Secondary});
    // Would be refused for any real server, but "none" has no port to check.
    noneWithText.secondaryPort = "text";
    ShortcutRows badSecondary = rowsUsing({R::Secondary});
    badSecondary.secondaryServer = "Mux_Server";
    badSecondary.secondaryPort = "";
    // Both port and address are unusable here, which shows that the port is checked first.
    ShortcutRows portFirst = remote("1.2");
    portFirst.primaryPort = "";
    struct Case {
        const char* name;
        ShortcutRows rows;
        QString message;  // "" accepted
        // The box that is to get the focus so the user can correct it.
        ShortcutProblem::Box focus;
    } cases[] = {
        {"ip 1.2.3", remote("1.2.3"), "Enter IP address of Remote", ShortcutProblem::PrimaryIP},
        {"ip 1.2.3.4", remote("1.2.3.4"), "", ShortcutProblem::None},
        {"localhost", remote("localhost"), "Enter IP address of Remote", ShortcutProblem::PrimaryIP},
        {"port letters", badPort, "Enter Port Nr of Ryx_Server", ShortcutProblem::PrimaryPort},
        {"none skips the port", noneWithText, "", ShortcutProblem::None},
        {"secondary port", badSecondary, "Enter Port Nr of Mux_Server",
         ShortcutProblem::SecondaryPort},
        {"port before address", portFirst, "Enter Port Nr of Remote", ShortcutProblem::PrimaryPort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = checkShortcutRows(c.rows, dc);
        // For accepted rows there is no problem to compare, and the None in the table only fills
        // the column.
        if (c.message.isEmpty()) {
            EXPECT_FALSE(problem.has_value());
        } else {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(problem->message, c.message);
            EXPECT_EQ(problem->focus, c.focus);
        }
    }
}

TEST(ShortcutArguments, CommandLineOf259IsWrittenAnd260Refused) {
    const QString exe = "/opt/orvane/bin/Orvane";  // 22 characters
    // The limit covers program path and arguments together: 22 for the path, 2 for the space and
    // slash, and 235 letters make 259.
    const QString fits = " /" + QString(259 - 22 - 2, 'a');
    EXPECT_EQ(exe.size() + fits.size(), 259);
    EXPECT_FALSE(commandLineLengthProblem(exe, fits).has_value());
    // One more letter makes the 260 that the message names.
    const auto refused = commandLineLengthProblem(exe, fits + "b");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused,
              "Link string is 260 characters long.\r\nThis exceeds the 259 characters limit.\r\n"
              "Reduce path length or number of linked items.");
}

// Guards the agreement between the code that writes the arguments and the code that reads them at
// the start. A change to the form of a piece on one side alone shows up here.
TEST(ShortcutArguments, TheStartProcedureReadsTheLauncherArgumentsBack) {
    using R = ShortcutRows;
    ShortcutRows r =
        rowsUsing({R::Settings, R::Script, R::Advanced, R::Primary, R::Secondary, R::Autostart});
    r.settingsFile = "/home/u/My Files/run.ini";
    r.scriptFile = "/home/u/s/a.sct";
    // A second "." in a name: the file is known by its last extension.
    r.advancedFile = "/home/u/fits/ed.orig.adf";
    r.secondaryServer = "Remote";
    r.secondaryIP = "10.0.0.7";
    r.secondaryPort = "7000";
    // What the launcher hands the program: one argument per piece.
    QStringList argv{"Orvane"};
    // mid(1) drops the space that separates the pieces in a command line. The path with a space in
    // it stays one argument.
    for (const QString& piece : shortcutArgumentPieces(r)) argv << piece.mid(1);
    const shell::CommandLine cl = shell::parseCommandLine(shell::commandLineFromArguments(argv));
    EXPECT_EQ(cl.IniFileName, "/home/u/My Files/run.ini");
    EXPECT_EQ(cl.ScriptFileName, "/home/u/s/a.sct");
    EXPECT_EQ(cl.AdvFileName, "/home/u/fits/ed.orig.adf");
    // Every piece must have been recognized; one the parser does not know would be left over here.
    EXPECT_TRUE(cl.unused.isEmpty()) << cl.unused.join(" | ").toStdString();
    EXPECT_EQ(cl.PrimaryServer, "Ryx_Server");
    EXPECT_EQ(cl.PrimaryPort, "6850");
    EXPECT_EQ(cl.AdditionalServer, "Remote");
    EXPECT_EQ(cl.AdditionalIP, "10.0.0.7");
    EXPECT_EQ(cl.AdditionalPort, "7000");
    // Set by the "/s" of the autostart row.
    EXPECT_TRUE(cl.StartRecordFlag);
}

TEST(ShortcutArguments, LinkNamesAndIcons) {
    const QString desk = "/home/u/Desktop";
    struct Case {
        QString name;
        QString path;
    } cases[] = {
        {"Run A", "/home/u/Desktop/Run A.desktop"},
        {"/data/links/Run A", "/data/links/Run A.desktop"},
        {"Links/Run A", "/home/u/Desktop/Links/Run A.desktop"},
        {"/data/R.DESKTOP", "/data/R.DESKTOP.desktop"},
        {"b.desktop", "/home/u/Desktop/b.desktop"},
    };
    // The ending is added unless the name already has it in lower case, so "R.DESKTOP" gets a
    // second one. An absolute name keeps its folder, and a relative one, even with a folder in it,
    // goes below the desktop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(linkFilePath(completedLinkName(c.name), desk), c.path);
    }

    using R = ShortcutRows;
    // The icon comes from the first ticked server that is a program on this machine. "Remote" and
    // "none" are not, so the choice passes to the secondary server and in the end to an empty
    // path. The path is only put together, as nothing here creates "/p".
    ShortcutRows r = rowsUsing({R::Primary, R::Secondary});
    r.secondaryServer = "Mux_Server";
    EXPECT_EQ(iconProgram(r, "/p"), "/p/tcpRyx_Server");
    r.primaryServer = "Remote";
    EXPECT_EQ(iconProgram(r, "/p"), "/p/tcpMux_Server");
    r.secondaryServer = "none";
    EXPECT_EQ(iconProgram(r, "/p"), "");
}

// ---- Screen saver ---------------------------------------------------------------------

TEST(ScreenSaverRules, IdleTimeMustExceedTheSetting) {
    // The setting is in minutes, so 0.5 means 30000 ms, and the limit itself is not enough.
    EXPECT_FALSE(saverDue(30000, 0.5));
    EXPECT_TRUE(saverDue(30001, 0.5));
    EXPECT_FALSE(saverDue(600000, 10));
    EXPECT_TRUE(saverDue(601000, 10));
    // A stamp taken before midnight.
    EXPECT_EQ(idleMilliseconds(QTime(23, 59, 50), QTime(0, 0, 20)), 30000);
    // On the same day the plain difference is the idle time. In the case above it is -86370
    // seconds, and the 86400 of a day bring it to 30.
    EXPECT_EQ(idleMilliseconds(QTime(10, 0, 0), QTime(10, 0, 31)), 31000);
    EXPECT_EQ(saverMinutes("0,5", DecimalChars::comma()), 0.5);
    EXPECT_EQ(saverMinutes("ten", DecimalChars::point()), std::nullopt);
}

// The distances along both axes are added without their signs: (-2, 2) makes 4 and not 0, and (3,
// -2) makes 5 although the straight line is shorter.
TEST(ScreenSaverRules, MovementsOfFivePixelsEndIt) {
    const QPoint at(100, 100);
    EXPECT_FALSE(movementEndsSaver(at, at + QPoint(4, 0)));
    EXPECT_FALSE(movementEndsSaver(at, at + QPoint(-2, 2)));
    EXPECT_TRUE(movementEndsSaver(at, at + QPoint(5, 0)));
    EXPECT_TRUE(movementEndsSaver(at, at + QPoint(3, -2)));
}

TEST(ScreenSaverRules, KeyholeAndSpotlightMasks) {
    const QSize screen(1000, 800);
    const QPoint c(500, 400);
    // The mask is the part that stays covered, so a point inside the hole is not contained in it.
    // The 200 is the diameter of the circle; the keyhole adds a slot half as wide that runs down
    // from it.
    const QRegion keyhole = holeMask(screen, c, 200, SaverType::Keyhole);
    const QRegion spot = holeMask(screen, c, 200, SaverType::Spotlight);
    struct Case {
        QPoint p;
        bool maskedKeyhole;
        bool maskedSpot;
    } cases[] = {
        {{500, 400}, false, false},  // centre
        {{500, 302}, false, false},  // inside the circle's top
        {{500, 298}, true, true},    // above the circle
        {{402, 400}, false, false},  // circle's left
        {{398, 400}, true, true},
        {{500, 599}, false, true},  // slot reaches 200 px below the
                                    // centre
        {{500, 600}, true, true},
        {{450, 550}, false, true},  // slot is 100 px wide: 450..549
        {{449, 550}, true, true},
        {{549, 550}, false, true},
        {{550, 550}, true, true},
        {{0, 0}, true, true},
        {{999, 799}, true, true},
    };
    // The circle is tested 2 px to either side of its edge, at 98 and 102 px from the centre,
    // because the edge of a round region is not exact to the pixel. The slot is made of straight
    // lines and is tested on the very pixel.
    for (const Case& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.p.x()) + "," + std::to_string(cs.p.y()));
        EXPECT_EQ(keyhole.contains(cs.p), cs.maskedKeyhole);
        EXPECT_EQ(spot.contains(cs.p), cs.maskedSpot);
    }
    // The circle is 200 px across on its centre line.
    int open = 0;
    for (int x = 0; x < 1000; ++x) open += spot.contains(QPoint(x, 400)) ? 0 : 1;
    // Allows for the same rounding of the circle's edge.
    EXPECT_NEAR(open, 200, 2);
}

TEST(ScreenSaverRules, ValuesWindowMask) {
    // The points show a hole from 400 to 599 across and from 351 to 449 down, with row 350 still
    // covered.
    const QRegion m = valuesMask(QSize(1000, 800), QPoint(500, 400), QSize(200, 100));
    EXPECT_FALSE(m.contains(QPoint(400, 351)));
    EXPECT_FALSE(m.contains(QPoint(599, 449)));
    EXPECT_TRUE(m.contains(QPoint(399, 351)));
    EXPECT_TRUE(m.contains(QPoint(400, 350)));
    EXPECT_TRUE(m.contains(QPoint(600, 449)));
    EXPECT_TRUE(m.contains(QPoint(500, 450)));
}

TEST(ScreenSaverRules, HoleWandersAndTurnsAtTheEdges) {
    const QSize screen(1000, 800);
    SaverMotion m;
    // With no position yet and none given, the hole starts in the middle of the screen.
    startMotion(m, screen, std::nullopt);
    EXPECT_EQ(m.centre, QPoint(500, 400));
    EXPECT_EQ(m.step, QPoint(2, 2));
    moveHole(m, screen, 100);
    EXPECT_EQ(m.centre, QPoint(502, 402));

    // A hole reaching 100 px from (950, 50) crosses the right and the top edge. The direction
    // turns before the step is taken, so the centre goes straight to (948, 52) and no further out.
    m = {QPoint(950, 50), QPoint(2, -2)};
    moveHole(m, screen, 100);
    EXPECT_EQ(m.centre, QPoint(948, 52));
    EXPECT_EQ(m.step, QPoint(-2, 2));

    // A later start goes on from where the last stopped, right and down again.
    startMotion(m, screen, std::nullopt);
    EXPECT_EQ(m.centre, QPoint(948, 52));
    EXPECT_EQ(m.step, QPoint(2, 2));

    // Narrower than two holes: the right edge wins.
    m = {QPoint(60, 400), QPoint(2, 2)};
    // At 60 the hole crosses both edges, since 60 - 100 is below 0 and 60 + 100 is above 150. The
    // step to the left is the one that stands, giving 58.
    moveHole(m, QSize(150, 800), 100);
    EXPECT_EQ(m.centre.x(), 58);

    // A given position, such as that of the values window, replaces the last one and moves by 1 px
    // instead of 2.
    startMotion(m, screen, QPoint(300, 200));
    EXPECT_EQ(m.centre, QPoint(300, 200));
    EXPECT_EQ(m.step, QPoint(1, 1));
}

// ---- Platform layers ------------------------------------------------------------------

TEST(DesktopEntry, ExecArgumentsReachTheProgramAsTyped) {
    QTemporaryDir dir;
    // Each of these means something in an Exec line or to a shell: spaces, quotes, backslashes,
    // and the percent sign that starts a field code. The last one checks that a leading space is
    // kept.
    const QStringList args{"/home/u/My Files/a b.ini",
                           "$HOME",
                           "back\\slash",
                           "quote\"d",
                           "100%",
                           "`tick`",
                           "semi;colon",
                           " /s"};
    platform::DesktopEntry e;
    e.name = "Run \\ A";
    e.program = "/opt/Orvane Dir/Orvane";
    e.arguments = args;
    e.workingFolder = "/opt/Orvane Dir";
    const QString path = QDir(dir.path()).filePath("run.desktop");
    QString error;
    ASSERT_TRUE(platform::writeDesktopEntry(path, e, true, &error)) << error.toStdString();
    EXPECT_EQ(optionstest::parseExec(optionstest::desktopValue(path, "Exec")),
              QStringList{e.program} + args);
    // The value is read as it stands in the file, where a single backslash is written as two.
    EXPECT_EQ(optionstest::desktopValue(path, "Name"), "Run \\\\ A");
    EXPECT_TRUE(QFileInfo(path).isExecutable());

    const QString validate = optionstest::desktopFileValidate();
    // The skip comes after the checks above, so those also count on a machine without the tool.
    if (validate.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    QString out;
    EXPECT_EQ(optionstest::validateDesktopFile(validate, path, &out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains("error")) << out.toStdString();
}

TEST(DesktopEntry, ControlCharactersAreRefused) {
    QTemporaryDir dir;
    platform::DesktopEntry e;
    e.name = "Run";
    e.program = "/bin/true";
    // The line break would end the Exec line, and the rest would be read as a key of its own.
    e.arguments = QStringList{"a\nExec=/bin/evil"};
    QString error;
    const QString path = QDir(dir.path()).filePath("x.desktop");
    EXPECT_FALSE(platform::writeDesktopEntry(path, e, false, &error));
    EXPECT_FALSE(error.isEmpty());
    // The refusal must come before anything is written, so no partial entry is left behind.
    EXPECT_FALSE(QFileInfo::exists(path));
    // A folder that does not exist is reported, not passed over.
    e.arguments.clear();
    // The missing folder is not created either.
    EXPECT_FALSE(
        platform::writeDesktopEntry(QDir(dir.path()).filePath("no/x.desktop"), e, false, &error));
}

TEST(PowerControl, MonitorOffAndOnThroughXsetOnlyWhereTheDisplayHasPowerManagement) {
    optionstest::RecordingLauncher launcher;
    int asked = 0;
    // Stands in for the question to the display and counts how often it is asked.
    platform::PowerControl power(launcher, [&asked] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(power.monitorOff());
    EXPECT_TRUE(power.monitorOn());
    EXPECT_EQ(launcher.calls, (QStringList{"xset dpms force off", "xset dpms force on"}));
    EXPECT_EQ(asked, 1) << "the display is asked once";
    launcher.succeed = false;
    // The display still has power management; the refusal now comes from the command that could
    // not be started.
    EXPECT_FALSE(power.monitorOff());

    // Without power management nothing runs, and only the monitor is refused.
    optionstest::RecordingLauncher quiet;
    platform::PowerControl none(quiet, [] { return false; });
    EXPECT_FALSE(none.monitorOff());
    EXPECT_FALSE(none.monitorOn());
    EXPECT_TRUE(quiet.calls.isEmpty());
    EXPECT_TRUE(none.request(platform::PowerControl::Request::LockSession));
}

TEST(ProgramLauncher, ProgramFolderFirstThenThePath) {
    QTemporaryDir dir;
    optionstest::makeProgram(dir.path(), "tool");
    using platform::DetachedProgramLauncher;
    // The folder passed in is searched first, and the result is the full path.
    EXPECT_EQ(DetachedProgramLauncher::resolve("tool", dir.path()),
              QDir(dir.path()).filePath("tool"));
    EXPECT_EQ(DetachedProgramLauncher::resolve("no-such-tool-here", dir.path()), "");
    // "sh" is not in the temporary folder, so it has to be found through the PATH.
    EXPECT_FALSE(DetachedProgramLauncher::resolve("sh", dir.path()).isEmpty());
    // A full path is not searched for elsewhere: if the file is missing, the result is empty.
    EXPECT_EQ(DetachedProgramLauncher::resolve(QDir(dir.path()).filePath("missing"), ""), "");
    DetachedProgramLauncher launcher(dir.path());
    // A name that cannot be resolved is reported as a failed start.
    EXPECT_FALSE(launcher.start("no-such-tool-here", {}));
    EXPECT_TRUE(launcher.start("tool", {"a b"}));
}

}  // namespace
