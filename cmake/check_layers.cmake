# Checks the include direction between the source folders:
#   cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
# Fails, naming every offending line, when a folder includes a folder above it
# in the layer order, or when a source file lies in a folder the order does
# not know.
#
# The main program's layers, lowest first. A folder includes its own headers
# and those of the folders below it; where a lower one must call up, it
# declares a small interface that the higher one implements.
set(LAYERS
    platform shell comm recording
    charts/engine charts/interaction charts/config
    advanced environment logfiles scripts/runner scripts/editor options
    app)
# Folders beside the order, with what each may include. Of the layers only
# app includes them.
set(SIDE_FOLDERS server tools tools/orvane_load tools/guide_screenshots)
set(ALLOWED_server platform shell comm)
set(ALLOWED_tools platform shell comm server)
# The load tool drives the whole program from outside: it writes the files the
# program reads (settings, fit rows, script) with the program's own codecs.
set(ALLOWED_tools/orvane_load platform shell comm charts/config advanced scripts/runner)
# The guide's pictures run both programs in one process, each built as its
# main() builds it, and open their windows.
set(ALLOWED_tools/guide_screenshots ${LAYERS} server)

cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "check_layers: SOURCE_DIR not set")
endif()

set(KNOWN ${LAYERS} ${SIDE_FOLDERS})

# The known folder a path lies in (the longest one that prefixes it), or "".
function(folder_of path out)
    set(best "")
    foreach(f ${KNOWN})
        string(LENGTH "${f}/" n)
        string(SUBSTRING "${path}" 0 ${n} head)
        if(head STREQUAL "${f}/")
            string(LENGTH "${best}" b)
            if(n GREATER b)
                set(best "${f}")
            endif()
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# May folder `from` include folder `to`?
function(may_include from to out)
    set(ok FALSE)
    list(FIND LAYERS "${from}" from_rank)
    list(FIND LAYERS "${to}" to_rank)
    if(from STREQUAL to OR from STREQUAL "app")
        set(ok TRUE)
    elseif(from_rank GREATER -1 AND to_rank GREATER -1)
        if(NOT to_rank GREATER from_rank)
            set(ok TRUE)
        endif()
    elseif(from_rank EQUAL -1)
        list(FIND ALLOWED_${from} "${to}" i)
        if(i GREATER -1)
            set(ok TRUE)
        endif()
    endif()
    set(${out} ${ok} PARENT_SCOPE)
endfunction()

# Every top-level folder with sources, except the tests, the benchmarks, the
# build helpers and build trees, so that a new folder is placed in the order
# on purpose.
set(NOT_CHECKED tests bench cmake)
file(GLOB tops RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(files "")
foreach(top ${tops})
    if(NOT IS_DIRECTORY "${SOURCE_DIR}/${top}" OR top MATCHES "^\\." OR top IN_LIST NOT_CHECKED
       OR EXISTS "${SOURCE_DIR}/${top}/CMakeCache.txt")
        continue()
    endif()
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.hpp" "${SOURCE_DIR}/${top}/*.cpp")
    list(APPEND files ${found})
endforeach()

set(problems "")
set(count 0)
foreach(path ${files})
    folder_of("${path}" from)
    if(from STREQUAL "")
        list(APPEND problems "${path}: its folder is not in the layer order (cmake/check_layers.cmake)")
        continue()
    endif()
    math(EXPR count "${count} + 1")
    file(STRINGS "${SOURCE_DIR}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
        folder_of("${inc}" to)
        # Includes beside the file, or of folders outside the order (tests/).
        if(to STREQUAL "")
            continue()
        endif()
        may_include("${from}" "${to}" ok)
        if(NOT ok)
            list(APPEND problems "${path} includes ${inc}: ${from} lies below ${to}")
        endif()
    endforeach()
endforeach()

if(problems)
    list(LENGTH problems n)
    string(REPLACE ";" "\n  " text "${problems}")
    string(REPLACE ";" " " order "${LAYERS}")
    string(REPLACE ";" " " side "${SIDE_FOLDERS}")
    message(FATAL_ERROR "Layer order broken in ${n} place(s):\n  ${text}\n"
                        "Order, lowest first: ${order}; beside it: ${side}.")
endif()
message(STATUS "Layer order kept in ${count} source files.")
