# How long one test executable may run before ctest ends it. The tests end their own waits by an
# assertion within seconds, so only a real hang gets here. The slowest executables (the main
# window's) take up to 90 s when the suite runs eight at a time beside eight busy loops on eight
# cores, and 190 s were seen with other builds and sanitized suites running on the machine too.
# Sanitized code runs about three times slower.
set(TARSEL_TEST_TIMEOUT 240 CACHE STRING "Seconds a test may run before ctest ends it (three times as long when sanitized)")

# tarsel_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#
# One QtTest executable, registered with ctest. Every test gets its own configuration and runtime
# folders under the build tree, so no test reads or writes the user's settings, and tests running in
# parallel never share a settings file.
function(tarsel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set(home ${PROJECT_BINARY_DIR}/test-home/${name})
    file(MAKE_DIRECTORY ${home}/config ${home}/runtime)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME ${name} COMMAND ${name})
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
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
endfunction()
