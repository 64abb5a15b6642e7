/*
 * Prepares the environment first, then runs all tests under one QCoreApplication.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/test_support.h"

int main(int argc, char** argv) {
    testsupport::prepareEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
