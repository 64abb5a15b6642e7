/*
 * Drives LogReading from the open command to the finished reading, with real files in a temporary
 * folder, fakes for the host, the charts and the section owners, and scripted answers for the
 * dialogs. OpenLog_open either refuses a file at once or leaves the reader waiting at the status
 * window; a click on cmdOKMain then starts the reading, which goes on in the event loop until
 * readingFinished tells whether it came to its end. A test therefore has to click and then run the
 * event loop before it looks at the buffer, the comments and what the fakes wrote down. Dialog
 * answers are queued before the step that asks for them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "platform/dialogs.h"
#include "recording/comments_journal.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "recording/log_writer.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/logfiles/sample_logs.h"
#include "tests/recording/recording_fakes.h"
#include "tests/support/test_support.h"

using namespace logfiles;
using logtest::crlf;
using platform::Answer;
using recording::CommentsTable;

namespace {

// Answers the reader's questions from plain fields and keeps what the reader tells it. Calls whose
// order matters go into one list, calls, so a test can check that one came before another;
// captions, dates and panels keep just their last value.
class FakeHost : public LogReaderHost {
public:
    QWidget* mainWindow() const override { return nullptr; }
    bool acquisitionRunning() const override { return running; }
    void stopAcquisition() override {
        running = false;
        calls << QStringLiteral("stop");
    }
    bool logFileOpen() const override { return logOpen; }
    QString openLogFileName() const override { return openLog; }
    // onClose runs while the log still counts as open, which lets a test change the file as a real
    // close would. With keepOpen the log stays open afterwards, and that is how the reader learns
    // that the close was cancelled.
    void closeLogFile() override {
        calls << QStringLiteral("close");
        if (onClose) onClose();
        if (!keepOpen) logOpen = false;
    }
    void setRecordPlayEnabled(bool enabled) override {
        // A bool is written as 0 or 1, so the tests look for texts such as "recordPlay(0)".
        calls << QStringLiteral("recordPlay(%1)").arg(enabled);
    }
    void setReading(bool r) override { calls << QStringLiteral("reading(%1)").arg(r); }
    void setMainCaption(const QString& c) override { caption = c; }
    void logFileTaken(const QString& path) override { taken << path; }
    void applyStoredPriority() override { calls << QStringLiteral("priority"); }
    void setStatusPanel(const QString& key, const QString& text) override { panels[key] = text; }
    void setInstalledUnits(int units) override { installedUnits = units; }
    void setLogCreated(const QString& d, const QString& t) override { created = d + " " + t; }
    void setMeasurementStart(const QString& d, const QString& t) override { started = d + " " + t; }
    void commentsReplaced() override { ++commentsShown; }

    bool running = false;
    bool logOpen = false;
    bool keepOpen = false;
    std::function<void()> onClose;
    QString openLog;
    QStringList calls;
    // A start value for expectUnchanged: any caption the reader sets replaces it.
    QString caption = QStringLiteral("untouched");
    QStringList taken;
    QMap<QString, QString> panels;
    // Differs from the 1 the tests expect, so a call that never came is noticed.
    int installedUnits = -7;
    QString created;
    QString started;
    int commentsShown = 0;
};

// Draws nothing: it journals the chart calls in their order and adds up the rows and points it was
// given, so a test can tell whether each row was drawn once.
class FakeCharts : public ImportCharts {
public:
    int NrChilds() const override { return count; }
    void clean_up() override { journal << QStringLiteral("clean_up"); }
    void prepareForImport() override { journal << QStringLiteral("prepare"); }
    void drawRows(int nrX, int offS) override {
        journal << QStringLiteral("rows");
        rowsDrawn += nrX;
        // offS is the number of the first row of the block: 3 rows from row 1 end at 1 + 3 - 1 =
        // 3.
        lastRowDrawn = offS + nrX - 1;
    }
    void drawFitPoints(int k, int from, int to) override {
        journal << QStringLiteral("fits");
        // Both ends belong to the range, so from 1 to 2 counts two points.
        pointsDrawn += to - from + 1;
    }
    void rebuildPens() override {
        journal << QStringLiteral("rebuild");
        // Rows drawn before the halving were rows of the old numbering.
        lastRowDrawn = 0;
    }
    void finishImport() override { journal << QStringLiteral("finish"); }

    int count = 1;
    QStringList journal;
    int rowsDrawn = 0;
    int lastRowDrawn = 0;
    int pointsDrawn = 0;
};

// One object plays all three section owners. The shared log shows which sections were handed over
// and in what order; each body is kept as text until the next one of its kind replaces it.
struct FakeReaders : AdvancedSectionReader, ScriptSectionReader, SettingsSectionReader {
    void loadAdvancedSection(const QByteArray& body, const QString& path) override {
        log << "advanced:" + path;
        advanced = QString::fromLatin1(body);
    }
    void adoptScriptSection(const QByteArray& body, const QString& path) override {
        log << "script:" + path;
        script = QString::fromLatin1(body);
    }
    void applySettingsSection(const QByteArray& body, const QString& path) override {
        log << "settings:" + path;
        settings = QString::fromLatin1(body);
    }
    // Hands out pointers to this object, so it has to outlive the reader that gets them.
    SectionReaders all() { return {this, this, this}; }
    QStringList log;
    QString advanced, script, settings;
};

QByteArray trailer() { return logtest::sampleTrailer(2); }

// A LOG file of `rows` data lines of `units` units with one fit group.
QByteArray logText(int rows, int units = 1, bool withTrailer = true) {
    return logtest::sampleRun(rows, units, withTrailer);
}

// Every test gets a new object of this class, and with it a new folder, store, buffer and reader.
// The members are built in the order of their declaration: dir comes before store, which takes its
// path from it, and reading comes last because it refers to nearly all the others. It is therefore
// also the first to be destroyed.
class LogReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A buffer that holds something: a refused file must leave it so.
        buffer->setRows(5);
        buffer->setRowTime(5, 42.0f);
        comments.addComment(QStringLiteral("1"), QStringLiteral("kept"), CommentsTable::kWhite);
    }

    QString file(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        logtest::writeFile(path, bytes);
        return path;
    }
    // Opens the file and presses "Open" when the reader waits for it.
    bool openAndRead(const QString& path, int timeoutMs = 60000) {
        // The spy has to exist before the open, because a refusal emits the signal inside
        // OpenLog_open.
        QSignalSpy finished(&reading, &LogReading::readingFinished);
        reading.OpenLog_open(path);
        // A file that was refused, or whose reading ended at once, never waits for the button.
        if (!reading.isReading()) return false;
        status.cmdOKMain->click();
        // The first part guards the second: after a timeout the spy may be empty and at(0) would
        // have nothing to return. The result is true only for a reading that came to its end.
        return testsupport::waitFor([&] { return finished.count() > 0; }, timeoutMs) &&
               finished.at(0).at(0).toBool();
    }
    // Compares with what SetUp left: five rows, 42 as the time of the fifth, one comment, and
    // fakes that were told nothing. It holds only in tests where no earlier file was accepted,
    // since an accepted file already empties the buffer before "Open" is pressed.
    void expectUnchanged() {
        EXPECT_EQ(buffer->Rows(), 5);
        EXPECT_EQ(buffer->RowTime(5), 42.0f);
        EXPECT_EQ(comments.CommentCount(), 1);
        EXPECT_EQ(host.caption, QStringLiteral("untouched"));
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_TRUE(host.taken.isEmpty());
        EXPECT_TRUE(charts.journal.isEmpty());
        EXPECT_FALSE(reading.isReading());
        EXPECT_FALSE(status.isLoaded());
    }

    QTemporaryDir dir;
    // The store lives in the test's own folder, so the tests neither read nor change the settings
    // of the user, and each one starts without stored values.
    shell::SettingsStore store{dir.filePath(QStringLiteral("Orvane.conf"))};
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    CommentsTable comments;
    FakeHost host;
    FakeCharts charts;
    FakeReaders readers;
    frmStatus status{store};
    // This reader has charts and section owners. Several tests build a second reader without them
    // to check the rest on its own.
    LogReading reading{store,        shell::DecimalChars::point(),
                       dialogs,      *buffer,
                       comments,     host,
                       status,       &charts,
                       readers.all()};
};

TEST_F(LogReadingTest, AnEmptyPathDoesNothing) {
    reading.OpenLog_open(QString());
    expectUnchanged();
    EXPECT_TRUE(dialogs.asked().empty());
}

// A status window built by the first reading: nothing asks for it before, the
// first file asks once, a file refused afterwards closes it, and the next
// reading takes it again and follows its buttons.
TEST_F(LogReadingTest, AStatusWindowBuiltByTheFirstReadingIsAskedForOnce) {
    // Declared before the reader, so the window outlives it.
    std::unique_ptr<frmStatus> window;
    int built = 0;
    LogReading r{
        store, shell::DecimalChars::point(), dialogs, *buffer, comments, host, [&]() -> frmStatus& {
            ++built;
            window = std::make_unique<frmStatus>(store);
            return *window;
        }};
    // An empty path returns before the window is needed, so the function is not called.
    r.OpenLog_open(QString());
    EXPECT_EQ(built, 0);

    // Even a file that does not exist builds the window; the refusal then unloads it but does not
    // destroy it, and the next open uses the same one.
    r.OpenLog_open(dir.filePath(QStringLiteral("missing.txt")));
    ASSERT_EQ(built, 1);
    EXPECT_FALSE(window->isLoaded());
    EXPECT_FALSE(r.isReading());

    const QString path = file("a.txt", logText(3));
    QSignalSpy finished(&r, &LogReading::readingFinished);
    r.OpenLog_open(path);
    EXPECT_EQ(built, 1);
    ASSERT_TRUE(r.isReading());
    EXPECT_TRUE(window->isVisible());
    // The click reaches the reader only if its connections to the window outlived the refusal.
    window->cmdOKMain->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(buffer->Rows(), 3);

    r.OpenLog_open(path);
    ASSERT_TRUE(r.isReading());
    // Cancel at this point takes effect inside the click, so no wait is needed before the check.
    window->CancelImport->click();
    EXPECT_FALSE(r.isReading());
    EXPECT_EQ(built, 1);
}

// A status window its owner built before the first reading (as the comment
// input) is the one the reading shows and follows; it is not asked for again.
TEST_F(LogReadingTest, AStatusWindowItsOwnerBuiltFirstIsTheOneRead) {
    frmStatus window{store};
    int asked = 0;
    LogReading r{
        store, shell::DecimalChars::point(), dialogs, *buffer, comments, host, [&]() -> frmStatus& {
            // The function would return the very same window, so only this counter tells whether
            // the reader asked for it.
            ++asked;
            return window;
        }};
    // Has to come before the first open, which would otherwise call the function.
    r.attachStatus(window);
    QSignalSpy finished(&r, &LogReading::readingFinished);
    r.OpenLog_open(file("b.txt", logText(3)));
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(r.isReading());
    EXPECT_TRUE(window.isVisible());
    window.cmdOKMain->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

// A LOG file that was never closed (the program ended by a crash) has no
// trailer: its comments come from the journal the recording kept beside the
// autosave copy, found by the file's name and creation line, and the status
// bar says where they came from. A file closed with its trailer takes the
// trailer's comments whatever journal lies there; another file takes none.
TEST_F(LogReadingTest, AFileWithoutItsTrailerTakesItsCommentsFromTheJournal) {
    const QString journals = dir.filePath(QStringLiteral("data"));
    // Tells the reader where to look for journals; it is a different folder from the one of the
    // LOG files.
    reading.setCommentsJournalFolder(journals);
    CommentsTable recorded;
    recording::CommentsJournal journal(recorded);
    // From here on each change to the table reaches the journal, so the journal must be the
    // observer before begin and the first comment.
    recorded.setObserver(&journal);
    // The recorded path lies in another folder than the run.txt read below, so the match rests on
    // the file name and the creation date and time, not on the whole path.
    ASSERT_TRUE(journal.begin(QDir(journals).filePath(QStringLiteral("autosave7.comments")),
                              QStringLiteral("/measurements/run.txt"),
                              QStringLiteral("2026-12-14"), QStringLiteral("22:35:27")));
    recorded.addComment(QStringLiteral("1"), QStringLiteral("pH 7.4"), CommentsTable::kWhite);
    // Changes made after a comment was added have to come back too: the first comment gets another
    // colour, the second gets its text only here.
    recorded.setComment(1, CommentsTable::kColourField, QStringLiteral("65280"));
    recorded.addComment(QStringLiteral("1.5"), QString(), CommentsTable::kWhite);
    recorded.setComment(2, CommentsTable::kTextField, QStringLiteral("end"));
    // Ends the recording without any closing step on the journal, as a crash would.
    recorded.setObserver(nullptr);

    const QList<QByteArray> rows{logtest::creation(), logtest::header(1),
                                 "Start: 2027-01-02\t03:04:05", logtest::dataLine(1, "1", 1, 10),
                                 logtest::dataLine(2, "1.5", 1, 20)};
    const QByteArray trailer = logtest::crlf({"[Comments]", "1\tfrom the trailer\t255",
                                              "[Comments End]"});
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        QStringList texts;
        bool fromJournal;
    };
    // All three files have the same creation line and rows. The second also shares the name
    // run.txt, so its trailer alone decides; the third differs from the first by its name alone.
    // It also follows a case that left a comment, so it shows that old comments are cleared when
    // the new file has none.
    const Case cases[] = {
        {"left by a crash", "run.txt", logtest::crlf(rows), {"pH 7.4", "end"}, true},
        {"closed", "closed/run.txt", logtest::crlf(rows) + trailer, {"from the trailer"}, false},
        {"another file", "other.txt", logtest::crlf(rows), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir.path()).mkpath(QStringLiteral("closed"));
        // One host serves all cases, and a note left by the case before would be taken for this
        // one's.
        host.panels.clear();
        ASSERT_TRUE(openAndRead(file(c.file, c.bytes)));
        QStringList texts;
        for (int j = 1; j <= comments.CommentCount(); ++j) texts << comments.Comments(j, 1);
        EXPECT_EQ(texts, c.texts);
        const QString note = host.panels.value(QStringLiteral("Status"));
        EXPECT_EQ(note.contains(journal.path()), c.fromJournal) << note.toStdString();
        if (!c.fromJournal) continue;
        // The remaining checks hold for the journal alone: the later colour, the time as it was
        // written, and the last comment as the current one.
        EXPECT_EQ(comments.Comments(1, CommentsTable::kColourField), QStringLiteral("65280"));
        EXPECT_EQ(comments.Comments(2, CommentsTable::kTimeField), QStringLiteral("1.5"));
        EXPECT_EQ(comments.CurrentComment(), 2);
        EXPECT_EQ(buffer->Rows(), 2) << "the rows written before the crash";
    }
}

// Each file is read or refused for what it is: its lines end at CR LF, LF or
// CR alike, and a refusal says what is wrong, naming the file; a refused file
// leaves the program as it was.
TEST_F(LogReadingTest, FilesAreReadOrRefusedForWhatTheyAre) {
    // The same ten lines are joined with each of the three line ends, so one set of expected
    // values serves all the files that are read.
    const QList<QByteArray> lines{logtest::creation(),
                                  logtest::header(1),
                                  "Start: 2027-01-02\t03:04:05",
                                  logtest::dataLine(1, "0.5", 1, 10),
                                  logtest::dataLine(2, "1", 1, 20),
                                  logtest::dataLine(3, "1.5", 1, 30),
                                  "[Comments]",
                                  "1\tfirst\t255",
                                  "1.5\tsecond\t255",
                                  "[Comments End]"};
    auto joined = [&lines](const QByteArray& end) {
        QByteArray out;
        for (const QByteArray& l : lines) out += l + end;
        return out;
    };
    // What is put at the path before the open: a file with the bytes, nothing at all, or a folder
    // of that name.
    enum class Make { Bytes, Nothing, Folder };
    struct Case {
        const char* name;
        Make make;
        QByteArray bytes;
        const char* message;  // before the path; nullptr: the file is read
        qint64 maxBytes;
    } cases[] = {
        {"CR LF", Make::Bytes, joined("\r\n"), nullptr, LogReading::kMaxFileBytes},
        {"LF", Make::Bytes, joined("\n"), nullptr, LogReading::kMaxFileBytes},
        {"CR", Make::Bytes, joined("\r"), nullptr, LogReading::kMaxFileBytes},
        {"LF, the last line without", Make::Bytes, joined("\n") + "[Script]", nullptr,
         LogReading::kMaxFileBytes},
        {"empty", Make::Bytes, QByteArray(), "Empty file !\r\n", LogReading::kMaxFileBytes},
        {"header only", Make::Bytes, crlf({logtest::creation(), logtest::header(1)}),
         "Empty file !\r\n", LogReading::kMaxFileBytes},
        {"cut in the header", Make::Bytes,
         crlf({logtest::creation()}) + logtest::header(1).left(30), "Empty file !\r\n",
         LogReading::kMaxFileBytes},
        {"header only, LF", Make::Bytes, logtest::creation() + "\n" + logtest::header(1) + "\n",
         "Empty file !\r\n", LogReading::kMaxFileBytes},
        {"binary garbage", Make::Bytes,
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00\xff\r\n\t\t",
                    15),
         "This is not a valid Orvane LOG file", LogReading::kMaxFileBytes},
        {"missing", Make::Nothing, QByteArray(), "LOG file not found: ", LogReading::kMaxFileBytes},
        {"folder", Make::Folder, QByteArray(),
         "This is a folder, not a LOG file: ", LogReading::kMaxFileBytes},
        {"too large", Make::Bytes, joined("\r\n"), "The file is too large to be read: ", 100},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case%1.txt").arg(++n));
        if (c.make == Make::Bytes) logtest::writeFile(path, c.bytes);
        if (c.make == Make::Folder) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(path).fileName()));
        }
        // Each case has its own buffer, comments, host, dialogs and window, so nothing an accepted
        // file changed can hide or cause a failure in a later case.
        auto b = std::make_unique<recording::DataBuffer>();
        b->setRows(5);
        b->setRowTime(5, 42.0f);
        CommentsTable table;
        table.addComment(QStringLiteral("1"), QStringLiteral("kept"), CommentsTable::kWhite);
        FakeHost h;
        platform::ScriptedDialogs fresh;
        frmStatus window{store};
        LogReading r{store, shell::DecimalChars::point(), fresh, *b, table, h, window};
        // The "too large" case uses the bytes that are read in the first case and lowers the limit
        // to 100, so the size alone causes the refusal.
        r.setMaxFileBytes(c.maxBytes);
        QSignalSpy finished(&r, &LogReading::readingFinished);
        r.OpenLog_open(path);
        if (!c.message) {
            ASSERT_TRUE(r.isReading());
            window.cmdOKMain->click();
            ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }));
            // An accepted file must ask and report nothing; if it does, the text of the message is
            // printed.
            EXPECT_TRUE(fresh.messageTexts().isEmpty())
                << fresh.messageTexts().join('|').toStdString();
            ASSERT_EQ(b->Rows(), 3);
            EXPECT_EQ(b->RowTime(3), 1.5f);
            // Row 2 was written with 20 and gives 21 at (1, 1); row 3 was written with 30 and
            // gives 46 at (4, 4). Values from two corners and two rows would show a shift in
            // either index.
            EXPECT_EQ(b->RawData(1, 1, 2), 21.0f);
            EXPECT_EQ(b->RawData(4, 4, 3), 46.0f);
            EXPECT_EQ(h.started, QStringLiteral("2027-01-02 03:04:05"));
            // This also covers the file that ends in a bare "[Script]" with no line end: an opened
            // section without content is not an unreadable line.
            EXPECT_EQ(r.skippedLines(), 0);
            EXPECT_EQ(table.CommentCount(), 2);
            EXPECT_EQ(table.Comments(2, 1), QStringLiteral("second"));
            continue;
        }
        // The message for a wrong file type stands alone; the others end with the path.
        const QString expected =
            QString::fromLatin1(c.message) +
            (QByteArray(c.message).startsWith("This is not") ? QString() : path);
        EXPECT_EQ(fresh.messageTexts(), QStringList{expected});
        EXPECT_FALSE(r.isReading());
        // A refusal emits the signal too, exactly once and before OpenLog_open returns, so whoever
        // waits for it is not left hanging.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(b->Rows(), 5);
        EXPECT_EQ(b->RowTime(5), 42.0f);
        EXPECT_EQ(table.CommentCount(), 1);
        EXPECT_EQ(h.caption, QStringLiteral("untouched"));
        EXPECT_TRUE(h.calls.isEmpty());
        EXPECT_FALSE(window.isLoaded());
        // A refused open neither creates a file at a missing path nor removes one that is there.
        EXPECT_EQ(c.make != Make::Nothing, QFileInfo::exists(path));
    }
}

// A file that cannot be read says so with the reason: a pipe (which would
// keep the reader waiting), and a file without the right to read it where the
// tests run without the rights to read anything.
TEST_F(LogReadingTest, AnUnreadableFileIsNamedWithTheReason) {
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    // A reader that opened it without a look at its kind would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString locked = file("locked.txt", logText(3));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile probe(locked);
    // A privileged user can open the file in spite of its missing permissions. The probe finds
    // that out, and the second case is then left out.
    const bool rightsHold = !probe.open(QIODevice::ReadOnly);
    for (const QString& path : {pipe, locked}) {
        if (path == locked && !rightsHold) continue;
        SCOPED_TRACE(path.toStdString());
        platform::ScriptedDialogs fresh;
        LogReading r{store, shell::DecimalChars::point(), fresh, *buffer, comments, host, status};
        r.OpenLog_open(path);
        ASSERT_EQ(fresh.asked().size(), 1u);
        const platform::MessageRequest& asked = fresh.asked()[0].message;
        const QString head = QStringLiteral("Error trying to access ") + path + "\r\n";
        EXPECT_TRUE(asked.text.startsWith(head)) << asked.text.toStdString();
        // The text must go on after the path, for that is where the reason stands. Its wording
        // depends on the system, so it is not compared.
        EXPECT_GT(asked.text.size(), head.size());
        EXPECT_EQ(asked.title, QStringLiteral("Open LOG file"));
        EXPECT_EQ(asked.icon, platform::MessageIcon::Critical);
        expectUnchanged();
    }
}

TEST_F(LogReadingTest, ReadsRowsFitsCommentsAndShowsTheProgress) {
    const QString path = file("run.txt", logText(3));
    QSignalSpy finished(&reading, &LogReading::readingFinished);
    reading.OpenLog_open(path);
    ASSERT_TRUE(reading.isReading());
    // Waiting for "Open": the buffer and the charts are empty, the file is named.
    EXPECT_EQ(buffer->Rows(), 0);
    EXPECT_EQ(host.caption, QStringLiteral("Orvane - ") + path);
    EXPECT_EQ(host.taken, QStringList{path});
    EXPECT_TRUE(host.calls.contains(QStringLiteral("recordPlay(0)")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("priority")));
    // The host is told of the reading last, when the caption, the file list and the priority are
    // already set.
    EXPECT_EQ(host.calls.last(), QStringLiteral("reading(1)"));
    EXPECT_EQ(host.created, QStringLiteral("2026-12-14 22:35:27"));
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(status.cmdOKMain->isEnabled());
    // Nothing runs before "Open", so there is nothing to pause yet.
    EXPECT_FALSE(status.Pause->isEnabled());
    EXPECT_TRUE(status.chkApplySettings->isEnabled());
    EXPECT_TRUE(status.windowTitle().startsWith(QStringLiteral("Importing ")));

    status.cmdOKMain->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(host.calls.last(), QStringLiteral("reading(0)"));
    // Every data row, the newest too, with its own time.
    ASSERT_EQ(buffer->Rows(), 3);
    EXPECT_EQ(buffer->RowTime(3), 1.5f);
    EXPECT_EQ(buffer->AdvPoints(1), 2);
    EXPECT_EQ(comments.CommentCount(), 2);
    EXPECT_EQ(comments.CurrentComment(), 2);
    EXPECT_EQ(comments.Comments(2, 1), QStringLiteral("note 2"));
    EXPECT_EQ(host.panels.value(QStringLiteral("show_counts")), QStringLiteral("Counts: 3 "));
    EXPECT_EQ(host.installedUnits, 1);
    EXPECT_EQ(host.started, QStringLiteral("2027-01-02 03:04:05"));
    EXPECT_GE(host.commentsShown, 2);
    // The old charts are cleared before anything else happens to them, and finishImport closes the
    // sequence after the last drawing call.
    EXPECT_EQ(charts.journal.first(), QStringLiteral("clean_up"));
    EXPECT_TRUE(charts.journal.contains(QStringLiteral("prepare")));
    EXPECT_EQ(charts.journal.last(), QStringLiteral("finish"));
    // Equal to the number of rows: no block of rows was left out or drawn twice.
    EXPECT_EQ(charts.rowsDrawn, 3);
    EXPECT_EQ(charts.pointsDrawn, 2);
    // The window fades: "Done", and closed 3 s later.
    EXPECT_EQ(status.CancelImport->text(), QStringLiteral("Done"));
    // The limit of 10 s leaves room for the 3 s of fading on a slow machine.
    EXPECT_TRUE(testsupport::waitFor([&] { return !status.isLoaded(); }, 10000));
    // The text of the file is not kept; its sections are.
    EXPECT_TRUE(reading.lastSections().hasSettings());
}

// A file written on a German locale (dates 14.12.2026, decimal commas) and a
// file of the ISO dates written before read back alike: the dates as they
// stand, every row.
TEST_F(LogReadingTest, FilesWithTheLocalesDatesAndWithIsoDatesReadBack) {
    // The reader is set to the decimal point, so it has to cope with the commas of this file
    // without being told of them.
    const QByteArray german = logtest::writtenLog(4, 1, 1, shell::DecimalChars::comma(),
                                                  QLocale(QLocale::German, QLocale::Germany));
    // Makes sure the written file really has the German form; otherwise the case would test the
    // same thing as the ISO file.
    ASSERT_TRUE(german.startsWith("Created: 14.12.2026\t22:35:27\r\n"));
    ASSERT_TRUE(german.contains("\r\nStart: 02.01.2027\t03:04:05\r\n"));
    const struct {
        const char* name;
        QByteArray text;
        const char* created;
        const char* started;
    } cases[] = {
        {"german.txt", german, "14.12.2026 22:35:27", "02.01.2027 03:04:05"},
        {"iso.txt", logText(4), "2026-12-14 22:35:27", "2027-01-02 03:04:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openAndRead(file(c.name, c.text)));
        EXPECT_EQ(host.created, QLatin1String(c.created));
        EXPECT_EQ(host.started, QLatin1String(c.started));
        ASSERT_EQ(buffer->Rows(), 4);
        // The rows are half a unit of time apart, so row 4 stands at 2.0. In the German file this
        // is a number with a decimal comma.
        EXPECT_EQ(buffer->RowTime(4), 2.0f);
    }
}

TEST_F(LogReadingTest, SectionsGoToTheirOwnersTheScriptOnlyWhenTheUserAgrees) {
    const QString path = file("run.txt", logText(3));
    struct Case {
        const char* name;
        Answer scriptAnswer;
        bool applySettings;
        QStringList expected;
    } cases[] = {
        {"script refused, settings applied",
         Answer::No,
         true,
         {"advanced:" + path, "settings:" + path}},
        {"script taken, settings not applied",
         Answer::Yes,
         false,
         {"advanced:" + path, "script:" + path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readers.log.clear();
        // The question about the script comes up during the reading, so the answer has to be
        // waiting before the button is clicked.
        dialogs.answer(c.scriptAnswer);
        // Both cases share one dialogs object, whose list goes on growing; the check below counts
        // from here.
        const size_t before = dialogs.asked().size();
        QSignalSpy finished(&reading, &LogReading::readingFinished);
        reading.OpenLog_open(path);
        ASSERT_TRUE(reading.isReading());
        // A click turns the box over, so it is made only when the box stands the wrong way. The
        // state at the start may come from the case before.
        if (status.chkApplySettings->isChecked() != c.applySettings)
            status.chkApplySettings->click();
        status.cmdOKMain->click();
        ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }));
        // The advanced section is handed over in both cases without a question, and the order is
        // advanced, script, settings.
        EXPECT_EQ(readers.log, c.expected);
        // The question names the file.
        ASSERT_EQ(dialogs.asked().size(), before + 1);
        EXPECT_TRUE(dialogs.asked().back().message.text.contains(path));
        EXPECT_EQ(dialogs.asked().back().message.buttons, platform::MessageButtons::YesNo);
        // Enter leaves the script out.
        EXPECT_EQ(platform::defaultAnswer(dialogs.asked().back().message), Answer::No);
    }
    // A body arrives without the lines that mark its section and with its line ends kept. The
    // script text comes from the second case and the settings from the first, since each case
    // leaves one of them out.
    EXPECT_EQ(readers.advanced,
              QStringLiteral("\"Version 1.0\"\r\n\"Fit x\",\"Linear\",\"10\",\"0\",\"1\"\r\n"));
    EXPECT_TRUE(readers.script.startsWith(QStringLiteral("\"Version 3\"\r\n")));
    EXPECT_TRUE(readers.settings.startsWith(QStringLiteral("\"Version 34 \"\r\n")));
    // Nothing was written beside the program or the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // run.txt and the store
}

TEST_F(LogReadingTest, ApplySettingsIsOfferedOnlyForARealSettingsSection) {
    // The rows come without the usual trailer, so this section, which holds nothing but its
    // version line, is the only settings section in the file.
    QByteArray text =
        logText(3, 1, false) + crlf({"[Settings]", "\"Version 34 \"", "[Settings End]"});
    status.Form_Load();
    reading.OpenLog_open(file("short.txt", text));
    ASSERT_TRUE(reading.isReading());
    EXPECT_FALSE(status.chkApplySettings->isEnabled());
    EXPECT_FALSE(status.chkApplySettings->isChecked());
    // Unchecked by the reader, not by the user: the store keeps its value.
    EXPECT_EQ(
        store.read(shell::keys::kSettings, QStringLiteral("ApplySettings"), QStringLiteral("-")),
        QStringLiteral("-"));
    status.CancelImport->click();
}

TEST_F(LogReadingTest, CancelAtTheOpenQuestionLeavesTheBufferEmptyAndTheFileNamed) {
    const QString path = file("run.txt", logText(3));
    QSignalSpy finished(&reading, &LogReading::readingFinished);
    reading.OpenLog_open(path);
    ASSERT_TRUE(reading.isReading());
    // The buffer was emptied when the file was accepted, and Cancel does not bring the five old
    // rows back. The charts were not finished either, as no row was drawn.
    status.CancelImport->click();
    EXPECT_FALSE(reading.isReading());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(buffer->Rows(), 0);
    EXPECT_EQ(host.caption, QStringLiteral("Orvane - ") + path);
    EXPECT_FALSE(charts.journal.contains(QStringLiteral("finish")));
    EXPECT_TRUE(readers.log.isEmpty());
}

TEST_F(LogReadingTest, CancelWhileReadingKeepsTheRowsAndSkipsTheComments) {
    const QString path = file("big.txt", logText(20000));
    QSignalSpy finished(&reading, &LogReading::readingFinished);
    dialogs.answer(Answer::No);
    // Small slices make the progress move early: with 100 lines at a time a file of 20000 rows is
    // far from its end at the first step.
    reading.setSliceLines(100);
    reading.OpenLog_open(path);
    // Cancel at the first progress shown.
    QObject::connect(status.pbrStatus, &QProgressBar::valueChanged, &status,
                     [this] { status.CancelImport->click(); });
    status.cmdOKMain->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // Where exactly the reading stops depends on the progress steps, so only the bounds are
    // checked: some rows, but not all.
    EXPECT_GT(buffer->Rows(), 0);
    EXPECT_LT(buffer->Rows(), 20000);
    EXPECT_EQ(comments.CommentCount(), 0);
    // Rows were drawn in this case, so the charts are finished even though the reading was
    // cancelled.
    EXPECT_EQ(charts.journal.last(), QStringLiteral("finish"));
}

TEST_F(LogReadingTest, PauseHoldsTheReadingAndResumeGoesOn) {
    const QString path = file("big.txt", logText(20000));
    QSignalSpy finished(&reading, &LogReading::readingFinished);
    dialogs.answer(Answer::No);
    reading.OpenLog_open(path);
    status.cmdOKMain->click();
    // No event runs between the two clicks, so the pause meets a reading that has just begun.
    status.Pause->click();
    ASSERT_TRUE(status.PauseFlag);
    // May be any number of rows, even none; what counts is that it stays the same.
    const int held = buffer->Rows();
    // Whatever events run meanwhile, no line is read.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(buffer->Rows(), held);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(status.cmdOKMain->isEnabled());
    // The same button resumes. The count of 20000 at the end shows that no line was lost or read
    // twice around the pause.
    status.Pause->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return finished.count() > 0; }, 60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(buffer->Rows(), 20000);
}

TEST_F(LogReadingTest, ChartsAreDrawnWhileReadingOnlyWithChartOnImport) {
    // Written when the reader already exists, so the reader must not rely on a value it took when
    // it was built.
    store.write(shell::keys::kSettings, QStringLiteral("ChartOnImport"), QStringLiteral("0"));
    ASSERT_TRUE(openAndRead(file("run.txt", logText(50))));
    EXPECT_FALSE(charts.journal.contains(QStringLiteral("rows")));
    EXPECT_EQ(charts.journal.last(), QStringLiteral("finish"));
}

TEST_F(LogReadingTest, HalvingRebuildsThePens) {
    // The buffer is halved when one row more than the limit has come in, and the other four rows
    // are added after that. With a limit of 1000, say, 1005 rows would give 1001 / 2 = 500, plus
    // 4, so 504.
    ASSERT_TRUE(openAndRead(file("long.txt", logText(recording::kHalvingLimit + 5, 1, false))));
    EXPECT_TRUE(charts.journal.contains(QStringLiteral("rebuild")));
    EXPECT_EQ(buffer->Rows(), (recording::kHalvingLimit + 1) / 2 + 4);
    // The fake sets this back to 0 at the rebuild, so a larger value would mean that a block was
    // drawn afterwards with the row numbers from before the halving.
    EXPECT_LE(charts.lastRowDrawn, buffer->Rows());
}

TEST_F(LogReadingTest, StopsTheAcquisitionAndClosesTheLogFileFirst) {
    host.running = true;
    host.logOpen = true;
    host.openLog = dir.filePath(QStringLiteral("recording.txt"));
    ASSERT_TRUE(openAndRead(file("run.txt", logText(3))));
    // Only the first two calls matter: the acquisition must stop before the log is closed, and
    // both come before anything else the host is told in order.
    EXPECT_EQ(host.calls.mid(0, 2), (QStringList{QStringLiteral("stop"), QStringLiteral("close")}));
}

TEST_F(LogReadingTest, TheOpenLogFileIsReadWithTheTrailerItsCloseWrote) {
    // Written without a trailer, as a log looks while it is being recorded.
    const QString path = file("recording.txt", logText(3, 1, false));
    host.logOpen = true;
    host.openLog = path;
    // Adds the trailer at the moment of the close. A reader that took the text of the file before
    // closing it would find the rows but no comments, and the last check would fail.
    host.onClose = [path] {
        QFile f(path);
        if (f.open(QIODevice::Append)) f.write(trailer());
    };
    dialogs.answer(Answer::No);
    ASSERT_TRUE(openAndRead(path));
    EXPECT_EQ(buffer->Rows(), 3);
    EXPECT_EQ(comments.CommentCount(), 2);
}

TEST_F(LogReadingTest, ACancelledCloseEndsTheReadingWithoutWaiting) {
    host.logOpen = true;
    // The reader has to look again whether the log is open after asking for the close, since
    // closeLogFile returns nothing.
    host.keepOpen = true;  // the user answered Cancel to the save question
    QSignalSpy finished(&reading, &LogReading::readingFinished);
    reading.OpenLog_open(file("run.txt", logText(3)));
    EXPECT_FALSE(reading.isReading());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // The close comes before anything is cleared, so a cancelled one costs the user neither the
    // rows nor the caption.
    EXPECT_EQ(buffer->Rows(), 5);
    EXPECT_EQ(host.caption, QStringLiteral("untouched"));
    EXPECT_FALSE(status.isLoaded());
}

TEST_F(LogReadingTest, ASecondOpenWhileReadingIsRefused) {
    const QString first = file("run.txt", logText(3));
    reading.OpenLog_open(first);
    ASSERT_TRUE(reading.isReading());
    reading.OpenLog_open(file("other.txt", logText(3)));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    // The message names the file being read, not the one that was just asked for.
    EXPECT_TRUE(dialogs.messageTexts().first().contains(first));
    EXPECT_EQ(reading.path(), first);
    // The menu command refuses before it shows its file dialog: the last thing asked is a message,
    // not a request for a file.
    reading.mnuOpenLog_Click();
    EXPECT_EQ(dialogs.messageTexts().size(), 2);
    EXPECT_TRUE(dialogs.asked().back().kind == platform::ScriptedDialogs::Asked::Message);
    status.CancelImport->click();
}

TEST_F(LogReadingTest, DamagedLinesAreCountedAndReported) {
    QByteArray text = logText(3, 1, false);
    // Of the added lines the one with "abc", the garbage and the cut line are skipped, which makes
    // 3. The line at time 9 stands between them and is still read, so 3 + 1 = 4 rows.
    text += "1\tabc\t\r\n\x01\x02garbage\r\n";
    text += logtest::dataLine(4, "9", 1, 0) + "\r\n";
    text += logtest::dataLine(5, "10", 1, 0).left(25);  // cut
    ASSERT_TRUE(openAndRead(file("damaged.txt", text)));
    EXPECT_EQ(buffer->Rows(), 4);
    EXPECT_EQ(reading.skippedLines(), 3);
    EXPECT_TRUE(host.panels.value(QStringLiteral("Status"))
                    .startsWith(QStringLiteral("3 unreadable lines")));
}

TEST_F(LogReadingTest, ALargeFileWithoutLineEndsAsksForTheLineCount) {
    // After the creation line come 150000 characters without a single line end, so the reader
    // cannot count lines and asks.
    const QString path = file("lf.txt", logtest::creation() + "\n" + QByteArray(150000, 'x'));
    // No value stands for Cancel in the input dialog. The open then ends with nothing changed,
    // which is why the same reader can be used again below.
    dialogs.answerInput(std::nullopt);
    reading.OpenLog_open(path);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].kind, platform::ScriptedDialogs::Asked::Input);
    EXPECT_EQ(dialogs.asked()[0].input.title, QStringLiteral("Open File"));
    EXPECT_EQ(dialogs.asked()[0].input.defaultText, QStringLiteral("1250"));
    expectUnchanged();

    dialogs.answerInput(QStringLiteral("5000"));
    reading.OpenLog_open(path);
    ASSERT_TRUE(reading.isReading());
    // The typed number replaces the suggestion and becomes the full length of the progress bar.
    EXPECT_EQ(reading.lineEstimate(), 5000);
    EXPECT_EQ(status.pbrStatus->maximum(), 5000);
    status.CancelImport->click();
}

// Same setup, but these tests enter through the menu command, which asks for a file and looks at
// its first line before it hands a path to OpenLog_open.
class OpenCommandTest : public LogReadingTest {};

TEST_F(OpenCommandTest, ACancelledDialogDoesNothing) {
    // No file answer is queued, and the scripted dialog then acts as if it had been cancelled.
    reading.mnuOpenLog_Click();
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const platform::FileRequest& asked = dialogs.asked()[0].file;
    EXPECT_EQ(asked.title, QStringLiteral("Open Communications Log File"));
    EXPECT_EQ(asked.filter, QStringLiteral("Text files (*.TXT)|*.txt"));
    expectUnchanged();
}

TEST_F(OpenCommandTest, StartsInTheFolderOfTheNewestLogFile) {
    // Entry "1" is the newest of the list. The dialog gets its folder with the closing slash and
    // without the file name; the file itself need not exist.
    store.write(shell::keys::kLogFileList, QStringLiteral("1"), QStringLiteral("/data/runs/a.txt"));
    reading.mnuOpenLog_Click();
    EXPECT_EQ(dialogs.asked()[0].file.startPath, QStringLiteral("/data/runs/"));
}

TEST_F(OpenCommandTest, FirstLineDecides) {
    // The first line is neither that of a LOG file nor that of an export, so the command itself
    // refuses before any reading starts.
    dialogs.answerFile(file("notes.txt", "Some notes\r\n"));
    reading.mnuOpenLog_Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("File type not recognized!")});
    EXPECT_EQ(dialogs.asked().back().message.icon, platform::MessageIcon::Critical);
    expectUnchanged();

    dialogs.answerFile(file("run.txt", logText(3)));
    reading.mnuOpenLog_Click();
    EXPECT_TRUE(reading.isReading());
    status.CancelImport->click();
}

TEST_F(OpenCommandTest, AnExportIsConvertedBesideItAndOpened) {
    // Three lines, five minutes apart, each become one row and one fit point of unit 1.
    const QString source =
        file("run.csv", crlf({"Tue 14/03/2023  10:00:00 AM, P1, 1.5, 2, 3, 25.25, ",
                              "Tue 14/03/2023  10:05:00 AM, P1, 1.5, 2, 3, 25.25, ",
                              "Tue 14/03/2023  10:10:00 AM, P1, 1.5, 2, 3, 25.25, "}));
    const QString target = dir.filePath(QStringLiteral("run(1).txt"));
    dialogs.answerFile(source);
    reading.mnuOpenLog_Click();
    ASSERT_TRUE(reading.isReading());
    // The reader goes on with the converted file, so the path it reports is the new one and not
    // that of the export.
    EXPECT_EQ(reading.path(), target);
    EXPECT_TRUE(logtest::readFile(target).startsWith("Created: "));
    status.cmdOKMain->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return !reading.isReading(); }));
    EXPECT_EQ(buffer->Rows(), 3);
    EXPECT_EQ(buffer->AdvPoints(1), 3);
    EXPECT_EQ(host.installedUnits, 1);
}

// A conversion whose file exists asks first: Yes replaces it, No writes the
// next free name and keeps it, Cancel writes and opens nothing.
TEST_F(OpenCommandTest, AnEarlierConversionIsReplacedOnlyWhenTheUserSaysSo) {
    const QString source = file("run.csv", crlf({"Tue 14/03/2023  10:00:00 AM, P1, 1, 2, 3, 4, "}));
    const QString first = dir.filePath(QStringLiteral("run(1).txt"));
    const QString second = dir.filePath(QStringLiteral("run(2).txt"));
    // opened tells which file the reader ends up with, and secondWritten whether run(2).txt may
    // exist afterwards; together with firstAfter they show that no answer touches more than it
    // should.
    struct Case {
        const char* name;
        Answer answer;
        QString opened;         // "" for none
        QByteArray firstAfter;  // run(1).txt afterwards; "LOG" for a converted file
        bool secondWritten;
    } cases[] = {
        {"Yes replaces it", Answer::Yes, first, "LOG", false},
        {"No takes the next free name", Answer::No, second, "earlier", true},
        {"Cancel stops", Answer::Cancel, QString(), "earlier", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an earlier conversion in place and run(2).txt gone, whatever the
        // case before wrote.
        logtest::writeFile(first, "earlier");
        QFile::remove(second);
        platform::ScriptedDialogs fresh;
        LogReading r{store, shell::DecimalChars::point(), fresh, *buffer, comments, host, status};
        fresh.answerFile(source);
        fresh.answer(c.answer);
        r.mnuOpenLog_Click();
        // The file dialog comes first, the question second, so index 1 below is the question.
        ASSERT_EQ(fresh.asked().size(), 2u);
        const platform::MessageRequest& asked = fresh.asked()[1].message;
        EXPECT_EQ(asked.text, QStringLiteral("Replace file - ") + first + QStringLiteral("?"));
        EXPECT_EQ(asked.buttons, platform::MessageButtons::YesNoCancel);
        // Enter keeps the earlier conversion.
        EXPECT_EQ(platform::defaultAnswer(asked), Answer::No);
        const QByteArray after = logtest::readFile(first);
        // Any converted text is shortened to "LOG", as only its kind matters here, not its
        // content.
        EXPECT_EQ(after.startsWith("Created: ") ? QByteArray("LOG") : after, c.firstAfter);
        EXPECT_EQ(QFile::exists(second), c.secondWritten);
        if (c.secondWritten) {
            EXPECT_TRUE(logtest::readFile(second).startsWith("Created: "));
        }
        EXPECT_EQ(r.isReading(), !c.opened.isEmpty());
        if (r.isReading()) {
            EXPECT_EQ(r.path(), c.opened);
            // All readers of this test share one status window, so this reading must end before
            // the next case opens a file.
            status.CancelImport->click();
        }
    }
    // Without an earlier conversion nothing is asked.
    QFile::remove(first);
    platform::ScriptedDialogs fresh;
    LogReading r{store, shell::DecimalChars::point(), fresh, *buffer, comments, host, status};
    fresh.answerFile(source);
    r.mnuOpenLog_Click();
    EXPECT_EQ(fresh.asked().size(), 1u);
    EXPECT_EQ(r.path(), first);
    status.CancelImport->click();
}

}  // namespace
