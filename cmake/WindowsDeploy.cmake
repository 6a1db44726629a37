# The DLLs a Windows program built with MinGW-w64 and the Qt kit loads, named one by one:
# Qt's libraries, the windows platform and the compiler's runtime. (The program draws its
# forms with Qt's Fusion style, built into Qt6Widgets, so no style plugin ships.)
# The build copies them into the folder the programs are built in (so tests and the demo
# run under Wine as from an installed folder, plus the offscreen platform and QtTest for
# the tests), and the package installs them beside quillex-upgrade.exe. Nothing else
# ships; tests/windows/CheckImports.sh fails on any import that is neither here nor a
# DLL of Windows itself.
#
# quillex_windows_deploy(<program target>)

# The compiler's runtime, without the debugging symbols Debian ships it with (they make up
# most of libstdc++-6.dll's 23 MB).
set(QUILLEX_MINGW_RUNTIME_DLLS)
set(runtime_dir ${CMAKE_BINARY_DIR}/mingw-runtime)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "The compiler's runtime library ${dll} was not found (asked ${CMAKE_CXX_COMPILER})")
  endif()
  if(NOT EXISTS ${runtime_dir}/${dll} OR ${path} IS_NEWER_THAN ${runtime_dir}/${dll})
    file(COPY ${path} DESTINATION ${runtime_dir})
    execute_process(COMMAND ${CMAKE_STRIP} --strip-debug ${runtime_dir}/${dll} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  list(APPEND QUILLEX_MINGW_RUNTIME_DLLS ${runtime_dir}/${dll})
endforeach()

function(quillex_windows_deploy program)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
  set(libraries $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
                ${QUILLEX_MINGW_RUNTIME_DLLS})
  set(platform $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)

  set(dir $<TARGET_FILE_DIR:${program}>)
  add_custom_target(${program}-dlls ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${libraries} $<TARGET_FILE:Qt6::Test> ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platform}
            $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${dir}/platforms
    COMMENT "Copying Qt's and the compiler's DLLs beside ${program}"
    VERBATIM)
  add_dependencies(${program} ${program}-dlls)

  install(TARGETS ${program} RUNTIME DESTINATION .)
  install(FILES ${libraries} DESTINATION .)
  install(FILES ${platform} DESTINATION platforms)
endfunction()
