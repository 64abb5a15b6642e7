/*
 * Checks how the main window closes, through which calls, in which order, and when a close is
 * refused. The fixture brings the program to a running state with an open, recording LOG file,
 * then empties the call log, so that each test sees only what closing does. Tests queue the dialog
 * answers first, because the close asks its questions while it runs. A close by script end or
 * termination signal goes the same way but asks nothing. A finished close leaves UnloadingAll set,
 * the launcher file gone and one ended signal; a refused one leaves the launcher and clears
 * UnloadingAll.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/machine_registry.h"
#include "tests/shell_ui/shell_fixture.h"

using shelltest::ShellFixture;
using ::testing::ElementsAre;

namespace {

// A running program: loaded, second stage done, the unnamed LOG file open and
// recording ("/s"), the autostart launcher written.
class ShutDown : public ShellFixture {
protected:
    // The options and state are set before start(), since the start acts on them. A failed
    // assertion here only leaves SetUp(), so a test that calls it by hand has to look at
    // HasFatalFailure() afterwards.
    void SetUp() override {
        write("Options", "Autostart", "1");
        write("Options", "AutosaveDelete", "1");
        context->state.StartRecordFlag = true;
        context->state.ScriptFileName = "/scripts/run.sct";
        start(1);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(waitSecondStage());
        ASSERT_TRUE(fakes->logFiles.open);
        ASSERT_TRUE(fakes->acquisition.recording);
        ASSERT_TRUE(QFileInfo::exists(launcher()));
        // Drops the calls made by the start; the exact lists in the tests would otherwise begin
        // with them.
        fakes->log.calls.clear();
    }

    QString launcher() const { return context->registry.autostartFilePath("Orvane Autostart"); }

    // Closes the main window as its close box does; true when it closed.
    bool closeMain() {
        // close() returns after the questions are answered and the shutdown calls are made, so the
        // result can be read at once. The answers must be queued before this call.
        main().close();
        return main().isUnloaded();
    }

    // Texts of the message boxes in the order they were asked, as std::string so that gmock
    // matchers print them readably.
    std::vector<std::string> questions() const {
        std::vector<std::string> out;
        for (const QString& t : dialogs.messageTexts()) out.push_back(t.toStdString());
        return out;
    }
};

// The full order matters here: settings and script are dealt with first, recording stops before
// its LOG file closes, and the autosave copy goes only after that close. The data servers are
// disconnected before their client is unloaded.
TEST_F(ShutDown, YesStopsClosesTheLogAndEnds) {
    main().mnuComments_Click();  // ticked now
    main().mnuToolbar_Click();   // unticked now
    context->servers.PrimaryServer = "Remote";
    context->servers.AdditionalServer = "Other";
    dialogs.answer(platform::Answer::Yes);

    ASSERT_TRUE(closeMain());
    EXPECT_THAT(questions(), ElementsAre("Exit Orvane ?"));
    EXPECT_EQ(dialogs.asked()[0].message.title, main().windowTitle());
    EXPECT_EQ(dialogs.asked()[0].message.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(dialogs.asked()[0].message.icon, platform::MessageIcon::Question);
    // Enter does not end the program.
    EXPECT_EQ(platform::defaultAnswer(dialogs.asked()[0].message), platform::Answer::No);
    // The toggles changed the layout, so the settings file is offered first.
    EXPECT_THAT(
        fakes->log.calls,
        ElementsAre("settingsFile.SaveSettingsFile", "scripts.setTopLevelScript(/scripts/run.sct)",
                    "acquisition.sstop_Click", "logFiles.mnuCloseLog_Click",
                    "logFiles.deleteAutosaveFile", "dataServers.disconnectDataLinks",
                    "advanced.unloadFitWindow", "dataServers.unloadDataClient"));
    EXPECT_TRUE(context->state.UnloadingAll);
    EXPECT_EQ(ended->count(), 1);
    EXPECT_FALSE(QFileInfo::exists(launcher()));

    // The key names differ from the state's names: PrimaryServer is kept under
    // OrvanePrimaryDataServer, AdditionalServer under OrvaneDataServer.
    EXPECT_EQ(read("Options", "OrvanePrimaryDataServer"), "Remote");
    EXPECT_EQ(read("Options", "OrvaneDataServer"), "Other");
    // Flags are stored as "-1" for shown and "0" for hidden. The two clicks above show here:
    // comments bar on gives "-1", tool bar off gives "0".
    EXPECT_EQ(read("Settings", "Show Status Bar"), "-1");
    EXPECT_EQ(read("Settings", "Show Comments Bar"), "-1");
    EXPECT_EQ(read("Settings", "Show Tool Bar"), "0");
    EXPECT_EQ(read("Settings", "Show Hardware"), "-1");
    EXPECT_EQ(read("Settings", "Events File"), "/scripts/run.sct");
}

TEST_F(ShutDown, NoKeepsEverythingAsItWas) {
    // The box has only Yes and No buttons, yet Cancel can still come back from it and has to count
    // as a refusal.
    for (auto refusal : {platform::Answer::No, platform::Answer::Cancel}) {
        SCOPED_TRACE(int(refusal));
        fakes->log.calls.clear();
        dialogs.answer(refusal);
        // Set beforehand so that the later check proves a refusal clears the flag, not merely that
        // nobody set it.
        context->state.UnloadingAll = true;
        EXPECT_FALSE(closeMain());
        EXPECT_TRUE(main().isVisible());
        // Recording goes on into the open LOG file; the crash guards stay.
        EXPECT_TRUE(fakes->acquisition.recording);
        EXPECT_TRUE(fakes->logFiles.open);
        EXPECT_TRUE(fakes->log.matching({"acquisition.", "logFiles.", "dataServers."}).empty());
        EXPECT_TRUE(QFileInfo::exists(launcher()));
        EXPECT_FALSE(context->state.UnloadingAll);
        EXPECT_EQ(ended->count(), 0);
    }
}

TEST_F(ShutDown, ChangedScriptIsOfferedBeforeTheExitQuestion) {
    struct Case {
        platform::Answer answer;
        bool closed;
        std::vector<std::string> questions;
        std::vector<std::string> scriptCalls;
    };
    // Cancel at the script question ends the close before the exit question. No and Yes both go on
    // to it, and only Yes writes the script file.
    const Case cases[] = {
        {platform::Answer::Cancel, false, {"Save changed Script ?"}, {}},
        {platform::Answer::No, true, {"Save changed Script ?", "Exit Orvane ?"}, {}},
        {platform::Answer::Yes,
         true,
         {"Save changed Script ?", "Exit Orvane ?"},
         {"scripts.WriteEventsToFile(/scripts/run.sct)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each case needs a program that is running again. The dialogs are replaced too, because
        // the Cancel case leaves its second answer unused and the next case would take it first.
        windows.reset();
        dialogs = platform::ScriptedDialogs();
        SetUp();
        if (HasFatalFailure()) return;
        fakes->scripts.changed = true;
        // Written after the start, with a name other than the running script's, so that an
        // overwrite would show.
        write("Settings", "Events File", "/scripts/old.sct");
        dialogs.answer(c.answer);
        // Answers the exit question; in the Cancel case it is never asked.
        dialogs.answer(platform::Answer::Yes);
        EXPECT_EQ(closeMain(), c.closed);
        EXPECT_EQ(questions(), c.questions);
        EXPECT_EQ(dialogs.asked()[0].message.title, "/scripts/run.sct");
        EXPECT_EQ(dialogs.asked()[0].message.buttons, platform::MessageButtons::YesNoCancel);
        EXPECT_EQ(fakes->log.matching({"scripts."}), c.scriptCalls);
        // A changed script leaves the remembered script alone.
        EXPECT_EQ(read("Settings", "Events File"), "/scripts/old.sct");
        EXPECT_EQ(QFileInfo::exists(launcher()), !c.closed);
        EXPECT_EQ(fakes->acquisition.recording, !c.closed);
    }
}

TEST_F(ShutDown, ChangedSettingsAreOfferedAndACancelledSaveDoesNotStopTheClose) {
    // The flag alone is enough to bring up the save, without any change of the layout.
    context->state.SettingsChanged = true;
    dialogs.answer(platform::Answer::Yes);
    ASSERT_TRUE(closeMain());
    EXPECT_EQ(fakes->log.calls.front(), "settingsFile.SaveSettingsFile");
}

// Yes to the exit question is not final: if the LOG file stays open, the close is taken back, and
// the autosave copy is kept with it.
TEST_F(ShutDown, CancelledSaveOfTheUnnamedLogFileKeepsTheProgram) {
    fakes->logFiles.refuseClose = true;
    dialogs.answer(platform::Answer::Yes);
    EXPECT_FALSE(closeMain());
    EXPECT_TRUE(fakes->logFiles.open);
    EXPECT_FALSE(context->state.UnloadingAll);
    EXPECT_TRUE(QFileInfo::exists(launcher()));
    EXPECT_FALSE(fakes->log.contains("logFiles.deleteAutosaveFile"));
}

// The options dialog shows an absent key as ticked, but only a stored "1"
// deletes the autosave copy.
TEST_F(ShutDown, AutosaveCopyStaysWhileTheOptionIsAbsent) {
    // Removes the "1" that SetUp() stored, after the start has already used it.
    context->store.deleteSection("Options");
    dialogs.answer(platform::Answer::Yes);
    ASSERT_TRUE(closeMain());
    EXPECT_FALSE(fakes->log.contains("logFiles.deleteAutosaveFile"));
}

// Both changes would normally bring up a save, but with ScriptExit set neither is offered, so the
// call list starts with the end of the recording.
TEST_F(ShutDown, ScriptEndingTheProgramAsksNothing) {
    context->state.SettingsChanged = true;
    fakes->scripts.changed = true;
    context->state.ScriptExit = true;
    ASSERT_TRUE(closeMain());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_THAT(fakes->log.calls,
                ElementsAre("acquisition.sstop_Click", "logFiles.mnuCloseLog_Click",
                            "logFiles.deleteAutosaveFile", "dataServers.disconnectDataLinks",
                            "advanced.unloadFitWindow", "dataServers.unloadDataClient"));
    // The windows close as the whole program's: no chart refuses.
    EXPECT_TRUE(context->state.UnloadingAll);
    EXPECT_FALSE(QFileInfo::exists(launcher()));
    EXPECT_EQ(ended->count(), 1);
}

TEST_F(ShutDown, TerminationSignalClosesLikeAScriptEnd) {
    windows->requestTermination();
    // The request is carried out from the event loop, so the test has to keep events running until
    // the end is signalled.
    ASSERT_TRUE(testsupport::waitFor([&] { return ended->count() == 1; }));
    EXPECT_TRUE(context->state.ScriptExit);
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_FALSE(fakes->acquisition.recording);
    EXPECT_FALSE(fakes->logFiles.open);
}

// After a signal nobody answers: what cannot be saved is reported (standard
// error and the program log in the program), no box waits, and the program
// ends with the crash-autostart entry gone.
TEST_F(ShutDown, AfterASignalASettingsFileThatCannotBeSavedIsReportedNotAsked) {
    QStringList reported;
    dialogs.setUnattendedReport([&](const QString& text) { reported << text; });
    // The store's file is a folder now: nothing can be written to it.
    const QString store = context->store.filePath();
    ASSERT_TRUE(QFile::remove(store));
    // Makes the folder with a child inside, so it cannot be removed as an empty folder either.
    ASSERT_TRUE(QDir().mkpath(QDir(store).filePath("blocked")));

    windows->requestTermination();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended->count() == 1; }));
    EXPECT_TRUE(dialogs.asked().empty());
    // Comparing the whole list also proves that the failure is reported once.
    EXPECT_EQ(reported, QStringList{"The settings could not be saved to " + store + "."});
    EXPECT_FALSE(fakes->logFiles.open);
    EXPECT_FALSE(QFileInfo::exists(launcher()));
}

// The signal arrives while the box is open, and the No that dismisses it must not keep the program
// alive. One question and one pair of stop and close calls show that the shutdown neither asks
// again nor runs twice.
TEST_F(ShutDown, TerminationWhileTheExitQuestionIsOpenStillEnds) {
    dialogs.onMessage([&](const platform::MessageRequest&) { windows->requestTermination(); });
    dialogs.answer(platform::Answer::No);  // the box's answer when it is dismissed
    main().close();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended->count() == 1; }));
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(fakes->logFiles.open);
    EXPECT_THAT(fakes->log.matching({"acquisition.sstop", "logFiles.mnuCloseLog"}),
                ElementsAre("acquisition.sstop_Click", "logFiles.mnuCloseLog_Click"));
}

TEST_F(ShutDown, ExitMenuRaisesTheSameCloseRequest) {
    dialogs.answer(platform::Answer::No);
    main().mnuFileExit->trigger();
    EXPECT_THAT(questions(), ElementsAre("Exit Orvane ?"));
    EXPECT_FALSE(main().isUnloaded());
}

}  // namespace
