# End-to-end tests of the real program: each tests/e2e/test_*.py runs the
# brevola program on its own virtual X server (Xvfb) and drives it with real
# mouse and keyboard input (xdotool); screenshots (ImageMagick's import) find
# the pages on the screen and are kept for failed checks in e2e-artifacts/.
find_program(BREVOLA_E2E_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT BREVOLA_E2E_PYTHON)
  find_program(BREVOLA_E2E_PYTHON NAMES python3)
endif()
find_program(BREVOLA_E2E_XVFB Xvfb)
find_program(BREVOLA_E2E_XDOTOOL xdotool)
find_program(BREVOLA_E2E_IMPORT import)

if(TARGET brevola AND TARGET brevola-log AND BREVOLA_E2E_PYTHON AND BREVOLA_E2E_XVFB
   AND BREVOLA_E2E_XDOTOOL AND BREVOLA_E2E_IMPORT)
  file(GLOB BREVOLA_E2E_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.py)
  foreach(script IN LISTS BREVOLA_E2E_SCRIPTS)
    get_filename_component(name ${script} NAME_WE)
    string(REGEX REPLACE "^test_" "e2e_" name ${name})
    add_test(NAME ${name}
             COMMAND ${BREVOLA_E2E_PYTHON} -B ${script}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES
      LABELS e2e
      TIMEOUT 300
      ENVIRONMENT "BREVOLA_BIN=$<TARGET_FILE:brevola>;BREVOLA_LOG_TOOL=$<TARGET_FILE:brevola-log>;BREVOLA_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts;PYTHONDONTWRITEBYTECODE=1")
  endforeach()
else()
  message(STATUS "python3, Xvfb, xdotool, import or the brevola programs missing: "
                 "end-to-end suite not registered")
endif()
