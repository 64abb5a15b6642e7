#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "platform/dialogs.h"
#include "shell/app_context.h"
#include "shell/frm_splash.h"
#include "shell/frm_terminal.h"
#include "shell/shell_windows.h"
#include "tests/shell_ui/fake_services.h"
#include "tests/support/test_support.h"

namespace shelltest {

// A fresh config folder, a program folder holding the primary data server's
// program, the fake services and scripted dialogs; `start` brings the windows
// up as the program does after its start procedure.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        context = std::make_unique<shell::AppContext>();
        fakes = std::make_unique<FakeServices>(context->state);
        shell::ServerSettings& sv = context->servers;
        sv.PrimaryServer = QStringLiteral("Ryx_Server");
        sv.AdditionalServer = QStringLiteral("none");
        sv.ThirdServer = QStringLiteral("none");
        makeProgram(QStringLiteral("tcpRyx_Server"));
    }

    ~ShellFixture() override {
        windows.reset();
        // Let deferred deletions of this test's windows run before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString programFolder() const { return folder.path(); }

    void makeProgram(const QString& name, bool executable = true) {
        QFile f(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
        f.close();
        QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) p |= QFile::ExeOwner;
        f.setPermissions(p);
    }

    void write(const QString& section, const QString& key, const QString& value) {
        context->store.write(section, key, value);
    }
    QString read(const QString& section, const QString& key) {
        return context->store.read(section, key, QStringLiteral("<absent>"));
    }

    // Starts the windows; `secondStageMs` < 0 keeps the second stage from running.
    void start(int secondStageMs = -1, const shell::MainWindowServices* services = nullptr) {
        windows = std::make_unique<shell::ShellWindows>(
            *context, services ? *services : fakes->all(), dialogs, programFolder());
        ended = std::make_unique<QSignalSpy>(windows.get(), &shell::ShellWindows::programEnded);
        windows->start();
        shell::frmSplash& splash = windows->splash();
        if (secondStageMs < 0) {
            splash.Timer1.setInterval(24 * 3600 * 1000);
        } else {
            splash.Timer1.setInterval(secondStageMs);
        }
    }

    bool waitLoaded() {
        return testsupport::waitFor(
            [&] {
                return windows->terminalIfCreated() && windows->terminalIfCreated()->isLoaded();
            },
            20000);
    }
    // The second stage has run and the splash window is gone.
    bool waitSecondStage() {
        return testsupport::waitFor(
            [&] {
                // A window closed from the test's own level is deleted only here.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return windows->splashIfLoaded() == nullptr;
            },
            20000);
    }

    shell::frmTerminal& main() { return windows->terminal(); }

    testsupport::ScopedConfigHome home;
    QTemporaryDir folder;
    std::unique_ptr<shell::AppContext> context;
    std::unique_ptr<FakeServices> fakes;
    platform::ScriptedDialogs dialogs;
    std::unique_ptr<shell::ShellWindows> windows;
    std::unique_ptr<QSignalSpy> ended;
};

}  // namespace shelltest
