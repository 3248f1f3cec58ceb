# Run by `cmake --install` and cpack before the examples are installed:
# writes the files that name installed paths, for the prefix of this
# install, into BREVOLA_STAGE_DIR.
#   BREVOLA_SOURCE_DIR, BREVOLA_STAGE_DIR  source tree, where to write
#   BREVOLA_BINDIR, BREVOLA_EXAMPLES_DIR   install directories (relative to
#                                          the prefix, or absolute)
foreach(var BINDIR EXAMPLES_DIR)
  if(IS_ABSOLUTE "${BREVOLA_${var}}")
    set(FULL_${var} "${BREVOLA_${var}}")
  else()
    set(FULL_${var} "${CMAKE_INSTALL_PREFIX}/${BREVOLA_${var}}")
  endif()
endforeach()

# The demo settings: %PathExe%demo\ (the demo beside the program) becomes
# the installed demo directory.
file(READ "${BREVOLA_SOURCE_DIR}/examples/demo/demo.ini" ini)
string(FIND "${ini}" "%PathExe%demo" reference)
if(reference EQUAL -1)
  message(WARNING "examples/demo/demo.ini names no file as %PathExe%demo\\...: "
                  "it is installed unchanged")
endif()
string(REPLACE "%PathExe%demo\\" "${FULL_EXAMPLES_DIR}/demo/" ini "${ini}")
string(REPLACE "%PathExe%demo/" "${FULL_EXAMPLES_DIR}/demo/" ini "${ini}")
string(REPLACE
  "; Brevola demo settings. The demo directory lies next to the program\n; (scripts/demo.sh links it there), so every path starts at %PathExe%.\n"
  "; Brevola demo settings, installed copy. %PathExe% of an installed Brevola\n; is ${FULL_BINDIR}/, so the demo's own files are named by their absolute path.\n"
  ini "${ini}")
# Written only when it changed.
file(WRITE "${BREVOLA_STAGE_DIR}/demo/demo.ini.new" "${ini}")
configure_file("${BREVOLA_STAGE_DIR}/demo/demo.ini.new" "${BREVOLA_STAGE_DIR}/demo/demo.ini"
               COPYONLY)

# The kiosk examples.
set(BREVOLA_PROGRAM "${FULL_BINDIR}/brevola")
foreach(name brevola-kiosk-session kiosk.ini)
  configure_file("${BREVOLA_SOURCE_DIR}/packaging/kiosk/${name}.in"
                 "${BREVOLA_STAGE_DIR}/kiosk/${name}" @ONLY NEWLINE_STYLE UNIX)
endforeach()
