# cmake -DWINESERVER=<wineserver> -DWINEPREFIX=<prefix> -P StartWineServer.cmake -- <wine command...>
# Makes the prefix with the wine command's "wineboot --init", waits for the server that
# started to go, then starts one that stays until StopWineServer.cmake stops it, and
# Wine's own services with it.
#
# A server, or the services, started by a test program would hold that program's output
# open for as long as they run, and the test runner would wait on a program that has long
# ended. Started here, on the null device, they hold nobody's output.
set(ENV{WINEPREFIX} ${WINEPREFIX})

# Wine's preloader reserves the addresses Windows programs need before anything else is
# mapped. Without it, the heap of the loader (placed at random in the gigabyte above it)
# now and then covers the page every process maps at 0x7ffe0000: that process dies
# before it starts ("failed to map the shared user data: c0000018") and whoever started it
# sees its start fail. About one start in a few thousand, so a whole test run now and then
# loses one tool run. Refused here, since it looks like a fault of the program.
get_filename_component(wine_dir ${WINESERVER} REALPATH)
get_filename_component(wine_dir ${wine_dir} DIRECTORY)
if(NOT EXISTS ${wine_dir}/wine64-preloader AND NOT EXISTS ${wine_dir}/wine-preloader)
  message(FATAL_ERROR "Wine's preloader is missing: no wine64-preloader in ${wine_dir}: without it a "
                      "Windows process fails to start now and then. Install the wine64-preloader package "
                      "(scripts/install-deps.sh test does).")
endif()
set(wine_command)
set(after_separator FALSE)
foreach(i RANGE ${CMAKE_ARGC})
  if(after_separator)
    list(APPEND wine_command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()
list(FILTER wine_command EXCLUDE REGEX "^$")
execute_process(COMMAND ${wine_command} wineboot --init RESULT_VARIABLE booted)
if(NOT booted EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed: ${booted}")
endif()
execute_process(COMMAND ${WINESERVER} --wait)
execute_process(COMMAND ${WINESERVER} --persistent
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                RESULT_VARIABLE started)
if(NOT started EQUAL 0)
  message(FATAL_ERROR "the Wine server did not start: ${started}")
endif()
# The first program of a server starts Wine's own services, which inherit its standard
# error and stay while the server does: started by this one, they hold the null device.
execute_process(COMMAND ${wine_command} cmd /c exit 0
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
