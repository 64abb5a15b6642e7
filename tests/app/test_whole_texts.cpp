// Every window and dialog of both programs, opened at its default size on
// the offscreen platform, shows each of its texts whole: labels, buttons,
// check boxes, radio buttons, group titles, headers, cells and combo boxes
// (closed and open), at the default font and at a font a quarter larger.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

#include "advanced/frm_edit_advanced.h"
#include "advanced/frm_fit.h"
#include "app/orvane_program.h"
#include "charts/config/frm_chart_props.h"
#include "charts/engine/chart_collection.h"
#include "charts/engine/chart_tables.h"
#include "charts/engine/frm_chart.h"
#include "charts/interaction/frm_axis_scaling.h"
#include "charts/interaction/frm_values.h"
#include "comm/wire_protocol.h"
#include "logfiles/frm_excel.h"
#include "logfiles/frm_printer_choice.h"
#include "logfiles/frm_status.h"
#include "options/options_module.h"
#include "platform/dialogs.h"
#include "recording/row_time.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/runner/frm_info.h"
#include "server/frm_ryx.h"
#include "server/server_dialogs.h"
#include "server/settings_file.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tests/app/program_end.h"
#include "tests/logfiles/log_fixtures.h"
#include "tests/server_app/server_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/whole_text.h"

namespace {

using testsupport::waitFor;

// The application font for one run: the default, or a quarter larger.
class ScaledFont {
public:
    explicit ScaledFont(int percent) : m_old(QApplication::font()) {
        QFont f = m_old;
        f.setPointSizeF(m_old.pointSizeF() * percent / 100.0);
        QApplication::setFont(f);
    }
    ~ScaledFont() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

std::string fontName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 100 ? "DefaultFont" : "FontAQuarterLarger";
}

QWidget* topLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name)) return w;
    }
    return nullptr;
}

// Shows the window as its program would and lets its layout settle.
void settle(QWidget* w) {
    if (!w->isVisible()) w->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

#define EXPECT_WHOLE(window)                                                      \
    do {                                                                          \
        QWidget* w_ = (window);                                                   \
        ASSERT_NE(w_, nullptr) << #window;                                        \
        settle(w_);                                                               \
        const auto cuts_ = testsupport::cutTexts(w_);                             \
        EXPECT_TRUE(cuts_.empty()) << #window << " " << w_->width() << "x"         \
                                   << w_->height() << "\n"                       \
                                   << testsupport::describe(cuts_).toStdString(); \
    } while (false)

class MainProgramTexts : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        font = std::make_unique<ScaledFont>(GetParam());
        app = std::make_unique<shell::AppContext>();
        shell::Main(*app,
                    shell::commandLineFromArguments(
                        {QStringLiteral("Orvane"), QStringLiteral("/tcpRemote.exe:127.0.0.1:9")}));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
    }
    void TearDown() override {
        apptest::endProgram(program);
        font.reset();
    }

    // Two rows of one unit, without a LOG file.
    void recordTwoRows() {
        dialogs.answerFile(QString());
        program->terminal().mnuRecord->trigger();
        program->comm().serverInfo().InstalledUnits = 1;
        const double start = program->recording().acquisitionState().startTimeCounter /
                             double(recording::kFixedScale);
        for (double s : {60.0, 120.0}) {
            QString payload = QString::number(start + s, 'f', 3) + QLatin1Char('\t');
            for (int c = 1; c <= 16; ++c) payload += QString::number(c) + QLatin1Char('\t');
            program->comm().dataClient().dispatcher().ProcessLine(
                QStringLiteral("Remote"), comm::wire::padKey(QStringLiteral("data:")) + payload,
                comm::kPrimarySource);
        }
        program->terminal().mnuStop->trigger();
    }

    std::unique_ptr<ScaledFont> font;
    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
};

