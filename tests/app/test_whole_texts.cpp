// Every window and dialog of both programs, opened at its default size on
// the offscreen platform, shows each of its texts whole: labels, buttons,
// check boxes, radio buttons, group titles, headers, cells and combo boxes
// (closed and open), at the default font and at a font a quarter larger.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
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
#include "comm/device_info.h"
#include "comm/wire_protocol.h"
#include "environment/environment_module.h"
#include "logfiles/frm_excel.h"
#include "logfiles/frm_printer_choice.h"
#include "logfiles/frm_status.h"
#include "options/frm_start_up.h"
#include "options/options_module.h"
#include "platform/dialogs.h"
#include "recording/row_time.h"
#include "scripts/editor/frm_timing.h"
#include "scripts/runner/frm_info.h"
#include "server/frm_ryx.h"
#include "server/server_dialogs.h"
#include "server/settings_file.h"
#include "recording/comments_bar.h"
#include "recording/recording_module.h"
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

// Pictures of windows are kept as build artifacts, not compared.
QString artifact(const QString& name, int percent) {
    const QDir dir(QDir(testsupport::binDir()).absoluteFilePath(QStringLiteral("../artifacts")));
    QDir().mkpath(dir.path());
    return dir.filePath(QStringLiteral("%1_%2.png").arg(name).arg(percent));
}

// The part of the screen that shows `window` and `also` (a list that is
// open), as the user sees it.
void keepPicture(const QWidget* window, const QWidget* also, const QString& path) {
    QRect area = window->frameGeometry();
    if (also && also->isVisible()) area |= also->window()->frameGeometry();
    QPixmap shot =
        window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull()) {
        // A platform without a screen to grab: the windows drawn in their places.
        shot = QPixmap(area.size());
        shot.fill(Qt::darkGray);
        QPainter p(&shot);
        p.drawPixmap(window->geometry().topLeft() - area.topLeft(),
                     const_cast<QWidget*>(window)->grab());
        if (also && also->isVisible()) {
            QWidget* list = also->window();
            p.drawPixmap(list->geometry().topLeft() - area.topLeft(), list->grab());
        }
    }
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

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

// A new window opens over the middle of the window it belongs to, as far as
// the screen lets it: never away from it in the screen's corner. Dialogs that
// Qt places itself allow for a title bar it guesses (10 and 40 pixels) where
// the window system has told it none.
#define EXPECT_CENTRED_ON(window, parent)                                                 \
    do {                                                                                  \
        const QWidget* w_ = (window);                                                     \
        ASSERT_NE(w_, nullptr) << #window;                                                \
        const QRect p_ = (parent)->frameGeometry();                                       \
        const QRect f_ = w_->frameGeometry();                                             \
        const QRect s_ = QGuiApplication::primaryScreen()->availableGeometry();           \
        if (f_.width() < s_.width() && f_.left() > s_.left() && f_.right() < s_.right()) { \
            EXPECT_NEAR(f_.center().x(), p_.center().x(), 12) << #window;                \
        }                                                                                 \
        if (f_.height() < s_.height() && f_.top() > s_.top() &&                           \
            f_.bottom() < s_.bottom()) {                                                  \
            EXPECT_NEAR(f_.center().y(), p_.center().y(), 45) << #window;                \
        }                                                                                 \
        EXPECT_TRUE(f_.intersects(p_)) << #window << " away from its parent";            \
    } while (false)

class MainProgramTexts : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        font = std::make_unique<ScaledFont>(GetParam());
        // The primary server "on another computer": a listener of this test
        // on loopback, only connected to.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        app = std::make_unique<shell::AppContext>();
        shell::Main(*app,
                    shell::commandLineFromArguments(
                        {QStringLiteral("Orvane"),
                         QStringLiteral("/tcpRemote.exe:127.0.0.1:%1").arg(server.serverPort())}));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        options.timing.primaryConnectDelayMs = 50;
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(waitFor([&] { return program->terminal().isLoaded(); }, 20000));
        program->terminal().setEnabled(true);
        ASSERT_TRUE(waitFor(
            [&] {
                return program->comm().dataClient().tcp().ConnectState() ==
                       QLatin1String("Connected");
            },
            20000));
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
    QTcpServer server;
    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
};

