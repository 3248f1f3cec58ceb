# The program itself, run as a process by its own test program (so that
# test_app needs no window system to build): --help and --version without
# a display, and problems reported on standard error.
if(TARGET brevola)
  add_executable(test_app_binary ${CMAKE_CURRENT_SOURCE_DIR}/app/binary/test_brevola_binary.cpp)
  target_link_libraries(test_app_binary PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(test_app_binary PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_app_binary PRIVATE
    BREVOLA_BINARY="$<TARGET_FILE:brevola>"
    BREVOLA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(test_app_binary brevola)
  gtest_discover_tests(test_app_binary DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS unit TIMEOUT 300)
endif()
