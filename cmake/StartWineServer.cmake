# cmake -DWINESERVER=<wineserver> -DWINEPREFIX=<prefix> -P StartWineServer.cmake -- <wine command...>
# Makes the prefix with the wine command's "wineboot --init", waits for the server that
# started to go, then starts one that stays until StopWineServer.cmake stops it, and
# Wine's own services with it.
#
# A server, or the services, started by a test program would hold that program's output
# open for as long as they run, and the test runner would wait on a program that has long
# ended. Started here, on the null device, they hold nobody's output.
set(ENV{WINEPREFIX} ${WINEPREFIX})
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
