// The script editor and the message window are built when they are first
// needed. A window built late must show what the window built with the
// module showed at the same moment, after the same start, script opens and
// run; the start and a run without messages build neither.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "platform/dialogs.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/editor/script_module.h"
#include "scripts/runner/frm_info.h"
#include "shell/app_context.h"
#include "tests/scripts/script_fakes.h"
#include "tests/support/test_support.h"

using namespace scripts;

namespace {

int topLevelsNamed(const QString& name) {
    int n = 0;
    for (const QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == name;
    return n;
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Everything of the editor window that the start, the opens and the run set;
// the folder of the run's own config and data folders (beside `home`) is left out.
QStringList picture(frmTiming& w, const QString& home) {
    QStringList p;
    p << "title " + w.windowTitle() << QStringLiteral("visible %1").arg(w.isVisible())
      << "geometry " + rectText(w.geometry());
    QStringList widths;
    for (int c = 0; c < w.ListView1->columnCount(); ++c) {
        widths << QString::number(w.ListView1->columnWidth(c));
    }
    p << "columns " + widths.join(QLatin1Char(' '));
    for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = w.ListView1->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < w.ListView1->columnCount(); ++c) {
            cells << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(item->data(c, Qt::DisplayRole).isValid() ? item->text(c)
                                                                       : QStringLiteral("<unset>"))
                         .arg(item->toolTip(c))
                         .arg(item->foreground(c).color().name())
                         .arg(item->font(c).bold())
                         .arg(item->font(c).family());
        }
        p << QStringLiteral("row %1: ").arg(i + 1) + cells.join(QStringLiteral(" ; "));
    }
    p << QStringLiteral("current row %1").arg(w.selectedRow());
    for (int n = 1; n <= 9; ++n) {
        p << QStringLiteral("recent %1 %2 %3 %4")
                 .arg(n)
                 .arg(w.f[std::size_t(n)]->text(), w.f[std::size_t(n)]->data().toString())
                 .arg(w.f[std::size_t(n)]->isVisible());
    }
    p << QStringLiteral("remote %1 %2 %3")
             .arg(w.mnuRemoteEnable->isChecked())
             .arg(w.CommunicationsFile)
             .arg(w.fraRemoteControl->isVisible());
    p << QStringLiteral("save %1").arg(w.mnuSaveScript->isEnabled());
    for (const char* key : {"SaveScript", "RunScript", "StopScript", "ScriptUp"}) {
        const QAction* a = w.toolButton(QLatin1String(key));
        p << QStringLiteral("button %1 %2 %3").arg(key).arg(a->isEnabled()).arg(a->isVisible());
    }
    QStringList classes;
    for (int i = 0; i < w.Combo[0]->count(); ++i) classes << w.Combo[0]->itemText(i);
    p << "classes " + classes.join(QLatin1Char('/')) + " = " + w.Combo[0]->currentText();
    p << QStringLiteral("strip %1 %2 %3")
             .arg(w.frb->isHidden())
             .arg(w.cmdEx->isHidden())
             .arg(w.Timer3.isActive());
    p.replaceInStrings(QFileInfo(home).path(), QStringLiteral("<home>"));
    return p;
}

// What the dialogs were asked, and over which window.
QStringList askedOf(const platform::ScriptedDialogs& d, const QWidget* editor) {
    QStringList asked;
    for (const auto& a : d.asked()) {
        const QString parent = !a.parent            ? QStringLiteral("none")
                               : a.parent == editor ? QStringLiteral("editor")
                                                    : QStringLiteral("other");
        asked << (a.kind == platform::ScriptedDialogs::Asked::File ? a.file.title
                                                                   : a.message.text) +
                     " over " + parent;
    }
    return asked;
}

// One program run of the scripts: the editor window built with the module
// (as it once was) or left to be built when needed.
struct ScriptsRun {
    explicit ScriptsRun(bool windowAtOnce) {
        if (windowAtOnce) module.editor();
        module.setNeighbours({});
    }
    testsupport::ScopedConfigHome home;
    shell::AppContext app;
    platform::ScriptedDialogs dialogs;
    scriptfakes::FakeTimer timer;
    ScriptModule module{app, dialogs, &timer};
};

struct Scripts {
    QTemporaryDir dir;
    // Read at the start; its long texts widen the columns.
    QString start = scriptfakes::writeScript(
        dir, "start.sct",
        {{"System", "Beep"},
         {"Variables", "Set A", "a formula far wider than any column starts out: A*2+B*3+C*4"},
         {"System", "Jump to", "1", "2", "a remark in the Value3 column, also rather long"}});
    // Opened from the main window's recent list, then run.
    QString sub = QDir(dir.path()).filePath("sub.sct");
    QString top = scriptfakes::writeScript(dir, "top.sct",
                                           {{"System", "Execute Script", sub}, {"System", "Beep"}});
    QString comm = QDir(dir.path()).filePath("comm.txt");
    Scripts() {
        scriptfakes::writeScript(dir, "sub.sct",
                                 {{"System", "Jump to", "2", "3"}, {"System", "Wait", "600"}});
    }
};

struct Case {
    const char* name;
    // The editor's place and columns stored by an earlier run.
    bool storedLayout;
    // The remote option is on and its file missing: the start asks for one.
    bool remote;
    // The option "Events File" 0: the start asks for a script.
    bool askScript;
    // First shown by "Edit Script..." (which loads again), else from the main
    // window's recent list (which shows it as it stands).
    bool editScript;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The start, a script opened from the main window's recent list and a run
// held in a long wait of a sub-script.
void startOpenAndRun(ScriptsRun& r, const Case& c, const Scripts& s) {
    shell::SettingsStore& store = r.app.store;
    if (c.storedLayout) {
        for (int n = 1; n <= 6; ++n) {
            store.write("Settings", "EventsEditorColumn" + QString::number(n),
                        QString::number(600 + 300 * n));
        }
        store.write("Settings", "EventsEditorTop", "1500");
        store.write("Settings", "EventsEditorLeft", "2100");
        store.write("Settings", "EventsEditorWidth", "9000");
        store.write("Settings", "EventsEditorHeight", "5500");
    }
    store.write("Script File List", "1", s.start);
    if (c.remote) {
        store.write("Settings", "Enable remote control", "True");
        store.write("Settings", "Communication File", s.comm);
        r.dialogs.answerFile(s.comm);
    }
    if (c.askScript) {
        store.write("Options", "Events File", "0");
        r.dialogs.answerFile(s.start);
    }
    r.app.state.ScriptFileName = s.start;
    r.app.state.ScriptWindowLoading = true;
    shell::ScriptService& service = r.module;
    service.showEditor();
    service.hideEditor();

    service.OpenEventFile(s.top);
    service.setScriptList(s.top);
    r.module.resetScriptPosition();
    r.module.setAcquisitionRunning(true);
    r.module.startScript();
    for (int i = 0; i < 6 && r.timer.active; ++i) r.module.runner().tick();
}

void showFirst(ScriptsRun& r, const Case& c) {
    shell::ScriptService& service = r.module;
    if (c.editScript) {
        service.editScript();
    } else {
        service.showEditor();
    }
}

class ScriptEditorBuiltLater : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ScriptEditorBuiltLater, ShowsWhatTheWindowBuiltWithTheModuleShows) {
    const Case& c = GetParam();
    const Scripts s;

