# cmake -DWINESERVER=<wineserver> -DWINEPREFIX=<prefix> -P StopWineServer.cmake
# Stops the Wine server of a prefix and every Windows process left in it. A server that
# has already gone by itself is no failure.
set(ENV{WINEPREFIX} ${WINEPREFIX})
execute_process(COMMAND ${WINESERVER} --kill RESULT_VARIABLE ignored)
