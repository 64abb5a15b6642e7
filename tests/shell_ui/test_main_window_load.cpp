/*
 * Runs the main window's first load stage against recording fakes and checks what it leaves
 * behind. A window test writes its settings before start(), waits with waitLoaded(), and then
 * reads the widgets, the call log, the dialogs and the store. The second stage is a separate step,
 * which some tests run by calling go() on the splash. The call log, context and store outlive a
 * single window, so tests that loop over cases drop the old window and reset what they compare.
 * The tests of server names, server messages and panel notices at the end need no window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

#include "shell/data_server_program.h"
#include "shell/machine_registry.h"
#include "shell/status_panel_bar.h"
#include "tests/shell_ui/shell_fixture.h"

using shelltest::ShellFixture;
using ::testing::ElementsAre;

namespace {

using MainWindowLoad = ShellFixture;

// ElementsAre compares the whole log, so an extra, missing or swapped call fails the test. Adding
// a call on a neighbour to the load therefore means extending this list at the right place.
TEST_F(MainWindowLoad, CallsItsNeighboursInTheOrderOfTheLoad) {
    start();
    ASSERT_TRUE(waitLoaded());
    EXPECT_THAT(
        fakes->log.calls,
        ElementsAre("environment.loadTreeImages", "acquisition.set_dtget", "scripts.showEditor",
                    "scripts.hideEditor", "dataServers.OpenServer(Ryx_Server)",
                    "settingsFile.ReadINI", "environment.loadHost",
                    "settingsFile.unloadChartProperties", "environment.requestTreeUpdate"));
    EXPECT_TRUE(context->state.StartupDone);
    EXPECT_FALSE(context->state.LoadingForm);
    // A load with the fixture's default settings must not stop to ask the user anything.
    EXPECT_EQ(dialogs.asked().size(), 0u);
}

TEST_F(MainWindowLoad, WaitsForTheScriptEditorBeforeTheServersAndTheSettingsFile) {
    // The script reader finishes later than the editor's showing.
    fakes->log.hooks["scripts.showEditor"] = [&] {
        // The load waits for ScriptWindowLoading to become false. Clearing it from a timer rather
        // than at once opens a gap of 50 ms in which the servers must not have been started yet.
        QTimer::singleShot(50, [&] { context->state.ScriptWindowLoading = false; });
    };
    struct LateScripts : shelltest::FakeScripts {
        using FakeScripts::FakeScripts;
        // Records the call and does nothing else, so the flag is left for the hook's timer to
        // clear.
        void showEditor() override { log.record("scripts.showEditor"); }
    } late(fakes->log, context->state);
    // Copies the full set and swaps one member, so the other neighbours keep recording into the
    // same log and the order can still be compared.
    shell::MainWindowServices services = fakes->all();
    services.scripts = &late;
    start(-1, &services);
    ASSERT_TRUE(testsupport::waitFor([&] { return fakes->log.contains("scripts.showEditor"); }));
    // Checked as soon as showEditor is in the log, while the flag is still set. After waitLoaded()
    // the call could be there and the check would prove nothing about waiting.
    EXPECT_FALSE(fakes->log.contains("dataServers.OpenServer(Ryx_Server)"));
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(fakes->log.contains("settingsFile.ReadINI"));
}

// The full picture of the window after the first stage with nothing stored beforehand. A changed
// default, caption, panel key or toolbar position shows up here first.
TEST_F(MainWindowLoad, LeavesMenusToolbarAndPanelsInTheirStartStates) {
    start();
    ASSERT_TRUE(waitLoaded());
    shell::frmTerminal& w = main();

    EXPECT_EQ(w.windowTitle(), "Orvane");
    // Measurement: Record and Play usable, Pause and Stop not.
    EXPECT_TRUE(w.mnuRecord->isEnabled());
    EXPECT_TRUE(w.mnuPlay->isEnabled());
    EXPECT_FALSE(w.mnuPause->isEnabled());
    EXPECT_FALSE(w.mnuStop->isEnabled());
    EXPECT_TRUE(w.mnuOversampling->isChecked());
    for (QAction* a : {w.mnuNewLog, w.mnuOpenLog, w.mnuSaveAs, w.mnuCloseLog}) {
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    // No log history is stored, so the nine entries stay hidden. Index 0 is left out, as the
    // entries are counted from 1.
    for (int k = 1; k <= 9; ++k) EXPECT_FALSE(w.f[k]->isVisible());
    for (QAction* a : {w.mnuScheduler, w.m34, w.m3, w.mnuSamples}) EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(w.mnuSamples->isEnabled());
    EXPECT_TRUE(w.mi[1]->isVisible());
    EXPECT_FALSE(w.mi[2]->isVisible());
    EXPECT_TRUE(w.ms[1]->isVisible());
    EXPECT_TRUE(w.ma[1]->isVisible());
    EXPECT_FALSE(w.mnuPriority[1]->isVisible());
    EXPECT_FALSE(w.mnuPriority[3]->isVisible());
    EXPECT_FALSE(w.Autosize[5]->isEnabled());

    // Fourteen toolbar places: separators around three groups of buttons.
    const QList<QAction*> items = w.tbrToolBar->actions();
    // The loop below reads places 0 to 13, so a shorter toolbar has to end the test here instead
    // of indexing past the list.
    ASSERT_GE(items.size(), 14);
    const char* const layout[14] = {
        "-",         "NewLogFile", "OpenLogFile", "CloseLogFile", "-",     "ReadINI", "cTiming",
        "cAdvanced", "-",          "Record",      "Play",         "Pause", "sstop",   "-"};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        // A dash in the table stands for a separator. Other places are compared by object name,
        // which is also the key that toolButton() looks up.
        if (QLatin1String(layout[i]) == QLatin1String("-")) {
            EXPECT_TRUE(items[i]->isSeparator());
        } else {
            EXPECT_EQ(items[i]->objectName().toStdString(), layout[i]);
        }
    }
    struct Button {
        const char* key;
        const char* toolTip;
        bool enabled;
    };
    // Buttons and menu entries do not share their enabled state at this point: the Play and
    // CloseLogFile buttons are off although mnuPlay and mnuCloseLog are on. Do not derive one from
    // the other.
    const Button buttons[] = {
        {"NewLogFile", "New Log-File...", true},
        {"OpenLogFile", "Open Log-File...", true},
        {"CloseLogFile", "Close Log-File", false},
        {"ReadINI", "Load Settings...", true},
        {"cTiming", "Script Editor", true},
        {"cAdvanced", "Advanced Data Editor", true},
        {"Record", "Record", true},
        {"Play", "Resume recording", false},
        {"Pause", "Pause", false},
        {"sstop", "Stop", false},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.key);
        QAction* a = w.toolButton(QLatin1String(b.key));
        // Must end the test on a missing key, since the pointer is used on the next lines.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->toolTip().toStdString(), b.toolTip);
        EXPECT_EQ(a->isEnabled(), b.enabled);
    }

    // Status bar and comments bar panels, found by key.
    std::vector<std::string> status;
    // Collecting the keys in panel order lets one comparison cover both the names and their
    // sequence.
    for (auto* p : w.sbrStatus->panels()) status.push_back(p->key().toStdString());
    EXPECT_THAT(status,
                ElementsAre("Status", "NoLogFile", "ScriptInfo", "show_counts", "ConnectTime"));
    // Shown only while a measurement runs with no LOG file open.
    EXPECT_TRUE(w.sbrStatus->panel(QStringLiteral("NoLogFile"))->isHidden());
    struct Panel {
        const char* key;
        const char* text;
        const char* toolTip;
    };
    const Panel comments[] = {
        {"Backward", "", "Back"},     {"Current", "0", "Comment Number"},
        {"Forward", "", "Next"},      {"Time", "0 s", "Comment time"},
        {"Text", "", "Comment"},      {"Add", "", "Add new Comment"},
        {"Edit", "", "Edit Comment"}, {"Delete", "", "Delete Comment"},
    };
    // Fixes the count before the loop uses the same index for the table and the panels.
    ASSERT_EQ(w.sbrComments->panels().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(comments[i].key);
        const shell::StatusPanel* p = w.sbrComments->panels()[i];
        EXPECT_EQ(p->key().toStdString(), comments[i].key);
        EXPECT_EQ(p->text().toStdString(), comments[i].text);
        EXPECT_EQ(p->toolTip().toStdString(), comments[i].toolTip);
    }

    // Toolbar controls.
    EXPECT_EQ(w.numDataPoints->text(), "-1");
    // isHidden() asks whether the widget itself was hidden, whereas isVisible() is also false when
    // a parent is not shown. It proves that the control was switched off on its own account.
    EXPECT_TRUE(w.numDataPoints->isHidden());
    EXPECT_TRUE(w.chkCEOn->isHidden());
    EXPECT_TRUE(w.chkRefOn->isHidden());
    EXPECT_TRUE(w.Potential->currentText().isEmpty());
    // Bars: comments bar off by default, the others on; the pane always shown.
    EXPECT_TRUE(w.mnuStatus->isChecked());
    EXPECT_FALSE(w.mnuComments->isChecked());
    EXPECT_TRUE(w.sbrStatus->isVisible());
    EXPECT_FALSE(w.sbrComments->isVisible());
    EXPECT_TRUE(w.tbrToolBar->isVisible());
    EXPECT_TRUE(w.pbHW->isVisible());
    // The default priority is "High".
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.mnuPriority[i]->isChecked(), i == 4) << i;
    // Nothing was stored before the start, so the load itself must have written the default. The
    // stored text is the index of the ticked entry.
    EXPECT_EQ(read("Settings", "Priority").toStdString(), "4");
}

// Nothing is written to the store here, so the four numbers come from the load's own defaults and
// its widening step.
TEST_F(MainWindowLoad, WithoutASettingsFileEndsAtTheLoadGeometry) {
    start();
    ASSERT_TRUE(waitLoaded());
    // Top 1000, left 1500, height 8000, width widened from 1200 to 6000.
    EXPECT_THAT(main().MainWindowGeometry, ElementsAre(1000, 1500, 8000, 6000));
}

// The two view settings take effect at different times. The toolbar is hidden during the first
// stage, while the pane keeps showing with its menu entry already unticked.
TEST_F(MainWindowLoad, PaneStaysShownWhileEnvironmentIsUncheckedUntilTheSecondStage) {
    write("Settings", "Show Hardware", "0");
    write("Settings", "Show Tool Bar", "0");
    start();
    ASSERT_TRUE(waitLoaded());
    EXPECT_FALSE(main().mnuShowHardware->isChecked());
    EXPECT_TRUE(main().pbHW->isVisible());
    EXPECT_FALSE(main().tbrToolBar->isVisible());
    // The pane is checked straight after go() without waiting, so the second stage has to apply
    // the setting before go() returns.
    windows->splash().go();
    EXPECT_FALSE(main().pbHW->isVisible());
}

// Entry 3 is missing, so reading stops there. Entry 4 has a path but stays hidden, and the loop
// from 3 to 9 covers it.
TEST_F(MainWindowLoad, LogHistoryEndsAtTheFirstEmptyEntry) {
    // An ampersand in a Qt menu text marks a shortcut letter. The path handed on by the click must
    // still hold it unchanged, so it cannot simply be the displayed text.
    write("LOG File List", "1", "/data/a&b.txt");
    write("LOG File List", "2", "/data/b.txt");
    write("LOG File List", "4", "/data/d.txt");
    start();
    ASSERT_TRUE(waitLoaded());
    shell::frmTerminal& w = main();
    EXPECT_TRUE(w.f[1]->isVisible());
    EXPECT_TRUE(w.f[2]->isVisible());
    for (int k = 3; k <= 9; ++k) EXPECT_FALSE(w.f[k]->isVisible()) << k;
    w.f[1]->trigger();
    EXPECT_TRUE(fakes->log.contains("logReading.OpenLog_open(/data/a&b.txt)"));
}

// The tick and the stored text are separate results. For "9" and "abc" entry 2 is ticked, yet the
// store keeps "9" and "abc"; for "5" and "0" both agree.
TEST_F(MainWindowLoad, StoredPriorityIsAppliedAndWrittenBack) {
    struct Case {
        const char* stored;
        int ticked;
        const char* written;
    };
    const Case cases[] = {{"5", 5, "5"}, {"0", 0, "0"}, {"9", 2, "9"}, {"abc", 2, "abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Destroys the window of the previous case before the new setting is written, so each
        // start reads the value of its own row.
        windows.reset();
        write("Settings", "Priority", c.stored);
        start();
        ASSERT_TRUE(waitLoaded());
        // Comparing with i == c.ticked checks the set tick and the five cleared ones in one go.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(main().mnuPriority[i]->isChecked(), i == c.ticked);
        EXPECT_EQ(read("Settings", "Priority").toStdString(), c.written);
    }
}

TEST_F(MainWindowLoad, AutostartOptionWritesTheAutostartLauncher) {
    write("Options", "Autostart", "1");
    start();
    ASSERT_TRUE(waitLoaded());
    const QString launcher = context->registry.autostartFilePath("Orvane Autostart");
    // An empty path would mean that there is no place for the launcher, and opening it below would
    // fail with a less helpful message.
    ASSERT_FALSE(launcher.isEmpty());
    QFile f(launcher);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << launcher.toStdString();
    // The launcher has to name the program by its full path in the program folder, not by its bare
    // name.
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QDir(programFolder()).filePath("Orvane")));
}

// The window must cope with having no neighbours at all: the load still ends, and entries that
// depend on one are disabled instead of failing when clicked.
TEST_F(MainWindowLoad, WithoutServicesTheirEntriesStayDisabledAndTheLoadEnds) {
    const shell::MainWindowServices none;
    start(-1, &none);
    ASSERT_TRUE(waitLoaded());
    shell::frmTerminal& w = main();
    for (QAction* a :
         {w.mnuNewLog,       w.mnuOpenLog,     w.mnuSaveAs,       w.mnuCloseLog,     w.mnuShortCut,
          w.mnuExportLog,    w.mnuPrintReport, w.mnuPrinter,      w.mnuReadINI,      w.mnuWriteINI,
          w.mnuLoadEVT,      w.mnuTiming,      w.mnuLoadAdvanced, w.mnuEditAdvanced, w.mnuHWsearch,
          w.mnuStartOptions, w.mnuRecord,      w.mnuPlay,         w.mnuOversampling, w.mnuGraph,
          w.mnuShowFit,      w.mnuEditSCT,     w.mnuEditADF}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }
    for (const QString& key : shell::frmTerminal::toolButtonKeys()) {
        EXPECT_FALSE(w.toolButton(key)->isEnabled()) << key.toStdString();
    }
    // Entries of the shell itself stay usable.
    for (QAction* a : {w.mnuMenu, w.mnuTileHorizontal, w.cHelp, w.mnuSysInfo, w.m99, w.mnuFileExit,
                       w.mnuPriority[0]}) {
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    // The load waits on this flag, so without a script service something else must leave it false,
    // or the load would never end.
    EXPECT_FALSE(context->state.ScriptWindowLoading);
    // The second stage keeps them disabled.
    windows->splash().go();
    // Stage two must not switch entries on without asking whether their service exists.
    EXPECT_FALSE(w.mnuNewLog->isEnabled());
    EXPECT_FALSE(w.f[1]->isEnabled());
}

// --- Program check of the data servers ---

struct ServerCase {
    const char* name;
    const char* primary;
    const char* additional;
    const char* third;
    std::vector<std::string> opened;
    std::vector<std::string> messages;  // the message's first line
    // Both After values are compared twice, with the names in memory and with those in the store,
    // so a removal that reaches just one of them fails.
    const char* additionalAfter;
    const char* thirdAfter;
    // Follows the additional server alone. It is true for a found or remote one, and false for
    // "none", an empty name or a missing program.
    bool hasAdditional;
};

TEST_F(MainWindowLoad, ChecksTheDataServerProgramsByName) {
    // Three files that differ in one respect each. "Foo" is found as tcpFoo.exe, tcpPlain exists
    // but cannot be executed, and xyzBar lacks the tcp prefix, so looking for "Bar" finds nothing.
    makeProgram("tcpFoo.exe");
    makeProgram("tcpPlain", false);
    makeProgram("xyzBar");
    // A missing additional or third server is replaced by "none", while an empty name stays empty
    // and gives no message. Take "Gone": tcpGone is not there, so one message appears, nothing is
    // started, and both memory and store end at "none".
    const ServerCase cases[] = {
        {"primary and additional found",
         "Ryx_Server",
         "Foo",
         "none",
         {"dataServers.OpenServer(Ryx_Server)", "dataServers.OpenServer(Foo)"},
         {},
         "Foo",
         "none",
         true},
        {"remote servers are neither looked for nor started",
         "Remote",
         "Remote",
         "Remote",
         {},
         {},
         "Remote",
         "Remote",
         true},
        {"case of a letter differs",
         "ryx_Server",
         "none",
         "none",
         {},
         {"Serverapplication  tcpryx_Server.exe"},
         "none",
         "none",
         false},
        {"missing additional is removed for good",
         "Remote",
         "Gone",
         "none",
         {},
         {"Additional Serverapplication  tcpGone.exe"},
         "none",
         "none",
         false},
        {"missing third server has the additional prefix",
         "Remote",
         "",
         "Gone3",
         {},
         {"Additional Serverapplication  tcpGone3.exe"},
         "",
         "none",
         false},
        {"not executable",
         "Plain",
         "none",
         "none",
         {},
         {"Serverapplication  tcpPlain.exe"},
         "none",
         "none",
         false},
        {"other prefix than tcp",
         "Bar",
         "none",
         "none",
         {},
         {"Serverapplication  tcpBar.exe"},
         "none",
         "none",
         false},
        {"path in the name is refused",
         "../tcpRyx_Server",
         "none",
         "none",
         {},
         {"Serverapplication  tcp../tcpRyx_Server.exe"},
         "none",
         "none",
         false},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        windows.reset();
        // The log and the dialogs are shared by the rows. Without clearing both, a row would also
        // be compared with the calls and messages of the rows before it.
        fakes->log.calls.clear();
        dialogs = platform::ScriptedDialogs();
        // The names are set in memory as well as in the store, because the check reads or changes
        // both and the results are compared in both places.
        context->servers.PrimaryServer = QLatin1String(c.primary);
        context->servers.AdditionalServer = QLatin1String(c.additional);
        context->servers.ThirdServer = QLatin1String(c.third);
        context->store.write("Options", "OrvaneDataServer", QLatin1String(c.additional));
        context->store.write("Options", "Server3", QLatin1String(c.third));
        start();
        ASSERT_TRUE(waitLoaded());
        // Filters the log down to server starts; the rest of the load's calls are covered by the
        // order test.
        EXPECT_EQ(fakes->log.matching({"dataServers.OpenServer"}), c.opened);
        std::vector<std::string> firstLines;
        // The first line differs by row and is collected for comparison. The rest is the same for
        // each message and is checked on the spot.
        for (const QString& m : dialogs.messageTexts()) {
            firstLines.push_back(m.section('\n', 0, 0).toStdString());
            EXPECT_TRUE(m.endsWith("\n\nPlease check your settings in Extras\\Options Menu."));
            EXPECT_TRUE(m.contains("not found in directory " + programFolder() + " !"));
        }
        EXPECT_EQ(firstLines, c.messages);
        EXPECT_EQ(context->servers.AdditionalServer.toStdString(), c.additionalAfter);
        EXPECT_EQ(context->servers.ThirdServer.toStdString(), c.thirdAfter);
        EXPECT_EQ(read("Options", "OrvaneDataServer").toStdString(), c.additionalAfter);
        EXPECT_EQ(read("Options", "Server3").toStdString(), c.thirdAfter);
        EXPECT_EQ(context->state.HasAdditional, c.hasAdditional);
    }
}

// The name becomes part of a file name after "tcp", so a separator would turn it into a path
// leading out of the program folder. Both kinds of slash are refused, as are ".." and the empty
// name.
TEST(DataServerProgram, NameRules) {
    EXPECT_FALSE(shell::isAcceptableServerName(""));
    EXPECT_FALSE(shell::isAcceptableServerName("a/b"));
    EXPECT_FALSE(shell::isAcceptableServerName("a\\b"));
    EXPECT_FALSE(shell::isAcceptableServerName(".."));
    EXPECT_TRUE(shell::isAcceptableServerName("Ryx_Server"));
    // The prefix passed in already carries "tcp", and the message adds ".exe" itself. That is why
    // the row for Plain expects tcpPlain.exe although the file has no extension.
    EXPECT_EQ(shell::missingServerMessage("Serverapplication  tcp", "X", "/opt/o"),
              "Serverapplication  tcpX.exe\nnot found in directory /opt/o !\n\n"
              "Please check your settings in Extras\\Options Menu.");
}

// A notice stands in a panel for a while; then the text it replaced comes
// back, unless the panel was given another text meanwhile.
TEST(StatusPanelNotice, GivesBackTheTextItReplaced) {
    shell::StatusPanel panel(QStringLiteral("Status"));
    panel.setText(QStringLiteral("Recording"));
    panel.showNotice(QStringLiteral("first"), 30);
    // Starts while the first notice still stands. The text to give back must remain "Recording";
    // saving the current text again would bring back "first".
    panel.showNotice(QStringLiteral("second"), 30);
    EXPECT_EQ(panel.text(), QStringLiteral("second"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.text() == QStringLiteral("Recording"); }, 5000));

    // Sets up the opposite case: the text changes while a notice stands, so the end of the notice
    // must not put "Recording" back over "Stopped".
    panel.showNotice(QStringLiteral("third"), 30);
    panel.setText(QStringLiteral("Stopped"));
    // A notice started later with the same time ends after the first one.
    shell::StatusPanel later(QStringLiteral("Later"));
    later.showNotice(QStringLiteral("notice"), 30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.text().isEmpty(); }, 5000));
    EXPECT_EQ(panel.text(), QStringLiteral("Stopped")) << "a newer text stays";
}

}  // namespace
