# The layer check on a small tree with known faults: it must fail and name
# each of them, and nothing that is allowed.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -P ${CHECKER}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(rc EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with upward includes:\n${all}")
endif()
foreach(expected
        "comm/lower.h includes recording/higher.h: comm lies below recording"
        "shell/beside.h includes server/program.h: shell lies below server"
        "widgets/stray.h: its folder is not in the layer order"
        "in 3 place(s)")
    string(FIND "${all}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing \"${expected}\" in:\n${all}")
    endif()
endforeach()
