# The Windows package: the program's folder as a technician uses it, with Qt's libraries
# and the compiler's runtime beside quillex-upgrade.exe and empty Kernel and Tool folders
# for the tool set and the parameter file the technician is given. `cpack` makes an NSIS
# installer (makensis must be on the PATH; Debian's nsis package serves a cross build)
# and a ZIP of the same folder. Beside the program an optional Demo folder holds the
# simulated tool set, when the build has it.

# The MSVC runtime, beside the program rather than installed system-wide.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
include(InstallRequiredSystemLibraries)

install(DIRECTORY DESTINATION Kernel)
install(DIRECTORY DESTINATION Tool)

# The console front end, when the build has one, ships beside the window.
if(TARGET quillex-cli)
  install(TARGETS quillex-cli RUNTIME DESTINATION .)
endif()

# A demo folder of its own for the package, untouched by anything run in the build.
# The uninstaller removes only the files it installed, so whatever the tools and a
# Download leave in Kernel and Tool (the stored parameter file above all) stays.
set(quillex_package_components program)
if(COMMAND quillex_sim_add_demo)
  set(quillex_package_demo ${CMAKE_BINARY_DIR}/package-demo)
  quillex_sim_add_demo(package-demo ${quillex_package_demo})
  if(TARGET demo)
    add_dependencies(package-demo demo)  # one emulator start at a time
  endif()
  install(DIRECTORY ${quillex_package_demo}/ DESTINATION Demo COMPONENT demo
          PATTERN .network.lock EXCLUDE)
  list(APPEND quillex_package_components demo)
  set(CPACK_COMPONENT_DEMO_DISPLAY_NAME "Demo folder")
  set(CPACK_COMPONENT_DEMO_DESCRIPTION
      "Simulated targets and tool set in the Demo folder, with a Start menu entry that starts the program there.")
endif()
set(CPACK_COMPONENTS_ALL ${quillex_package_components})
set(CPACK_COMPONENT_PROGRAM_DISPLAY_NAME "Quillex Firmware Upgrade Utility")
set(CPACK_COMPONENT_PROGRAM_REQUIRED ON)

set(CPACK_PACKAGE_NAME "QuillexUpgrade")
set(CPACK_PACKAGE_VENDOR "Quillex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillex Firmware Upgrade Utility")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quillex Upgrade")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Quillex Upgrade")
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_SYSTEM_NAME win64)

# The tools write their result files into Kernel and a Download writes its parameter
# file into Tool, so the folder must be writable by the technician: C:\Quillex Upgrade,
# not Program Files.
set(CPACK_NSIS_INSTALL_ROOT "C:")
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
# The program finds Kernel and Tool in its current directory, so its shortcut starts it
# in its own folder (a shortcut's working directory is the output path when it is made).
# The demo's entry starts it in the Demo folder, when that was installed.
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "SetOutPath '$INSTDIR'\n  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Quillex Firmware Upgrade.lnk' '$INSTDIR\\\\quillex-upgrade.exe'
  IfFileExists '$INSTDIR\\\\Demo\\\\Kernel\\\\read.exe' 0 +3
  SetOutPath '$INSTDIR\\\\Demo'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Quillex Firmware Upgrade (demo).lnk' '$INSTDIR\\\\quillex-upgrade.exe'
  SetOutPath '$INSTDIR'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA
    "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Quillex Firmware Upgrade.lnk'
  Delete '$SMPROGRAMS\\\\$START_MENU\\\\Quillex Firmware Upgrade (demo).lnk'")

include(CPack)
