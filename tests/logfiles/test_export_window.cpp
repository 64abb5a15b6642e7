// The export window and the File menu's export command on the offscreen
// platform, answered by scripted dialogs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "logfiles/frm_excel.h"
#include "logfiles/log_export.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "tests/comm/qt_print.h"
#include "tests/logfiles/export_fixtures.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/support/test_support.h"

using namespace logfiles;
using platform::Answer;

namespace {

// Stands in for the application around the exporter. The fixed date and time come back in the
// "Created:" line of the written file, and logFile supplies the name that the file dialog
// proposes. There is no main window, so the export window runs without a parent.
class FakeExportHost : public ExportHost {
public:
    QWidget* mainWindow() const override { return nullptr; }
    QString LogFileName() const override { return logFile; }
    QString MeasurementStartDate() const override { return QStringLiteral("2027-01-02"); }
    QString MeasurementStartTime() const override { return QStringLiteral("03:04:05"); }
    int AdvCount() const override { return 0; }
    QString logFile;
};

// Wires a LogExport to scripted dialogs and to a table of 95 rows with one pen "I", whose value in
// row r is r itself. Means and last lines can therefore be worked out by hand. SetUp builds the
// exporter last, because it needs the finished app state, tables and host.
class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        app->state.decimalChars = shell::DecimalChars::point();
        t.rows(95, 1.0f);
        t.devicePen(1, 0, QStringLiteral("I"), 4, [](int r) { return float(r); });
        host.logFile = dir.filePath(QStringLiteral("run7.txt"));
        exporter = std::make_unique<LogExport>(
            *app, dialogs, ExportSources{*t.buffer, t.comments, t.tables, t.charts}, host);
    }

    // Reads the bytes as Latin-1, in which the micro sign of the unit is a single byte. The line
    // end after the last row leaves an empty string at the end of the list, hence the "+ 1" in the
    // size checks.
    QStringList fileLines(const QString& path) {
        return QString::fromLatin1(logtest::readFile(path)).split(QStringLiteral("\r\n"));
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir dir;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    exporttest::Tables t;
    FakeExportHost host;
    // Declared last, so it is destroyed before the app, dialogs, tables and host it was built on.
    std::unique_ptr<LogExport> exporter;
};

}  // namespace

TEST_F(ExportWindow, LoadAndClampingOfTheBoxes) {
    frmExcel& w = exporter->window();
    w.FileType = 1;
    w.Form_Load(QStringLiteral("/x/run.tab"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Export"));
    EXPECT_EQ(w.num->text(), QStringLiteral("95"));
    EXPECT_EQ(w.ModExp->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("/x/run.tab"));
    EXPECT_FALSE(w.Text1->isEnabled());
    EXPECT_FALSE(w.Text2->isEnabled());
    EXPECT_EQ(w.statusText(), QStringLiteral("Ready"));
    // isVisibleTo asks whether the frame would show if the window did. The window is not shown in
    // this test, so isVisible would be false in either case.
    EXPECT_FALSE(w.Frame2[1]->isVisibleTo(&w));
    w.FileType = 0;
    w.Form_Load(QStringLiteral("/x/run.tab"));
    EXPECT_TRUE(w.Frame2[1]->isVisibleTo(&w));
    EXPECT_FALSE(w.chkExcelLaunch->isVisibleTo(&w));

    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* shown;
    };
    // setText alone triggers the correction, without a change of focus. Both boxes are held
    // between 1 and the 95 rows, and a fraction is cut off, so 12.7 becomes 12. Text that is no
    // number falls back to 1 for the group size but to all 95 rows for the line count.
    const Case cases[] = {
        {w.ModExp, "10", "10"}, {w.ModExp, "200", "95"}, {w.ModExp, "0", "1"},
        {w.ModExp, "abc", "1"}, {w.ModExp, "", "1"},     {w.num, "50", "50"},
        {w.num, "-3", "1"},     {w.num, "x", "95"},      {w.num, "12.7", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.shown));
    }
    w.num->setText(QStringLiteral("40"));
    w.ModExp->setText(QStringLiteral("15"));
    EXPECT_EQ(w.lineCount(), 40);
    EXPECT_EQ(w.meanCount(), 15);
}

