// Precompiled for window-free tests: the core headers and GoogleTest.
#include "cmake/pch/core.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
