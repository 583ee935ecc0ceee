add_executable(system_test system/system_test.cpp system/system_platform_win32.cpp)
target_link_libraries(system_test PRIVATE vgalaunch_test_support vgalaunch_fixture_display GTest::gtest_main
  vgalaunch_warnings)
# Headless Wine refuses 640x480x8: the refused path runs in the ordinary prefix. The accepted path
# needs a Wine virtual desktop on an X server, set up around the whole run of the test program.
vgalaunch_add_gtest(system_test TEST_FILTER "RefusedPath.*")
add_test(NAME SystemAcceptedPath
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-desktop ${CMAKE_BINARY_DIR}/wine-desktop-prefix
    $<TARGET_FILE:system_test> --gtest_filter=AcceptedPath.*:AcceptedPath/*)
set_tests_properties(SystemAcceptedPath PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 RESOURCE_LOCK wine_desktop_prefix)
