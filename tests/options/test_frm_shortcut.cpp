/*
 * These tests drive the shortcut dialog through its public widgets, with temporary folders
 * standing in for the home and program folders and scripted answers for its message and file
 * dialogs. A test sets boxes and texts, calls the handler of a button, then checks the messages,
 * the stored settings and the launcher file on disk. The Exec value is split into arguments again
 * and passed to the program's own command line parser, so writing and reading are checked against
 * each other.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "options/frm_shortcut.h"
#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/start_procedure.h"
#include "tests/options/options_test_support.h"
#include "tests/shell/qstring_printer.h"
#include "tests/support/test_support.h"

using options::frmShortcut;

namespace {

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        optionstest::prepareContext(*app, folder.path());
        app->state.IniFileName = "/home/u/My Files/run.ini";
        QDir().mkpath(desktop());
    }

    QString desktop() const { return QDir(home.path()).filePath("Desktop"); }
    QString executable() const { return QDir(folder.path()).filePath("Orvane"); }
    // The reference stays valid only while the dialog lives. The QPointer member turns null when
    // the dialog is deleted, which is how a test can tell.
    frmShortcut& open() {
        options::ShortcutEnvironment env;
        env.programFolder = folder.path();
        env.executable = executable();
        env.desktopFolder = desktop();
        dialog = new frmShortcut(*app, dialogs, env);
        dialog->show();
        return *dialog;
    }
    // The default text makes a key that was not stored differ from one stored empty.
    QString setting(const QString& key) const {
        return app->store.read("Settings", key, "<absent>");
    }

    // Declared first, so it is built before the context and destroyed after it.
    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    QPointer<frmShortcut> dialog;
};

TEST_F(ShortcutTest, CreateWritesALauncherThatStartsTheProgramWithTheChosenLine) {
    frmShortcut& d = open();
    EXPECT_EQ(d.txt[0]->text(), "/home/u/My Files/run.ini");
    EXPECT_EQ(d.cmbPrimaryServer->currentText(), "Ryx_Server");
    EXPECT_FALSE(d.txt[4]->isVisible());  // "none" needs no port
    d.chkLink[0]->setChecked(true);
    d.chkLink[1]->setChecked(true);  // empty: a bare " /.sct"
    d.chkLink[3]->setChecked(true);
    d.chkLink[4]->setChecked(true);
    d.chkLink[5]->setChecked(true);
    d.txt[5]->setText("Run A");

    ASSERT_TRUE(d.Command1_Click());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    const QString path = QDir(desktop()).filePath("Run A.desktop");
    ASSERT_TRUE(QFileInfo::exists(path));
    const QStringList exec = optionstest::parseExec(optionstest::desktopValue(path, "Exec"));
    // The ini path contains a space and must still arrive as one argument. Row 2 is unchecked and
    // adds nothing, and "none" goes out without a port.
    EXPECT_EQ(exec, (QStringList{executable(), "/home/u/My Files/run.ini", "/.sct",
                                 "/tcpRyx_Server.exe:6850", "/tcpnone.exe", "/s"}));
    EXPECT_EQ(optionstest::desktopValue(path, "Name"), "Run A");
    EXPECT_EQ(optionstest::desktopValue(path, "Path"), folder.path());

    // What the program reads from that line.
    const shell::CommandLine cl = shell::parseCommandLine(shell::commandLineFromArguments(exec));
    EXPECT_EQ(cl.IniFileName, "/home/u/My Files/run.ini");
    EXPECT_EQ(cl.PrimaryServer, "Ryx_Server");
    EXPECT_EQ(cl.AdditionalServer, "none");
    EXPECT_TRUE(cl.StartRecordFlag);

    // The dialog closed and kept its choices.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No event loop runs here, so the deferred deletion is delivered by hand just above. From here
    // on `d` dangles and must not be used.
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(setting("ShortcutName"), "Run A.desktop");
    EXPECT_EQ(setting("Shortcut Use0"), "1");
    EXPECT_EQ(setting("Shortcut Use2"), "0");
    EXPECT_EQ(setting("Shortcut Use5"), "1");

    const QString validate = optionstest::desktopFileValidate();
    // Skipping leaves the test at once, so this optional check has to come after the others.
    if (validate.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    QString out;
    EXPECT_EQ(optionstest::validateDesktopFile(validate, path, &out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains("error")) << out.toStdString();
}

TEST_F(ShortcutTest, RefusedRowsAndFailedWritesKeepTheDialogOpen) {
    // Stored before open(), because the dialog takes its initial check marks from the settings.
    app->store.write("Settings", "Shortcut Use3", "1");
    frmShortcut& d = open();
    EXPECT_TRUE(d.chkLink[3]->isChecked());
    d.txt[5]->setText("Run B");

    const int remote = d.cmbPrimaryServer->findText("Remote");
    d.cmbPrimaryServer->setCurrentIndex(remote);
    // Changing the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the test emits it.
    emit d.cmbPrimaryServer->activated(remote);
    EXPECT_TRUE(d.txt[6]->isVisible());
    d.txt[6]->setText("1.2.3");
    EXPECT_FALSE(d.Command1_Click());
    EXPECT_EQ(dialogs.messageTexts().last(), "Enter IP address of Remote");

    d.txt[6]->setText("1.2.3.4");
    d.chkLink[0]->setChecked(true);
    // 1 + 300 + 4 = 305 characters, past the limit of 259 with this argument alone. The address
    // was completed first, as its check would otherwise refuse again.
    d.txt[0]->setText("/" + QString(300, 'x') + ".ini");
    EXPECT_FALSE(d.Command1_Click());
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith("Link string is "));
    EXPECT_TRUE(dialogs.messageTexts().last().contains("This exceeds the 259 characters limit."));

    d.txt[0]->setText("/data/a.ini");
    // The ini path is short again, so the length check passes and the missing folder makes the
    // write itself fail.
    d.txt[5]->setText("no/such/folder/Run B");
    EXPECT_FALSE(d.Command1_Click());
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith("The shortcut could not be written:"));
    EXPECT_FALSE(dialog.isNull());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(QDir(desktop()).entryList(QDir::Files), QStringList());
    d.close();
}

TEST_F(ShortcutTest, RowCouplingAndPickingAnExistingLinkName) {
    frmShortcut& d = open();
    d.chkLink[3]->setChecked(true);
    d.chkLink[4]->setChecked(true);
    // click() also emits clicked(), as a user's press does, while setChecked() emits only
    // toggled().
    d.chkLink[3]->click();  // off: the secondary row goes off too
    EXPECT_FALSE(d.chkLink[4]->isChecked());

    const QString existing = QDir(desktop()).filePath("old.desktop");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Answers are queued in the order they are used: pick the file, decline replacing it, pick it
    // again, accept. Hence two identical questions are expected below.
    dialogs.answerFile(existing);
    dialogs.answer(platform::Answer::Cancel);  // asks again
    dialogs.answerFile(existing);
    dialogs.answer(platform::Answer::Ok);
    d.cmdEdit_Click(5);
    EXPECT_EQ(d.txt[5]->text(), existing);
    EXPECT_EQ(dialogs.messageTexts(), (QStringList{"Replace file - " + existing + "?",
                                                   "Replace file - " + existing + "?"}));
    d.close();
}

}  // namespace