    QStringList early, earlyShown, earlyAsked;
    {
        ScriptsRun r(true);
        startOpenAndRun(r, c, s);
        early = picture(r.module.editor(), r.home.path());
        earlyAsked = askedOf(r.dialogs, &r.module.editor());
        showFirst(r, c);
        earlyShown = picture(r.module.editor(), r.home.path());
    }
    ASSERT_EQ(topLevelsNamed("frmTiming"), 0);

    ScriptsRun r(false);
    startOpenAndRun(r, c, s);
    // The start, the opens and the run needed no window.
    EXPECT_EQ(topLevelsNamed("frmTiming"), 0);
    EXPECT_EQ(topLevelsNamed("frmInfo"), 0);
    EXPECT_FALSE(r.app.state.ScriptWindowLoading);
    for (int box = 0; box < 3; ++box) EXPECT_FALSE(r.module.editorResults().isValueBoxVisible(box));
    // Its questions at the start were asked all the same, over the same window.
    EXPECT_EQ(askedOf(r.dialogs, nullptr), earlyAsked);
    EXPECT_EQ(earlyAsked.size(), int(c.remote) + int(c.askScript));

    frmTiming& editor = r.module.editor();
    EXPECT_EQ(topLevelsNamed("frmTiming"), 1);
    EXPECT_EQ(picture(editor, r.home.path()), early);
    // Not a picture of nothing: the run's marks, the sub-script and the lists.
    EXPECT_EQ(editor.windowTitle(), "Script Editor - " + s.sub);
    EXPECT_TRUE(editor.toolButton("ScriptUp")->isVisible());
    EXPECT_FALSE(editor.toolButton("RunScript")->isEnabled());
    ASSERT_NE(editor.itemOfRow(2), nullptr);
    EXPECT_TRUE(editor.itemOfRow(2)->text(5).startsWith("> "));
    EXPECT_TRUE(editor.itemOfRow(2)->font(0).bold());
    EXPECT_EQ(editor.f[1]->text(), s.top);
    EXPECT_EQ(editor.f[2]->text(), s.start);
    EXPECT_EQ(editor.mnuRemoteEnable->isChecked(), c.remote);

