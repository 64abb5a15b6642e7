#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/orvane_program.h"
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

}  // namespace apptest
