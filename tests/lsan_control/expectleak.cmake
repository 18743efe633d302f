# Runs PROGRAM and fails unless LeakSanitizer reported a leak whose stack names the control's own
# source (SOURCE.cpp), and the program failed because of it. With SUPPRESSED, the report's table of
# used suppressions (print_suppressions=1) must also list that line: the control reaches it.
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
message(STATUS "LSAN_OPTIONS=$ENV{LSAN_OPTIONS}")
if(NOT report MATCHES "ERROR: LeakSanitizer: detected memory leaks")
    message(FATAL_ERROR "no leak reported (exit ${status}):\n${report}")
endif()
if(NOT report MATCHES "${SOURCE}\\.cpp:[0-9]+")
    message(FATAL_ERROR "the report does not name the control's source:\n${report}")
endif()
if(SUPPRESSED AND NOT report MATCHES "Suppressions used:.*[0-9]+ +[0-9]+ +${SUPPRESSED}")
    message(FATAL_ERROR "the suppression ${SUPPRESSED} was not used:\n${report}")
endif()
if(status EQUAL 0)
    message(FATAL_ERROR "the leak was reported but the program succeeded:\n${report}")
endif()
message(STATUS "reported as expected (exit ${status})")