TEST_F(ExportWindow, NothingToExportWithoutRows) {
    // An empty buffer ends the command with one message. The count of one request shows that no
    // file dialog follows it.
    t.buffer->setRows(0);
    exporter->mnuExportLog_Click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{QStringLiteral("Nothing to Export")});
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(exporter->window().isVisible());
}

// The command's dialog, ".tab" for a name without extension, the replace
// question whose Cancel asks again, then "Export" writes the groups.
TEST_F(ExportWindow, MenuCommandChoosesTheFileThenExports) {
    const QString taken = dir.filePath(QStringLiteral("taken.tab"));
    logtest::writeFile(taken, "old");
    // Answers are used in the order they are queued: the existing file, Cancel to replacing it,
    // then a new name. That makes three requests, and the old file must still hold its text after
    // the Cancel.
    dialogs.answerFile(taken);
    dialogs.answer(Answer::Cancel);
    dialogs.answerFile(dir.filePath(QStringLiteral("fresh")));
    exporter->mnuExportLog_Click();

    ASSERT_EQ(dialogs.asked().size(), 3u);
    const platform::FileRequest& request = dialogs.asked()[0].file;
    EXPECT_EQ(request.title, QStringLiteral("Export Graph Data"));
    EXPECT_EQ(request.filter, QStringLiteral("Tab delimited file (*.tab)|*.tab"));
    EXPECT_EQ(request.fileName, dir.filePath(QStringLiteral("run7")))
        << "the LOG file without its extension";
    EXPECT_EQ(dialogs.asked()[1].message.text,
              QStringLiteral("Replace file - ") + taken + QStringLiteral("?"));
    EXPECT_EQ(dialogs.asked()[1].message.buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(logtest::readFile(taken), QByteArray("old"));

    const QString target = dir.filePath(QStringLiteral("fresh.tab"));
    frmExcel& w = exporter->window();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Text1->text(), target);
    // Choosing the file sets the path in the shared state before anything is written. Writing
    // waits for the Export button.
    EXPECT_EQ(app->state.ExportFileName, target);

    w.ModExp->setText(QStringLiteral("10"));
    w.cmdExport->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.statusText(), QStringLiteral("Done"));
    EXPECT_EQ(w.Text2->text(), QStringLiteral("92"));
    const QStringList lines = fileLines(target);
    // Groups of 10 over 95 rows give nine full groups and one of five, so 10 data lines follow the
    // two header lines.
    ASSERT_EQ(lines.size(), 2 + 10 + 1);  // the last line end leaves an empty tail
    EXPECT_EQ(lines[0], QStringLiteral("Created: 2027-01-02 03:04:05"));
    EXPECT_EQ(lines[1], QStringLiteral("counter\t[h]\tI [\u00b5A]\t"));
    // The last group covers rows 91 to 95. The counter is its first row, the value is the mean 93,
    // and the time is the mean too: 93 minutes / 60 = 1.55 hours.
    EXPECT_EQ(lines[11], QStringLiteral("91\t1.55\t93\t"));
}

TEST_F(ExportWindow, ReplaceAnsweredOkOverwrites) {
    const QString taken = dir.filePath(QStringLiteral("taken.tab"));
    logtest::writeFile(taken, "old");
    dialogs.answerFile(taken);
    dialogs.answer(Answer::Ok);
    exporter->mnuExportLog_Click();
    ASSERT_TRUE(exporter->window().isVisible());
    EXPECT_TRUE(exporter->window().cmdExport_Click());
    // With the group size left at its loaded value of 1, each row gets its own line, and nothing
    // of the old content remains.
    EXPECT_EQ(fileLines(taken).size(), 2 + 95 + 1);
}