    showFirst(r, c);
    EXPECT_EQ(picture(editor, r.home.path()), earlyShown);
    EXPECT_TRUE(editor.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ScriptEditorBuiltLater,
    ::testing::Values(Case{"fresh settings, shown from the recent list", false, false, false,
                           false},
                      Case{"fresh settings, Edit Script", false, false, false, true},
                      Case{"stored place and columns, Edit Script", true, false, false, true},
                      Case{"stored place, questions at the start", true, true, true, false}),
    [](const ::testing::TestParamInfo<Case>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

// A list filled before the start's load is measured by that load as it
// stands: the window is built then, and still shows what it always did.
TEST(ScriptEditorBuiltAtTheLoad, AScriptOpenedBeforeTheStartsLoadBuildsTheWindowThen) {
    const Scripts s;
    QStringList early;
    {
        ScriptsRun r(true);
        r.module.OpenEventFile(s.start);
        r.app.state.ScriptWindowLoading = true;
        r.module.showEditor();
        early = picture(r.module.editor(), r.home.path());
    }
    ScriptsRun r(false);
    r.module.OpenEventFile(s.start);
    EXPECT_EQ(topLevelsNamed("frmTiming"), 0);
    r.app.state.ScriptWindowLoading = true;
    r.module.showEditor();
    EXPECT_EQ(topLevelsNamed("frmTiming"), 1);
    EXPECT_EQ(picture(r.module.editor(), r.home.path()), early);
}

TEST(ScriptMessagesBuiltLater, BeepsNeedNoWindowAndTheFirstMessageBuildsIt) {
    testsupport::ScopedConfigHome home;
    shell::AppContext app;
    platform::ScriptedDialogs dialogs;
    scriptfakes::FakeTimer timer;
    ScriptModule module(app, dialogs, &timer);
    module.setNeighbours({});
    const auto run = [&](const std::vector<QStringList>& rows) {
        scriptfakes::setRows(module.model().table(), rows);
        module.setAcquisitionRunning(true);
        module.startScript();
        for (int i = 0; i < 20 && timer.active; ++i) module.runner().tick();
    };

    run({{"System", "Beep"}, {"System", "Beep"}});
    MessageWindow& messages = *module.runner().messageWindow();
    EXPECT_EQ(topLevelsNamed("frmInfo"), 0);
    EXPECT_FALSE(messages.isShown());
    EXPECT_EQ(messages.text(), "");

    // A report of a skipped step is the first message: it builds the window.
    run({{"System", "Execute Script", "x.sct", "two"}});
    ASSERT_EQ(topLevelsNamed("frmInfo"), 1);
    frmInfo& window = module.messageWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Information");
    EXPECT_TRUE(messages.text().startsWith("Step 1 skipped"));
    // The beeps before it count as heard.
    EXPECT_EQ(window.beeps(), 2);
    window.cmdOK->click();

    run({{"System", "Beep"}, {"System", "Inform User", "Done"}});
    EXPECT_EQ(topLevelsNamed("frmInfo"), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.txtInfo->toPlainText(), "Done");
    EXPECT_EQ(window.beeps(), 3);
    window.cmdOK->click();
}
