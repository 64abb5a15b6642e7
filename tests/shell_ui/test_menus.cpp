/*
 * Drives the menus, the toolbar and the window arrangement of a main window that has finished both
 * load stages. Actions are triggered as a user would do it or their handlers are called directly,
 * and the effect is read from the fakes' call log, the widgets, the scripted dialogs or the store.
 * SetUp empties the log and the changed mark after loading, so exact comparisons see just what the
 * test itself caused. One test needs no window and checks the built user guide and its pictures on
 * disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <vector>

#include "tests/shell_ui/shell_fixture.h"

using shelltest::ShellFixture;
using ::testing::ElementsAre;

namespace {

// Fixture for a window that is ready for use; tests start from an empty call log and unchanged
// settings.
class Menus : public ShellFixture {
protected:
    void SetUp() override {
        start(1);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(waitSecondStage());
        // Has to come after both waits. Loading makes calls of its own, and those arriving later
        // would spoil the exact comparisons.
        fakes->log.calls.clear();
        context->state.SettingsChanged = false;
    }
    // Adds an empty child window. The area owns it, so the returned pointer must not be deleted
    // and is valid as long as the main window lives.
    QMdiSubWindow* addChild(const QString& title) {
        auto* w = main().mdiArea->addSubWindow(new QWidget);
        w->setWindowTitle(title);
        // A subwindow added to a visible area stays hidden until it is shown.
        w->show();
        return w;
    }
};

// With the menu bar emptied, a right click on the background is the way left to reach the View
// menu and from there the rest.
TEST_F(Menus, MenuToggleEmptiesTheMenuBarAndTheRightClickStillReachesTheView) {
    shell::frmTerminal& w = main();
    w.mnuMenu->trigger();
    EXPECT_FALSE(w.mnuMenu->isChecked());
    for (QAction* m : w.menuBarEntries()) EXPECT_FALSE(m->isVisible()) << m->text().toStdString();
    EXPECT_TRUE(context->state.SettingsChanged);

    QWidget* background = w.mdiArea->viewport();
    // Shift with the right button, and the left button alone, must not open the menu. The plain
    // right click comes last, because an open popup would disturb the other two checks.
    QTest::mouseClick(background, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 10));
    EXPECT_FALSE(w.mnuView->isVisible());
    QTest::mouseClick(background, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(w.mnuView->isVisible());
    QTest::mouseClick(background, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(w.mnuView->isVisible());
    w.mnuMenu->trigger();
    // The popup is still open from the click and is closed by hand here, as no entry in it was
    // chosen with the mouse.
    w.mnuView->hide();
    for (QAction* m : w.menuBarEntries()) EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(w.menuBarEntries()[4]->text(), "New Graph");
}

TEST_F(Menus, EnvironmentToggleLaysOutOnlyWhenShown) {
    shell::frmTerminal& w = main();
    ASSERT_TRUE(w.mnuShowHardware->isChecked());
    // Hiding the pane makes exactly two calls.
    w.mnuShowHardware->trigger();
    EXPECT_FALSE(w.pbHW->isVisible());
    EXPECT_THAT(fakes->log.calls,
                ElementsAre("advanced.showAdvancedIcons", "environment.requestTreeUpdate"));
    // Here the handler runs without the action having toggled its own tick first. Tick and pane
    // must still end up in agreement, so the handler cannot rely on the action's state alone.
    w.mnuShowHardware_Click();
    EXPECT_TRUE(w.pbHW->isVisible());
    EXPECT_TRUE(w.mnuShowHardware->isChecked());
    // The tree fills the pane less the margins.
    EXPECT_EQ(w.TV1->width(), w.pbHW->width() - 12);
}

// Loading a settings file moves the same switches as the user does. Meanwhile neither the changed
// mark nor the remembered geometry may move, or a freshly loaded file would count as edited.
TEST_F(Menus, ViewTogglesWhileASettingsFileLoadsMarkNothing) {
    shell::frmTerminal& w = main();
    context->state.LoadingSettings = true;
    const auto before = w.MainWindowGeometry;
    // Each handler runs twice, so the views return to their start state and the single click
    // further down has a known effect.
    for (auto toggle :
         {&shell::frmTerminal::mnuStatus_Click, &shell::frmTerminal::mnuComments_Click,
          &shell::frmTerminal::mnuToolbar_Click, &shell::frmTerminal::mnuShowHardware_Click,
          &shell::frmTerminal::mnuMenu_Click}) {
        (w.*toggle)();
        (w.*toggle)();
    }
    EXPECT_FALSE(context->state.SettingsChanged);
    EXPECT_EQ(w.MainWindowGeometry, before);
    context->state.LoadingSettings = false;
    // The same handler with the loading flag off does mark a change, which shows that the flag
    // made the difference above.
    w.mnuStatus_Click();
    EXPECT_FALSE(w.sbrStatus->isVisible());
    EXPECT_TRUE(context->state.SettingsChanged);
}

// Covers both ways in, the action and the handler. The second choice must also clear the tick of
// the first, 5 before 2, and each choice is stored at once.
TEST_F(Menus, PriorityClickTicksOnlyItsEntry) {
    shell::frmTerminal& w = main();
    w.mnuPriority[5]->trigger();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.mnuPriority[i]->isChecked(), i == 5) << i;
    EXPECT_EQ(read("Settings", "Priority"), "5");
    w.mnuPriority_Click(2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.mnuPriority[i]->isChecked(), i == 2) << i;
    EXPECT_EQ(read("Settings", "Priority"), "2");
}

TEST_F(Menus, ToolbarButtonsDispatchByKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"NewLogFile", "logFiles.mnuNewLog_Click"},
        {"OpenLogFile", "logReading.mnuOpenLog_Click"},
        {"CloseLogFile", "logFiles.mnuCloseLog_Click"},
        // Directly, not through "Load Settings...".
        {"ReadINI", "settingsFile.ReadINI"},
        {"cTiming", "scripts.editScript"},
        {"cAdvanced", "advanced.showEditor"},
        {"Record", "acquisition.Record_Click"},
        {"Play", "acquisition.Play_Click"},
        {"Pause", "acquisition.Pause_Click"},
        {"sstop", "acquisition.sstop_Click"},
    };
    for (const auto& [key, call] : cases) {
        SCOPED_TRACE(key);
        // Cleared for each key, so ElementsAre with one element proves that the button makes this
        // call and no other.
        fakes->log.calls.clear();
        main().tbrToolBar_ButtonClick(QLatin1String(key));
        EXPECT_THAT(fakes->log.calls, ElementsAre(call));
    }
    fakes->log.calls.clear();
    // Keys are compared with regard to case, and an unknown or empty key is ignored without a
    // call.
    main().tbrToolBar_ButtonClick("record");
    main().tbrToolBar_ButtonClick("");
    EXPECT_TRUE(fakes->log.calls.empty());
}

TEST_F(Menus, MenuEntriesReachTheirOwners) {
    shell::frmTerminal& w = main();
    // History entries act on the path given to them, so two are filled before their rows can
    // expect it in the calls.
    w.setHistoryEntry(w.ms[2], "/s/two.sct");
    w.setHistoryEntry(w.ma[1], "/a/one.adf");
    // Row order matters for mnuShowFit: its first click shows the fit window and the second hides
    // it again. A history entry first opens the file, then updates the list, then shows the
    // editor.
    const std::pair<QAction*, std::vector<std::string>> cases[] = {
        {w.mnuReadINI, {"settingsFile.mnuReadINI_Click"}},
        {w.mnuWriteINI, {"settingsFile.SaveSettingsFile"}},
        {w.mi[3], {"settingsFile.mi_Click(3)"}},
        {w.mnuLoadEVT, {"scripts.ReadEvents"}},
        {w.mnuTiming, {"scripts.editScript"}},
        {w.mnuEditSCT, {"scripts.editScript"}},
        {w.ms[2],
         {"scripts.OpenEventFile(/s/two.sct)", "scripts.setScriptList(/s/two.sct)",
          "scripts.showEditor"}},
        {w.ma[1],
         {"advanced.OpenAdvancedFile(/a/one.adf)", "advanced.setAdvancedList(/a/one.adf)",
          "advanced.showEditor"}},
        {w.mnuEditADF, {"advanced.showEditor"}},
        {w.mnuHWsearch, {"environment.mnuHWsearch_Click"}},
        {w.mnuStartOptions, {"options.showProgramOptions"}},
        {w.mnuShortCut, {"options.showShortcutMaker"}},
        {w.mnuGraph, {"charts.mnuGraph_Click"}},
        {w.mnuExportLog, {"logExport.mnuExportLog_Click"}},
        {w.mnuOversampling, {"acquisition.mnuOversampling_Click"}},
        {w.mnuShowFit, {"advanced.ShowFitWindow", "advanced.setFitDisplay(1,1)"}},
        {w.mnuShowFit, {"advanced.hideFitWindow", "advanced.setFitDisplay(0,0)"}},
    };
    for (const auto& [action, calls] : cases) {
        SCOPED_TRACE(action->objectName().toStdString());
        fakes->log.calls.clear();
        action->trigger();
        EXPECT_EQ(fakes->log.calls, calls);
    }
    EXPECT_FALSE(w.mnuShowFit->isChecked());
    // The entry is ticked after loading and was clicked once in the table, so it must be off now.
    EXPECT_FALSE(w.mnuOversampling->isChecked());
}

TEST_F(Menus, ArrangingNeedsAChartWindow) {
    shell::frmTerminal& w = main();
    // The fit window alone is no chart window.
    QMdiSubWindow* fit = addChild("Fit");
    fit->setGeometry(5, 5, 100, 80);
    // With no chart reported, neither tiling nor cascading may touch the fit window, which keeps
    // its 100 by 80 at 5, 5.
    w.mnuTileVertical_Click();
    w.mnuCascade_Click();
    EXPECT_EQ(fit->geometry(), QRect(5, 5, 100, 80));

    // Whether arranging is allowed depends on the count the chart service reports, not on the
    // child windows present. Once allowed, it covers the fit window too.
    fakes->charts.charts = 2;
    QMdiSubWindow* chart = addChild("Chart 1");
    w.mnuTileHorizontal_Click();
    const QRect area = w.mdiArea->viewport()->rect();
    // Stacked: each as wide as the area, together as high.
    EXPECT_EQ(fit->geometry().width(), area.width());
    EXPECT_EQ(chart->geometry().width(), area.width());
    // The two heights must add up to exactly the area's height, so rounding may not leave a gap or
    // an overlap.
    EXPECT_EQ(fit->geometry().height() + chart->geometry().height(), area.height());
    w.mnuTileVertical_Click();
    EXPECT_EQ(fit->geometry().height(), area.height());
    EXPECT_EQ(fit->geometry().width() + chart->geometry().width(), area.width());

    // The Window menu lists the windows below its entries.
    w.mnuWindows->popup(QPoint(0, 0));
    QStringList titles;
    // Read while the menu is open, so that a list filled on opening is included.
    for (QAction* a : w.mnuWindows->actions()) titles << a->text();
    w.mnuWindows->hide();
    // The numbers follow the order in which the windows were added, and the ampersand makes the
    // digit the shortcut.
    EXPECT_TRUE(titles.contains("&1 Fit"));
    EXPECT_TRUE(titles.contains("&2 Chart 1"));
}

TEST_F(Menus, TilingLeavesNoWindowSmallerThanItMayBe) {
    shell::frmTerminal& w = main();
    fakes->charts.charts = 3;
    const QRect area = w.mdiArea->viewport()->rect();
    // Two rows at the minimum height need 2 * (h / 3 + 10), which is below h when h is over 60. At
    // h = 600 the minimum is 210: three rows would need 630, two need 420. With a width of 800 two
    // columns need 780, so a 2 by 2 grid fits.
    ASSERT_GT(area.height(), 60);
    // Three stacked would be lower than the windows may be; two columns hold them.
    const QSize minimum(area.width() / 2 - 10, area.height() / 3 + 10);
    std::vector<QMdiSubWindow*> charts;
    for (int n = 1; n <= 3; ++n) {
        charts.push_back(addChild(QStringLiteral("Chart %1").arg(n)));
        charts.back()->setMinimumSize(minimum);
    }
    w.mnuTileHorizontal_Click();
    for (std::size_t i = 0; i < charts.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect r = charts[i]->geometry();
        EXPECT_TRUE(area.contains(r));
        EXPECT_GE(r.width(), minimum.width());
        EXPECT_GE(r.height(), minimum.height());
        // Starting at i + 1 compares each pair once and never a window with itself.
        for (std::size_t j = i + 1; j < charts.size(); ++j) {
            EXPECT_FALSE(r.intersects(charts[j]->geometry())) << j;
        }
    }
}

// The page is read at each click, so a new setting works without a restart. Four clicks give four
// messages but three opened addresses, since the path to a program is shown and not opened.
TEST_F(Menus, HelpOpensTheUserGuideBesideTheProgramUnlessAnotherPageIsSet) {
    shell::frmTerminal& w = main();
    const QString guide =
        QUrl::fromLocalFile(QDir(programFolder()).filePath("user-guide.md")).toString();
    w.cHelp->trigger();
    write("Options", "HelpPage", "https://help.example/orvane");
    w.cHelp->trigger();
    // Neither page nor file: shown, never handed to the desktop.
    write("Options", "HelpPage", "/usr/bin/xterm");
    w.cHelp->trigger();
    // Set to blanks: the guide again.
    write("Options", "HelpPage", "  ");
    w.cHelp->trigger();
    EXPECT_THAT(dialogs.messageTexts(),
                ElementsAre("Please visit\n" + guide, "Please visit\nhttps://help.example/orvane",
                            "Please visit\n/usr/bin/xterm", "Please visit\n" + guide));
    EXPECT_THAT(dialogs.openedUrls(), ElementsAre(guide, "https://help.example/orvane", guide));
}

// The guide the build puts beside the programs, with every picture it shows.
TEST(UserGuide, BesideTheProgramsWithEveryPictureItShows) {
    const QDir bin(testsupport::binDir());
    QFile guide(bin.filePath("user-guide.md"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly)) << guide.fileName().toStdString();
    const QString text = QString::fromUtf8(guide.readAll());
    // Matches Markdown pictures and captures the target: "![Main](images/a.png)" gives
    // images/a.png. A target with a blank or a closing bracket in it would not be matched.
    const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)\\s]+)\\)"));
    QStringList pictures;
    for (auto it = picture.globalMatch(text); it.hasNext();) pictures << it.next().captured(1);
    // Guards the loop below, which would pass without checking anything if the pattern found no
    // picture.
    EXPECT_GE(pictures.size(), 3);
    for (const QString& p : pictures) {
        SCOPED_TRACE(p.toStdString());
        // Pictures are looked up relative to the guide, so an absolute path would break once the
        // folder is moved.
        EXPECT_FALSE(QDir::isAbsolutePath(p));
        EXPECT_TRUE(p.startsWith(QLatin1String("images/")));
        EXPECT_TRUE(QFileInfo(bin.filePath(p)).isFile());
    }
}

// A program that cannot be found and an empty setting both end in the same message instead of
// silence.
TEST_F(Menus, HelpAndSystemInformation) {
    shell::frmTerminal& w = main();
    write("Options", "HelpPage", "https://help.example/orvane");
    w.cHelp->trigger();
    write("Options", "SysInfoProgram", "no-such-program-here");
    w.mnuSysInfo->trigger();
    write("Options", "SysInfoProgram", "");
    w.mnuSysInfo_Click();
    EXPECT_THAT(dialogs.messageTexts(),
                ElementsAre("Please visit\nhttps://help.example/orvane",
                            "System Information Is Unavailable At This Time",
                            "System Information Is Unavailable At This Time"));
    EXPECT_EQ(dialogs.asked()[0].message.title, "Orvane");

    // A program in the program folder is started.
    const QString marker = QDir(folder.path()).filePath("sysinfo-ran");
    QFile script(QDir(folder.path()).filePath("sysinfo"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\ntouch '" + marker + "'\n").toUtf8());
    // Closing writes out the buffered text and releases the file; Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    // The owner's execute right is needed, since a newly created file does not have it.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write("Options", "SysInfoProgram", "sysinfo");
    w.mnuSysInfo_Click();
    // The program runs as a process of its own, so the marker may appear some time after the click
    // returns.
    EXPECT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(marker); }));
    // Still the three messages from before: a successful start shows nothing.
    EXPECT_EQ(dialogs.messageTexts().size(), 3);
}

}  // namespace