TEST_P(MainProgramTexts, EveryWindowShowsItsTextsWhole) {
    shell::frmTerminal& t = program->terminal();
    EXPECT_WHOLE(&program->windows().splash());

    // The main window with the channels of its server in the hardware tree.
    comm::HardwareDescription& hw = program->comm().hardware();
    const char* const names[] = {"#1 temperature", "#2 glucose sensor", "#3 lactate (blood)",
                                 "#4 reference electrode"};
    for (int c = 1; c <= 16; ++c) {
        hw.ChannelNames[1][std::size_t(c - 1)] = QString::fromLatin1(names[(c - 1) % 4]);
    }
    program->environment().show_HW();
    t.TV1->expandAll();
    EXPECT_WHOLE(&t);

    // A recording whose rows go to no file says so in the status bar.
    dialogs.answerFile(QString());
    t.mnuRecord->trigger();
    EXPECT_FALSE(t.sbrStatus->panel(QStringLiteral("NoLogFile"))->isHidden());
    EXPECT_WHOLE(&t);
    t.mnuStop->trigger();

    // A chart of named pens and what hangs on it. Its legend is one line;
    // names of a usual length fit a new chart window.
    const char* const pens[] = {"Glc 1", "Lac 2", "Temp", "Ref"};
    t.mnuGraph->trigger();
    charts::frmChart* chart = program->charts().collection().GRFchilds(1);
    ASSERT_NE(chart, nullptr);
    charts::ChartTables& tables = program->charts().tables();
    for (int pen = 0; pen < 4; ++pen) {
        tables.setPenSettings(1, pen, charts::pen_slot::kDrawn, 1);
        tables.setPenSettings(1, pen, charts::pen_slot::kUnit, 1);
        tables.setPenSettings(1, pen, charts::pen_slot::kChannel, pen + 1);
        tables.setChartNames(1, pen, QString::fromLatin1(pens[pen]));
    }
    chart->applyPenSettings();
    EXPECT_WHOLE(chart);
    tables.setCurrentChart(1);
    program->chartConfig().chartProperties().Form_Load();
    EXPECT_WHOLE(program->chartConfig().chartProperties().form());
    for (int axis = 0; axis <= 2; ++axis) {
        SCOPED_TRACE(axis);
        program->charts().axisScaling().ShowAxisScaling(*chart, axis);
        EXPECT_WHOLE(program->charts().axisScaling().form());
    }
    chart->showvalues();
    EXPECT_WHOLE(program->charts().valuesWindow());

    // The export of two recorded rows, over the main window.
    recordTwoRows();
    dialogs.answerFile(folder.filePath(QStringLiteral("rows.tab")));
    t.mnuExportLog->trigger();
    EXPECT_WHOLE(topLevel("frmExcel"));
    EXPECT_CENTRED_ON(topLevel("frmExcel"), &t);
    keepPicture(topLevel("frmExcel"), nullptr, artifact(QStringLiteral("export_dialog"), GetParam()));

    // The report's printer choice.
    logfiles::frmPrinterChoice printers({QStringLiteral("PDF file"), QStringLiteral("Lab printer")},
                                        QStringLiteral("PDF file"), &t);
    EXPECT_WHOLE(&printers);
    EXPECT_CENTRED_ON(&printers, &t);

    // The script editor with its strip on a step of a long action, and the
    // message window asking and telling.
    scripts::frmTiming& editor = program->scripts().editor();
    t.mnuTiming->trigger();
    EXPECT_CENTRED_ON(&editor, &t);
    scripts::EventTable& table = program->scripts().model().table();
    const char* const steps[][3] = {{"System", "Wait", "00:00:05"},
                                    {"System", "Load ADVANCED DATA File", "run.adf"},
                                    {"Variables", "Set B", "A*2"}};
    int row = 0;
    for (const auto& step : steps) {
        ++row;
        table.setField(row, scripts::kClassField, QLatin1String(step[0]));
        table.setField(row, scripts::kActionField, QLatin1String(step[1]));
        table.setField(row, scripts::kValue1Field, QLatin1String(step[2]));
    }
    editor.fillEventList();
    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        editor.ListView1_ItemClick(editor.itemOfRow(r));
        editor.Timer3_Timer();
        EXPECT_WHOLE(&editor);
    }
    editor.Combo[1]->showPopup();
    QCoreApplication::processEvents();
    keepPicture(&editor, editor.Combo[1]->view(),
                artifact(QStringLiteral("script_editor_list"), GetParam()));
    editor.Combo[1]->hidePopup();
    scripts::frmInfo& message = program->scripts().messageWindow();
    message.showMessage(QStringLiteral("Prompt User"),
                        QStringLiteral("Is the sensor in the buffer?"), true, false);
    EXPECT_WHOLE(&message);
    message.showMessage(QStringLiteral("Inform User"), QStringLiteral("Calibration done"), false,
                        false);
    EXPECT_WHOLE(&message);
    message.hide();

    // Advanced data and fits.
    program->advanced().showEditor();
    EXPECT_WHOLE(program->advanced().editor());
    EXPECT_CENTRED_ON(program->advanced().editor(), &t);
    t.mnuShowFit->trigger();
    EXPECT_WHOLE(program->advanced().fitWindow());

    // Options, with the screen saver's settings, and the shortcut maker.
    t.mnuStartOptions->trigger();
    options::frmStartUp* startUp = program->options().startUpIfLoaded();
    ASSERT_NE(startUp, nullptr);
    startUp->SW1->setChecked(true);
    EXPECT_WHOLE(startUp);
    EXPECT_CENTRED_ON(startUp, &t);
    keepPicture(startUp, nullptr, artifact(QStringLiteral("options_dialog"), GetParam()));
    startUp->SW1->setChecked(false);
    t.mnuShortCut->trigger();
    EXPECT_WHOLE(program->options().shortcutIfLoaded());
    EXPECT_CENTRED_ON(program->options().shortcutIfLoaded(), &t);

    // The status window while a LOG file is read back, with every option
    // shown, and as the comment input.
    logfiles::frmStatus& status = program->logFiles().statusWindow();
    if (t.mnuCloseLog->isEnabled()) t.mnuCloseLog->trigger();
    const QString log = folder.filePath(QStringLiteral("earlier.txt"));
    logtest::writeFile(log, logtest::crlf({logtest::creation(), logtest::header(1),
                                           logtest::dataLine(1, "0.5", 1, 100)}));
    program->logFiles().OpenLog_open(log);
    status.chkApplySettings->show();
    status.chkMakeMean->show();
    EXPECT_WHOLE(&status);
    EXPECT_CENTRED_ON(&status, &t);
    status.CancelImport->click();
    program->recording().commentsBar()->EditComment();
    ASSERT_TRUE(status.isOpen());
    EXPECT_WHOLE(&status);
    status.accept();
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
    // Every device with a frame of values.
    for (int n = 1; n <= 8; ++n) {
        for (int c = 0; c < 8; ++c) window->chn(8 * (n - 1) + c)->setText(QStringLiteral("-1234.567"));
    }
    EXPECT_WHOLE(window.get());
    window->ShowPropertyPage();
    EXPECT_WHOLE(window->propertyPage());
    EXPECT_CENTRED_ON(window->propertyPage(), window.get());
    window->showAbout();
    EXPECT_WHOLE(window->aboutBox());
    EXPECT_CENTRED_ON(window->aboutBox(), window.get());
}

INSTANTIATE_TEST_SUITE_P(Fonts, ServerTexts, ::testing::Values(100, 125), fontName);

}  // namespace
