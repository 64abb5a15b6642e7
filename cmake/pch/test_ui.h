// Precompiled for window tests: the window headers and GoogleTest.
#include "cmake/pch/ui.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