TEST_F(ExportWindow, CancelledDialogDoesNothing) {
    // No answer has been queued, so the file dialog comes back as cancelled and the command stops
    // before it sets a file name.
    exporter->mnuExportLog_Click();
    EXPECT_EQ(dialogs.asked().size(), 1u);
    EXPECT_FALSE(exporter->window().isVisible());
    EXPECT_TRUE(app->state.ExportFileName.isEmpty());
}

// A file that cannot be written: the message, "File error !", both buttons
// usable again and the window still open.
TEST_F(ExportWindow, WriteErrorKeepsTheWindowOpen) {
    // The folder "missing" is not created, so opening the target for writing fails. The dialog
    // accepts the path, and the error appears at the export itself.
    const QString target = dir.filePath(QStringLiteral("missing/run.tab"));
    dialogs.answerFile(target);
    exporter->mnuExportLog_Click();
    frmExcel& w = exporter->window();
    ASSERT_TRUE(w.isVisible());
    EXPECT_FALSE(w.cmdExport_Click());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QStringLiteral("File access error !")));
    EXPECT_EQ(dialogs.asked().back().message.icon, platform::MessageIcon::Critical);
    EXPECT_EQ(w.statusText(), QStringLiteral("File error !"));
    EXPECT_TRUE(w.cmdExport->isEnabled());
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFile::exists(target));
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
}

// The script's export: every row, one line each, without any dialog.
TEST_F(ExportWindow, ScriptExportWritesAtOnce) {
    const QString target = dir.filePath(QStringLiteral("run7.tab"));
    EXPECT_TRUE(exporter->exportLog(target));
    // Checked before the failing call further down, since it covers the successful export alone.
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(app->state.ExportFileName, target);
    EXPECT_FALSE(exporter->window().chkExcelLaunch->isChecked());
    const QStringList lines = fileLines(target);
    ASSERT_EQ(lines.size(), 2 + 95 + 1);
    // Row 95 is at index 96 after the two header lines. Its time is 95 / 60 hours.
    EXPECT_EQ(lines[96], QStringLiteral("95\t1.58333333333333\t95\t"));

    EXPECT_FALSE(exporter->exportLog(dir.filePath(QStringLiteral("missing/x.tab"))));
    // After a failed export the window is left visible.
    EXPECT_TRUE(exporter->window().isVisible());
}

// The script's export while the user has the window open takes the group size
// the user set there and writes the script's file; a window closed with
// "Cancel" is loaded afresh (every row, groups of 1).
TEST_F(ExportWindow, ScriptExportTakesTheValuesOfAnOpenWindow) {
    struct Case {
        const char* name;
        bool cancelFirst;
        int dataLines;
        QString lastLine;
    } cases[] = {
        {"window open", false, 10, QStringLiteral("91\t1.55\t93\t")},
        {"window cancelled", true, 95, QStringLiteral("95\t1.58333333333333\t95\t")},
    };
    // Both cases share one exporter. The first export closes its window again, so the second case
    // starts from a fresh load and not from the group size typed in the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmExcel& w = exporter->window();
        dialogs.answerFile(dir.filePath(QStringLiteral("by-hand.tab")));
        exporter->mnuExportLog_Click();
        ASSERT_TRUE(w.isVisible());
        w.ModExp->setText(QStringLiteral("10"));
        if (c.cancelFirst) w.cmdCancel->click();

        const QString target = dir.filePath(QString::fromLatin1(c.name) + ".tab");
        EXPECT_TRUE(exporter->exportLog(target));
        EXPECT_EQ(app->state.ExportFileName, target);
        EXPECT_EQ(w.Text1->text(), target);
        EXPECT_FALSE(w.isVisible());
        // The path picked by hand was merely shown in the window. The script's path replaces it
        // before the export, so no file of that name appears.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("by-hand.tab"))));
        const QStringList lines = fileLines(target);
        ASSERT_EQ(lines.size(), 2 + c.dataLines + 1);
        // The index of the last data line: two header lines plus the data lines, less one.
        EXPECT_EQ(lines[1 + c.dataLines], c.lastLine);
    }
}
