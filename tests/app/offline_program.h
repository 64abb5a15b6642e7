#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/orvane_program.h"
#include "comm/line_dispatcher.h"
#include "comm/wire_protocol.h"
#include "platform/dialogs.h"
#include "recording/row_time.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "shell/start_procedure.h"
#include "tests/app/program_end.h"
#include "tests/support/test_support.h"

namespace apptest {

// The program object in this process with no data server (the primary is a
// server on another computer whose loopback port nobody listens on, unless
// the test names another), its files in a folder of the test's own, every box
// answered by the test, and the second start stage held back.
class OfflineProgram : public ::testing::Test {
protected:
    // The primary data server as the command line names it.
    virtual QString primaryServer() const { return QStringLiteral("/tcpRemote.exe:127.0.0.1:9"); }

    void SetUp() override {
        app = std::make_unique<shell::AppContext>();
        shell::Main(*app, shell::commandLineFromArguments({QStringLiteral("Orvane"), primaryServer()}));
        app::OrvaneProgram::Options options;
        options.programFolder = folder.path();
        options.autosaveFolder = folder.path();
        program = std::make_unique<app::OrvaneProgram>(*app, dialogs, options);
        program->start();
        program->windows().splash().Timer1.setInterval(24 * 3600 * 1000);
        ASSERT_TRUE(testsupport::waitFor([&] { return program->terminal().isLoaded(); }, 20000));
    }
    void TearDown() override { endProgram(program); }

    QString path(const QString& name) const { return folder.filePath(name); }

    // A "data:" payload of the primary server, through the dispatcher.
    void primaryPayload(const QString& payload) {
        program->comm().dataClient().dispatcher().ProcessLine(
            QStringLiteral("Ryx"), comm::wire::padKey(QStringLiteral("data:")) + payload,
            comm::kPrimarySource);
    }
    // A row of 16 values 1..16 at `seconds`.
    void row(double seconds) {
        QString payload = QString::number(seconds, 'f', 3) + QLatin1Char('\t');
        for (int c = 1; c <= 16; ++c) payload += QString::number(c) + QLatin1Char('\t');
        primaryPayload(payload);
    }
    // The recording's start on the data servers' time scale (s).
    double startSeconds() {
        return program->recording().acquisitionState().startTimeCounter /
               double(recording::kFixedScale);
    }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> app;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<app::OrvaneProgram> program;
};

}  // namespace apptest
