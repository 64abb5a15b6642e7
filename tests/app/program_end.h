#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>

#include "app/orvane_program.h"
#include "logfiles/frm_status.h"
#include "logfiles/log_reading.h"
#include "logfiles/logfiles_module.h"
#include "tests/support/test_support.h"

namespace apptest {

// Ends a program object as Ctrl+C does, asking nothing, and waits for its end.
inline void endProgram(std::unique_ptr<app::OrvaneProgram>& program) {
    if (!program) return;
    bool ended = false;
    QObject::connect(program.get(), &app::OrvaneProgram::programEnded, [&ended] { ended = true; });
    program->requestTermination();
    EXPECT_TRUE(testsupport::waitFor([&] { return ended; }, 20000));
    program.reset();
}

// Reads a LOG file back as File > Open does, with the status window's OK
// pressed; false when the reading did not start or end.
inline bool readLogBack(app::OrvaneProgram& program, const QString& path) {
    logfiles::LogReading& reading = program.logFiles().reading();
    program.logFiles().OpenLog_open(path);
    if (!reading.isReading()) return false;
    program.logFiles().statusWindow().cmdOKMain->click();
    return testsupport::waitFor([&] { return !reading.isReading(); }, 20000);
}

}  // namespace apptest