TEST_P(MainProgramTexts, EveryWindowShowsItsTextsWhole) {
    shell::frmTerminal& t = program->terminal();
    EXPECT_WHOLE(&program->windows().splash());
    EXPECT_WHOLE(&t);

    // A chart and what hangs on it.
    t.mnuGraph->trigger();
    charts::frmChart* chart = program->charts().collection().GRFchilds(1);
    ASSERT_NE(chart, nullptr);
    EXPECT_WHOLE(chart);
    program->charts().tables().setCurrentChart(1);
    program->chartConfig().chartProperties().Form_Load();
    EXPECT_WHOLE(program->chartConfig().chartProperties().form());
    program->charts().axisScaling().ShowAxisScaling(*chart, 0);
    EXPECT_WHOLE(program->charts().axisScaling().form());
    chart->showvalues();
    EXPECT_WHOLE(program->charts().valuesWindow());

    // The export of two recorded rows.
    recordTwoRows();
    dialogs.answerFile(folder.filePath(QStringLiteral("rows.tab")));
    t.mnuExportLog->trigger();
    EXPECT_WHOLE(topLevel("frmExcel"));

    // The report's printer choice.
    logfiles::frmPrinterChoice printers({QStringLiteral("PDF file"), QStringLiteral("Lab printer")},
                                        QStringLiteral("PDF file"), &t);
    EXPECT_WHOLE(&printers);

    // The script editor with its strip and lists, and the message window.
    scripts::frmTiming& editor = program->scripts().editor();
    t.mnuTiming->trigger();
    scripts::EventTable& table = program->scripts().model().table();
    table.setField(1, scripts::kClassField, QStringLiteral("System"));
    table.setField(1, scripts::kActionField, QStringLiteral("Wait"));
    table.setField(1, scripts::kValue1Field, QStringLiteral("00:00:05"));
    editor.fillEventList();
    editor.ListView1_ItemClick(editor.itemOfRow(1));
    EXPECT_WHOLE(&editor);
    program->scripts().messageWindow().showMessage(QStringLiteral("Prompt User"),
                                                   QStringLiteral("Is the sensor in the buffer?"),
                                                   true, false);
    EXPECT_WHOLE(&program->scripts().messageWindow());

    // Advanced data and fits.
    program->advanced().showEditor();
    EXPECT_WHOLE(program->advanced().editor());
    t.mnuShowFit->trigger();
    EXPECT_WHOLE(program->advanced().fitWindow());

    // Options, with the screen saver's settings, and the shortcut maker.
    t.mnuStartOptions->trigger();
    EXPECT_WHOLE(program->options().startUpIfLoaded());
    t.mnuShortCut->trigger();
    EXPECT_WHOLE(program->options().shortcutIfLoaded());

    // The status window while a LOG file is read back.
    if (t.mnuCloseLog->isEnabled()) t.mnuCloseLog->trigger();
    const QString log = folder.filePath(QStringLiteral("earlier.txt"));
    logtest::writeFile(log, logtest::crlf({logtest::creation(), logtest::header(1),
                                           logtest::dataLine(1, "0.5", 1, 100)}));
    program->logFiles().OpenLog_open(log);
    EXPECT_WHOLE(&program->logFiles().statusWindow());
    program->logFiles().statusWindow().CancelImport->click();
}

INSTANTIATE_TEST_SUITE_P(Fonts, MainProgramTexts, ::testing::Values(100, 125), fontName);

class ServerTexts : public serverapptest::ServerFixture,
                    public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        font = std::make_unique<ScaledFont>(GetParam());
        ServerFixture::SetUp();
    }
    void TearDown() override {
        if (window && !window->unloaded()) {
            server.setSkipExitQuestion();
            window->close();
        }
        window.reset();
        font.reset();
    }

    std::unique_ptr<ScaledFont> font;
    platform::ScriptedDialogs scripted;
    server::ServerDialogs dialogs{scripted};
    std::unique_ptr<server::frmRyx> window;
};

TEST_P(ServerTexts, EveryWindowShowsItsTextsWhole) {
    server::WriteSettingsFile(server.paths().defaultSettingsFile(), tables);
    window = std::make_unique<server::frmRyx>(server, tables, settings, dialogs);
    window->setPriorityApplier([](int) {});
    window->load(server::frmRyx::LoadOptions{});
    ASSERT_TRUE(waitFor([&] { return !engine.scanRunning(); }, 20000));
    EXPECT_WHOLE(window.get());
    window->ShowPropertyPage();
    EXPECT_WHOLE(window->propertyPage());
    window->showAbout();
    EXPECT_WHOLE(window->aboutBox());
}

INSTANTIATE_TEST_SUITE_P(Fonts, ServerTexts, ::testing::Values(100, 125), fontName);

}  // namespace
