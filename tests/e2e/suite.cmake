# End-to-end tests of the real program: each tests/e2e/test_*.py runs the
# brevola program on its own virtual X server (Xvfb) and drives it with real
# mouse and keyboard input (xdotool); screenshots (ImageMagick's import) find
# the pages on the screen and are kept for failed checks in e2e-artifacts/.
find_program(BREVOLA_E2E_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT BREVOLA_E2E_PYTHON)
  find_program(BREVOLA_E2E_PYTHON NAMES python3)
endif()
find_program(BREVOLA_E2E_IMPORT import)
set(missing "")
foreach(tool BREVOLA_E2E_PYTHON BREVOLA_E2E_IMPORT)
  if(NOT ${tool})
    list(APPEND missing ${tool})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "The end-to-end tests need python3 and ImageMagick's import "
                      "(Debian packages python3, imagemagick); missing: ${missing}. Install "
                      "them with scripts/deps.sh, or configure with -DBREVOLA_TESTS=OFF")
endif()

file(GLOB BREVOLA_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
foreach(script IN LISTS BREVOLA_E2E_SCRIPTS)
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "e2e_" name ${name})
  add_test(NAME ${name}
           COMMAND ${BREVOLA_E2E_PYTHON} -B ${script}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # A script whose tests could not all run exits 77: ctest shows it as
  # skipped, and scripts/test.sh fails on it.
  set_tests_properties(${name} PROPERTIES
    LABELS e2e
    TIMEOUT 300
    SKIP_RETURN_CODE 77
    ENVIRONMENT "BREVOLA_BIN=$<TARGET_FILE:brevola>;BREVOLA_LOG_TOOL=$<TARGET_FILE:brevola-log>;BREVOLA_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts;PYTHONDONTWRITEBYTECODE=1")
endforeach()
