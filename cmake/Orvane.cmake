# Helpers shared by every folder's CMakeLists.txt.

# orvane_core_library(<name> SOURCES ... [LIBS ...])
# Window-free code: links Qt Core/Network/SerialPort only, never Widgets.
function(orvane_core_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC orvane_common ${A_LIBS})
    set_property(GLOBAL APPEND PROPERTY ORVANE_CORE_LIBS ${name})
endfunction()

# orvane_ui_library(<name> SOURCES ... [LIBS ...])
# Windows and dialogs: Widgets, PrintSupport and Qwt available.
function(orvane_ui_library name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_link_libraries(${name} PUBLIC orvane_common_ui ${A_LIBS})
    set_property(GLOBAL APPEND PROPERTY ORVANE_UI_LIBS ${name})
endfunction()

# orvane_add_test(<name> SOURCES ... [LIBS ...] [GUI] [TIMEOUT s])
# A GoogleTest program; GUI tests get a QApplication, the others a
# QCoreApplication. Every test runs on the offscreen platform.
function(orvane_add_test name)
    cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    add_executable(${name} ${A_SOURCES})
    if(A_GUI)
        target_link_libraries(${name} PRIVATE orvane_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE orvane_test_main_core)
    endif()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Qt5::Test)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVANE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
                   TIMEOUT ${A_TIMEOUT})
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
