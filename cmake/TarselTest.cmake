# Run as a script (cmake -P) by a test that tarsel_add_test_in_parts registers: the functions that
# the executable lists must be those its parts name, each once.
if(CMAKE_SCRIPT_MODE_FILE)
    execute_process(COMMAND ${TEST_EXECUTABLE} -functions OUTPUT_VARIABLE output RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${TEST_EXECUTABLE} -functions ended with ${result}")
    endif()
    string(REPLACE "()" "" output "${output}")
    string(STRIP "${output}" output)
    string(REGEX REPLACE "[\r\n]+" ";" present "${output}")
    string(REPLACE "," ";" listed "${LISTED_FUNCTIONS}")
    set(faults "")
    foreach(function IN LISTS present)
        list(FIND listed ${function} at)
        if(at EQUAL -1)
            list(APPEND faults "${function} is in no part")
        endif()
    endforeach()
    set(seen "")
    foreach(function IN LISTS listed)
        list(FIND present ${function} at)
        if(at EQUAL -1)
            list(APPEND faults "${function} is no test function")
        endif()
        list(FIND seen ${function} at)
        if(NOT at EQUAL -1)
            list(APPEND faults "${function} is in two parts")
        endif()
        list(APPEND seen ${function})
    endforeach()
    if(faults)
        string(REPLACE ";" "\n  " faults "${faults}")
        message(FATAL_ERROR "The parts of ${TEST_EXECUTABLE} do not run each test function once:\n  ${faults}")
    endif()
    return()
endif()

# How long one test executable may run before ctest ends it. The tests end their own waits by an
# assertion within seconds, so only a real hang gets here. The slowest executables (the main
# window's) take up to 90 s when the suite runs eight at a time beside eight busy loops on eight
# cores, and 190 s were seen with other builds and sanitized suites running on the machine too.
# Sanitized code runs about three times slower.
set(TARSEL_TEST_TIMEOUT 240 CACHE STRING "Seconds a test may run before ctest ends it (three times as long when sanitized)")

# tarsel_register_test(<test> <executable> [<arguments>...])
#
# Registers one run of a test executable with ctest. Every test gets its own configuration and
# runtime folders under the build tree, so no test reads or writes the user's settings, and tests
# running in parallel never share a settings file.
function(tarsel_register_test test executable)
    set(home ${PROJECT_BINARY_DIR}/test-home/${test})
    file(MAKE_DIRECTORY ${home}/config ${home}/runtime)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME ${test} COMMAND ${executable} ${ARGN})
    set(env
        QT_QPA_PLATFORM=offscreen
        XDG_CONFIG_HOME=${home}/config
        XDG_RUNTIME_DIR=${home}/runtime
        HOME=${home}
        TARSEL_TEST_OUTPUT=${PROJECT_BINARY_DIR}/test-output
        LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
    set(timeout ${TARSEL_TEST_TIMEOUT})
    if(TARSEL_SANITIZE)
        math(EXPR timeout "${timeout} * 3")
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
endfunction()

# tarsel_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#
# One QtTest executable, registered with ctest as one test of the same name.
function(tarsel_add_test name)
    tarsel_add_test_executable(${name} ${ARGN})
    tarsel_register_test(${name} ${name})
endfunction()

function(tarsel_add_test_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
endfunction()

# tarsel_add_test_in_parts(<name> SOURCES <files...> [LIBS <targets...>]
#                          PART <part> <functions...> [PART <part> <functions...>]...)
#
# One QtTest executable too long for one ctest entry, registered as one test <name>_<part> per
# part, each running the test functions named for it, so that ctest runs the parts side by side
# and each stays well inside its time limit. One more test, <name>_parts, fails when a function of
# the executable is in no part or in two, or a part names one it does not have: a function added
# later is never left out unseen.
function(tarsel_add_test_in_parts name)
    list(FIND ARGN PART first)
    if(first EQUAL -1)
        message(FATAL_ERROR "${name}: no PART given")
    endif()
    list(SUBLIST ARGN 0 ${first} build)
    list(SUBLIST ARGN ${first} -1 words)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${build})
    tarsel_add_test_executable(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    set(part "")
    set(listed "")
    foreach(word IN LISTS words)
        if(word STREQUAL "PART")
            set(part "")
        elseif(part STREQUAL "")
            set(part ${word})
            list(APPEND parts ${part})
        else()
            list(APPEND functions_${part} ${word})
            list(APPEND listed ${word})
        endif()
    endforeach()
    foreach(part IN LISTS parts)
        if(NOT functions_${part})
            message(FATAL_ERROR "${name}: part ${part} names no test function")
        endif()
        tarsel_register_test(${name}_${part} ${name} ${functions_${part}})
    endforeach()
    string(REPLACE ";" "," listed "${listed}")
    tarsel_register_test(${name}_parts ${CMAKE_COMMAND} -DTEST_EXECUTABLE=$<TARGET_FILE:${name}>
        -DLISTED_FUNCTIONS=${listed} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
endfunction()
