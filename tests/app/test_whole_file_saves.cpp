// Every save that replaces a whole file, met by a disk that refuses the last
// buffered bytes: the old file stays byte for byte and the user is told which
// file could not be written and why. The same saves without the fault write
// the file, so that the table cannot pass by saving nothing.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <functional>

#include "advanced/advanced_data.h"
#include "advanced/advanced_module.h"
#include "logfiles/export_conversion.h"
#include "logfiles/log_reading.h"
#include "logfiles/logfiles_module.h"
#include "options/frm_shortcut.h"
#include "options/options_module.h"
#include "platform/dialogs.h"
#include "platform/whole_file.h"
#include "recording/log_writer.h"
#include "recording/row_step.h"
#include "scripts/editor/script_module.h"
#include "scripts/runner/script_model.h"
#include "server/acquisition_engine.h"
#include "server/ryx_server.h"
#include "server/settings_file.h"
#include "shell/frm_terminal.h"
#include "shell/status_panel_bar.h"
#include "tests/app/offline_program.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/server/server_fakes.h"

namespace {

const QString kFullDisk = QStringLiteral("No space left on device");

using logtest::readFile;
using logtest::writeFile;

// What stood in the file before: 60,000 bytes of its own.
QByteArray oldContent(const char* name) {
    QByteArray bytes;
    while (bytes.size() < 60000) bytes += QByteArray("old ") + name + "\r\n";
    return bytes;
}

class WholeFileSaves : public apptest::OfflineProgram {
protected:
    // The newest box's text; "" when none was shown since `before` boxes.
    QString newestMessage(int before) const {
        const QStringList texts = dialogs.messageTexts();
        return texts.size() > before ? texts.last() : QString();
    }
};

struct SaveCase {
    const char* name;
    QString file;
    // Runs the save; gives the message that tells of its failure ("" when
    // none was given).
    std::function<QString()> save;
};

TEST_F(WholeFileSaves, AFailedFlushKeepsTheOldFileAndNamesIt) {
    shell::frmTerminal& t = program->terminal();
    recording::LogWriter& log = program->recording().logWriter();

    // A recording into run.txt of one unit.
    const QString run = path(QStringLiteral("run.txt"));
    program->recording().logFiles().makeNewLOGFile(run);
    ASSERT_TRUE(log.isOpen());
    t.mnuRecord->trigger();
    program->comm().serverInfo().InstalledUnits = 1;
    double next = startSeconds() + 60.0;
    row(next);
    row(next += 60.0);

    // The data server in this process, its definition folder the test's.
    servertest::FakeClock clock;
    servertest::FakeBus bus;
    shell::SettingsStore serverSettings(path(QStringLiteral("server.conf")));
    server::ChannelTables tables;
    server::AcquisitionEngine engine(tables, serverSettings, clock, servertest::fakePorts(bus),
                                     shell::DecimalChars::point());
    QDir(folder.path()).mkpath(QStringLiteral("server"));
    server::RyxServer server(tables, serverSettings, engine, clock,
                             server::ServerPaths{path(QStringLiteral("server")),
                                                 path(QStringLiteral("server"))},
                             shell::DecimalChars::point());

    // An instrument export beside the LOG file; its conversion has a file.
    const QString exportFile = path(QStringLiteral("instrument.csv"));
    writeFile(exportFile, "Tue 14/03/2023  10:00:00 AM, P1, 1.5, 2, 3, 25.25, \r\n"
                           "Tue 14/03/2023  10:05:00 AM, P1, 1.5, 2, 3, 25.25, \r\n");

    const auto boxes = [this] { return static_cast<int>(dialogs.messageTexts().size()); };
    const std::vector<SaveCase> cases = {
        {"autosave copy", program->recording().rowStep().autosaveFilePath(),
         [&] {
             program->recording().rowStep().makeAutosaveCopy();
             return t.sbrStatus->panel(QStringLiteral("Status"))->text();
         }},
        {"LOG Save as", path(QStringLiteral("saved.txt")),
         [&] {
             const int before = boxes();
             dialogs.answerFile(path(QStringLiteral("saved.txt")));
             dialogs.answer(platform::Answer::Ok);  // replace it
             t.mnuSaveAs->trigger();
             return newestMessage(before);
         }},
        {"settings file", path(QStringLiteral("layout.ini")),
         [&] {
             const int before = boxes();
             dialogs.answerFile(path(QStringLiteral("layout.ini")));
             dialogs.answer(platform::Answer::Ok);  // replace it
             t.mnuWriteINI->trigger();
             return newestMessage(before);
         }},
        {"script", path(QStringLiteral("steps.sct")),
         [&] {
             const int before = boxes();
             program->scripts().model().WriteEventsToFile(path(QStringLiteral("steps.sct")));
             return newestMessage(before);
         }},
        {"advanced data", path(QStringLiteral("table.adf")),
         [&] {
             const int before = boxes();
             program->advanced().data().WriteAdvancedToFile(path(QStringLiteral("table.adf")));
             return newestMessage(before);
         }},
        {"desktop shortcut", path(QStringLiteral("start.desktop")),
         [&] {
             const int before = boxes();
             program->options().showShortcutMaker();
             options::frmShortcut* maker = program->options().shortcutIfLoaded();
             if (!maker) return QString();
             maker->txt[5]->setText(path(QStringLiteral("start.desktop")));
             maker->Command1_Click();
             return newestMessage(before);
         }},
        {"export", path(QStringLiteral("rows.tab")),
         [&] {
             const int before = boxes();
             program->logFiles().exportLog(path(QStringLiteral("rows.tab")));
             return newestMessage(before);
         }},
        {"server's Save settings", server::defaultSettingsFilePath(path(QStringLiteral("server"))),
         [&] {
             const testsupport::WarningLog warnings;
             server.ExecuteCommand(QStringLiteral("Save settings"), QStringLiteral("client"));
             const QStringList lines = warnings.lines();
             return lines.isEmpty() ? QString() : lines.last();
         }},
        // Last: opening the export ends the recording.
        {"conversion", logfiles::conversionTarget(exportFile),
         [&] {
             const int before = boxes();
             dialogs.answerFile(exportFile);
             dialogs.answer(platform::Answer::Yes);  // replace the earlier conversion
             program->logFiles().reading().mnuOpenLog_Click();
             return newestMessage(before);
         }},
    };

    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file, oldContent(c.name));
        QString message;
        {
            const platform::WholeFileFlushFault fault;
            message = c.save();
        }
        EXPECT_EQ(readFile(c.file), oldContent(c.name));
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(c.file)) &&
                    message.contains(kFullDisk))
            << message.toStdString();
        if (std::string(c.name) == "LOG Save as") {
            // The recording goes on in its own file, whole.
            EXPECT_EQ(log.LogFileName(), run);
            EXPECT_TRUE(log.isOpen());
            row(next += 60.0);
            EXPECT_TRUE(readFile(run).startsWith("Created: "));
            EXPECT_TRUE(readFile(run).contains("\r\n3\t"));
        }
        // Without the fault the same save writes the file.
        message = c.save();
        EXPECT_NE(readFile(c.file), oldContent(c.name)) << message.toStdString();
        EXPECT_FALSE(message.contains(kFullDisk)) << message.toStdString();
    }
}

}  // namespace
