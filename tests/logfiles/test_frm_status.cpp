/*
 * Tests the status window on its own and as the editor of comments. In the first role it loads its
 * options and place from a settings store, pauses, and closes by several routes that end in the
 * same unloaded state. In the second a CommentsBar opens it, and what is typed or chosen goes on
 * to the comment table and the status panels. Form_Load has to come before the other calls in the
 * first role, while EditComment brings the window up in the second.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "logfiles/frm_status.h"
#include "platform/dialogs.h"
#include "recording/comments_bar.h"
#include "recording/comments_table.h"
#include "recording/data_buffer.h"
#include "shell/settings_keys.h"
#include "shell/settings_store.h"
#include "shell/status_panel_bar.h"
#include "tests/support/test_support.h"

using logfiles::frmStatus;
using recording::CommentsTable;

namespace {

class FrmStatusTest : public ::testing::Test {
protected:
    QString setting(const char* key) const {
        return store.read(shell::keys::kSettings, QLatin1String(key), QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
    // The members depend on each other in this order: the store's file lies in dir, and the window
    // is built on the store.
    shell::SettingsStore store{dir.filePath(QStringLiteral("Orvane.conf"))};
    frmStatus status{store};
};

TEST_F(FrmStatusTest, LoadTakesPlaceAndOptionsFromTheStore) {
    status.Form_Load();
    // Defaults: every option on; no stored place.
    EXPECT_TRUE(status.ChartOnImport->isChecked());
    EXPECT_TRUE(status.chkApplySettings->isChecked());
    EXPECT_TRUE(status.chkMakeMean->isChecked());
    EXPECT_EQ(status.CancelImport->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(status.windowTitle(), QStringLiteral("Status"));
    EXPECT_FALSE(status.Gooo);
    // isHidden reports the widget's own state, so it is meaningful although the window has not
    // been shown.
    EXPECT_TRUE(status.txtInput->isHidden());
    EXPECT_TRUE(status.chkApplySettings->isHidden());

    store.write(shell::keys::kSettings, QStringLiteral("ImportLeft"), QStringLiteral("1500"));
    store.write(shell::keys::kSettings, QStringLiteral("ImportTop"), QStringLiteral("750"));
    store.write(shell::keys::kSettings, QStringLiteral("ChartOnImport"), QStringLiteral("0"));
    // Set by hand so that the check after the second load proves that Form_Load clears it.
    status.Gooo = true;
    status.Form_Load();
    // The place is stored in twips and read back at 15 per pixel: 1500 / 15 = 100 and 750 / 15 =
    // 50.
    EXPECT_EQ(status.pos(), QPoint(100, 50));
    EXPECT_FALSE(status.ChartOnImport->isChecked());
    EXPECT_FALSE(status.Gooo);
}

TEST_F(FrmStatusTest, ClickingAnOptionStoresItAndTheNextDisplayStartsWithIt) {
    status.Form_Load();
    struct Case {
        QCheckBox* box;
        const char* key;
    } cases[] = {{status.ChartOnImport, "ChartOnImport"},
                 {status.chkApplySettings, "ApplySettings"},
                 {status.chkMakeMean, "ImportMean"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.box->show();
        c.box->setChecked(false);  // by program: nothing stored
        EXPECT_EQ(setting(c.key), QStringLiteral("<none>"));
        // click() counts as the user's action and stores the new state, whereas setChecked above
        // does not. The box starts unchecked, so the first click stores "1" and the second "0".
        c.box->click();
        EXPECT_EQ(setting(c.key), QStringLiteral("1"));
        c.box->click();
        EXPECT_EQ(setting(c.key), QStringLiteral("0"));
    }
    // The last click left "0" in each key, so a load after the unload must bring all three boxes
    // back unchecked.
    status.unload();
    status.Form_Load();
    EXPECT_FALSE(status.ChartOnImport->isChecked());
    EXPECT_FALSE(status.chkApplySettings->isChecked());
    EXPECT_FALSE(status.chkMakeMean->isChecked());
}

TEST_F(FrmStatusTest, PauseTogglesAndOpenStaysDisabled) {
    status.Form_Load();
    QSignalSpy open(&status, &frmStatus::openPressed);
    status.cmdOKMain->click();
    EXPECT_TRUE(status.Gooo);
    EXPECT_EQ(open.count(), 1);
    // Pausing swaps the state of Cancel and of the mean option, and resuming swaps them back. Open
    // must be left out of that: if resuming enabled it, a second file could be opened in the
    // middle of a read.
    status.cmdOKMain->setEnabled(false);  // as the reader does while reading

    status.Pause->click();
    EXPECT_TRUE(status.PauseFlag);
    EXPECT_EQ(status.Pause->text(), QStringLiteral("Resume"));
    EXPECT_FALSE(status.CancelImport->isEnabled());
    EXPECT_FALSE(status.cmdOKMain->isEnabled());
    EXPECT_TRUE(status.chkMakeMean->isEnabled());

    status.Pause->click();
    EXPECT_FALSE(status.PauseFlag);
    EXPECT_EQ(status.Pause->text(), QStringLiteral("Pause"));
    EXPECT_TRUE(status.CancelImport->isEnabled());
    EXPECT_FALSE(status.cmdOKMain->isEnabled());
    EXPECT_FALSE(status.chkMakeMean->isEnabled());
}

// Each route must end the same way: flag set, window unloaded and hidden, and one unloaded signal.
// A count of exactly one matters because a route may pass through both the button and the close
// event.
TEST_F(FrmStatusTest, EveryWayOfClosingSetsTheCancelFlagAndStoresThePlace) {
    struct Case {
        const char* name;
        std::function<void(frmStatus&)> close;
    } cases[] = {
        {"Cancel", [](frmStatus& s) { s.CancelImport->click(); }},
        {"close box", [](frmStatus& s) { s.close(); }},
        {"unload by a caller", [](frmStatus& s) { s.unload(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status.Form_Load();
        status.show();
        status.move(20, 10);
        // Cleared in each pass, or the flag left by the previous case would satisfy the check.
        status.cancelImportFlag = false;
        QSignalSpy unloaded(&status, &frmStatus::unloaded);
        c.close(status);
        EXPECT_TRUE(status.cancelImportFlag);
        EXPECT_FALSE(status.isLoaded());
        EXPECT_FALSE(status.isVisible());
        EXPECT_EQ(unloaded.count(), 1);
        // The inverse of loading: 20 * 15 = 300 and 10 * 15 = 150 twips.
        EXPECT_EQ(setting("ImportLeft"), QStringLiteral("300"));
        EXPECT_EQ(setting("ImportTop"), QStringLiteral("150"));
    }
}

TEST_F(FrmStatusTest, FadeAwayClosesAfterThreeSecondsOrAtDone) {
    status.Form_Load();
    status.show();
    status.FadeAway();
    EXPECT_EQ(status.CancelImport->text(), QStringLiteral("Done"));
    EXPECT_FALSE(status.Pause->isEnabled());
    EXPECT_TRUE(status.isVisible());
    // Waits for the window's own timer, with a limit well above three seconds so that a slow
    // machine does not fail the test. The flag is set on this route as well.
    EXPECT_TRUE(testsupport::waitFor([&] { return !status.isLoaded(); }, 10000));
    EXPECT_TRUE(status.cancelImportFlag);

    status.Form_Load();
    status.show();
    status.FadeAway();
    // The button now labelled "Done" is still CancelImport, and a click on it unloads at once
    // instead of waiting for the timer.
    status.CancelImport->click();
    EXPECT_FALSE(status.isLoaded());
}

// Comment mode, through the comments bar as the comment editor.
class FrmStatusCommentTest : public FrmStatusTest {
protected:
    // The link is made in both directions: the window gets the bar to pass its text to, and the
    // bar gets the window as the editor that EditComment opens. One comment, "old" on white, is
    // there to edit.
    void SetUp() override {
        bar.addPanel("Current", "0", "");
        bar.addPanel("Time", "", "");
        bar.addPanel("Text", "", "");
        status.setCommentsBar(&comments);
        comments.setEditor(&status);
        table.addComment(QStringLiteral("1"), QStringLiteral("old"), CommentsTable::kWhite);
    }
    shell::StatusPanelBar bar;
    std::unique_ptr<recording::DataBuffer> buffer = std::make_unique<recording::DataBuffer>();
    platform::ScriptedDialogs dialogs;
    CommentsTable table;
    // Declared after the table, panels, buffer and dialogs because its initializer takes them.
    recording::CommentsBar comments{table, bar, *buffer, dialogs, shell::DecimalChars::point()};
};

TEST_F(FrmStatusCommentTest, TypingStoresAndEnterCommitsAtSixtyTwips) {
    comments.EditComment();
    ASSERT_TRUE(status.isOpen());
    EXPECT_TRUE(status.windowTitle().startsWith(QStringLiteral("Comment 1")));
    EXPECT_EQ(status.txtInput->text(), QStringLiteral("old"));
    EXPECT_TRUE(status.pbrStatus->isHidden());
    // The box opens with the stored text, so it is emptied first; otherwise the typed keys would
    // be added to "old".
    status.txtInput->clear();
    QTest::keyClicks(status.txtInput, QStringLiteral("pH 7.4"));
    // Panel and table already hold the new text before Return is pressed. Return then closes the
    // window and leaves the text as typed.
    EXPECT_EQ(bar.panel("Text")->text(), QStringLiteral("pH 7.4"));
    EXPECT_EQ(table.Comments(1, CommentsTable::kTextField), QStringLiteral("pH 7.4"));
    QTest::keyClick(status.txtInput, Qt::Key_Return);
    EXPECT_FALSE(status.isOpen());
    EXPECT_FALSE(status.isLoaded());
    // Committing stores a fixed place of 60 twips in both directions.
    EXPECT_EQ(setting("ImportLeft"), QStringLiteral("60"));
    EXPECT_EQ(setting("ImportTop"), QStringLiteral("60"));
    EXPECT_EQ(table.Comments(1, CommentsTable::kTextField), QStringLiteral("pH 7.4"));
}

TEST_F(FrmStatusCommentTest, ClosingWithTheInputShownCommits) {
    comments.EditComment();
    // The text is set by program and Return is not pressed, so closing the window is what must
    // commit it.
    status.txtInput->setText(QStringLiteral("closing"));
    status.close();
    EXPECT_FALSE(status.isLoaded());
    EXPECT_EQ(table.Comments(1, CommentsTable::kTextField), QStringLiteral("closing"));
    EXPECT_TRUE(status.cancelImportFlag);
}

TEST_F(FrmStatusCommentTest, AColourIsStoredForTheCurrentCommentOnly) {
    // The chooser is replaced by one that answers at once, so the colour is in place when the
    // double click returns.
    status.setColourChooser([](const QColor&, std::function<void(const QColor&)> chosen) {
        chosen(QColor(255, 0, 0));
    });
    comments.EditComment();
    status.txtInput_DblClick();
    EXPECT_EQ(status.background(), QColor(255, 0, 0));
    // The colour is stored as a decimal number with red in the lowest byte, so pure red is 255.
    EXPECT_EQ(table.Comments(1, CommentsTable::kColourField), QStringLiteral("255"));

    table.setCurrentComment(0);
    // With no current comment the window still takes the new colour, but the table must not. The
    // field is set to "0" beforehand so that a stray write of the green value would show.
    table.setComment(1, CommentsTable::kColourField, QStringLiteral("0"));
    status.setColourChooser([](const QColor&, std::function<void(const QColor&)> chosen) {
        chosen(QColor(0, 255, 0));
    });
    status.txtInput_DblClick();
    EXPECT_EQ(status.background(), QColor(0, 255, 0));
    EXPECT_EQ(table.Comments(1, CommentsTable::kColourField), QStringLiteral("0"));
}

}  // namespace
