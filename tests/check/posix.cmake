# vgalaunch-check run for real: settings cases, its exit status on each path, a running launcher
# for the guard; the accepted display on a throwaway depth-8 Xorg.
include(${CMAKE_CURRENT_LIST_DIR}/json.cmake)
add_executable(check_test check/check_test.cpp check/check_run.cpp check/check_run_posix.cpp
  check/check_guard_posix.cpp check/check_documents_posix.cpp)
target_link_libraries(check_test PRIVATE vgalaunch_test_support vgalaunch_json vgalaunch_fixture_display vgalaunch_x_server
  GTest::gtest_main vgalaunch_warnings)
target_compile_definitions(check_test PRIVATE VGALAUNCH_CHECK_PATH="$<TARGET_FILE:vgalaunch-check>"
  VGALAUNCH_VERSION="${PROJECT_VERSION}" VGALAUNCH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(check_test vgalaunch-check)
vgalaunch_add_gtest(check_test TEST_FILTER "-CheckAcceptedDisplay.*")
# One X server for all accepted cases: they run as one test program.
add_test(NAME CheckAcceptedDisplay COMMAND check_test --gtest_filter=CheckAcceptedDisplay.*)
set_tests_properties(CheckAcceptedDisplay PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)

# The check tool's Linux display pieces (DescribeMode, ExplainRefusal) called directly, one real
# server per case.
add_executable(check_display_test check/check_display_posix.cpp ${PROJECT_SOURCE_DIR}/tools/check/posix/check_platform.cpp)
target_include_directories(check_display_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/check)
target_link_libraries(check_display_test PRIVATE vgalaunch_core vgalaunch_platform vgalaunch_test_support
  vgalaunch_x_server GTest::gtest_main vgalaunch_warnings)
vgalaunch_add_gtest(check_display_test TEST_PREFIX "CheckDisplay." PROPERTIES TIMEOUT 120)
