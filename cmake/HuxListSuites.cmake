# Run after a test program is linked (hux_discover_suites): lists its cases and writes one ctest entry
# per test suite, which runs the suite's cases in one process and leaves their results in
# RESULTS/<suite>.xml for test.sh's count of cases. Arguments: PROGRAM, WORKDIR, OUTPUT, RESULTS,
# ENVIRONMENT.
# The GUI test programs make their application before they list.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKDIR}"
    RESULT_VARIABLE _result
    OUTPUT_VARIABLE _listing
    ERROR_VARIABLE _errors
    TIMEOUT 60)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${_result}): ${_errors}")
endif()

# gtest lists a suite as "Name." at the start of a line (a typed or parameterised one with a comment
# after it) and its cases indented below it.
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suites "")
set(_current "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(_current "${CMAKE_MATCH_1}")
        list(APPEND _suites "${_current}")
        set(_enabled_${_current} FALSE)
    elseif(_current AND _line MATCHES "^  ([^ ]+)")
        if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT _current MATCHES "^DISABLED_")
            set(_enabled_${_current} TRUE)
        endif()
    endif()
endforeach()

set(_text "")
foreach(_suite IN LISTS _suites)
    string(REPLACE "/" "_" _file "${_suite}")
    string(APPEND _text
        "add_test([==[${_suite}]==] \"${PROGRAM}\" [==[--gtest_filter=${_suite}.*]==]"
        " [==[--gtest_output=xml:${RESULTS}/${_file}.xml]==])\n"
        "set_tests_properties([==[${_suite}]==] PROPERTIES WORKING_DIRECTORY \"${WORKDIR}\""
        " ENVIRONMENT [==[${ENVIRONMENT}]==] LABELS suite")
    # A suite of disabled cases only is run by its own program's other tests, as a child.
    if(NOT _enabled_${_suite})
        string(APPEND _text " DISABLED TRUE")
    endif()
    string(APPEND _text ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${_text}")
