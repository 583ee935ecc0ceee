# vgalaunch-check run for real under Wine: headless Wine refuses 640x480x8; the accepted display
# runs in a Wine virtual desktop set up around the whole test program.
include(${CMAKE_CURRENT_LIST_DIR}/json.cmake)
add_executable(check_test check/check_test.cpp check/check_run.cpp check/check_run_win32.cpp)
target_link_libraries(check_test PRIVATE vgalaunch_test_support vgalaunch_json vgalaunch_fixture_display GTest::gtest_main
  vgalaunch_warnings)
target_compile_definitions(check_test PRIVATE VGALAUNCH_CHECK_PATH="$<TARGET_FILE:vgalaunch-check>"
  VGALAUNCH_VERSION="${PROJECT_VERSION}")
add_dependencies(check_test vgalaunch-check)
vgalaunch_add_gtest(check_test TEST_FILTER "-CheckAcceptedDisplay.*")
add_test(NAME CheckAcceptedDisplay
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-desktop ${CMAKE_BINARY_DIR}/wine-desktop-prefix
    $<TARGET_FILE:check_test> --gtest_filter=CheckAcceptedDisplay.*)
set_tests_properties(CheckAcceptedDisplay PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK wine_desktop_prefix)

# The check tool's explanation of a refused display (ExplainRefusal) called directly, headless.
add_executable(check_display_test check/check_display_win32.cpp ${PROJECT_SOURCE_DIR}/tools/check/win32/check_platform.cpp)
target_include_directories(check_display_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/check)
target_link_libraries(check_display_test PRIVATE vgalaunch_core vgalaunch_platform GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(check_display_test)

# The version resource and manifest that packaging/ gives both programs.
add_executable(program_resources_test check/program_resources_win32.cpp)
target_link_libraries(program_resources_test PRIVATE GTest::gtest_main version vgalaunch_warnings)
target_compile_definitions(program_resources_test PRIVATE VGALAUNCH_VERSION="${PROJECT_VERSION}"
  VGALAUNCH_LAUNCHER_FILE="$<TARGET_FILE:vgalaunch>" VGALAUNCH_CHECK_FILE="$<TARGET_FILE:vgalaunch-check>")
add_dependencies(program_resources_test vgalaunch vgalaunch-check)
vgalaunch_add_gtest(program_resources_test)

# The console wait, started as Explorer starts a console program: in the Wine virtual desktop,
# where a new console is a window that the test can read and type into.
add_executable(console_wait_test check/console_wait_win32.cpp)
target_link_libraries(console_wait_test PRIVATE vgalaunch_test_support GTest::gtest_main vgalaunch_warnings)
target_compile_definitions(console_wait_test PRIVATE VGALAUNCH_CHECK_PATH="$<TARGET_FILE:vgalaunch-check>")
add_dependencies(console_wait_test vgalaunch-check)
add_test(NAME CheckConsoleWait
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-desktop ${CMAKE_BINARY_DIR}/wine-desktop-prefix
    $<TARGET_FILE:console_wait_test>)
set_tests_properties(CheckConsoleWait PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK wine_desktop_prefix)
