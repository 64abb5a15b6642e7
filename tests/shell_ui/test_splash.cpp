/*
 * Checks the splash window in its two roles: as the start window, which runs the second stage of
 * the start, and as the about box. Tests set the command line state and the stored options first,
 * then call start() and wait for the main window and the second stage. The results are read from
 * the calls the fakes recorded and from the windows. The second stage decides which LOG file to
 * open or create and whether to record, and it must run once per start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "shell/machine_registry.h"
#include "shell/status_panel_bar.h"
#include "tests/shell_ui/shell_fixture.h"

using shelltest::ShellFixture;
using ::testing::ElementsAre;

namespace {

using SplashWindow = ShellFixture;

// One start of the program and the calls expected from it. The calls are compared in order, after
// filtering for LOG file and recording calls.
struct StageCase {
    const char* name;
    const char* logFileName;  // from the command line
    bool newLog;              // "/n"
    bool record;              // "/s"
    const char* option;       // "LOG File"; nullptr: absent
    bool logAlreadyOpen;
    std::vector<std::string> calls;
};

// A name from the command line beats the option: "/d/run1.txt" with "/n" is created even under
// option "0", and without "/n" it is read back even under option "1". Without a name, an absent
// option acts like "1". Recording is decided separately, so "/s" with option "0" gives
// Record_Click alone, and after an unnamed file it comes last.
TEST_F(SplashWindow, SecondStageOpensOrCreatesTheLogFileAsAsked) {
    const std::string unnamed = "/unnamed-folder/unnamed3.txt";
    const StageCase cases[] = {
        {"no LOG file named, option absent: a new unnamed file",
         "",
         false,
         false,
         nullptr,
         false,
         {"logFiles.setUnnamedLogFile(" + unnamed + ")",
          "logFiles.makeNewLOGFile(" + unnamed + ")"}},
        {"option 1",
         "",
         false,
         false,
         "1",
         false,
         {"logFiles.setUnnamedLogFile(" + unnamed + ")",
          "logFiles.makeNewLOGFile(" + unnamed + ")"}},
        {"option 0: no LOG file", "", false, false, "0", false, {}},
        {"option 2: the New command asks",
         "",
         false,
         false,
         "2",
         false,
         {"logFiles.mnuNewLog_Click"}},
        {"named with /n: created new",
         "/d/run1.txt",
         true,
         false,
         "0",
         false,
         {"logFiles.makeNewLOGFile(/d/run1.txt)"}},
        {"named without /n: read back",
         "/d/run1.txt",
         false,
         false,
         "1",
         false,
         {"logReading.OpenLog_open(/d/run1.txt)"}},
        {"/s with option 0 still records",
         "",
         false,
         true,
         "0",
         false,
         {"acquisition.Record_Click"}},
        {"/s after the unnamed file",
         "",
         false,
         true,
         nullptr,
         false,
         {"logFiles.setUnnamedLogFile(" + unnamed + ")", "logFiles.makeNewLOGFile(" + unnamed + ")",
          "acquisition.Record_Click"}},
        {"LOG file already open: nothing but the pane", "/d/run1.txt", true, true, "1", true, {}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The windows of the previous case go before the state and the options change for the next
        // start.
        windows.reset();
        fakes->log.calls.clear();
        fakes->logFiles.open = c.logAlreadyOpen;
        shell::ProgramState& st = context->state;
        st.LogFileName = QLatin1String(c.logFileName);
        st.NewLogFlag = c.newLog;
        st.StartRecordFlag = c.record;
        if (c.option) {
            write("Options", "LOG File", QLatin1String(c.option));
        } else {
            // Removes the whole section, since the case is about a key that is absent, not one
            // that is empty.
            context->store.deleteSection("Options");
        }
        // Hidden hardware pane, checked below for every case, including the one where the LOG file
        // is already open.
        write("Settings", "Show Hardware", "0");
        bool splashHiddenDuringDialog = false;
        // Set again for each case, because it holds a reference to that case's local variable.
        // Only option "2" brings it into play.
        fakes->log.hooks["logFiles.mnuNewLog_Click"] = [&] {
            // True only for a splash that is loaded but hidden; one already unloaded would count
            // as a failure.
            splashHiddenDuringDialog =
                windows->splashIfLoaded() && !windows->splashIfLoaded()->isVisible();
        };

        start(1);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(waitSecondStage());
        EXPECT_EQ(fakes->log.matching({"logFiles.", "logReading.", "acquisition.Record_Click"}),
                  c.calls);
        EXPECT_FALSE(main().pbHW->isVisible());
        if (!c.logAlreadyOpen) {
            EXPECT_TRUE(main().isEnabled());
            EXPECT_FALSE(st.SettingsChanged);
        }
        if (c.option && QLatin1String(c.option) == QLatin1String("2")) {
            EXPECT_TRUE(splashHiddenDuringDialog);
        }
        // Selects the cases that end without a LOG file: option "0" and an empty name. The "/n"
        // case also has option "0" but names a file, so it is left out.
        if (c.option && QLatin1String(c.option) == QLatin1String("0") && !c.logFileName[0]) {
            // The LOG file commands in their state for no open LOG file.
            EXPECT_TRUE(main().mnuNewLog->isEnabled());
            EXPECT_TRUE(main().mnuOpenLog->isEnabled());
            EXPECT_FALSE(main().mnuCloseLog->isEnabled());
            EXPECT_TRUE(main().toolButton("NewLogFile")->isEnabled());
            EXPECT_TRUE(main().toolButton("OpenLogFile")->isEnabled());
            EXPECT_FALSE(main().toolButton("CloseLogFile")->isEnabled());
        }
    }
}

// "/n" naming a file that exists (and its first free form too) leaves it as
// it is: the new LOG file takes the next free name, and the status bar says
// which.
TEST_F(SplashWindow, NewLogOnAnExistingFileTakesTheNextFreeName) {
    // With run1.txt and run1(1).txt both present, the search has to pass the first numbered name
    // and arrive at run1(2).txt.
    const QString existing = QDir(programFolder()).filePath("run1.txt");
    for (const QString& name : {existing, QDir(programFolder()).filePath("run1(1).txt")}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Created: kept\r\n");
    }
    shell::ProgramState& st = context->state;
    st.LogFileName = existing;
    st.NewLogFlag = true;
    start(1);
    ASSERT_TRUE(waitSecondStage());
    const QString taken = QDir(programFolder()).filePath("run1(2).txt");
    EXPECT_EQ(fakes->log.matching({"logFiles.makeNewLOGFile"}),
              std::vector<std::string>{"logFiles.makeNewLOGFile(" + taken.toStdString() + ")"});
    const QString status = main().sbrStatus->panel("Status")->text();
    // The text must name the file that was asked for and end with the one that was taken.
    EXPECT_TRUE(status.contains(existing) && status.endsWith(taken)) << status.toStdString();
}

TEST_F(SplashWindow, MainWindowIsDisabledUntilTheSecondStage) {
    start();
    ASSERT_TRUE(waitLoaded());
    // The main window is disabled some time after it is loaded, so this waits for the change and
    // does not read it at once.
    ASSERT_TRUE(testsupport::waitFor([&] { return !main().isEnabled(); }));
    ASSERT_NE(windows->splashIfLoaded(), nullptr);
    EXPECT_EQ(windows->splash().Info->text(), "Initializing environment...");
    EXPECT_TRUE(windows->splash().Timer1.isActive());
    EXPECT_EQ(read("Settings", "Version"), shell::frmSplash::versionText());
}

// The hook stands for a tick that arrives while the New command's dialog is open. If go() did not
// hold off a second run, it would call the command again and reach this hook again, without end.
TEST_F(SplashWindow, RunsTheSecondStageOnlyOnce) {
    int dialogs = 0;
    fakes->log.hooks["logFiles.mnuNewLog_Click"] = [&] {
        ++dialogs;
        // The timer ticks again while the stage waits in its dialog.
        windows->splash().go();
    };
    write("Options", "LOG File", "2");
    start(1);
    ASSERT_TRUE(waitSecondStage());
    EXPECT_EQ(dialogs, 1);
}

// Typing a character on the splash enables the main window early and shows the OK button. Leaving
// by OK before the timer skips the LOG file work, although the absent option would otherwise make
// an unnamed file.
TEST_F(SplashWindow, AKeyDuringTheStartHandsTheProgramToTheUser) {
    start();
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(testsupport::waitFor([&] { return !main().isEnabled(); }));
    shell::frmSplash& splash = windows->splash();
    QTest::keyClick(&splash, Qt::Key_A);
    EXPECT_TRUE(main().isEnabled());
    EXPECT_TRUE(splash.OK->isVisible());
    // A key that types nothing is no character key.
    QTest::keyClick(&splash, Qt::Key_Shift);
    // The Shift press must not have closed the splash; the reference used next depends on it still
    // being loaded.
    ASSERT_NE(windows->splashIfLoaded(), nullptr);
    splash.OK->click();
    ASSERT_TRUE(waitSecondStage());
    // Closed before its timer: no LOG file and no recording from the start.
    EXPECT_TRUE(fakes->log.matching({"logFiles.", "acquisition.Record_Click"}).empty());
}

TEST_F(SplashWindow, AboutBoxWritesTheRegistryAgainWithoutLoadingTheMainWindowAgain) {
    start(1);
    ASSERT_TRUE(waitSecondStage());
    // Taken before the about box opens, so that a second loading of the main window would raise
    // the count.
    const int loads = int(fakes->log.matching({"environment.loadTreeImages"}).size());
    // Deleted so that the value found later can only have been written by opening the about box.
    context->registry.DeleteRegValue(shell::RegistryRoot::HKEY_LOCAL_MACHINE, "Software\\Orvane",
                                     "Version");
    main().m99->trigger();
    ASSERT_NE(windows->splashIfLoaded(), nullptr);
    shell::frmSplash& about = windows->splash();
    EXPECT_TRUE(about.allow_unload);
    EXPECT_TRUE(about.OK->isVisible());
    EXPECT_TRUE(about.Info->text().isEmpty());
    EXPECT_EQ(about.lblVersion->text(), shell::frmSplash::versionText());
#ifdef Q_OS_LINUX
    EXPECT_EQ(about.lblPlatform->text(), "for Linux");
#endif
    // The fallback text makes a value that was not written show up as such in the failure message.
    EXPECT_EQ(context->registry
                  .value(shell::RegistryRoot::HKEY_LOCAL_MACHINE, "Software\\Orvane", "Version")
                  .value_or("<absent>"),
              shell::frmSplash::versionNumbers());
    EXPECT_EQ(context->registry
                  .value(shell::RegistryRoot::HKEY_LOCAL_MACHINE, "Software\\Orvane", "Directory")
                  .value_or("<absent>"),
              programFolder());
    // With the timer stopped the about box cannot start the second stage, which is why the count
    // of new LOG files stays at one below.
    EXPECT_FALSE(about.Timer1.isActive());
    // A click on its background closes it.
    QTest::mouseClick(&about, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(waitSecondStage());
    EXPECT_EQ(int(fakes->log.matching({"environment.loadTreeImages"}).size()), loads);
    EXPECT_EQ(fakes->log.matching({"logFiles.makeNewLOGFile"}).size(), 1u);
}

}  // namespace
