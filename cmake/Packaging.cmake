# The Windows package: the program's folder as a technician uses it, with Qt's libraries
# and the compiler's runtime beside quillex-upgrade.exe and empty Kernel and Tool folders
# for the tool set and the parameter file the technician is given. `cpack` makes an NSIS
# installer (makensis must be on the PATH) and a ZIP of the same folder.

# The MSVC runtime, beside the program rather than installed system-wide.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
include(InstallRequiredSystemLibraries)

install(DIRECTORY DESTINATION Kernel)
install(DIRECTORY DESTINATION Tool)

set(CPACK_PACKAGE_NAME "QuillexUpgrade")
set(CPACK_PACKAGE_VENDOR "Quillex")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillex Firmware Upgrade Utility")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quillex Upgrade")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Quillex Upgrade")
set(CPACK_GENERATOR "NSIS;ZIP")

# The tools write their result files into Kernel and a Download writes its parameter
# file into Tool, so the folder must be writable by the technician: C:\Quillex Upgrade,
# not Program Files.
set(CPACK_NSIS_INSTALL_ROOT "C:")
set(CPACK_NSIS_DISPLAY_NAME "Quillex Firmware Upgrade Utility")
set(CPACK_NSIS_PACKAGE_NAME "Quillex Firmware Upgrade Utility")
set(CPACK_NSIS_INSTALLED_ICON_NAME "quillex-upgrade.exe")
# The program finds Kernel and Tool in its current directory, so its shortcut starts it
# in its own folder (a shortcut's working directory is the output path when it is made).
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "SetOutPath '$INSTDIR'\n  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Quillex Firmware Upgrade.lnk' '$INSTDIR\\\\quillex-upgrade.exe'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA
    "Delete '$SMPROGRAMS\\\\$START_MENU\\\\Quillex Firmware Upgrade.lnk'")

include(CPack)
