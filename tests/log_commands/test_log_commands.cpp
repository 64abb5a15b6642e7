/*
 * Runs the LOG file commands New, Close and Save as, and the list of recent files, on real files
 * in a temporary folder, while scripted dialogs give the answers. A test queues its answers before
 * it calls the command, then compares places that must agree: the files on disk, the recent list
 * in the settings store, the menus and caption of the main window, and the dialogs shown. Rows are
 * written through the same log writer that the commands open and close, so the counters in the
 * files show whether a row was lost, doubled or put in the wrong file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cctype>
#include <memory>
#include <ostream>

#include "platform/dialogs.h"
#include "recording/comments_journal.h"
#include "recording/comments_table.h"
#include "recording/log_commands.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "shell/app_context.h"
#include "shell/codepage.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/status_panel_bar.h"
#include "tests/recording/recording_fakes.h"
#include "tests/support/test_support.h"

// gtest finds this function by argument-dependent lookup, so it must stand in the namespace of
// QString, which is not the global one in a Qt built with a namespace; the two macros follow that
// setting. A failed comparison then prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

using namespace recording;
using platform::Answer;
using platform::ScriptedDialogs;

namespace {

// A file that cannot be opened reads as empty, so a test that cares whether the file is there has
// to ask QFileInfo::exists.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes both line ends, \r\n and \n. The split leaves an empty piece behind the final line end,
// and just that one is dropped: "a\r\nb\r\n" gives two lines, while a blank line further up stays
// and counts.
QList<QByteArray> linesOf(const QString& path) {
    QList<QByteArray> lines = readFile(path).split('\n');
    for (QByteArray& l : lines) {
        if (l.endsWith('\r')) l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The counters (first field) of the data lines, in file order.
QList<int> counters(const QString& path) {
    QList<int> out;
    for (const QByteArray& line : linesOf(path)) {
        // The comments in the trailer begin with a digit too: "0.5\tnote\t255" would add a counter
        // 0, so reading ends at the trailer's first line.
        if (line.startsWith("[Comme")) break;
        // Skips the lines above the data, which begin with a letter. The cast matters, as isdigit
        // is undefined for the negative values that bytes above 127 have where char is signed.
        if (line.isEmpty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
        out << line.left(line.indexOf('\t')).toInt();
    }
    return out;
}

struct FakeComments : LogComments {
    int resets = 0;
    QString current = QStringLiteral("comment text");
    void resetComments() override {
        ++resets;
        current.clear();
    }
    QString currentCommentText() const override { return current; }
};

// The comments of the trailer: one comment, so the trailer shows in the file.
struct OneComment : CommentSource {
    int CommentCount() const override { return 1; }
    QString Comment(int, int field) const override {
        // Field 0, field 1 and any other field, joined by tabs in the file: the trailer gets the
        // line "0.5\tnote\t255" that the Close test looks for.
        return field == 0   ? QStringLiteral("0.5")
               : field == 1 ? QStringLiteral("note")
                            : QStringLiteral("255");
    }
    int CurrentComment() const override { return 1; }
};

// Only there so that the main window serves Record and Play.
struct IdleAcquisition : shell::AcquisitionService {
    void Record_Click() override {}
    void Play_Click() override {}
    void Pause_Click() override {}
    void sstop_Click() override {}
    void set_dtget() override {}
    void mnuOversampling_Click() override {}
};

class LogCommandsTest : public ::testing::Test {
protected:
    LogCommandsTest() {
        // The row step gets its services first. The windows take the commands as their LOG file
        // service, and the commands get the main window last, because terminal() needs the windows
        // built; the two sides know each other only after that final call.
        RowStepServices services;
        services.charts = &charts;
        services.hardware = &hardware;
        services.trailer.comments = &trailerComments;
        rows.setServices(services);
        shell::MainWindowServices sv;
        sv.logFiles = &commands;
        sv.acquisition = &acquisitionService;
        windows = std::make_unique<shell::ShellWindows>(context, sv, dialogs, folder.path());
        commands.setMainWindow(&windows->terminal());
    }
    ~LogCommandsTest() override {
        // The windows go first, while the commands and dialogs they were given are still alive.
        // The deletions they posted are then carried out here and not during the next test.
        windows.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    shell::frmTerminal& main() { return windows->terminal(); }
    QString path(const QString& name) const { return folder.filePath(name); }
    QString panel(shell::StatusPanelBar* bar, const char* key) {
        return bar->panel(QString::fromLatin1(key))->text();
    }
    QString entry(int k) { return context.store.read("LOG File List", QString::number(k), ""); }

    // One received row: its data line goes to the open LOG file (or waits
    // for it while the file refuses lines).
    void writeRow() {
        // The next row after the buffer's last, one second further on (row 30 is at 0.5 min), with
        // its own number as value. Counts is raised apart from the buffer's rows and becomes the
        // counter in the file, so setting Rows back to 0 does not by itself restart the counters.
        const int r = buffer->Rows() + 1;
        buffer->setRowTime(r, float(r) / 60.0f);
        buffer->setRawData(1, 1, r, float(r));
        buffer->setRows(r);
        ++acquisition.Counts;
        // While failing is set, the writer has to return false. A failed ASSERT leaves just this
        // helper, so the calling test still goes on.
        ASSERT_EQ(log.writeDataLine(*buffer, r, acquisition.Counts, 1, 0), !log.failing);
    }
    // The start stage's unnamed LOG file.
    QString makeUnnamed() {
        const QString p =
            unnamedLogPath(commands.unnamedLogFolder(), commands.NextFreeUnnamedFile());
        // Registering the path is what makes this the unnamed file, which Close may discard or ask
        // about. It comes before the file is made, so the commands know it as unnamed from the
        // start.
        commands.setUnnamedLogFile(p);
        commands.makeNewLOGFile(p);
        return p;
    }
    bool menusShowOpenLog() {
        shell::frmTerminal& m = main();
        return !m.mnuNewLog->isEnabled() && !m.mnuOpenLog->isEnabled() &&
               m.mnuCloseLog->isEnabled() && m.toolButton("CloseLogFile")->isEnabled() &&
               !m.toolButton("NewLogFile")->isEnabled() && m.mnuRecord->isEnabled() &&
               m.toolButton("Record")->isEnabled();
    }
    bool menusShowNoLog() {
        shell::frmTerminal& m = main();
        return m.mnuNewLog->isEnabled() && !m.mnuCloseLog->isEnabled() &&
               !m.toolButton("CloseLogFile")->isEnabled() &&
               m.toolButton("NewLogFile")->isEnabled() && !m.mnuRecord->isEnabled() &&
               !m.mnuPlay->isEnabled() && !m.toolButton("Record")->isEnabled();
    }

    // Members are built from here down and destroyed in reverse. The settings home stands ahead of
    // the context, the buffer, state and writer ahead of the rows, and the rows and dialogs ahead
    // of the commands that are given them; another order would hand over objects not yet built.
    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    shell::AppContext context;
    std::unique_ptr<DataBuffer> buffer = std::make_unique<DataBuffer>();
    AcquisitionState acquisition;
    recordingtest::FakeClock clock;
    shell::DecimalChars dc = shell::DecimalChars::point();
    // The one writer behind the rows and the commands of each test; setting failing makes it
    // refuse lines, as a full disk would.
    recordingtest::FailingLogWriter log{clock, dc};
    RowStep rows{*buffer, acquisition, log, context.store, clock, dc};
    recordingtest::FakeCharts charts{2};
    recordingtest::FakeHardware hardware{1};
    OneComment trailerComments;
    FakeComments comments;
    IdleAcquisition acquisitionService;
    ScriptedDialogs dialogs;
    LogFileCommands commands{context, rows, dialogs, &comments};
    std::unique_ptr<shell::ShellWindows> windows;
};

// ---------------------------------------------------------------------------
// New

TEST_F(LogCommandsTest, NewCreatesTheFileAndShowsItOpen) {
    context.store.write("LOG File List", "1", path("older/last.txt"));
    commands.refreshLogHistoryMenu();
    const QString p = path("run.txt");
    dialogs.answerFile(p);
    commands.mnuNewLog_Click();

    ASSERT_TRUE(commands.logFileOpen());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const platform::FileRequest& req = dialogs.asked()[0].file;
    EXPECT_EQ(req.title, QStringLiteral("New Communications Log File"));
    EXPECT_EQ(req.filter, QStringLiteral("Text files (*.TXT)|*.txt"));
    EXPECT_EQ(req.startPath, path("older/"));
    EXPECT_TRUE(readFile(p).startsWith("Created: "));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Orvane - ") + p);
    EXPECT_TRUE(menusShowOpenLog());
    EXPECT_EQ(panel(main().sbrStatus, "show_counts"), QStringLiteral("counts: 0 "));
    EXPECT_EQ(entry(1), p);
    EXPECT_EQ(entry(2), path("older/last.txt"));
    EXPECT_TRUE(main().f[1]->isVisible());
    EXPECT_EQ(shell::frmTerminal::historyPath(main().f[1]), p);
    // The entry of the file that is open cannot be chosen again. Place 3 has no file yet and is
    // hidden.
    EXPECT_FALSE(main().f[1]->isEnabled());
    EXPECT_FALSE(main().f[3]->isVisible());
    EXPECT_EQ(comments.resets, 1);
    EXPECT_EQ(charts.journal,
              (QStringList{"1:clean_up", "1:init_GRAPH", "2:clean_up", "2:init_GRAPH"}));
}

// Ok goes on, Cancel returns to the file dialog. In the third case one file and one Cancel are
// queued: the second dialog finds no answer left, counts as cancelled, and the old content stays.
TEST_F(LogCommandsTest, NewAsksBeforeReplacingAnExistingFile) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;  // to the replace questions, in order
        int dialogs;                  // file dialogs shown
        bool replaced;
    };
    const Case cases[] = {
        {"OK replaces", {Answer::Ok}, 1, true},
        {"Cancel shows the dialog again, then OK", {Answer::Cancel, Answer::Ok}, 2, true},
        {"Cancel, then the dialog cancelled", {Answer::Cancel}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path("existing.txt");
        {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("old content\r\n");
        }
        ScriptedDialogs scripted;
        LogFileCommands cmds{context, rows, scripted, &comments};
        // One file per question, since each question follows a dialog that gave the path.
        for (int i = 0; i < int(c.answers.size()); ++i) scripted.answerFile(p);
        for (Answer a : c.answers) scripted.answer(a);
        cmds.mnuNewLog_Click();

        int files = 0;
        for (const auto& a : scripted.asked()) files += a.kind == ScriptedDialogs::Asked::File;
        EXPECT_EQ(files, c.dialogs);
        for (const QString& text : scripted.messageTexts()) {
            EXPECT_EQ(text, QStringLiteral("Replace file - ") + p + QStringLiteral("?"));
        }
        EXPECT_EQ(cmds.logFileOpen(), c.replaced);
        EXPECT_EQ(readFile(p).startsWith("Created: "), c.replaced);
        // The writer is the fixture's and would still hold this case's file when the next case
        // begins.
        log.close();
    }
}

TEST_F(LogCommandsTest, NewCancelledOrIntoAMissingFolder) {
    commands.mnuNewLog_Click();  // no file chosen
    EXPECT_FALSE(commands.logFileOpen());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());

    dialogs.answerFile(path("no/such/folder/run.txt"));
    commands.mnuNewLog_Click();
    EXPECT_FALSE(commands.logFileOpen());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"File error !\n" + path("no/such/folder/run.txt") +
                          ": No such file or directory"});
}

// A LOG file that cannot be created names the file and the system's reason,
// in a box that waits for nobody (a start or a script that records goes on)
// and on standard error, where the program log hears of it as well.
TEST_F(LogCommandsTest, ALogFileThatCannotBeCreatedIsNamedWithTheReasonWithoutWaiting) {
    // A plain file standing where a folder is needed makes the creation fail for any user, even
    // one whom missing permissions would not stop.
    QFile plain(path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString target = path("plain/run.txt");
    testing::internal::CaptureStderr();
    commands.makeNewLOGFile(target);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(commands.logFileOpen());
    const QString text = "File error !\n" + target + ": Not a directory";
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Asked::Notice);
    EXPECT_EQ(dialogs.asked()[0].message.text, text);
    EXPECT_EQ(dialogs.unanswered, 0);
    // On standard error the same text is one line, with a space where the box has its line break.
    EXPECT_NE(errors.find("File error ! " + target.toStdString() + ": Not a directory"),
              std::string::npos)
        << errors;
}

TEST_F(LogCommandsTest, FloppyQuestion) {
    // A folder named "a:" inside the temporary folder is enough to bring the question, so it goes
    // by the path and not by a real drive.
    QDir(folder.path()).mkpath("a:");
    const QString floppy = path("a:/run.txt");
    dialogs.answer(Answer::No);
    commands.makeNewLOGFile(floppy);
    EXPECT_TRUE(commands.logFileOpen()) << "No goes on with the path";
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.messageTexts()[0],
              QStringLiteral("Creating:\n") + floppy +
                  "\n\nLogging to Floppy Drive may compromise\nperformance and system "
                  "stability !\n\nChoose different drive ?");
    // Closed and removed so that the second half starts without the file: its absence at the end
    // shows that Yes created nothing there.
    log.close();
    QFile::remove(floppy);

    dialogs.answer(Answer::Yes);  // the New dialog instead; cancelled
    commands.makeNewLOGFile(floppy);
    EXPECT_FALSE(commands.logFileOpen());
    EXPECT_FALSE(QFileInfo::exists(floppy));
    EXPECT_EQ(dialogs.asked().back().kind, ScriptedDialogs::Asked::File);
}

TEST_F(LogCommandsTest, UnnamedFilesLiveInTheDataFolder) {
    const QString dataFolder = QDir::cleanPath(home.path() + "/../data/Orvane");
    const QString made = commands.unnamedLogFolder();  // made when missing
    EXPECT_EQ(QDir(made).canonicalPath(), QDir(dataFolder).canonicalPath());
    EXPECT_EQ(commands.NextFreeUnnamedFile(), 1);
    const QString first = makeUnnamed();
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("unnamed1.txt"));
    log.close();
    // Numbers 1 and 7 exist and the next is 8, one past the highest; the gap at 2 is not filled.
    QFile(first).copy(QDir(dataFolder).filePath("unnamed7.txt"));
    EXPECT_EQ(commands.NextFreeUnnamedFile(), 8);
}

// ---------------------------------------------------------------------------
// Close

TEST_F(LogCommandsTest, CloseDiscardsAnUnnamedFileOnlyWhenNoDataLineWasWritten) {
    const QString p = makeUnnamed();
    // A start line is in the file but is no data line, so the file still counts as empty and goes
    // without a question.
    ASSERT_TRUE(log.writeStartLine(clock.now()));
    QSignalSpy closed(&commands, &LogFileCommands::logFileClosed);
    commands.setCloseLogPending(true);
    commands.mnuCloseLog_Click();

    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << "no question";
    EXPECT_FALSE(QFileInfo::exists(p));
    // The deleted file leaves the recent list too, or the menu would offer a path that is gone.
    EXPECT_EQ(entry(1), QString());
    EXPECT_FALSE(main().f[1]->isVisible());
    EXPECT_FALSE(commands.logFileOpen());
    EXPECT_FALSE(commands.CloseLogPending());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(menusShowNoLog());
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Orvane"));
}

TEST_F(LogCommandsTest, CloseAsksForAnUnnamedFileThatHoldsRowsEvenWhenRowsIsZero) {
    struct Case {
        const char* name;
        Answer answer;
        bool kept;       // the unnamed file still exists
        bool stillOpen;  // nothing changed
    };
    const Case cases[] = {
        {"No discards", Answer::No, false, false},
        {"Cancel leaves it open", Answer::Cancel, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs scripted;
        LogFileCommands cmds{context, rows, scripted, &comments};
        cmds.setMainWindow(&main());
        const QString p = unnamedLogPath(cmds.unnamedLogFolder(), cmds.NextFreeUnnamedFile());
        cmds.setUnnamedLogFile(p);
        cmds.makeNewLOGFile(p);
        writeRow();
        writeRow();
        // The buffer now reports no rows though the file holds two, so a check of Rows alone would
        // discard data without asking. The question has to depend on the lines written to the
        // file.
        buffer->setRows(0);  // a later Record started over
        const QByteArray before = readFile(p);
        scripted.answer(c.answer);
        cmds.mnuCloseLog_Click();

        ASSERT_EQ(scripted.asked().size(), 1u);
        const platform::MessageRequest& q = scripted.asked()[0].message;
        EXPECT_EQ(q.text, QStringLiteral("Save ") + p + QStringLiteral(" ?"));
        EXPECT_EQ(q.title, QStringLiteral("Orvane - ") + p);
        EXPECT_EQ(q.buttons, platform::MessageButtons::YesNoCancel);
        EXPECT_EQ(q.icon, platform::MessageIcon::Question);
        EXPECT_EQ(QFileInfo::exists(p), c.kept);
        EXPECT_EQ(cmds.logFileOpen(), c.stillOpen);
        if (c.stillOpen) {
            EXPECT_EQ(readFile(p), before);
            EXPECT_TRUE(menusShowOpenLog());
            log.close();
            QFile::remove(p);
        } else {
            EXPECT_TRUE(menusShowNoLog());
        }
    }
}

TEST_F(LogCommandsTest, CloseKeepsTheFileWithItsTrailer) {
    struct Case {
        const char* name;
        // Conditions under which Close asks nothing: the file is named, an acquisition is active,
        // or a script is ending the program. The last flag says whether a data line is written
        // first; a named file keeps its place on disk even without one.
        bool unnamed, active, scriptExit, rows;
    };
    const Case cases[] = {
        {"named file without rows", false, false, false, false},
        {"named file with rows", false, false, false, true},
        {"unnamed during an acquisition", true, true, false, true},
        {"unnamed while a script ends the program", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs scripted;
        LogFileCommands cmds{context, rows, scripted, &comments};
        cmds.setMainWindow(&main());
        const QString p = c.unnamed
                              ? unnamedLogPath(cmds.unnamedLogFolder(), cmds.NextFreeUnnamedFile())
                              : path("named.txt");
        if (c.unnamed) cmds.setUnnamedLogFile(p);
        cmds.makeNewLOGFile(p);
        if (c.rows) writeRow();
        acquisition.active = c.active;
        context.state.ScriptExit = c.scriptExit;
        cmds.mnuCloseLog_Click();
        acquisition.active = false;
        context.state.ScriptExit = false;

        EXPECT_TRUE(scripted.asked().empty());
        EXPECT_FALSE(cmds.logFileOpen());
        EXPECT_TRUE(readFile(p).endsWith("[Script End]\r\n\r\n"));
        EXPECT_TRUE(readFile(p).contains("[Comments]\r\n0.5\tnote\t255\r\n[Comments End]"));
        EXPECT_EQ(entry(1), p);
        EXPECT_TRUE(menusShowNoLog());
        // The close empties the buffer, so the next case starts at row 1 again.
        EXPECT_EQ(buffer->Rows(), 0);
    }
}

TEST_F(LogCommandsTest, CloseYesSavesTheUnnamedFileUnderANewName) {
    const QString p = makeUnnamed();
    writeRow();
    writeRow();
    const QString target = path("kept.txt");
    dialogs.answer(Answer::Yes);
    dialogs.answerFile(target);
    QSignalSpy closed(&commands, &LogFileCommands::logFileClosed);
    commands.setCloseLogPending(true);
    commands.mnuCloseLog_Click();

    EXPECT_EQ(dialogs.asked().back().file.title, QStringLiteral("Save File as"));
    EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_EQ(counters(target), (QList<int>{1, 2}));
    // A plain Save as leaves the moved file open and without a trailer; here the close goes on
    // after the save and completes the new file.
    EXPECT_TRUE(readFile(target).endsWith("[Script End]\r\n\r\n"));
    EXPECT_FALSE(commands.logFileOpen());
    EXPECT_EQ(closed.count(), 1) << "the close completes once the save has succeeded";
    EXPECT_FALSE(commands.CloseLogPending());
    EXPECT_TRUE(menusShowNoLog());
    EXPECT_EQ(entry(1), target);
    EXPECT_EQ(entry(2), QString()) << "the unnamed file left the list";
}

TEST_F(LogCommandsTest, CloseYesThenSaveCancelledLeavesTheFileOpen) {
    const QString p = makeUnnamed();
    writeRow();
    const QByteArray before = readFile(p);
    dialogs.answer(Answer::Yes);  // no file: the save dialog is cancelled
    commands.setCloseLogPending(true);
    commands.mnuCloseLog_Click();

    EXPECT_TRUE(commands.logFileOpen());
    EXPECT_EQ(readFile(p), before);
    EXPECT_TRUE(commands.CloseLogPending());
    EXPECT_TRUE(menusShowOpenLog());
    // The question and then the error box: a save cancelled on the way out of Close is reported,
    // while a cancelled Save as command says nothing.
    ASSERT_EQ(dialogs.messageTexts().size(), 2);
    EXPECT_TRUE(dialogs.messageTexts()[1].startsWith("File error!\n"));
    writeRow();
    EXPECT_EQ(counters(p), (QList<int>{1, 2}));
}

TEST_F(LogCommandsTest, CloseWithoutAnOpenFileReportsTheError) {
    commands.mnuCloseLog_Click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_TRUE(dialogs.asked()[0].message.text.startsWith("File error!\n"));
    EXPECT_EQ(dialogs.asked()[0].message.icon, platform::MessageIcon::Critical);
}

// ---------------------------------------------------------------------------
// Save as

TEST_F(LogCommandsTest, SaveAsMovesTheRecordingToTheNewFile) {
    const QString old = path("first.txt");
    commands.makeNewLOGFile(old);
    ASSERT_TRUE(log.writeStartLine(clock.now()));
    writeRow();
    writeRow();
    const QString target = path("second.txt");
    dialogs.answerFile(target);
    commands.mnuSaveAs_Click();

    EXPECT_TRUE(readFile(old).endsWith("[Script End]\r\n\r\n")) << "the old file is complete";
    EXPECT_EQ(counters(old), (QList<int>{1, 2}));
    ASSERT_TRUE(commands.logFileOpen());
    EXPECT_EQ(log.LogFileName(), target);
    writeRow();
    const QList<QByteArray> lines = linesOf(target);
    // Created line, column heads, start line and three rows: two taken over from the old file and
    // one written after the change. There is no trailer, as the recording goes on.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("Created: "));
    EXPECT_TRUE(lines[1].startsWith("counter\tt[min]"));
    EXPECT_TRUE(lines[2].startsWith("Start: "));
    EXPECT_EQ(counters(target), (QList<int>{1, 2, 3}));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Orvane - ") + target);
    EXPECT_EQ(entry(1), target);
    EXPECT_EQ(entry(2), old);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(LogCommandsTest, RowsArrivingWhileSaveAsAsksLandInOrder) {
    commands.makeNewLOGFile(path("first.txt"));
    writeRow();
    const QString target = path("second.txt");
    QFile(path("first.txt")).copy(target);  // so that the replace question is asked
    dialogs.answerFile(target);
    dialogs.answer(Answer::Ok);
    // This row arrives while the question is open, so it still belongs to the old file and is then
    // part of what is moved: row 2 ends up in both files, rows 3 and 4 only in the new one.
    dialogs.onMessage([&](const platform::MessageRequest&) { writeRow(); });
    commands.mnuSaveAs_Click();
    dialogs.onMessage(nullptr);
    writeRow();
    writeRow();
    EXPECT_EQ(counters(target), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(counters(path("first.txt")), (QList<int>{1, 2}));
}

TEST_F(LogCommandsTest, SaveAsOntoItselfUnderAnotherSpelling) {
    QDir(folder.path()).mkpath("a");
    // Two spellings lead to the same file: one folds up as text, the other only by following the
    // link, so comparing cleaned paths would not be enough.
    ASSERT_TRUE(QFile::link(path("a"), path("link")));
    const QString p = path("a/x.txt");
    commands.makeNewLOGFile(p);
    writeRow();
    writeRow();
    int expectedRows = 2;
    for (const QString& spelling : {path("a/../a/x.txt"), path("link/x.txt")}) {
        SCOPED_TRACE(spelling.toStdString());
        dialogs.answerFile(spelling);
        dialogs.answer(Answer::Ok);  // replace file
        commands.mnuSaveAs_Click();
        ASSERT_TRUE(commands.logFileOpen());
        writeRow();
        // Each pass adds one row to the same file: 1 to 3 after the first, 1 to 4 after the
        // second. A lost or doubled row would break the sequence.
        ++expectedRows;
        QList<int> expected;
        for (int i = 1; i <= expectedRows; ++i) expected << i;
        EXPECT_EQ(counters(p), expected);
        EXPECT_FALSE(readFile(p).contains("[Comments]"));
        EXPECT_EQ(log.LogFileName(), p) << "the file keeps its spelling";
        EXPECT_EQ(entry(1), p);
        EXPECT_EQ(entry(2), QString()) << "listed once";
        EXPECT_EQ(QDir(path("a")).entryList(QDir::Files | QDir::Hidden), QStringList{"x.txt"});
        EXPECT_EQ(QDir(commands.unnamedLogFolder()).entryList(QDir::Files), QStringList{});
    }
    EXPECT_EQ(dialogs.messageTexts().size(), 2) << "only the replace questions";
}

TEST_F(LogCommandsTest, SaveAsOfTheUnnamedFileDeletesIt) {
    const QString p = makeUnnamed();
    writeRow();
    const QString target = path("named.txt");
    dialogs.answerFile(target);
    commands.mnuSaveAs_Click();
    // Its rows are in the new file, so the unnamed one goes from the disk and from the list; a
    // named file stays in both.
    EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_EQ(entry(1), target);
    EXPECT_EQ(entry(2), QString());
    writeRow();
    EXPECT_EQ(counters(target), (QList<int>{1, 2}));
    EXPECT_FALSE(readFile(target).contains("[Comments]"));

    // Now a named file: the close keeps it with its trailer, asking nothing.
    commands.mnuCloseLog_Click();
    EXPECT_TRUE(readFile(target).endsWith("[Script End]\r\n\r\n"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(LogCommandsTest, SaveAsAfterCloseAppendsTheTrailer) {
    const QString p = path("closed.txt");
    commands.makeNewLOGFile(p);
    writeRow();
    commands.mnuCloseLog_Click();
    const QString target = path("copy.txt");
    dialogs.answerFile(target);
    commands.mnuSaveAs_Click();
    // Saving a closed file gives a second complete file; it does not reopen the recording.
    EXPECT_FALSE(commands.logFileOpen());
    EXPECT_EQ(counters(target), (QList<int>{1}));
    EXPECT_EQ(readFile(target).count("[Comments]"), 1) << "the old trailer is not copied";
    EXPECT_TRUE(readFile(target).endsWith("[Script End]\r\n\r\n"));
    EXPECT_TRUE(QFileInfo::exists(p));
}

TEST_F(LogCommandsTest, SaveAsThatCannotWriteChangesNothing) {
    const QString p = path("run.txt");
    commands.makeNewLOGFile(p);
    writeRow();
    const QByteArray before = readFile(p);
    // The target cannot be created. This has to be found out before the old file is finished,
    // otherwise the old file would already have its trailer and the next row could not follow its
    // last one.
    dialogs.answerFile(path("no/such/folder/x.txt"));
    commands.mnuSaveAs_Click();

    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("File error!\n"));
    EXPECT_TRUE(commands.logFileOpen());
    EXPECT_EQ(readFile(p), before);
    EXPECT_EQ(log.LogFileName(), p);
    writeRow();
    EXPECT_EQ(counters(p), (QList<int>{1, 2}));

    commands.mnuSaveAs_Click();  // cancelled: nothing said
    EXPECT_EQ(dialogs.messageTexts().size(), 1);
}

// A full disk: Close cannot put the trailer behind rows that still wait, so
// it says so and the file stays open; Save as on another drive takes the
// waiting rows along, and the recording goes on there.
TEST_F(LogCommandsTest, RowsWaitingForAFullDiskGoAlongWithSaveAs) {
    const QString p = path("full.txt");
    commands.makeNewLOGFile(p);
    writeRow();
    log.failing = true;
    writeRow();
    writeRow();
    commands.mnuCloseLog_Click();
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains("2 rows still wait")) << dialogs.messageTexts()[0].toStdString();
    EXPECT_TRUE(commands.logFileOpen());
    EXPECT_EQ(counters(p), (QList<int>{1}));

    const QString target = path("other-drive.txt");
    dialogs.answerFile(target);
    // The writer still refuses lines here, yet nothing is left waiting afterwards: the save itself
    // carries rows 2 and 3 into the new file.
    commands.mnuSaveAs_Click();
    EXPECT_EQ(dialogs.messageTexts().size(), 1) << "saved without a further message";
    EXPECT_FALSE(log.hasBacklog());
    EXPECT_EQ(log.LogFileName(), target);
    log.failing = false;
    writeRow();
    EXPECT_EQ(counters(target), (QList<int>{1, 2, 3, 4}));
    commands.mnuCloseLog_Click();
    EXPECT_TRUE(readFile(target).endsWith("[Script End]\r\n\r\n"));
}

// ---------------------------------------------------------------------------
// A recording that goes on across LOG files

// A LOG file closed while the measurement runs (a script's "Close LOG File",
// the Close command) leaves the rows going to no file: the caption and the
// status bar say so until a new LOG file takes them or the measurement stops.
// The new file begins with the running measurement's start.
TEST_F(LogCommandsTest, RowsGoingToNoFileAreShownAndANewFileTakesTheMeasurementsStart) {
    const QString first = path("first.txt");
    const QString second = path("second.txt");
    shell::StatusPanel* notice = main().sbrStatus->panel(QStringLiteral("NoLogFile"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isHidden());
    // Stands for the start or stop of a measurement. The state is set before the call, since the
    // caption and the notice are worked out from it.
    auto measurement = [&](bool active) {
        acquisition.active = active;
        commands.showWhereRowsGo();
    };
    const QString noFile = QStringLiteral("Orvane - No LOG file open: rows go to no file");

    commands.makeNewLOGFile(first);
    // A fixed time, so that the start line of the second file can be compared exactly and cannot
    // be mistaken for the moment that file was made.
    acquisition.startTime = QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5));
    measurement(true);
    writeRow();
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Orvane - ") + first);
    EXPECT_TRUE(notice->isHidden());

    commands.mnuCloseLog_Click();
    EXPECT_EQ(main().windowTitle(), noFile);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), QStringLiteral("Rows go to no file"));
    EXPECT_FALSE(notice->toolTip().isEmpty());

    commands.makeNewLOGFile(second);
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Orvane - ") + second);
    EXPECT_TRUE(notice->isHidden());
    const QList<QByteArray> lines = linesOf(second);
    ASSERT_EQ(lines.size(), 3);
    // The line behind the column heads is the start of the running measurement. It is compared as
    // code page 1252 bytes, the form in which the file holds its text.
    EXPECT_EQ(lines[2], shell::toCp1252(startLine(acquisition.startTime)));

    commands.mnuCloseLog_Click();
    EXPECT_EQ(main().windowTitle(), noFile);
    // Without a measurement there are no rows to lose, so the caption is plain again; a start with
    // no file open brings the notice back at once.
    measurement(false);
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Orvane"));
    EXPECT_TRUE(notice->isHidden());
    measurement(true);
    EXPECT_EQ(main().windowTitle(), noFile);
    EXPECT_FALSE(notice->isHidden());
    measurement(false);
}

// The comments of the open LOG file are on disk beside the autosave copy as
// soon as they change, at the cost of a line each: a burst of 1,000 comments
// on a LOG file with many rows neither copies nor touches it. The journal
// follows the file to its new name and goes once its trailer holds them.
TEST_F(LogCommandsTest, CommentsAreKeptBesideTheAutosaveCopyUntilTheTrailerHoldsThem) {
    CommentsTable table;
    CommentsJournal journal(table);
    // The table reports its changes to the journal, and the commands tell the journal which LOG
    // file is open. Both links are needed: without the first no comment reaches the journal,
    // without the second it has no file to name.
    table.setObserver(&journal);
    commands.setCommentsJournal(&journal);
    const QString journalPath = commentsJournalPath(rows.autosaveFilePath());
    const QString first = path("run.txt");
    commands.makeNewLOGFile(first);
    for (int i = 0; i < 3000; ++i) writeRow();
    const QByteArray logBefore = readFile(first);
    ASSERT_GT(logBefore.size(), 3000 * 30);

    for (int i = 1; i <= CommentsTable::kMaxComments; ++i) {
        table.addComment(QString::number(i), QStringLiteral("note %1").arg(i),
                         CommentsTable::kWhite);
    }
    EXPECT_EQ(readFile(first), logBefore);
    EXPECT_FALSE(QFileInfo::exists(rows.autosaveFilePath())) << "the LOG file was not copied";
    // At most 40 bytes per comment plus 1000, which is 41,000 bytes for 1000 comments: room for a
    // line each, but not for appending the whole table again at each change.
    EXPECT_LT(QFileInfo(journalPath).size(), 40 * CommentsTable::kMaxComments + 1000);
    JournalContent kept = readCommentsJournal(readFile(journalPath));
    EXPECT_EQ(kept.logPath, first);
    // Path, date and time of creation together tell which file the comments belong to, even if
    // another is made later under the same path.
    EXPECT_EQ(kept.createdDate, log.LogCreatedDate());
    EXPECT_EQ(kept.createdTime, log.LogCreatedTime());
    ASSERT_EQ(kept.comments.size(), 1000u);
    EXPECT_EQ(kept.comments[999][1], QStringLiteral("note 1000"));

    const QString second = path("moved.txt");
    dialogs.answerFile(second);
    commands.mnuSaveAs_Click();
    ASSERT_TRUE(commands.logFileOpen());
    // Comments count from 1 in the table and from 0 in the list read back. The edit replaces the
    // first one, so there are still 1000, now under the new path.
    table.setComment(1, CommentsTable::kTextField, QStringLiteral("edited"));
    kept = readCommentsJournal(readFile(journalPath));
    EXPECT_EQ(kept.logPath, second);
    ASSERT_EQ(kept.comments.size(), 1000u);
    EXPECT_EQ(kept.comments[0][1], QStringLiteral("edited"));

    commands.mnuCloseLog_Click();
    EXPECT_FALSE(QFileInfo::exists(journalPath)) << "the trailer holds the comments now";
    // The journal is declared after the table and so is destroyed before it; the table must not go
    // on pointing to it.
    table.setObserver(nullptr);
}

TEST_F(LogCommandsTest, HistoryMenuFollowsTheList) {
    // Ten files for nine places: the newest comes first, so place k holds file 11 - k, and f1 has
    // dropped out.
    for (int k = 1; k <= 10; ++k) commands.UpdateLogHistory(path(QString("f%1.txt").arg(k)), false);
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(main().f[std::size_t(k)]->isVisible());
        EXPECT_EQ(shell::frmTerminal::historyPath(main().f[std::size_t(k)]),
                  path(QString("f%1.txt").arg(11 - k)));
    }
    // With true the path is taken out of the list: f5 was at place 6, f4 moves up from place 7,
    // and place 9 becomes free.
    commands.UpdateLogHistory(path("f5.txt"), true);
    EXPECT_FALSE(main().f[9]->isVisible());
    EXPECT_EQ(shell::frmTerminal::historyPath(main().f[6]), path("f4.txt"));
}

}  // namespace
