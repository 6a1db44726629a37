# The Windows package. `cpack` makes an NSIS installer (makensis must be on the PATH;
# Debian's nsis package serves a cross build) and a ZIP.
#
# The installer puts the program under Program Files, which only administrators may
# change: quillex-upgrade.exe with Qt's libraries and the compiler's runtime beside it, a
# qt.conf that keeps Qt from looking outside that folder, and the Demo template. Each
# user works in a folder of their own that the program makes (Documents\Quillex Upgrade,
# and %LOCALAPPDATA%\Quillex Upgrade\Demo for the demo), so nothing a user can change is
# ever run by another user or by the uninstaller.
#
# The ZIP is a portable program folder instead: the same files plus empty Kernel and Tool
# folders beside the program, for a technician who unpacks it somewhere of their own and
# starts it there.

# The MSVC runtime, beside the program rather than installed system-wide.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
include(InstallRequiredSystemLibraries)

# Only the ZIP has them (see the per-generator settings below); an installed program
# with a Kernel folder beside it would count as portable and work in its own folder.
install(DIRECTORY DESTINATION Kernel COMPONENT portable)
install(DIRECTORY DESTINATION Tool COMPONENT portable)

# Qt takes its prefix from here, the program's own folder, instead of guessing one
# above it (C:\ for a program in C:\Quillex Upgrade) where any user may make folders.
set(quillex_qt_conf ${CMAKE_BINARY_DIR}/package-qt.conf)
file(WRITE ${quillex_qt_conf} "[Paths]\r\nPrefix=.\r\nPlugins=.\r\n")
install(FILES ${quillex_qt_conf} DESTINATION . RENAME qt.conf)

# The console front end, when the build has one, ships beside the window.
if(TARGET quillex-cli)
  install(TARGETS quillex-cli RUNTIME DESTINATION .)
endif()

# A demo template of its own for the package, untouched by anything run in the build.
# The program copies it into the user's demo folder when started with --demo (the Demo
# entry of the Start menu); the template itself is never written to.
set(quillex_package_components program portable)
if(COMMAND quillex_sim_add_demo)
  set(quillex_package_demo ${CMAKE_BINARY_DIR}/package-demo)
  quillex_sim_add_demo(package-demo ${quillex_package_demo})
  if(TARGET demo)
    add_dependencies(package-demo demo)  # one emulator start at a time
  endif()
  install(DIRECTORY ${quillex_package_demo}/ DESTINATION Demo COMPONENT demo
          PATTERN .network.lock EXCLUDE)
  list(APPEND quillex_package_components demo)
  set(CPACK_COMPONENT_DEMO_DISPLAY_NAME "Demo")
  set(CPACK_COMPONENT_DEMO_DESCRIPTION
      "Simulated targets and tool set, with a Start menu entry that starts the program on them.")
  # The installed program is told from a portable one by its Demo template, so the
  # installer always brings it.
  set(CPACK_COMPONENT_DEMO_REQUIRED ON)
endif()
set(CPACK_COMPONENTS_ALL ${quillex_package_components})
set(CPACK_COMPONENT_PROGRAM_DISPLAY_NAME "Quillex Firmware Upgrade Utility")
set(CPACK_COMPONENT_PROGRAM_REQUIRED ON)
set(CPACK_COMPONENT_PORTABLE_HIDDEN ON)
# The installer leaves out the portable folder's Kernel and Tool.
set(quillex_cpack_config ${CMAKE_BINARY_DIR}/QuillexCPackConfig.cmake)
file(WRITE ${quillex_cpack_config}
     "if(CPACK_GENERATOR STREQUAL \"NSIS\")\n  list(REMOVE_ITEM CPACK_COMPONENTS_ALL portable)\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${quillex_cpack_config})

set(CPACK_PACKAGE_NAME "QuillexUpgrade")
set(CPACK_PACKAGE_VENDOR "Quillex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillex Firmware Upgrade Utility")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quillex Upgrade")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Quillex Upgrade")
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_SYSTEM_NAME win64)

# Program Files: readable and runnable by every user, changeable by administrators only.
# An earlier install in C:\Quillex Upgrade is left as it is; the program's first start
# names its Kernel folder, from which the technician copies the tool set.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# Made on Linux, the installer is a 64-bit program like the one it installs, so it runs
# wherever that does (Wine without its 32-bit half included).
if(CMAKE_HOST_UNIX)
  set(CPACK_NSIS_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/makensis-amd64.sh")
endif()
set(CPACK_NSIS_DISPLAY_NAME "Quillex Firmware Upgrade Utility")
# The program's own icon on the installer, the uninstaller and Add or Remove Programs.
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/quillex-upgrade.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/packaging/icons/quillex-upgrade.ico")
set(CPACK_NSIS_PACKAGE_NAME "Quillex Firmware Upgrade Utility")
set(CPACK_NSIS_INSTALLED_ICON_NAME "quillex-upgrade.exe")
# The main entry starts the program, which finds the user's work folder itself; the
# Demo entry starts it with --demo (over an earlier install's entries of the same names).
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Quillex Firmware Upgrade.lnk' '$INSTDIR\\\\quillex-upgrade.exe'
  IfFileExists '$INSTDIR\\\\Demo\\\\Kernel\\\\*.*' 0 +2
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Quillex Firmware Upgrade (Demo).lnk' '$INSTDIR\\\\quillex-upgrade.exe' '--demo'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA
    "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Quillex Firmware Upgrade.lnk'
  Delete '$SMPROGRAMS\\\\$START_MENU\\\\Quillex Firmware Upgrade (Demo).lnk'")

include(CPack)
