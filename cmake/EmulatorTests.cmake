# Tests of a cross build, run through CMAKE_CROSSCOMPILING_EMULATOR (Wine, as the
# MinGW-w64 toolchain file sets it up).
#
# Wine keeps a prefix (its Windows folder tree) and a server process per prefix. The
# prefix is made once, by a setup test, before any test program runs, so that two
# programs started at once never race to create it; the same test starts the one server
# every test program then uses, and a cleanup test stops it after the last test, so that
# no process outlives the run.

find_program(QUILLEX_WINESERVER NAMES wineserver wineserver64
             PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine)

if(QUILLEX_WINESERVER)
  # The prefix, and one server for the whole run that holds no test's output.
  add_test(NAME emulator_setup
           COMMAND ${CMAKE_COMMAND} -DWINESERVER=${QUILLEX_WINESERVER} -DWINEPREFIX=${QUILLEX_WINEPREFIX}
                   -P ${CMAKE_CURRENT_LIST_DIR}/StartWineServer.cmake -- ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
  add_test(NAME emulator_setup COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
endif()
set_tests_properties(emulator_setup PROPERTIES FIXTURES_SETUP emulator TIMEOUT 300)

if(QUILLEX_WINESERVER)
  add_test(NAME emulator_cleanup
           COMMAND ${CMAKE_COMMAND} -DWINESERVER=${QUILLEX_WINESERVER} -DWINEPREFIX=${QUILLEX_WINEPREFIX}
                   -P ${CMAKE_CURRENT_LIST_DIR}/StopWineServer.cmake)
  set_tests_properties(emulator_cleanup PROPERTIES FIXTURES_CLEANUP emulator)
endif()

# A Windows program that crashes after its last test passed (a static destructor, a DLL
# going away) can end with status 0 under Wine: a null pointer written in a destructor
# after main returned 0 did, and ctest said "Passed". Wine says every unhandled exception
# on standard error before it starts its debugger, and the C++ runtime says an uncaught
# exception, so a test whose output holds either has failed, whatever its status. No
# honest test prints them: no Windows test makes a program or a tool of its own crash.
set(QUILLEX_EMULATOR_CRASH_TEXT
    "wine: Unhandled |terminate called after throwing|terminate called without an active exception")

# quillex_emulator_test(<test>): a test that runs a Windows program under the emulator:
# after the prefix is made, with a time-out, and failed when the program crashed.
function(quillex_emulator_test test)
  # A whole program takes seconds, its end-to-end runs minutes on a loaded machine; a
  # hang must not hold a CI run for long.
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED emulator TIMEOUT 600
                       FAIL_REGULAR_EXPRESSION "${QUILLEX_EMULATOR_CRASH_TEXT}")
endfunction()

# quillex_emulated_test(<target> [LABELS <labels...>]): the whole test program as one test.
function(quillex_emulated_test target)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  add_test(NAME ${target} COMMAND ${target})
  quillex_emulator_test(${target})
  set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

