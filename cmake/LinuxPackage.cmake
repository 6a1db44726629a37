# The Linux package: the utility, the command-line front end when it is built, the
# simulated tool set with a demo template, the two menu entries (the utility in the
# user's work folder, and its demo), icon and AppStream data.
# `cpack -G DEB` (scripts/linux-package.sh) makes quillex-upgrade_<version>_<arch>.deb.
include(GNUInstallDirs)

install(TARGETS quillex-upgrade RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quillex-cli)
  install(TARGETS quillex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(quillex_share ${CMAKE_INSTALL_DATADIR}/quillex-upgrade)
set(quillex_doc ${CMAKE_INSTALL_DATADIR}/doc/quillex-upgrade)
set(quillex_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The demo template: the utility started with --demo (the demo menu entry) copies it into
# the user's demo folder (src/platform/posix/user_folders_posix.cpp looks for it in
# ../share beside the program, and its presence marks the program as installed). Its tool
# links are relative, so they hold in the package and in any unpacked copy.
if(TARGET quillex-sim)
  install(TARGETS quillex-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  file(RELATIVE_PATH quillex_sim_link /${quillex_share}/demo/Kernel /${CMAKE_INSTALL_BINDIR}/quillex-sim)
  install(CODE "
    set(demo \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${quillex_share}/demo\")
    file(REMOVE_RECURSE \"\${demo}\")
    execute_process(COMMAND \"$<TARGET_FILE:quillex-sim>\" make-demo \"\${demo}\"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB tools \"\${demo}/Kernel/*\")
    foreach(tool IN LISTS tools)
      if(IS_SYMLINK \"\${tool}\")
        file(REMOVE \"\${tool}\")
        file(CREATE_LINK \"${quillex_sim_link}\" \"\${tool}\" SYMBOLIC)
      endif()
    endforeach()
    # The simulator's lock file is its own business, made again wherever it runs.
    file(REMOVE \"\${demo}/Kernel/.network.lock\")
  ")
endif()

install(FILES ${quillex_packaging}/linux/com.quillex.upgrade.desktop
              ${quillex_packaging}/linux/com.quillex.upgrade.demo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${quillex_packaging}/linux/com.quillex.upgrade.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${quillex_packaging}/icons/quillex-upgrade.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${quillex_packaging}/icons/quillex-upgrade-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quillex-upgrade.png)
endforeach()

# Documentation: the README with its screenshots, the simulator's guide, the copyright
# file and the changelog Debian asks for (compressed without a time stamp).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${quillex_doc})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION ${quillex_doc}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/sim/README.md DESTINATION ${quillex_doc} RENAME simulator.md)
install(FILES ${quillex_packaging}/linux/copyright DESTINATION ${quillex_doc})
set(quillex_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${quillex_changelog}
                   COMMAND gzip -9nc ${quillex_packaging}/linux/changelog > ${quillex_changelog}
                   DEPENDS ${quillex_packaging}/linux/changelog VERBATIM)
add_custom_target(quillex_changelog ALL DEPENDS ${quillex_changelog})
install(FILES ${quillex_changelog} DESTINATION ${quillex_doc})
foreach(page quillex-upgrade quillex-sim)
  set(quillex_man ${CMAKE_CURRENT_BINARY_DIR}/${page}.1.gz)
  add_custom_command(OUTPUT ${quillex_man}
                     COMMAND gzip -9nc ${quillex_packaging}/linux/${page}.1 > ${quillex_man}
                     DEPENDS ${quillex_packaging}/linux/${page}.1 VERBATIM)
  add_custom_target(quillex_man_${page} ALL DEPENDS ${quillex_man})
  install(FILES ${quillex_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillex-upgrade)
set(CPACK_PACKAGE_VENDOR Quillex)
set(CPACK_PACKAGE_CONTACT "Quillex Upgrade Team <upgrade@quillex.example>")
# The synopsis, then the long description; CPack indents it as the control file wants.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware upgrade and line diagnosis for Quillex HPNA bridges")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A desktop utility for technicians who service Quillex home phone-line
networking (HPNA) bridges and switches: it upgrades a target's firmware,
reads its version and device information, diagnoses the phone line between
two targets and finds their MAC addresses.

Started from the menu, the utility works in the user's own work folder,
~/Quillex Upgrade, into which the technician copies the Kernel tool set.
The package also includes a simulated tool set that answers like a small
network of targets: the menu's Demo entry starts the utility on it, marked
as a demo, so every command can be shown without hardware.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from what the programs are linked with; the window also
# needs Qt's platform plugins, which those libraries only recommend.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
include(CPack)
