# Helpers shared by every folder's CMakeLists.txt.

# The Qt and GoogleTest headers are most of what a source file costs to
# compile. Each kind of target (window-free code, windows, and the tests of
# each) reuses one precompiled header, built once (see orvane_add_pch).
# Off in the everyday build: ccache caches no compile that uses a precompiled
# header unless its checks are loosened, and the checkouts share one cache. The
# sanitizer build, which CI builds from nothing, turns it on (tools/sanitize.sh).
option(ORVANE_PCH "Precompile the Qt and GoogleTest headers" OFF)
if(ORVANE_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Lets ccache reuse objects compiled with a header precompiled earlier.
    add_compile_options(-Xclang -fno-pch-timestamp)
endif()

# Runs each test program once with all its cases rather than once per case.
# Every case still runs; only the start of a program, which costs the most
# where every program carries the sanitizers' runtime, is paid once per program
# (tools/sanitize.sh turns it on). The everyday build keeps one ctest test per
# case, so that `ctest -R` picks cases and each runs in a fresh process.
option(ORVANE_TEST_WHOLE_PROGRAMS "One ctest test per test program instead of one per test case" OFF)

# orvane_add_pch(<kind> <header> LIBS ...): the target that precompiles
# cmake/pch/<header> for targets of `kind` (core, ui, test_core, test_ui); it
# links what those targets link, so that they compile with the same settings.
function(orvane_add_pch kind header)
    cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
    if(NOT ORVANE_PCH)
        return()
    endif()
    add_library(orvane_pch_${kind} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
    target_link_libraries(orvane_pch_${kind} PRIVATE ${A_LIBS})
    target_precompile_headers(orvane_pch_${kind} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${header})
endfunction()

# Has `name` reuse the precompiled header of its kind.
function(orvane_use_pch name kind)
    if(ORVANE_PCH AND TARGET orvane_pch_${kind})
        target_precompile_headers(${name} REUSE_FROM orvane_pch_${kind})
    endif()
endfunction()

# orvane_core_library(<name> SOURCES ... [LIBS ...])
# Window-free code: links Qt Core/Network/SerialPort only, never Widgets.
function(orvane_core_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC orvane_common ${A_LIBS})
    orvane_use_pch(${name} core)
    set_property(GLOBAL APPEND PROPERTY ORVANE_CORE_LIBS ${name})
endfunction()

# orvane_ui_library(<name> SOURCES ... [LIBS ...])
# Windows and dialogs: Widgets, PrintSupport and Qwt available.
function(orvane_ui_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC orvane_common_ui ${A_LIBS})
    orvane_use_pch(${name} ui)
    set_property(GLOBAL APPEND PROPERTY ORVANE_UI_LIBS ${name})
endfunction()

# orvane_add_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s] [LONGEST])
# A GoogleTest program; GUI tests get a QApplication, the others a
# QCoreApplication. Every test runs on the offscreen platform. Each test case
# is a ctest test of its own (TIMEOUT is its limit), unless
# ORVANE_TEST_WHOLE_PROGRAMS is on; there LONGEST marks a program that takes
# minutes, which then starts before all others.
function(orvane_add_test name)
    cmake_parse_arguments(A "GUI;LONGEST" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    add_executable(${name} ${A_SOURCES})
    if(A_GUI)
        target_link_libraries(${name} PRIVATE orvane_test_main_gui)
        orvane_use_pch(${name} test_ui)
    else()
        target_link_libraries(${name} PRIVATE orvane_test_main_core)
        orvane_use_pch(${name} test_core)
    endif()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Qt5::Test)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(_env "QT_QPA_PLATFORM=offscreen;ORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    if(ORVANE_TEST_WHOLE_PROGRAMS)
        # One ctest test per program, which runs all its cases in turn. The
        # timeout covers them all. The longest programs start first, then
        # those with the longest per-case limit (they start other programs),
        # so that none of them is left running alone at the end.
        set(_cost ${A_TIMEOUT})
        if(A_LONGEST)
            set(_cost 10000)
        endif()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}"
                             TIMEOUT 1800 COST ${_cost})
        return()
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "${_env}" TIMEOUT ${A_TIMEOUT})
endfunction()

# orvane_add_bench(<name> SOURCES ... [LIBS ...] [QT | GUI])
# QT: a QCoreApplication exists while the benchmarks run; GUI: a QApplication
# on the offscreen platform. Without either, Google Benchmark's own main.
function(orvane_add_bench name)
    cmake_parse_arguments(A "QT;GUI" "" "SOURCES;LIBS" ${ARGN})
    if(NOT TARGET benchmark::benchmark)
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    if(A_GUI)
        target_link_libraries(${name} PRIVATE ${A_LIBS} orvane_bench_main_gui)
    elseif(A_QT)
        target_link_libraries(${name} PRIVATE ${A_LIBS} orvane_bench_main_qt)
    else()
        target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark_main)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orvane_add_fuzz(<name> SOURCES ... [LIBS ...])
# A libFuzzer target in build/fuzz/, built only with -DORVANE_FUZZ=ON and clang
# (tools/fuzz.sh does both and runs it).
function(orvane_add_fuzz name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT ORVANE_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
