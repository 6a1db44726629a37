# Cross build for 64-bit Windows with Debian's MinGW-w64, posix thread model (std::thread
# and friends need it). When Wine is installed the tests run under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLEX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLEX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static executables, so they run under Wine, or on a bare PC, without the MinGW
# runtime DLLs beside them. A build with Qt's DLLs shares the compiler's runtime DLLs with
# them instead (QUILLEX_MINGW_SHARED_RUNTIME), so one C++ runtime serves the process; its
# programs run from a folder that holds those DLLs.
if(NOT QUILLEX_MINGW_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Tests run under Wine, in a prefix of the build's own, quietly and without a display;
# the prefix is made without the .NET and HTML engines, which console tests never use.
find_program(QUILLEX_WINE NAMES wine wine64)
if(QUILLEX_WINE)
  set(QUILLEX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      WINEPREFIX=${QUILLEX_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
      ${QUILLEX_WINE})
endif()
