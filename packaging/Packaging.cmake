# The Debian package: what an installed Brevola brings besides the programs
# and manual pages (desktop entry, icons, the demo kiosk and the kiosk
# session examples), and the CPack settings that turn it into
# brevola_<version>_<arch>.deb:
#
#   cmake --build build --target package     (or: cd build && cpack -G DEB)
#
# The package installs below /usr whatever prefix the build has.
include(GNUInstallDirs)

set(BREVOLA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Debian names its documentation directory after the package, in lower case.
set(BREVOLA_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/brevola)
set(BREVOLA_EXAMPLES_DIR ${BREVOLA_DOCDIR}/examples)

# ---------------------------------------------------------------- desktop --

install(FILES ${BREVOLA_PACKAGING_DIR}/brevola.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/brevola.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
foreach(size 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/png/brevola-${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME brevola.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${BREVOLA_DOCDIR})

# ------------------------------------------------- demo and kiosk examples --

# The demo's settings name its files %PathExe%demo\..., for a demo directory
# beside the program (scripts/demo.sh). An installed Brevola lies in the
# bin directory, so the installed copy names them by their absolute path,
# and so do the kiosk examples. The absolute paths depend on the prefix of
# the install (/usr in the Debian package, whatever the build was
# configured with), so the files are made when they are installed.
set(BREVOLA_STAGE_DIR ${PROJECT_BINARY_DIR}/packaging/installed)
install(CODE "
  set(BREVOLA_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
  set(BREVOLA_STAGE_DIR \"${BREVOLA_STAGE_DIR}\")
  set(BREVOLA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(BREVOLA_EXAMPLES_DIR \"${BREVOLA_EXAMPLES_DIR}\")
  include(\"${BREVOLA_PACKAGING_DIR}/InstalledExamples.cmake\")
")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo/ DESTINATION ${BREVOLA_EXAMPLES_DIR}/demo
        PATTERN demo.ini EXCLUDE
        PATTERN screenshot.png EXCLUDE
        PATTERN *.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${BREVOLA_STAGE_DIR}/demo/demo.ini DESTINATION ${BREVOLA_EXAMPLES_DIR}/demo)

# The kiosk session: examples only, nothing takes effect until an
# administrator copies it into place (README, "A kiosk session").
set(KIOSK_SOURCE_DIR ${BREVOLA_PACKAGING_DIR}/kiosk)
install(PROGRAMS ${BREVOLA_STAGE_DIR}/kiosk/brevola-kiosk-session
        DESTINATION ${BREVOLA_EXAMPLES_DIR}/kiosk)
install(FILES ${BREVOLA_STAGE_DIR}/kiosk/kiosk.ini
              ${KIOSK_SOURCE_DIR}/start.htm
              ${KIOSK_SOURCE_DIR}/brevola-kiosk.service
              ${KIOSK_SOURCE_DIR}/brevola-kiosk.desktop
              ${KIOSK_SOURCE_DIR}/brevola-kiosk.default
              ${KIOSK_SOURCE_DIR}/50-brevola-kiosk.conf
        DESTINATION ${BREVOLA_EXAMPLES_DIR}/kiosk)

# -------------------------------------------------------------------- CPack --

set(BREVOLA_PACKAGE_MAINTAINER "Brevola maintainers <maintainers@brevola.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevola)
set(CPACK_PACKAGE_VENDOR "Brevola")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BREVOLA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML launcher shell for kiosks and prepared desktops")
# Lines of at most 80 characters; an empty line separates paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Brevola shows prepared HTML pages in one pane or two side by side (GTK 3"
  "and WebKitGTK) and turns their links into actions: it starts the programs"
  "its settings file defines (as the current user, as another account"
  "through PAM, or elevated through pkexec), opens listed documents with"
  "their default application and closes on request. Start and exit lists of"
  "file operations, a scrambled audit log and an address history complete it."
  ""
  "The package holds brevola, the settings checker brevola-check, the log"
  "reader brevola-log, their manual pages, a demo kiosk and kiosk session"
  "examples in /usr/share/doc/brevola/examples.")
set(CPACK_STRIP_FILES TRUE)
# The package installs below /usr (CPack's default for it), whatever prefix
# the build was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_NAME brevola)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The print preview's PDF renderer is loaded at run time, so dpkg-shlibdeps
# does not see it: its package (libpoppler-glib8 for libpoppler-glib.so.8).
if(BREVOLA_POPPLER_SONAME)
  string(REGEX REPLACE "^(libpoppler-glib)\\.so\\.([0-9]+)$" "\\1\\2" BREVOLA_POPPLER_PACKAGE
                       "${BREVOLA_POPPLER_SONAME}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${BREVOLA_POPPLER_PACKAGE}")
endif()
# pkexec starts programs whose definition sets Flags bit 0; xmessage (x11-utils)
# is what the demo's program links start.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, x11-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "lightdm")
# `package_source`: the sources without version control and build trees.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")

include(CPack)

# --------------------------------------------------------------------- test --

if(BREVOLA_TESTS AND BREVOLA_GUI)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${PROJECT_BINARY_DIR}/tests/package)
endif()
