# Helper programs of the launcher tests: a program that records how it was
# started, and one that shows an X11 window after a delay.
add_executable(brevola-test-recorder ${CMAKE_CURRENT_SOURCE_DIR}/browse/helpers/recorder.cpp)
add_executable(brevola-test-window ${CMAKE_CURRENT_SOURCE_DIR}/browse/helpers/window.cpp)
target_link_libraries(brevola-test-window PRIVATE PkgConfig::X11)
if(TARGET test_browse)
  add_dependencies(test_browse brevola-test-recorder brevola-test-window)
  if(TARGET brevola-check)
    add_dependencies(test_browse brevola-check)
  endif()
  target_compile_definitions(test_browse PRIVATE
    BREVOLA_TEST_RECORDER="$<TARGET_FILE:brevola-test-recorder>"
    BREVOLA_TEST_WINDOW="$<TARGET_FILE:brevola-test-window>")
  target_link_libraries(test_browse PRIVATE PkgConfig::X11 pam)
  if(BREVOLA_SANITIZE)
    # PAM's modules load libcrypt late; the sanitizer's crypt interceptors
    # only find it when it is there from the start.
    target_link_libraries(test_browse PRIVATE -Wl,--no-as-needed crypt -Wl,--as-needed)
  endif()
endif()
