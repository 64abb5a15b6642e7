/*
 * Checks how the advanced table travels to and from its text file, and which state moves along
 * with it. A file is a version record followed by one record of five quoted fields for each row in
 * use. The tests write bytes into a temporary folder or save from the table, then compare file
 * content, table rows, current file name, stored setting, history and messages. Dialog answers are
 * queued in the prompts double before the call that uses them up. The last tests cover the chart
 * legends and a table that comes from a LOG file instead of a file of its own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "advanced/adf_file.h"
#include "recording/log_files.h"
#include "shell/settings_keys.h"
#include "tests/advanced/advanced_fixture.h"

using advancedtest::ModuleTest;
using Icon = advanced::AdvancedPrompts::Icon;

namespace {

// A file that cannot be opened and an empty one both give an empty array, so callers compare with
// content that is not empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the whole array was accepted. The file is closed when f goes out of scope, so the
// bytes are on disk before the caller goes on.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The test framework builds a new object for each test, so every test starts with its own empty
// folder and table.
class AdfFile : public ModuleTest {
protected:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The fallback "unset" separates a setting that was never written from one that was stored as
    // an empty string.
    QString storedAdvancedFile() const {
        return app->store.read(shell::keys::kSettings, shell::keys::settings::kAdvancedFile.key(),
                               "unset");
    }
    QStringList row(int k) const {
        QStringList f;
        for (int i = 1; i <= 5; ++i) f << data.table().AdvData(k, i);
        return f;
    }
    QTemporaryDir dir;
};

// Rows 1 and 4 are filled with a gap between them. The count is 4 before saving, as it reaches to
// the last row in use, and 2 after loading, as the file holds no blank rows.
TEST_F(AdfFile, RowsInUseRoundTripPackedWithQuotes) {
    setRow(1, "Fit Ryx_Server1 chn7", "Linear", "100", "0", "1");
    setRow(4, "Fit \"pH\" probe, left", "Mean", "2.5", "", "0");
    data.calcFitNrs();
    ASSERT_EQ(data.AdvCount(), 4);
    const QString path = file("table.adf");
    ASSERT_EQ(data.WriteAdvancedToFile(path), 1);

    EXPECT_EQ(advanced::adfVersionText(),
              QStringLiteral("Version %1.%2").arg(ORVANE_VERSION_MAJOR).arg(ORVANE_VERSION_MINOR));
    // Pins the exact bytes: every field is quoted, even numbers and empty ones, a quote inside a
    // text is doubled, a comma inside quotes stays as it is, and each record ends with CR LF.
    EXPECT_EQ(readAll(path),
              "\"" + advanced::adfVersionText().toLatin1() + "\"\r\n" +
                  QByteArray("\"Fit Ryx_Server1 chn7\",\"Linear\",\"100\",\"0\",\"1\"\r\n"
                             "\"Fit \"\"pH\"\" probe, left\",\"Mean\",\"2.5\",\"\",\"0\"\r\n"));
    EXPECT_EQ(data.AdvFileName(), path);
    EXPECT_EQ(storedAdvancedFile(), path);
    EXPECT_FALSE(data.changed());

    // The LOG file's advanced-data section holds the same body.
    QStringList section;
    data.writeSection(section);
    // join puts separators only between the lines, so the final line end has to be added before
    // comparing with the file.
    EXPECT_EQ(section.join("\r\n") + "\r\n", QString::fromLatin1(readAll(path)));

    data.clearTable();
    ASSERT_EQ(data.OpenAdvancedFile(path), 1);
    EXPECT_EQ(row(1), (QStringList{"Fit Ryx_Server1 chn7", "Linear", "100", "0", "1"}));
    EXPECT_EQ(row(2), (QStringList{"Fit \"pH\" probe, left", "Mean", "2.5", "", "0"}));
    // Rows beyond the loaded ones are blank except for the enable flag, which reads "0".
    for (int k = 3; k <= 64; ++k) EXPECT_EQ(row(k), (QStringList{"", "", "", "", "0"})) << k;
    EXPECT_EQ(data.AdvCount(), 2);
    EXPECT_TRUE(prompts.messages.empty());
    // The list has been growing since the start of the test, so it covers the save, the clearing
    // and the load together.
    EXPECT_EQ(views.calls, (QStringList{"fileStateChanged", "tableLoaded", "requestTreeUpdate",
                                        "fileStateChanged"}));
}

// Feeds raw bytes to the reader without table or file. With a decimal comma, "2.5" becomes "2,5"
// and "1.5e3" becomes "1,5e3", while "Fit pH.1" and "v.2" keep their points. A record with too few
// fields or an unclosed quote is dropped without harming the next one. The long name is cut to 255
// characters: the 4 of "Fit " and 251 of the filler.
TEST_F(AdfFile, RecordsAsReadFromFiles) {
    struct Case {
        const char* name;
        QByteArray bytes;
        shell::DecimalChars dc;
        std::vector<QStringList> rows;
    } cases[] = {
        {"decimal character of the locale for numbers only",
         "\"Version 4.16\"\r\n\"Fit pH.1\",\"Mean\",\"2.5\",\"1.5e3\",\"1\"\r\n"
         "\"User data\",\"Add datafield\",\"v.2\",\"\",\"1\"\r\n",
         shell::DecimalChars::comma(),
         {{"Fit pH.1", "Mean", "2,5", "1,5e3", "1"},
          {"User data", "Add datafield", "v.2", "", "1"}}},
        {"the first record is skipped unread",
         "\"Fit A\",\"Mean\",\"1\",\"0\",\"1\"\r\n\"Fit B\",\"Max\",\"2\",\"0\",\"1\"\r\n",
         shell::DecimalChars::point(),
         {{"Fit B", "Max", "2", "0", "1"}}},
        {"damaged records are passed over, LF line ends read",
         "\"Version 1.0\"\n\"Fit A\",\"Mean\"\n\"Fit B\",\"Max\",\"2\",\"0\",\"1\n"
         "\"Fit C\",\"Min\",\"3\",\"0\",\"1\"\n\n",
         shell::DecimalChars::point(),
         {{"Fit C", "Min", "3", "0", "1"}}},
        {"texts longer than a name are cut",
         "\"Version 1.0\"\r\n\"Fit " + QByteArray(5000000, 'p') + "\",\"Mean\",\"1\",\"0\",\"1\"\r\n",
         shell::DecimalChars::point(),
         {{"Fit " + QString(251, QLatin1Char('p')), "Mean", "1", "0", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = advanced::readAdvancedRecords(c.bytes, c.dc);
        ASSERT_TRUE(records);
        // Has to stop the test on a mismatch, since the loop below indexes the records by the
        // expected size.
        ASSERT_EQ(records->size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            QStringList got;
            for (const QString& f : (*records)[i]) got << f;
            EXPECT_EQ(got, c.rows[i]);
        }
    }
    // No bytes at all means no result, which is different from a result with no records.
    EXPECT_FALSE(advanced::readAdvancedRecords(QByteArray(), shell::DecimalChars::point()));
}

TEST_F(AdfFile, AtMostSixtyFourRowsAreRead) {
    QByteArray bytes = "\"Version 1.0\"\r\n";
    // Value1 carries the record number, so the check of row 64 shows that the first 64 of the 70
    // records are kept in order and the last six are ignored.
    for (int k = 1; k <= 70; ++k)
        bytes += "\"Fit A\",\"Mean\",\"" + QByteArray::number(k) + "\",\"0\",\"1\"\r\n";
    ASSERT_TRUE(writeAll(file("many.adf"), bytes));
    data.OpenAdvancedFile(file("many.adf"));
    EXPECT_EQ(data.table().AdvData(64, 3), "64");
    EXPECT_EQ(data.table().rowsInUse(), 64);
}

TEST_F(AdfFile, UnreadableFilesLeaveAnEmptyTableAndNoCurrentFile) {
    ASSERT_TRUE(writeAll(file("empty.adf"), QByteArray()));
    // A folder with a matching name exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(file("folder.adf")));
    struct Case {
        const char* name;
        QString path;
        bool message;
        const char* reason;
    } cases[] = {
        {"missing file", file("missing.adf"), true, "No such file or directory"},
        {"file of zero bytes", file("empty.adf"), true, "the file is empty"},
        {"a folder", file("folder.adf"), true, ""},
        {"no name: nothing shown", QString(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again with a filled row, a count and a current file name, so the checks
        // at the end prove that the failed load removed them.
        setRow(1, "Fit A", "Mean", "1", "0");
        data.calcFitNrs();
        app->state.AdvFileName = "old.adf";
        prompts.messages.clear();
        // The result is 1 just as after a good load, so a failure shows only in the message and in
        // the emptied state.
        EXPECT_EQ(data.OpenAdvancedFile(c.path), 1);
        ASSERT_EQ(prompts.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            // The message names the file and why it could not be read.
            const QStringList lines = prompts.messages[0].text.split('\n');
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[0], "Loading Advanced Data File read error !");
            EXPECT_TRUE(lines[1].startsWith(c.path + ": ")) << lines[1].toStdString();
            // The path and ": " take up path size + 2 characters, so a longer line must carry some
            // reason. This is what covers the folder case, for which no wording is fixed.
            EXPECT_GT(lines[1].size(), c.path.size() + 2) << "a reason is given";
            EXPECT_TRUE(lines[1].endsWith(QLatin1String(c.reason))) << lines[1].toStdString();
            EXPECT_EQ(prompts.messages[0].title, c.path);
            EXPECT_EQ(prompts.messages[0].icon, Icon::Critical);
        }
        EXPECT_EQ(data.table().rowsInUse(), 0);
        EXPECT_EQ(data.table().AdvData(1, 5), "0");
        EXPECT_EQ(data.AdvCount(), 0);
        EXPECT_EQ(data.AdvFileName(), "");
        // The stored setting is overwritten with an empty text, not merely left alone, or "unset"
        // would come back.
        EXPECT_EQ(storedAdvancedFile(), "");
    }
}

TEST_F(AdfFile, HistoryMovesAnEntryUpAndDropsTheTenth) {
    recording::LogHistory list(app->store, shell::keys::kAdvancedFileList);
    // Each update goes to the top, so adding f9 first and f1 last leaves f1 to f9 in ascending
    // order.
    for (int k = 9; k >= 1; --k) list.UpdateLogHistory(QStringLiteral("f%1.adf").arg(k), false);
    data.setAdvancedList("f5.adf");
    EXPECT_EQ(list.entries(), (QStringList{"f5.adf", "f1.adf", "f2.adf", "f3.adf", "f4.adf",
                                           "f6.adf", "f7.adf", "f8.adf", "f9.adf"}));
    EXPECT_EQ(views.history, list.entries());
    // Nine entries are already there, and the different letter case makes this a tenth, which
    // pushes out f9.adf at the end.
    data.setAdvancedList("F5.adf");
    EXPECT_EQ(list.entry(1), "F5.adf");
    EXPECT_EQ(list.entry(2), "f5.adf") << "letter case makes another entry";
    EXPECT_EQ(list.entry(9), "f8.adf") << "the ninth fell out";
}

// Key 2 is left unwritten. After a.adf goes on top, b.adf comes second and the gap follows it, so
// d.adf is not shown although it was stored.
TEST_F(AdfFile, HistoryShownUpToItsFirstEmptyKey) {
    app->store.write(shell::keys::kAdvancedFileList, "1", "b.adf");
    app->store.write(shell::keys::kAdvancedFileList, "3", "d.adf");
    data.setAdvancedList("a.adf");
    EXPECT_EQ(views.history, (QStringList{"a.adf", "b.adf"}));
    EXPECT_EQ(data.advancedHistory(), (QStringList{"a.adf", "b.adf"}));
}

TEST_F(AdfFile, OpenDialogReadsTheChosenFileAndPutsItOnTop) {
    const QString path = file("chosen.adf");
    ASSERT_TRUE(writeAll(path, "\"Version 1.0\"\r\n\"Fit A\",\"Max\",\"5\",\"0\",\"1\"\r\n"));
    app->state.AdvFileName = file("before.adf");
    // No file is queued yet, so the dialog double cancels. The call still records that the current
    // file was offered as the preset.
    EXPECT_EQ(data.ReadAdvanced(), 0) << "cancelled";
    EXPECT_EQ(prompts.dialogs.value(0),
              "open|Open Advanced Data File|Advanced Data files|*.adf|" + file("before.adf"));
    prompts.files = QStringList{path};
    EXPECT_EQ(data.ReadAdvanced(), 1);
    EXPECT_EQ(data.table().AdvData(1, 2), "Max");
    EXPECT_EQ(data.AdvFileName(), path);
    EXPECT_EQ(data.advancedHistory().value(0), path);
}

TEST_F(AdfFile, SaveAsAsksBeforeReplacingAndAgainAfterCancel) {
    const QString path = file("old.adf");
    ASSERT_TRUE(writeAll(path, "old"));
    setRow(1, "Fit A", "Mean", "1", "0");
    data.setChanged(true);
    // The same path is queued twice because refusing the replacement brings the dialog up again:
    // the first choice meets "no", the second "yes".
    prompts.files = QStringList{path, path};
    prompts.confirmAnswers = {false, true};
    EXPECT_EQ(data.WriteAdvancedToFile(QString()), 0) << "no name: Save As";
    ASSERT_EQ(prompts.dialogs.size(), 2) << "Cancel shows the dialog again";
    EXPECT_EQ(prompts.dialogs[0], "save|Save Advanced Data File|Advanced Data files |*.adf|");
    EXPECT_EQ(prompts.confirms,
              (QStringList{"Replace file - " + path + "?", "Replace file - " + path + "?"}));
    // The former content "old" is gone, so the confirmed second round did write the table.
    EXPECT_TRUE(readAll(path).startsWith("\"Version"));
    EXPECT_EQ(data.AdvFileName(), path);
    EXPECT_EQ(data.advancedHistory().value(0), path);
    EXPECT_FALSE(data.changed());

    prompts.files = QStringList{QString()};
    EXPECT_EQ(data.SaveAdvancedFileAs(), 0) << "a cancel ends silently";
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(AdfFile, AFailedWriteIsReportedAndChangesNothing) {
    setRow(1, "Fit A", "Mean", "1", "0");
    data.setChanged(true);
    app->state.AdvFileName = file("kept.adf");
    // The parent folders do not exist, so the write fails for any user, the superuser included.
    const QString bad = file("no/such/folder/t.adf");
    EXPECT_EQ(data.WriteAdvancedToFile(bad), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith("Writing Advanced Data File failed !"));
    EXPECT_EQ(prompts.messages[0].title, bad);
    EXPECT_EQ(prompts.messages[0].icon, Icon::Exclamation);
    // File name and changed mark are updated only by a successful save, so the user's unsaved work
    // stays marked as such.
    EXPECT_EQ(data.AdvFileName(), file("kept.adf"));
    EXPECT_TRUE(data.changed());

    if (geteuid() == 0) return;  // permissions do not stop the superuser
    const QString folder = file("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = QDir(folder).filePath("old.adf");
    ASSERT_TRUE(writeAll(old, "old content"));
    // Only the folder loses its write permission; old.adf itself stays writable. Overwriting it in
    // place would still work, so the expected 0 means that saving depends on creating a file in
    // the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(data.WriteAdvancedToFile(old), 0);
    // Restored before the next check, so that the temporary folder can be removed at the end
    // whatever the result.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(old), "old content");
}

TEST_F(AdfFile, LegendsAreRebuiltUnlessSettingsLoadOrChartsClose) {
    charts.count = 2;
    EXPECT_EQ(data.showAdvancedIcons(), 1);
    EXPECT_EQ(charts.journal, (QStringList{"1:CreateLegend", "2:CreateLegend"}));
    // Emptied so that the final check sees only calls made while one of the flags is set.
    charts.journal.clear();
    app->state.LoadingSettings = true;
    EXPECT_EQ(data.showAdvancedIcons(), 0);
    // Cleared again so that the next call is held back by UnloadingAll alone.
    app->state.LoadingSettings = false;
    app->state.UnloadingAll = true;
    EXPECT_EQ(data.showAdvancedIcons(), 0);
    EXPECT_TRUE(charts.journal.isEmpty());
}

}  // namespace

// A LOG file's advanced-data section: read as a file is, but it becomes no
// file of the table, and the stored file stays the user's.
TEST_F(AdfFile, TableFromALogSectionHasNoFile) {
    const QString own = file("own.adf");
    ASSERT_TRUE(writeAll(
        own, "\"Version 1.0\"\r\n\"Fit Ryx_Server1 chn1\",\"Mean\",\"5\",\"0\",\"1\"\r\n"));
    // Makes own.adf both the current and the stored file, which gives the LOG section something to
    // leave untouched.
    ASSERT_EQ(data.OpenAdvancedFile(own), 1);
    ASSERT_EQ(storedAdvancedFile(), own);

    ASSERT_TRUE(data.loadAdvancedBytes(
        "\"Version 4.5\"\r\n\"Fit Tavrine_Server1 chn1\",\"Linear+Sqrt\",\"1\",\"0\",\"0\"\r\n",
        "/data/run.txt"));
    EXPECT_EQ(row(1), (QStringList{"Fit Tavrine_Server1 chn1", "Linear+Sqrt", "1", "0", "0"}));
    // The two names part here: the table no longer has a current file, while the setting still
    // points to own.adf.
    EXPECT_EQ(data.AdvFileName(), "");
    EXPECT_EQ(storedAdvancedFile(), own);
    EXPECT_TRUE(prompts.messages.empty());

    // Bytes without a table change nothing and are reported with the LOG file.
    EXPECT_FALSE(data.loadAdvancedBytes(QByteArray(), "/data/bad.txt"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Unlike a failed OpenAdvancedFile, which empties the table, this failure keeps the rows
    // loaded before.
    EXPECT_EQ(row(1), (QStringList{"Fit Tavrine_Server1 chn1", "Linear+Sqrt", "1", "0", "0"}));
}
